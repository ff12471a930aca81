#include "screens/items/ItemScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/items/ItemInfoPopup.h"
#include "screens/items/ItemListView.h"
#include "screens/items/RecommendedInfoPopup.h"

void RegisterItemScreens(TScreenRegistry& screens, TKOApplication& application) {
    // The item list, with the item info pop-up opened for its add-items tab and its exit
    // checklist.
    TScreenFactory itemList = ItemListScreen(application);
    screens.Register(TViewEnum::ListViewDisplay, [itemList, &application](ui::Control* tab) -> TScreenFrame* {
        TScreenFrame* frame = itemList(tab);
        if (auto* display = dynamic_cast<TListViewDisplay*>(frame)) {
            InstallItemInfoPresenter(display->ListController(), application);
            InstallChecklistItemInfoMaker(display->ListController(), application);
        }
        return frame;
    });
    AddRecommendedInfoPresenter(screens);
}
