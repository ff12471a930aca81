/*
 * Builds the control tree of a two-tab screen and hands it to a controller. The constructor makes
 * the title bar and the tab control, fills one tab with a filtered item list and the other with an
 * area's items above a catalogue search, and lays an overlay for a menu and a dialog on top. The
 * controls are created with the frame as owner and kept in its members, through which the
 * controller can reach them. Order matters twice: siblings added later are drawn over earlier
 * ones, and the controller is made once the tree is complete. No event handlers are attached here.
 */
#include "screens/items/ItemListView.h"

#include "app/NavigationHeader.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/SearchHeader.h"
#include "screens/frames/SearchInfoHeader.h"
#include "screens/items/ItemListController.h"

namespace {

// Also the y step between stacked bars and the height of captions. Switches and the 30 high fields
// rely on it: 10 above and 10 below leave 30 of 50, so a change here needs those margins changed
// as well.
constexpr float kBarHeight = 50;
// Colours are written alpha first, so the leading FF makes them opaque.
constexpr ui::TAlphaColor kBarLineColor = 0xFFCCCCCC;
constexpr ui::TAlphaColor kCaptionColor = 0xFF333333;
// The round buttons in the bottom right corner of the tabs: the button and its
// margins to the right and the bottom.
constexpr float kRoundButtonSize = 84;
// Added to the button size when the corner layout is sized, then taken off again as the button's
// right and bottom margins.
constexpr float kRoundButtonMargin = 20;

// For a left-aligned caption x is a sort key, not a final position: the align model puts it next
// to its neighbours. The height is that of a full bar, and the text is centred vertically within
// it.
ui::Text* AddText(ui::Component* owner, ui::Control* parent, const QString& name, ui::AlignLayout align, float x,
                  float width, const QString& text, float fontSize = 14) {
    auto* label = new ui::Text(owner);
    label->SetName(name);
    label->SetAlign(align);
    label->SetBounds(x, 0, width, kBarHeight);
    label->SetFontSize(fontSize);
    label->SetColor(kCaptionColor);
    label->SetVertTextAlign(ui::TextAlign::Center);
    label->SetText(text);
    label->SetParent(parent);
    return label;
}

// As with captions, x just decides the order. The 12 on the right sets a switch apart from the
// caption of the next one.
ui::Switch* AddSwitch(ui::Component* owner, ui::Control* parent, const QString& name, float x) {
    auto* toggle = new ui::Switch(owner);
    toggle->SetName(name);
    toggle->SetAlign(ui::AlignLayout::Left);
    toggle->SetBounds(x, 10, 54, 30);
    toggle->SetMargins(ui::Bounds(0, 10, 12, 10));
    toggle->SetParent(parent);
    return toggle;
}

// A bar of the tabs: a layout aligned to the top holding a white rectangle with grey
// lines above and below.
ui::Rectangle* AddBar(ui::Component* owner, ui::Control* parent, ui::Layout*& layout, const QString& layoutName,
                      const QString& rectangleName, float y) {
    // Two controls come out of one call: the outer layout through the reference, so the caller's
    // member is set, and the rectangle as the result. Content goes into the rectangle; y orders
    // the bar among its top-aligned siblings.
    layout = new ui::Layout(owner);
    layout->SetName(layoutName);
    layout->SetAlign(ui::AlignLayout::Top);
    layout->SetBounds(0, y, 768, kBarHeight);
    layout->SetParent(parent);
    auto* bar = new ui::Rectangle(owner);
    bar->SetName(rectangleName);
    bar->SetAlign(ui::AlignLayout::Client);
    bar->SetFillColor(0xFFFFFFFF);
    bar->SetStrokeColor(kBarLineColor);
    bar->SetSides(ui::SideTop | ui::SideBottom);
    bar->SetParent(layout);
    return bar;
}

// Client alignment gives the list what the edge-aligned children of its parent leave over, so its
// size is not set here.
listview::TKOListView* AddList(ui::Component* owner, ui::Control* parent, const QString& name) {
    auto* list = new listview::TKOListView(owner);
    list->SetName(name);
    list->SetAlign(ui::AlignLayout::Client);
    list->SetParent(parent);
    return list;
}

// A round image button in a layout that floats over the bottom right corner of `tab`
// and follows the tab's size.
TKelvaneImageButton* AddRoundButton(ui::Component* owner, ui::Control* tab, ui::Layout*& layout,
                                    const QString& layoutName, const QString& buttonName, float height) {
    layout = new ui::Layout(owner);
    layout->SetName(layoutName);
    const float width = kRoundButtonSize + kRoundButtonMargin;
    const float outerHeight = height + kRoundButtonMargin;
    // The position is worked out once, from the tab's size at the time of the call: in a tab 768
    // by 970, a button height of 84 gives a layout of 104 by 104 at 664, 866. From then on the
    // anchors keep the distance to the right and bottom edges as the tab is resized.
    layout->SetBounds(tab->Width() - width, tab->Height() - outerHeight, width, outerHeight);
    layout->SetAnchors(ui::AnchorRight | ui::AnchorBottom);
    layout->SetParent(tab);
    TKelvaneImageButton* button = frames::AddImageButton(owner, layout, buttonName, ui::AlignLayout::Client, QString());
    // With the button filling the layout, these margins bring it back to its own size, 104 - 20 =
    // 84 wide, and hold it off the tab's edges.
    button->SetMargins(ui::Bounds(0, 0, kRoundButtonMargin, kRoundButtonMargin));
    return button;
}

}  // namespace

// The size is set before the tabs are built because the bars are laid out for a width of 768 and
// the corner layouts are placed from the tab's size at that moment. The three build methods need
// the tabs to exist, and the menu layer comes last so that it covers them.
TListViewDisplay::TListViewDisplay(ui::Component* owner, TKOApplication& application) : TScreenFrame(owner) {
    SetName(QStringLiteral("ListViewDisplay"));
    SetSize(768, 1024);

    NavigationHeader1 = new TNavigationHeader(this);
    NavigationHeader1->SetAlign(ui::AlignLayout::MostTop);
    NavigationHeader1->SetBounds(0, 0, 768, 54);
    NavigationHeader1->SetParent(this);
    // The title bar has its back button only.
    NavigationHeader1->btnRight->SetVisible(false);

    tcMode = new ui::TabControl(this);
    tcMode->SetName(QStringLiteral("tcMode"));
    tcMode->SetAlign(ui::AlignLayout::Client);
    tcMode->SetParent(this);
    taAllItems = tcMode->Add(QString());
    taAllItems->SetName(QStringLiteral("taAllItems"));
    taAddItems = tcMode->Add(QString());
    taAddItems->SetName(QStringLiteral("taAddItems"));
    // Without a tab strip the user has nothing to tap to change tabs, so switching is done in code
    // through the active tab. This is also why the tabs are added with no caption.
    tcMode->SetTabPosition(ui::TabPosition::None);
    tcMode->SetActiveTab(taAllItems);

    BuildAllItemsTab();
    BuildAddItemsTab();
    BuildMenuLayer();

    // The controller receives this frame by reference, so the controls must be in place before it
    // is constructed.
    controller = std::make_unique<TControllerListViewDisplay>(application, *this);
}

// Defaulted here rather than in the class, since destroying the controller through its smart
// pointer needs the complete type, which this file includes.
TListViewDisplay::~TListViewDisplay() = default;

// The frame keeps ownership: the pointer must not be deleted and is of no use once the frame is
// gone.
TViewControllerBaseImpl* TListViewDisplay::Controller() { return controller.get(); }

// Stacks the switch bar at 0, the filter bar at 50 and the search info at 100, and leaves the rest
// to the list. The round button is added after the list, or the list would be drawn over it.
void TListViewDisplay::BuildAllItemsTab() {
    // The switch bar: the count, the three switches with their captions, the progress.
    Rectangle1 = AddBar(this, taAllItems, Layout8, QStringLiteral("Layout8"), QStringLiteral("Rectangle1"), 0);
    Rectangle1->SetPadding(ui::Bounds(12, 0, 12, 0));
    // Left to right: each placed beyond those added before it, so the align model keeps
    // the order of creation.
    float x = 100000;
    // The keys run from 100000 for this label to 100006 for the last switch. A float holds whole
    // numbers of this size exactly, so adding 1 gives a distinct key.
    lblAllItemCount = AddText(this, Rectangle1, QStringLiteral("lblAllItemCount"), ui::AlignLayout::Left, x++, 95,
                              QString(), 15);
    lblAllItemCount->SetFontStyle(ui::FontBold);
    Text3 = AddText(this, Rectangle1, QStringLiteral("Text3"), ui::AlignLayout::Left, x++, 40, QStringLiteral("Area"));
    swAllShowArea = AddSwitch(this, Rectangle1, QStringLiteral("swAllShowArea"), x++);
    lblExistingItems = AddText(this, Rectangle1, QStringLiteral("lblExistingItems"), ui::AlignLayout::Left, x++, 92,
                               QStringLiteral("Existing Item"));
    swAllShowExisting = AddSwitch(this, Rectangle1, QStringLiteral("swAllShowExisting"), x++);
    lblRecommendedItems = AddText(this, Rectangle1, QStringLiteral("lblRecommendedItems"), ui::AlignLayout::Left, x++,
                                  128, QStringLiteral("Recommended Item"));
    swAllShowRecommended = AddSwitch(this, Rectangle1, QStringLiteral("swAllShowRecommended"), x++);
    // A caption sits 6 from its own switch but 12 from the switch before it, which shows what
    // belongs together.
    for (ui::Text* caption : {Text3, lblExistingItems, lblRecommendedItems})
        caption->SetMargins(ui::Bounds(0, 0, 6, 0));
    // Takes the room left in the bar. At a width of 768 the padding leaves 744, and the count,
    // captions and switches with their margins use 571, so about 173 remain. Longer progress text
    // wraps within that, hence the smaller font.
    lblInstallationProgress = AddText(this, Rectangle1, QStringLiteral("lblInstallationProgress"),
                                      ui::AlignLayout::Client, x++, 100, QString(), 12);
    lblInstallationProgress->SetHorzTextAlign(ui::TextAlign::Trailing);
    lblInstallationProgress->SetWordWrap(true);

    // The filter bar, with the checklist button at its left.
    Layout5 = new ui::Layout(this);
    Layout5->SetName(QStringLiteral("Layout5"));
    Layout5->SetAlign(ui::AlignLayout::Top);
    Layout5->SetBounds(0, kBarHeight, 768, kBarHeight);
    Layout5->SetParent(taAllItems);
    // Behind the checklist button the bar goes on as the search header draws it (white,
    // lines above and below), so the bar runs unbroken over the whole width.
    rectSearchBar = new ui::Rectangle(this);
    rectSearchBar->SetName(QStringLiteral("rectSearchBar"));
    // Contents alignment covers the parent without taking room from the button and the header.
    // Being parented first keeps it behind them, and with hit testing off it does not take their
    // clicks.
    rectSearchBar->SetAlign(ui::AlignLayout::Contents);
    rectSearchBar->SetFillColor(0xFFFFFFFF);
    rectSearchBar->SetStroke(ui::Stroke::Solid(kSearchBarLineColor, 1));
    rectSearchBar->SetSides(ui::SideTop | ui::SideBottom);
    rectSearchBar->SetHitTest(false);
    rectSearchBar->SetParent(Layout5);
    btnAllItemsChecklist = frames::AddButton(this, Layout5, QStringLiteral("btnAllItemsChecklist"),
                                             ui::AlignLayout::Left, QStringLiteral("Checklist"), 14);
    // While the button is visible it takes 12 + 73 = 85 at the left, and the search header fills
    // the remainder.
    btnAllItemsChecklist->SetSize(73, 30);
    btnAllItemsChecklist->SetMargins(ui::Bounds(12, 10, 0, 10));
    btnAllItemsChecklist->SetVisible(false);
    SearchHeader1 = new TSearchHeader(this);
    SearchHeader1->SetAlign(ui::AlignLayout::Client);
    SearchHeader1->SetParent(Layout5);

    SearchInfoHeader1 = new TSearchInfoHeader(this);
    SearchInfoHeader1->SetBounds(0, 2 * kBarHeight, 768, TSearchInfoHeader::kHeight);
    SearchInfoHeader1->SetParent(taAllItems);

    lvAllItems = AddList(this, taAllItems, QStringLiteral("lvAllItems"));
    // Message laid over the whole list. It starts hidden and without text, so code that shows it
    // has to set the text too; with hit testing off, touches go through to the list.
    lblAllItemsNoItems = new ui::Text(this);
    lblAllItemsNoItems->SetName(QStringLiteral("lblAllItemsNoItems"));
    lblAllItemsNoItems->SetAlign(ui::AlignLayout::Contents);
    lblAllItemsNoItems->SetFontSize(18);
    lblAllItemsNoItems->SetColor(0xFF777777);
    lblAllItemsNoItems->SetHorzTextAlign(ui::TextAlign::Center);
    lblAllItemsNoItems->SetVertTextAlign(ui::TextAlign::Center);
    lblAllItemsNoItems->SetWordWrap(true);
    lblAllItemsNoItems->SetHitTest(false);
    lblAllItemsNoItems->SetVisible(false);
    lblAllItemsNoItems->SetParent(lvAllItems);

    btnAllItemsAdd = AddRoundButton(this, taAllItems, Layout10, QStringLiteral("Layout10"),
                                    QStringLiteral("btnAllItemsAdd"), kRoundButtonSize);
}

// From top to bottom: the area bar (50), the area's items (287) and the catalogue search, which
// takes what is left, 633 in a tab 970 high. The area drop-down and the back button are added
// after these so that they are drawn over the lists.
void TListViewDisplay::BuildAddItemsTab() {
    // The area bar: the area field with its menu button, the measure and checklist
    // buttons at the right end.
    Rectangle2 = AddBar(this, taAddItems, Layout4, QStringLiteral("Layout4"), QStringLiteral("Rectangle2"), 0);
    Rectangle2->SetPadding(ui::Bounds(16, 10, 12, 10));
    edtAddAdrea = new ui::Edit(this);
    edtAddAdrea->SetName(QStringLiteral("edtAddAdrea"));
    edtAddAdrea->SetAlign(ui::AlignLayout::Left);
    // The 100000 here and the 100001 of the menu button are sort keys that put the field first. At
    // the padding of 16 the field ends at 383 and, after a gap of 8, the button spans 391 to 421.
    edtAddAdrea->SetBounds(100000, 0, 367, 30);
    edtAddAdrea->SetFontSize(14);
    edtAddAdrea->SetTextPrompt(QStringLiteral("Area"));
    edtAddAdrea->SetParent(Rectangle2);
    auto* areaClear = new ui::ClearEditButton(this);
    areaClear->SetName(QStringLiteral("ClearEditButton1"));
    areaClear->SetAlign(ui::AlignLayout::Right);
    areaClear->SetWidth(28);
    areaClear->SetParent(edtAddAdrea);
    auto* areaSearch = new ui::SearchEditButton(this);
    areaSearch->SetName(QStringLiteral("SearchEditButton1"));
    areaSearch->SetAlign(ui::AlignLayout::Right);
    // Among right-aligned controls the larger x lies nearer the edge. The clear button is given no
    // x, so this one takes the right end of the field and the clear button sits to its left.
    areaSearch->SetBounds(100000, 0, 28, 30);
    areaSearch->SetParent(edtAddAdrea);
    btnAddAreaMore = frames::AddImageButton(this, Rectangle2, QStringLiteral("btnAddAreaMore"), ui::AlignLayout::Left,
                                            QString());
    btnAddAreaMore->SetBounds(100001, 0, 30, 30);
    btnAddAreaMore->SetMargins(ui::Bounds(8, 0, 0, 0));
    // Captionless: the glyphs take the whole button, beside the field, rather than
    // what the caption strip (taller than the button) leaves above it.
    btnAddAreaMore->SetGlyphMargins(ui::Bounds(0, 0, 0, -36));
    btnAddItemChecklist = frames::AddButton(this, Rectangle2, QStringLiteral("btnAddItemChecklist"),
                                            ui::AlignLayout::Right, QStringLiteral("Checklist"), 14);
    // The larger key puts this button outermost, although Add Measure is also right-aligned. In a
    // bar 768 wide it spans 683 to 756, and Add Measure spans 557 to 675 with the margin of 8
    // between them.
    btnAddItemChecklist->SetBounds(200000, 0, 73, 30);
    btnAddItemChecklist->SetMargins(ui::Bounds(8, 0, 0, 0));
    btnAddAdditionalItem = frames::AddButton(this, Rectangle2, QStringLiteral("btnAddAdditionalItem"),
                                             ui::AlignLayout::Right, QStringLiteral("Add Measure"), 14);
    btnAddAdditionalItem->SetBounds(100000, 0, 118, 30);
    btnAddAdditionalItem->SetMargins(ui::Bounds(8, 0, 0, 0));

    // The items of the area.
    layAddItemsAreaItems = new ui::Layout(this);
    layAddItemsAreaItems->SetName(QStringLiteral("layAddItemsAreaItems"));
    layAddItemsAreaItems->SetAlign(ui::AlignLayout::Top);
    layAddItemsAreaItems->SetBounds(0, kBarHeight, 768, 287);
    layAddItemsAreaItems->SetParent(taAddItems);
    lvAddItemsInArea = AddList(this, layAddItemsAreaItems, QStringLiteral("lvAddItemsInArea"));
    // Child of the area list and aligned to its top, so it appears as a single line there. Like
    // the message of the other tab, it starts hidden with no text of its own.
    lblNoArea = new ui::Text(this);
    lblNoArea->SetName(QStringLiteral("lblNoArea"));
    lblNoArea->SetAlign(ui::AlignLayout::Top);
    lblNoArea->SetHeight(kBarHeight);
    lblNoArea->SetFontSize(14);
    lblNoArea->SetColor(0xFF777777);
    lblNoArea->SetHorzTextAlign(ui::TextAlign::Center);
    lblNoArea->SetVertTextAlign(ui::TextAlign::Center);
    lblNoArea->SetHitTest(false);
    lblNoArea->SetVisible(false);
    lblNoArea->SetParent(lvAddItemsInArea);

    // The catalogue search.
    Layout6 = new ui::Layout(this);
    Layout6->SetName(QStringLiteral("Layout6"));
    Layout6->SetAlign(ui::AlignLayout::Client);
    Layout6->SetParent(taAddItems);
    Layout7 = new ui::Layout(this);
    Layout7->SetName(QStringLiteral("Layout7"));
    Layout7->SetAlign(ui::AlignLayout::Top);
    Layout7->SetHeight(kBarHeight);
    Layout7->SetParent(Layout6);
    rectAddItemSearchCatalogHeader = new ui::Rectangle(this);
    rectAddItemSearchCatalogHeader->SetName(QStringLiteral("rectAddItemSearchCatalogHeader"));
    rectAddItemSearchCatalogHeader->SetAlign(ui::AlignLayout::Client);
    rectAddItemSearchCatalogHeader->SetFillColor(0xFFFFFFFF);
    rectAddItemSearchCatalogHeader->SetStrokeColor(kBarLineColor);
    rectAddItemSearchCatalogHeader->SetSides(ui::SideTop | ui::SideBottom);
    // The vertical padding leaves 30 of the 50 for the row. Across, 768 - 28 = 740, of which the
    // button and its margin take 68, so the search field gets 672.
    rectAddItemSearchCatalogHeader->SetPadding(ui::Bounds(16, 10, 12, 10));
    rectAddItemSearchCatalogHeader->SetParent(Layout7);
    btnUpDown = frames::AddButton(this, rectAddItemSearchCatalogHeader, QStringLiteral("btnUpDown"),
                                  ui::AlignLayout::Right, QStringLiteral("Down"), 14);
    btnUpDown->SetSize(60, 30);
    btnUpDown->SetMargins(ui::Bounds(8, 0, 0, 0));
    edtAddSearchCatalog = new ui::Edit(this);
    edtAddSearchCatalog->SetName(QStringLiteral("edtAddSearchCatalog"));
    edtAddSearchCatalog->SetAlign(ui::AlignLayout::Client);
    edtAddSearchCatalog->SetFontSize(14);
    edtAddSearchCatalog->SetTextPrompt(QStringLiteral("Search the Catalog"));
    edtAddSearchCatalog->SetParent(rectAddItemSearchCatalogHeader);
    lvAddItemsSearch = AddList(this, Layout6, QStringLiteral("lvAddItemsSearch"));

    // The drop-down of areas under the area field, over the lists.
    lbAreas = new ui::ListBox(this);
    lbAreas->SetName(QStringLiteral("lbAreas"));
    // Placed by hand: 16 is the bar's left padding, and 40 is the field's lower edge, 10 + 30. Its
    // parent is the tab rather than the bar, since it reaches down to 433, far beyond the bar. If
    // the bar's padding or the field's height changes, these numbers must follow.
    lbAreas->SetBounds(16, 40, 361, 393);
    lbAreas->SetItemHeight(40);
    // Sorting means that an entry's index need not match the order in which areas were added, so a
    // selection should not be mapped back by insertion order.
    lbAreas->SetSorted(true);
    lbAreas->SetAlternatingRowBackground(true);
    lbAreas->SetParent(taAddItems);

    btnAddItemsBack = AddRoundButton(this, taAddItems, Layout11, QStringLiteral("Layout11"),
                                     QStringLiteral("btnAddItemsBack"), 82);
    // The button sits in a layout of its own inside the corner layout.
    Layout12 = new ui::Layout(this);
    Layout12->SetName(QStringLiteral("Layout12"));
    Layout12->SetAlign(ui::AlignLayout::Client);
    Layout12->SetParent(Layout11);
    // Moves the button out of Layout11, where AddRoundButton had put it. Alignment and margins go
    // with it, and as Layout12 fills Layout11 the button still comes out at 84 by 82 inside 104 by
    // 102.
    btnAddItemsBack->SetParent(Layout12);
}

// The overlay is the parent of both the menu strip and the dialog, so neither can be seen while it
// is hidden. The dialog has a hidden state of its own and needs both made visible; the strip has
// none set here and shows along with the overlay unless it is hidden separately.
void TListViewDisplay::BuildMenuLayer() {
    rectMoreMenu = new ui::Rectangle(this);
    rectMoreMenu->SetName(QStringLiteral("rectMoreMenu"));
    rectMoreMenu->SetAlign(ui::AlignLayout::Contents);
    // The alpha of A0, 160 of 255, lets the screen show through dimmed behind the menu or dialog.
    rectMoreMenu->SetFillColor(0xA0E0E0E0);
    rectMoreMenu->SetStrokeKind(ui::BrushKind::None);
    rectMoreMenu->SetVisible(false);
    rectMoreMenu->SetParent(this);

    // Just an empty strip along the bottom edge; no entries are created here.
    layMoreMenuItems = new ui::Layout(this);
    layMoreMenuItems->SetName(QStringLiteral("layMoreMenuItems"));
    layMoreMenuItems->SetAlign(ui::AlignLayout::Bottom);
    layMoreMenuItems->SetHeight(200);
    layMoreMenuItems->SetParent(rectMoreMenu);

    rectDialog = new ui::Rectangle(this);
    rectDialog->SetName(QStringLiteral("rectDialog"));
    // Centred with a fixed size, so the dialog does not grow with its text. The padding leaves 361
    // by 241 inside.
    rectDialog->SetAlign(ui::AlignLayout::Center);
    rectDialog->SetSize(401, 281);
    rectDialog->SetFillColor(0xFFFFFFFF);
    rectDialog->SetStrokeColor(0xFF777777);
    rectDialog->SetPadding(ui::Bounds(20, 20, 20, 20));
    rectDialog->SetVisible(false);
    rectDialog->SetParent(rectMoreMenu);
    lblDialogTitle = new ui::Text(this);
    lblDialogTitle->SetName(QStringLiteral("lblDialogTitle"));
    lblDialogTitle->SetAlign(ui::AlignLayout::Top);
    lblDialogTitle->SetHeight(48);
    lblDialogTitle->SetFontSize(24);
    lblDialogTitle->SetFontStyle(ui::FontBold);
    lblDialogTitle->SetHorzTextAlign(ui::TextAlign::Center);
    lblDialogTitle->SetParent(rectDialog);
    auto* buttons = new ui::Layout(this);
    buttons->SetName(QStringLiteral("layDialogButtons"));
    buttons->SetAlign(ui::AlignLayout::Bottom);
    buttons->SetHeight(40);
    buttons->SetParent(rectDialog);
    btnDialogOk = frames::AddButton(this, buttons, QStringLiteral("btnDialogOk"), ui::AlignLayout::Right,
                                    QStringLiteral("Ok"), 16);
    // The larger key puts Ok at the right end with Cancel to its left, and the left margin of 12
    // is the gap between the two.
    btnDialogOk->SetBounds(200000, 0, 80, 40);
    btnDialogOk->SetMargins(ui::Bounds(12, 0, 0, 0));
    btnDialogCancel = frames::AddButton(this, buttons, QStringLiteral("btnDialogCancel"), ui::AlignLayout::Right,
                                        QStringLiteral("Cancel"), 16);
    btnDialogCancel->SetBounds(100000, 0, 80, 40);
    for (TKelvaneButton* button : {btnDialogOk, btnDialogCancel}) {
        button->SetBackgroundColor(0xFF287D25);
        button->SetShowBorder(true);
        button->SetShowFill(false);
    }
    // Fills what the title and the button row leave: 241 - 48 - 40 = 153 high. Text that needs
    // more lines than fit there calls for a larger dialog. Title and text are both empty until set
    // by the code that opens the dialog.
    lblDialogText = new ui::Text(this);
    lblDialogText->SetName(QStringLiteral("lblDialogText"));
    lblDialogText->SetAlign(ui::AlignLayout::Client);
    lblDialogText->SetFontSize(16);
    lblDialogText->SetWordWrap(true);
    lblDialogText->SetHorzTextAlign(ui::TextAlign::Center);
    lblDialogText->SetParent(rectDialog);
}

// Hands out a factory for the frame instead of a frame. The application passed here is the one the
// constructor needs for its controller.
TScreenFactory ItemListScreen(TKOApplication& application) { return FrameFactory<TListViewDisplay>(application); }
