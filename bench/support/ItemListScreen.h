#pragma once
// The item list screen as the tap benchmarks find it: on a form of the tablet's size,
// filling it, its controller prepared as at start-up.

#include "app/ApplicationObject.h"
#include "platform/ui/Form.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"

namespace benchsupport {

// The screen, owned by `form`.
inline TListViewDisplay* PreparedItemListScreen(ui::Form& form, TKOApplication& app) {
    form.SetBounds(0, 0, 768, 1024);
    auto* screen = new TListViewDisplay(&form, app);
    screen->SetAlign(ui::AlignLayout::Client);
    screen->SetParent(&form);
    screen->ListController().PrepareView();
    return screen;
}

}  // namespace benchsupport
