/*
 * Builds the whole sidebar in its constructor, on top of the background and button area that the
 * base frame supplies. The order matters for the badge, which is measured against the Sync button
 * and parented to it, so that button is made first. The badge starts hidden and the date and time
 * labels start without text.
 */
#include "screens/case/SideBarHome.h"

#include "app/StyledButtons.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SmallLogo.h"

TSideBarHome::TSideBarHome(ui::Component* owner) : TCaseSidebarFrame(owner) {
    SetName(QStringLiteral("SideBarHome1"));
    SetAlign(ui::AlignLayout::MostRight);
    SetSize(kWidth, kHeight);
    rectBackground->SetFillColor(kBackgroundColor);

    btnAccount = AddStyledButton(QStringLiteral("btnAccount"), QStringLiteral("Account"), QStringLiteral("a"));
    btnNewFile = AddStyledButton(QStringLiteral("btnNewFile"), QStringLiteral("New File"), QStringLiteral("w"));
    btnSync = AddStyledButton(QStringLiteral("btnSync"), QStringLiteral("Sync"), QStringLiteral("s"));

    // The badge at the top right corner of Sync; it takes no taps.
    lblBadgeBackground = new ui::Text(this);
    lblBadgeBackground->SetName(QStringLiteral("lblBadgeBackground"));
    lblBadgeBackground->SetAlign(ui::AlignLayout::None);
    lblBadgeBackground->SetAnchors(ui::AnchorTop | ui::AnchorRight);
    // The 30 wide disc starts 34 from the button's right edge, which leaves a gap of 4. The top
    // and right anchors keep that gap when the button changes width.
    lblBadgeBackground->SetBounds(btnSync->Width() - 34, 0, 30, 30);
    lblBadgeBackground->SetFontFamily(ui::IconFontFamily());
    lblBadgeBackground->SetFontSize(30);
    lblBadgeBackground->SetColor(kBadgeColor);
    lblBadgeBackground->SetHorzTextAlign(ui::TextAlign::Center);
    lblBadgeBackground->SetText(QStringLiteral("C"));
    // Taps on the disc have to reach the Sync button beneath it; the count label over it is set
    // the same way.
    lblBadgeBackground->SetHitTest(false);
    lblBadgeBackground->SetVisible(false);
    lblBadgeBackground->SetParent(btnSync);

    lblBadgeText = new ui::Text(this);
    lblBadgeText->SetName(QStringLiteral("lblBadgeText"));
    lblBadgeText->SetAlign(ui::AlignLayout::Client);
    lblBadgeText->SetFontSize(13);
    lblBadgeText->SetFontStyle(ui::FontBold);
    lblBadgeText->SetColor(0xFFFFFFFF);
    lblBadgeText->SetHorzTextAlign(ui::TextAlign::Center);
    lblBadgeText->SetHitTest(false);
    // As a child of the disc, the count fills it and is shown or hidden together with it, so only
    // the disc's visibility needs switching.
    lblBadgeText->SetParent(lblBadgeBackground);

    // Above the logo: "Last Sync" over its date and time.
    layLastSync = new ui::Layout(this);
    layLastSync->SetName(QStringLiteral("layLastSync"));
    layLastSync->SetAlign(ui::AlignLayout::Bottom);
    // Room for the three lines stacked inside: 20 + 18 + 18 = 56, with 4 to spare.
    layLastSync->SetHeight(60);
    layLastSync->SetMargins(ui::Bounds(0, 4, 0, 4));
    layLastSync->SetParent(layButtons);
    Label1 = frames::AddLabel(this, layLastSync, QStringLiteral("Label1"), ui::AlignLayout::Top, 12, 0xFFFFFFFF,
                              QStringLiteral("Last Sync"));
    Label1->SetFontStyle(ui::FontBold);
    Label1->SetTextAlign(ui::TextAlign::Center);
    Label1->SetHeight(20);
    lblLastSyncDate = frames::AddLabel(this, layLastSync, QStringLiteral("lblLastSyncDate"), ui::AlignLayout::Top, 12,
                                       0xFFFFFFFF);
    lblLastSyncDate->SetTextAlign(ui::TextAlign::Center);
    // Top-aligned controls stack in the order of their Y positions, so the huge Y only ranks this
    // label after Label1; the alignment then sets its real place.
    lblLastSyncDate->SetBounds(0, 100000, kWidth, 18);  // under "Last Sync"
    lblLastSyncTime = frames::AddLabel(this, layLastSync, QStringLiteral("lblLastSyncTime"), ui::AlignLayout::Top, 12,
                                       0xFFFFFFFF);
    lblLastSyncTime->SetTextAlign(ui::TextAlign::Center);
    // Twice the date's Y, to rank last; with equal values the order of the two lines would no
    // longer be fixed by position.
    lblLastSyncTime->SetBounds(0, 200000, kWidth, 18);  // under the date
}
