#pragma once
// The proposal workspace's controller. On entry it binds a measures engine to the
// current file, removes proposals that still hold measures other than proposal
// measures, shows the proposal last shown (else the first, else a new "Proposal 1"
// with the first option of every item used), runs the items' proposal-calculation
// hooks, builds the view model and calculates the proposal. The proposal bar pages
// through, adds and deletes proposals; every change that affects the calculation ends
// in the refresh chain (CompleteProposalUpdate), which writes the item tab back,
// recalculates, publishes the report server's model again and saves the file. Files
// of other kinds than site assessments open in report-only mode.
//
// One write-back and one calculation feed the grid, the incentive label, the stored
// results and the report server's model: rows the proposal's funding source prices
// (on entry and on each refresh) are written into the proposal's measures at once, as
// are a margin, a tax and a funding source picked; entering saves what it changed.
// Costs belong to the file's measure (a cost typed in the cost dialog goes into it and
// from there, at once, into every proposal); prices and taxes to the proposal. Showing
// a proposal (paging to it) writes nothing: the funding source picker shows its own
// source, and only a source the user picks is stored.
//
// A file whose measures or proposals document does not read is shown, not worked on:
// the workspace opens on the report tab, which says so in place of the report, with no
// proposal (none is made), no report page loaded, no model published and no document
// from the report page filed; nothing is written into the file, so both documents stay
// as stored.
//
// The report server: the workspace owns it (through TReportServerLink). It is started
// when the screen is prepared at start-up and when the application becomes active
// while the screen is shown, each time only when no server object exists, and on each
// entry when none runs (one that did not start is made anew); leaving stops and frees
// it. A start that fails shows a warning naming the port, and the report tab says in
// place of the report why it cannot be shown (another program holds the port, or
// another failure) and what to do; the screen then publishes no model and works on.
// The report page is loaded only while the server runs: the page talks to whatever
// listens on the port, so without this program's server there it is not loaded (and
// one loaded before is emptied when a start fails); the next entry or refresh after
// the server runs loads it.
//
// The published model: one per visit, holding the workspace's own engine, so changes
// that the report page sends are written back with the workspace's (on every refresh
// and on leaving). The model's lock guards every use of the engine, by the server's
// handlers and by this controller alike. Leaving withdraws the model under its lock
// together with the last write-back, so a request still holding it answers as for no
// model instead of changing an engine nobody saves.
//
// Everything runs on the main thread; the timers go through the timer service.

#include "app/ViewControllerBase.h"
#include "platform/rtl/Object.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/Graphics.h"
#include "screens/proposal/ProposalDTOs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Proposal;
class TFileItemsAndOptionsForProposal;
class TFundingSourceHelper;
class TKOApplication;
class TMeasuresEngine;
class TProposalViewNew;
class TReportHelper;
class TReportRESTServer;
class TReportServerLink;
class TRESTServiceModel;
class TSubControllerProposalItemCost;
class TSubControllerProposalFilter;
class TSubControllerProposalIncentive;
namespace ui {
class Canvas;
class Column;
struct CellAppearance;
class Timer;
class WebBrowser;
}  // namespace ui
namespace rtl {
class Variant;
}

class TControllerProposalNew : public TViewControllerBaseImpl {
public:
    static constexpr const char* kWaitMessage = "Processing...\r\nThis may take a few moments.";
    static constexpr const char* kDeleteQuestion = "Do you want to delete the current Proposal?";
    static constexpr const char* kCannotDelete = "Could not delete proposal. There must be at least one proposal";
    static constexpr const char* kMarginQuestion =
        "Applying a margin to the proposal will override any margins applied to the individual measures. Do you want "
        "to continue?";
    static constexpr const char* kTaxQuestion =
        "Applying a tax to the proposal will override any taxes applied to the individual measures. Do you want to "
        "continue?";
    static constexpr const char* kAmbiguous = "Grid disabled. Use Grouped by Area.";
    static constexpr int kDeferMs = 100;
    static constexpr int kDeferredCloseMs = 1;
    // Grid columns.
    enum TColumn {
        colPiCheckbox,
        colPiProposedItem,
        colPiQty,
        colPiPriceMaterial,
        colPiPriceLabor,
        colPiPriceTax,
        colPiPriceTotal,
        colPiCostMaterial,
        colPiCostLabor,
        colPiCostTotal,
        kColumnCount
    };

    TControllerProposalNew(TKOApplication& application, TProposalViewNew& view, TReportServerLink& servers);
    ~TControllerProposalNew() override;

    void PrepareView() override;
    void BeforeEnterView() override;
    void AfterEnterView() override;
    void BeforeLeaveView() override;
    void AfterLeaveView() override;
    // The price method, the last write-back of the proposals with their results
    // calculated on it, then the save; the report page's server withdrawn.
    bool StoreLeave(bool quitting) override;
    bool CanLeaveView() override { return true; }
    // The program ends: the server stops now (requests waiting are released).
    void ProgramClosing();

    // ---- the workspace -------------------------------------------------------------------------
    void CompleteProposalUpdate();
    void HandleIsEvaluateOnProposalCalculation();
    // Every proposal's copies of the file's measures brought in step with them (costs,
    // new items, counts), the usage chosen in each proposal kept; written into the file.
    void EqualizeProposals();
    void UpdateMeasureEngine();
    void SaveJSON();
    // The file's stored results written again when they differ from the calculation
    // (the item list changed what the proposals hold since the last save), the
    // documents left as they are; nothing is written when they agree.
    void StoreResultsWhenStale();
    void CalculateCostAndSavings();
    void UpdateProposal();
    void DeferredUpdateProposal();
    void CloseTempSubController();
    void UpdateProposalTitle();
    void DoBack();
    void DoAddProposal();
    void DoPreviousProposal();
    void DoNextProposal();
    void DoDeleteProposal();
    void DoTabChange();
    void DoEditUtilities();
    bool AppEvent(ui::ApplicationEvent event, rtl::TObject* context);
    // The tax default of the current program for the current file (entry).
    QString TaxDefaultText() const;

    // ---- the view model ------------------------------------------------------------------------
    void InitializeViewModelProposedItemCost();
    void InitializeViewModelAdditionalIncentivesAndCosts();
    // The row counts of the other cost and savings grids (their entries and one for adding).
    void FillAdditionalIncentivesAndCosts();

    // ---- the other cost and savings tab (OtherCostsTab.cpp) ------------------------------------
    // Columns of both grids: the red minus (the plus on the last row), the title, the amount.
    enum TAdditionalColumn { colAcGlyph, colAcType, colAcCost };
    enum TSavingsColumn { colSavGlyph, colSavType, colSavCost };
    static constexpr const char* kNewCostItem = "New Cost Item";
    static constexpr const char* kNewSavingsItem = "New Savings Item";
    void PrepareAdditionalIncentivesAndCosts();
    void ScaleAdditionalColumnSizes();
    void GridAddtionalCostsGetValue(int col, int row, rtl::Variant& value);
    void GridAddtionalCostsCellClick(int col, int row);
    void GridAddtionalIncentivesGetValue(int col, int row, rtl::Variant& value);
    void GridAddtionalIncentivesCellClick(int col, int row);
    void DoDeferredUpdateAdditionalCosts();
    void DoProposalIncentiveClose();
    // Opens the cost dialog on an entry of either grid (`isSaving`: of the savings).
    void PresentIncentiveDialog(const QString& title, double cost, int row, bool isSaving, const QString& itemID);
    // The grids' rows, the totals and the report follow a change on the timer's next tick.
    void DeferAdditionalCostsUpdate();
    // The incentive dialog while open (in tempSubController) and the id of the cost item
    // or saving it edits.
    TSubControllerProposalIncentive* incentiveDialog = nullptr;
    QString incentiveItemID;

    // ---- the item tab (ProposedItemCostTab.cpp) ------------------------------------------------
    void FillProposedItemCosts();
    void GridProposedItemCostGetValue(int col, int row, rtl::Variant& value);
    void GridProposedItemCostCellClick(int col, int row);
    void GridProposedItemCostCellAppearance(int col, int row, ui::CellAppearance& appearance);
    void DoOnGroupingChange();
    void DoOnSearchChange();
    void DoChangeClassTypeFilter();
    void DoProposalFilterClose();
    void DoOnEditPriceClick();
    void DoFundingSourceChange();
    void InitializeViewModelProposedItemPriceFromFundingSource();
    // The ungrouped rows not yet priced from the view model's funding source take its
    // name and, where its price list has the item, its prices; answers the rows whose
    // prices that changed.
    std::vector<TProposalItemCostDTO*> UpdateMissingCostItemsWithFundingSource();
    // The rows the funding source priced are written into the proposal's measures at
    // once and the view model is built again on them: the grid, the calculation, the
    // stored proposal and the report carry the same prices before any edit. True when
    // a row was written.
    bool PriceRowsFromFundingSource();
    void UpdateProposalFundingSourceIncentives();
    // "-> Incentive amount": the funding source's incentive of the last calculation.
    void ShowFundingSourceIncentiveAmount();
    void DoApplyFundingSourceIncentivePercentage();
    void DoApplyMargin();
    void DoApplyTax();
    void AddUsage(TProposalItemCostDTO* row);
    void RemoveUsage(TProposalItemCostDTO* row);
    void DoProposalItemCostClose();
    void ScaleColumnSizes();
    void PositionHeadlineLabels();
    // The item tab laid out for its width: the two filters share the row beside "Edit
    // Price" (LayoutFilters); the grids' columns are scaled (the simple item tab's widths
    // kept) and the headline labels follow them (LayoutColumns). Run on entry and again
    // whenever the window's size changes the row's or the grid's width.
    void LayoutFilters();
    void LayoutColumns();
    // The simple item tab's column widths and headers.
    void ApplySimpleItemColumns();
    // The text of a cell as the grid shows it.
    QString CellText(int col, int row);

    // ---- the analysis tab (CostSavingAnalysisTab.cpp) ----------------------------------------------
    void FillReportList();
    void LoadReport();
    void DoDeferredLoadReport();
    void FillCostAndSavingsWebService();
    // The "Edit Utilities" bar: shown when the projections list a utility that is used
    // but missing, unless the file's configuration hides it.
    void UpdateUtilityMissingBar();
    // A document the report page sent back (TKOApplication::OnSignableDocumentReceived):
    // a PDF is filed in the file's documents as signed; page images open the image
    // document pop-up over the workspace, the report hidden until it closes. Page
    // images that arrive while a pop-up is shown wait, in the order they came, and
    // each opens once the pop-up before it has closed.
    void DoOnSignableDocumentGenerated();
    void DoSCSignableDocumentClose();
    // The report page's file (HTMLTemp/tempReport.html).
    static QString ReportFilePath();
    static constexpr const char* kReportFileName = "tempReport.html";

    // ---- state (the design's fields, in order) ---------------------------------------------------
    std::shared_ptr<TMeasuresEngine> measureEngine;
    Proposal* currentProposal = nullptr;
    std::unique_ptr<ui::Timer> deferTimer;
    ui::WebBrowser* webCostAndSavings = nullptr;
    int deferredModifyIndex = 0;
    std::unique_ptr<TProposalDTOs> proposalDTOs;
    std::unique_ptr<TFileItemsAndOptionsForProposal> proposalOptionItems;
    std::unique_ptr<TFundingSourceHelper> fundingSourceHelper;
    std::unique_ptr<TReportHelper> reportHelper;
    std::unique_ptr<TReportRESTServer> embeddedReportRESTServer;
    bool isModified = false;
    std::unique_ptr<rtl::TObject> tempSubController;
    std::unique_ptr<ui::Timer> deferredCloseTimer;
    bool isWebservicePortAvailable = false;
    bool isSimplifiedProposal = false;
    QStringList filterItems;
    QStringList searchFilterItems;
    bool isProposalEditUtilitiesVisible = true;
    bool isProposalOtherTabVisible = true;
    bool isProposalItemCostTabVisible = true;
    bool isProposalCostSavingTabVisible = true;
    // The tab shown by the simple item tab's configuration (isProposalItemTabSimple).
    bool isProposalItemTabSimple = false;
    // The current file's measures or proposals document does not read (this visit).
    bool isFileNotReadable = false;
    // The model published for the report server this visit (null outside a visit).
    std::shared_ptr<TRESTServiceModel> restModel;

private:
    void StartServer();
    void FreeServer();
    void ShowPortWarning();
    // This program's report server is there and listening.
    bool ReportServerRunning() const;
    // Entry on a file whose documents read: the proposal shown (made when the file has
    // none), the view model and the calculation, and what entering changed saved;
    // `measuresStored` and `proposalsStored` are the documents' texts before entry.
    void EnterReadableFile(const rtl::Nullable<QString>& measuresStored, const rtl::Nullable<QString>& proposalsStored);
    // The report tab's words in place of the report, when it cannot be shown: the
    // file's documents do not read, or the server is not running (why: the last
    // failed start's text); the report's place otherwise.
    void ShowWhyNoReport();
    // The model's lock while the engine is used (none outside a visit).
    class EngineLock;
    void ApplyDynamicConfiguration();
    void ResetDesignedAppearance();
    void RefillFundingSources();
    int ProposalPosition(const QString& id) const;
    void SwitchToProposal(int index);
    // The picker shows the current proposal's funding source (its prompt without one).
    void ShowProposalFundingSource();
    // The area and the file names of the current file, by compare id.
    QHash<QString, QString> AreaNames() const;
    bool MaterialSelected(int index) const { return index == 0 || index == 1; }
    bool LaborSelected(int index) const { return index == 0 || index == 2; }
    // The rows written into the proposal's measures and the proposal calculated on
    // them; the report page follows on the deferred update.
    void WriteBackAndCalculate();
    void ApplyToShownRows(const std::function<void(double& priceMaterial, double& priceLabor, double& taxMaterial,
                                                   double& taxInstallation, double costMaterial, double costLabor)>& change);
    void StampProposal();
    void RepaintGrid();
    // Writes an ungrouped row's values into the transformation of each of its instances
    // (each once).
    void WriteRowCosts(const TProposalItemCostDTO& row);
    // A cost typed in the cost dialog belongs to the measure: it goes into the file's
    // measure of each transformation (and from there into every proposal).
    void WriteTypedCosts(const std::vector<std::pair<QString, QString>>& transformations, double costMaterial,
                         double costLabor);
    // The image document pop-up for page images sent by the report page (their JSON);
    // false (logged) when there is no such pop-up.
    bool ShowSignableDocument(const QString& documentJson, const QString& name);
    // The first waiting page images, when no pop-up is shown.
    void ShowNextWaitingDocument();

    TKOApplication& application;
    TProposalViewNew& view;
    TReportServerLink& servers;
    ui::ApplicationEventSubscription appEvents;
    // The image document pop-up of a document from the report page is shown: the report
    // stays hidden under it, also when it is loaded again meanwhile.
    bool isDocumentPopupShown = false;
    // Page images from the report page waiting for the pop-up shown to close: each
    // document's name and JSON.
    std::deque<std::pair<QString, QString>> waitingDocuments;
    // Why the last start of the server failed, as the report tab says it.
    QString serverFailureText;
    // The cost dialog's and the filter dialog's controllers while open (in tempSubController).
    TSubControllerProposalItemCost* costDialog = nullptr;
    TSubControllerProposalFilter* filterDialog = nullptr;
};

// The published model's lock around a use of the engine (none outside a visit). The
// lock is recursive: operations that take it may call one another.
class TControllerProposalNew::EngineLock {
public:
    explicit EngineLock(const TControllerProposalNew& controller);
    ~EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

private:
    std::shared_ptr<TRESTServiceModel> m_model;
};
