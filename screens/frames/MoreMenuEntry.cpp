/*
 * Shows one menu row with an icon and a title, and colours it briefly when tapped. The background
 * rectangle takes the taps, and its handler raises the row's own OnClick. If the icon is visible,
 * the handler also sets the pressed colour and starts a timer whose single tick puts a resting
 * colour back.
 */
#include "screens/frames/MoreMenuEntry.h"

#include "platform/ui/Font.h"
#include "platform/ui/Timer.h"

TfrmMoreMenuEntry::TfrmMoreMenuEntry(ui::Component* owner) : ui::Layout(owner) {
    SetName(QStringLiteral("frmMoreMenuEntry"));
    SetSize(kWidth, kHeight);

    rectBackground = new ui::Rectangle(this);
    rectBackground->SetName(QStringLiteral("rectBackground"));
    rectBackground->SetAlign(ui::AlignLayout::Client);
    rectBackground->SetFillColor(kColor);
    rectBackground->SetStrokeColor(0xFF808080);
    rectBackground->SetSides(ui::SideBottom);
    rectBackground->SetPadding(ui::Bounds(10, 0, 10, 0));
    rectBackground->OnClick = [this](rtl::TObject* sender) { rectBackgroundClick(sender); };
    rectBackground->SetParent(this);

    lblIcon = new ui::Text(this);
    lblIcon->SetName(QStringLiteral("lblIcon"));
    lblIcon->SetAlign(ui::AlignLayout::Left);
    lblIcon->SetWidth(40);
    lblIcon->SetFontFamily(ui::IconFontFamily());
    lblIcon->SetFontSize(28);
    lblIcon->SetColor(0xFF333333);
    // Both texts give up hit testing so that a tap on them reaches the rectangle, which has the
    // handler.
    lblIcon->SetHitTest(false);
    lblIcon->SetParent(rectBackground);

    lblTitle = new ui::Text(this);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Client);
    lblTitle->SetMargins(ui::Bounds(8, 0, 0, 0));
    lblTitle->SetFontSize(16);
    lblTitle->SetColor(0xFF333333);
    lblTitle->SetHorzTextAlign(ui::TextAlign::Leading);
    lblTitle->SetTrimming(ui::TextTrimming::Character);
    lblTitle->SetHitTest(false);
    lblTitle->SetParent(rectBackground);

    TimerRestore = new ui::Timer(this);
    TimerRestore->SetName(QStringLiteral("TimerRestore"));
    // Idle until a tap enables it; the pressed colour then lasts about one second.
    TimerRestore->SetEnabled(false);
    TimerRestore->SetInterval(1000);
    TimerRestore->OnTimer = [this](rtl::TObject* sender) { TimerRestoreTimer(sender); };
}

void TfrmMoreMenuEntry::rectBackgroundClick(rtl::TObject*) {
    // A row with its icon hidden gets no colour change, but its click is still raised.
    if (lblIcon->Visible()) {
        rectBackground->SetFillColor(kPressedColor);
        TimerRestore->SetEnabled(true);
    }
    // The sender is the row, not the rectangle that was tapped.
    if (OnClick) OnClick(this);
}

void TfrmMoreMenuEntry::TimerRestoreTimer(rtl::TObject*) {
    // The timer would otherwise keep firing every second; disabling it makes each run a single
    // tick.
    TimerRestore->SetEnabled(false);
    if (lblIcon->Visible()) rectBackground->SetFillColor(kRestoredColor);
}
