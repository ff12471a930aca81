/*
 * Runs the proposal workspace of the current file. On entry it builds a measures engine and a REST
 * model around it, picks or makes a current proposal, turns the engine's data into rows
 * (proposalDTOs), calculates cost and savings and fills the grids and the report page. Edits
 * travel the other way: UpdateMeasureEngine puts the rows into the engine, then
 * CompleteProposalUpdate rebuilds, recalculates and saves, so the first call has to come before
 * the second. The report page reads the same engine through an embedded local server, which is why
 * work on the engine is done under an EngineLock. Leaving writes back, saves, withdraws the model,
 * stops the server and drops the engine, in that order.
 */
#include "screens/proposal/ControllerProposalNew.h"

#include "app/ApplicationObject.h"
#include "app/CaseHelpers.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/RestServiceModel.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "casefile/ReportHelper.h"
#include "casefile/StageHelpers.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ItemHooks.h"
#include "engine/proposal/FundingSources.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WebBrowser.h"
#include "reportserver/ReportServer.h"
#include "screens/frames/NullEntry.h"
#include "screens/proposal/ProposalDialogs.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"


// Holds the REST model's lock for the life of the object, so that a request from the report page
// and the screen do not work on the engine at once. Without a model it does nothing. The locks
// nest: CompleteProposalUpdate holds one while CalculateCostAndSavings and SaveJSON take their
// own, so Enter has to allow the same thread in again.
TControllerProposalNew::EngineLock::EngineLock(const TControllerProposalNew& controller) : m_model(controller.restModel) {
    if (m_model) m_model->Enter();
}

// Leaves exactly when the constructor entered, as both test the model stored in m_model.
TControllerProposalNew::EngineLock::~EngineLock() {
    if (m_model) m_model->Leave();
}

namespace {

// The timer comes back switched off, so it cannot tick before the caller has set OnTimer. The
// handlers set in PrepareView switch it off again on their first tick, which makes both timers of
// the screen one-shot.
std::unique_ptr<ui::Timer> ScreenTimer(int intervalMs) {
    auto timer = std::make_unique<ui::Timer>();
    timer->SetEnabled(false);
    timer->SetInterval(intervalMs);
    return timer;
}

// The common glyph style is applied first and then overridden, so the order matters. With withBack
// false the background glyph is emptied and the button shows its front glyph alone, as the
// previous and next arrows do.
void StyleBarButton(TKelvaneImageButton& button, const QString& front, bool withBack, ui::TAlphaColor backColor,
                    ui::TAlphaColor frontColor, float frontSize, float backSize) {
    StyleCheckGlyphButton(button);
    button.SetForegoundGlyph(front);
    if (!withBack) button.SetBackGroundGlyph(QString());
    button.SetBackgroundGlyphColor(backColor);
    button.SetForegroundColor(frontColor);
    button.SetForegroundGlyphSize(frontSize);
    button.SetBackgroundGlyphSize(backSize);
}

}  // namespace

// Stores references only; the application, the view and the server link have to outlive the
// controller.
TControllerProposalNew::TControllerProposalNew(TKOApplication& application, TProposalViewNew& view,
                                               TReportServerLink& servers)
    : application(application), view(view), servers(servers) {}

TControllerProposalNew::~TControllerProposalNew() {
    // The subscription goes first: AppEvent may start a server, and it must not run on a
    // controller that is being taken down.
    appEvents.Reset();
    // A pop-up still shown goes before the frame it lies on; the server before the
    // application it serves.
    tempSubController.reset();
    FreeServer();
    // Withdraws the model only while the published one is still this controller's own, so that a
    // model published by somebody else since then stays in place.
    if (restModel && application.currentRESTData() == restModel) application.PublishRESTData(nullptr);
}

// ---- set-up -------------------------------------------------------------------------------------

void TControllerProposalNew::PrepareView() {
    // Wires the view once: handlers, the two timers, grid callbacks, the browser and the grouping
    // list. No file data is read here; that waits for BeforeEnterView, which runs on each visit.
    TViewControllerBaseImpl::PrepareView();
    TNavigationHeader& header = *view.NavigationHeader1;
    header.btnLeft->OnClick = [this](rtl::TObject*) { DoBack(); };
    header.btnLeft->SetBackgroundGlyphColor(0xFF009900);
    header.btnRight->SetVisible(false);
    view.tcProposalView->SetTabIndex(0);

    view.btnEditUtilities->OnClick = [this](rtl::TObject*) { DoEditUtilities(); };
    view.btnEditUtilities->SetBackgroundColor(0xFFCC0000);

    deferTimer = ScreenTimer(kDeferMs);
    deferTimer->OnTimer = [this](rtl::TObject*) { DeferredUpdateProposal(); };
    // Frees the pop-up one timer tick after CloseTempSubController asked for it. The two dialog
    // pointers are cleared before the controller is reset, so no handler finds them set once it is
    // gone.
    deferredCloseTimer = ScreenTimer(kDeferredCloseMs);
    deferredCloseTimer->OnTimer = [this](rtl::TObject*) {
        deferredCloseTimer->SetEnabled(false);
        costDialog = nullptr;
        filterDialog = nullptr;
        tempSubController.reset();
        // Page images the report page sent meanwhile open now.
        ShowNextWaitingDocument();
    };

    // The grids: cells are edited through pop-ups only.
    ui::Grid& grid = *view.sgProposedItems;
    grid.OnGetValue = [this](rtl::TObject*, int col, int row, rtl::Variant& value) {
        GridProposedItemCostGetValue(col, row, value);
    };
    // A click outside any column arrives with a null column and is passed on as column -1, so the
    // click handler has to accept that index.
    grid.OnCellClick = [this](rtl::TObject*, ui::Column* column, int row) {
        GridProposedItemCostCellClick(column ? column->Index() : -1, row);
    };
    // Value and appearance are both fetched by callback, so the grid holds no copy of the row
    // data; what it shows comes from the handlers at the time of drawing.
    grid.OnGetCellAppearance = [this](rtl::TObject*, int col, int row, ui::CellAppearance& appearance) {
        GridProposedItemCostCellAppearance(col, row, appearance);
    };
    for (ui::Grid* g : {view.sgProposedItems, view.sgAdditionalCosts, view.sgAdditionalSavings}) g->SetEditing(false);
    // A window can change its size while the screen shows: the item tab is laid out again.
    view.layFilters->OnResize = [this](rtl::TObject*) { LayoutFilters(); };
    grid.OnResize = [this](rtl::TObject*) { LayoutColumns(); };
    PrepareAdditionalIncentivesAndCosts();
    view.tcProposalView->OnChange = [this](rtl::TObject*) { DoTabChange(); };

    StyleBarButton(*view.btnDeleteProposal, QStringLiteral("$"), true, 0xFFCC0000, 0xFFFFFFFF, 24, 32);
    StyleBarButton(*view.btnAddProposal, QStringLiteral("c"), true, 0xFF009900, 0xFFFFFFFF, 24, 32);
    StyleBarButton(*view.btnPreviousProposal, QStringLiteral("F"), false, 0xFF009900, 0xFF000000, 32, 32);
    StyleBarButton(*view.btnNextProposal, QStringLiteral("H"), false, 0xFF009900, 0xFF000000, 32, 32);
    view.btnDeleteProposal->OnClick = [this](rtl::TObject*) { DoDeleteProposal(); };
    view.btnAddProposal->OnClick = [this](rtl::TObject*) { DoAddProposal(); };
    view.btnPreviousProposal->OnClick = [this](rtl::TObject*) { DoPreviousProposal(); };
    view.btnNextProposal->OnClick = [this](rtl::TObject*) { DoNextProposal(); };

    view.btnApplyMargin->OnClick = [this](rtl::TObject*) { DoApplyMargin(); };
    view.btnApplyTax->OnClick = [this](rtl::TObject*) { DoApplyTax(); };
    view.btnApplyFundingSourceIncentivePercentage->OnClick = [this](rtl::TObject*) {
        DoApplyFundingSourceIncentivePercentage();
    };
    // The margin box starts at 15 when the view is prepared; entering another file does not set it
    // back.
    view.edtMargin->SetText(QStringLiteral("15"));

    filterItems.clear();
    searchFilterItems.clear();

    view.btnChangeClassTypeFilter->OnClick = [this](rtl::TObject*) { DoChangeClassTypeFilter(); };
    view.edtFilterClassType->OnClick = [this](rtl::TObject*) { DoChangeClassTypeFilter(); };
    view.btnEditPrice->OnClick = [this](rtl::TObject*) { DoOnEditPriceClick(); };
    view.edtSearch->OnChangeTracking = [this](rtl::TObject*) { DoOnSearchChange(); };

    ui::WebViewOptions options;
    options.cacheFolderName = QStringLiteral("EdgeCache_Proposal");
    // The report page talks to the report server with its secret.
    options.localServerAccess = true;
    webCostAndSavings = new ui::WebBrowser(&view, options);
    webCostAndSavings->SetName(QStringLiteral("webCostAndSavings"));
    webCostAndSavings->SetAlign(ui::AlignLayout::Client);
    webCostAndSavings->SetVisible(false);
    webCostAndSavings->SetParent(view.layBrowser);
    view.cbReports->OnChange = [this](rtl::TObject*) { LoadReport(); };

    // The server runs from start-up until the screen is first left.
    if (!embeddedReportRESTServer) StartServer();

    view.cbGrouping->SetVisible(true);
    view.cbGrouping->Items().Clear();
    // The order of these two entries is a contract: EnterReadableFile casts the item index
    // straight to TProposalDTOGrouping, so index 0 has to be the value for no grouping and index 1
    // the one for grouping by area. The index is set before OnChange is attached, so this set-up
    // does not run DoOnGroupingChange.
    view.cbGrouping->Items().Add(QStringLiteral("No Grouping"));
    view.cbGrouping->Items().Add(QStringLiteral("Group By Area"));
    view.cbGrouping->SetItemIndex(0);
    view.cbGrouping->OnChange = [this](rtl::TObject*) { DoOnGroupingChange(); };
}

void TControllerProposalNew::ProgramClosing() {
    // Unsubscribing comes before FreeServer, because AppEvent starts a new server when the program
    // becomes active and finds none.
    appEvents.Reset();
    FreeServer();
}

// ---- the report server ---------------------------------------------------------------------------

void TControllerProposalNew::StartServer() {
    // Creates, starts and announces the server. The flag is set to true first and falls back to
    // false in the catch block, so a retry that succeeds also clears the message of an earlier
    // failure through ShowWhyNoReport at the end. Started is reached only when StartServer did not
    // throw.
    isWebservicePortAvailable = true;
    try {
        embeddedReportRESTServer = servers.CreateServer();
        embeddedReportRESTServer->StartServer();
        servers.Started(*embeddedReportRESTServer);
    } catch (const std::exception& e) {
        // The server object stays, not running: it is freed when the screen is left.
        isWebservicePortAvailable = false;
        LogMessage(ltExcept, QStringLiteral("The report server did not start on port %1: %2")
                                 .arg(servers.Port())
                                 .arg(rtl::MessageOf(e)));
        // The report tab says why in place of the report.
        serverFailureText =
            dynamic_cast<const net::EHttpServerAddressInUse*>(&e)
                ? QStringLiteral("The report cannot be shown: another program on this device uses port %1, "
                                 "which the local webserver for the report generation needs.\n\n"
                                 "Close the other program, then leave this screen and open it again.")
                      .arg(servers.Port())
                : QStringLiteral("The report cannot be shown: the local webserver for the report generation "
                                 "could not be started.\n\n"
                                 "Leave this screen and open it again. If the report still cannot be shown, "
                                 "restart the application.");
        // A page loaded before would talk to whatever holds the port now.
        if (webCostAndSavings) webCostAndSavings->LoadEmpty();
        ShowPortWarning();
    }
    ShowWhyNoReport();
}

// A server object may exist without running, after a failed start. Entering the screen asks this
// method and retries in that case, while AppEvent only tests for the object and so does not repeat
// a failed start at each activation.
bool TControllerProposalNew::ReportServerRunning() const {
    return embeddedReportRESTServer && embeddedReportRESTServer->IsRunning();
}

// Picks one reason, and an unreadable file wins over a server that did not start. With no reason
// the label is emptied and hidden. The browser is only ever hidden here, not shown again.
void TControllerProposalNew::ShowWhyNoReport() {
    QString why;
    if (isFileNotReadable)
        why = QStringLiteral("The proposals of this project cannot be shown: its stored measures or proposals cannot "
                             "be read.\n\n"
                             "The project is left as it is: no proposal is made and no report can be filed for it.");
    else if (!isWebservicePortAvailable)
        why = serverFailureText;
    view.lblReportUnavailable->SetText(why);
    view.lblReportUnavailable->SetVisible(!why.isEmpty());
    if (!why.isEmpty() && webCostAndSavings) webCostAndSavings->SetVisible(false);
}

// May be called repeatedly: DoBack, StoreLeave, AfterLeaveView and the destructor all do, and the
// later calls find nothing to free. The link is told while the server object still exists. That
// also happens for a server that failed to start, so Stopped has to cope with one for which
// Started was not called.
void TControllerProposalNew::FreeServer() {
    if (!embeddedReportRESTServer) return;
    servers.Stopped(*embeddedReportRESTServer);
    embeddedReportRESTServer->StopServer();
    embeddedReportRESTServer.reset();
}

void TControllerProposalNew::ShowPortWarning() {
    ui::Dialogs::MessageDlg(
        QStringLiteral("The local webserver for the report generation was not started.\r\n"
                       "Another application already uses the local port %1.\r\n"
                       "Report generation will not work until the other application is closed.")
            .arg(servers.Port()),
        ui::MsgDlgType::Warning, ui::mbOK, ui::mbOK);
}

bool TControllerProposalNew::AppEvent(ui::ApplicationEvent event, rtl::TObject*) {
    // Other events are reported as not handled. On activation a server is started only when this
    // screen is the current view and has no server object.
    if (event != ui::ApplicationEvent::BecameActive) return false;
    if (application.PresentationController().GetCurrentView() == TViewEnum::EditProposalNew && !embeddedReportRESTServer)
        StartServer();
    return true;
}

// ---- entering ---------------------------------------------------------------------------------------

QString TControllerProposalNew::TaxDefaultText() const {
    // The default tax as text, tried in order: the program's tax expression, then its plain tax,
    // then 0. The expression counts only when it parses, evaluates without an error result and its
    // text reads as a number; a failure at any of these steps falls through to the plain tax at
    // the end. Without a file or program the result is the text for 0.
    const TIBF_File* file = application.CurrentFile();
    const TIBF_Program* program = file ? file->_Program() : nullptr;
    if (!program) return rtl::FloatToStr(0);
    const QString expressionText = program->TaxMaterialExpression().ValueOrDefault(QString());
    if (!expressionText.trimmed().isEmpty()) {
        try {
            const std::unique_ptr<Expression> tree = json::JsonToObject<Expression>(QStringView(expressionText));
            if (tree) {
                TExpressionEngine engine;
                // The engine needs the file's data before it calculates, as no area or item is
                // passed in and the expression can only draw on the file.
                engine.SetupFileData(application.CurrentFile());
                const TResult result = engine.CalculateExpression(tree.get(), nullptr, nullptr);
                double value = 0;
                if (result.dataType != TResultDatatype::rdtError &&
                    rtl::TryStrToFloat(TExpressionEngine::ResultToString(result), value))
                    return rtl::FloatToStr(value);
            }
        } catch (const std::exception& e) {
            // A text that is no expression leaves the program's plain tax.
            LogMessage(ltInfo, QStringLiteral("Proposal workspace: the tax expression of program %1 does not read: %2")
                                   .arg(program->Title(), rtl::MessageOf(e)));
        }
    }
    return rtl::FloatToStr(program->TaxMaterial().ValueOrDefault(0));
}

// Rebuilds the picker from the sources offered to the file and selects the one named in
// proposalDTOs. OnChange is detached meanwhile, otherwise setting the index would run
// DoFundingSourceChange as if the user had picked a source.
void TControllerProposalNew::RefillFundingSources() {
    ui::ComboBox& box = *view.cbFundingSource;
    box.OnChange = nullptr;
    box.Items().Clear();
    const TIBF_File* file = application.CurrentFile();
    // An empty selection means no restriction, so each source is listed. With a selection of "A,B"
    // a source named C is left out; the names are compared with case.
    const QStringList selected = file ? rtl::SplitCommaText(file->SelectedFundingSources().ValueOrDefault(QString()))
                                      : QStringList();
    if (const TFundingSources* sources = fundingSourceHelper ? fundingSourceHelper->fundingSources() : nullptr)
        for (const FundingSource* source : sources->fundingSources)
            if (!frames::NullEntry(source, QStringLiteral("Proposal: funding sources")) &&
                (selected.isEmpty() || selected.contains(source->name)))
                box.Items().Add(source->name);
    // A name that is empty or not among the listed sources gives index -1, which leaves the box
    // without a choice and makes the prompt below visible.
    box.SetItemIndex(proposalDTOs ? box.Items().IndexOf(proposalDTOs->fundingSourceName) : -1);
    box.OnChange = [this](rtl::TObject*) { DoFundingSourceChange(); };
    view.lblFundingSourcePrompt->SetVisible(box.ItemIndex() < 0);
}

// Builds the state of one visit; AfterLeaveView drops it again. An unreadable file still gets an
// engine and a model, but EnterReadableFile is skipped, so proposalDTOs is not made and the
// methods that test it return early.
void TControllerProposalNew::BeforeEnterView() {
    TViewControllerBaseImpl::BeforeEnterView();
    TNavigationHeader& header = *view.NavigationHeader1;
    ShowClientInHeader(header);
    header.lblTitle->SetText(QStringLiteral("Proposals"));
    TIBF_File* file = application.CurrentFile();
    // The documents as stored, to tell whether entering changed them.
    const rtl::Nullable<QString> measuresStored = file ? file->FileMeasures() : rtl::Nullable<QString>();
    const rtl::Nullable<QString> proposalsStored = file ? file->FileProposals() : rtl::Nullable<QString>();

    measureEngine = std::make_shared<TMeasuresEngine>();
    // A document that does not read: the workspace shows no proposal and writes nothing.
    isFileNotReadable = !measureEngine->SetFile(file) && file;
    // The model shares ownership of the engine, so a request that still holds the model keeps the
    // engine alive as well.
    restModel = std::make_shared<TRESTServiceModel>();
    restModel->measureEngine = measureEngine;
    if (isFileNotReadable) {
        LogMessage(ltExcept, QStringLiteral("Proposal workspace: the measures or proposals of file %1 do not read; no "
                                            "proposal is shown and nothing is written")
                                 .arg(file->ID.ToString()));
        currentProposal = nullptr;
        UpdateUtilityMissingBar();
    } else {
        EnterReadableFile(measuresStored, proposalsStored);
    }
    application.OnSignableDocumentReceived = [this](TKOApplication*) { DoOnSignableDocumentGenerated(); };

    // No file at all counts as simplified too. The title set above is replaced here, because the
    // choice between "Report" and "Proposals" depends on this flag.
    isSimplifiedProposal = !file || file->FileType() != TEnumFileType::SiteAssessmentData;
    header.lblTitle->SetText(isSimplifiedProposal ? QStringLiteral("Report") : QStringLiteral("Proposals"));
    // Report-only: the analysis tab alone, without the proposal bar and the tab headers.
    const bool reportOnly = isSimplifiedProposal || isFileNotReadable;
    view.Layout6->SetVisible(!reportOnly);
    view.tcProposalView->SetTabPosition(reportOnly ? ui::TabPosition::None : ui::TabPosition::Top);
    if (reportOnly) view.tcProposalView->SetActiveTab(view.tabCostSavingAnalysis);
    // No report can be chosen for a file that does not read.
    view.layReportSelection->SetVisible(!isFileNotReadable);

    // The subscription outlives a visit, since AfterLeaveView does not reset it. The test for
    // Active keeps a second visit from subscribing again. Without an event service the screen
    // works, but no server is started on activation.
    if (!appEvents.Active())
        if (ui::IApplicationEventService* events = ui::ApplicationEvents::Service())
            appEvents = events->Subscribe([this](ui::ApplicationEvent event, rtl::TObject* context) {
                return AppEvent(event, context);
            });

    LayoutFilters();

    // A server that did not start (its port held by another program at start-up) is
    // tried again on entry.
    if (!ReportServerRunning()) {
        FreeServer();
        StartServer();
    }
    ShowWhyNoReport();
}

// Works in a fixed order: clean the proposal list, settle the current proposal, create the row and
// funding helpers, evaluate the items, build and price the rows, calculate, then save if something
// changed. Each step reads what the one before it left. The two arguments are the documents as
// they were before the engine touched the file.
void TControllerProposalNew::EnterReadableFile(const rtl::Nullable<QString>& measuresStored,
                                               const rtl::Nullable<QString>& proposalsStored) {
    TIBF_File* file = application.CurrentFile();
    EngineLock lock(*this);

    // The proposal bar walks the proposals by position: null entries go first.
    if (Proposals* proposals = measureEngine->GetProposals())
        for (int i = proposals->items.Count() - 1; i >= 0; --i)
            if (frames::NullEntry(proposals->items[i], QStringLiteral("Proposal: proposals of the file")))
                proposals->items.Delete(i);
    // Proposals that still hold measures other than proposal measures go.
    if (Proposals* proposals = measureEngine->GetProposals())
        for (int i = proposals->items.Count() - 1; i >= 0; --i) {
            // The id is copied because DeleteProposal removes the entry it belongs to. The loop
            // runs from the end, so a removal does not shift the entries still to be checked.
            const QString id = proposals->items[i]->id;
            if (!measureEngine->CheckProposalOnlyContainsProposalMeasures(id)) measureEngine->DeleteProposal(id);
        }

    // The proposal remembered from the last visit is kept if the file still has it. Otherwise the
    // first one is taken, and a file without proposals gets a new "Proposal 1". The pointer is
    // looked up again after the id has been set, so currentProposal and currentProposalID name the
    // same proposal.
    currentProposal = measureEngine->GetProposal(application.currentProposalID);
    if (!currentProposal) {
        Proposals* proposals = measureEngine->GetProposals();
        if (proposals && proposals->items.Count() > 0) {
            application.currentProposalID = proposals->items[0]->id;
        } else {
            application.currentProposalID = measureEngine->AddProposal(QStringLiteral("Proposal 1"), QString());
            measureEngine->UseAllFirstOptionsInProposal(application.currentProposalID);
        }
        currentProposal = measureEngine->GetProposal(application.currentProposalID);
    }

    const QString classFilter = currentProposal ? currentProposal->classIdentifierFilter : QString();
    view.edtFilterClassType->SetText(classFilter);
    filterItems = rtl::SplitCommaText(classFilter);

    proposalDTOs = std::make_unique<TProposalDTOs>();
    fundingSourceHelper = std::make_unique<TFundingSourceHelper>();
    fundingSourceHelper->SetFile(file);
    reportHelper = std::make_unique<TReportHelper>();
    reportHelper->SetFile(file);

    const TKOSettings* settings = application.StartupObject().Settings();
    // Without settings, or with none stored, the first price method is chosen. StoreLeave writes
    // the index back to the settings, so the choice carries over to the next visit.
    view.cbMarginSelector->SetItemIndex(settings ? settings->ApplyPriceMethod().ValueOrDefault(0) : 0);
    view.edtTax->SetText(TaxDefaultText());

    // Needs proposalDTOs, which receives the source name, and fundingSourceHelper, which lists the
    // sources, so it comes after both are created.
    ShowProposalFundingSource();

    // Runs before the rows are built, because it can change the items and the new items of
    // transformations from which the rows are made. It ends in UpdateFile, which brings those
    // changes into the file's documents, where the comparison with the stored texts below finds
    // them.
    HandleIsEvaluateOnProposalCalculation();
    InitializeViewModelProposedItemCost();
    // The combo box reports -1 when nothing is chosen; clamping turns that into 0, no grouping, so
    // the cast gets a valid value.
    proposalDTOs->grouping = TProposalDTOGrouping(std::clamp(view.cbGrouping->ItemIndex(), 0, 1));
    // Items the funding source prices now (a measure recommended since the last visit)
    // are filed at those prices at once.
    const bool priced = PriceRowsFromFundingSource();
    InitializeViewModelAdditionalIncentivesAndCosts();
    CalculateCostAndSavings();
    // What entering changed (those prices, a measure brought into the proposals, a new
    // proposal) is saved with the results of this calculation: the stored proposal
    // and its results carry what the grid and the report show, before any edit.
    if (priced || (file && (file->FileMeasures() != measuresStored || file->FileProposals() != proposalsStored)))
        SaveJSON();
    else
        StoreResultsWhenStale();
    UpdateProposalFundingSourceIncentives();
}

// Puts tabs, captions, price controls and column headers back to their designed state. The view is
// kept between visits, so without this the configuration of the previous file would show through
// for the next one.
void TControllerProposalNew::ResetDesignedAppearance() {
    for (ui::TabItem* tab : {view.tabProposedItemCost, view.tabOtherCostSavings, view.tabCostSavingAnalysis})
        tab->SetTabVisible(true);
    view.tabProposedItemCost->SetText(QStringLiteral("Proposed Item Cost"));
    view.tabOtherCostSavings->SetText(QStringLiteral("Other Cost / Savings"));
    view.tabCostSavingAnalysis->SetText(QStringLiteral("Cost Saving Analysis"));
    view.Rectangle1->SetVisible(true);
    view.btnEditPrice->SetVisible(true);
    view.lblPrice->SetVisible(true);
    view.lblCost->SetVisible(true);
    // One caption per grid column, in column order. The loop reads kColumnCount of them, so a new
    // column needs its caption here as well.
    const char* const headers[] = {"", "Proposed Item", "Qty", "Material", "Labor", "Tax", "Total", "Material", "Labor", "Total"};
    for (int col = 0; col < kColumnCount; ++col) view.sgProposedItems->Columns(col)->SetHeader(QString::fromLatin1(headers[col]));
    isProposalItemTabSimple = false;
}

// Applies the configuration of the file's state on top of the designed look. The reset comes
// first, so that a file without a state or a configuration, for which the method returns early,
// gets the plain design.
void TControllerProposalNew::ApplyDynamicConfiguration() {
    ResetDesignedAppearance();
    const TIBF_File* file = application.CurrentFile();
    const TKOFileState* state = file ? GetFileState(file) : nullptr;
    if (!state) return;
    const std::unique_ptr<JSONDynamicUIConfiguration> c =
        JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
    if (!c) return;
    if (c->isProposalOtherTabHidden) view.tabOtherCostSavings->SetTabVisible(false);
    if (c->isProposalItemCostTabHidden) view.tabProposedItemCost->SetTabVisible(false);
    if (c->isProposalCostSavingTabHidden) view.tabCostSavingAnalysis->SetTabVisible(false);
    if (c->isAddDeleteProposalHeaderHidden) view.Rectangle1->SetVisible(false);
    if (!c->proposalCostSavingTabText.isEmpty()) view.tabCostSavingAnalysis->SetText(c->proposalCostSavingTabText);
    if (!c->proposalOtherTabText.isEmpty()) view.tabOtherCostSavings->SetText(c->proposalOtherTabText);
    if (!c->proposalItemCostTabText.isEmpty()) view.tabProposedItemCost->SetText(c->proposalItemCostTabText);
    // The simple mode comes after the single switches and overrules them. For example, a
    // configuration that hides the item tab and also asks for the simple mode ends with the tab
    // visible and captioned "Proposals", whatever caption it gave.
    if (c->isProposalItemTabSimple) {
        isProposalItemTabSimple = true;
        view.btnEditPrice->SetVisible(false);
        view.tabOtherCostSavings->SetTabVisible(false);
        view.tabProposedItemCost->SetTabVisible(true);
        view.tabCostSavingAnalysis->SetTabVisible(true);
        view.Rectangle1->SetVisible(true);
        ApplySimpleItemColumns();
        view.lblPrice->SetVisible(false);
        view.lblCost->SetVisible(false);
        view.tabProposedItemCost->SetText(QStringLiteral("Proposals"));
    }
}

void TControllerProposalNew::AfterEnterView() {
    TViewControllerBaseImpl::AfterEnterView();
    const TIBF_File* file = application.CurrentFile();
    // Visible unless a configuration says otherwise. The flag is set on each entry, so a file that
    // hides the utilities does not affect the next one.
    isProposalEditUtilitiesVisible = true;
    if (const TKOFileState* state = file ? GetFileState(file) : nullptr) {
        const std::unique_ptr<JSONDynamicUIConfiguration> c =
            JSONDynamicUIConfiguration::FromJSONString(state->DynamicUIConfiguration().ValueOrDefault(QString()));
        if (c) isProposalEditUtilitiesVisible = !c->isProposalEditUtilitiesHidden;
    }
    // The report list is filled before the start-up mode is looked at, because the modes below
    // load a report from it or search it by name. The grids are filled from the rows that
    // BeforeEnterView prepared.
    FillReportList();
    FillAdditionalIncentivesAndCosts();
    FillCostAndSavingsWebService();
    FillProposedItemCosts();
    UpdateProposalTitle();
    ScaleColumnSizes();
    PositionHeadlineLabels();

    // The default mode loads the report and leaves the active tab alone; the other two can also
    // bring the analysis tab to the front. A specific report that is not in the list loads nothing
    // and changes no tab.
    switch (application.currentProposalViewStartupMode) {
    case TProposalViewStartupMode::pvsDefault: LoadReport(); break;
    case TProposalViewStartupMode::pvsReport:
        LoadReport();
        view.tcProposalView->SetActiveTab(view.tabCostSavingAnalysis);
        break;
    case TProposalViewStartupMode::pvsSpecificReport: {
        const int index = view.cbReports->Items().IndexOf(application.currentProposalViewStartupReport);
        if (index >= 0) {
            // The handler is taken off while the index changes and put back after it, so the
            // report is loaded once, by the call below, and not also by OnChange.
            const ui::TNotifyEvent change = std::exchange(view.cbReports->OnChange, nullptr);
            view.cbReports->SetItemIndex(index);
            view.cbReports->OnChange = change;
            LoadReport();
            view.tcProposalView->SetActiveTab(view.tabCostSavingAnalysis);
        }
        break;
    }
    }
    if (isFileNotReadable) {
        // Nothing of the file is worked on: the designed frame, on the report tab.
        ResetDesignedAppearance();
        view.tcProposalView->SetActiveTab(view.tabCostSavingAnalysis);
        return;
    }
    ApplyDynamicConfiguration();
}

// ---- the refresh chain -------------------------------------------------------------------------------

void TControllerProposalNew::HandleIsEvaluateOnProposalCalculation() {
    // Runs the on-calculation hooks in two passes. The first covers the items in the file's areas,
    // which are changed in place. The second covers the new items that transformations carry as
    // text: each is read into a temporary item, passed to the hook without an area and written
    // back if it changed. Equalising at the end carries the result to the proposals.
    TIBF_File* file = application.CurrentFile();
    if (!file || !measureEngine) return;
    EngineLock lock(*this);
    IItemHooks& hooks = ItemHooks();
    for (TIBF_Area* area : *file->Areas())
        for (TIBF_AreaItem* item : *area->AreaItems())
            hooks.HandleOnProposalCalculation(file, area, item, nullptr, nullptr, QString());
    for (Measure* measure : measureEngine->GetCollectorMeasures())
        for (TransformationV1* transformation : measure->transformations) {
            if (frames::NullEntry(transformation, QStringLiteral("Proposal calculation: transformations"))) continue;
            TransformationActionV1* action = transformation->actionV1.get();
            if (!action) continue;
            // The first target decides. No targets, or a null first target, means the
            // transformation is evaluated; a first target marked deleted skips it. Later targets
            // are not looked at.
            if (action->targets.Count() == 0) {
                // Nothing marks it deleted: it is evaluated.
                LogMessage(ltInfo, QStringLiteral("Proposal calculation: transformation %1 of measure %2 has no area "
                                                  "targets; evaluated as not deleted")
                                       .arg(transformation->id, measure->id));
            } else if (action->targets[0] && action->targets[0]->isDeleted) {
                continue;
            }
            if (action->jsonObject.trimmed().isEmpty()) continue;
            std::unique_ptr<TIBF_AreaItem> item;
            try {
                item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(action->jsonObject);
            } catch (const std::exception& e) {
                // A text that does not read is logged and leaves the item null. Just this
                // transformation is skipped and its stored text stays as it was; the loop goes on
                // with the next.
                LogMessage(ltExcept, QStringLiteral("Proposal calculation: the new item of transformation %1 does not "
                                                    "read: %2")
                                         .arg(transformation->id, rtl::MessageOf(e)));
            }
            if (!item) continue;
            const TModifiedProperties changed =
                hooks.HandleOnProposalCalculation(file, nullptr, item.get(), nullptr, transformation, measure->id);
            // Written back when the item changed: a property reported as set to the value
            // it held leaves the text the file holds.
            if (changed.empty()) continue;
            // The hook's report alone is not enough to rewrite the text, so old and new are
            // compared by the engine. Rewriting without need would make the stored measures differ
            // and cause a save on each entry.
            const QString written = SerializeToBase64(item.get());
            if (!measureEngine->SameNewItem(action->jsonObject, written)) action->jsonObject = written;
        }
    EqualizeProposals();
}

// Saves the usage flags, equalises each proposal and puts the flags back. Take a target that the
// user switched off: equalising turns it on and the last loop turns it off again. A target that
// was deleted before is not in the list, so it keeps the flag equalising gave it.
void TControllerProposalNew::EqualizeProposals() {
    if (!measureEngine) return;
    EngineLock lock(*this);
    // Equalising marks every target of the proposals' clones used; the usage the user
    // chose stays on the targets that were there before (new and revived ones count as
    // used, as equalising has them).
    struct Usage {
        AreaTarget* target;
        bool used;
    };
    // The list holds plain pointers across EqualizeProposalMeasures. This relies on equalising to
    // mark dropped targets as deleted and not to free them; the restoring loop then passes over
    // the marked ones.
    std::vector<Usage> usage;
    if (const TMeasures* measures = measureEngine->GetMeasures())
        for (const Measure* measure : measures->items) {
            if (frames::NullEntry(measure, QStringLiteral("Proposal: measures of the file")) ||
                measure->usage != QLatin1String("Proposal"))
                continue;
            for (const TransformationV1* transformation : measure->transformations)
                if (!frames::NullEntry(transformation, QStringLiteral("Proposal: transformations")) && transformation->actionV1)
                    for (AreaTarget* target : transformation->actionV1->targets)
                        if (target && !target->isDeleted) usage.push_back({target, target->usedInProposal});
        }
    if (Proposals* proposals = measureEngine->GetProposals())
        for (Proposal* proposal : proposals->items)
            if (proposal) measureEngine->EqualizeProposalMeasures(proposal->id);
    for (const Usage& kept : usage)
        if (!kept.target->isDeleted) kept.target->usedInProposal = kept.used;
    // Writes the engine's documents into the file; nothing is saved to storage at this point.
    measureEngine->UpdateFile();
}

// The full refresh after a change. The rows are rebuilt from the engine here, so edits still held
// in the old rows have to be put into it with UpdateMeasureEngine beforehand, as DoTabChange and
// SwitchToProposal do. Pricing comes after the rebuild, which makes new rows, and before the
// calculation, which is to use those prices.
void TControllerProposalNew::CompleteProposalUpdate() {
    if (!measureEngine || !proposalDTOs) return;
    EngineLock lock(*this);
    HandleIsEvaluateOnProposalCalculation();
    InitializeViewModelProposedItemCost();
    PriceRowsFromFundingSource();
    InitializeViewModelAdditionalIncentivesAndCosts();
    CalculateCostAndSavings();
    FillAdditionalIncentivesAndCosts();
    FillCostAndSavingsWebService();
    LoadReport();
    FillProposedItemCosts();
    UpdateProposalTitle();
    UpdateProposalFundingSourceIncentives();
    // With the flag cleared, the next change of tab returns at once and does not repeat this work.
    isModified = false;
    // What the report page changed in the engine is saved with the screen's changes.
    SaveJSON();
}

// Engine to file, results to file, then hash and save. The hash is renewed after both writes so
// that it covers them. An unreadable file is left untouched, since writing would replace documents
// the engine could not load.
void TControllerProposalNew::SaveJSON() {
    if (!measureEngine || isFileNotReadable) return;
    EngineLock lock(*this);
    measureEngine->UpdateFile();
    // The file's stored results carry the figures of the last calculation, which the
    // screen and the report page show: its projections are the current proposal's entry.
    if (const ProposalResultProjections* projections = measureEngine->ResultProjections();
        projections && currentProposal && projections->proposalID == currentProposal->id)
        StoreProposalResultsFromEngine(*measureEngine, *projections);
    if (TIBF_File* file = application.CurrentFile()) application.UpdateHash(file, false, true);
    application.SaveAnchor();
}

// Refreshes the stored results when entering changed nothing else. The results are written into
// the file and compared with the earlier text; when equal, neither the hash is renewed nor the
// file saved, so merely opening the screen leaves the project as it was.
void TControllerProposalNew::StoreResultsWhenStale() {
    TIBF_File* file = application.CurrentFile();
    if (!measureEngine || !file || !currentProposal) return;
    EngineLock lock(*this);
    const ProposalResultProjections* projections = measureEngine->ResultProjections();
    if (!projections || projections->proposalID != currentProposal->id) return;
    const rtl::Nullable<QString> stored = file->ProposalResults();
    StoreProposalResultsFromEngine(*measureEngine, *projections);
    if (file->ProposalResults() == stored) return;
    application.UpdateHash(file, false, true);
    application.SaveAnchor();
}

// Recalculates the current proposal in the engine and hands the new projections to the REST model.
// The item data is calculated before the savings. The model is used without a null check because
// it is created and dropped together with the engine.
void TControllerProposalNew::CalculateCostAndSavings() {
    if (!measureEngine) return;
    EngineLock lock(*this);
    measureEngine->CalculateViewItemDataForProposal(application.currentProposalID);
    measureEngine->CalculateSavingsAndCost(application.currentProposalID);
    // The engine replaced its projections: the model refers to the new ones at once,
    // before a handler can read it again.
    restModel->resultProjections = TRESTServiceModel::EngineProjections(measureEngine);
    // Labels the projections with the proposal they were calculated for. SaveJSON and
    // StoreResultsWhenStale compare proposalID with the current proposal before they store
    // anything.
    if (restModel->resultProjections && currentProposal) {
        restModel->resultProjections->proposalID = currentProposal->id;
        restModel->resultProjections->proposalName = currentProposal->title;
        restModel->resultProjections->proposalDescription = currentProposal->assumptions;
    }
    UpdateUtilityMissingBar();
}

// Asks for a refresh of the display after a short delay. Calls that arrive before the tick share
// one refresh, which spares reloading the report for each of them.
void TControllerProposalNew::UpdateProposal() {
    deferTimer->OnTimer = [this](rtl::TObject*) { DeferredUpdateProposal(); };
    deferTimer->SetEnabled(true);
}

// Switched off first, so the timer fires once per request. This refreshes what is shown only; it
// neither recalculates nor saves.
void TControllerProposalNew::DeferredUpdateProposal() {
    deferTimer->SetEnabled(false);
    FillAdditionalIncentivesAndCosts();
    FillCostAndSavingsWebService();
    LoadReport();
}

// Only starts the timer. A pop-up can thus ask to be closed from one of its own handlers, which
// has returned before the controller is freed.
void TControllerProposalNew::CloseTempSubController() { deferredCloseTimer->SetEnabled(true); }

// Without edits a change of tab costs nothing. With edits the rows go into the engine first,
// because CompleteProposalUpdate builds them anew from there.
void TControllerProposalNew::DoTabChange() {
    if (!isModified) return;
    UpdateMeasureEngine();
    CompleteProposalUpdate();
}

// ---- the proposal bar -----------------------------------------------------------------------------------

int TControllerProposalNew::ProposalPosition(const QString& id) const {
    // The zero-based position, or the number of proposals when the id is not found. With three
    // proposals an unknown id gives 3: DoNextProposal then stops, as 3 is not below 2, and
    // DoPreviousProposal goes to index 2, the last one.
    const Proposals* proposals = measureEngine ? measureEngine->GetProposals() : nullptr;
    if (!proposals) return 0;
    for (int i = 0; i < proposals->items.Count(); ++i)
        if (proposals->items[i]->id == id) return i;
    return proposals->items.Count();
}

void TControllerProposalNew::UpdateProposalTitle() {
    const Proposals* proposals = measureEngine ? measureEngine->GetProposals() : nullptr;
    const int n = proposals ? proposals->items.Count() : 0;
    // Counted from 1 for the label, with 0 standing for a current proposal that is not in the
    // list. On the second of three the label reads "2 of 3 proposals" and both arrows are enabled;
    // on the first the previous arrow is disabled, on the third the next one.
    int p = 0;
    for (int i = 0; i < n; ++i)
        if (proposals->items[i] == currentProposal) p = i + 1;
    view.lblTitle->SetText(currentProposal ? currentProposal->title : QString());
    view.lblSubTitle->SetText(rtl::Format(QStringLiteral("%d of %d proposals"), {p, n}));
    view.btnPreviousProposal->SetEnabled(p != 1);
    view.btnNextProposal->SetEnabled(p != n);
}

// The index has to be valid; DoPreviousProposal and DoNextProposal check it. Id and pointer are
// changed together, and the filter and the funding source are set before the refresh, which builds
// and prices the rows by them.
void TControllerProposalNew::SwitchToProposal(int index) {
    EngineLock lock(*this);
    // The rows and the funding source shown belong to the proposal left: they go into it.
    UpdateMeasureEngine();
    Proposal* proposal = measureEngine->GetProposals()->items[index];
    application.currentProposalID = proposal->id;
    currentProposal = proposal;
    view.edtFilterClassType->SetText(proposal->classIdentifierFilter);
    filterItems = rtl::SplitCommaText(proposal->classIdentifierFilter);
    ShowProposalFundingSource();
    CompleteProposalUpdate();
}

void TControllerProposalNew::ShowProposalFundingSource() {
    if (!proposalDTOs) return;
    // The proposal's own funding source, the picker's prompt when it has none: showing a
    // proposal stores no source; only one the user picks is stored.
    proposalDTOs->fundingSourceName = currentProposal ? currentProposal->selectedFundingSourceName : QString();
    RefillFundingSources();
}

void TControllerProposalNew::DoPreviousProposal() {
    if (!measureEngine || !measureEngine->GetProposals()) return;
    const int i = ProposalPosition(application.currentProposalID);
    if (i < 1) return;
    SwitchToProposal(i - 1);
}

void TControllerProposalNew::DoNextProposal() {
    if (!measureEngine || !measureEngine->GetProposals()) return;
    // The last valid index is n - 1, so with three proposals a position of 2 ends here and 1 moves
    // on to 2.
    const int n = measureEngine->GetProposals()->items.Count();
    const int i = ProposalPosition(application.currentProposalID);
    if (i >= n - 1) return;
    SwitchToProposal(i + 1);
}

// Adds a proposal and makes it current. Edits are written back first, while currentProposal still
// names the old one; otherwise they would be lost or land in the new proposal.
void TControllerProposalNew::DoAddProposal() {
    if (!measureEngine || !measureEngine->GetProposals() || isFileNotReadable) return;
    EngineLock lock(*this);
    UpdateMeasureEngine();
    Proposals& proposals = *measureEngine->GetProposals();
    const auto taken = [&](const QString& title) {
        for (const Proposal* proposal : proposals.items)
            if (proposal && proposal->title == title) return true;
        return false;
    };
    // Finds the lowest free number by title. With "Proposal 1" and "Proposal 3" present the new
    // one becomes "Proposal 2". Renamed proposals do not block a number.
    int k = 1;
    while (taken(rtl::Format(QStringLiteral("Proposal %d"), {k}))) ++k;
    application.currentProposalID = measureEngine->AddProposal(rtl::Format(QStringLiteral("Proposal %d"), {k}), QString());
    measureEngine->UseAllFirstOptionsInProposal(application.currentProposalID);
    currentProposal = measureEngine->GetProposal(application.currentProposalID);
    ShowProposalFundingSource();
    // The count is taken after the addition, so count - 1 is the new proposal, given that
    // AddProposal appends, and count - 2 the one before it, whose costs and pricing are copied.
    // With three proposals afterwards, index 1 is copied to index 2. A sole proposal has nothing
    // to copy from.
    const int count = proposals.items.Count();
    if (count > 1) {
        measureEngine->CopyProposalCostAndPricing(proposals.items[count - 2]->id, application.currentProposalID);
        measureEngine->UpdateFile();
        application.SaveAnchor();
    }
    CompleteProposalUpdate();
}

void TControllerProposalNew::DoDeleteProposal() {
    if (!measureEngine || !measureEngine->GetProposals()) return;
    // The last proposal cannot be deleted, as the workspace needs one to show.
    if (measureEngine->GetProposals()->items.Count() <= 1) {
        ui::Dialogs::ShowMessage(QString::fromLatin1(kCannotDelete));
        return;
    }
    ui::Dialogs::MessageDlg(QString::fromLatin1(kDeleteQuestion), ui::MsgDlgType::Confirmation, ui::mbYesNo, ui::mbYes,
                            [this](ui::TModalResult result) {
                                // The screen may have been left while the question waited.
                                if (result != ui::mrYes || !measureEngine || !currentProposal) return;
                                EngineLock lock(*this);
                                measureEngine->DeleteProposal(currentProposal->id);
                                Proposals* proposals = measureEngine->GetProposals();
                                // currentProposal pointed at the deleted entry, so it is replaced
                                // straight away, together with the stored id. The first remaining
                                // proposal becomes the current one, and both are emptied when none
                                // is left.
                                currentProposal = proposals->items.Count() > 0 ? proposals->items[0] : nullptr;
                                application.currentProposalID = currentProposal ? currentProposal->id : QString();
                                // The deleted proposal's funding source is not the one shown now.
                                ShowProposalFundingSource();
                                UpdateMeasureEngine();
                                CompleteProposalUpdate();
                            });
}

// Does nothing when the building screen is not registered, because PresentView needs a registered
// view.
void TControllerProposalNew::DoEditUtilities() {
    if (application.PresentationController().IsRegistered(TViewEnum::BuildingInfo))
        application.PresentationController().PresentView(TViewEnum::BuildingInfo);
}

void TControllerProposalNew::DoBack() {
    // Frees the port before the way back starts. The FreeServer calls made while leaving then
    // return at once.
    FreeServer();
    application.PresentationController().BackWithWaitMessage(QString::fromLatin1(kWaitMessage));
}

// ---- leaving -----------------------------------------------------------------------------------------------

void TControllerProposalNew::BeforeLeaveView() {
    TViewControllerBaseImpl::BeforeLeaveView();
    StoreLeave(false);
}

// Ends the visit: stop the page, store the price method, write back and withdraw the model, then
// free the server. The flag for quitting makes no difference to what is stored.
bool TControllerProposalNew::StoreLeave(bool quitting) {
    (void)quitting;
    if (webCostAndSavings) webCostAndSavings->Stop();
    // Documents the report page sends from now on find no workspace to take them.
    application.OnSignableDocumentReceived = nullptr;
    for (const auto& waiting : waitingDocuments)
        LogMessage(ltExcept, QStringLiteral("Proposal workspace: left with document %1 from the report page not shown")
                                 .arg(waiting.first));
    waitingDocuments.clear();
    if (TKOSettings* settings = application.StartupObject().Settings())
        settings->SetApplyPriceMethod(view.cbMarginSelector->ItemIndex());
    {
        // The last write-back and the withdrawal under one hold of the model's lock: a
        // request that took the model before finished first and is saved; one after
        // finds it withdrawn and answers as for no model.
        EngineLock lock(*this);
        if (!isFileNotReadable) {
            UpdateMeasureEngine();
            // Calculated on what is written back, so the stored results follow the
            // edits made since the last calculation.
            CalculateCostAndSavings();
            // Comes after the recalculation, because SaveJSON stores the results from the engine's
            // current projections.
            SaveJSON();
        }
        application.SaveAnchor();
        application.PublishRESTData(nullptr);
    }
    // Done after the lock has been released. A request waiting for the lock can then still finish;
    // stopping the server under the lock could leave both sides waiting for each other.
    FreeServer();
    return true;
}

// Drops the state of the visit. The timer is stopped first, so no delayed refresh runs on the
// empty workspace. With engine and rows gone, the methods that test for them return early, and an
// EngineLock finds no model and does nothing.
void TControllerProposalNew::AfterLeaveView() {
    TViewControllerBaseImpl::AfterLeaveView();
    view.cbFundingSource->OnChange = nullptr;
    view.cbFundingSource->Items().Clear();
    if (deferTimer) deferTimer->SetEnabled(false);
    proposalDTOs.reset();
    proposalOptionItems.reset();
    fundingSourceHelper.reset();
    reportHelper.reset();
    restModel.reset();
    measureEngine.reset();
    FreeServer();
    currentProposal = nullptr;
    isFileNotReadable = false;
}

// ---- the view model -------------------------------------------------------------------------------------------

QHash<QString, QString> TControllerProposalNew::AreaNames() const {
    // Maps area ids to names for the area rows. Areas without an id are left out, and when two
    // areas share an id the first one's name is kept.
    QHash<QString, QString> names;
    if (const TIBF_File* file = application.CurrentFile())
        for (TIBF_Area* area : *file->Areas())
            if (area->CompareID().HasValue()) {
                const QString id = area->CompareID().Value().ToString();
                if (!names.contains(id)) names.insert(id, area->Name());
            }
    return names;
}

// Rebuilds the item rows and the option collections per area for the current proposal; without one
// it passes an empty id.
void TControllerProposalNew::InitializeViewModelProposedItemCost() {
    if (!measureEngine || !proposalDTOs) return;
    EngineLock lock(*this);
    const QString proposalID = currentProposal ? currentProposal->id : QString();
    std::unique_ptr<TFileItemsAndOptionsForProposal> fileItems =
        measureEngine->CollectItemsAndReplacementOptionsForFile(true, proposalID, true);
    proposalDTOs->BuildItemRows(*fileItems);
    // The previous collection is replaced only after the rows have been built from the new one, so
    // rows that refer to a collection do not outlive it.
    proposalOptionItems = std::move(fileItems);

    // Every area that is not deleted, the measures read once for all of them.
    QStringList areaIDs;
    if (const TIBF_File* file = application.CurrentFile())
        for (TIBF_Area* area : *file->Areas())
            if (IsAreaNotDeleted(area) && area->CompareID().HasValue()) areaIDs << area->CompareID().Value().ToString();
    proposalDTOs->SetAreaCollections(
        measureEngine->CollectItemsAndReplacementOptionsForAreas(areaIDs, true, proposalID, QString()));
    // Comes last, since it needs the rows and the area collections set above.
    proposalDTOs->CreateAreaCollectionByRow(AreaNames());
}

void TControllerProposalNew::InitializeViewModelAdditionalIncentivesAndCosts() {
    if (!proposalDTOs) return;
    // Both lists are emptied before the check for a proposal, so without one the grids show no
    // entries left over from the last.
    proposalDTOs->additionalCostDTO.clear();
    proposalDTOs->additionalIncentiveDTO.clear();
    if (!currentProposal) return;
    for (const AdditionalCostItem* item : currentProposal->additionalCosts) {
        if (frames::NullEntry(item, QStringLiteral("Proposal: additional costs"))) continue;
        auto row = std::make_unique<TAdditionalCostDTO>();
        row->costTypeName = item->title;
        row->cost = item->cost;
        row->proposalID = currentProposal->id;
        // The ids of the proposal and the entry lead from a row back to the item it was copied
        // from; the row itself is a copy, and changing it does not change the proposal.
        row->itemID = item->id;
        proposalDTOs->additionalCostDTO.push_back(std::move(row));
    }
    for (const ManualIncentive* item : currentProposal->additionalProposalIncentives) {
        if (frames::NullEntry(item, QStringLiteral("Proposal: additional incentives"))) continue;
        auto row = std::make_unique<TAdditionalIncentiveDTO>();
        row->costTypeName = item->title;
        row->cost = item->amount;
        row->proposalID = currentProposal->id;
        row->itemID = item->id;
        proposalDTOs->additionalIncentiveDTO.push_back(std::move(row));
    }
}

void TControllerProposalNew::FillAdditionalIncentivesAndCosts() {
    // The rows of the other cost and savings grids: the entries and one row for adding.
    if (!proposalDTOs) return;
    // Three entries give four rows and an empty list gives one, so the row for adding sits at the
    // index equal to the number of entries.
    view.sgAdditionalCosts->SetRowCount(int(proposalDTOs->additionalCostDTO.size()) + 1);
    view.sgAdditionalSavings->SetRowCount(int(proposalDTOs->additionalIncentiveDTO.size()) + 1);
}
