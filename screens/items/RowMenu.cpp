// The row menu of the item list and the operating schedule pop-up that its entries and
// the all-items tab open.

#include "screens/items/RowMenu.h"

#include "platform/ui/Font.h"
#include "platform/ui/Timer.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/OperatingSchedulePopup.h"

namespace {

constexpr ui::TAlphaColor kMenuTitleColor = 0xFF009900;
// The title reads in white on the green strip, as the screens' green headers do.
constexpr ui::TAlphaColor kMenuTitleTextColor = 0xFFFFFFFF;
constexpr ui::TAlphaColor kMenuEntryColor = 0xFFD6EFD5;

}  // namespace

void TControllerListViewDisplay::AddMoreMenuEntry(TMoreMenuEntries& entries, bool isTitle, const QString& icon,
                                                  const QString& title, std::function<void(rtl::TObject*)> clickEvent) {
    entries.push_back(TMoreMenuEntry{isTitle, icon, title, std::move(clickEvent)});
}

void TControllerListViewDisplay::ShowMoreMenu(const TMoreMenuEntries& entries) {
    ui::Layout& items = *view.layMoreMenuItems;
    items.DeleteChildren();
    view.rectMoreMenu->SetVisible(true);
    // An opaque ground under the strips: their edges are drawn half covered, and what the
    // grey layer lets through (the tab's round button) would show there as a sliver.
    auto* ground = new ui::Rectangle(&items);
    ground->SetName(QStringLiteral("rectMoreMenuGround"));
    ground->SetAlign(ui::AlignLayout::Contents);
    ground->SetFillColor(kMenuEntryColor);
    ground->SetStrokeKind(ui::BrushKind::None);
    ground->SetHitTest(false);
    ground->SetParent(&items);
    float height = TfrmMoreMenuEntry::kHeight;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TMoreMenuEntry& entry = entries[i];
        auto* frame = new TfrmMoreMenuEntry(&items);
        frame->SetName(QStringLiteral("me%1").arg(i));
        frame->SetParent(&items);
        height = frame->Height();
        // The strips span the menu's width.
        frame->SetBounds(0, float(i) * height + 1, items.Width(), height);
        frame->SetVisible(true);
        frame->lblTitle->SetText(entry.title);
        if (entry.isTitle) {
            frame->lblIcon->SetVisible(false);
            frame->lblTitle->SetFontStyle(ui::FontBold);
            frame->lblTitle->SetMargins(ui::Bounds(20, 0, 0, 0));
            frame->lblTitle->SetFontSize(18);
            frame->lblTitle->SetColor(kMenuTitleTextColor);
            frame->rectBackground->SetFillColor(kMenuTitleColor);
        } else {
            frame->lblIcon->SetVisible(true);
            frame->lblIcon->SetText(entry.icon);
            frame->lblIcon->SetFontFamily(ui::IconFontFamily());
            frame->lblIcon->SetFontSize(24);
            frame->lblTitle->SetFontSize(14);
            frame->rectBackground->SetFillColor(kMenuEntryColor);
        }
        frame->OnClick = entry.clickEvent;
    }
    items.SetHeight(float(entries.size()) * height);
}

void TControllerListViewDisplay::ShowOperatingSchedulePopup(const QString& caption, const QString& comment,
                                                            double hours, double hoursInPeak,
                                                            std::function<void(rtl::TObject*)> onClose) {
    auto popup = std::make_unique<TSubControllerOperatingSchedule>();
    popup->dto->operatingHoursPerYear = hours;
    popup->dto->operatingHoursPerYearInPeak = hoursInPeak;
    popup->dto->caption = caption;
    popup->dto->comment = comment;
    popup->SetOnClose(std::move(onClose));
    TSubControllerOperatingSchedule* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}
