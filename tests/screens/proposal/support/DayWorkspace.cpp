/*
 * Drives the proposal workspace and the item list through a synchronised day and reads the
 * resulting figures back from several places. A test first synchronises, which also starts the
 * program and makes the site assessment current, and then enters the workspace or opens the item
 * list. Actions go through taps and typed text, with the deferred work settled before the next
 * step. The figures can then be compared between the grid, the report server's answer and the
 * store, which is read through a fresh database object so that only saved values count.
 */
#include "tests/screens/proposal/support/DayWorkspace.h"

#include "app/ApplicationObject.h"
#include "app/AreaItemLookup.h"
#include "casefile/AreaItemLookup.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/WorkerThread.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/TextControl.h"
#include "screens/frames/ItemCount.h"
#include "screens/frames/MoreMenuEntry.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "screens/items/ItemScreens.h"
#include "screens/items/RecommendedInfoPopup.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "sync/SyncJob.h"
#include "tests/support/RowProbe.h"
#include "tools/fakeserver/DayFixture.h"

#include <gtest/gtest.h>

namespace proposaltest {

namespace {

// The new item's name of a transformation, empty when it does not read.
QString NewItemName(const TransformationV1& transformation) {
    // No action, an empty JSON text and a text that yields no item all give the same empty name,
    // so callers can compare names without testing for these cases.
    if (!transformation.actionV1 || transformation.actionV1->jsonObject.isEmpty()) return QString();
    const std::unique_ptr<TIBF_AreaItem> item =
        TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(transformation.actionV1->jsonObject);
    return item ? item->Name() : QString();
}

// The values are matched to ItemFigures by position: both prices, both taxes, then both costs,
// material before labour in each pair. Reordering either side would swap figures without a compile
// error.
ItemFigures FiguresOf(const TransformationActionV1& action) {
    return {action.unitItemPrice,  action.unitInstallationPrice, action.unitMaterialTax,
            action.unitInstallationTax, action.unitItemCost,      action.unitInstallationCost};
}

}  // namespace

DayWorkspace::DayWorkspace() = default;
// Defined here because the header only forward-declares DayFixture, and the unique_ptr member
// needs the complete type to destroy it.
DayWorkspace::~DayWorkspace() = default;

void DayWorkspace::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    AnalysisFixture::RegisterScreens(registry, application);
    RegisterItemScreens(registry, application);
}

void DayWorkspace::SetUp() {
    AnalysisFixture::SetUp();
    // Built after the base's SetUp, since it takes the server by reference.
    day = std::make_unique<fakeserver::DayFixture>(*server);
}

void DayWorkspace::TearDown() {
    AnalysisFixture::TearDown();
    // Released last, so the day's fixture is still there while the base tears down.
    day.reset();
}

void DayWorkspace::SynchroniseTheDay() {
    QString error;
    ASSERT_TRUE(SynchroniseFirstTime(&error)) << error.toStdString();
    Start();
    // A fatal assertion only leaves the function it stands in. The wrapper passes a failure in
    // PrepareTheDay on to this function, and callers have to wrap this one in the same way.
    ASSERT_NO_FATAL_FAILURE(PrepareTheDay());
}

void DayWorkspace::RestartTheProgram() {
    // The file pointers of the earlier run must not be used after this; PrepareTheDay looks the
    // site assessment up again and makes the new object current.
    Restart();
    Start();
    ASSERT_NO_FATAL_FAILURE(PrepareTheDay());
}

void DayWorkspace::PrepareTheDay() {
    ASSERT_TRUE(LoadUnpackedCatalogue());
    TIBF_File* file = SiteAssessment();
    ASSERT_NE(file, nullptr);
    app->SetCurrentFile(file);
}

void DayWorkspace::EnterTheSiteAssessment() {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
}

void DayWorkspace::EnterWorkspace() {
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::EditProposalNew));
    // Checked apart from PresentView's own result, so that a call that succeeds but leaves another
    // screen current fails here and not in a later tap.
    ASSERT_EQ(Current(), TViewEnum::EditProposalNew);
    Drain();
    Settle();
}

// Compares IDs as text and returns the application's own object, not a copy; null when the file is
// not among the local ones.
TIBF_File* DayWorkspace::SiteAssessment() const {
    for (TIBF_File* local : LocalFiles())
        if (local->ID.ToString() == fakeserver::DayFixture::SiteAssessmentID()) return local;
    return nullptr;
}

// ---- the item list -----------------------------------------------------------------------------

TListViewDisplay& DayWorkspace::ItemList() const { return *Frame<TListViewDisplay>(TViewEnum::ListViewDisplay); }

TControllerListViewDisplay& DayWorkspace::ItemListController() const { return ItemList().ListController(); }

void DayWorkspace::OpenItemList() {
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::ListViewDisplay));
    ASSERT_EQ(Current(), TViewEnum::ListViewDisplay);
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());
}

void DayWorkspace::LeaveItemList() {
    // Goes through the controller's back handler; the check at the end accepts any screen other
    // than the item list, so the list may be left for wherever it was opened from.
    ItemListController().DoNavigationBackClick();
    EXPECT_TRUE(Settle());
    EXPECT_TRUE(Drain());
    EXPECT_NE(Current(), TViewEnum::ListViewDisplay);
}

// Needs the item list to be open. The area is entered before the search, the optional measure mode
// is switched on between the two, and the count dialog is accepted with the count it shows. A
// fatal failure returns early and leaves the screen as it was at that step.
void DayWorkspace::RecommendInArea(const QString& area, const QString& caption, bool addMeasure) {
    TListViewDisplay& s = ItemList();
    Tap(s.btnAllItemsAdd);
    ASSERT_TRUE(Settle());
    TypeInto(s.edtAddAdrea, area);
    ASSERT_TRUE(Settle());
    if (addMeasure) {
        Tap(s.btnAddAdditionalItem);
        ASSERT_TRUE(Settle());
    }
    TypeInto(s.edtAddSearchCatalog, caption);
    ASSERT_TRUE(Settle());
    int row = -1;
    const std::vector<screentest::RowProbe> rows = screentest::ProbeRows(*s.lvAddItemsSearch);
    QStringList texts;
    for (int i = 0; i < int(rows.size()); ++i) {
        texts << rows[size_t(i)].Text;
        // The text has to match exactly, and a later duplicate replaces an earlier one: with the
        // rows "A", "Lamp", "Lamp" the caption "Lamp" gives row 2. The texts are gathered only for
        // the failure message.
        if (rows[size_t(i)].Text == caption) row = i;
    }
    ASSERT_GE(row, 0) << caption.toStdString() << " is not offered: " << texts.join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(s.lvAddItemsSearch, row, QStringLiteral("ButtonMiddleRight")));
    SettleList(s.lvAddItemsSearch);
    // The dialog belongs to the controller; this pointer is used only until Done is tapped.
    TfrmItemCount* count = ItemListController().itemCountDialog.get();
    ASSERT_NE(count, nullptr);
    Tap(count->btnDone);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    // The same button switched the measure mode on above, so it is tapped again only while it
    // still reads "Cancel"; an unconditional tap could switch the mode back on.
    if (addMeasure && s.btnAddAdditionalItem->GetText() == QLatin1String("Cancel")) {
        Tap(s.btnAddAdditionalItem);
        ASSERT_TRUE(Settle());
    }
    // The back button is tapped only when it is shown, since the screen may already have returned
    // by itself.
    if (s.btnAddItemsBack->Visible()) {
        Tap(s.btnAddItemsBack);
        ASSERT_TRUE(Settle());
    }
}

// Returns a pointer that the controller keeps owning, so it is good only as long as the controller
// holds that sub-controller. A missing row or menu entry also records a test failure, besides the
// null result.
TSubControllerRecommendedInfo* DayWorkspace::OpenRecommendedInfo(const QString& rowText) {
    TListViewDisplay& s = ItemList();
    // Recommended rows only.
    if (s.swAllShowArea->IsChecked()) Tap(s.swAllShowArea);
    // A tap flips a switch, so each is tapped only when its state is wrong; this makes the call
    // repeatable whatever an earlier one left set.
    if (s.swAllShowExisting->IsChecked()) Tap(s.swAllShowExisting);
    if (!s.swAllShowRecommended->IsChecked()) Tap(s.swAllShowRecommended);
    Settle();
    const std::vector<screentest::RowProbe> rows = screentest::ProbeRows(*s.lvAllItems);
    int row = -1;
    // Here the row's text is trimmed before the comparison, so rowText must come without outer
    // spaces; the last matching row is taken.
    for (int i = 0; i < int(rows.size()); ++i)
        if (rows[size_t(i)].Text.trimmed() == rowText) row = i;
    EXPECT_GE(row, 0) << rowText.toStdString();
    if (row < 0 || !clickRowButton(s.lvAllItems, row, QStringLiteral("ButtonMiddleRight"))) return nullptr;
    SettleList(s.lvAllItems);
    for (ui::Control* child : s.layMoreMenuItems->Controls())
        if (auto* entry = dynamic_cast<TfrmMoreMenuEntry*>(child);
            entry && entry->lblTitle->GetText() == QLatin1String("Recommended Info")) {
            // The tap may change the menu's children, so the function returns from inside the loop
            // and never steps on through the list.
            Tap(entry->rectBackground);
            Settle();
            // The cast gives null when the controller holds a sub-controller of another type, or
            // none.
            return dynamic_cast<TSubControllerRecommendedInfo*>(ItemListController().tempSubControllerUsesARC.get());
        }
    ADD_FAILURE() << "no entry \"Recommended Info\" in the row's menu";
    return nullptr;
}

void DayWorkspace::TapTab(ui::TabItem* tab) {
    ui::TabControl* tabs = View()->tcProposalView;
    const int index = tabs->IndexOf(tab);
    ASSERT_GE(index, 0);
    const ui::RectF header = tabs->TabRect(index);
    const ui::RectF at = tabs->AbsoluteRect();
    // Aims at the middle of the header, which TabRect gives relative to the tab control. With the
    // control at left 10 and a header from 100 to 180, the tap lands at x = 10 + 140 = 150.
    TapAt(QPointF(at.left + (header.left + header.right) / 2, at.top + (header.top + header.bottom) / 2));
    ASSERT_EQ(tabs->ActiveTab(), tab);
    Drain();
    Settle();
}

// ---- the figures ---------------------------------------------------------------------------------

QString DayWorkspace::Label() const { return View()->lblFundingSourceIncentiveAmkount->GetText(); }

QString DayWorkspace::GridRow(const QString& itemName) const {
    const QStringList names = Column(TControllerProposalNew::colPiProposedItem);
    // The first row with that name counts; indexOf gives -1 when there is none, which becomes an
    // empty text.
    const qsizetype row = names.indexOf(itemName);
    return row < 0 ? QString() : RowText(int(row));
}

ItemFigures DayWorkspace::GridFigures(const QString& itemName) const {
    // The DTOs keep grouped and ungrouped rows in separate collections, so the current grouping
    // decides which is read. Grouped by area, the area's own heading rows and invalid rows are
    // skipped. An item that is not found gives the default figures, -1 in all six fields.
    if (Ctl().proposalDTOs->grouping == TProposalDTOGrouping::grpByArea) {
        for (const TGroupedByAreaItem& row : Ctl().proposalDTOs->areaCollectionItems)
            if (row.isValidRow && !row.isArea && row.itemName == itemName)
                return {row.priceMaterial, row.priceLabor, row.taxMaterial, row.taxInstallation, row.costMaterial,
                        row.costLabor};
        return {};
    }
    for (const TProposalItemCostDTO* row : Ctl().proposalDTOs->AllItemRows())
        if (row->proposedItemName == itemName)
            return {row->priceMaterial, row->priceLabor, row->materialTax, row->installationTax, row->costMaterial,
                    row->costLabor};
    return {};
}

std::unique_ptr<ProposalResultProjections> DayWorkspace::ReportProjections() {
    const RawHttpAnswer answer = Send(servers->RunningPort(), "GET", "/report/resultProjections");
    // A wrong status is recorded but does not stop the call; the body is still parsed, so callers
    // should allow for a null result.
    EXPECT_EQ(answer.status, 200);
    return json::JsonToObject<ProposalResultProjections>(QStringView(QString::fromUtf8(answer.body)));
}

double DayWorkspace::ReportIncentives() {
    const std::unique_ptr<ProposalResultProjections> shown = ReportProjections();
    const ProposalResultProjectionToFile* f = shown ? shown->fileProjection.get() : nullptr;
    // -1 marks a missing file projection, which keeps it apart from a true total of 0. Otherwise
    // three separate amounts are added: 100, 0 and 30 give 130.
    if (!f) return -1;
    return f->incentiveAmount->totalCost + f->proposalIncentiveAmount->totalCost +
           f->proposalFundingSourceIncentiveAmount->totalCost;
}

// Turns the projection's totals into unit values so that they compare with the grid and the stored
// actions: a count of 6 with a material price of 90 gives 15. Entries without a recommended item
// are passed over, and the count test also rules out a division by zero.
ItemFigures DayWorkspace::ProjectedFigures(const ProposalResultProjections* projections, const QString& itemName) {
    if (projections)
        for (const ProposalResultProjectionToUniqueItem* item : projections->uniqueItemProjections)
            if (item && item->name == itemName && item->hasRecommendedItem && item->count > 0) {
                // The projections total the item's count.
                const double n = item->count;
                return {item->materialPrice / n, item->installationPrice / n, item->taxMaterial / n,
                        item->taxInstallation / n, item->materialCost / n,  item->installationCost / n};
            }
    return {};
}

double DayWorkspace::FundingSourceIncentive(const ProposalResultProjections* projections) {
    const ProposalResultProjectionToFile* f = projections ? projections->fileProjection.get() : nullptr;
    // A missing projection or amount gives -1, while a stored incentive of nothing stays 0.
    return f && f->proposalFundingSourceIncentiveAmount ? f->proposalFundingSourceIncentiveAmount->totalCost : -1;
}

namespace {

// The site assessment as a second object manager reads it from the store.
template <class F>
auto WithStoredFile(F&& read) {
    // Lives only for this call, and the file with it. A reader must therefore return values or
    // objects of its own, never a pointer into the file. When the file is not found the failure is
    // recorded and the reader still runs with null, so it has to test for that.
    TLocalDatabase second;
    const TIBF_File* file =
        second.ObjectManager()->Find<TIBF_File>(rtl::TGUID::FromString(fakeserver::DayFixture::SiteAssessmentID()));
    EXPECT_NE(file, nullptr);
    return read(const_cast<TIBF_File*>(file));
}

}  // namespace

std::unique_ptr<ProposalResultProjections> DayWorkspace::StoredResults(const QString& proposalID) {
    // The return type is spelled out because the branches return both nullptr and a unique_ptr,
    // from which the compiler could not deduce one type.
    return WithStoredFile([&](TIBF_File* file) -> std::unique_ptr<ProposalResultProjections> {
        if (!file) return nullptr;
        // Declared before the parsed results and so destroyed after them.
        meta::TObjectList<ProposalResultProjections> read;
        const std::unique_ptr<AllProposalResults> stored =
            AllProposalResults::FromJSONString(file->ProposalResults().ValueOrDefault(), read);
        for (const ProposalResultProjections* entry : stored->items)
            if (entry && entry->proposalID == proposalID)
                return json::JsonToObject<ProposalResultProjections>(QStringView(json::ObjectToJsonString(entry)));
        return nullptr;
    });
}

// Gives one amount for each stored result, in stored order; a missing file gives an empty list.
std::vector<double> DayWorkspace::StoredIncentives() {
    return WithStoredFile([](TIBF_File* file) {
        std::vector<double> incentives;
        if (!file) return incentives;
        meta::TObjectList<ProposalResultProjections> read;
        const std::unique_ptr<AllProposalResults> stored =
            AllProposalResults::FromJSONString(file->ProposalResults().ValueOrDefault(), read);
        for (const ProposalResultProjections* entry : stored->items)
            incentives.push_back(entry->fileProjection->proposalFundingSourceIncentiveAmount->totalCost);
        return incentives;
    });
}

// Searches the measures held for one proposal and takes the first transformation whose new item
// has the name. Prices come from the action itself, not from the item inside its JSON. If nothing
// matches, all figures stay -1.
ItemFigures DayWorkspace::StoredProposalItem(const QString& proposalID, const QString& itemName) {
    return WithStoredFile([&](TIBF_File* file) {
        ItemFigures figures;
        TMeasuresEngine engine;
        if (!file || !engine.SetFile(file)) return figures;
        for (const Measure* measure : engine.GetMeasuresForProposal(proposalID))
            for (const TransformationV1* t : measure->transformations)
                if (t && t->actionV1 && NewItemName(*t) == itemName) return FiguresOf(*t->actionV1);
        return figures;
    });
}

// The same search over the collector's measures, which do not depend on a proposal; comparing both
// readers shows whether a change reached one copy or the two.
ItemFigures DayWorkspace::StoredCollectorItem(const QString& itemName) {
    return WithStoredFile([&](TIBF_File* file) {
        ItemFigures figures;
        TMeasuresEngine engine;
        if (!file || !engine.SetFile(file)) return figures;
        for (const Measure* measure : engine.GetCollectorMeasures())
            for (const TransformationV1* t : measure->transformations)
                if (t && t->actionV1 && NewItemName(*t) == itemName) return FiguresOf(*t->actionV1);
        return figures;
    });
}

// Reads the costs from the item inside the action's JSON, where StoredCollectorItem takes them
// from the action's own fields. No value at all means the item was not found; a -1 inside the pair
// means it was found but carries no such cost.
std::optional<std::pair<double, double>> DayWorkspace::StoredCollectorItemCosts(const QString& itemName) {
    return WithStoredFile([&](TIBF_File* file) -> std::optional<std::pair<double, double>> {
        TMeasuresEngine engine;
        if (!file || !engine.SetFile(file)) return std::nullopt;
        for (const Measure* measure : engine.GetCollectorMeasures())
            for (const TransformationV1* t : measure->transformations) {
                if (!t || !t->actionV1 || NewItemName(*t) != itemName) continue;
                // NewItemName keeps only the name, so the item is read a second time for its
                // costs.
                const std::unique_ptr<TIBF_AreaItem> item =
                    TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(t->actionV1->jsonObject);
                return std::make_pair(item->MaterialCost().ValueOrDefault(-1), item->LaborCost().ValueOrDefault(-1));
            }
        return std::nullopt;
    });
}

QString DayWorkspace::StoredFundingSource(const QString& proposalID) {
    return WithStoredFile([&](TIBF_File* file) {
        TMeasuresEngine engine;
        if (!file || !engine.SetFile(file)) return QString();
        const Proposal* proposal = engine.GetProposal(proposalID);
        // An unknown proposal and one without a selected funding source both give an empty text.
        return proposal ? proposal->selectedFundingSourceName : QString();
    });
}

QStringList DayWorkspace::StoredProposalsAndResults() {
    return WithStoredFile([](TIBF_File* file) {
        if (!file) return QStringList();
        // Proposals stand at index 0 and results at index 1, and a column without a value becomes
        // an empty text. Only a missing file gives a list with no entries.
        return QStringList{file->FileProposals().ValueOrDefault(), file->ProposalResults().ValueOrDefault()};
    });
}

// Meant for comparing two moments with ==, since it gathers stored texts as they are. Without a
// state row for the file, modified keeps its default of false.
StoredMarks DayWorkspace::StoredSiteAssessmentMarks() {
    StoredMarks marks;
    TLocalDatabase second;
    const rtl::TGUID id = rtl::TGUID::FromString(fakeserver::DayFixture::SiteAssessmentID());
    const TIBF_File* file = second.ObjectManager()->Find<TIBF_File>(id);
    EXPECT_NE(file, nullptr);
    if (!file) return marks;
    marks.lastModifiedDate = rtl::DateTimeToIso(file->LastModifiedDate());
    marks.history = file->History().ValueOrDefault();
    marks.measures = file->FileMeasures().ValueOrDefault();
    marks.proposals = file->FileProposals().ValueOrDefault();
    marks.results = file->ProposalResults().ValueOrDefault();
    // The file's first state row, as the application takes it.
    for (const TKOSettings* settings : second.ObjectManager()->FindAll<TKOSettings>())
        for (const TKOFileState* state : *settings->FileStates())
            if (state && state->FileOid().HasValue() && state->FileOid().Value() == id) {
                marks.modified = state->IsModified().ValueOrDefault(false);
                // Ends both loops at the first match, so further state rows of the same file have
                // no influence.
                return marks;
            }
    return marks;
}

void DayWorkspace::ClearModifiedMark() {
    TKOFileState* state = GetFileState(SiteAssessment());
    ASSERT_NE(state, nullptr);
    // Changes the state object of the running application; the store readers see it only once the
    // settings row is saved below.
    state->SetIsModified(false);
    SaveSettingsRow();
}

// The clock counts in days, so a minute is 1/1440, about 0.000694. The 1.0 keeps the division in
// floating point; with integers it would give 0 and the clock would stand still.
void DayWorkspace::LaterByAMinute() { clock.SetNowLocal(clock.NowLocal() + 1.0 / (24 * 60)); }

}  // namespace proposaltest
