/*
 * Makes the controls that the pop-up frames share, with one look, and reads typed numbers
 * independently of the regional decimal separator. Each builder creates its control for the given
 * owner, sets it up, puts it under the given parent and returns it, so a caller can still change
 * colours or texts afterwards.
 */
#include "screens/items/PopupParts.h"

#include "app/StyledButtons.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

#include <cmath>

namespace itempopups {

// The title takes the space the bar's buttons leave, so every button added later narrows it.
TopBar AddTopBar(ui::Component* owner, ui::Control* parent) {
    TopBar top;
    top.bar = new ui::Layout(owner);
    top.bar->SetName(QStringLiteral("layTop"));
    top.bar->SetAlign(ui::AlignLayout::Top);
    top.bar->SetHeight(kBarHeight);
    top.bar->SetMargins(ui::Bounds(16, 0, 10, 0));
    top.bar->SetParent(parent);
    top.title = frames::AddLabel(owner, top.bar, QStringLiteral("lblTitle"), ui::AlignLayout::Client, 18, 0xFF333333);
    top.title->SetTextAlign(ui::TextAlign::Leading);
    top.title->SetFontStyle(ui::FontBold);
    // A long title (an item's name in it) takes a second line left of the buttons
    // instead of running under them.
    top.title->SetWordWrap(true);
    top.title->SetTrimming(ui::TextTrimming::Character);
    return top;
}

namespace {
// Sets the caption colour too, so a caller that wants another one, as for a Cancel button, sets it
// after the button is made.
void StyleGreyButton(TKelvaneButton* button) {
    button->SetBackgroundColor(0xFFCCCCCC);
    button->SetShowFill(true);
    button->SetFontColor(0xFF000000);
}
}  // namespace

TKelvaneButton* AddBarButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                             float width) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::Right, caption, 15);
    button->SetBounds(100000, 8, width, 40);  // the right-aligned one furthest right goes rightmost
    // Margins of 8 above and below leave 40 of the bar's height of 56 for the button; the 8 on the
    // left separates it from its neighbour.
    button->SetMargins(ui::Bounds(8, 8, 0, 8));
    StyleGreyButton(button);
    return button;
}

TKelvaneButton* AddPlacedButton(ui::Component* owner, ui::Control* parent, const QString& name, const QString& caption,
                                float x, float y, float width, float height) {
    TKelvaneButton* button = frames::AddButton(owner, parent, name, ui::AlignLayout::None, caption, 15);
    button->SetBounds(x, y, width, height);
    StyleGreyButton(button);
    return button;
}

// A caption is 22 high, so one at 70 ends at 92, just above a field at 94.
ui::Label* AddCaption(ui::Component* owner, ui::Control* parent, const QString& text, float x, float y, float width) {
    ui::Label* label = frames::AddLabel(owner, parent, QString(), ui::AlignLayout::None, 15, 0xFF333333, text);
    label->SetTextAlign(ui::TextAlign::Leading);
    label->SetBounds(x, y, width, 22);
    return label;
}

ui::Label* AddMessageLine(ui::Component* owner, ui::Control* parent, float height, std::optional<float> top) {
    auto* label = new ui::Label(owner);
    label->SetName(QStringLiteral("lblMessage"));
    label->SetAlign(ui::AlignLayout::Top);
    // Tests whether a position was given, not its value: a top of 0 still places the line.
    if (top) label->SetBounds(0, *top, 690, height);
    else label->SetHeight(height);
    label->SetMargins(ui::Bounds(16, 0, 16, 0));
    label->SetFontSize(14);
    label->SetFontColor(0xFFCC0000);
    label->SetWordWrap(true);
    label->SetVisible(false);
    label->SetParent(parent);
    return label;
}

// The panel is a child of the cover and is not hidden itself, so showing or hiding the cover is
// enough for both. The cover's alpha of 0x80 lets the frame shine through at about half strength.
CoverPanel AddCoverPanel(ui::Component* owner, ui::Control* parent, const QString& name, float width, float height,
                         ui::TAlphaColor fill) {
    CoverPanel made;
    made.cover = new ui::Rectangle(owner);
    made.cover->SetName(name);
    made.cover->SetAlign(ui::AlignLayout::Contents);
    made.cover->SetFillColor(0x80E0E0E0);
    made.cover->SetStrokeKind(ui::BrushKind::None);
    made.cover->SetVisible(false);
    made.cover->SetParent(parent);
    made.panel = new ui::Rectangle(owner);
    made.panel->SetAlign(ui::AlignLayout::Center);
    made.panel->SetSize(width, height);
    made.panel->SetFillColor(fill);
    made.panel->SetStrokeColor(0xFF999999);
    made.panel->SetStrokeThickness(3);
    made.panel->SetParent(made.cover);
    return made;
}

// Writes `value` only on success; after a false result the caller still has what it put there. "
// 7.5 " gives 7.5, blanks alone give false.
bool ReadNumber(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    // A copy, so the changed separator holds for this call and the application's settings stay as
    // they are.
    rtl::TFormatSettings fs = rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    double read = 0;
    // The finite test keeps infinity and NaN out of the hours and other numbers read here, even if
    // the conversion accepts them.
    if (!rtl::TryStrToFloat(trimmed, read, fs) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

}  // namespace itempopups
