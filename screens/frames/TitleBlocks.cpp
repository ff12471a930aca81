/*
 * Builds two passive title rows that share an icon helper, a text colour and a title font. In
 * both, the icon is aligned left and the text takes the space that remains. The frame owns every
 * control, while the parent chain decides where each one is laid out.
 */
#include "screens/frames/TitleBlocks.h"

#include "platform/ui/Font.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

namespace {

const QString kTitleFamily = QStringLiteral("Liberation Sans");
constexpr ui::TAlphaColor kTextColor = 0xFF333333;

// The icon glyph at the left of a title block: the icon font's "L" at 48 points.
ui::Label* AddIcon(ui::Component* owner, ui::Control* parent) {
    ui::Label* icon = frames::AddLabel(owner, parent, QStringLiteral("lblIcon"), ui::AlignLayout::Left, 48, kTextColor,
                                       QStringLiteral("L"));
    icon->SetFontFamily(ui::IconFontFamily());
    // The label takes its width from the glyph, so the text beside it starts where the icon really
    // ends.
    icon->SetAutoSize(true);
    return icon;
}

}  // namespace

TContentHeader::TContentHeader(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("ContentHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(768, kHeight);

    recBackground = new ui::Rectangle(this);
    recBackground->SetName(QStringLiteral("recBackground"));
    recBackground->SetAlign(ui::AlignLayout::Client);
    recBackground->SetFillKind(ui::BrushKind::None);
    recBackground->SetStrokeKind(ui::BrushKind::None);
    recBackground->SetParent(this);

    lblIcon = AddIcon(this, recBackground);

    LayoutMain = new ui::Layout(this);
    LayoutMain->SetName(QStringLiteral("LayoutMain"));
    LayoutMain->SetAlign(ui::AlignLayout::Client);
    // Left 10 is the gap to the icon. Top 12 and bottom 8 leave 60 of the 80 points of height,
    // enough for the title's 30 and the subtitle's 24.
    LayoutMain->SetPadding(ui::Bounds(10, 12, 0, 8));
    LayoutMain->SetParent(recBackground);

    lblTitle = frames::AddLabel(this, LayoutMain, QStringLiteral("lblTitle"), ui::AlignLayout::Top, 18, kTextColor);
    lblTitle->SetFontFamily(kTitleFamily);
    lblTitle->SetFontStyle(ui::FontBold);
    lblTitle->SetHeight(30);
    lblSubTitle = frames::AddLabel(this, LayoutMain, QStringLiteral("lblSubTitle"), ui::AlignLayout::Top, 14, kTextColor);
    lblSubTitle->SetFontFamily(kTitleFamily);
    // Both labels are aligned to the top, so their vertical position decides which comes first;
    // the large value only sorts the subtitle last.
    lblSubTitle->SetBounds(0, 100000, 100, 24);  // under the title
}

TPlainDetail::TPlainDetail(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("PlainDetail1"));
    // No alignment is set, unlike in TContentHeader, so the host decides where this row stands.
    SetSize(kWidth, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillKind(ui::BrushKind::None);
    Rectangle1->SetStrokeColor(0xFFCCCCCC);
    Rectangle1->SetSides(ui::SideTop | ui::SideBottom);
    Rectangle1->SetParent(this);

    lblIcon = AddIcon(this, Rectangle1);
    lblIcon->SetMargins(ui::Bounds(10, 0, 0, 0));
    lblTitle = frames::AddLabel(this, Rectangle1, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, kTextColor);
    lblTitle->SetFontFamily(kTitleFamily);
    lblTitle->SetFontStyle(ui::FontBold);
    // This margin separates the title from the icon; here no inner layout supplies the gap through
    // its padding.
    lblTitle->SetMargins(ui::Bounds(10, 0, 0, 0));
}
