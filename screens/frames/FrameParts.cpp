/*
 * Creates the labels and buttons that the shared frames are composed of. Each helper sets the
 * name, alignment and look first and attaches the control to its parent last, so the parent
 * receives it already configured. The two search helpers build on the general ones and then
 * override the look; their order inside the field comes from the positions they leave behind.
 */
#include "screens/frames/FrameParts.h"

#include "app/StyledButtons.h"
#include "platform/ui/TextControl.h"

namespace frames {

ui::Label* AddLabel(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                    float size, ui::TAlphaColor color, const QString& text) {
    auto* label = new ui::Label(owner);
    label->SetName(name);
    label->SetAlign(align);
    label->SetFontSize(size);
    label->SetFontColor(color);
    label->SetVertTextAlign(ui::TextAlign::Center);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

TKelvaneButton* AddButton(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align,
                          const QString& caption, float fontSize) {
    auto* button = new TKelvaneButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetFontSize(fontSize);
    button->SetTextAlign(ui::TextAlign::Center);
    button->SetText(caption);
    button->SetParent(parent);
    return button;
}

TKelvaneImageButton* AddImageButton(ui::Component* owner, ui::Control* parent, const QString& name,
                                    ui::AlignLayout align, const QString& caption) {
    auto* button = new TKelvaneImageButton(owner);
    button->SetName(name);
    button->SetAlign(align);
    button->SetMiddleGlyph(QString());
    button->SetText(caption);
    button->SetParent(parent);
    return button;
}

TKelvaneImageButton* AddSearchMagnifier(ui::Component* owner, ui::Control* field, const QString& name) {
    TKelvaneImageButton* icon = AddImageButton(owner, field, name, ui::AlignLayout::Right, QString());
    icon->SetWidth(25);
    // Without hit testing a tap on the icon is not taken by it, so the magnifier never acts as a
    // button.
    icon->SetHitTest(false);
    icon->SetBackGroundGlyph(QStringLiteral("p"));
    icon->SetBackgroundGlyphSize(48);
    // The alpha byte is 0, so this glyph is fully transparent and only the black foreground glyph
    // shows.
    icon->SetBackgroundGlyphColor(0x00FFFFFF);
    icon->SetForegoundGlyph(QStringLiteral("u"));
    icon->SetForegroundColor(0xFF000000);
    icon->SetForegroundGlyphSize(18);
    // The negative bottom margin lets the glyph area reach 36 units further down, over the space
    // of the caption, which is empty here.
    icon->SetGlyphMargins(ui::Bounds(0, 0, 0, -36));
    icon->SetBackgroundColor(0x00000000);
    return icon;
}

TKelvaneButton* AddSearchClearButton(ui::Component* owner, ui::Control* field, const QString& name) {
    TKelvaneButton* clear = AddButton(owner, field, name, ui::AlignLayout::Right, QStringLiteral("X"), 18);
    // Among right-aligned controls the larger x stands further right, so -100000 keeps this button
    // left of the magnifier whichever is created first.
    clear->SetBounds(-100000, 0, 24, 28);  // before the magnifier
    clear->SetFontColor(0xFF808080);
    clear->SetOpacity(0.6f);
    clear->SetShowBorder(true);
    clear->SetShowFill(false);
    clear->SetBackgroundColor(0xFF808080);
    // Starts hidden; the code that owns the field has to show it.
    clear->SetVisible(false);
    return clear;
}

}  // namespace frames
