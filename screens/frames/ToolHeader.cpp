/*
 * Builds the bar from the outside in: the prefix is aligned left, two buttons are aligned right,
 * and the user name fills what is left between them. It sets only looks and fixed captions; the
 * name stays without text and the buttons without handlers.
 */
#include "screens/frames/ToolHeader.h"

#include "app/StyledButtons.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"

TToolHeader::TToolHeader(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("ToolHeader1"));
    SetAlign(ui::AlignLayout::Top);
    SetSize(kWidth, kHeight);

    Rectangle1 = new ui::Rectangle(this);
    Rectangle1->SetName(QStringLiteral("Rectangle1"));
    Rectangle1->SetAlign(ui::AlignLayout::Client);
    Rectangle1->SetFillColor(kBarColor);
    Rectangle1->SetStrokeKind(ui::BrushKind::None);
    Rectangle1->SetPadding(ui::Bounds(12, 0, 8, 0));
    Rectangle1->SetParent(this);

    lblPrefix = frames::AddLabel(this, Rectangle1, QStringLiteral("lblPrefix"), ui::AlignLayout::Left, 14, kLabelColor,
                                 QStringLiteral("Signed in as"));
    // The prefix is as wide as its text, so the name follows directly after it.
    lblPrefix->SetAutoSize(true);

    // Right to left: the "All Files" button at the bar's end, the help button before it.
    btnSwitchCase = frames::AddButton(this, Rectangle1, QStringLiteral("btnSwitchCase"), ui::AlignLayout::Right,
                                      QStringLiteral("All Files"), 14);
    btnSwitchCase->SetWidth(96);
    // Margins of 3 above and below leave a button 26 of the bar's 32 points.
    btnSwitchCase->SetMargins(ui::Bounds(8, 3, 0, 3));
    btnSwitchCase->SetFontColor(kButtonColor);
    btnSwitchCase->SetBackgroundColor(kButtonColor);

    btnHelp = frames::AddButton(this, Rectangle1, QStringLiteral("btnHelp"), ui::AlignLayout::Right,
                                QStringLiteral("Help"), 14);
    btnHelp->SetWidth(72);
    btnHelp->SetMargins(ui::Bounds(8, 3, 0, 3));
    btnHelp->SetFontColor(kButtonColor);
    btnHelp->SetVisible(false);

    // At the starting width of 768, padding takes 20 and "All Files" takes 96 + 8, which leaves
    // 644 for the prefix, the name and, when shown, the help button's 80. A name too long for its
    // share is cut at a character.
    lblUserName = frames::AddLabel(this, Rectangle1, QStringLiteral("lblUserName"), ui::AlignLayout::Client, 14,
                                   kLabelColor);
    lblUserName->SetFontStyle(ui::FontBold);
    lblUserName->SetTrimming(ui::TextTrimming::Character);
    lblUserName->SetMargins(ui::Bounds(6, 0, 0, 0));
}
