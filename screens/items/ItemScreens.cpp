#include "screens/items/ItemScreens.h"

#include "app/ScreenRegistry.h"
#include "screens/items/ItemListView.h"
#include "screens/items/RecommendedInfoPopup.h"

void RegisterItemScreens(TScreenRegistry& screens, TKOApplication& application) {
    screens.Register(TViewEnum::ListViewDisplay, ItemListScreen(application));
    AddRecommendedInfoPresenter(screens);
}
