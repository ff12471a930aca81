/*
 * Lets the user pick recommendations for one entry of the all-items list and writes the choice
 * into the file's measures. FillView seeds recommendedItems from the options the file already has,
 * then fills a list of candidates drawn from the file's measures, the measure templates and the
 * catalogue. Button clicks change nothing but recommendedItems and start a short timer, whose
 * handler rebuilds both lists. Done walks recommendedItems and hands additions to ApplyAddedOption
 * and removals to RemoveOption, which work on the measures engine. The last part opens the pop-up
 * from the list's row button and refreshes the list when it closes.
 */
#include "screens/items/AllItemsRecommendPopup.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListView.h"
#include "controls/listview/ListViewSetups.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/MultiDetailObjects.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/CatalogueFundingFilter.h"
#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Timer.h"
#include "screens/frames/FrameParts.h"
#include "screens/frames/NullEntry.h"
#include "screens/items/AllItemsEntries.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/RecommendRequests.h"

#include <QSet>
#include <algorithm>
#include <climits>
#include <map>

using namespace listview;

namespace {

using OptionRowNames = TKOMultiDetailAppearanceNames;
using OptionOrigin = TViewModelReplacementTableDataType;
constexpr int kRecommendPopupRowHeight = 80;
// The delay between a button click and the rebuild of the lists. It has to be long enough only for
// the click handler to return first.
constexpr int kRecommendPopupDeferMs = 10;

const QString kOptionCatalogueItemMissing = QStringLiteral("The catalogue item could not be found.");

// Packs the look of one row button. The foreground glyph is plain text, so the "Used" buttons pass
// a number there, for example "5" for a count of five.
std::unique_ptr<TKOActionButtonInstanceData> OptionButton(bool visible, const QString& text, const QString& background,
                                                          const QString& foreground, ui::TAlphaColor back,
                                                          ui::TAlphaColor front) {
    auto data = std::make_unique<TKOActionButtonInstanceData>();
    data->Visible = visible;
    data->Text = text;
    data->BackgroundGlyph = background;
    data->ForegroundGlyph = foreground;
    data->BackgroundGlyphColor = back;
    data->ForegroundGlyphColor = front;
    return data;
}

// The rows of the options list pass 0, a colour with a zero alpha byte, while the candidate rows
// pass the colour from GetRowBackgroundColor. The selected and border colours are the same for
// both lists.
void SetOptionRowBackground(TKOListViewItem* row, ui::TAlphaColor color) {
    auto background = std::make_unique<TKOBackgroundInstanceData>();
    background->Color = color;
    background->SelectedColor = 0xFF009900;
    background->borderColor = 0xFF777777;
    background->borderSelectedColor = 0xFFEEEEEE;
    background->borderSides = ui::SideBottom;
    row->SetData(OptionRowNames::Background, std::move(background));
}

// A transformation's new item; null when its text does not read.
std::unique_ptr<TIBF_AreaItem> ReadOptionItem(const QString& text) {
    // The exception stops here so that one unreadable item costs its own row and not the whole
    // candidate list. Callers must test for null and skip the item.
    try {
        return TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(text);
    } catch (const std::exception& e) {
        LogMessage(ltInfo, QStringLiteral("Recommendations: an item does not read: %1").arg(rtl::MessageOf(e)));
        return nullptr;
    }
}

// Adds up in 64 bits and clamps at the end, so large counts cannot wrap round. Targets of 3, null
// and 4 give 7; two targets of 2,000,000,000 add up to 4,000,000,000 and come back as
// 2,147,483,647.
int32_t OptionTargetSum(const TransformationActionV1& action) {
    int64_t sum = 0;
    for (const AreaTarget* target : action.targets)
        if (target) sum += target->count;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The caption of a candidate: its title and what it is to the item.
QString CandidateCaption(rtl::TObject* object) {
    // This text goes to the lookup that the search field filters; the rows themselves show the
    // bare title. A row titled "Lamp" with isUsed and isSame set becomes "Lamp used same". An
    // object of another type gets an empty caption.
    const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(object);
    if (!row) return QString();
    QString caption = row->title;
    if (row->isUsed) caption += QStringLiteral(" used");
    if (row->isSame) caption += QStringLiteral(" same");
    if (row->isMatch) caption += QStringLiteral(" match");
    return caption;
}

// Accepts a null measure and an index outside the list, so callers can pass the result of
// GetMeasure straight in and test one pointer. With three automatic items the indexes 0 to 2 are
// valid; 3 and -1 give null.
const AutomaticAreaItemReplacement* OptionAutomaticItem(const Measure* measure, int32_t index) {
    if (!measure || index < 0 || index >= measure->automaticAreaItems.Count()) return nullptr;
    return measure->automaticAreaItems[index];
}

}  // namespace

// ---- the frame ------------------------------------------------------------------------------------

TSubViewFrmAllItemsExistingRecommend::TSubViewFrmAllItemsExistingRecommend(ui::Component* owner)
    : TSubViewFrame(owner) {
    SetName(QStringLiteral("Rectangle1"));
    lblTitle = new ui::Text(owner);
    lblTitle->SetName(QStringLiteral("lblTitle"));
    lblTitle->SetAlign(ui::AlignLayout::Top);
    lblTitle->SetHeight(50);
    lblTitle->SetFontFamily(QStringLiteral("Arial"));
    lblTitle->SetFontSize(16);
    lblTitle->SetColor(0xFF000000);
    lblTitle->SetWordWrap(true);
    lblTitle->SetHitTest(false);
    lblTitle->SetText(QStringLiteral("Recommendation for"));
    lblTitle->SetParent(this);

    lvOptions = new TKOListView(owner);
    lvOptions->SetName(QStringLiteral("lvOptions"));
    lvOptions->SetAlign(ui::AlignLayout::Top);
    lvOptions->SetHeight(183);
    // Top-aligned controls stack by their position: title, options, search.
    lvOptions->SetPosition(ui::PointF{0, 50});
    lvOptions->SetMargins(ui::Bounds(20, 0, 20, 0));
    lvOptions->SetParent(this);

    edtSearch = new ui::Edit(owner);
    edtSearch->SetName(QStringLiteral("edtSearch"));
    edtSearch->SetAlign(ui::AlignLayout::Top);
    edtSearch->SetHeight(40);
    // The options list starts at 50 and is 183 high, so it ends at 233. The 240 here keeps the
    // search field below it in the stacking order.
    edtSearch->SetPosition(ui::PointF{0, 240});
    edtSearch->SetMargins(ui::Bounds(20, 10, 20, 0));
    edtSearch->SetFontFamily(QStringLiteral("Arial"));
    edtSearch->SetFontSize(16);
    edtSearch->SetTextPrompt(QStringLiteral("Search for Recommendations"));
    edtSearch->SetParent(this);
    auto* clear = new ui::ClearEditButton(owner);
    clear->SetName(QStringLiteral("ClearEditButton1"));
    clear->SetParent(edtSearch);
    auto* search = new ui::SearchEditButton(owner);
    search->SetName(QStringLiteral("SearchEditButton1"));
    search->SetParent(edtSearch);

    auto* bottom = new ui::Layout(owner);
    bottom->SetName(QStringLiteral("layBottom"));
    bottom->SetAlign(ui::AlignLayout::Bottom);
    bottom->SetHeight(56);
    bottom->SetParent(this);
    btnDone = frames::AddButton(owner, bottom, QStringLiteral("btnDone"), ui::AlignLayout::Right, QStringLiteral("Done"),
                                16);
    btnDone->SetWidth(64);
    btnDone->SetMargins(ui::Bounds(0, 8, 20, 8));

    // Client alignment gives this list the space left between the search field and the bottom bar,
    // so it is the part that grows and shrinks with the pop-up.
    lvItems = new TKOListView(owner);
    lvItems->SetName(QStringLiteral("lvItems"));
    lvItems->SetAlign(ui::AlignLayout::Client);
    lvItems->SetMargins(ui::Bounds(20, 20, 20, 20));
    lvItems->SetParent(this);
}

// ---- the pop-up ------------------------------------------------------------------------------------

TSubControllerAllItemsExistingRecommend::TSubControllerAllItemsExistingRecommend(TKOApplication& application)
    : TSubController(kSizeFactor, TOverlayTap::Done), application(application) {
    // The timer is created switched off, and the click handlers switch it on. The refresh clears
    // the rows, among them the one whose button is being handled, so it has to wait until that
    // handler has returned.
    deferTimer = std::make_unique<ui::Timer>();
    deferTimer->SetEnabled(false);
    deferTimer->SetInterval(kRecommendPopupDeferMs);
    deferTimer->OnTimer = [this](rtl::TObject*) { DoDeferredRefresh(); };
}

TSubControllerAllItemsExistingRecommend::~TSubControllerAllItemsExistingRecommend() = default;

TSubViewFrame* TSubControllerAllItemsExistingRecommend::CreateView(ui::Component* owner) {
    return new TSubViewFrmAllItemsExistingRecommend(owner);
}

// Done fills areaIndex before it applies the options, and lookups then go through it; an unknown
// id gives null. At other times the index is empty and the file's areas are searched one by one,
// where the first area with the id wins. Callers must handle null, which also comes back when no
// file is open.
TIBF_Area* TSubControllerAllItemsExistingRecommend::GetAreaByCompareID(const QString& areaID) const {
    if (!areaIndex.isEmpty()) return areaIndex.value(areaID);
    const TIBF_File* file = application.CurrentFile();
    if (!file) return nullptr;
    for (TIBF_Area* area : *file->Areas())
        if (area && CompareIDText(area) == areaID) return area;
    return nullptr;
}

// The order of the steps matters. BuildRecommendationLookup has to run before FillItemsList,
// because it supplies both the file's candidates and the titles that the catalogue search leaves
// out. aiClassName must be set by then too, as FillItemsList passes it to the catalogue filter.
void TSubControllerAllItemsExistingRecommend::FillView() {
    TSubViewFrmAllItemsExistingRecommend& frame = *Frame();
    for (TKOListView* list : {frame.lvOptions, frame.lvItems}) {
        TGenericListViewSetup(list, 0xFFFFFFFF, 0xFFFFF7CC,
                              TGenericListViewSetupButtons{TGenericListViewSetupButton::ActionButtonMiddleLeft,
                                                           TGenericListViewSetupButton::ActionButtonMiddleRight,
                                                           TGenericListViewSetupButton::ActionButtonRight},
                              false, false);
        list->ItemAppearance().SetItemHeight(kRecommendPopupRowHeight);
        list->ItemAppearance().SetItemEditHeight(kRecommendPopupRowHeight);
    }
    frame.lvItems->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoItemsButtonClick(item, object ? object->Name() : QString());
    };
    frame.lvOptions->OnButtonClick = [this](rtl::TObject*, TKOListViewItem* item, TKOListItemSimpleControl* object) {
        DoOptionsButtonClick(item, object ? object->Name() : QString());
    };

    const TExistingAndRecommendedDTO* entry = dto.existingItem;
    const TFileItemWithOptions* optionItem = entry ? entry->optionItem : nullptr;
    // The options start out as ritExisting, and similiarityItemIndex keeps their position in the
    // similarity group. RemoveOption uses that position to find the matching item in the
    // similarity instances, so it must stay the original index even when rows disappear from the
    // list.
    if (optionItem)
        for (size_t i = 0; i < optionItem->similarityGroup->items.size(); ++i) {
            auto option = std::make_unique<TSCRecommendedItem>();
            option->itemType = TSCRecommendedItemType::ritExisting;
            option->title = optionItem->similarityGroup->items[i]->title;
            option->count = optionItem->GetInstanceCount(int32_t(i));
            option->similiarityItemIndex = int32_t(i);
            recommendedItems.push_back(std::move(option));
        }
    FillOptionsList();

    // The entry carries a hash but no class, so the class is read from the item with that hash in
    // the first area where the entry occurs. It stays empty when there is no entry, no area or no
    // such item.
    aiClassName.clear();
    if (entry && !entry->occurenceAreas.isEmpty())
        if (const TIBF_Area* area = GetAreaByCompareID(entry->occurenceAreas.front()))
            for (const TIBF_AreaItem* item : *area->AreaItems())
                if (item && item->AreaItemHashID() == entry->itemHash) {
                    aiClassName = item->ClassIdentifier();
                    break;
                }

    BuildRecommendationLookup();
    FillItemsList();

    const QString name = optionItem ? optionItem->areaItemTitle : entry ? entry->name : QString();
    frame.lblTitle->SetText(QStringLiteral("Recommendations for\r\n%1").arg(name));
    if (optionItem) FillOptionsList();
    frame.btnDone->OnClick = [this](rtl::TObject*) { Done(); };
    // Typing filters the candidates that are already loaded and searches the catalogue again. The
    // file's candidates are not gathered anew, which would mean reading the items of the
    // transformations for every change of the text.
    frame.edtSearch->OnChangeTracking = [this](rtl::TObject*) { FillItemsList(); };
}

// ---- the options ------------------------------------------------------------------------------------

void TSubControllerAllItemsExistingRecommend::FillOptionsList() {
    // Removed options stay in recommendedItems for Done but get no row. A row's index can
    // therefore be smaller than the option's index in the vector, and DoOptionsButtonClick has to
    // skip the same entries when it maps a row back.
    TKOListView& list = *Frame()->lvOptions;
    list.BeginUpdate();
    list.SetItemIndex(-1);
    list.ClearItems();
    for (const auto& option : recommendedItems) {
        if (option->itemType == TSCRecommendedItemType::ritRemoved) continue;
        TKOListViewItem* row = list.Items().Add();
        row->SetText(option->title);
        SetOptionRowBackground(row, 0);
        row->SetData(OptionRowNames::Tag, std::make_unique<TKOTagInstanceDataList>());
        row->SetData(OptionRowNames::ButtonMiddleLeft,
                     OptionButton(false, QStringLiteral("Used"), QStringLiteral("C"), QString::number(option->count),
                                  0xFFEEEEEE, 0xFF000000));
        row->SetData(OptionRowNames::ButtonMiddleRight, OptionButton(true, QStringLiteral("Delete"), QStringLiteral("C"),
                                                                     QStringLiteral("$"), 0xFFCC0000, 0xFFFFFFFF));
        row->SetData(OptionRowNames::ButtonRight, OptionButton(false, QStringLiteral("Delete"), QStringLiteral("C"),
                                                               QStringLiteral("$"), 0xFFCC0000, 0xFF000000));
    }
    list.EndUpdate();
}

// Finds the option behind a row by counting down over the entries that have one. With A, a removed
// B, and C, the row of C has index 1: A lowers n to 0, B is passed over, and C is the hit. A click
// is ignored once Done has started to apply the changes.
void TSubControllerAllItemsExistingRecommend::DoOptionsButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (!item || applied) return;
    int n = item->Index();
    for (auto it = recommendedItems.begin(); it != recommendedItems.end(); ++it) {
        if ((*it)->itemType == TSCRecommendedItemType::ritRemoved) continue;
        if (n-- > 0) continue;
        if (objectName == OptionRowNames::ButtonMiddleRight) {
            // An added option has not reached the file yet, so it can simply be dropped. One the
            // file already has is marked instead, because Done needs the entry to retire its
            // occurrences. The erase invalidates the iterator, so the loop must be left right
            // after it.
            if ((*it)->itemType == TSCRecommendedItemType::ritAdded)
                recommendedItems.erase(it);
            else
                (*it)->itemType = TSCRecommendedItemType::ritRemoved;
        }
        break;
    }
    deferTimer->SetEnabled(true);
}

void TSubControllerAllItemsExistingRecommend::DoDeferredRefresh() {
    // Switching the timer off first makes it fire once per request. The pop-up may have been
    // closed while the timer was pending, so the lists are touched only if it is still presented.
    deferTimer->SetEnabled(false);
    if (!IsPresented()) return;
    FillOptionsList();
    BuildRecommendationLookup();
    FillItemsList();
}

// ---- the candidates -----------------------------------------------------------------------------------

void TSubControllerAllItemsExistingRecommend::AddFileRows(std::vector<std::shared_ptr<rtl::TObject>>& rows) {
    // Gathers candidates in three passes whose order is a ranking: exchanges of this item,
    // automatic items that qualify, then items from other measures. The first pass to bring a
    // title decides its origin, flags and costs; later ones only add to the count. If "Lamp" comes
    // with targets of 5 in the first pass, 0 in the second and 4 in the third, one row remains,
    // marked used and same, with a count of 9.
    TMeasuresEngine* engine = dto.measureEngine;
    const TExistingAndRecommendedDTO* entry = dto.existingItem;
    if (!engine || !entry) return;
    TIBF_File* file = application.CurrentFile();
    const QString hash = entry->itemHash;
    TIBF_AreaItem* existing = FindAreaItemByHash(file, hash);
    const QString classIdentifier = existing ? existing->ClassIdentifier() : QString();

    // The map holds plain pointers next to the shared pointers in rows. They stay valid while rows
    // grows, because the vector moves its shared pointers and not the objects they point to.
    std::map<QString, TViewModelReplacementTableData*> byTitle;
    // A new row, or null when a row of that title exists (it counts up).
    const auto addOrMerge = [&](const QString& title, bool used, bool same, bool match,
                                int32_t count) -> TViewModelReplacementTableData* {
        if (auto found = byTitle.find(title); found != byTitle.end()) {
            found->second->useCount += count;
            return nullptr;
        }
        auto row = std::make_shared<TViewModelReplacementTableData>();
        row->title = title;
        row->isUsed = used;
        row->isSame = same;
        row->isMatch = match;
        row->useCount = count;
        byTitle.emplace(title, row.get());
        TViewModelReplacementTableData* raw = row.get();
        rows.push_back(std::move(row));
        return raw;
    };
    const auto setCosts = [](TViewModelReplacementTableData& row, const TransformationActionV1& a) {
        row.UnitCost = a.unitItemCost;
        row.InstallationCost = a.unitInstallationCost;
        row.MaintananceItemCost = a.unitMaintenanceItemCost;
        row.MaintananceInstalationCost = a.unitMaintenanceLaborCost;
        row.MaintananceOtherCost = a.unitMaintenanceOtherCost;
        row.LifetimeYears = a.estimatedUnitLifetimeYears;
    };

    const std::vector<Measure*> collectors = engine->GetCollectorMeasures();
    // The file's exchanges of this very item.
    for (Measure* measure : collectors)
        for (TransformationV1* t : measure->transformations) {
            if (!t || !t->filter || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
            // Both the mode and the hash must fit. A transformation that selects its items in
            // another way is no exchange of exactly this item, even if its hash field holds the
            // same text.
            if (t->filter->filterMode != QLatin1String("hash") || t->filter->filterHash != hash) continue;
            const std::unique_ptr<TIBF_AreaItem> item = ReadOptionItem(t->actionV1->jsonObject);
            if (!item) continue;
            TViewModelReplacementTableData* row =
                addOrMerge(item->Name(), true, true, false, OptionTargetSum(*t->actionV1));
            if (!row) continue;
            row->itemType = OptionOrigin::fromExistingMeasureWithSameHash;
            row->measureID = measure->id;
            row->transformationID = t->id;
            setCosts(*row, *t->actionV1);
            row->UnitPrice = t->actionV1->unitItemPrice;
            row->InstallationPrice = t->actionV1->unitInstallationPrice;
        }
    // Automatic items of the file's measures and of the program's templates that
    // qualify for the item.
    const auto addAutomatic = [&](const std::vector<Measure*>& candidates, OptionOrigin origin) {
        // Qualification is tested against the actual item in the file, so without one there are no
        // automatic candidates. They enter with a count of 0, since being on offer does not mean
        // being used anywhere.
        if (!existing) return;
        std::vector<Measure*> qualified;
        std::vector<std::unique_ptr<TMeasureQualificationResult>> results;
        engine->GetListOfPrequalifiedMeasuresForSpecificAreaItem(candidates, existing, nullptr, qualified, results);
        for (Measure* measure : qualified)
            for (AutomaticAreaItemReplacement* automatic : engine->GetAutomaticReplacementItems(measure, existing, nullptr)) {
                if (!automatic) continue;
                const std::unique_ptr<TIBF_AreaItem> item = ReadOptionItem(automatic->jsonObject);
                if (!item) continue;
                TViewModelReplacementTableData* row = addOrMerge(item->Name(), false, false, true, 0);
                if (!row) continue;
                row->itemType = origin;
                row->measureID = measure->id;
                // ApplyAddedOption later uses this value as the index into the measure's
                // automaticAreaItems. Together with the measure id it is what identifies the item,
                // as no pointer to it is kept.
                row->autoItemIndex = automatic->arrayIndex;
                row->UnitCost = automatic->unitItemCost;
                row->InstallationCost = automatic->unitInstallationCost;
                row->LifetimeYears = automatic->estimatedUnitLifetimeYears;
            }
    };
    addAutomatic(collectors, OptionOrigin::fromExistingMeasureAutoItem);
    // The templates must live until addAutomatic has run, because templateMeasures points into
    // them. Afterwards they can go: the rows hold ids, an index, titles and costs but no pointer
    // to a template.
    TMeasureTemplates templates;
    templates.SetFile(file, false);
    std::vector<Measure*> templateMeasures;
    for (TMeasures* set : templates.measures)
        if (set)
            for (Measure* m : set->items)
                if (!frames::NullEntry(m, QStringLiteral("Recommendations: measures of the program"))) templateMeasures.push_back(m);
    addAutomatic(templateMeasures, OptionOrigin::fromProgramMeasureAutoItem);
    // New items of the file's other measures of the same class.
    for (Measure* measure : collectors)
        for (TransformationV1* t : measure->transformations) {
            if (!t || !t->filter || !t->actionV1 || t->actionV1->jsonObject.isEmpty()) continue;
            if (t->filter->filterHash == hash) continue;
            const std::unique_ptr<TIBF_AreaItem> item = ReadOptionItem(t->actionV1->jsonObject);
            // Items of another class are no candidates for this item. The class can be known only
            // after the stored text has been read, so this test comes last.
            if (!item || item->ClassIdentifier() != classIdentifier) continue;
            TViewModelReplacementTableData* row =
                addOrMerge(item->Name(), true, false, false, OptionTargetSum(*t->actionV1));
            if (!row) continue;
            row->itemType = OptionOrigin::fromUsedInOtherMeasure;
            row->measureID = measure->id;
            row->transformationID = t->id;
            setCosts(*row, *t->actionV1);
        }
}

void TSubControllerAllItemsExistingRecommend::BuildRecommendationLookup() {
    // The old rows are dropped first and the new ones replace them as a whole. The titles must be
    // collected before SetRows, which takes the rows over by move and leaves nothing to read here.
    vmAddItem.Clear();
    std::vector<std::shared_ptr<rtl::TObject>> rows;
    AddFileRows(rows);
    const TIBF_File* file = application.CurrentFile();
    const TIBF_AreaItem* existing = dto.existingItem ? FindAreaItemByHash(file, dto.existingItem->itemHash) : nullptr;
    // The catalogue without the items the file already offers.
    QStringList captions;
    for (const auto& row : rows)
        if (const auto* replacement = dynamic_cast<const TViewModelReplacementTableData*>(row.get()))
            captions << replacement->title;
    if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup())) {
        try {
            catalogue->Catalogue().Filter(
                QString(), file ? file->_Program() : nullptr, dto.classModuleName, false, true,
                existing ? existing->ClassIdentifier() : QString(), &captions,
                CatalogueFundingFilter(dto.fundingSourceHelper, dto.selectedFundingSources), false, false);
        } catch (const rtl::Exception& e) {
            LogMessage(ltInfo, QStringLiteral("Recommendations: the catalogue search: %1").arg(rtl::MessageOf(e)));
        }
    }
    // Kept for FillItemsList, which repeats the catalogue search on every change of the search
    // text and has to leave out the same titles. These are the bare titles, without the words that
    // CandidateCaption appends.
    excludedCaptions = captions;
    vmAddItem.SetRows(std::move(rows), &CandidateCaption);
}

// Counts the rows itself, so FillItemsList must reset rowColorIndex before it adds the first one.
// Index 0 gives white or the match colour, index 1 gives grey, index 2 white or the match colour
// again. The match colour therefore appears only on the first, third, fifth row and so on.
ui::TAlphaColor TSubControllerAllItemsExistingRecommend::GetRowBackgroundColor(bool match) {
    const bool odd = rowColorIndex++ % 2 == 0;  // the first row is at position 1
    if (!odd) return 0xFFEEEEEE;
    return match ? kMatchColor : 0xFFFFFFFF;
}

// Puts the file's candidates first and the catalogue's after them, without storing in a row what
// it stands for. DoItemsButtonClick works that out from the row index and the two filtered lists,
// so any change to the order or to the filtering here must be made there as well.
void TSubControllerAllItemsExistingRecommend::FillItemsList() {
    TSubViewFrmAllItemsExistingRecommend& frame = *Frame();
    TKOListView& list = *frame.lvItems;
    const QString text = frame.edtSearch->GetText();
    list.BeginUpdate();
    list.SetItemIndex(-1);
    list.ClearItems();
    rowColorIndex = 0;
    vmAddItem.addItemSearchLookup.Filter(text);
    // Stays empty when the catalogue is of another type or its search throws. The file's
    // candidates are then still listed.
    std::vector<const TBOSearchItem*> catalogueRows;
    if (auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup())) {
        const TIBF_File* file = application.CurrentFile();
        try {
            catalogue->Catalogue().Filter(text, file ? file->_Program() : nullptr, dto.classModuleName, false, true,
                                          aiClassName, &excludedCaptions,
                                          CatalogueFundingFilter(dto.fundingSourceHelper, dto.selectedFundingSources),
                                          false, false);
            catalogueRows = catalogue->Catalogue().FilteredList();
        } catch (const rtl::Exception& e) {
            LogMessage(ltInfo, QStringLiteral("Recommendations: the catalogue search: %1").arg(rtl::MessageOf(e)));
        }
    }
    const auto addRow = [&](const QString& caption, bool match, const QString& used) {
        TKOListViewItem* row = list.Items().Add();
        row->SetText(caption);
        SetOptionRowBackground(row, GetRowBackgroundColor(match));
        row->SetData(OptionRowNames::Tag, std::make_unique<TKOTagInstanceDataList>());
        row->SetData(OptionRowNames::ButtonMiddleLeft,
                     OptionButton(true, QStringLiteral("Used"), QStringLiteral("C"), used, 0xFFEEEEEE, 0xFF000000));
        row->SetData(OptionRowNames::ButtonMiddleRight, OptionButton(false, QStringLiteral("Replace"), QStringLiteral("C"),
                                                                     QStringLiteral("c"), 0xFF009900, 0xFF000000));
        row->SetData(OptionRowNames::ButtonRight,
                     OptionButton(false, QStringLiteral("More..."), QString(), QStringLiteral("#"), 0xFF009900, 0xFF000000));
    };
    // The row index equals the index in the filtered list only as long as no entry is passed over
    // here. That holds because AddFileRows puts nothing but TViewModelReplacementTableData into
    // the lookup.
    for (const TItemLookupEntry& entry : vmAddItem.addItemSearchLookup.FilteredList())
        if (const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(entry.object))
            addRow(row->title, row->isMatch, QString::number(row->useCount));
    // A broad search can match a large part of the catalogue, so the number of rows is capped at
    // kCatalogueRowsMax. Catalogue rows show a use count of 0, because titles the file offers
    // itself were filtered out.
    const int shown = std::min<int>(int(catalogueRows.size()), kCatalogueRowsMax);
    for (int i = 0; i < shown; ++i) addRow(catalogueRows[size_t(i)]->objectCaption, false, QStringLiteral("0"));
    list.EndUpdate();
}

// Turns the clicked row into a pending option at the end of recommendedItems; the engine is not
// touched before Done. The option copies ids, title and figures instead of pointing at the row
// object, because the refresh started below replaces those objects.
void TSubControllerAllItemsExistingRecommend::DoItemsButtonClick(TKOListViewItem* item, const QString& objectName) {
    if (!item || applied || objectName != OptionRowNames::ButtonMiddleRight) return;
    const int index = item->Index();
    const TItemLookupEntries& files = vmAddItem.addItemSearchLookup.FilteredList();
    auto option = std::make_unique<TSCRecommendedItem>();
    option->itemType = TSCRecommendedItemType::ritAdded;
    if (index >= 0 && size_t(index) < files.size()) {
        const auto* row = dynamic_cast<const TViewModelReplacementTableData*>(files[size_t(index)].object);
        if (!row) return;
        option->title = row->title;
        option->originType = row->itemType;
        option->measureID = row->measureID;
        option->transformationID = row->transformationID;
        option->catalogID = row->catalogID.ToString();
        option->catalogClassName = row->classIdentifier;
        option->autoItemIndex = row->autoItemIndex;
        option->UnitCost = row->UnitCost;
        option->InstallationCost = row->InstallationCost;
        option->LifetimeYears = row->LifetimeYears;
    } else {
        auto* catalogue = dynamic_cast<TCatalogueLookup*>(application.AreaItemLookup());
        if (!catalogue || !catalogue->Catalogue().IsListAvailable()) return;
        const std::vector<const TBOSearchItem*>& rows = catalogue->Catalogue().FilteredList();
        // Catalogue rows follow the file's candidates, so their number is taken off first. With 3
        // candidates, row 4 gives k = 1, the second catalogue entry. The range check catches an
        // index that no longer fits the filtered list.
        const int k = index - int(files.size());
        if (k < 0 || k >= int(rows.size())) return;
        const TBOSearchItem& row = *rows[size_t(k)];
        option->originType = OptionOrigin::fromCatalog;
        option->title = row.objectCaption;
        option->catalogID = row.itemID.ToString();
        option->catalogClassName = row._classIdentifier;
        option->needsManualDelete = true;
        // The item is loaded just for its costs, where a missing value counts as 0. If it does not
        // read, the option is still added with its costs as they were; ApplyAddedOption loads the
        // item again and decides then whether it can be used.
        try {
            if (const std::unique_ptr<TIBF_AreaItem> source = LoadLibraryAreaItemFromCSV(row.itemID, row._classIdentifier)) {
                option->UnitCost = source->MaterialCost().ValueOrDefault(0);
                option->InstallationCost = source->LaborCost().ValueOrDefault(0);
            }
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Recommendations: catalogue item %1 does not read: %2")
                                   .arg(option->catalogID, rtl::MessageOf(e)));
        }
    }
    recommendedItems.push_back(std::move(option));
    deferTimer->SetEnabled(true);
}

// ---- Done -------------------------------------------------------------------------------------------------

int32_t TSubControllerAllItemsExistingRecommend::GetItemCountInArea(const QString& itemHash, const QString& areaID) const {
    if (const TIBF_Area* area = GetAreaByCompareID(areaID))
        for (const TIBF_AreaItem* item : *area->AreaItems())
            if (item && item->AreaItemHashID() == itemHash) return std::max<int32_t>(item->ItemCount().ValueOrDefault(0), 1);
    return 1;
}

// The switch settles which transformation in which measure stands for the option, and the steps
// after it rely on both ids being set. A case that cannot provide them returns early, so no
// targets or costs are written for it. The other options are still applied.
void TSubControllerAllItemsExistingRecommend::ApplyAddedOption(const TSCRecommendedItem& option, const QString& itemHash) {
    TMeasuresEngine* engine = dto.measureEngine;
    if (!engine || !dto.existingItem) return;
    QString json;
    QString measureID;
    QString transformationID;
    bool created = true;
    const auto skipped = [&](const QString& why) {
        LogMessage(ltInfo, QStringLiteral("Recommendations: option \"%1\" skipped: %2").arg(option.title, why));
    };
    switch (option.originType) {
    case OptionOrigin::fromCatalog: {
        std::unique_ptr<TIBF_AreaItem> item;
        try {
            item = LoadLibraryAreaItemFromCSV(rtl::TGUID::FromString(option.catalogID), option.catalogClassName);
        } catch (const std::exception& e) {
            LogMessage(ltInfo, QStringLiteral("Recommendations: catalogue item %1 does not read: %2")
                                   .arg(option.catalogID, rtl::MessageOf(e)));
        }
        if (!item) {
            ui::Dialogs::ShowMessage(kOptionCatalogueItemMissing);
            return;
        }
        // Has to run before the item is serialised, so that what it changes on the item is part of
        // the stored text.
        application.UpdateHash(item.get(), true, false);
        json = SerializeAreaItemToBase64(item.get());
        const Measure* measure = FindOrAddCustomCollectorMeasure(*engine);
        if (!measure) return skipped(QStringLiteral("no measure to collect it"));
        measureID = measure->id;
        transformationID = engine->AppendExchangeItem(itemHash, json, measureID);
        break;
    }
    // The exchange is already in the file, so it is reused and merely gets further targets. It is
    // looked up again because an option removed earlier in the same run of Done may have taken it
    // away.
    case OptionOrigin::fromExistingMeasureWithSameHash:
        if (!engine->GetTransformation(option.measureID, option.transformationID))
            return skipped(QStringLiteral("its transformation was deleted"));
        measureID = option.measureID;
        transformationID = option.transformationID;
        created = false;
        break;
    case OptionOrigin::fromExistingMeasureAutoItem: {
        const Measure* measure = engine->GetMeasure(option.measureID);
        const AutomaticAreaItemReplacement* automatic = OptionAutomaticItem(measure, option.autoItemIndex);
        // A missing measure also gives a null automatic item, so this one test makes it possible
        // to read measure below.
        if (!automatic) return skipped(QStringLiteral("its measure was deleted"));
        measureID = measure->id;
        transformationID = engine->AppendExchangeItem(itemHash, automatic->jsonObject, measureID);
        break;
    }
    case OptionOrigin::fromProgramMeasureAutoItem: {
        const Measure* found = nullptr;
        TMeasureTemplates templates;
        templates.SetFile(application.CurrentFile(), false);
        for (const TMeasures* set : templates.measures)
            if (set && !found)
                for (const Measure* m : set->items)
                    if (m && m->id == option.measureID) {
                        found = m;
                        break;
                    }
        // Tested before AddMeasure, so that a template without the wanted item does not leave a
        // useless measure in the file. The item is then looked up once more in the copy, and the
        // exchange is appended under the copy's id, not the template's.
        if (!OptionAutomaticItem(found, option.autoItemIndex))
            return skipped(QStringLiteral("its measure template is not offered any more"));
        measureID = engine->AddMeasure(found, false);
        const AutomaticAreaItemReplacement* automatic = OptionAutomaticItem(engine->GetMeasure(measureID), option.autoItemIndex);
        if (!automatic) return skipped(QStringLiteral("its measure template could not be copied"));
        transformationID = engine->AppendExchangeItem(itemHash, automatic->jsonObject, measureID);
        break;
    }
    // The other transformation serves as a source only. Its item text starts a new exchange for
    // this item's hash in the custom collector measure, and the source keeps its own filter and
    // targets.
    case OptionOrigin::fromUsedInOtherMeasure: {
        const TransformationV1* source = engine->GetTransformation(option.measureID, option.transformationID);
        if (!source || !source->actionV1) return skipped(QStringLiteral("its transformation was deleted"));
        json = source->actionV1->jsonObject;
        const Measure* measure = FindOrAddCustomCollectorMeasure(*engine);
        if (!measure) return skipped(QStringLiteral("no measure to collect it"));
        measureID = measure->id;
        transformationID = engine->AppendExchangeItem(itemHash, json, measureID);
        break;
    }
    default: return;
    }
    // One option covers every area where the entry occurs. If the item stands in one area 5 times
    // and in another with a stored count of 0, the transformation gets target counts of 5 and 1.
    for (const QString& areaID : dto.existingItem->occurenceAreas)
        engine->AppendAreaTargetCount(transformationID, measureID, areaID, GetItemCountInArea(itemHash, areaID));
    // A transformation the file had keeps its figures: other areas share them.
    if (created) {
        engine->UpdateItemCosts(transformationID, option.UnitCost, option.InstallationCost, 0, 0, 0, 0, 0, 0, 0,
                                measureID, QString());
        engine->UpdateItemLifetime(transformationID, option.LifetimeYears, measureID);
    }
    engine->UpdateFile();
    application.SaveAnchor();
}

// Works in two steps: it first copies the ids of all occurrences of the option, then retires them
// one at a time. The copies matter because the engine changes transformations and measures during
// the second step.
void TSubControllerAllItemsExistingRecommend::RemoveOption(const TSCRecommendedItem& option) {
    TMeasuresEngine* engine = dto.measureEngine;
    const TFileItemWithOptions* optionItem = dto.existingItem ? dto.existingItem->optionItem : nullptr;
    if (!engine || !optionItem) return;
    struct Occurrence {
        QString transformationID;
        QString measureID;
        QString areaID;
    };
    std::vector<Occurrence> occurrences;
    for (const auto& instance : optionItem->similarityInstances) {
        if (!instance || option.similiarityItemIndex < 0 ||
            size_t(option.similiarityItemIndex) >= instance->items.size())
            continue;
        const TOptionalFileReplacementSimilarityInstanceItem& item = *instance->items[size_t(option.similiarityItemIndex)];
        occurrences.push_back({item.transformationID, item.responsibleMeasureID, item.areaID});
    }
    // A transformation whose first target is retired counts as gone, so its other
    // areas are retired before that one.
    const auto isFirstTarget = [engine](const Occurrence& o) {
        const TransformationV1* t = engine->GetTransformation(o.measureID, o.transformationID);
        return t && t->actionV1 && !t->actionV1->targets.IsEmpty() && t->actionV1->targets[0] &&
               t->actionV1->targets[0]->areaCompareID.compare(o.areaID, Qt::CaseInsensitive) == 0;
    };
    // Moves the first targets to the end and keeps the order otherwise. For a transformation with
    // targets A, B and C, the occurrences A, B, C become B, C, A. The test reads the engine's
    // targets, so the sorting has to be finished before the first removal. The returned position
    // is not needed.
    std::stable_partition(occurrences.begin(), occurrences.end(),
                          [&](const Occurrence& o) { return !isFirstTarget(o); });
    for (const Occurrence& o : occurrences) {
        // Runs twice per occurrence. After the transformation is deleted, the measure may still
        // hold dependents and so not be empty yet; the second call catches it once those are gone.
        // If the first call already deleted the measure, GetMeasure finds none and the second does
        // nothing.
        const auto deleteEmptied = [&] {
            if (const Measure* m = engine->GetMeasure(o.measureID); m && m->transformations.IsEmpty())
                engine->DeleteMeasure(o.measureID);
        };
        QStringList dependents;
        // A true result means the transformation itself has to go, not just the one area. The
        // dependents are deleted in either case.
        if (engine->RemoveOccurence(o.transformationID, o.measureID, o.areaID, dependents)) {
            engine->DeleteTransformation(o.transformationID, o.measureID);
            deleteEmptied();
        }
        for (const QString& id : dependents) engine->DeleteTransformation(id, o.measureID);
        deleteEmptied();
    }
}

// The applied flag is set before any work, so a second press does nothing and the row buttons are
// ignored from here on. The timer is stopped as well, so that a pending refresh cannot rebuild the
// lists after the changes have begun.
void TSubControllerAllItemsExistingRecommend::Done() {
    if (applied) return;
    applied = true;
    DisableForClosing({Frame() ? Frame()->btnDone : nullptr});
    deferTimer->SetEnabled(false);
    const QString hash = dto.existingItem ? dto.existingItem->itemHash : QString();
    // The areas by their compare id, once for all the options' targets.
    if (const TIBF_File* file = application.CurrentFile())
        for (TIBF_Area* area : *file->Areas())
            if (area && !areaIndex.contains(CompareIDText(area))) areaIndex.insert(CompareIDText(area), area);
    // The existing options were put in first and the added ones appended, so removals are applied
    // before additions. Options still marked ritExisting are left as they are.
    for (const auto& option : recommendedItems) {
        if (option->itemType == TSCRecommendedItemType::ritAdded)
            ApplyAddedOption(*option, hash);
        else if (option->itemType == TSCRecommendedItemType::ritRemoved)
            RemoveOption(*option);
    }
    // The index holds plain pointers to the file's areas and is meant for this one run, so it is
    // emptied before the pop-up closes.
    areaIndex.clear();
    Close();
}

// ---- the all-items tab's "Replace" --------------------------------------------------------------------

void TControllerListViewDisplay::DoAllItemsRecommendButton(TKOListViewItem* item) {
    // Opens the pop-up in two renderings only. Among plain items it also needs recommendations to
    // be enabled and a file kind that allows transformations; in the list with options the row
    // must stand for an existing item, not for an option.
    if (!item || !itemLookupAllItems || !measureEngine) return;
    const bool existingRendering = shownRendering == TAllItemsRendering::Items;
    const bool optionsRendering = shownRendering == TAllItemsRendering::ItemsWithOptions;
    if (!existingRendering && !optionsRendering) return;
    if (existingRendering &&
        (IsInstallationFileNoTransformations || IsInspectionFileNoTransformations || !EnableRecommendations))
        return;
    const TItemLookupEntries& entries = itemLookupAllItems->FilteredList();
    // The row's Tag is the index into the filtered list, which need not be the row's own position.
    // It is checked against the current list before use.
    const int index = item->Tag;
    if (index < 0 || size_t(index) >= entries.size()) return;
    const auto* entry = dynamic_cast<const TExistingAndRecommendedDTO*>(entries[size_t(index)].object);
    if (!entry || (optionsRendering && !entry->isExistingItem)) return;
    auto popup = std::make_unique<TSubControllerAllItemsExistingRecommend>(application);
    // The pop-up borrows the entry and the engine and owns neither. The list's entries must
    // therefore stay in place while it is open, which is why the refresh waits for the close
    // handler.
    popup->dto.existingItem = entry;
    popup->dto.measureEngine = measureEngine.get();
    popup->dto.fundingSourceHelper = fundingSourceHelper.get();
    if (const TIBF_File* file = application.CurrentFile())
        popup->dto.selectedFundingSources = file->SelectedFundingSources().ValueOrDefault();
    popup->SetOnClose([this](rtl::TObject* sender) { DoAllItemsRecommendClose(sender); });
    // The plain pointer is taken before the move, which leaves popup null. The member owns the
    // pop-up from then on and keeps it alive after this method returns.
    TSubController* shown = popup.get();
    tempSubControllerUsesARC = std::move(popup);
    shown->Present(&view);
}

void TControllerListViewDisplay::DoAllItemsRecommendClose(rtl::TObject*) {
    // The measures may have changed, so the list is rebuilt first. This handler is called by the
    // pop-up as it closes, so the pop-up is released later and not destroyed in the middle of its
    // own call.
    RefreshFileItems();
    ReleasePopupDeferred();
}
