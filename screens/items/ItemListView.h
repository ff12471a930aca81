#pragma once
// The frame of the item list screen (screen ListViewDisplay), built in code for 768 by
// 1024 points: the navigation header over a tab control without tab strip that holds
// the all-items tab (switch bar with the count, the three switches and the progress
// text; the filter bar; the info line; the list with its empty text; the round add
// button) and the add-items tab (area bar; the items of the area above the catalogue
// search; the area drop-down; the round back button), and over both the grey layer of
// the row menu with the screen's own confirmation box. The controller
// (TControllerListViewDisplay) styles, wires and fills them.

#include "app/ScreenRegistry.h"

#include <memory>

class TKOApplication;
class TKelvaneButton;
class TKelvaneImageButton;
class TNavigationHeader;
class TSearchHeader;
class TSearchInfoHeader;
class TControllerListViewDisplay;
namespace listview {
class TKOListView;
}
namespace ui {
class Edit;
class ListBox;
class Switch;
class TabControl;
class TabItem;
}  // namespace ui

class TListViewDisplay : public TScreenFrame {
public:
    TListViewDisplay(ui::Component* owner, TKOApplication& application);
    ~TListViewDisplay() override;
    QString ClassName() const override { return QStringLiteral("TListViewDisplay"); }
    TViewControllerBaseImpl* Controller() override;
    TControllerListViewDisplay& ListController() const { return *controller; }

    // The lines above and below the filter bar.
    static constexpr ui::TAlphaColor kSearchBarLineColor = 0xFF777777;

    TNavigationHeader* NavigationHeader1 = nullptr;
    ui::TabControl* tcMode = nullptr;

    // ---- all-items tab
    ui::TabItem* taAllItems = nullptr;
    ui::Layout* Layout8 = nullptr;
    ui::Rectangle* Rectangle1 = nullptr;
    ui::Text* lblAllItemCount = nullptr;
    ui::Text* Text3 = nullptr;
    ui::Switch* swAllShowArea = nullptr;
    ui::Text* lblExistingItems = nullptr;
    ui::Switch* swAllShowExisting = nullptr;
    ui::Text* lblRecommendedItems = nullptr;
    ui::Switch* swAllShowRecommended = nullptr;
    ui::Text* lblInstallationProgress = nullptr;
    ui::Layout* Layout5 = nullptr;
    // The filter bar's background over the whole width (behind the checklist button too).
    ui::Rectangle* rectSearchBar = nullptr;
    TSearchHeader* SearchHeader1 = nullptr;
    TKelvaneButton* btnAllItemsChecklist = nullptr;
    TSearchInfoHeader* SearchInfoHeader1 = nullptr;
    listview::TKOListView* lvAllItems = nullptr;
    ui::Text* lblAllItemsNoItems = nullptr;
    ui::Layout* Layout10 = nullptr;
    TKelvaneImageButton* btnAllItemsAdd = nullptr;

    // ---- add-items tab
    ui::TabItem* taAddItems = nullptr;
    ui::Layout* Layout4 = nullptr;
    ui::Rectangle* Rectangle2 = nullptr;
    ui::Edit* edtAddAdrea = nullptr;
    TKelvaneImageButton* btnAddAreaMore = nullptr;
    TKelvaneButton* btnAddItemChecklist = nullptr;
    TKelvaneButton* btnAddAdditionalItem = nullptr;
    ui::Layout* layAddItemsAreaItems = nullptr;
    listview::TKOListView* lvAddItemsInArea = nullptr;
    ui::Text* lblNoArea = nullptr;
    ui::Layout* Layout6 = nullptr;
    ui::Layout* Layout7 = nullptr;
    ui::Rectangle* rectAddItemSearchCatalogHeader = nullptr;
    ui::Edit* edtAddSearchCatalog = nullptr;
    TKelvaneButton* btnUpDown = nullptr;
    listview::TKOListView* lvAddItemsSearch = nullptr;
    ui::ListBox* lbAreas = nullptr;
    ui::Layout* Layout11 = nullptr;
    ui::Layout* Layout12 = nullptr;
    TKelvaneImageButton* btnAddItemsBack = nullptr;

    // ---- over both tabs
    ui::Rectangle* rectMoreMenu = nullptr;
    ui::Layout* layMoreMenuItems = nullptr;
    ui::Rectangle* rectDialog = nullptr;
    ui::Text* lblDialogTitle = nullptr;
    ui::Text* lblDialogText = nullptr;
    TKelvaneButton* btnDialogOk = nullptr;
    TKelvaneButton* btnDialogCancel = nullptr;

private:
    void BuildAllItemsTab();
    void BuildAddItemsTab();
    void BuildMenuLayer();

    std::unique_ptr<TControllerListViewDisplay> controller;
};

// The factory of the item list screen for the screen registry.
TScreenFactory ItemListScreen(TKOApplication& application);
