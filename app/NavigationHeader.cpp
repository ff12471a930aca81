#include "app/NavigationHeader.h"

#include "app/StyledButtons.h"

namespace {

// A glyph button filling the bar's height at one end: a circle in the bar's own green
// (so only the white front glyph shows until a screen recolours it), no middle layer,
// no caption. The glyph layer reaches over the caption's room at the bottom, so the
// glyphs sit in the middle of the bar.
TKelvaneImageButton* AddHeaderButton(TNavigationHeader* header, const QString& name, ui::AlignLayout align,
                                     const QString& glyph) {
    auto* button = new TKelvaneImageButton(header);
    button->SetName(name);
    button->SetAlign(align);
    button->SetWidth(TNavigationHeader::kButtonWidth);
    button->SetBackgroundColor(0x00000000);
    button->SetBackGroundGlyph(QStringLiteral("C"));
    button->SetBackgroundGlyphSize(44);
    button->SetBackgroundGlyphColor(TNavigationHeader::kFillColor);
    button->SetMiddleGlyph(QString());
    button->SetMiddleGlyphColor(0x00000000);
    button->SetForegoundGlyph(glyph);
    button->SetForegroundGlyphSize(32);
    button->SetForegroundColor(TNavigationHeader::kButtonGlyphColor);
    button->SetGlyphMargins(ui::Bounds(0, 0, 0, -36));
    button->SetParent(header->Rectangle1);
    return button;
}

ui::Text* AddTitle(TNavigationHeader* header, const QString& name, float top, float height, float size,
                   ui::TAlphaColor color) {
    auto* label = new ui::Text(header);
    label->SetName(name);
    label->SetAlign(ui::AlignLayout::Top);
    label->SetBounds(0, top, 600, height);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetHorzTextAlign(ui::TextAlign::Center);
    label->SetTrimming(ui::TextTrimming::Character);
    label->SetHitTest(false);
    label->SetParent(header->Layout1);
    return label;
}

}  // namespace

TNavigationHeader::TNavigationHeader(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("NavigationHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillColor(kFillColor);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetParent(this);

    btnLeft = AddHeaderButton(this, QStringLiteral("btnLeft"), ui::AlignLayout::Left, QStringLiteral("T"));
    btnRight = AddHeaderButton(this, QStringLiteral("btnRight"), ui::AlignLayout::Right, QStringLiteral("H"));

    // The three lines from the top: the title in the upper half of the bar, the
    // subtitle and the third line below it.
    Layout1 = new ui::Layout(this);
    Layout1->SetName(QStringLiteral("Layout1"));
    Layout1->SetAlign(ui::AlignLayout::Client);
    Layout1->SetPadding(ui::Bounds(8, 1, 8, 0));
    Layout1->SetParent(Rectangle1);

    // Placed from the top in this order, which the align model keeps.
    Layout1->BeginUpdate();
    lblTitle = AddTitle(this, QStringLiteral("lblTitle"), 0, 27, 20, kTitleColor);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetVertTextAlign(ui::TextAlign::Trailing);
    lblSubTitle = AddTitle(this, QStringLiteral("lblSubTitle"), 27, 20, 14, kSubTitleColor);
    lblSubSubTitle = AddTitle(this, QStringLiteral("lblSubSubTitle"), 47, 16, 11, kSubTitleColor);
    Layout1->EndUpdate();
}
