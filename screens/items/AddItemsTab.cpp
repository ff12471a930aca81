// The add-items tab of the item list screen: entering and leaving it, the area field
// with its drop-down, the four add modes and the "Add Measure" toggle, the rows of the
// area's items and of the search (the file's items and measures first, then the
// catalogue), picking a search row with the count dialog, and landing a picked
// existing item in the area (found, recovered or created) with its name, count,
// schedule, history and the add-to-area scripts, duplicates counted up or renamed, and
// the file's measures that replace the same item following it into the area.

#include "screens/items/ItemListController.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "casefile/UniqueAreasAndItems.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "documents/ExpressionDocuments.h"
#include "documents/HistoryDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/expression/ItemHooks.h"
#include "engine/expression/PropertyValidation.h"
#include "engine/proposal/CatalogueFundingFilter.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ClassMappings.h"
#include "model/ObjectCloner.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/objectgraph/DecodedAreaItems.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/SubController.h"
#include "screens/items/AreaInfoPopup.h"
#include "screens/items/AreasOfItemPopup.h"
#include "screens/items/ItemListView.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

using namespace listview;

namespace {

using AddRowNames = TKOMultiDetailAppearanceNames;

// The colours are written alpha first, so the leading FF makes each of them opaque.
constexpr ui::TAlphaColor kAddTabWhite = 0xFFFFFFFF;
constexpr ui::TAlphaColor kAddTabGreenRow = 0xFFD6EFD5;
constexpr ui::TAlphaColor kAddTabButtonGrey = 0xFFEEEEEE;
constexpr ui::TAlphaColor kAddTabBlack = 0xFF000000;
constexpr ui::TAlphaColor kAddTabGreen = 0xFF009900;
// Both numbers are the count of catalogue rows FillSearchList creates up front. A search that
// matches more items shows only the first ones, so 350 matches fill 200 rows here and 201 in the
// recommend lists. Changing a number also changes how many blank rows are built with the list.
constexpr int kCatalogueRowsExisting = 200;
// The recommend lists cap the last index at 200: 201 rows.
constexpr int kCatalogueRowsRecommend = 201;
// The drop-down grows with the names it holds up to this many rows: three areas give it the height
// of three items, twelve give it the height of five.
constexpr int kAreaListMaxRows = 5;

const QString kNoAreaText = QStringLiteral(
    "Please create an area.\r\nAdding area items without creating an area,\r\nis currently disabled in your program "
    "template.");
const QString kSameSpecificItem =
    QStringLiteral("The same specific item already exists in this Area.\r\nThe count was updated.");
const QString kSameItemRenamed = QStringLiteral("The same item already exists in this Area.\r\nThe new item was renamed.");

// Builds the data of one row button and hands it over to the caller, who moves it into the row.
// The foreground glyph is plain text, which is why the count buttons can pass a number such as "3"
// in its place.
std::unique_ptr<TKOActionButtonInstanceData> AddTabButton(bool visible, const QString& text,
                                                          const QString& backgroundGlyph,
                                                          const QString& foregroundGlyph, ui::TAlphaColor back,
                                                          ui::TAlphaColor front) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = backgroundGlyph;
    data->ForegroundGlyph = foregroundGlyph;
    data->BackgroundGlyphColor = back;
    data->ForegroundGlyphColor = front;
    return data;
}

// Only the fill colour differs between the rows of this tab. The selection and border colours are
// set here in one place, so the rows of the area list and of the search list look alike.
void SetAddTabBackground(TKOListViewItem* row, ui::TAlphaColor color) {
    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = color;
    background->SelectedColor = kAddTabGreen;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = kAddTabButtonGrey;
    background->borderSides = ui::SideBottom;
    row->SetData(AddRowNames::Background, std::move(background));
}

// Holds a list view in one update.
class AddTabListUpdate {
public:
    // The destructor ends the update on each way out of a function, including the early returns in
    // RefreshItemsInArea and FillSearchList. The guard keeps only a reference, so the list must
    // outlive it, and copying is ruled out because a copy would end the update twice.
    explicit AddTabListUpdate(TKOListView& list) : list(list) { list.BeginUpdate(); }
    ~AddTabListUpdate() { list.EndUpdate(); }
    AddTabListUpdate(const AddTabListUpdate&) = delete;
    AddTabListUpdate& operator=(const AddTabListUpdate&) = delete;

private:
    TKOListView& list;
};

// A null item and an item whose flag was never set both count as not generic.
bool IsGeneric(const TIBF_AreaItem* item) { return item && item->MustBeChanged().ValueOrDefault(false); }

// The item's history marks it deleted (a history that does not read does not).
bool ItemHistoryDeleted(const TIBF_AreaItem* item) {
    if (!item) return false;
    try {
        // The history text is parsed on each call, which is why AddExistingFileRows remembers the
        // answers by text and asks here only for texts it has not met before.
        const auto history = JSONModel_AreaItemHistoryItems::FromString(item->History().ValueOrDefault());
        return history && history->itemState == JSONModel_AreaItemObjectState::iosDeleted;
    } catch (const std::exception&) {
        return false;
    }
}

// Adds in 64 bits and clamps at the end, so large counts stop at the limit instead of wrapping:
// two targets of 2,000,000,000 give 2,147,483,647. Null targets are skipped, and an action without
// targets gives 0.
int32_t SumOfTargets(const TransformationActionV1& action) {
    int64_t sum = 0;
    for (const AreaTarget* target : action.targets)
        if (target) sum += target->count;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The new item of a transformation's action, to be read only (the one kept for its
// text); null (logged) when its text does not read as an item.
std::shared_ptr<const TIBF_AreaItem> ReadTransformationItem(const Measure& measure,
                                                           const TransformationV1& transformation) {
    std::shared_ptr<const TIBF_AreaItem> item;
    try {
        // The decoded item is shared, so the result stays const and must not be edited by the
        // callers. They skip the transformation when null comes back, so one bad text costs one
        // row and not the whole list.
        item = TDecodedAreaItems::Shared().View(transformation.actionV1->jsonObject);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: the item of measure %1, transformation %2 does not read: %3")
                               .arg(measure.id, transformation.id, rtl::MessageOf(e)));
        return nullptr;
    }
    if (!item)
        LogMessage(ltInfo, QStringLiteral("Add items: the item of measure %1, transformation %2 does not read; skipped")
                               .arg(measure.id, transformation.id));
    return item;
}

// Copies costs and lifetime but no prices. AddRecommendFileRows fills the prices itself for the
// rows that replace the very item chosen.
void SetActionCosts(TViewModelReplacementTableData& row, const TransformationActionV1& action) {
    row.UnitCost = action.unitItemCost;
    row.InstallationCost = action.unitInstallationCost;
    row.MaintananceItemCost = action.unitMaintenanceItemCost;
    row.MaintananceInstalationCost = action.unitMaintenanceLaborCost;
    row.MaintananceOtherCost = action.unitMaintenanceOtherCost;
    row.LifetimeYears = action.estimatedUnitLifetimeYears;
}

// The replacement rows gathered for the file lookup; a row whose title is met again
// only counts up and collects the targets.
class ReplacementRows {
public:
    // Works on the caller's vector, which must outlive this object. Titles are known per instance:
    // rows that another instance put in the same vector are not seen here, so a title can stand
    // once for each instance used.
    explicit ReplacementRows(std::vector<std::shared_ptr<rtl::TObject>>& rows) : rows(rows) {}

    // The new row, or null when a row of that title existed (it was merged).
    TViewModelReplacementTableData* AddOrMerge(const QString& title, bool isUsed, bool isSame, bool isMatch,
                                               int32_t count, bool mustBeChanged, const TransformationActionV1* action) {
        TViewModelReplacementTableData* row = nullptr;
        // Titles are compared exactly, case included. The first row of a title wins: when it is
        // met again the flags passed in are ignored and null is returned, so the caller leaves the
        // measure, costs and hash of the first one alone. Counts of 3 and then 2 under one title
        // give a single row with useCount 5.
        auto found = byTitle.find(title);
        const bool merged = found != byTitle.end();
        if (merged) {
            row = found->second;
            row->useCount += count;
        } else {
            auto created = std::make_shared<TViewModelReplacementTableData>();
            row = created.get();
            row->title = title;
            row->isUsed = isUsed;
            row->isSame = isSame;
            row->isMatch = isMatch;
            row->useCount = count;
            row->mustBeChanged = mustBeChanged;
            // The map may keep a raw pointer to the row because the vector holds shared pointers:
            // when the vector grows, the pointers move but the row itself stays where it is.
            rows.push_back(std::move(created));
            byTitle.emplace(title, row);
        }
        // This runs for new and merged rows alike. The two lists go together by position, with
        // entry i of the counts belonging to entry i of the areas, so null targets must be skipped
        // for both. An area met in two transformations appears twice.
        if (action)
            for (const AreaTarget* target : action->targets) {
                if (!target) continue;
                row->occurenceAreas << target->areaCompareID;
                row->occurenceCount.push_back(target->count);
            }
        return merged ? nullptr : row;
    }

private:
    std::vector<std::shared_ptr<rtl::TObject>>& rows;
    std::map<QString, TViewModelReplacementTableData*> byTitle;
};

// The class identifier is lowered before the comparison, so the list passed in must hold
// lower-case names. With restricted set and an empty list nothing is allowed; without it the list
// is not looked at.
bool ClassAllowed(const QStringList& classes, bool restricted, const QString& classIdentifier) {
    return !restricted || classes.contains(classIdentifier.toLower());
}

}  // namespace

// ---- view models ------------------------------------------------------------------------------

void TViewModelReplacementTableData::Clone(const TViewModelReplacementTableData& source) {
    // Overwrites the fields assigned below and leaves the others of this row, the hash and the
    // occurrence lists among them, as they were. A field added to the type is carried over only
    // when it is added here too.
    title = source.title;
    isUsed = source.isUsed;
    isSame = source.isSame;
    isMatch = source.isMatch;
    UnitCost = source.UnitCost;
    InstallationCost = source.InstallationCost;
    UnitPrice = source.UnitPrice;
    InstallationPrice = source.InstallationPrice;
    MaintananceItemCost = source.MaintananceItemCost;
    MaintananceInstalationCost = source.MaintananceInstalationCost;
    MaintananceOtherCost = source.MaintananceOtherCost;
    LifetimeYears = source.LifetimeYears;
    itemType = source.itemType;
    measureID = source.measureID;
    transformationID = source.transformationID;
    catalogID = source.catalogID;
    classIdentifier = source.classIdentifier;
    autoItemIndex = source.autoItemIndex;
    needsManualDelete = source.needsManualDelete;
    useCount = source.useCount;
    mustBeChanged = source.mustBeChanged;
}

// Gives the lookup a caption function from the start; SetRows replaces it with the one that suits
// the rows it brings.
TViewModelAddItems::TViewModelAddItems() {
    addItemSearchLookup.SetOnItemLookupObjectToString(&DoItemLookupObjectToStringAddItemSearchExisting);
}

TViewModelAddItems::~TViewModelAddItems() = default;

// Replaces the whole content of the lookup. The lookup works on raw pointers, so this object must
// own the rows for as long as the lookup lists them. Callers that fill recommendations pass no
// groups, because their rows do not point into any.
void TViewModelAddItems::SetRows(std::vector<std::shared_ptr<rtl::TObject>> newRows,
                                 std::function<QString(rtl::TObject*)> caption,
                                 std::shared_ptr<const TUniqueFileItems> newGroups) {
    addItemSearchLookup.SetOnItemLookupObjectToString(std::move(caption));
    std::vector<rtl::TObject*> objects;
    objects.reserve(newRows.size());
    for (const auto& row : newRows) objects.push_back(row.get());
    // The lookup lets go of the old rows before they go.
    addItemSearchLookup.SetItems(objects, false);
    rows = std::move(newRows);
    // The old groups go after the old rows, since a TExistingFileItemRow points into its group.
    // The raised generation then tells FillSearchList that the list rows on screen no longer match
    // the lookup.
    groups = std::move(newGroups);
    ++generation;
}

// Keeps the same order as SetRows: the lookup first, then the rows it pointed to, then the groups
// the rows pointed to. It counts as a change of rows as well, hence the new generation.
void TViewModelAddItems::Clear() {
    addItemSearchLookup.Clear();
    rows.clear();
    groups.reset();
    ++generation;
}

// Finds the row by identity, not by title, and returns a shared pointer, so a caller holding it
// can go on using the row after SetRows has replaced the list. The result is null for an object
// not in the list and for a row that stands for a group of file items.
std::shared_ptr<TViewModelReplacementTableData> TViewModelAddItems::ReplacementRow(rtl::TObject* object) const {
    for (const auto& row : rows)
        if (row.get() == object) return std::dynamic_pointer_cast<TViewModelReplacementTableData>(row);
    return nullptr;
}

// The text a search is matched against holds the class as well as the name. A group is represented
// by its first item; an empty group and an object of another type give an empty text.
QString TViewModelAddItems::DoItemLookupObjectToStringAddItemSearchExisting(rtl::TObject* object) {
    if (const auto* row = dynamic_cast<const TExistingFileItemRow*>(object)) {
        if (!row->group || row->group->areaItems.empty()) return QString();
        const TIBF_AreaItem* first = row->group->areaItems.front();
        return first->Name() + QLatin1Char(' ') + first->ClassIdentifier();
    }
    if (const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(object))
        return row->title + QLatin1Char(' ') + row->classIdentifier;
    return QString();
}

QString TViewModelAddItems::DoItemLookupObjectToStringAddItemSearchRecommendation(rtl::TObject* object) {
    const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(object);
    if (!row) return QString();
    // The flags are added as words, so they are part of the text the lookup filters by. A row
    // titled "Lamp A" of class "lighting" that is used and same becomes "Lamp A lighting used
    // same".
    QString caption = row->title + QLatin1Char(' ') + row->classIdentifier;
    if (row->isUsed) caption += QStringLiteral(" used");
    if (row->isSame) caption += QStringLiteral(" same");
    if (row->isMatch) caption += QStringLiteral(" match");
    return caption;
}

// ---- entering and leaving -----------------------------------------------------------------------

bool TControllerListViewDisplay::UsesFileKindFundingFilter() const {
    // The answer goes to FilterCatalogue as its funding argument in the add-existing searches. The
    // recommend searches do not ask here and pass true in each case.
    return IsInstallationFile || IsInstallationFileNoTransformations || UseFundingSourceFilter || IsInspectionFile ||
           IsMonitorInspectionFile || IsInspectionFileNoTransformations;
}

// Runs a catalogue search and leaves the result inside the catalogue, where CatalogueRows picks it
// up, so the two belong together in that order. False means that the lookup is of another kind or
// that the search threw. The callers in this tab do not look at the result and simply show what
// CatalogueRows returns.
bool TControllerListViewDisplay::FilterCatalogue(const QString& text, const QString& module, bool existing,
                                                 bool recommended, const QString& classIdentifier, bool funding) {
    auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup());
    if (!catalogue) return false;
    const TIBF_File* file = application.CurrentFile();
    TCatalogueFundingFilter fundingFilter;
    // Without a file there are no selected funding sources to go by, so the filter keeps its
    // default state even when funding was asked for.
    if (funding && file)
        fundingFilter = CatalogueFundingFilter(fundingSourceHelper.get(), file->SelectedFundingSources().ValueOrDefault());
    const QStringList excluded;  // the excluded list: new and empty for each search
    try {
        catalogue->Catalogue().Filter(text, file ? file->_Program() : nullptr, module, existing, recommended,
                                      classIdentifier, &excluded, fundingFilter, false, false);
        return true;
    } catch (const rtl::Exception& e) {
        LogMessage(ltInfo, QStringLiteral("Add items: the catalogue search: %1").arg(rtl::MessageOf(e)));
        return false;
    }
}

// Gives an empty list when the lookup is of another kind or its list is not available.
// FillSearchList reads the items at once and remembers only keys made from them, never the
// pointers.
std::vector<const TBOSearchItem*> TControllerListViewDisplay::CatalogueRows() const {
    auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup());
    if (!catalogue || !catalogue->Catalogue().IsListAvailable()) return {};
    return catalogue->Catalogue().FilteredList();
}

void TControllerListViewDisplay::EnterAddItemsMode() {
    // The field is emptied before its change handler is attached further down. The single direct
    // call of DoAreaTextChangeTracking then does the work once, after the new view model exists
    // for it to fill.
    if (view.swAllShowArea->IsChecked()) view.edtAddAdrea->SetText(QString());
    view.tcMode->SetActiveTab(view.taAddItems);
    vmAddItem = std::make_unique<TViewModelAddItems>();
    FilterCatalogue(QString(), GetCurrentAreaAllowedModule(), true, true, QString(), UsesFileKindFundingFilter());
    view.edtAddSearchCatalog->OnChangeTracking = [this](rtl::TObject*) { DoAddSearchCatalogChangeTracking(); };
    view.edtAddAdrea->OnChangeTracking = [this](rtl::TObject*) { DoAreaTextChangeTracking(); };
    view.NavigationHeader1->lblTitle->SetText(QStringLiteral("Area and Item"));
    ResetSearchCatalogHeaderColor();
    DoAreaTextChangeTracking();
    application.PresentationController().ResetControlMover();
}

void TControllerListViewDisplay::LeaveAddItemsMode() {
    // The handlers go first, so that no change of text can start a search while the rows and the
    // view model are being taken down.
    view.edtAddSearchCatalog->OnChangeTracking = nullptr;
    view.edtAddAdrea->OnChangeTracking = nullptr;
    view.tcMode->SetActiveTab(view.taAllItems);
    view.NavigationHeader1->lblTitle->SetText(QStringLiteral("Items"));
    // The search rows were built from the file rows about to go.
    ForgetSearchRows();
    // The view model goes only after ForgetSearchRows has emptied the list, and before
    // RefreshFileItems, because its groups hold pointers to items of the file.
    vmAddItem.reset();
    RefreshFileItems();
    application.PresentationController().ResetControlMover();
    CloseItemCountDialogDeferred();
}

// ---- the area field -------------------------------------------------------------------------------

TIBF_Area* TControllerListViewDisplay::FindAreaByName(const QString& name) const {
    const TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    // The comparison ignores case, so "kitchen" finds "Kitchen". The loop returns at the first
    // area that is not deleted and otherwise ends with the first deleted one of that name; without
    // a match the result is null.
    const QString wanted = name.toLower();
    // An area the file shows comes before a removed one of the same name (which a pick
    // recovers when it is the only one).
    TIBF_Area* removed = nullptr;
    for (TIBF_Area* area : *file->Areas()) {
        if (!area || area->Name().toLower() != wanted) continue;
        if (IsAreaNotDeleted(area)) return area;
        if (!removed) removed = area;
    }
    return removed;
}

void TControllerListViewDisplay::DoAreaTextChangeTracking() {
    // Runs at each change of the text, so the current area is null while the typed name is not yet
    // complete. The area must be set before the mode, because filling the lookup reads the module
    // allowed in that area.
    application.currentArea = FindAreaByName(view.edtAddAdrea->GetText());
    addItemModeData.currentArea = application.currentArea;
    SetAddItemMode(TAddItemMode::aiModeAddExisting);
    RefreshItemsInArea();
    FilterAreaList(view.edtAddAdrea->GetText());
}

void TControllerListViewDisplay::DoAreaEditEnter() {
    // Shown first and filtered second, on purpose: FilterAreaList hides the list when no name
    // matches and never shows it. In the other order an empty list would be left open.
    view.lbAreas->SetVisible(true);
    view.lbAreas->BringToFront();
    FilterAreaList(view.edtAddAdrea->GetText());
}

// Refills the drop-down with the areas whose name contains the text, ignoring case. An empty text
// is contained in each name and so lists all areas that are not deleted.
void TControllerListViewDisplay::FilterAreaList(const QString& text) {
    ui::ListBox& list = *view.lbAreas;
    const QString wanted = text.toLower();
    list.Clear();
    if (const TIBF_File* file = application.CurrentFile())
        for (const TIBF_Area* area : *file->Areas())
            if (area && IsAreaNotDeleted(area) && area->Name().toLower().contains(wanted)) list.Add(area->Name());
    const int rows = list.Count();
    list.SetHeight(float(std::min(rows, kAreaListMaxRows)) * list.ItemHeight());
    if (rows == 0) list.SetVisible(false);
}

void TControllerListViewDisplay::DoAreaListItemClick() {
    const ui::ListBoxItem* chosen = view.lbAreas->Selected();
    if (!chosen) return;
    // The name is copied out before anything is refreshed, so the steps below do not depend on the
    // list entry any more.
    const QString name = chosen->GetText();
    // The handler is taken off while the name is written into the field. Otherwise the change
    // would run DoAreaTextChangeTracking, which does the same work a second time and filters the
    // drop-down that is about to close.
    view.edtAddAdrea->OnChangeTracking = nullptr;
    view.edtAddAdrea->SetText(name);
    application.currentArea = FindAreaByName(name);
    addItemModeData.currentArea = application.currentArea;
    SetAddItemMode(TAddItemMode::aiModeAddExisting);
    RefreshItemsInArea();
    HideAreaList();
    view.edtAddAdrea->OnChangeTracking = [this](rtl::TObject*) { DoAreaTextChangeTracking(); };
}

void TControllerListViewDisplay::HideAreaList() { view.lbAreas->SetVisible(false); }

void TControllerListViewDisplay::UpdateNoAreaText() {
    // The message asks for an area to be created: it stands only while the file has none
    // (with areas the field's drop-down offers them, over where the message would be).
    bool hasArea = false;
    if (const TIBF_File* file = application.CurrentFile())
        for (const TIBF_Area* area : *file->Areas()) hasArea = hasArea || (area && IsAreaNotDeleted(area));
    // Deleted areas do not count, so a file with nothing but removed areas still shows the
    // message. Any typed text hides it, even when no area of that name exists yet.
    if (view.edtAddAdrea->GetText().isEmpty() && !hasArea) {
        view.lblNoArea->SetText(kNoAreaText);
        view.lblNoArea->SetVisible(true);
    } else {
        view.lblNoArea->SetVisible(false);
    }
}

// Opens the area dialog for the name in the field. The dialog gets its data through the dto before
// it is presented, and it reports back through DoAreaInfoClose.
void TControllerListViewDisplay::DoAddAreaMoreClick() {
    auto popup = std::make_unique<TSubControllerLVAreaInfo>(application);
    popup->dto.measureEngine = measureEngine.get();
    popup->dto.areaName = view.edtAddAdrea->GetText();
    // This look-up compares exactly: a name typed in another case opens a new area.
    popup->dto.area = nullptr;
    if (const TIBF_File* file = application.CurrentFile())
        for (TIBF_Area* area : *file->Areas())
            if (area && area->Name() == popup->dto.areaName) {
                popup->dto.area = area;
                break;
            }
    popup->SetOnClose([this](rtl::TObject* sender) { DoAreaInfoClose(sender); });
    // The plain pointer is taken before the move, because popup is empty afterwards. From then on
    // tempSubControllerUsesARC owns the dialog and keeps it alive while it is open.
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoAreaInfoClose(rtl::TObject* sender) {
    auto* popup = dynamic_cast<TSubControllerLVAreaInfo*>(sender);
    // A dialog closed without an area changes neither the field nor the lists; only the closing
    // steps below run.
    if (popup && popup->dto.area) {
        TIBF_Area* area = popup->dto.area;
        SetAddItemMode(TAddItemMode::aiModeAddExisting);
        RefreshItemsInArea();
        // The change handler stays attached here, unlike in DoAreaListItemClick. A name that
        // differs from the text in the field is thereby picked up by DoAreaTextChangeTracking,
        // which looks up the area and fills the lists for it.
        view.edtAddAdrea->SetText(area->Name());
        FilterAreaList(view.edtAddAdrea->GetText());
    }
    deferredMenuCloseTimer->SetEnabled(true);
    // The dialog is the sender of this very call, so its release is put off until the call has
    // returned.
    ReleasePopupDeferred();
}

// ---- modes ------------------------------------------------------------------------------------------

void TControllerListViewDisplay::ResetSearchCatalogHeaderColor() {
    view.rectAddItemSearchCatalogHeader->SetFillColor(kAddTabWhite);
}

// The two modes handled here rebuild the lookup and the search list from an empty search text. The
// other modes are only recorded; DoAddAdditionalItemClick does its own filling for
// aiModeRecommendAdditional.
void TControllerListViewDisplay::SetAddItemMode(TAddItemMode mode) {
    addItemModeData.mode = mode;
    if (mode != TAddItemMode::aiModeAddExisting && mode != TAddItemMode::aiModeRecommend) return;
    view.btnAddItemsBack->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAddItemsBack->SetEnabled(!_isAddItemBackButtonHidden);
    ResetSearchCatalogHeaderColor();
    ui::Edit& search = *view.edtAddSearchCatalog;
    // The handler is off while the prompt and the text change. Clearing the text would otherwise
    // start a search on the lookup of the previous mode, just before that lookup is filled again.
    search.OnChangeTracking = nullptr;
    search.SetTextPrompt(mode == TAddItemMode::aiModeAddExisting ? QStringLiteral("Search the Catalog")
                                                                 : QStringLiteral("Search for recommendations"));
    search.SetText(QString());
    search.OnChangeTracking = [this](rtl::TObject*) { DoAddSearchCatalogChangeTracking(); };
    if (mode == TAddItemMode::aiModeAddExisting) {
        FillExistingAndMeasureLookup(false);
        FillExistingSearchList();
    } else {
        FillExistingAndMeasureLookup(true);
        FillRecommendationSearchList();
    }
}

void TControllerListViewDisplay::DoAddAdditionalItemClick() {
    // The member flag still holds the old state here and changes at the end of either branch. The
    // early return for a missing area therefore leaves the toggle as it was.
    const bool on = !modeAddItemAddAdditionalRecommendation;
    // A measure lands in the area of the field: without one the user is told, and the
    // area field stays open to choose or create it.
    if (on && view.edtAddAdrea->GetText().isEmpty()) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kAddMeasureNeedsArea));
        return;
    }
    view.btnAddAdditionalItem->SetText(on ? QStringLiteral("Cancel") : QStringLiteral("Add Measure"));
    // The area list, the area field and the way out are locked while a measure is being added, so
    // the area it is meant for cannot change underneath. Leaving the mode unlocks the same
    // controls.
    for (ui::Control* control : std::initializer_list<ui::Control*>{
             view.lvAddItemsInArea, view.edtAddAdrea, view.btnAddAreaMore, view.NavigationHeader1->btnLeft})
        control->SetEnabled(!on);
    if (on) {
        view.btnAddItemsBack->SetVisible(false);
        // The mode is set before the search text is cleared below, because the change handler,
        // still attached, chooses its kind of search by the mode.
        addItemModeData.mode = TAddItemMode::aiModeRecommendAdditional;
        FillAdditionalMeasureLookup(application.currentArea);
        if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(QString());
        FilterCatalogue(QString(), QString(), false, true, QString(), true);
        FillRecommendationSearchList();
        view.edtAddSearchCatalog->SetText(QString());
        modeAddItemAddAdditionalRecommendation = true;
    } else {
        view.btnAddItemsBack->SetVisible(!_isAddItemBackButtonHidden);
        view.btnAddItemsBack->SetEnabled(!_isAddItemBackButtonHidden);
        addItemModeData.mode = TAddItemMode::aiModeAddExisting;
        FillExistingAndMeasureLookup(false);
        if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(QString());
        FilterCatalogue(QString(), QString(), true, false, QString(), UsesFileKindFundingFilter());
        FillExistingSearchList();
        view.edtAddSearchCatalog->SetText(QString());
        modeAddItemAddAdditionalRecommendation = false;
        // A count dialog opened for a measure has no place once the mode is cancelled, so it is
        // closed along with it.
        CloseItemCountDialogDeferred();
    }
}

QString TControllerListViewDisplay::GetCurrentAreaAllowedModule() const {
    // An empty text means no restriction: AddExistingFileRows then leaves out the class check.
    // That is also the answer while no area is chosen.
    if (!addItemModeData.currentArea) return QString();
    return addItemModeData.currentArea->AllowedClassMappingModule().ValueOrDefault();
}

// ---- the items of the area ----------------------------------------------------------------------

void TControllerListViewDisplay::RefreshItemsInArea() {
    UpdateNoAreaText();
    TKOListView& list = *view.lvAddItemsInArea;
    AddTabListUpdate update(list);
    list.SetItemIndex(-1);
    list.ClearItems();

    // The area is looked up again from the text in the field, not taken from the caller. The
    // chosen item belongs to the list just emptied and is dropped with it, so that a later
    // recommend search does not go by an item of another area.
    application.currentArea = FindAreaByName(view.edtAddAdrea->GetText());
    addItemModeData.currentArea = application.currentArea;
    addItemModeData.areaItemExisting = nullptr;

    TIBF_File* file = application.CurrentFile();
    QString checkCaption = QStringLiteral("Installed");
    // In the inspection views the file itself can name the check box through a global script
    // property. When the property is absent or the properties do not read, "Inspection" stays.
    if (file && (IsInspectionFile || IsMonitorInspectionFile)) {
        checkCaption = QStringLiteral("Inspection");
        try {
            const auto properties = GlobalProperties::CreateFromString(file->GlobalScriptProperties().ValueOrDefault());
            if (const GlobalProperty* label =
                    properties ? properties->FindGlobalProperty(QStringLiteral("TAVO_LV_CheckboxLabel")) : nullptr)
                checkCaption = label->value;
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Add items: the global script properties do not read: %1")
                                   .arg(rtl::MessageOf(e)));
        }
    }

    TIBF_Area* area = addItemModeData.currentArea;
    // The list was emptied above, so without an area, or without a measure engine, it simply stays
    // empty. The update guard still ends the update.
    if (!area || !measureEngine) return;
    // The flattened entries link into the collection through itemLink, so they must go before the
    // collection does, and are made again only after the new collection exists.
    addItemModeData.flattenedAreaItemCollection.clear();
    addItemModeData.areaItemCollection.reset();
    const QString areaID = CompareIDText(area);
    addItemModeData.areaItemCollection =
        measureEngine->CollectItemsAndReplacementOptionsForArea(areaID, false, QString(), QString());
    addItemModeData.flattenedAreaItemCollection =
        measureEngine->FlattenItemsAndReplacementOptionsForArea(*addItemModeData.areaItemCollection);
    view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);

    const TIBF_Program* program = file ? file->_Program() : nullptr;
    // Without a program the operating schedule is shown.
    const bool hideSchedules = program && program->IsHideOperatingScheduleFunctionality().ValueOrDefault(false);
    const bool noTransformations = IsInstallationFileNoTransformations || IsInspectionFileNoTransformations;

    // The state of a transformation's target in this area: 0 open, 1 done, 2 failed,
    // and the raw text of an inspection state.
    const auto targetState = [&](const QString& measureID, const QString& transformationID, QString& raw) {
        raw.clear();
        const TransformationV1* t = measureEngine->GetTransformation(measureID, transformationID);
        if (!t || !t->actionV1) return 0;
        // The first target of this area decides and later ones are not looked at. A transformation
        // that is not found, or that has no target here, counts as open.
        for (const AreaTarget* target : t->actionV1->targets) {
            if (!target || target->areaCompareID != areaID) continue;
            const auto readText = [&](const QString& text) {
                raw = text;
                // The state is read by containment, ignoring case: "Passed" gives 1, "failed"
                // gives 2 and an empty text gives 0. "pass" is tested first, so a text holding
                // both words counts as done.
                const QString lower = text.toLower();
                if (lower.contains(QStringLiteral("pass"))) return 1;
                if (lower.contains(QStringLiteral("fail"))) return 2;
                return 0;
            };
            if (IsInspectionFile) return readText(target->inspectionState);
            if (IsMonitorInspectionFile) return readText(target->monitorInspectionState);
            // Outside the inspection views the indicator of the target already is the state and is
            // used as it stands.
            raw = QString::number(target->availableIndicator);
            return int(target->availableIndicator);
        }
        return 0;
    };
    const auto addCheck = [&](TKOListViewItem* row, int state, const QString& text, bool emptyWhenOpen) {
        // States 0 and 2 get the same glyph here, unless the caller asks for an empty box for an
        // open item. The progress views further down choose their glyph by another rule and do not
        // use this helper.
        QString glyph = state == 1 ? QStringLiteral("U") : QStringLiteral("%");
        if (state == 0 && emptyWhenOpen) glyph.clear();
        row->SetData(AddRowNames::Checkbox, AddTabButton(true, text, QStringLiteral("h"), glyph, 0xFFCCCCCC, kAddTabBlack));
    };

    using Kind = TFlattenedAreaItemsAndOptionsType;
    int index = 0;
    for (const auto& entryPtr : addItemModeData.flattenedAreaItemCollection) {
        const TFlattenedAreaItemsAndOptions& entry = *entryPtr;
        TKOListViewItem* row = list.Items().Add();
        // The tag is the position of the entry in flattenedAreaItemCollection and so leads from a
        // row back to its entry. The index must go up for each entry, in the order of that list.
        row->Tag = index++;
        // A count below 1 is shown as 1; the entry itself is not changed.
        row->SetData(AddRowNames::ButtonMiddleLeft,
                     AddTabButton(!_isExistingItemCountButtonHidden, QStringLiteral("This Area"), QStringLiteral("C"),
                                  QString::number(std::max<int32_t>(entry.itemCount, 1)), kAddTabButtonGrey,
                                  kAddTabBlack));
        bool recommendVisible = false;
        ui::TAlphaColor color = kAddTabGreenRow;
        const TAreaItemWithOptions* link = entry.itemLink;
        // Checks the index before it is used, so an entry without a link or with an index out of
        // range gives null instead of reading past the list.
        const auto option = [&](int32_t i) -> const TOptionalReplacement* {
            if (!link || i < 0 || size_t(i) >= link->optionalReplacements.size()) return nullptr;
            return link->optionalReplacements[size_t(i)].get();
        };
        // White marks an item that stands in the area as it is; the kinds that come from a measure
        // keep the green set above. The recommend button also starts hidden, and only the two
        // kinds of existing items can switch it on.
        switch (entry.kind) {
        case Kind::isExisting:
            row->SetText(entry.name);
            if (entry.hasOriginalName)
                row->SetData(AddRowNames::Detail1,
                             meta::TValue(QStringLiteral("Replaces \"%1\"").arg(entry.originalName)));
            // The schedule is printed with %g, which keeps six significant digits: 2500 shows as
            // "2500" and 0.5 as "0.5". When the program hides schedules, the line holds the class
            // alone.
            row->SetData(AddRowNames::Detail2,
                         meta::TValue(hideSchedules ? entry.classIdentifier
                                                    : QString::asprintf("Operating schedule: %g [hours/year]  /  ",
                                                                        entry.operatingSchedule) +
                                                          entry.detail));
            // In files without transformations the button appears only when EnableRecommendations
            // is set; _isAddItemRecommendButtonDisabled switches it off in any case.
            recommendVisible = (!noTransformations || EnableRecommendations) && !_isAddItemRecommendButtonDisabled;
            color = kAddTabWhite;
            break;
        case Kind::isExistingWithRecommendation:
            row->SetText(entry.recommendationName);
            // The row is titled with the recommendation, so the item it replaces is named here.
            // With three recommendations the count less the one shown gives "(+2 more options)".
            row->SetData(AddRowNames::Detail1,
                         meta::TValue(entry.recommendationCount == 1
                                          ? QStringLiteral("Replaces \"%1\"").arg(entry.name)
                                          : QStringLiteral(" Replaces (+%1 more options) \"%2\"")
                                                .arg(entry.recommendationCount - 1)
                                                .arg(entry.name)));
            recommendVisible = !_isAddItemRecommendButtonDisabled;
            break;
        case Kind::isAssociated:
            row->SetText(QStringLiteral("      ") + entry.name);
            row->SetData(AddRowNames::Detail1, meta::TValue(QStringLiteral("      --Associated Measure--")));
            break;
        case Kind::isAdded: row->SetText(entry.name); break;
        case Kind::isAssociatedToExisting:
            row->SetText(entry.name);
            row->SetData(AddRowNames::Detail1,
                         meta::TValue(QStringLiteral("For \"%1\"")
                                          .arg(link && link->areaItem ? link->areaItem->Name() : QString())));
            row->SetData(AddRowNames::Detail2, meta::TValue(QStringLiteral("(%1)").arg(entry.classIdentifier)));
            break;
        }
        row->SetData(AddRowNames::ButtonMiddleRight,
                     AddTabButton(recommendVisible, QStringLiteral("Recommend?"), QStringLiteral("C"),
                                  QStringLiteral("Z"), kAddTabButtonGrey, kAddTabBlack));
        row->SetData(AddRowNames::ButtonRight, AddTabButton(true, QStringLiteral("More..."), QStringLiteral("C"),
                                                            QStringLiteral("#"), kAddTabButtonGrey, kAddTabBlack));
        SetAddTabBackground(row, color);

        // The check box of the installer's and inspector's views.
        if (entry.kind == Kind::isExisting) {
            // The three branches exclude each other. An existing item is caught by the first one
            // even when it gets no box there, so it never reaches the progress branch, which looks
            // for a measure that such an item does not have.
            if (IsInstallerCountView() && link && link->areaItem)
                addCheck(row, GetAreaItemStageCheckState(link->areaItem), QStringLiteral("Installed"), false);
        } else if (entry.kind == Kind::isExistingWithRecommendation && !IsProgressView() && noTransformations) {
            addCheck(row, link && link->areaItem ? GetAreaItemStageCheckState(link->areaItem) : 0,
                     QStringLiteral("Installed"), true);
        } else if (IsProgressView()) {
            // Where the measure is found depends on the kind. For an associated item optionIndex
            // picks the option and associationIndex the item within it, so 0 and 2 mean the third
            // associated item of the first option. For one associated to an existing item,
            // associationIndex picks the option itself. When an index does not fit, both ids stay
            // empty.
            QString measureID, transformationID;
            if (entry.kind == Kind::isExistingWithRecommendation || entry.kind == Kind::isAdded) {
                if (const TOptionalReplacement* o = option(entry.optionIndex)) {
                    measureID = o->responsibleMeasureID;
                    transformationID = o->transformationID;
                }
            } else if (entry.kind == Kind::isAssociated) {
                if (const TOptionalReplacement* o = option(entry.optionIndex))
                    if (entry.associationIndex >= 0 && size_t(entry.associationIndex) < o->associatedItems.size()) {
                        measureID = o->associatedItems[size_t(entry.associationIndex)]->responsibleMeasureID;
                        transformationID = o->associatedItems[size_t(entry.associationIndex)]->transformationID;
                    }
            } else if (const TOptionalReplacement* o = option(entry.associationIndex)) {
                measureID = o->responsibleMeasureID;
                transformationID = o->transformationID;
            }
            QString raw;
            const int state = targetState(measureID, transformationID, raw);
            const bool inspection = IsInspectionFile || IsMonitorInspectionFile;
            const QString text = inspection ? checkCaption : QStringLiteral("Installed");
            // An open state shows no glyph here, so it can be told from a failed one.
            QString glyph = state == 1 ? QStringLiteral("U") : state == 2 ? QStringLiteral("%") : QString();
            // An associated measure in the inspection views shows the stored state text itself in
            // place of a glyph.
            if (entry.kind == Kind::isAssociated && inspection) glyph = raw;
            row->SetData(AddRowNames::Checkbox,
                         AddTabButton(true, text, QStringLiteral("h"), glyph, 0xFFCCCCCC, kAddTabBlack));
        }
    }
}

// ---- the file rows of the search --------------------------------------------------------------

void TControllerListViewDisplay::AddExistingFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows,
                                                     std::shared_ptr<const TUniqueFileItems>& groups) {
    const QString module = GetCurrentAreaAllowedModule();
    const bool restricted = !module.isEmpty();
    const QStringList classes =
        restricted ? AreaItemClassMappings().GetListOfClassIdentifiersInModule(module) : QStringList();
    // The rows point into groups of their own, which live as long as the rows.
    auto fileGroups = std::make_shared<TUniqueFileItems>(application.CurrentFile(), true);
    // The groups are handed out before the early return below, so the caller receives them even
    // when no row is made.
    groups = fileGroups;
    if (_isHideAlreadyUsedItems || !measureEngine) return;

    // The answers of the last call are kept in historyDeletedByText, and a text known from there
    // is not parsed again. This map gathers only the texts met this time; swapping it in below
    // drops those no longer in the file, so the store does not grow with each edit.
    QHash<QString, bool> deletedByText;
    deletedByText.reserve(qsizetype(fileGroups->Items.size()));
    const auto deleted = [&](const TIBF_AreaItem* item) {
        if (!item) return false;
        const QString text = item->History().ValueOrDefault();
        const auto known = historyDeletedByText.constFind(text);
        const bool result = known != historyDeletedByText.constEnd() ? *known : ItemHistoryDeleted(item);
        deletedByText.insert(text, result);
        return result;
    };
    for (const auto& group : fileGroups->Items) {
        if (group->areaItems.empty()) continue;
        // The first item stands for its group: its history and its class decide whether the whole
        // group gets a row.
        const TIBF_AreaItem* first = group->areaItems.front();
        if (deleted(first) || !ClassAllowed(classes, restricted, first->ClassIdentifier())) continue;
        rows.push_back(std::make_shared<TExistingFileItemRow>(group.get()));
    }
    historyDeletedByText.swap(deletedByText);
    // Made after the group rows were added, so it merges measure rows among themselves only. A
    // file item and a measure item of the same name each keep a row.
    ReplacementRows replacements(rows);
    for (Measure* measure : measureEngine->GetCollectorMeasures()) {
        for (TransformationV1* t : measure->transformations) {
            // Only transformations with a filter are taken here. FillAdditionalMeasureLookup does
            // not ask for one and so lists more.
            if (!t || !t->filter || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
            const auto& targets = t->actionV1->targets;
            // The first target speaks for the transformation: when it is deleted, the row is left
            // out. A transformation without targets passes.
            if (!targets.IsEmpty() && targets[0] && targets[0]->isDeleted) continue;
            const std::shared_ptr<const TIBF_AreaItem> item = ReadTransformationItem(*measure, *t);
            if (!item || !ClassAllowed(classes, restricted, item->ClassIdentifier())) continue;
            TViewModelReplacementTableData* row =
                replacements.AddOrMerge(item->Name(), true, false, false, SumOfTargets(*t->actionV1),
                                        item->MustBeChanged().ValueOrDefault(false), t->actionV1.get());
            if (!row) continue;
            // The class is not filled in for these rows, so WriteSearchRow shows their kind
            // without brackets, and the search text ends after the title.
            row->hash = item->AreaItemHashID();
            row->itemType = TViewModelReplacementTableDataType::fromUsedInOtherMeasure;
            row->measureID = measure->id;
            row->transformationID = t->id;
            SetActionCosts(*row, *t->actionV1);
        }
    }
}

void TControllerListViewDisplay::AddAutomaticItemRows(std::vector<std::shared_ptr<rtl::TObject>>& rows,
                                                      TIBF_AreaItem* item, TIBF_Area* area) {
    // One instance serves both passes below, so when a measure of the file and one of the program
    // offer the same title, the row of the file's measure is kept.
    ReplacementRows replacements(rows);
    const auto addAutomatic = [&](const std::vector<Measure*>& qualified, TViewModelReplacementTableDataType origin) {
        for (Measure* measure : qualified) {
            // With an item, the engine is asked for replacements of that item; with a null item,
            // for what the area as a whole can get. FillAdditionalMeasureLookup uses the second
            // way.
            for (AutomaticAreaItemReplacement* automatic :
                 measureEngine->GetAutomaticReplacementItems(measure, item, item ? nullptr : area)) {
                if (!automatic) continue;
                std::shared_ptr<const TIBF_AreaItem> newItem;
                try {
                    newItem = TDecodedAreaItems::Shared().View(automatic->jsonObject);
                } catch (const std::exception&) {
                }
                if (!newItem) continue;
                // Automatic items come without targets, so the count is 0 and no areas are
                // gathered; a title met again changes nothing in the row.
                TViewModelReplacementTableData* row =
                    replacements.AddOrMerge(newItem->Name(), false, false, true, 0,
                                            newItem->MustBeChanged().ValueOrDefault(false), nullptr);
                if (!row) continue;
                row->hash = newItem->AreaItemHashID();
                row->classIdentifier = newItem->ClassIdentifier();
                row->itemType = origin;
                row->measureID = measure->id;
                row->autoItemIndex = automatic->arrayIndex;
                row->UnitCost = automatic->unitItemCost;
                // Only rows from measures already in the file get a unit price here, and it is set
                // to the unit cost.
                if (origin == TViewModelReplacementTableDataType::fromExistingMeasureAutoItem)
                    row->UnitPrice = automatic->unitItemCost;
                row->InstallationCost = automatic->unitInstallationCost;
                row->LifetimeYears = automatic->estimatedUnitLifetimeYears;
            }
        }
    };
    const std::vector<Measure*> collectors = measureEngine->GetCollectorMeasures();
    std::vector<Measure*> qualified;
    if (item) {
        // The qualification results are wanted by the call but not used afterwards; the list of
        // qualified measures is what counts.
        std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
        measureEngine->GetListOfPrequalifiedMeasuresForSpecificAreaItem(collectors, item, area, qualified, results);
    } else {
        measureEngine->GetListOfPrequalifiedMeasuresForSpecificArea(collectors, area, qualified);
    }
    addAutomatic(qualified, TViewModelReplacementTableDataType::fromExistingMeasureAutoItem);

    // The templates own the measures that templateMeasures points to, so they must live until the
    // last addAutomatic call. The rows themselves take only ids, numbers and texts from them,
    // which is why they may outlast the templates.
    TMeasureTemplates templates;
    templates.SetFile(application.CurrentFile(), false);
    std::vector<Measure*> templateMeasures;
    for (TMeasures* set : templates.measures)
        if (set)
            for (Measure* m : set->items) templateMeasures.push_back(m);
    // The list is used a second time, so it is emptied to keep the file's measures from being
    // entered again as measures of the program.
    qualified.clear();
    if (item) {
        std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
        measureEngine->GetListOfPrequalifiedMeasuresForSpecificAreaItem(templateMeasures, item, area, qualified,
                                                                        results);
    } else {
        measureEngine->GetListOfPrequalifiedMeasuresForSpecificArea(templateMeasures, area, qualified);
    }
    addAutomatic(qualified, TViewModelReplacementTableDataType::fromProgramMeasureAutoItem);
}

void TControllerListViewDisplay::AddRecommendFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows) {
    // The rows come in three groups, the closest first: items that already replace the chosen
    // item, then automatic replacements, then items from other measures whose class lies in the
    // same module as the chosen one.
    TIBF_AreaItem* existing = addItemModeData.areaItemExisting;
    const QString hash = existing ? existing->AreaItemHashID() : QString();
    const QString classIdentifier = existing ? existing->ClassIdentifier() : QString();
    const QStringList classes = AreaItemClassMappings().GetListOfClassIdentifiersInSameModule(classIdentifier);
    if (_isHideAlreadyUsedItems || !measureEngine) return;

    // Serves the first and the last pass. An item already listed as a replacement of the same item
    // is thereby not listed again by the last pass; that pass only adds to its count and areas.
    // The automatic rows in between use an instance of their own.
    ReplacementRows replacements(rows);
    const std::vector<Measure*> collectors = measureEngine->GetCollectorMeasures();
    for (Measure* measure : collectors)
        for (TransformationV1* t : measure->transformations) {
            if (!t || !t->filter || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
            // Takes the transformations that replace exactly this item: the filter must work by
            // hash and its hash must be that of the chosen item.
            if (t->filter->filterMode != QStringLiteral("hash") || t->filter->filterHash != hash) continue;
            const std::shared_ptr<const TIBF_AreaItem> item = ReadTransformationItem(*measure, *t);
            if (!item) continue;
            const TransformationActionV1& a = *t->actionV1;
            TViewModelReplacementTableData* row = replacements.AddOrMerge(
                item->Name(), true, true, false, SumOfTargets(a), item->MustBeChanged().ValueOrDefault(false), &a);
            if (!row) continue;
            row->hash = item->AreaItemHashID();
            row->classIdentifier = item->ClassIdentifier();
            row->itemType = TViewModelReplacementTableDataType::fromExistingMeasureWithSameHash;
            row->measureID = measure->id;
            row->transformationID = t->id;
            // These rows take over the prices as well as the costs, which SetActionCosts would not
            // do, so the fields are written out one by one.
            row->UnitCost = a.unitItemCost;
            row->UnitPrice = a.unitItemPrice;
            row->InstallationCost = a.unitInstallationCost;
            row->InstallationPrice = a.unitInstallationPrice;
            row->MaintananceItemCost = a.unitMaintenanceItemCost;
            row->MaintananceInstalationCost = a.unitMaintenanceLaborCost;
            row->MaintananceOtherCost = a.unitMaintenanceOtherCost;
            row->LifetimeYears = a.estimatedUnitLifetimeYears;
        }
    if (existing) AddAutomaticItemRows(rows, existing, addItemModeData.currentArea);
    for (Measure* measure : collectors)
        for (TransformationV1* t : measure->transformations) {
            if (!t || !t->filter || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
            // Transformations with the hash of the chosen item are left to the first pass; without
            // this check they would be counted twice.
            if (t->filter->filterHash == hash) continue;
            const std::shared_ptr<const TIBF_AreaItem> item = ReadTransformationItem(*measure, *t);
            if (!item || !classes.contains(item->ClassIdentifier().toLower())) continue;
            TViewModelReplacementTableData* row =
                replacements.AddOrMerge(item->Name(), true, false, false, SumOfTargets(*t->actionV1),
                                        item->MustBeChanged().ValueOrDefault(false), t->actionV1.get());
            if (!row) continue;
            row->hash = item->AreaItemHashID();
            row->classIdentifier = item->ClassIdentifier();
            row->itemType = TViewModelReplacementTableDataType::fromUsedInOtherMeasure;
            row->measureID = measure->id;
            row->transformationID = t->id;
            SetActionCosts(*row, *t->actionV1);
        }
}

void TControllerListViewDisplay::FillExistingAndMeasureLookup(bool recommend) {
    // Fills the lookup and runs a fresh catalogue search, but does not touch the list on screen.
    // The caller has to follow up with FillExistingSearchList or FillRecommendationSearchList.
    if (vmAddItem) vmAddItem->Clear();
    view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
    std::vector<std::shared_ptr<rtl::TObject>> rows;
    if (!recommend) {
        view.edtAddSearchCatalog->SetTextPrompt(QStringLiteral("Search Existing Items and Measures"));
        std::shared_ptr<const TUniqueFileItems> groups;
        AddExistingFileRows(rows, groups);
        if (vmAddItem)
            vmAddItem->SetRows(std::move(rows), &TViewModelAddItems::DoItemLookupObjectToStringAddItemSearchExisting,
                               std::move(groups));
        // The catalogue's former filter is cleared before the new search with an empty text, so
        // that a search in another mode leaves nothing behind.
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        FilterCatalogue(QString(), GetCurrentAreaAllowedModule(), true, !_isShowExistingOnly, QString(),
                        UsesFileKindFundingFilter());
        return;
    }
    view.edtAddSearchCatalog->SetTextPrompt(QStringLiteral("Search Matching Measure"));
    AddRecommendFileRows(rows);
    const TIBF_AreaItem* existing = addItemModeData.areaItemExisting;
    // Without a chosen item the catalogue is searched across the module allowed in the area; with
    // one, the search is narrowed to the class of that item.
    if (!existing) {
        if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
            catalogue->Catalogue().ClearFilter();
        FilterCatalogue(QString(), GetCurrentAreaAllowedModule(), false, true, QString(), true);
    } else {
        if (vmAddItem) vmAddItem->originalItemHash.clear();
        FilterCatalogue(QString(), GetCurrentAreaAllowedModule(), false, true, existing->ClassIdentifier(), true);
    }
    if (vmAddItem)
        vmAddItem->SetRows(std::move(rows), &TViewModelAddItems::DoItemLookupObjectToStringAddItemSearchRecommendation);
}

void TControllerListViewDisplay::FillAdditionalMeasureLookup(TIBF_Area* area) {
    view.edtAddSearchCatalog->SetTextPrompt(QStringLiteral("Search Measure"));
    if (vmAddItem) vmAddItem->Clear();
    std::vector<std::shared_ptr<rtl::TObject>> rows;
    if (measureEngine) {
        // The area of the tab comes first and the argument is used only when there is none. The
        // null item asks for measures that apply to the area as a whole.
        AddAutomaticItemRows(rows, nullptr, addItemModeData.currentArea ? addItemModeData.currentArea : area);
        ReplacementRows replacements(rows);
        for (Measure* measure : measureEngine->GetCollectorMeasures())
            for (TransformationV1* t : measure->transformations) {
                // No filter is required here, so transformations that add something without
                // replacing an item are offered too.
                if (!t || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
                const std::shared_ptr<const TIBF_AreaItem> item = ReadTransformationItem(*measure, *t);
                if (!item) continue;
                TViewModelReplacementTableData* row =
                    replacements.AddOrMerge(item->Name(), true, false, false, SumOfTargets(*t->actionV1),
                                            item->MustBeChanged().ValueOrDefault(false), t->actionV1.get());
                if (!row) continue;
                row->hash = item->AreaItemHashID();
                row->classIdentifier = item->ClassIdentifier();
                row->itemType = TViewModelReplacementTableDataType::fromUsedInOtherMeasure;
                row->measureID = measure->id;
                row->transformationID = t->id;
                SetActionCosts(*row, *t->actionV1);
            }
    }
    if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup()))
        catalogue->Catalogue().ClearFilter();
    FilterCatalogue(QString(), GetCurrentAreaAllowedModule(), false, true, QString(), true);
    if (vmAddItem)
        vmAddItem->SetRows(std::move(rows), &TViewModelAddItems::DoItemLookupObjectToStringAddItemSearchRecommendation);
}

// ---- the search list ------------------------------------------------------------------------------
//
// The list holds one row per file row of the lookup (all of them, built when the
// lookup's rows are set) and, after them, a fixed number of catalogue rows that each
// search rewrites. A keystroke filters the file rows by the lookup, rewrites the
// catalogue rows and lets the list show the rows kept; it builds no row, so typing
// stays quick in files of many items.

namespace {

// Holds what a search row shows, so that comparing two looks tells whether a row has to be written
// again. Anything new shown in a row must be added here as well, or file rows will keep their old
// state. The visibility of the count button is the exception and is tracked beside the looks.
struct SearchRowLook {
    QString text;
    QString kind;
    QString classIdentifier;
    bool generic = false;
    int32_t count = 0;
    ui::TAlphaColor color = kAddTabWhite;
    QString buttonText;
    ui::TAlphaColor buttonBack = kAddTabButtonGrey;
    bool operator==(const SearchRowLook&) const = default;
};

void WriteSearchRow(TKOListViewItem* row, const SearchRowLook& look, bool countVisible) {
    // Each row holds text of its own: the list's filter knows the rows kept by it.
    QString text = look.text;
    // QString shares its buffer between copies, and the detach gives this row a buffer of its own.
    // FillSearchList keeps rows by the address of that buffer, so two rows both called "Lamp" can
    // be shown and hidden separately. Without it, keeping one could keep the other.
    text.detach();
    row->SetText(text);
    // A row without a class (a recommendation of the file in the add-existing list)
    // shows its kind alone rather than empty brackets.
    row->SetData(AddRowNames::Detail1,
                 meta::TValue(look.classIdentifier.isEmpty() ? look.kind
                                                             : QStringLiteral("%1 - (%2)").arg(look.kind, look.classIdentifier)));
    row->SetData(AddRowNames::Detail2,
                 meta::TValue(look.generic ? QStringLiteral("Generic item, must be changed") : QString()));
    SetAddTabBackground(row, look.color);
    row->SetData(AddRowNames::ButtonMiddleLeft,
                 AddTabButton(countVisible, QStringLiteral("Used"), QStringLiteral("C"), QString::number(look.count),
                              kAddTabButtonGrey, kAddTabBlack));
    row->SetData(AddRowNames::ButtonMiddleRight, AddTabButton(true, look.buttonText, QStringLiteral("C"),
                                                              QStringLiteral("c"), look.buttonBack, kAddTabBlack));
    row->SetData(AddRowNames::ButtonRight, AddTabButton(false, QStringLiteral("More..."), QString(),
                                                        QStringLiteral("#"), kAddTabGreen, kAddTabBlack));
}

}  // namespace

// Entry i of the looks belongs to searchFileRows[i], so the two must grow and shrink together.
struct TControllerListViewDisplay::TSearchRowLooks {
    std::vector<std::optional<SearchRowLook>> looks;  // one per file row; none before it is written
    bool countVisible = false;
};

void TControllerListViewDisplay::ForgetSearchRows() {
    TKOListView& list = *view.lvAddItemsSearch;
    // The filter holds addresses of the row texts, so it is removed before the rows go. The stored
    // row pointers are useless after the clearing and are dropped too, and generation 0 makes the
    // next FillSearchList build everything afresh.
    list.Items().SetFilter(nullptr);
    list.ClearItems();
    searchFileLooks.reset();
    searchFileRows.clear();
    searchCatalogueRows.clear();
    searchCatalogueItems.clear();
    searchRowsGeneration = 0;
}

void TControllerListViewDisplay::FillSearchList(bool recommend) {
    TKOListView& list = *view.lvAddItemsSearch;
    AddTabListUpdate update(list);
    list.SetItemIndex(-1);
    const bool countVisible = !_isExistingItemCountButtonHidden;
    const QString existingClass =
        addItemModeData.areaItemExisting ? addItemModeData.areaItemExisting->ClassIdentifier().toLower() : QString();
    // Green marks a recommendation of the same class as the item to be replaced. When no item is
    // chosen the rows stay white.
    const auto recommendColor = [&](const QString& classIdentifier) {
        return addItemModeData.areaItemExisting && classIdentifier.toLower() == existingClass ? kAddTabGreenRow
                                                                                              : kAddTabWhite;
    };
    const auto fileLook = [&](rtl::TObject* object) {
        SearchRowLook look;
        look.buttonText = recommend ? QStringLiteral("Recommend.") : QStringLiteral("This Area");
        if (recommend) look.buttonBack = kAddTabGreen;
        if (const auto* group = dynamic_cast<const TExistingFileItemRow*>(object)) {
            // An empty group still gets its row, with no text, so that rows and lookup entries
            // keep matching by position.
            if (!group->group || group->group->areaItems.empty()) return look;
            const TIBF_AreaItem* first = group->group->areaItems.front();
            look.text = first->Name();
            look.kind = QStringLiteral("Existing Project Item");
            look.classIdentifier = first->ClassIdentifier();
            look.generic = IsGeneric(first);
            look.count = group->group->totalItemCount;
        } else if (const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(object)) {
            look.text = row->title;
            look.kind = QStringLiteral("Recommended Project Item");
            look.classIdentifier = row->classIdentifier;
            look.generic = row->mustBeChanged;
            look.count = row->useCount;
            look.color = recommend ? recommendColor(row->classIdentifier) : kAddTabGreenRow;
        }
        return look;
    };

    // The file rows, built again when the lookup's rows or the list's kind changed.
    const uint64_t generation = vmAddItem ? vmAddItem->Generation() : 0;
    const int catalogueCap = recommend ? kCatalogueRowsRecommend : kCatalogueRowsExisting;
    // Builds from nothing only when there is no list yet or its kind has changed. The number of
    // catalogue rows differs between the kinds, so rows cannot be carried over from one to the
    // other.
    if (searchRowsGeneration == 0 || !searchFileLooks || recommend != searchRowsRecommend ||
        int(searchCatalogueRows.size()) != catalogueCap) {
        ForgetSearchRows();
        searchFileLooks = std::make_shared<TSearchRowLooks>();
        searchFileLooks->countVisible = countVisible;
        if (vmAddItem)
            for (const TItemLookupEntry& entry : vmAddItem->addItemSearchLookup.UnFilteredList()) {
                TKOListViewItem* row = list.Items().Add();
                searchFileLooks->looks.push_back(fileLook(entry.object));
                WriteSearchRow(row, *searchFileLooks->looks.back(), countVisible);
                searchFileRows.push_back(row);
            }
        // The catalogue rows are made blank and placed after the file rows. This order makes the
        // position in searchFileRows equal to the position in the list, which the deleting and
        // inserting below relies on.
        for (int i = 0; i < catalogueCap; ++i) searchCatalogueRows.push_back(list.Items().Add());
        // Zero is kept to mean that nothing has been built, so a missing view model, which gives
        // generation 0, is recorded as 1.
        searchRowsGeneration = generation == 0 ? 1 : generation;
        searchRowsRecommend = recommend;
    } else if (generation != searchRowsGeneration) {
        // The lookup's rows changed (an item landed, another area): the rows stay, the
        // file rows are made as many as the lookup's and only those whose look changed
        // are written again; the catalogue rows keep what they show.
        list.Items().SetFilter(nullptr);
        // An empty list with a lasting life lets entries be a plain reference whether or not there
        // is a view model.
        static const std::vector<TItemLookupEntry> kNoEntries;
        const std::vector<TItemLookupEntry>& entries =
            vmAddItem ? vmAddItem->addItemSearchLookup.UnFilteredList() : kNoEntries;
        std::vector<std::optional<SearchRowLook>>& looks = searchFileLooks->looks;
        // The looks do not include whether the count button is visible, so a change of that
        // setting has to force each file row to be written.
        const bool rewriteAll = searchFileLooks->countVisible != countVisible;
        searchFileLooks->countVisible = countVisible;
        // Surplus rows are taken off the end of the file rows, just before the first catalogue
        // row. With ten rows and eight entries, positions 9 and 8 go, and the catalogue rows move
        // up without being touched.
        while (searchFileRows.size() > entries.size()) {
            list.Items().Delete(int(searchFileRows.size()) - 1);
            searchFileRows.pop_back();
            looks.pop_back();
        }
        while (searchFileRows.size() < entries.size()) {
            // Before the catalogue rows; a new row is written below.
            searchFileRows.push_back(list.Items().Insert(int(searchFileRows.size())));
            looks.emplace_back();
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            SearchRowLook look = fileLook(entries[i].object);
            // A row just inserted has no look yet and is written in any case; the others are
            // skipped when they would show the same again.
            if (!rewriteAll && looks[i] && look == *looks[i]) continue;
            WriteSearchRow(searchFileRows[i], look, countVisible);
            looks[i] = std::move(look);
        }
        searchRowsGeneration = generation == 0 ? 1 : generation;
    }

    // The catalogue rows of this search; a row that already shows its item is left.
    const std::vector<const TBOSearchItem*> catalogue = CatalogueRows();
    const int shownCatalogue = std::min<int>(int(catalogue.size()), catalogueCap);
    searchCatalogueItems.resize(searchCatalogueRows.size());
    for (int i = 0; i < shownCatalogue; ++i) {
        const TBOSearchItem& item = *catalogue[size_t(i)];
        TSearchCatalogueRowKey& shownKey = searchCatalogueItems[size_t(i)];
        // The class of the chosen item is part of the key because the colour in the recommend list
        // depends on it. With the item id alone, a row could keep the green of an earlier choice.
        // The kind of list need not be in the key, since a change of kind rebuilds the rows.
        const TSearchCatalogueRowKey key{item.itemID, item.isRecommendedItem, existingClass, true};
        if (shownKey == key) continue;
        shownKey = key;
        SearchRowLook look;
        look.text = item.objectCaption;
        look.classIdentifier = item._classIdentifier;
        look.generic = item.mustBeChanged;
        if (recommend) {
            look.kind = QStringLiteral("Recommended Catalog Item");
            look.color = recommendColor(item._classIdentifier);
            look.buttonText = QStringLiteral("Recommend");
            look.buttonBack = kAddTabGreen;
        } else {
            look.kind = item.isRecommendedItem ? QStringLiteral("Recommended Catalog Item")
                                               : QStringLiteral("Existing Catalog Item");
            look.color = item.isRecommendedItem ? kAddTabGreenRow : kAddTabWhite;
            look.buttonText = QStringLiteral("This Area");
        }
        WriteSearchRow(searchCatalogueRows[size_t(i)], look, countVisible);
    }

    // The rows kept: those of the filtered file rows (the filtered entries keep the
    // order of all entries, so one walk finds them) and the catalogue rows written.
    const TItemLookupEntries* all = vmAddItem ? &vmAddItem->addItemSearchLookup.UnFilteredList() : nullptr;
    const TItemLookupEntries* shown = vmAddItem ? &vmAddItem->addItemSearchLookup.FilteredList() : nullptr;
    const size_t shownFiles = shown ? std::min(shown->size(), searchFileRows.size()) : 0;
    // When nothing is to be hidden the list needs no filter at all, and the set of texts is not
    // built.
    if (shownFiles == searchFileRows.size() && shownCatalogue == int(searchCatalogueRows.size())) {
        list.Items().SetFilter(nullptr);
        return;
    }
    // The set holds addresses of text buffers, not texts, so a row is recognised by identity.
    QSet<const QChar*> kept;
    kept.reserve(qsizetype(shownFiles) + shownCatalogue);
    if (shown) {
        // The index is not reset between entries, so the search takes one pass over all entries.
        // With A, B, C, D in the lookup and B, D shown, it stops at 1 and then at 3, and those two
        // rows are kept.
        size_t u = 0;
        for (const TItemLookupEntry& entry : *shown) {
            while (u < all->size() && (*all)[u].object != entry.object) ++u;
            if (u >= all->size() || u >= searchFileRows.size()) break;
            // Empty texts can share one buffer, so their address would not stand for a single row;
            // rows without text are therefore never kept.
            if (!searchFileRows[u]->Text().isEmpty()) kept.insert(searchFileRows[u]->Text().constData());
            ++u;
        }
    }
    // Catalogue rows beyond those of this search still hold the text of an earlier one. They are
    // not added to the set, and that alone hides them.
    for (int i = 0; i < shownCatalogue; ++i) {
        const QString& text = searchCatalogueRows[size_t(i)]->Text();
        if (!text.isEmpty()) kept.insert(text.constData());
    }
    // Set last, after all rows are written, because writing a row gives it a new buffer with
    // another address. A row rewritten later without a new call of this kind would drop out of the
    // list.
    list.Items().SetFilter([texts = std::move(kept)](const QString& text) { return texts.contains(text.constData()); });
}

void TControllerListViewDisplay::FillExistingSearchList() { FillSearchList(false); }

void TControllerListViewDisplay::FillExistingSearchListForSearchText() {
    // Applies the present text to rows already in the lookup, without filling it again.
    // Recommended catalogue items are always included here, whatever _isShowExistingOnly says.
    const QString searchText = view.edtAddSearchCatalog->GetText();
    if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(searchText);
    FilterCatalogue(searchText, GetCurrentAreaAllowedModule(), true, true, QString(), UsesFileKindFundingFilter());
    FillExistingSearchList();
}

void TControllerListViewDisplay::FillRecommendationSearchList() { FillSearchList(true); }

void TControllerListViewDisplay::DoAddSearchCatalogChangeTracking() {
    const QString text = view.edtAddSearchCatalog->GetText();
    // The lookup and the catalogue must both be filtered before the list is filled, because
    // FillSearchList only reads what the two searches left behind.
    if (vmAddItem) vmAddItem->addItemSearchLookup.Filter(text);
    view.btnAllItemsAdd->SetVisible(!_isAddItemBackButtonHidden);
    view.btnAllItemsAdd->SetEnabled(!_isAddItemBackButtonHidden);
    const TAddItemMode mode = addItemModeData.mode;
    if (mode == TAddItemMode::aiModeAddExisting) {
        FilterCatalogue(text, GetCurrentAreaAllowedModule(), true, !_isShowExistingOnly, QString(),
                        UsesFileKindFundingFilter());
        FillExistingSearchList();
        return;
    }
    // Only a recommendation for a chosen item is narrowed to its class. When adding a further
    // measure the class stays empty, so the search covers what the area's module allows.
    const QString classIdentifier = mode == TAddItemMode::aiModeRecommend && addItemModeData.areaItemExisting
                                        ? addItemModeData.areaItemExisting->ClassIdentifier()
                                        : QString();
    FilterCatalogue(text, GetCurrentAreaAllowedModule(), false, !_isShowExistingOnly, classIdentifier, true);
    FillRecommendationSearchList();
}

void TControllerListViewDisplay::RefillExistingSearchList() {
    // Filling the lookup runs the catalogue search with an empty text, so the second call is
    // needed to apply what the user has typed and to bring the list up to date. That call goes by
    // the current mode, so this belongs to the add-existing mode.
    FillExistingAndMeasureLookup(false);
    DoAddSearchCatalogChangeTracking();
}
