// The proposal workspace driven through the window: entry on files of every kind
// (clean-up of old proposals, the proposal shown, report-only mode, the startup modes,
// the dynamic configuration, the tax default), the proposal bar (paging, adding,
// deleting), the view model on the real engine, what leaving saves, null entries of
// the stored lists, and a file whose documents do not read.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "documents/ProposalResults.h"
#include "documents/SignableDocuments.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "platform/json/JsonBinding.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/ListBox.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/engine/proposal/support/ServerForm.h"
#include "tests/screens/proposal/support/DayWorkspace.h"
#include "tests/screens/proposal/support/ProposalFixture.h"
#include "tests/support/FakeItemHooks.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <iterator>


using namespace proposaltest;

namespace {

using C = TControllerProposalNew;

// A lamp in two rooms with two replacements and an added sensor, and a fan.
const std::vector<AreaSpec> kAreas = {
    {QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}, {QStringLiteral("Fan"), QStringLiteral("Fans")}}},
    {QStringLiteral("Hall"), {{QStringLiteral("Lamp")}}},
};
const std::vector<OptionSpec> kOptions = {
    {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {100, 40, 0, 0, 0, 0}},
    {QStringLiteral("T-CFL"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("CFL Lamp"),
     QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {80, 40, 0, 0, 0, 0}},
    {QStringLiteral("T-FAN"), QStringLiteral("exchange"), QStringLiteral("Fan"), QStringLiteral("EC Fan"),
     QStringLiteral("Fans"), {{QStringLiteral("Kitchen"), 1}}, {300, 100, 0, 0, 0, 0}},
};

class Workspace : public ProposalFixture {
protected:
    TIBF_File* SiteAssessment() { return MakeFile(0, kAreas, kOptions); }
    QString Title() const { return View()->lblTitle->GetText(); }
    QString Position() const { return View()->lblSubTitle->GetText(); }
};

TEST_F(Workspace, ASiteAssessmentWithoutProposalsGetsProposalOneWithTheFirstOptionsUsed) {
    TIBF_File* file = SiteAssessment();
    Enter(file);
    ASSERT_EQ(Current(), TViewEnum::EditProposalNew);
    EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Proposals"));
    EXPECT_EQ(Title(), QStringLiteral("Proposal 1"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 1 proposals"));
    EXPECT_FALSE(View()->btnPreviousProposal->Enabled());
    EXPECT_FALSE(View()->btnNextProposal->Enabled());
    EXPECT_TRUE(View()->Layout6->Visible());
    EXPECT_EQ(View()->tcProposalView->TabPosition(), ui::TabPosition::Top);
    // The first option of every item is used; the alternative is not.
    EXPECT_EQ(Column(C::colPiProposedItem), QStringList({"LED Lamp", "(optional) CFL Lamp", "EC Fan"}));
    EXPECT_EQ(Column(C::colPiCheckbox), QStringList({"2", "", "2"}));
    EXPECT_EQ(Column(C::colPiQty), QStringList({"2", "2", "1"}));
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $0.00 | $0.00 | $0.00 | $0.00 | $100.00 | $40.00 | $140.00"));
    Screenshot(QStringLiteral("proposal_first_entry"));
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Proposal 1"}));
}

TEST_F(Workspace, EveryOtherFileKindOpensInReportOnlyMode) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    for (const int kind : {1, 2, 4, 5, 8, 12}) {
        SCOPED_TRACE(kind);
        TIBF_File* file = MakeFile(kind, kAreas, kOptions);
        Enter(file);
        EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Report"));
        EXPECT_FALSE(View()->Layout6->Visible());
        EXPECT_EQ(View()->tcProposalView->TabPosition(), ui::TabPosition::None);
        EXPECT_EQ(View()->tcProposalView->ActiveTab(), View()->tabCostSavingAnalysis);
        // The report is loaded from its file.
        ASSERT_NE(ReportView(), nullptr);
        EXPECT_TRUE(ReportView()->loads.last().endsWith(QStringLiteral("HTMLTemp/tempReport.html")));
        Leave();
    }
    // A site assessment shows the bar and the tab headers again.
    Enter(MakeFile(0, kAreas, kOptions));
    EXPECT_TRUE(View()->Layout6->Visible());
    EXPECT_EQ(View()->tcProposalView->TabPosition(), ui::TabPosition::Top);
    EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Proposals"));
    Screenshot(QStringLiteral("proposal_site_assessment_after_report"));
    Leave();
}

TEST_F(Workspace, ScreenshotOfTheReportOnlyHeader) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<html><body>Savings</body></html>")}});
    Enter(MakeFile(5, kAreas, kOptions));
    Screenshot(QStringLiteral("proposal_report_only"));
    Leave();
}

TEST_F(Workspace, AStoredProposalIdThatIsGoneFallsBackToTheFirstProposal) {
    TIBF_File* file = SiteAssessment();
    WithEngine(file, [](TMeasuresEngine& engine) {
        engine.AddProposal(QStringLiteral("Basic"), QString());
        engine.AddProposal(QStringLiteral("Premium"), QString());
    });
    app->currentProposalID = QStringLiteral("{00000000-0000-0000-0000-0000000000AA}");
    Enter(file);
    EXPECT_EQ(Title(), QStringLiteral("Basic"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 2 proposals"));
    EXPECT_FALSE(View()->btnPreviousProposal->Enabled());
    EXPECT_TRUE(View()->btnNextProposal->Enabled());
    // The proposal shown is remembered for the next visit.
    Tap(View()->btnNextProposal);
    EXPECT_EQ(Title(), QStringLiteral("Premium"));
    Leave();
    Enter(file);
    EXPECT_EQ(Title(), QStringLiteral("Premium"));
    EXPECT_EQ(Position(), QStringLiteral("2 of 2 proposals"));
    Leave();
}

TEST_F(Workspace, ProposalsHoldingOtherThanProposalMeasuresGoOnEntryWithoutAMessage) {
    TIBF_File* file = SiteAssessment();
    WithEngine(file, [](TMeasuresEngine& engine) {
        engine.AddProposal(QStringLiteral("Kept"), QString());
        const QString old = engine.AddProposal(QStringLiteral("Old"), QString());
        // A proposal listing a collector measure itself.
        engine.AddMeasureToProposal(old, QStringLiteral("M-1"));
    });
    Enter(file);
    EXPECT_EQ(Title(), QStringLiteral("Kept"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 1 proposals"));
    EXPECT_TRUE(dialogs.Records().empty());
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Kept"}));
}

// Null entries of the stored lists (a proposal, a measure, a transformation, an
// additional cost) are passed over, logged: the bar pages through the proposals
// there are, and leaving stores them.
TEST_F(Workspace, NullEntriesOfTheStoredListsArePassedOver) {
    TIBF_File* file = SiteAssessment();
    WithEngine(file, [](TMeasuresEngine& engine) {
        engine.AddProposal(QStringLiteral("Basic"), QString());
        const QString premium = engine.AddProposal(QStringLiteral("Premium"), QString());
        engine.GetProposal(premium)->additionalCosts.Add(nullptr);
        engine.GetProposals()->items.Insert(0, nullptr);
        engine.GetMeasures()->items.Add(nullptr);
        for (Measure* measure : engine.GetMeasures()->items)
            if (measure) measure->transformations.Add(nullptr);
    });
    testsupport::LogCapture log;
    Enter(file);
    EXPECT_EQ(Title(), QStringLiteral("Basic"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 2 proposals"));
    EXPECT_FALSE(log.LinesWith(QStringLiteral("Proposal: proposals of the file: a null entry is skipped")).isEmpty());
    Tap(View()->btnNextProposal);
    EXPECT_EQ(Title(), QStringLiteral("Premium"));
    EXPECT_EQ(Position(), QStringLiteral("2 of 2 proposals"));
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Basic", "Premium"}));
}

TEST_F(Workspace, TheProposalBarPagesAddsAndDeletes) {
    TIBF_File* file = SiteAssessment();
    WithEngine(file, [](TMeasuresEngine& engine) {
        engine.AddProposal(QStringLiteral("Proposal 1"), QString());
        const QString third = engine.AddProposal(QStringLiteral("Proposal 3"), QString());
        // The last proposal's prices are what a new one starts with.
        for (const Measure* measure : engine.GetMeasuresForProposal(third))
            for (TransformationV1* t : measure->transformations) {
                t->actionV1->unitItemPrice = 150;
                t->actionV1->unitInstallationPrice = 60;
            }
    });
    Enter(file);
    EXPECT_EQ(Title(), QStringLiteral("Proposal 1"));
    Tap(View()->btnPreviousProposal);  // on the first: nothing
    EXPECT_EQ(Title(), QStringLiteral("Proposal 1"));
    Tap(View()->btnNextProposal);
    EXPECT_EQ(Title(), QStringLiteral("Proposal 3"));
    EXPECT_EQ(Position(), QStringLiteral("2 of 2 proposals"));
    EXPECT_FALSE(View()->btnNextProposal->Enabled());
    Ctl().DoNextProposal();  // on the last: nothing
    EXPECT_EQ(Title(), QStringLiteral("Proposal 3"));

    Tap(View()->btnAddProposal);
    EXPECT_EQ(Title(), QStringLiteral("Proposal 2"));
    EXPECT_EQ(Position(), QStringLiteral("3 of 3 proposals"));
    // The tapped button has the focus, without a focus frame.
    EXPECT_TRUE(View()->btnAddProposal->IsFocused());
    EXPECT_FALSE(View()->btnAddProposal->FocusRingShown());
    Screenshot(QStringLiteral("proposal_add_tapped"));
    EXPECT_EQ(RowText(0), QStringLiteral("LED Lamp | 2 | $150.00 | $60.00 | $0.00 | $210.00 | $100.00 | $40.00 | $140.00"));
    EXPECT_EQ(ProposalTitles(file), QStringList({"Proposal 1", "Proposal 3", "Proposal 2"})) << "saved at once";

    // Deleting asks first; No keeps it.
    dialogs.Script({ui::mrNo});
    Tap(View()->btnDeleteProposal);
    Drain();
    EXPECT_EQ(LastDialog(), QStringLiteral("Do you want to delete the current Proposal?"));
    EXPECT_EQ(dialogs.Records().back().defaultButton, ui::mbYes);
    EXPECT_EQ(Position(), QStringLiteral("3 of 3 proposals"));
    dialogs.Script({ui::mrYes});
    Tap(View()->btnDeleteProposal);
    Drain();
    EXPECT_EQ(Title(), QStringLiteral("Proposal 1"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 2 proposals"));
    // Deleting the first of two leaves the other one current.
    dialogs.Script({ui::mrYes});
    Tap(View()->btnDeleteProposal);
    Drain();
    EXPECT_EQ(Title(), QStringLiteral("Proposal 3"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 1 proposals"));
    // The only one cannot go.
    Tap(View()->btnDeleteProposal);
    Drain();
    EXPECT_EQ(LastDialog(), QStringLiteral("Could not delete proposal. There must be at least one proposal"));
    EXPECT_EQ(Position(), QStringLiteral("1 of 1 proposals"));
    Leave();
    EXPECT_EQ(ProposalTitles(file), QStringList({"Proposal 3"}));
}

TEST_F(Workspace, TheStartupModesLoadAndShowTheReports) {
    MakeProgram({}, {{QStringLiteral("Savings"), QStringLiteral("<p>Savings</p>")},
                     {QStringLiteral("Details"), QStringLiteral("<p>Details</p>")}});
    TIBF_File* file = SiteAssessment();
    struct Case {
        TProposalViewStartupMode mode;
        const char* report;
        bool analysisTab;
        const char* page;  // the page of the report loaded; empty: none
    };
    const Case cases[] = {
        {TProposalViewStartupMode::pvsDefault, "", false, "<p>Savings</p>"},
        {TProposalViewStartupMode::pvsReport, "", true, "<p>Savings</p>"},
        {TProposalViewStartupMode::pvsSpecificReport, "Details", true, "<p>Details</p>"},
        {TProposalViewStartupMode::pvsSpecificReport, "Missing", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        app->currentProposalViewStartupMode = c.mode;
        app->currentProposalViewStartupReport = QString::fromLatin1(c.report);
        const int loadsBefore = int(ReportView()->loads.size());
        Enter(file);
        EXPECT_EQ(View()->tcProposalView->ActiveTab() == View()->tabCostSavingAnalysis, c.analysisTab);
        const QStringList loads = ReportView()->loads.mid(loadsBefore);
        if (*c.page) {
            ASSERT_FALSE(loads.isEmpty());
            QFile page(loads.last());
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            EXPECT_EQ(page.readAll(), QByteArray(c.page));
        } else {
            EXPECT_TRUE(loads.isEmpty()) << loads.join(',').toStdString();
        }
        EXPECT_EQ(View()->cbReports->Items().Count(), 2);
        // The next visit starts on the item tab again.
        View()->tcProposalView->SetActiveTab(View()->tabProposedItemCost);
        Leave();
    }
}

TEST_F(Workspace, TheDynamicConfigurationHidesRenamesAndSimplifies) {
    TIBF_File* plain = SiteAssessment();
    TIBF_File* configured = MakeFile(0, kAreas, kOptions, [](testsupport::FileBuilder& builder) {
        builder.DynamicUI([](JSONDynamicUIConfiguration& c) {
            c.isProposalCostSavingTabHidden = true;
            c.isAddDeleteProposalHeaderHidden = true;
            c.proposalOtherTabText = QStringLiteral("Extras");
        });
    });
    TIBF_File* simple = MakeFile(0, kAreas, kOptions, [](testsupport::FileBuilder& builder) {
        builder.DynamicUI([](JSONDynamicUIConfiguration& c) {
            c.isProposalItemTabSimple = true;
            c.isProposalOtherTabHidden = false;
            c.isProposalCostSavingTabHidden = true;  // the simple tab shows it all the same
            c.isAddDeleteProposalHeaderHidden = true;
        });
    });
    Enter(configured);
    EXPECT_FALSE(View()->tabCostSavingAnalysis->TabVisible());
    EXPECT_FALSE(View()->Rectangle1->Visible());
    EXPECT_EQ(View()->tabOtherCostSavings->GetText(), QStringLiteral("Extras"));
    Leave();

    Enter(simple);
    ui::Grid* grid = View()->sgProposedItems;
    EXPECT_EQ(View()->tabProposedItemCost->GetText(), QStringLiteral("Proposals"));
    EXPECT_FALSE(View()->tabOtherCostSavings->TabVisible());
    EXPECT_TRUE(View()->tabCostSavingAnalysis->TabVisible());
    EXPECT_TRUE(View()->Rectangle1->Visible());
    EXPECT_FALSE(View()->btnEditPrice->Visible());
    EXPECT_FALSE(View()->lblPrice->Visible());
    EXPECT_EQ(grid->Columns(C::colPiProposedItem)->Width(), 600);
    for (int col = C::colPiPriceMaterial; col <= C::colPiCostTotal; ++col) {
        EXPECT_EQ(grid->Columns(col)->Width(), 0) << col;
        EXPECT_TRUE(grid->Columns(col)->Header().isEmpty()) << col;
    }
    EXPECT_EQ(Column(C::colPiProposedItem), QStringList({"LED Lamp", "(optional) CFL Lamp", "EC Fan"}));
    // A tap on a name opens no dialog; it refreshes the report later.
    TapCell(C::colPiProposedItem, 0);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_TRUE(Settle());
    Screenshot(QStringLiteral("proposal_simple_item_tab"));
    Leave();

    // A file without configuration shows the frame as designed.
    Enter(plain);
    EXPECT_TRUE(View()->tabOtherCostSavings->TabVisible());
    EXPECT_TRUE(View()->tabCostSavingAnalysis->TabVisible());
    EXPECT_EQ(View()->tabProposedItemCost->GetText(), QStringLiteral("Proposed Item Cost"));
    EXPECT_EQ(View()->tabOtherCostSavings->GetText(), QStringLiteral("Other Cost / Savings"));
    EXPECT_GT(grid->Columns(C::colPiPriceMaterial)->Width(), 0);
    EXPECT_TRUE(View()->btnEditPrice->Visible());
    Leave();
}

TEST_F(Workspace, TheTaxDefaultComesFromTheExpressionElseThePlainTax) {
    struct Case {
        const char* name;
        rtl::Nullable<double> tax;
        QString expression;
        const char* shown;
        bool logged;
    };
    const Case cases[] = {
        {"plain tax", 6.25, QString(), "6.25", false},
        {"no tax", {}, QString(), "0", false},
        {"expression", 6.25,
         QStringLiteral(R"({"_operator":"+","_operand1":{"_type":"literal","_literal":"5"},)"
                        R"("_operand2":{"_type":"literal","_literal":"3.5"}})"),
         "8.5", false},
        {"error result", 6.25, QStringLiteral(R"({"_operator":"no such operator"})"), "6.25", false},
        {"not json", 6.25, QStringLiteral("eight"), "6.25", true},
        {"not an object", 6.25, QStringLiteral("[1,2]"), "6.25", true},
    };
    StartSignedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture log;
        program = nullptr;
        MakeProgram({}, {}, c.tax, c.expression);
        TIBF_File* file = MakeFile(0, kAreas, kOptions);
        Enter(file);
        EXPECT_EQ(View()->edtTax->GetText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(!log.LinesWith(QStringLiteral("the tax expression of program")).isEmpty(), c.logged);
        Leave();
    }
}

TEST_F(Workspace, TheRefreshRunsTheCalculationHookOnEveryItemAndEveryNewItem) {
    std::vector<OptionSpec> options = kOptions;
    // A collector transformation without area targets: evaluated as not deleted.
    options.push_back({QStringLiteral("T-SENSOR"), QStringLiteral("add"), QString(), QStringLiteral("Sensor"),
                       QStringLiteral("Controls"), {}, {}});
    TIBF_File* file = MakeFile(0, kAreas, options);
    FakeItemHooks hooks;
    app->SetItemHooks(&hooks);
    struct Restore {
        TKOApplication& app;
        ~Restore() { app.SetItemHooks(nullptr); }
    } restore{*app};
    testsupport::LogCapture log;
    Enter(file);
    int existing = 0;
    QStringList transformations;
    for (const FakeItemHooks::TCall& call : hooks.calls) {
        ASSERT_EQ(call.hook, FakeItemHooks::THook::ProposalCalculation);
        EXPECT_EQ(call.file, file);
        if (call.area) ++existing;
        else if (call.transformation) transformations << call.transformation->id;
    }
    EXPECT_EQ(existing, 3) << "the lamp twice and the fan";
    EXPECT_TRUE(transformations.contains(QStringLiteral("T-SENSOR")));
    EXPECT_EQ(transformations.count(QStringLiteral("T-LED")), 1) << "collector measures only";
    EXPECT_EQ(log.LinesWith(QStringLiteral("has no area targets; evaluated as not deleted")).size(), 1);
    Leave();
}

// A calculation hook that reports a property of a new item it set to the value the
// item held leaves the item's text as the file holds it; one that changes the item
// writes it back.
TEST_F(Workspace, TheRefreshWritesANewItemBackOnlyWhenTheHookChangedIt) {
    const struct {
        const char* what;
        FakeItemHooks::TReply reply;
        bool kept;
    } cases[] = {
        {"reported at its value", {{}, {QStringLiteral("Name")}}, true},
        {"changed", {{{QStringLiteral("Name"), meta::TValue(QStringLiteral("LED Lamp (rated)"))}}, {}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIBF_File* file = SiteAssessment();
        const auto newItemText = [&] {
            TMeasuresEngine engine;
            engine.SetFile(file);
            return engine.GetTransformation(QStringLiteral("M-1"), QStringLiteral("T-LED"))->actionV1->jsonObject;
        };
        const QString stored = newItemText();
        FakeItemHooks hooks;
        hooks.SetReply(FakeItemHooks::THook::ProposalCalculation, c.reply);
        app->SetItemHooks(&hooks);
        struct Restore {
            TKOApplication& app;
            ~Restore() { app.SetItemHooks(nullptr); }
        } restore{*app};
        Enter(file);
        Leave();
        EXPECT_EQ(newItemText() == stored, c.kept);
        const std::unique_ptr<TIBF_AreaItem> item = TDeSerializeStringToAreaItem::DeSerializeStringToAreaItem(newItemText());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), c.kept ? QStringLiteral("LED Lamp") : QStringLiteral("LED Lamp (rated)"));
    }
}

// ---- the fake server's day: a measure recommended in the item list ----------------------------------

// Measures recommended in the item list one after the other, the workspace entered
// after each: the rows the proposal's funding source ("Utility Rebate") prices are
// filed at its prices on entry, before any edit, so the grid, the report server's
// projections, the stored proposal and its stored results (read through a second
// object manager) carry the same prices and the same funding source's incentive.
TEST_F(DayWorkspace, ARecommendedMeasureIsFiledAtTheFundingSourcesPricesWhenTheWorkspaceIsEntered) {
    struct Case {
        const char* area;
        const char* caption;
        bool addMeasure;  // through "Add Measure" (the search the file's funding sources filter)
        int grouping;     // the grid's grouping on entry
        double priceMaterial, priceLabor;
    };
    const Case cases[] = {
        {"Kitchen", "Occupancy Sensor Ceiling", false, 0, 110, 90},
        {"Sales Floor", "LED Tube 4ft 15W", true, 0, 13.25, 12},
        {"Storage", "LED High Bay 150W", true, 1, 289, 120},
        {"Roof", "RTU 10 Ton SEER 16", true, 0, 0, 0},  // priced by the other source only
    };
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    double materialPrices = 6 * 14.5;  // the kitchen's LED tubes
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QString caption = QString::fromLatin1(c.caption);
        SCOPED_TRACE(c.caption);
        ASSERT_NO_FATAL_FAILURE(OpenItemList());
        ASSERT_NO_FATAL_FAILURE(RecommendInArea(QString::fromLatin1(c.area), caption, c.addMeasure));
        ASSERT_NO_FATAL_FAILURE(LeaveItemList());
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        ASSERT_EQ(int(Ctl().proposalDTOs->grouping), c.grouping);
        const QString proposalID = Ctl().currentProposal->id;
        materialPrices += c.priceMaterial;

        const ItemFigures grid = GridFigures(caption);
        EXPECT_EQ(grid.priceMaterial, c.priceMaterial);
        EXPECT_EQ(grid.priceLabor, c.priceLabor);
        const std::unique_ptr<ProposalResultProjections> report = ReportProjections();
        const std::unique_ptr<ProposalResultProjections> stored = StoredResults(proposalID);
        ASSERT_NE(stored, nullptr);
        const ItemFigures filed = StoredProposalItem(proposalID, caption);
        for (const auto& [where, figures] : {std::pair("report", ProjectedFigures(report.get(), caption)),
                                             std::pair("stored results", ProjectedFigures(stored.get(), caption)),
                                             std::pair("stored proposal", filed)}) {
            SCOPED_TRACE(where);
            EXPECT_EQ(figures.priceMaterial, c.priceMaterial);
            EXPECT_EQ(figures.priceLabor, c.priceLabor);
        }
        const double incentive = FundingSourceIncentive(report.get());
        EXPECT_NEAR(incentive, 0.3 * materialPrices, 1e-9);
        EXPECT_NEAR(FundingSourceIncentive(stored.get()), incentive, 1e-9);
        EXPECT_EQ(Label(), rtl::Format(QStringLiteral("%m"), {rtl::Variant(incentive)}));
        if (i == 0) Screenshot(QStringLiteral("proposal_day_recommended_sensor"));
        // The next entry in the next case's grouping.
        if (i + 1 < std::size(cases) && cases[i + 1].grouping != c.grouping) Pick(View()->cbGrouping, cases[i + 1].grouping);
        Leave();
    }
    // Entering again with nothing changed leaves the stored proposals and results as
    // they are.
    const QStringList before = StoredProposalsAndResults();
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    EXPECT_EQ(StoredProposalsAndResults(), before);
    Leave();
}

void ExpectMarksAsBefore(const StoredMarks& now, const StoredMarks& before) {
    EXPECT_EQ(now.modified, before.modified);
    EXPECT_EQ(now.lastModifiedDate, before.lastModifiedDate);
    EXPECT_EQ(now.history, before.history);
    EXPECT_EQ(now.measures, before.measures);
    EXPECT_EQ(now.proposals, before.proposals);
    EXPECT_EQ(now.results, before.results);
}

// The new items' texts of a measures document, measure by measure.
QStringList NewItemTexts(const QString& measures) {
    QStringList texts;
    const std::unique_ptr<TMeasures> document = ReadMeasuresDocument(measures);
    for (const Measure* measure : document->items)
        for (const TransformationV1* t : measure->transformations)
            if (t->actionV1) texts << t->actionV1->jsonObject;
    return texts;
}

// A visit that only looks writes nothing and stamps nothing. The file arrives without
// proposal results: the first visit stores them, which stamps it, and keeps the texts
// its measures and proposals came with (the server's number forms). After the modified
// mark is cleared, as an upload clears it, a second and a third visit leave the mark,
// the date and the stage history a synchronisation uploads by and the documents the
// workspace writes as they were (read through a second object manager; each visit a
// minute later, so a stamp would show). A tap on a usage check mark still stamps the
// file when it is left.
TEST_F(DayWorkspace, VisitsThatChangeNothingStampNothingAndAnEditStampsTheFile) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    const StoredMarks arrived = StoredSiteAssessmentMarks();
    ASSERT_TRUE(arrived.results.isEmpty());
    LaterByAMinute();
    const QString firstStart = rtl::DateTimeToIso(rtl::NowUtc());
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    Leave();
    const QString firstEnd = rtl::DateTimeToIso(rtl::NowUtc());
    const StoredMarks first = StoredSiteAssessmentMarks();
    ASSERT_EQ(NewItemTexts(arrived.measures).size(), 2);  // the measure's and the proposal's copy
    EXPECT_EQ(first.measures, arrived.measures);
    EXPECT_EQ(first.proposals, arrived.proposals);
    EXPECT_FALSE(first.results.isEmpty());
    EXPECT_TRUE(first.modified);
    EXPECT_GE(first.lastModifiedDate, firstStart);
    EXPECT_LE(first.lastModifiedDate, firstEnd);
    EXPECT_NE(first.history, arrived.history);
    ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
    const StoredMarks looked = StoredSiteAssessmentMarks();
    ASSERT_FALSE(looked.modified);
    for (int visit = 2; visit <= 3; ++visit) {
        SCOPED_TRACE(visit);
        LaterByAMinute();
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        Leave();
        ExpectMarksAsBefore(StoredSiteAssessmentMarks(), looked);
    }

    const QString start = rtl::DateTimeToIso(rtl::NowUtc());
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    const qsizetype row = Column(C::colPiProposedItem).indexOf(QStringLiteral("LED Tube 4ft 18W"));
    ASSERT_GE(row, 0);
    TapCell(C::colPiCheckbox, int(row));
    Leave();
    const QString end = rtl::DateTimeToIso(rtl::NowUtc());
    const StoredMarks edited = StoredSiteAssessmentMarks();
    EXPECT_TRUE(edited.modified);
    EXPECT_GE(edited.lastModifiedDate, start);
    EXPECT_LE(edited.lastModifiedDate, end);
    EXPECT_NE(edited.history, looked.history);
    EXPECT_NE(edited.measures, looked.measures);
    EXPECT_NE(edited.proposals, looked.proposals);
}

// Showing a proposal writes nothing. The bakery gets a second proposal, which has no
// funding source of its own (the picker shows its prompt, as for every new one) and a
// margin applied. After a new start the workspace opens on "Lighting Upgrade" and is
// paged to the second proposal, back and to it again, then left: the second shows the
// picker's prompt and its prices and results as stored, the first its own source, and
// the store holds the same bytes and rows as before the visit (a minute later, so a
// stamp would show). A funding source the user picks on it is stored, and only there.
TEST_F(DayWorkspace, PagingThroughTheProposalsShowsEachAsStoredAndWritesNothing) {
    const QString led = QStringLiteral("LED Tube 4ft 18W");
    // The price editor stays open from one visit to the next.
    const auto OpenPriceEditor = [this] {
        if (!View()->layPopupPriceEditor->Visible()) Tap(View()->btnEditPrice);
        ASSERT_TRUE(View()->layPopupPriceEditor->Visible());
    };
    ASSERT_NO_FATAL_FAILURE(EnterTheSiteAssessment());
    const QString first = Ctl().currentProposal->id;
    ASSERT_EQ(View()->cbFundingSource->SelectedText(), QStringLiteral("Utility Rebate"));
    Tap(View()->btnAddProposal);
    Drain();
    const QString second = Ctl().currentProposal->id;
    ASSERT_NE(second, first);
    EXPECT_EQ(View()->cbFundingSource->ItemIndex(), -1);
    EXPECT_TRUE(View()->lblFundingSourcePrompt->Visible());
    OpenPriceEditor();
    TypeInto(View()->edtMargin, QStringLiteral("20"));
    dialogs.Script({ui::mrYes});
    Tap(View()->btnApplyMargin);
    Drain();
    Leave();
    EXPECT_EQ(StoredFundingSource(first), QStringLiteral("Utility Rebate"));
    EXPECT_EQ(StoredFundingSource(second), QString());

    ASSERT_NO_FATAL_FAILURE(RestartTheProgram());
    ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
    ASSERT_EQ(app->ObjectManager()->Connection().FileName(), StorePath());
    LaterByAMinute();
    const QByteArray bytesBefore = StoreBytes();
    const QStringList rowsBefore = StoredRows();
    ASSERT_FALSE(bytesBefore.isEmpty());
    const ItemFigures secondStored = StoredProposalItem(second, led);
    const std::unique_ptr<ProposalResultProjections> secondResults = StoredResults(second);
    ASSERT_NE(secondResults, nullptr);

    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    ASSERT_EQ(Ctl().currentProposal->id, first);
    OpenPriceEditor();
    const auto expectSecondAsStored = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(Ctl().currentProposal->id, second);
        EXPECT_EQ(View()->cbFundingSource->ItemIndex(), -1);
        EXPECT_TRUE(View()->lblFundingSourcePrompt->Visible());
        const ItemFigures shown = GridFigures(led);
        EXPECT_EQ(shown.priceMaterial, secondStored.priceMaterial);
        EXPECT_EQ(shown.priceLabor, secondStored.priceLabor);
        EXPECT_EQ(shown.costMaterial, secondStored.costMaterial);
        const std::unique_ptr<ProposalResultProjections> report = ReportProjections();
        const ItemFigures reported = ProjectedFigures(report.get(), led);
        const ItemFigures stored = ProjectedFigures(secondResults.get(), led);
        EXPECT_EQ(reported.priceMaterial, stored.priceMaterial);
        EXPECT_EQ(reported.priceLabor, stored.priceLabor);
        EXPECT_EQ(FundingSourceIncentive(report.get()), FundingSourceIncentive(secondResults.get()));
    };
    Tap(View()->btnNextProposal);
    Drain();
    expectSecondAsStored("paged to");
    Screenshot(QStringLiteral("proposal_day_paged_without_source"));
    Tap(View()->btnPreviousProposal);
    Drain();
    ASSERT_EQ(Ctl().currentProposal->id, first);
    EXPECT_EQ(View()->cbFundingSource->SelectedText(), QStringLiteral("Utility Rebate"));
    EXPECT_FALSE(View()->lblFundingSourcePrompt->Visible());
    Tap(View()->btnNextProposal);
    Drain();
    expectSecondAsStored("paged to again");
    Leave();
    EXPECT_TRUE(StoredRows() == rowsBefore) << "paging changed rows of the store";
    EXPECT_TRUE(StoreBytes() == bytesBefore) << "paging changed the store";

    // A source picked is stored in the proposal shown.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    ASSERT_EQ(Ctl().currentProposal->id, second);
    OpenPriceEditor();
    ui::ComboBox* box = View()->cbFundingSource;
    Tap(box);
    ASSERT_TRUE(box->DroppedDown());
    Tap(box->ListBox()->ItemByIndex(1));
    Drain();
    EXPECT_EQ(box->SelectedText(), QStringLiteral("State Energy Fund"));
    Tap(View()->btnPreviousProposal);
    Drain();
    EXPECT_EQ(box->SelectedText(), QStringLiteral("Utility Rebate"));
    Leave();
    EXPECT_EQ(StoredFundingSource(second), QStringLiteral("State Energy Fund"));
    EXPECT_EQ(StoredFundingSource(first), QStringLiteral("Utility Rebate"));

    // Deleting the second shows the first with its own source, which stays stored.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    Tap(View()->btnNextProposal);
    Drain();
    ASSERT_EQ(Ctl().currentProposal->id, second);
    dialogs.Script({ui::mrYes});
    Tap(View()->btnDeleteProposal);
    Drain();
    ASSERT_EQ(Ctl().currentProposal->id, first);
    EXPECT_EQ(box->SelectedText(), QStringLiteral("Utility Rebate"));
    Leave();
    EXPECT_EQ(StoredFundingSource(first), QStringLiteral("Utility Rebate"));
}

// A file that arrives with its proposal results (stored by another device's visit,
// in this program's number forms or in the server's, whose objects also list their
// members in another order), not marked modified: the first visit in a new start of
// the program writes nothing and stamps nothing, read through a second object manager.
TEST_F(DayWorkspace, AFirstVisitToAFileThatArrivesWithItsResultsWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    const StoredMarks arrived = StoredSiteAssessmentMarks();
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    Leave();
    const QString results = StoredSiteAssessmentMarks().results;
    ASSERT_FALSE(results.isEmpty());
    const struct {
        const char* what;
        QString measures, proposals, results;
    } cases[] = {
        {"this program's forms", arrived.measures, arrived.proposals, results},
        {"the server's forms", ServerForm(arrived.measures), ServerForm(arrived.proposals), ServerForm(results)},
    };
    ASSERT_NE(cases[1].results, results);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIBF_File* file = SiteAssessment();
        file->SetFileMeasures(c.measures);
        file->SetFileProposals(c.proposals);
        file->SetProposalResults(c.results);
        app->SaveAnchor();
        ASSERT_NO_FATAL_FAILURE(RestartTheProgram());
        ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
        const StoredMarks before = StoredSiteAssessmentMarks();
        ASSERT_EQ(before.results, c.results);
        ASSERT_EQ(before.measures, c.measures);
        LaterByAMinute();
        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        Leave();
        ExpectMarksAsBefore(StoredSiteAssessmentMarks(), before);
    }
}

// The bakery stored with a measures or proposals document that does not read (text that
// is no JSON, JSON of another shape): the workspace opens on the report tab, which says
// so in place of the report; it makes no proposal (the proposal last shown stays the
// current one), loads no report page, publishes no model and files no document the
// report page sends. Leaving writes nothing and stamps nothing: the store, read through
// a second object manager, holds what it held before the visit.
TEST_F(DayWorkspace, AFileWhoseDocumentsDoNotReadIsShownWithoutAProposalAndNothingIsWritten) {
    ASSERT_NO_FATAL_FAILURE(SynchroniseTheDay());
    const struct {
        const char* what;
        bool measures;  // else the proposals
        const char* text;
    } cases[] = {
        {"proposals that are no JSON", false, "Lighting Upgrade, 6 LED tubes"},
        {"proposals of another shape", false, R"([{"id": "P-1", "title": "Lighting Upgrade"}])"},
        {"measures cut off", true, R"({"items": [{"id": "M-1")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TIBF_File* file = SiteAssessment();
        const auto setDocument = c.measures ? &TIBF_File::SetFileMeasures : &TIBF_File::SetFileProposals;
        const rtl::Nullable<QString> arrived = c.measures ? file->FileMeasures() : file->FileProposals();
        (file->*setDocument)(QString::fromUtf8(c.text));
        app->SaveAnchor();
        ASSERT_NO_FATAL_FAILURE(ClearModifiedMark());
        const StoredMarks before = StoredSiteAssessmentMarks();
        const QString documentsBefore = StoredSignableDocuments(file);
        const QString proposalShown = app->currentProposalID;
        LaterByAMinute();
        testsupport::LogCapture log;

        ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
        EXPECT_EQ(Ctl().currentProposal, nullptr);
        EXPECT_EQ(app->currentProposalID, proposalShown);
        EXPECT_FALSE(View()->Layout6->Visible()) << "no proposal bar";
        EXPECT_EQ(View()->tcProposalView->TabPosition(), ui::TabPosition::None);
        EXPECT_EQ(View()->tcProposalView->ActiveTab(), View()->tabCostSavingAnalysis);
        EXPECT_FALSE(View()->layReportSelection->Visible()) << "no report to choose";
        EXPECT_TRUE(View()->lblReportUnavailable->ParentedVisible());
        EXPECT_EQ(View()->lblReportUnavailable->GetText(),
                  QStringLiteral("The proposals of this project cannot be shown: its stored measures or proposals "
                                 "cannot be read.\n\nThe project is left as it is: no proposal is made and no report "
                                 "can be filed for it."));
        EXPECT_FALSE(Ctl().webCostAndSavings->Visible());
        EXPECT_FALSE(ReportView()->loads.contains(C::ReportFilePath())) << ReportView()->loads.join(u',').toStdString();
        EXPECT_EQ(app->currentRESTData(), nullptr) << "the report server answers as for no model";
        EXPECT_EQ(View()->sgProposedItems->RowCount(), 0);
        if (&c == cases) Screenshot(QStringLiteral("proposal_documents_do_not_read"));

        // A document the report page sends is not filed.
        TSignableDocument sent;
        sent.name = QStringLiteral("Signed proposal");
        sent.isPDF = true;
        sent.pages.Add(QStringLiteral("0123456789ABCDEF0123456789ABCDEF.pdf"));
        app->SendSignableDocumentReceived(json::ObjectToJsonString(&sent));
        EXPECT_EQ(log.LinesWith(QStringLiteral("document Signed proposal from the report page is not filed")).size(), 1);
        Leave();

        ExpectMarksAsBefore(StoredSiteAssessmentMarks(), before);
        EXPECT_EQ(StoredSignableDocuments(file), documentsBefore);
        EXPECT_EQ(log.LinesWith(QStringLiteral("were not readable and are left as stored")).size(), 0)
            << "nothing tried to write the documents";
        (file->*setDocument)(arrived);
        app->SaveAnchor();
    }
    // Stored as it arrived, the bakery's proposal is shown again with the report's list.
    ASSERT_NO_FATAL_FAILURE(EnterWorkspace());
    ASSERT_NE(Ctl().currentProposal, nullptr);
    EXPECT_EQ(Ctl().currentProposal->title, QStringLiteral("Lighting Upgrade"));
    EXPECT_TRUE(View()->Layout6->Visible());
    EXPECT_TRUE(View()->layReportSelection->Visible());
    EXPECT_FALSE(View()->lblReportUnavailable->Visible());
    Leave();
}

}  // namespace
