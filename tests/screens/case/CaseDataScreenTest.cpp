// The project overview on the main form, driven through the window: its texts per file
// kind, address and counts; the dynamic configuration table; marking and unmarking;
// the to-do list's order, colours and buttons with the step scripts' handlers replaced
// by a scripted fake; plain to-dos through the to-do pop-up; leaving, which stamps the
// file only after a change made on the screen; the report server's model published on
// entry and withdrawn by the reset; screenshots.

#include "app/ApplicationObject.h"
#include "app/MainForm.h"
#include "app/NavigationHeader.h"
#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "documents/AuditStepState.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/json/JsonBinding.h"
#include "platform/device/Camera.h"
#include "platform/device/Location.h"
#include "platform/device/TakePhoto.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/ApplicationEvents.h"
#include "platform/ui/CheckBox.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Memo.h"
#include "platform/ui/WebBrowser.h"
#include "screens/case/AuditStepInfoPopup.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/case/CasePopups.h"
#include "screens/case/FileNotesPopup.h"
#include "screens/case/HomeScreen.h"
#include "screens/frames/WebContainer.h"
#include "screens/case/SideBarHome.h"
#include "screens/case/UploadFilePopup.h"
#include "screens/photos/PhotoPopups.h"
#include "screens/photos/PhotoScreens.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/reportserver/support/RawHttpClient.h"
#include "tests/screens/case/support/CaseScreensFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MeasureBuilders.h"

#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <future>

using screentest::RowProbe;

namespace {

// The names by which clickRowButton and RowProbe::Button find a row's buttons. On a plain to-do
// the tests use the right one to open the to-do pop-up and the middle right one to ask for
// deletion. On an enabled step a click goes to the step scripts' handlers instead.
const QString kStepRight = QStringLiteral("ButtonRight");
const QString kStepMiddleRight = QStringLiteral("ButtonMiddleRight");
const QString kStepMiddleLeft = QStringLiteral("ButtonMiddleLeft");

// Returns the scripted open request for every button.
class ScriptedSteps : public IAuditStepScripts {
public:
    // None of the file, to-do and script arguments is read, so the answer depends only on what the
    // test put in `next`. The left and info handlers forward here, so `calls` is one total over
    // the three and a test can tell "no handler ran" by a single zero.
    bool HandleAuditScriptOnClicked(TIBF_File*, TIBF_ToDo*, const AuditScriptExpression*, TDataAccessorOpenAction& a) override {
        ++calls;
        a = next;
        return requested;
    }
    bool HandleAuditScriptOnClickedLeft(TIBF_File* f, TIBF_ToDo* t, const AuditScriptExpression* s, TDataAccessorOpenAction& a) override {
        return HandleAuditScriptOnClicked(f, t, s, a);
    }
    bool HandleAuditScriptOnClickedInfo(TIBF_File* f, TIBF_ToDo* t, const AuditScriptExpression* s, TDataAccessorOpenAction& a) override {
        return HandleAuditScriptOnClicked(f, t, s, a);
    }
    // Copied into the controller's request on each click, so a test has to fill it before the
    // click it is meant for.
    TDataAccessorOpenAction next;
    // The result the handlers hand back. It is true from the start, so a test that only sets
    // `next` has its request taken as one to carry out.
    bool requested = true;
    int calls = 0;
};

// A pop-up of another folder that records what it was given.
class FakePopup : public TCasePopup {
public:
    // Draws nothing and ignores the parent control, so no button exists that could close it. A
    // test that opened it ends it by calling OnClose itself.
    void Present(ui::Control*) override { presented = true; }
    bool presented = false;
};

// Builds the state JSON that a step carries. The left button is on and captioned in every case,
// which gives a test a ButtonMiddleLeft to click. For example StateText(true, false) is an open
// step, StateText(true, true) a completed one, StateText(false, false) one that answers no click,
// and a third argument of false keeps the step out of the list.
QString StateText(bool enabled, bool completed, bool visible = true) {
    auto state = JSONAuditStepStateData::CreateDefault();
    state->isEnabled = enabled;
    state->isCompleted = completed;
    state->isVisible = visible;
    state->isLeftButtonVisible = true;
    state->leftButtonText = QStringLiteral("Left");
    return JSONAuditStepStateData::ToJSONString(state.get());
}

// Gives one script as a JSON object, not a whole document: callers place one or more of them in
// {"scripts": [...]} before storing the text in a program. The script body is an empty procedure,
// so evaluating it sets no global script property, which the tests of a mere look at the overview
// count on.
QString ScriptText(int order, const QString& title, const QString& id, bool siteAssessment = true) {
    AuditScriptExpression script;
    script.order = order;
    script.title = title;
    script.scriptID = id;
    script.script = QStringLiteral("procedure HandleState;\nbegin\nend;\n");
    script.evaluateOnFTSiteAssessmentData = siteAssessment;
    script.evaluateOnFTProposalData = true;
    return json::ObjectToJsonString(&script);
}

// The base of the tests here. A test builds files through `files`, shows one with Open, acts
// through the window, and reads the result from the list's rows, the controller or the store. Time
// is the fixture's own clock, so work the overview defers to its timer happens only when a test
// advances it or settles the screen.
class Overview : public casetest::CaseScreensFixture {
public:
    // The case screens come from the base; the views that the overview's buttons and step requests
    // lead to are added as placeholders. Current() can then tell where a tap led without the
    // target screen needing data of its own.
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        CaseScreensFixture::RegisterScreens(registry, application);
        for (TViewEnum v : {TViewEnum::ClientInfo, TViewEnum::BuildingInfo, TViewEnum::Attachments, TViewEnum::EditProposalNew,
                            TViewEnum::Drawings, TViewEnum::ListViewDisplay, TViewEnum::MeasuresAndNotes,
                            TViewEnum::OperatingSchedules})
            registry.Register(v, PlaceholderScreen(v));
    }
    // The makers that RecordEveryPopup registers hold a reference to a local of the test body,
    // which no longer exists here. Each kind is overwritten before the base tears down, so that no
    // later call writes through that reference. The loop covers the kinds numbered up to
    // AssessmentDateTime; one numbered above it would need the bound moved, here and in
    // RecordEveryPopup.
    void TearDown() override {
        for (int k = 0; k <= int(TCasePopupKind::AssessmentDateTime); ++k) RegisterCasePopup(TCasePopupKind(k), {});
        CaseScreensFixture::TearDown();
    }
    TCaseData* View() const { return Frame<TCaseData>(TViewEnum::CaseData); }
    // Dereferences the frame without a check, as Sidebar() does, so the overview's frame has to
    // exist before either is used.
    TControllerCaseData& Ctl() const { return View()->CaseDataController(); }
    TSideBarCaseData& Sidebar() const { return *View()->SideBarCaseData1; }
    // Opens the file's overview from the project list and lets the list fill.
    void Open(TIBF_File* file) {
        // The application is started only when no view is showing yet, so a test may call Open
        // again and again for different files.
        if (Current() == TViewEnum::None) StartSignedIn();
        // The file is set before the view is presented, because the overview fills itself for the
        // application's current file.
        app->SetCurrentFile(file);
        // A failed ASSERT leaves only this helper, not the test that called it. Tests that depend
        // on the view check Current() themselves.
        ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseData));
        // The to-do list is filled on the overview's timer. One interval on the test clock lets
        // that happen, so callers can read the rows straight away.
        clock.Advance(TControllerCaseData::kTimerMs);
    }
    std::vector<RowProbe> StepRows() const { return screentest::ProbeRows(*View()->lvAuditSteps); }
    // Only the main text of each row. Plain to-dos all read "To Do Item" there; their own text is
    // in Det1.
    QStringList StepTexts() const {
        QStringList texts;
        for (const RowProbe& row : StepRows()) texts << row.Text;
        return texts;
    }
    // Every kind of pop-up of another folder is a fake; `last` is the one made last.
    void RecordEveryPopup(FakePopup*& last) {
        for (int k = 0; k <= int(TCasePopupKind::AssessmentDateTime); ++k)
            RegisterCasePopup(TCasePopupKind(k), [&last] {
                auto popup = std::make_unique<FakePopup>();
                // Ownership goes to the caller with the return, so this plain pointer is good only
                // until the controller frees the pop-up. Tests that use it set it to null before
                // the next click to see whether that click made a new one.
                last = popup.get();
                return popup;
            });
    }
    // Hands a fresh fake to the overview's controller, which owns it from then on. The pointer
    // returned is for setting `next` and reading `calls`, and it ends with that fake, for instance
    // when Script() is called again.
    ScriptedSteps* Script() {
        auto steps = std::make_unique<ScriptedSteps>();
        ScriptedSteps* raw = steps.get();
        Ctl().SetAuditStepScripts(std::move(steps));
        return raw;
    }
    QString WaitText() const { return form->lblWaitMessage->GetText(); }
    // Adds a to-do and saves it at once. A false `isStep` makes a plain to-do; true, or no value
    // together with a state, is listed as a step. The text goes into both the task and the step
    // title, because a plain row shows the first and a step row the second. The state is set only
    // when given, so a plain to-do carries none.
    TIBF_ToDo* AddToDo(TIBF_File* file, const rtl::Nullable<bool>& isStep, const QString& text, const QString& state = QString()) {
        auto* todo = new TIBF_ToDo();
        todo->SetIsAuditStep(isStep);
        todo->SetTask(text);
        todo->SetAuditStepTitle(text);
        if (!state.isEmpty()) todo->SetAuditStepStateData(state);
        todo->SetBacklink(file);
        file->ToDo()->Add(todo);
        app->SaveAnchor();
        return todo;
    }

    // Declared before the scope that points to it. Members are destroyed in reverse order, so the
    // scope ends while the factory still exists.
    ui::RecordingWebViewFactory webViews;
    ui::WebViewFactoryScope webScope{&webViews};
};

// Runs through the file kinds 0 to 12 with an otherwise bare file, so each label shows its text
// for "nothing chosen" and only the kind makes a difference.
TEST_F(Overview, SubtitleStateAndTextsOfEachKind) {
    SignInOnly();
    Start();
    for (int kind = 0; kind <= 12; ++kind) {
        SCOPED_TRACE(kind);
        TIBF_File* file = files->File(QStringLiteral("Kind %1").arg(kind)).Kind(kind).State(TEnumFileState::InProgress).Save().file;
        Open(file);
        // Indexed by the kind's number, so the order of the entries is the mapping: 0 is "Site
        // Assessment", 5 "Installation", 12 "Monitor Inspection". The loop's upper bound and the
        // length of this table have to change together.
        static const char* const texts[] = {"Site Assessment", "Consolidated Site Assessment", "Proposal",
                                            "Consolidated Proposal", "Accepted Proposal", "Installation",
                                            "Consolidated Installation", "Inspection",
                                            "Site Assessment - No Recommendations", "Installation - No Recommendations",
                                            "Inspection - No Recommendations", "Callback - No Recommendations",
                                            "Monitor Inspection"};
        EXPECT_EQ(View()->NavigationHeader1->lblTitle->GetText(), QStringLiteral("Project Overview:"));
        EXPECT_EQ(View()->NavigationHeader1->lblSubTitle->GetText(), QString::fromLatin1(texts[kind]));
        EXPECT_EQ(View()->NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("IN PROGRESS"));
        EXPECT_EQ(View()->lblSubTitleAllocation->GetText(), QStringLiteral("No Allocations"));
        EXPECT_EQ(View()->lblProgram->GetText(), QStringLiteral("No program selected"));
        EXPECT_EQ(View()->lblFundingSources->GetText(), QStringLiteral("No program selected"));
        // Only a site assessment counts its proposals, with a grey italic line when there are
        // none, and has a second number in the items label. The other kinds show a plain "Report"
        // and a single count.
        if (kind == 0) {
            EXPECT_EQ(View()->lblProposals->GetText(), QStringLiteral("This Project has no proposals."));
            EXPECT_EQ(View()->lblProposals->Color(), 0xFFCCCCCCu);
            // Masks out the italic bit, so the check holds whatever other style bits the font has.
            EXPECT_EQ(View()->lblProposals->Font().style & ui::FontItalic, ui::FontItalic);
            EXPECT_EQ(View()->lblItems->GetText(), QStringLiteral("Items (0/0)"));
        } else {
            EXPECT_EQ(View()->lblProposals->GetText(), QStringLiteral("Report"));
            EXPECT_EQ(View()->lblItems->GetText(), QStringLiteral("Items (0)"));
        }
        // The material list belongs to the installation kinds 5 and 9 and to the callback kind 11.
        // For the rest, such as 6, the consolidated installation, the button has to be hidden.
        EXPECT_EQ(Sidebar().btnMaterialList->Visible(), kind == 5 || kind == 9 || kind == 11);
    }
}

TEST_F(Overview, AddressBlockAndCounts) {
    SignInOnly();
    // The second row shows that an empty street, city or zip is replaced by its own placeholder
    // instead of leaving a gap. The state given to the builder, "IL", does not appear in the
    // block.
    const struct {
        const char* street;
        const char* city;
        const char* zip;
        const char* expected;
    } cases[] = {
        {"1 Main St", "Springfield", "62701", "\n1 Main St\nSpringfield, 62701\n"},
        {"", "", "", "\n<Address>\n<City>, <Zip>\n"},
    };
    for (const auto& c : cases) {
        TIBF_File* file = files->File(QStringLiteral("Acme")).Address(c.street, c.city, c.zip, "IL").Save().file;
        EXPECT_EQ(TControllerCaseData::AddressBlock(file), QString::fromLatin1(c.expected));
        // The block has the same three line breaks for both rows: one before the street, one after
        // it and one after the zip. The label's further lines (phone, project numbers) are put
        // after the last break.
        EXPECT_EQ(TControllerCaseData::AddressBlock(file).count(u'\n'), 3);
    }
    TIBF_File* file = files->File(QStringLiteral("Birch")).Address("4 Oak", "Shelbyville", "62565", "IL")
                          .SelectedFundingSources(QStringLiteral("Utility A")).FileNotes(1, 2).SignableDocuments(3)
                          .Area(QStringLiteral("Kitchen"), 4).Save().file;
    // These three fields give the extra lines of the address label: the phone, then S100_10 as
    // "Project" and S100_3 as "Sec Project".
    file->ClientInfo()->SetPhoneHome(QStringLiteral("555-0100"));
    file->ClientInfo()->SetS100_10(QStringLiteral("P-1"));
    file->ClientInfo()->SetS100_3(QStringLiteral("P-2"));
    file->SetDefault_Operating_Schedule(2000.0);
    // Office and Shop both have the file's default of 2000 hours and Night has 1000. The label is
    // expected to name Shop, so of several schedules with the default hours the later one is
    // shown.
    for (const auto& [name, hours] : {std::pair{"Office", 2000.0}, std::pair{"Night", 1000.0}, std::pair{"Shop", 2000.0}}) {
        auto* schedule = new TIBF_OperatingSchedule();
        schedule->SetName(QString::fromLatin1(name));
        schedule->SetHoursPerYear(hours);
        file->Operating_Schedules()->Add(schedule);
    }
    app->SaveAnchor();
    Open(file);
    EXPECT_EQ(View()->lblSubTitle->GetText(),
              QStringLiteral("\n4 Oak\nShelbyville, 62565\nPhone: 555-0100\nProject: P-1\nSec Project: P-2\n"));
    EXPECT_EQ(View()->lblSubTitleAllocation->GetText(), QStringLiteral("Utility A"));
    EXPECT_EQ(View()->lblOperatingSchedules->GetText(), QStringLiteral("Operating Schedules (3)"));
    EXPECT_EQ(View()->lblOperatingScheduleDefault->GetText(), QStringLiteral("Default: Shop"));
    // The notes label adds up both numbers given to FileNotes, 1 + 2 = 3. The items label takes
    // its first number from the four items of the Kitchen area; its second stays 0, as nothing
    // else was added.
    EXPECT_EQ(View()->lblNotes->GetText(), QStringLiteral("Notes Summary (3)"));
    EXPECT_EQ(View()->lblDocuments->GetText(), QStringLiteral("Documents (3)"));
    EXPECT_EQ(View()->lblItems->GetText(), QStringLiteral("Items (4/0)"));
}

// Each row of the table makes a file of its own with one switch of the configuration changed,
// opens it and checks the control that switch governs. The first row changes nothing and so fixes
// the starting point the others differ from.
TEST_F(Overview, DynamicConfigurationTable) {
    SignInOnly();
    using C = JSONDynamicUIConfiguration;
    // `set` edits the configuration before the file is saved, `check` looks at the screen after it
    // is opened. The check receives the fixture as an argument, so the lambdas need no capture.
    // The name serves both as the failure trace and as the file's name.
    struct Case {
        const char* name;
        std::function<void(C&)> set;
        std::function<void(Overview&)> check;
    };
    // The switches do not all work alike. The photo button is only disabled and stays in place,
    // while the others show or hide their control. Some switches turn a control on that is off by
    // default (drawings, upload, to-do, project info); others take away one that is on.
    const std::vector<Case> cases = {
        {"empty", [](C&) {},
         [](Overview& t) {
             TSideBarCaseData& s = t.Sidebar();
             TCaseData& v = *t.View();
             EXPECT_TRUE(s.btnPhotoNotes->Enabled());
             EXPECT_FALSE(s.btnOrphanChecklist->Visible());
             EXPECT_FALSE(s.btnUploadFile->Visible());
             EXPECT_FALSE(v.btnAddToDoItem->Visible());
             EXPECT_FALSE(v.btnProjectInfo->Visible());
             EXPECT_FALSE(v.btnDirections->Visible());
             for (ui::Control* shown : std::initializer_list<ui::Control*>{
                      s.btnNotesAndMeasures, s.btnCaseComplete, v.rectMiddlePart, v.btnBuildingInfo, v.btnClientInfo,
                      v.btnCallClient, v.btnProposals, v.btnReadNotes, v.lblSubTitleAllocation, v.lblProgram, v.lblSubTitle})
                 EXPECT_TRUE(shown->Visible() && shown->Enabled()) << shown->Name().toStdString();
         }},
        {"photos off", [](C& c) { c.isEnabledPhotoButton = false; }, [](Overview& t) { EXPECT_FALSE(t.Sidebar().btnPhotoNotes->Enabled()); }},
        {"notes off", [](C& c) { c.isNotesAndMeasuresDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.Sidebar().btnNotesAndMeasures->Visible()); }},
        {"drawings on", [](C& c) { c.isDrawingsEnabled = true; }, [](Overview& t) { EXPECT_TRUE(t.Sidebar().btnOrphanChecklist->Visible()); }},
        {"upload on", [](C& c) { c.isFileUploadButtonEnabled = true; }, [](Overview& t) { EXPECT_TRUE(t.Sidebar().btnUploadFile->Visible()); }},
        {"done hidden", [](C& c) { c.isFileDoneButtonHidden = true; }, [](Overview& t) { EXPECT_FALSE(t.Sidebar().btnCaseComplete->Visible()); }},
        {"collapsed", [](C& c) { c.isAdvancedRegionCollapsed = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->rectMiddlePart->Visible()); }},
        {"to-do on", [](C& c) { c.isAddToDoButtonEnabled = true; }, [](Overview& t) { EXPECT_TRUE(t.View()->btnAddToDoItem->Visible()); }},
        {"project on", [](C& c) { c.isProjectInfoButtonEnabled = true; }, [](Overview& t) { EXPECT_TRUE(t.View()->btnProjectInfo->Visible()); }},
        {"building off", [](C& c) { c.isBuildingInfoDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->btnBuildingInfo->Visible()); }},
        {"client off", [](C& c) { c.isClientInfoDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->btnClientInfo->Visible()); }},
        {"date off", [](C& c) { c.isAssessmentDateDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->btnCallClient->Visible()); }},
        {"proposals off", [](C& c) { c.isProposalsDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->btnProposals->Visible()); }},
        {"read notes off", [](C& c) { c.isReadNotesDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->btnReadNotes->Visible()); }},
        {"allocation off", [](C& c) { c.isAllocationListDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->lblSubTitleAllocation->Visible()); }},
        {"program off", [](C& c) { c.isProgramListDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->lblProgram->Visible()); }},
        {"address off", [](C& c) { c.isClientAddressDisabled = true; }, [](Overview& t) { EXPECT_FALSE(t.View()->lblSubTitle->Visible()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each row, so that no switch of an earlier row is still set when the next
        // one is checked.
        TIBF_File* file = files->File(QString::fromLatin1(c.name)).DynamicUI(c.set).Save().file;
        Open(file);
        c.check(*this);
    }
    // Without a state row nothing of the table is applied: the upload button stays as prepared.
    TIBF_File* plain = files->File(QStringLiteral("Plain")).WithoutFileState().Save().file;
    Sidebar().btnUploadFile->SetVisible(false);
    Open(plain);
    EXPECT_FALSE(Sidebar().btnUploadFile->Visible());
}

// Goes through the whole undo: the button's caption and the header's state before it, the mark
// gone after it, the overview still showing, and the file's date untouched once the user has left.
TEST_F(Overview, UnmarkingAndLeavingSaves) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Done Co")).MarkedAsDone().Save().file;
    Open(file);
    EXPECT_EQ(Sidebar().btnCaseComplete->GetText(), QStringLiteral("Undo Mark Project as Done"));
    EXPECT_EQ(View()->NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("DONE"));
    Tap(Sidebar().btnCaseComplete);
    // The button's work is finished on the overview's timer, so the clock moves on one interval
    // before the mark and the caption are read.
    clock.Advance(TControllerCaseData::kTimerMs);
    EXPECT_FALSE(IsFileMarkedAsDone(file));
    EXPECT_EQ(Sidebar().btnCaseComplete->GetText(), QStringLiteral("Mark Project as Done"));
    EXPECT_EQ(Current(), TViewEnum::CaseData);

    // Leaving saves the mark; unmarking changes nothing in the file, so it is not stamped.
    const rtl::TDateTime before = file->LastModifiedDate();
    // A minute passes before leaving. A stamp made on leaving would then carry another time than
    // `before`, so the equality below cannot hold by chance.
    clock.Advance(60000);
    app->PresentationController().Home();
    EXPECT_EQ(file->LastModifiedDate(), before);
    EXPECT_EQ(Home()->SideBarHome1->lblBadgeText->GetText(), QStringLiteral("0"));
}

// The overview of a file marked done on this device (not yet uploaded) and of one
// that arrived Done from the server, with every optional button of the configuration
// turned on: both are read-only and show "DONE"; each button shown, tapped, has its
// effect (named in the table); "Undo Mark Project as Done" shows only on the first,
// where its tap takes the device's mark back.
TEST_F(Overview, EveryButtonOfADoneFileAndTheUndoOnlyForAMarkOfThisDevice) {
    SignInOnly();
    // Turns on the four switches whose buttons an empty configuration leaves hidden, so that every
    // row of the table below has a button to tap.
    const auto everyButton = [](JSONDynamicUIConfiguration& c) {
        c.isDrawingsEnabled = true;
        c.isFileUploadButtonEnabled = true;
        c.isAddToDoButtonEnabled = true;
        c.isProjectInfoButtonEnabled = true;
    };
    // Installation files: the material list shows as well.
    TIBF_File* doneHere = files->File(QStringLiteral("Done Here")).Kind(5).State(TEnumFileState::InProgress).MarkedAsDone()
                              .DynamicUI(everyButton).Save().file;
    // This file has the state Done but no mark of the device. The assertion after it guards that
    // difference, since the whole second half of the test rests on it.
    TIBF_File* doneThere = files->File(QStringLiteral("Done There")).Kind(5).State(TEnumFileState::Done)
                               .DynamicUI(everyButton).Save().file;
    ASSERT_FALSE(GetFileState(doneThere)->MarkedAsDone()) << "no mark of this device";
    // Has to outlive every pop-up made in this test, as the registered makers write to it by
    // reference. The upload pop-up and the to-do pop-up are not among the fakes: their checks cast
    // to the real controllers.
    FakePopup* last = nullptr;
    RecordEveryPopup(last);
    // Nothing listens there: the upload pop-up opens and sends nothing.
    Ctl().uploadConnection.probeTarget.defaultHost = QStringLiteral("127.0.0.1");
    Ctl().uploadConnection.probeTarget.port = 1;
    Ctl().uploadConnection.probeTarget.configFile.clear();

    // Makes a check that runs later, after the tap. The view is captured by value because the
    // argument is gone by then.
    const auto screen = [this](TViewEnum view) {
        return [this, view] { EXPECT_EQ(Current(), view); };
    };
    // Makes the check for a pop-up replaced by a fake: made, presented, of the right kind, and
    // titled with the company where `titled` says so. It then closes the pop-up, so that the next
    // row starts with none open. `last` is captured by reference because the tap that sets it
    // comes after this call.
    const auto popup = [this, &last](TCasePopupKind kind, bool titled = false) {
        return [this, &last, kind, titled] {
            ASSERT_NE(last, nullptr);
            EXPECT_TRUE(last->presented);
            EXPECT_EQ(last->request.kind, kind);
            if (titled) {
                EXPECT_EQ(last->request.title, app->CurrentFile()->ClientInfo()->Company());
            }
            EXPECT_EQ(Ctl().tempSubController.get(), last);
            // Closing does not free the pop-up at once. The controller drops it on the next timer
            // tick, and from then on `last` points to nothing that may be used.
            last->OnClose(last);
            clock.Advance(TControllerCaseData::kTimerMs);
            EXPECT_EQ(Ctl().tempSubController, nullptr);
        };
    };
    // The order matters at the end of the table: the undo is the last row because it takes the
    // mark away, and every row before it expects the file to be read-only and to show "DONE". The
    // control is given as a function, so that it is looked up after the overview is opened for
    // that row.
    const struct {
        const char* button;
        const char* effect;
        std::function<ui::Control*()> control;
        std::function<void()> check;
    } buttons[] = {
        {"client info", "the client info screen with the client's record", [this] { return View()->btnClientInfo; },
         [this] {
             EXPECT_EQ(Current(), TViewEnum::ClientInfo);
             // The client and the project button lead to the same view. This flag alone tells
             // which record that screen is to show.
             EXPECT_FALSE(app->useProjectInfo);
         }},
        {"project info", "the client info screen with the project's record", [this] { return View()->btnProjectInfo; },
         [this] {
             EXPECT_EQ(Current(), TViewEnum::ClientInfo);
             EXPECT_TRUE(app->useProjectInfo);
         }},
        {"building info", "the building info screen", [this] { return View()->btnBuildingInfo; },
         screen(TViewEnum::BuildingInfo)},
        {"Assessment Date", "the assessment date pop-up", [this] { return View()->btnCallClient; },
         popup(TCasePopupKind::AssessmentDateTime)},
        {"items", "the item list", [this] { return View()->btnInventory; }, screen(TViewEnum::ListViewDisplay)},
        {"operating schedules", "the operating schedules screen", [this] { return View()->btnOperatingSchedules; },
         screen(TViewEnum::OperatingSchedules)},
        {"proposals", "the proposal workspace", [this] { return View()->btnProposals; },
         screen(TViewEnum::EditProposalNew)},
        {"notes", "the notes summary of the whole file", [this] { return View()->btnReadNotes; },
         [this] {
             EXPECT_EQ(Current(), TViewEnum::MeasuresAndNotes);
             // The notes screen is shared as well; the target set by the button makes it list the
             // notes of the whole file.
             EXPECT_EQ(app->currentNoteTarget, TNoteTarget::AllInFileTarget);
         }},
        {"documents", "the documents screen", [this] { return View()->btnDocuments; }, screen(TViewEnum::Attachments)},
        {"Drawings", "the drawings screen", [this] { return Sidebar().btnOrphanChecklist; }, screen(TViewEnum::Drawings)},
        {"Text Notes", "the file notes pop-up titled with the company", [this] { return Sidebar().btnNotesAndMeasures; },
         popup(TCasePopupKind::FileNotes, true)},
        {"Photo Notes", "the file photos pop-up titled with the company", [this] { return Sidebar().btnPhotoNotes; },
         popup(TCasePopupKind::FilePhotos, true)},
        {"material list", "the material list pop-up", [this] { return Sidebar().btnMaterialList; },
         popup(TCasePopupKind::MaterialList)},
        {"Upload File", "the upload pop-up (closed with its Done: the overview is entered again)",
         [this] { return Sidebar().btnUploadFile; },
         [this] {
             auto* upload = dynamic_cast<TSubControllerUploadFile*>(Ctl().tempSubController.get());
             ASSERT_NE(upload, nullptr);
             // Waits until the pop-up lets itself be closed, within the limit given. A tap on a
             // button not yet enabled would leave the pop-up open and the next rows blocked.
             ASSERT_TRUE(Pump([&] { return upload->view->btnDone->Enabled(); }, 30000));
             Tap(upload->view->btnDone);
             clock.Advance(TControllerCaseData::kTimerMs);
             EXPECT_EQ(Ctl().tempSubController, nullptr);
             EXPECT_EQ(Current(), TViewEnum::CaseData);
         }},
        {"New", "a new to-do in the to-do pop-up", [this] { return View()->btnAddToDoItem; },
         [this] {
             auto* todo = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
             ASSERT_NE(todo, nullptr);
             EXPECT_TRUE(todo->dto->isNewTodo);
             // Cancelled, so the row leaves no to-do behind in a file that counts as read-only.
             Tap(todo->view->btnCancel);
             clock.Advance(TControllerCaseData::kTimerMs);
             EXPECT_EQ(Ctl().tempSubController, nullptr);
         }},
        {"back", "the project list", [this] { return View()->NavigationHeader1->btnLeft; },
         [this] {
             EXPECT_TRUE(Settle());
             EXPECT_EQ(Current(), TViewEnum::Home);
         }},
        {"Undo Mark Project as Done", "the device's done mark taken back, the button reads \"Mark Project as Done\"",
         [this] { return Sidebar().btnCaseComplete; },
         [this] {
             EXPECT_EQ(Current(), TViewEnum::CaseData);
             EXPECT_FALSE(IsFileMarkedAsDone(app->CurrentFile()));
             // With the mark gone the file can be edited again, so its header goes back to the
             // state stored in the file, "IN PROGRESS", which the mark had covered.
             EXPECT_FALSE(app->IsCurrentFileReadOnly());
             EXPECT_EQ(Sidebar().btnCaseComplete->GetText(), QStringLiteral("Mark Project as Done"));
             EXPECT_EQ(View()->NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("IN PROGRESS"));
         }},
    };
    for (TIBF_File* file : {doneHere, doneThere}) {
        const bool markedHere = file == doneHere;
        SCOPED_TRACE(markedHere ? "marked done on this device" : "arrived Done");
        for (const auto& b : buttons) {
            SCOPED_TRACE(std::string(b.button) + ": " + b.effect);
            // From the project list, as a user opens the file.
            if (Current() != TViewEnum::None) app->PresentationController().Home();
            Open(file);
            ASSERT_EQ(Current(), TViewEnum::CaseData);
            EXPECT_TRUE(app->IsCurrentFileReadOnly());
            EXPECT_EQ(View()->NavigationHeader1->lblSubSubTitle->GetText(), QStringLiteral("DONE"));
            ui::Control* control = b.control();
            // Compares controls and not captions, because the caption of this button depends on
            // the mark.
            const bool undo = control == Sidebar().btnCaseComplete;
            // The undo only for the device's own mark; every other button on both.
            const bool shown = !undo || markedHere;
            // A button counts as shown only if it and its parents are visible and it is enabled.
            // For the file that arrived Done the undo has to fail this, and the row ends there;
            // each other button has to pass it for both files.
            ASSERT_EQ(control->ParentedVisible() && control->AbsoluteEnabled(), shown);
            if (!shown) continue;
            if (undo) {
                EXPECT_EQ(Sidebar().btnCaseComplete->GetText(), QStringLiteral("Undo Mark Project as Done"));
                Screenshot(QStringLiteral("overview_marked_done_here"));
            }
            // Cleared before the tap, so that a pop-up left from an earlier row cannot pass for
            // one this tap opened.
            last = nullptr;
            Tap(control);
            b.check();
        }
        // After all rows the file marked here has lost its mark through the undo, so false is
        // expected, and the one that arrived Done still counts as done, so true is expected.
        EXPECT_EQ(IsFileMarkedAsDone(file), !markedHere) << "only the undo changes the mark";
        if (markedHere) continue;
        Open(file);
        Screenshot(QStringLiteral("overview_arrived_done"));
        // Its handler, were it reached, does nothing either.
        Sidebar().btnCaseComplete->OnClick(Sidebar().btnCaseComplete);
        clock.Advance(TControllerCaseData::kTimerMs);
        EXPECT_TRUE(IsFileMarkedAsDone(file));
        EXPECT_EQ(Current(), TViewEnum::CaseData);
    }
    EXPECT_TRUE(Settle());
}

// The project list's "ToDo: (n) Completed: (n)" counts the to-dos the overview shows
// (the program's steps, the file's steps and plain to-dos) and is current after one is
// completed on the overview and the user goes back to the list; the completion is in
// the store (read back through a second manager).
TEST_F(Overview, TheProjectListsToDoCountsFollowAToDoCompletedOnTheOverview) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Stage(1, 0).Save().file;
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Check attic"));
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Call back"));
    // Completion of a step is kept in its state JSON. Of the four to-dos added, this one is the
    // completed one and the next is not visible, which gives the "(3)" and "(1)" expected below.
    AddToDo(file, rtl::Nullable<bool>(true), QStringLiteral("Walk through"), StateText(true, true));
    AddToDo(file, rtl::Nullable<bool>(true), QStringLiteral("Hidden step"), StateText(true, false, false));
    Start();
    // Reads the bottom line of the first project row. With no row it gives an empty text, so a
    // failure shows as a wrong text and not as an access past the end.
    const auto summary = [this] {
        const std::vector<RowProbe> rows = Rows();
        return rows.empty() ? QString() : rows[0].TextBottom;
    };
    EXPECT_EQ(summary(), QStringLiteral("ToDo: (3) Completed: (1)"));

    ASSERT_TRUE(clickRowButton(List(), 0, QStringLiteral("ButtonRight")));  // View Project
    EXPECT_TRUE(SettleList(List()));
    EXPECT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::CaseData);
    // The overview shows the same three the project list counted; the hidden step is in neither.
    ASSERT_EQ(StepTexts().size(), 3);
    // The first plain to-do's Edit, its Completed ticked, Done.
    int row = -1;
    // The row is searched by Det1, because both plain to-dos have the same main text. The
    // assertion on `row` afterwards stops the test if the to-do is not listed, before -1 could be
    // used as an index.
    const std::vector<RowProbe> steps = StepRows();
    for (int i = 0; i < int(steps.size()); ++i)
        if (steps[size_t(i)].Det1 == QStringLiteral("Check attic")) row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, row, kStepRight));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
    ASSERT_NE(popup, nullptr);
    Tap(popup->view->chbCompleted);
    Tap(popup->view->btnDone);
    EXPECT_TRUE(Settle());

    Tap(View()->NavigationHeader1->btnLeft);
    EXPECT_TRUE(Settle());
    ASSERT_EQ(Current(), TViewEnum::Home);
    EXPECT_EQ(summary(), QStringLiteral("ToDo: (3) Completed: (2)"));
    Screenshot(QStringLiteral("CaseHomeToDoCounts"));

    // A second manager with its own connection to the same database file reads its own objects, so
    // what it finds was written to the store and is not just held in memory by the application.
    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(file->ID);
    ASSERT_NE(stored, nullptr);
    int completed = 0;
    for (const TIBF_ToDo* todo : *stored->ToDo())
        if (todo && todo->Completed()) ++completed;
    // One here against two in the project list: only the plain to-do has its Completed field set,
    // while "Walk through" is completed through its state data alone.
    EXPECT_EQ(completed, 1);
}

// Leaving stamps the file (date, history, a new file in progress) only after a change
// made on the screen: a look, with or without the program's steps evaluated, and a
// to-do opened and closed unchanged leave the stored file as it was; a to-do added,
// completed or deleted stamps it. Read back through a second manager on the store.
TEST_F(Overview, LeavingStampsTheFileOnlyAfterAChangeMadeHere) {
    SignInOnly();
    Start();
    // One program with a single step, used only by the case that looks at a program's steps. It
    // shows that evaluating the steps is not taken for a change by the user.
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
    program->SetAuditScriptItems(
        QStringLiteral("{\"scripts\": [%1]}").arg(ScriptText(1, QStringLiteral("Walk"), QStringLiteral("S1"))));
    app->SaveAnchor();
    // Each act is one visit to the overview. `stamped` in the table says whether leaving
    // afterwards has to change the file's date, history and state.
    enum class Act { Look, LookWithSteps, OpenUnchanged, Add, Complete, Delete };
    const struct {
        const char* what;
        Act act;
        bool stamped;
    } cases[] = {
        {"a look", Act::Look, false},
        {"a look at the program's steps", Act::LookWithSteps, false},
        {"a to-do opened and closed unchanged", Act::OpenUnchanged, false},
        {"a to-do added", Act::Add, true},
        {"a to-do completed", Act::Complete, true},
        {"a to-do deleted", Act::Delete, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::FileBuilder builder =
            files->File(QStringLiteral("Acme %1").arg(++n)).Stage(1, 0).DynamicUI([](JSONDynamicUIConfiguration& ui) {
                ui.isAddToDoButtonEnabled = true;
            });
        if (c.act == Act::LookWithSteps) builder.Program(program);
        TIBF_File* file = builder.Save().file;
        // The case that adds a to-do starts from an empty list and types the same text, so each
        // case but the deletion ends with one to-do named "Check attic".
        if (c.act != Act::Add) AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Check attic"));
        // The id, the date and the history are copied before the visit, since `file` itself is
        // what a stamp would alter. The id also finds the file through the second manager.
        const rtl::TGUID id = file->ID;
        const rtl::TDateTime dateBefore = file->LastModifiedDate();
        const QString historyBefore = file->History().ValueOrDefault(QString());
        ASSERT_EQ(file->FileState(), TEnumFileState::New);
        Open(file);
        // A minute between the stored date and the moment of leaving makes a stamp visible as a
        // later time.
        clock.Advance(60000);

        switch (c.act) {
        case Act::Look:
        case Act::LookWithSteps:
            break;
        case Act::OpenUnchanged:
        case Act::Complete: {
            // The plain to-do comes after any steps, so the last row is the one wanted. Here it is
            // the only row: size 1 gives index 0.
            ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, int(StepRows().size()) - 1, kStepRight));
            EXPECT_TRUE(SettleList(View()->lvAuditSteps));
            auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
            ASSERT_NE(popup, nullptr);
            // The only difference between the two cases. Both close the pop-up with Done, which
            // shows that Done without a change does not count as one.
            if (c.act == Act::Complete) Tap(popup->view->chbCompleted);
            Tap(popup->view->btnDone);
            EXPECT_TRUE(Settle());
            break;
        }
        case Act::Add: {
            Tap(View()->btnAddToDoItem);
            auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
            ASSERT_NE(popup, nullptr);
            TypeInto(popup->view->Memo1, QStringLiteral("Check attic"));
            Tap(popup->view->btnDone);
            EXPECT_TRUE(Settle());
            break;
        }
        case Act::Delete:
            ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, int(StepRows().size()) - 1, kStepMiddleRight));
            EXPECT_TRUE(SettleList(View()->lvAuditSteps));
            // The delete button only asks; the to-do goes once the question is answered with OK.
            // The row leaves the list on the timer, hence the advance after draining the events.
            dialogs.AnswerPending(ui::mrOk);
            Drain();
            clock.Advance(TControllerCaseData::kTimerMs);
            break;
        }
        app->PresentationController().Home();
        EXPECT_TRUE(Settle());

        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        const TIBF_File* stored = store.Find<TIBF_File>(id);
        ASSERT_NE(stored, nullptr);
        // A different object from the one the application holds, which shows that the second
        // manager read the file itself.
        ASSERT_NE(stored, file);
        // The files start as New. A stamp moves them to InProgress, and an unstamped one has to
        // remain New even though the user opened it.
        EXPECT_EQ(stored->FileState(), c.stamped ? TEnumFileState::InProgress : TEnumFileState::New);
        if (c.stamped) {
            EXPECT_GT(stored->LastModifiedDate(), dateBefore);
            EXPECT_NE(stored->History().ValueOrDefault(QString()), historyBefore);
        } else {
            EXPECT_EQ(stored->LastModifiedDate(), dateBefore);
            EXPECT_EQ(stored->History().ValueOrDefault(QString()), historyBefore);
        }
        // What the user did is stored either way.
        const meta::TList<TIBF_ToDo*>* todos = stored->ToDo();
        ASSERT_NE(todos, nullptr);
        // Checked for stamped and unstamped cases alike: none after the deletion, otherwise one,
        // and completed only where the box was ticked.
        ASSERT_EQ(todos->Count(), c.act == Act::Delete ? 0 : 1);
        if (c.act != Act::Delete) {
            EXPECT_EQ(todos->First()->Task(), QStringLiteral("Check attic"));
            EXPECT_EQ(todos->First()->Completed(), c.act == Act::Complete);
        }
    }
}

// ---- changes made through the overview's pop-ups -----------------------------------------------

// The first control of class T under `root` (depth first), with the name when given.
template <class T>
T* FindControl(ui::Control* root, const QString& name = QString()) {
    // The root itself is tested before its children, so the outermost match on the first matching
    // branch is returned. An empty name accepts each control of the type. `root` must not be null,
    // and null comes back when nothing under it fits.
    if (auto* found = dynamic_cast<T*>(root); found && (name.isEmpty() || root->Name() == name)) return found;
    for (int i = 0; i < root->ChildrenCount(); ++i)
        if (T* found = FindControl<T>(root->Children(i), name)) return found;
    return nullptr;
}

// The overview with the program's file photos pop-up and the device's photo services
// replaced by fakes.
class OverviewChanges : public Overview {
public:
    // Called after the overview's own registration, so the photo screens are there as well. The
    // tests of this class open the pop-ups themselves and find their frames by type, and so do not
    // call RecordEveryPopup.
    void RegisterScreens(TScreenRegistry& registry, TKOApplication& application) override {
        Overview::RegisterScreens(registry, application);
        RegisterPhotoScreens(registry, application);
    }
    // The row is scrolled into view first, because the cell's rectangle is taken afterwards and
    // the tap has to land inside the window. The middle of the cell is turned into window
    // coordinates, and the events are drained so the grid has answered before the caller goes on.
    void TapCell(ui::Grid* grid, int col, int row) {
        grid->ScrollToRow(row);
        const ui::RectF cell = grid->CellRect(col, row);
        const ui::PointF middle = grid->LocalToAbsolute(ui::PointF{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
        TapAt(QPointF(middle.x, middle.y));
        Drain();
    }
    // Types `text` into the open note dialog and taps its Done.
    void AnswerNoteDialog(const QString& text) {
        // Searched from the main form and not from the overview, as the dialog need not be a child
        // of the pop-up that opened it. The name is given because other memos may exist on the
        // form.
        ui::Memo* memo = FindControl<ui::Memo>(form.get(), QStringLiteral("memoNoteDialog"));
        ASSERT_NE(memo, nullptr) << "the note dialog is open";
        TypeInto(memo, text);
        Tap(FindControl<TKelvaneButton>(form.get(), QStringLiteral("btnNoteDialogDone")));
        Drain();
    }

    // Each fake stands before the scope that installs it. The scopes are therefore destroyed
    // first, and no service pointer is left to a fake that is gone.
    device::FakeTakePhoto takePhoto;
    device::TakePhotoServiceScope takePhotoScope{&takePhoto};
    device::FakeLocationService location;
    device::LocationServiceScope locationScope{&location};
    device::FakeCamera camera;
    device::CameraScope cameraScope{&camera};
    ui::FakeApplicationEvents events;
    ui::ApplicationEventServiceScope eventsScope{&events};
};

// What leaving the overview leaves in the store after a look (with the overview's timer
// running a minute) and after each kind of change, on a new file and on a file in
// progress, read back through a second manager: a look keeps the state, the date, the
// history, the script global properties (none: the steps' scripts set none) and the
// modified mark as they were; a to-do completed, a file note added or edited in "Text
// Notes", a photo taken or a photo's note changed in "Photo Notes" (the pop-ups save
// these themselves) stamps the file as a change of its own: a new file is in progress,
// the date and the history are new, and the file is marked modified.
TEST_F(OverviewChanges, ALookLeavesTheFileAsItWasAndEveryChangeThroughAPopUpStampsIt) {
    SignInOnly();
    Start();
    // Every file in this test uses this program, so its step is evaluated on each visit, in the
    // look as well. The step's script is empty and must leave no trace in the file.
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
    program->SetAuditScriptItems(
        QStringLiteral("{\"scripts\": [%1]}").arg(ScriptText(1, QStringLiteral("Walk"), QStringLiteral("S1"))));
    app->SaveAnchor();
    QDir().mkpath(GetPhotoFolder());
    // QImage leaves its pixels uninitialised, so the picture is filled before it is saved. The
    // file has to lie in the photo folder under this name, because the photo note made for each
    // project refers to it; the same picture is later handed out by the fake camera service.
    QImage meter(64, 48, QImage::Format_RGB32);
    meter.fill(Qt::darkGray);
    ASSERT_TRUE(meter.save(QDir(GetPhotoFolder()).filePath(QStringLiteral("METER.jpg"))));

    // One visit per act, each run on a new file and on one in progress: 6 acts times 2 states
    // gives 12 files, numbered by `n`.
    enum class Act { Look, CompleteToDo, AddFileNote, EditFileNote, TakePhoto, EditPhotoNote };
    const struct {
        const char* what;
        Act act;
    } acts[] = {
        {"a look", Act::Look},
        {"a to-do completed", Act::CompleteToDo},
        {"a file note added", Act::AddFileNote},
        {"a file note edited", Act::EditFileNote},
        {"a photo taken", Act::TakePhoto},
        {"a photo's note changed", Act::EditPhotoNote},
    };
    int n = 0;
    for (const TEnumFileState state : {TEnumFileState::New, TEnumFileState::InProgress}) {
        for (const auto& c : acts) {
            SCOPED_TRACE(std::string(c.what) + (state == TEnumFileState::New ? " on a new file" : " on a file in progress"));
            TIBF_File* file = files->File(QStringLiteral("Acme %1").arg(++n))
                                  .Stage(1, 0)
                                  .State(state)
                                  .Program(program)
                                  .LastModified(rtl::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0))
                                  .Save()
                                  .file;
            // Each file starts with one text note and one photo note, so there is something to
            // edit, and an addition can be told from a replacement.
            TAreaItemNoteHelper notes;
            notes.FromJson(QString());
            notes.AddTextNote(file->ID.ToString(), QStringLiteral("Gate code 1234"));
            notes.AddPhotoNote(QString(), QStringLiteral("METER.jpg"), QStringLiteral("Meter"));
            file->SetFileNotes(notes.ToJson());
            AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Check attic"));  // saves
            // Makes sure of the starting point: no script properties before the visit, so finding
            // some afterwards would mean that showing the steps had written them.
            ASSERT_FALSE(file->GlobalScriptProperties().HasValue());
            const rtl::TGUID id = file->ID;
            const rtl::TGUID stateID = GetFileState(file)->ID;
            // Building the file and adding the to-do may have set the mark, so it is cleared and
            // saved here. What the second manager reads after the visit is then due to the visit
            // alone.
            GetFileState(file)->SetIsModified(false);
            SaveSettingsRow();
            const rtl::TDateTime dateBefore = file->LastModifiedDate();
            const QString historyBefore = file->History().ValueOrDefault(QString());
            // The text as stored, compared as a whole after a look and after a completed to-do:
            // neither may even write the notes anew in another form.
            const QString notesBefore = file->FileNotes().ValueOrDefault(QString());

            Open(file);
            // Lets the overview's timer run for a minute with no action by the user. Whatever a
            // tick does must not turn a look into a change.
            clock.Advance(60000);
            switch (c.act) {
            case Act::Look:
                break;
            case Act::CompleteToDo: {
                // The list holds the program's step as well, and the plain to-do follows the
                // steps, so the last row is taken here too.
                ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, int(StepRows().size()) - 1, kStepRight));
                EXPECT_TRUE(SettleList(View()->lvAuditSteps));
                auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
                ASSERT_NE(popup, nullptr);
                Tap(popup->view->chbCompleted);
                Tap(popup->view->btnDone);
                break;
            }
            case Act::AddFileNote:
            case Act::EditFileNote: {
                Tap(Sidebar().btnNotesAndMeasures);
                auto* frame = FindControl<TSubViewFrmAreaItemNotes>(View());
                ASSERT_NE(frame, nullptr);
                // Both ways lead to the same note dialog: the button starts a new note, the grid
                // cell opens the existing one. The text typed is the same, so only the resulting
                // list tells them apart.
                if (c.act == Act::AddFileNote) Tap(frame->btnAddNote);
                else TapCell(frame->sgNotes, 2, 0);  // the pencil of the first note
                AnswerNoteDialog(QStringLiteral("Dog in the yard"));
                Tap(frame->btnDone);
                break;
            }
            case Act::TakePhoto:
            case Act::EditPhotoNote: {
                Tap(Sidebar().btnPhotoNotes);
                auto* frame = FindControl<TSubViewFrmAreaItemPhotos>(View());
                ASSERT_NE(frame, nullptr);
                if (c.act == Act::TakePhoto) {
                    // The fake needs its picture before the button is tapped, as the tap is what
                    // asks the service for a photo.
                    takePhoto.SetPhoto(meter);
                    Tap(frame->btnTakePhoto);
                    Drain();
                    EXPECT_TRUE(Settle());
                } else {
                    TapCell(frame->sgNotes, 1, 0);  // selects
                    TapCell(frame->sgNotes, 1, 0);  // opens the editor
                    ASSERT_TRUE(frame->sgNotes->IsEditorOpen());
                    TypeInto(frame->sgNotes->Editor(), QStringLiteral("Gas meter"));
                    // Return ends the cell's editor and takes the typed caption over before Done
                    // closes the pop-up.
                    Key(Qt::Key_Return);
                }
                Tap(frame->btnDone);
                break;
            }
            }
            EXPECT_TRUE(Settle());
            // The pop-up has to be closed and freed before the overview is left, so that its
            // changes are saved and the way back is not taken under an open pop-up.
            ASSERT_EQ(Ctl().tempSubController, nullptr);
            Tap(View()->NavigationHeader1->btnLeft);
            EXPECT_TRUE(Settle());
            ASSERT_EQ(Current(), TViewEnum::Home);

            const bool changed = c.act != Act::Look;
            orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
            const TIBF_File* stored = store.Find<TIBF_File>(id);
            ASSERT_NE(stored, nullptr);
            ASSERT_NE(stored, file);
            // A change turns New into InProgress and leaves InProgress as it is. After a look the
            // state is the one the file was made with, which for a new file means still New.
            EXPECT_EQ(stored->FileState(), changed ? TEnumFileState::InProgress : state);
            if (changed) {
                EXPECT_GT(stored->LastModifiedDate(), dateBefore);
                EXPECT_NE(stored->History().ValueOrDefault(QString()), historyBefore);
            } else {
                EXPECT_EQ(stored->LastModifiedDate(), dateBefore);
                EXPECT_EQ(stored->History().ValueOrDefault(QString()), historyBefore);
            }
            EXPECT_FALSE(stored->GlobalScriptProperties().HasValue()) << stored->GlobalScriptProperties().ValueOrDefault().toStdString();
            const TKOFileState* storedState = store.Find<TKOFileState>(stateID);
            ASSERT_NE(storedState, nullptr);
            // The mark sits on the file's state row, a separate object, and so is read through its
            // own id. A mark without a value counts as not modified.
            EXPECT_EQ(storedState->IsModified().ValueOrDefault(false), changed);

            // What was done is stored.
            TAreaItemNoteHelper read;
            // The stored JSON is parsed by a helper of its own, so the lists below come from the
            // store and not from the notes built at the start.
            read.FromJson(stored->FileNotes().ValueOrDefault(QString()));
            QStringList texts, captions;
            for (const TAreaItemTextNote* note : read.GetTextNotes()) texts << note->text;
            for (const TAreaItemPhotoNote* note : read.GetPhotoNotes()) captions << note->text;
            const meta::TList<TIBF_ToDo*>* todos = stored->ToDo();
            ASSERT_NE(todos, nullptr);
            ASSERT_EQ(todos->Count(), 1);
            EXPECT_EQ(todos->First()->Completed(), c.act == Act::CompleteToDo);
            switch (c.act) {
            case Act::Look:
            case Act::CompleteToDo:
                EXPECT_EQ(stored->FileNotes().ValueOrDefault(QString()), notesBefore);
                break;
            case Act::AddFileNote:
                // The added note follows the first one. In the edited case below the list holds
                // the new text only, so the note was replaced and not added to.
                EXPECT_EQ(texts, QStringList({"Gate code 1234", "Dog in the yard"}));
                break;
            case Act::EditFileNote:
                EXPECT_EQ(texts, QStringList{"Dog in the yard"});
                break;
            case Act::TakePhoto:
                // The file had one photo already, and the caption expected for the new one carries
                // the number 2.
                EXPECT_EQ(captions, QStringList({"Meter", "New File Photo 2"}));
                break;
            case Act::EditPhotoNote:
                EXPECT_EQ(captions, QStringList{"Gas meter"});
                break;
            }
        }
    }
}

// "Text Notes" on the sidebar opens the file notes pop-up over the overview; its Cancel
// closes it and the overview frees it on a later turn.
TEST_F(Overview, TextNotesOpensTheFileNotesPopup) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).FileNotes(0, 2).Save().file;
    Open(file);
    Tap(Sidebar().btnNotesAndMeasures);
    // The type is spelled out because the lambda calls itself through `find`, which it captures by
    // reference; with auto the name could not be used in its own initialiser.
    std::function<TSubViewFrmAreaItemNotes*(ui::Control*)> find = [&](ui::Control* control) -> TSubViewFrmAreaItemNotes* {
        if (auto* notes = dynamic_cast<TSubViewFrmAreaItemNotes*>(control)) return notes;
        for (int i = 0; i < control->ChildrenCount(); ++i)
            if (auto* notes = find(control->Children(i))) return notes;
        return nullptr;
    };
    TSubViewFrmAreaItemNotes* notes = find(View());
    ASSERT_NE(notes, nullptr);
    EXPECT_NE(Ctl().tempSubController, nullptr);
    Tap(notes->btnCancel);
    EXPECT_TRUE(Settle());
    // The frame is gone from the overview's tree and the controller has let go of the pop-up. Both
    // are checked, as a frame could otherwise stay on the screen without an owner.
    EXPECT_EQ(find(View()), nullptr);
    EXPECT_EQ(Ctl().tempSubController, nullptr);
    EXPECT_EQ(Current(), TViewEnum::CaseData);
}

TEST_F(Overview, ProgramStepsInOrderAndKindThreeShowsOnlyToDos) {
    SignInOnly();
    TIBF_Program* program = files->AddProgram(QStringLiteral("Residential"));
    // The scripts are stored in the order 5, 0, 3, so the list can only come out right if it is
    // sorted. A step with order 0 goes behind the numbered ones: 3, 5, 0, and then the plain
    // to-do.
    program->SetAuditScriptItems(QStringLiteral("{\"scripts\": [%1, %2, %3]}")
                                     .arg(ScriptText(5, QStringLiteral("Five"), QStringLiteral("S5")),
                                          ScriptText(0, QStringLiteral("Zero"), QStringLiteral("S0")),
                                          ScriptText(3, QStringLiteral("Three"), QStringLiteral("S3"))));
    app->SaveAnchor();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Program(program).Save().file;
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Call back"));
    Open(file);
    EXPECT_EQ(StepTexts(), (QStringList{"Three", "Five", "Zero", "To Do Item"}));
    EXPECT_EQ(StepRows()[3].Background->Color, 0xFFFFFFFFu) << "a plain to-do of a program list is coloured as a step";

    // With the same program a file of kind 3, a consolidated proposal, lists none of the steps and
    // keeps only its own to-do.
    TIBF_File* consolidated = files->File(QStringLiteral("Cons")).Kind(3).Program(program).Save().file;
    AddToDo(consolidated, rtl::Nullable<bool>(false), QStringLiteral("Only me"));
    Open(consolidated);
    EXPECT_EQ(StepTexts(), QStringList{QStringLiteral("To Do Item")});
}

TEST_F(Overview, FileBasedOrderColoursAndDisabledSteps) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Save().file;
    // Added first but expected last: without a program, too, the steps come before the plain
    // to-dos, and the hidden step at the end is left out. Five are added and four shown.
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Plain first"));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Step second"), StateText(true, false));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Done step"), StateText(true, true));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Off step"), StateText(false, false));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Hidden step"), StateText(true, false, false));
    Open(file);
    ASSERT_EQ(StepTexts(), (QStringList{"Step second", "Done step", "Off step", "To Do Item"}));
    const std::vector<RowProbe> rows = StepRows();
    // The colours are written with the alpha byte first. An open step is white, a completed one
    // green, one not enabled a grey at about half opacity (0x80), and a plain to-do a light grey,
    // unlike in a program's list, where it is white.
    EXPECT_EQ(rows[0].Background->Color, 0xFFFFFFFFu);
    EXPECT_EQ(rows[1].Background->Color, 0xFFD6EFD5u);
    EXPECT_EQ(rows[1].CheckGlyph, QStringLiteral("U"));
    EXPECT_EQ(rows[2].Background->Color, 0x80CCCCCCu);
    // A step that is not enabled offers no buttons. The click on it below is sent all the same, to
    // show that the controller refuses it as well.
    for (const QString& b : {kStepRight, kStepMiddleRight, kStepMiddleLeft}) EXPECT_FALSE(rows[2].Button(b).Visible);
    EXPECT_EQ(rows[3].Background->Color, 0xFFEEEEEEu);
    EXPECT_EQ(rows[3].Det1, QStringLiteral("Plain first"));

    ScriptedSteps* steps = Script();
    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 2, kStepMiddleRight));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    EXPECT_EQ(steps->calls, 0) << "a step not enabled answers no click";
    // The left button goes through HandleAuditScriptOnClickedLeft, which forwards to the common
    // handler of the fake, so the count becomes 1.
    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepMiddleLeft));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    EXPECT_EQ(steps->calls, 1);
    EXPECT_TRUE(Settle());
}

TEST_F(Overview, AClickBeforeAnyFillingIsLogged) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Save().file;
    // The application is started but the overview is not presented, so its controller exists while
    // the list of steps has never been built.
    StartSignedIn();
    app->SetCurrentFile(file);
    testsupport::LogCapture log;
    // Both arguments may be null here because the call has to end at the check for the list,
    // before it looks at them; the log line shows that it got that far and no further.
    Ctl().DoAuditStepButtonClick(nullptr, nullptr);
    EXPECT_TRUE(log.InfoMessages().contains(QStringLiteral("DoAuditStepButtonClick auditStepSortObjects is nil")));
    app->SetCurrentFile(nullptr);
}

TEST_F(Overview, EveryOpenRequestKind) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Area(QStringLiteral("Kitchen"), 1).SignableDocuments(1).Save().file;
    // One enabled step, so row 0 is the row to click for each request below.
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Step"), StateText(true, false));
    using T = TDataAccessorOpenItemType;
    // The requests that lead to another view. The three report and proposal requests share a view
    // and a message; what else they set is checked separately in the loop.
    const struct {
        T type;
        TViewEnum screen;
        const char* wait;
    } screens[] = {
        {T::daotArea, TViewEnum::ListViewDisplay, "Navigating to Area. Please wait."},
        {T::daotClientInfo, TViewEnum::ClientInfo, "Navigating to Client Info. Please wait."},
        {T::daotBuildingInfo, TViewEnum::BuildingInfo, "Navigating to Building Info. Please wait."},
        {T::daotDocuments, TViewEnum::Attachments, "Navigating to Documents. Please wait."},
        {T::daotReports, TViewEnum::EditProposalNew, "Navigating to Proposal Reports. Please wait."},
        {T::daotProposals, TViewEnum::EditProposalNew, "Navigating to Proposal Reports. Please wait."},
        {T::daotReport, TViewEnum::EditProposalNew, "Navigating to Proposal Reports. Please wait."},
        {T::daotDrawings, TViewEnum::Drawings, "Navigating to Drawings. Please wait."},
        {T::daotProjectInfo, TViewEnum::ClientInfo, "Navigating to Project Info. Please wait."},
        {T::daotItemView, TViewEnum::ListViewDisplay, "Navigating to Item List. Please wait."},
    };
    for (const auto& c : screens) {
        SCOPED_TRACE(int(c.type));
        Open(file);
        ScriptedSteps* steps = Script();
        // Name and id are filled for every type, though only some use them: the area request takes
        // "Kitchen" from the id, the report request takes "Final" from the name.
        steps->next.openItemType = c.type;
        steps->next.openItemName = QStringLiteral("Final");
        steps->next.openItemID = QStringLiteral("Kitchen");
        ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepMiddleRight));
        EXPECT_TRUE(SettleList(View()->lvAuditSteps));
        // Read before the screen settles, because the message belongs to the time between the
        // click and the navigation.
        EXPECT_EQ(WaitText(), QString::fromLatin1(c.wait));
        EXPECT_TRUE(Settle());
        EXPECT_EQ(Current(), c.screen);
        if (c.type == T::daotArea) {
            // Item list and area request open the same view. Mode 1 with an area name limits it to
            // that area, mode 0 is the request for the whole list.
            EXPECT_EQ(app->currentListViewStartup.mode, 1);
            EXPECT_EQ(app->currentListViewStartup.areaName, QStringLiteral("Kitchen"));
        }
        if (c.type == T::daotReport) {
            EXPECT_EQ(app->currentProposalViewStartupMode, TProposalViewStartupMode::pvsSpecificReport);
            EXPECT_EQ(app->currentProposalViewStartupReport, QStringLiteral("Final"));
        }
        if (c.type == T::daotProjectInfo) {
            // Project info and client info also share a view and differ in this flag, so the flag
            // has to be set by one and cleared by the other.
            EXPECT_TRUE(app->useProjectInfo);
        }
        if (c.type == T::daotClientInfo) {
            EXPECT_FALSE(app->useProjectInfo);
        }
        if (c.type == T::daotItemView) {
            EXPECT_EQ(app->currentListViewStartup.mode, 0);
        }
        app->PresentationController().Home();
    }

    // Pop-ups: opened with their input; a missing document, item or utility opens none.
    FakePopup* last = nullptr;
    RecordEveryPopup(last);
    // `opens` says whether the thing asked for exists in the file. The name "document 1" is found
    // among the signable documents; the other document, the item and the utility are not, and no
    // pop-up may appear for them.
    const struct {
        T type;
        const char* name;
        const char* id;
        bool opens;
        TCasePopupKind kind;
    } popups[] = {
        {T::daotDocument, "document 1", "", true, TCasePopupKind::ImageDocument},
        {T::daotDocument, "Missing", "", false, TCasePopupKind::ImageDocument},
        {T::daotAreaItem, "", "{00000000-0000-0000-0000-0000000000AA}", false, TCasePopupKind::ItemInfo},
        {T::daotUtility, "Gas", "", false, TCasePopupKind::UtilityEditor},
        {T::daotInpsectionRating, "M1", "T1", true, TCasePopupKind::InspectionState},
    };
    for (const auto& c : popups) {
        SCOPED_TRACE(int(c.type));
        Open(file);
        last = nullptr;
        ScriptedSteps* steps = Script();
        steps->next.openItemType = c.type;
        steps->next.openItemName = QString::fromLatin1(c.name);
        steps->next.openItemID = QString::fromLatin1(c.id);
        steps->next.openItemAreaID = QStringLiteral("A1");
        ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepMiddleRight));
        EXPECT_TRUE(SettleList(View()->lvAuditSteps));
        // `last` was cleared before the click, so it is set only if this request made a pop-up.
        // The rows that expect none end after this check.
        EXPECT_EQ(last != nullptr, c.opens);
        if (!last) continue;
        EXPECT_TRUE(last->presented);
        EXPECT_EQ(last->request.kind, c.kind);
        if (c.kind == TCasePopupKind::InspectionState) {
            // Shows where the parts of the request go: the name "M1" becomes the measure's id, the
            // id "T1" the transaction's, and the area id is passed on as it is.
            EXPECT_EQ(last->request.suMeaureID, QStringLiteral("M1"));
            EXPECT_EQ(last->request.suTransID, QStringLiteral("T1"));
            EXPECT_EQ(last->request.suAreaID, QStringLiteral("A1"));
            EXPECT_TRUE(last->request.selfSustained);
        }
        // The close refills the list once, on the deferred-close tick.
        last->OnClose(last);
        EXPECT_EQ(Ctl().tempSubController.get(), last);
        clock.Advance(TControllerCaseData::kTimerMs);
        EXPECT_EQ(Ctl().tempSubController, nullptr);
        EXPECT_EQ(StepTexts(), QStringList{QStringLiteral("Step")});
        app->PresentationController().Home();
    }
    EXPECT_TRUE(Settle());
}

TEST_F(Overview, PlainToDosThroughThePopup) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).DynamicUI([](JSONDynamicUIConfiguration& c) {
                                                            c.isAddToDoButtonEnabled = true;
                                                        }).Save().file;
    // With no to-do in the file the list is replaced by a message, which is checked before the
    // first one is added.
    Open(file);
    EXPECT_EQ(View()->lblNoAuditStepItems->GetText(), QStringLiteral("There are no todo items in this file."));

    // New, Cancel: nothing added.
    Tap(View()->btnAddToDoItem);
    auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->view->lblTitle->GetText(), QStringLiteral("Edit Todo Item"));
    Tap(popup->view->btnCancel);
    EXPECT_TRUE(Settle());
    // Cancel leaves the file's own list untouched, so the new to-do is not part of the file while
    // the pop-up is open.
    EXPECT_EQ(file->ToDo()->Count(), 0);

    // New, typed, Done: added, read as "To Do Item".
    Tap(View()->btnAddToDoItem);
    popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
    ASSERT_NE(popup, nullptr);
    TypeInto(popup->view->Memo1, QStringLiteral("Check attic"));
    Tap(popup->view->chbCompleted);
    Screenshot(QStringLiteral("overview_todo_popup_edit"));
    Tap(popup->view->btnDone);
    EXPECT_TRUE(Settle());
    // The file's list, the completed box and the row are checked together: the task text appears
    // in Det1, while the row's main text is the fixed "To Do Item".
    ASSERT_EQ(file->ToDo()->Count(), 1);
    EXPECT_EQ(file->ToDo()->First()->Task(), QStringLiteral("Check attic"));
    EXPECT_TRUE(file->ToDo()->First()->Completed());
    ASSERT_EQ(StepRows().size(), 1u);
    EXPECT_EQ(StepRows()[0].Text, QStringLiteral("To Do Item"));
    EXPECT_EQ(StepRows()[0].Det1, QStringLiteral("Check attic"));

    // An empty text saves an empty task.
    Tap(View()->btnAddToDoItem);
    popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
    Tap(popup->view->btnDone);
    EXPECT_TRUE(Settle());
    ASSERT_EQ(file->ToDo()->Count(), 2);
    // An empty entry is accepted and added at the end, so there are now two to-dos for the
    // deletion below.
    EXPECT_EQ(file->ToDo()->Last()->Task(), QString());

    // Delete asks first; Cancel keeps the row, OK removes it after 100 ms.
    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepMiddleRight));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    EXPECT_EQ(LastDialog(), QStringLiteral("Do you want to delete this To Do Item?"));
    // The answer to the question is given by the test. After Cancel both rows have to be there
    // still, and the same click then asks once more.
    dialogs.AnswerPending(ui::mrCancel);
    Drain();
    EXPECT_EQ(StepRows().size(), 2u);
    ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepMiddleRight));
    EXPECT_TRUE(SettleList(View()->lvAuditSteps));
    dialogs.AnswerPending(ui::mrOk);
    Drain();
    EXPECT_EQ(StepRows().size(), 2u) << "the list is refilled on the timer";
    clock.Advance(TControllerCaseData::kTimerMs);
    // After the tick the row is gone from the list, and the file's own list has shrunk with it.
    EXPECT_EQ(StepRows().size(), 1u);
    EXPECT_EQ(file->ToDo()->Count(), 1);
    EXPECT_TRUE(Settle());
}

TEST_F(Overview, StepPageShowsInTheWebViewAndNeverWritesTheItem) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Save().file;
    TIBF_ToDo* step = AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Lighting"), StateText(true, false));
    step->SetAuditStepHTMLText(QStringLiteral("<h1>Lamps</h1>"));
    // The task is set to a text that differs from the title and the page. If closing the pop-up
    // wrote its hidden memo back, as it does for a plain to-do, this text would change.
    step->SetTask(QStringLiteral("kept"));
    app->SaveAnchor();
    Open(file);
    ScriptedSteps* steps = Script();
    // A request of this kind shows the step's own page in the to-do pop-up instead of leaving for
    // another view.
    steps->next.openItemType = TDataAccessorOpenItemType::daotInfo;
    // Closed once with Done and once with Cancel, since for a step neither may write anything.
    for (bool done : {true, false}) {
        ASSERT_TRUE(clickRowButton(View()->lvAuditSteps, 0, kStepRight));
        EXPECT_TRUE(SettleList(View()->lvAuditSteps));
        auto* popup = dynamic_cast<TSubControllerAuditStepInfo*>(Ctl().tempSubController.get());
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->htmlContainer, nullptr);
        EXPECT_EQ(popup->view->lblTitle->GetText(), QStringLiteral("Lighting"));
        EXPECT_FALSE(popup->view->Memo1->Visible());
        ui::RecordingWebView* web = webViews.Last();
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->options.cacheFolderName, QStringLiteral("EdgeCache_AuditStep"));
        // Each opening makes a view of its own, the last one recorded, and loads it once, from a
        // file named after the cache folder.
        ASSERT_EQ(web->loads.size(), 1);
        EXPECT_TRUE(web->loads[0].endsWith(QStringLiteral("EdgeCache_AuditStep.html")));
        // The view is placed over its control when the window paints.
        host->Grab();
        EXPECT_TRUE(web->visible);
        // The control's width is a fraction, the native view's a whole number of pixels, so it is
        // rounded to the nearest before comparing.
        EXPECT_EQ(web->geometry.width(), int(std::lround(popup->htmlContainer->Width())));
        Tap(done ? popup->view->btnDone : popup->view->btnCancel);
        // The recorded view follows its control only when the window paints, so another paint is
        // needed before it can be seen as hidden.
        host->Grab();
        EXPECT_FALSE(web->visible) << "hidden as the pop-up closes";
        EXPECT_TRUE(Settle());
        EXPECT_EQ(step->Task(), QStringLiteral("kept"));
    }
}

TEST_F(Overview, PublishesTheModelForTheReportServer) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme")).Save().file;
    TApplicationReportHost reportHost(*app);
    // Port 0 lets the system choose a free port, and the requests ask server.Port() for it. Tests
    // running side by side then do not compete for one number.
    TReportRESTServer server(&reportHost, 0);
    server.StartServer();
    Open(file);
    // Opening the overview is all that was done, so the model was published by the screen's entry.
    // It is marked as a throw-away copy, and the PUT below is answered with 409.
    ASSERT_NE(app->currentRESTData(), nullptr);
    EXPECT_TRUE(app->currentRESTData()->isThrowAway);
    // Sends one request from a second thread while this one keeps handling events. If the test
    // blocked here instead, anything the server needs done on this thread could not run and the
    // answer would not come. Capturing by reference is fine, because the result is collected
    // before the lambda returns.
    const auto get = [&](const QByteArray& method, const QByteArray& target, const QByteArray& body) {
        auto answer = std::async(std::launch::async, [&] {
            return SendRaw(server.Port(), BuildRequest(server.Port(), method, target,
                                                       {"Accept: application/json", "Content-Type: application/json"}, body));
        });
        // Asks the future with a wait of zero, so each round only looks whether the answer is
        // there and returns to the events.
        Pump([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        return answer.get();
    };
    const RawHttpAnswer graph = get("GET", "/report/file", QByteArray());
    EXPECT_EQ(graph.status, 200);
    EXPECT_TRUE(graph.body.contains(file->ID.ToString().toLatin1())) << graph.body.left(200).toStdString();
    EXPECT_EQ(get("PUT", "/report/additionalCostItems", "{\"title\": \"x\"}").status, 409);
    app->ResetAccountObjects();
    // After the reset the server still runs and answers, but with a fixed text in place of the
    // file, so the model was withdrawn and not merely left to grow old.
    EXPECT_EQ(get("GET", "/report/file", QByteArray()).body, QByteArray("{\"file\": \"Not currently loaded\" }"));
    server.StopServer();
    // The reset forgot the file: the store's objects are read again for the next test step.
    app->Database()->ClearObjectManager();
    // The settings are read again before the anchor object is checked, after the manager has been
    // emptied; the fixture's remaining steps need both.
    app->StartupObject().ReloadSettings();
    app->StartupObject().CheckAnchorObject();
}

TEST_F(Overview, ScreenshotOfASiteAssessmentWithRowsOfEveryColour) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).Address("12 Main St", "Springfield", "62701", "IL")
                          .Area(QStringLiteral("Kitchen"), 3).FileNotes(1, 1).SignableDocuments(2)
                          .DynamicUI([](JSONDynamicUIConfiguration& c) {
                              c.isAddToDoButtonEnabled = true;
                              c.isProjectInfoButtonEnabled = true;
                              c.isFileUploadButtonEnabled = true;
                          })
                          .Save().file;
    // One to-do for each row colour: completed, open, not enabled and plain. The picture is meant
    // to be looked at; the test itself only requires that there is one.
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Walk the building"), StateText(true, true));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Count the lamps"), StateText(true, false));
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Sign the proposal"), StateText(false, false));
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Call the owner"));
    Open(file);
    const QImage image = Screenshot(QStringLiteral("overview_site_assessment"));
    EXPECT_FALSE(image.isNull());
}

// The boxes' symbols say what each box holds (the schedules a clock, the proposals a
// page with a chart, the documents a page), the drawings button the drawings' own
// glyph; each symbol sits level with its label.
TEST_F(Overview, BoxSymbolsFitTheirBoxesAndSitLevelWithTheirLabels) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).Area(QStringLiteral("Kitchen"), 3)
                          .FileNotes(1, 1).SignableDocuments(2)
                          .DynamicUI([](JSONDynamicUIConfiguration& c) {
                              c.isDrawingsEnabled = true;
                              c.isFileUploadButtonEnabled = true;
                          })
                          .Save().file;
    Open(file);
    TCaseData& v = *View();
    // Ties each box's button to its glyph and to the labels that mark its upper and lower edge.
    // Only the operating schedules have two lines, so there the two labels differ; elsewhere the
    // same label is given twice.
    const struct {
        TKelvaneImageButton* button;
        const char* glyph;
        ui::Control* top;  // the label beside it (top and bottom lines)
        ui::Control* bottom;
    } boxes[] = {
        {v.btnInventory, "c", v.lblItems, v.lblItems},
        {v.btnOperatingSchedules, "D", v.lblOperatingSchedules, v.lblOperatingScheduleDefault},
        {v.btnProposals, "R", v.lblProposals, v.lblProposals},
        {v.btnReadNotes, "L", v.lblNotes, v.lblNotes},
        {v.btnDocuments, "W", v.lblDocuments, v.lblDocuments},
    };
    Screenshot(QStringLiteral("overview_boxes"));
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.button->Name().toStdString());
        EXPECT_EQ(box.button->ForegoundGlyph(), QString::fromLatin1(box.glyph));
        ui::Text* glyph = box.button->ForegroundTextPart();
        ASSERT_NE(glyph, nullptr);
        const ui::RectF symbol = glyph->AbsoluteRect();
        // The middle between the top of the first line and the bottom of the last. With a top of
        // 100 and a bottom of 140 the middle is 120, and the symbol's own middle may lie between
        // 118 and 122.
        const float labelMiddle = (box.top->AbsoluteRect().top + box.bottom->AbsoluteRect().bottom) / 2;
        EXPECT_NEAR((symbol.top + symbol.bottom) / 2, labelMiddle, 2);
    }
    EXPECT_EQ(Sidebar().btnOrphanChecklist->GetText(), QStringLiteral("Drawings"));
    EXPECT_EQ(Sidebar().btnOrphanChecklist->ForegoundGlyph(), QStringLiteral("e"));
    EXPECT_TRUE(Sidebar().btnOrphanChecklist->Visible());
}

// The sidebar's captions read on its grey, those of the buttons the sidebar leaves
// plain (Material List, Upload File) included, in an installation file that shows them.
TEST_F(Overview, SidebarCaptionsReadOnTheSidebar) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).Kind(5)
                          .DynamicUI([](JSONDynamicUIConfiguration& c) {
                              c.isDrawingsEnabled = true;
                              c.isFileUploadButtonEnabled = true;
                          })
                          .Save().file;
    Open(file);
    Screenshot(QStringLiteral("overview_installation_sidebar"));
    TSideBarCaseData& bar = Sidebar();
    // Both buttons have to be visible before their colours mean anything: the first needs the
    // installation kind, the second the configuration's switch.
    ASSERT_TRUE(bar.btnMaterialList->Visible());
    ASSERT_TRUE(bar.btnUploadFile->Visible());
    const ui::TAlphaColor grey = bar.rectBackground->Fill().color;
    for (TKelvaneImageButton* b : {bar.btnCaseComplete, bar.btnMaterialList, bar.btnUploadFile, bar.btnOrphanChecklist,
                                   bar.btnPhotoNotes, bar.btnNotesAndMeasures}) {
        SCOPED_TRACE(b->Name().toStdString());
        ASSERT_NE(b->CaptionPart(), nullptr);
        const ui::TAlphaColor ink = b->CaptionPart()->Color();
        // A button's background may be partly transparent, so it is laid over the sidebar's grey
        // first. The contrast is then taken against the colour the eye really meets.
        const ui::TAlphaColor ground = ui::CompositeOver(b->BackgroundColor(), grey);
        // As readable as the sidebar style's white captions on the grey.
        EXPECT_GE(ui::ContrastRatio(ink, ground), ui::ContrastRatio(0xFFFFFFFF, grey))
            << ui::ColorText(ink).toStdString() << " on " << ui::ColorText(ground).toStdString();
    }
}

// On a selected (green) to-do row the captions under the row's buttons read on the
// green; on the other rows they keep their grey.
TEST_F(Overview, CaptionsUnderTheButtonsReadOnASelectedRow) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).Save().file;
    AddToDo(file, rtl::Nullable<bool>(), QStringLiteral("Walk the building"), StateText(true, false));
    AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("Call the owner"));
    Open(file);
    auto* list = View()->lvAuditSteps;
    ASSERT_EQ(list->Items().Count(), 2);
    // Painted once before the first tap, so the rows have been laid out when their rectangles are
    // asked for.
    host->Grab();
    for (int row = 0; row < 2; ++row) {
        const ui::RectF r = list->GetItemRect(row);
        // A point 200 to the right and 20 below the row's corner, on its text and not on one of
        // its buttons, so the tap selects the row without setting off an action.
        const ui::PointF title = list->LocalToAbsolute(ui::PointF(r.left + 200, r.top + 20));
        TapAt(QPointF(title.x, title.y));
        host->Grab();  // the list reports the change once it has painted it
        ASSERT_TRUE(SettleList(list));
        ASSERT_EQ(list->ItemIndex(), row);
        Screenshot(QStringLiteral("overview_todo_selected_%1").arg(row));
        // Drawn at three times the size so that the thin strokes of the small captions have pixels
        // of their full colour. The 3 passed to ReadCaptionInk has to be the same factor, as it
        // finds the caption in this picture by it.
        const QImage sharp = ui::RenderForm(*form, 3);
        // For each selected row both rows are read, so the change of colour on selection and the
        // return to the plain look are covered in one pass.
        for (int shown = 0; shown < 2; ++shown) {
            for (const QString& name : {kStepRight, kStepMiddleRight, kStepMiddleLeft, QStringLiteral("Checkbox")}) {
                const RowProbe probe = screentest::ProbeRow(*list, shown);
                // Left out are buttons the row does not have, does not show or shows without a
                // caption, since there is no ink to measure.
                if (!probe.HasButton(name) || !probe.Button(name).Visible || probe.Button(name).Text.isEmpty()) continue;
                SCOPED_TRACE(QStringLiteral("row %1 (%2 selected), %3").arg(shown).arg(row).arg(name).toStdString());
                screentest::CaptionInk read;
                ASSERT_TRUE(screentest::ReadCaptionInk(sharp, 3, *list, shown, name, read));
                if (shown == row) {
                    // Makes sure that the measured ground is the selection's green. Without this,
                    // a caption read before the row was coloured could pass on a white ground.
                    EXPECT_EQ(ui::ColorText(read.background), ui::ColorText(0xFF009900));
                }
                EXPECT_GE(read.Contrast(), ui::kReadableContrast)
                    << ui::ColorText(read.ink).toStdString() << " on " << ui::ColorText(read.background).toStdString();
            }
        }
    }
}

}  // namespace

namespace {

// A mouse's wheel over the to-do list, through the window: each notch of 120 moves
// the list by half a default row (its rows are 90 high), a turn back moves it back,
// and turning on reaches the last row, whole at the list's bottom, and stops there.
TEST_F(Overview, TheWheelMovesTheToDoListHalfARowANotchUpToItsLastRow) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Acme Bakery")).Save().file;
    // Twenty rows of 90 make a content of 1800, more than the list shows at once, so there is
    // something to scroll.
    for (int i = 1; i <= 20; ++i) AddToDo(file, rtl::Nullable<bool>(false), QStringLiteral("To-do %1").arg(i));
    Open(file);
    listview::TKOListView* list = View()->lvAuditSteps;
    ASSERT_EQ(list->Items().Count(), 20);
    const float rowHeight = float(list->GetDefaultItemHeight());
    ASSERT_EQ(rowHeight, 90);
    host->Grab();
    // The wheel is turned over the middle of the list, given in window coordinates, because the
    // event goes to the window and has to find the list by its position.
    const ui::PointF middle = list->LocalToAbsolute(ui::PointF(list->Width() / 2, list->Height() / 2));
    const QPointF at(middle.x, middle.y);
    // Positive notches turn the wheel towards the user (the list moves on).
    const auto turn = [&](int notches) {
        for (int i = 0; i < std::abs(notches); ++i) {
            // Qt gives a turn towards the user as a negative angle, so a positive count of notches
            // is sent as -120 each. The event lives on the stack, which is enough because
            // sendEvent returns only after it was handled.
            QWheelEvent e(at, host->Widget()->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(host->Widget(), &e);
        }
        host->Grab();
        EXPECT_TRUE(SettleList(list));
        // The position in rows and not in pixels: one notch moves 45, and 45 / 90 gives the 0.5
        // expected below.
        return list->ScrollViewPos() / rowHeight;  // rows moved from the top
    };
    EXPECT_FLOAT_EQ(turn(1), 0.5f);
    // The moves add up from where the last one ended: 0.5 plus four halves is 2.5, and two notches
    // back make it 1.5.
    EXPECT_FLOAT_EQ(turn(4), 2.5f);
    EXPECT_FLOAT_EQ(turn(-2), 1.5f);
    // Sixty notches would move 2700, further than the whole content of 1800, so the list has to
    // stop at its end by itself.
    turn(60);
    EXPECT_EQ(int(list->ScrollViewPos()), list->GetMaxScrollViewPos());
    // Index 19 is the last of the twenty. Its top must not lie above the list's upper edge, and
    // its bottom may pass the lower one by half a unit at most, which allows for rounding of the
    // scroll position.
    const ui::RectF last = list->GetItemRect(19);
    EXPECT_GE(last.top, 0);
    EXPECT_LE(last.bottom, list->Height() + 0.5f);
    Screenshot(QStringLiteral("overview_todo_wheel_last_row"));
}

// A tapped side-bar button leaves no focus frame behind.
TEST_F(Overview, ATappedSideBarButtonKeepsNoFocusFrame) {
    SignInOnly();
    TIBF_File* file = files->File(QStringLiteral("Done Co")).MarkedAsDone().Save().file;
    Open(file);
    Tap(Sidebar().btnCaseComplete);
    clock.Advance(TControllerCaseData::kTimerMs);
    // The button does take the focus with the tap, so only the frame is held back. Checking both
    // keeps the test from passing merely because the button was never focused.
    EXPECT_TRUE(Sidebar().btnCaseComplete->IsFocused());
    EXPECT_FALSE(Sidebar().btnCaseComplete->FocusRingShown());
    Screenshot(QStringLiteral("overview_case_complete_tapped"));
}

}  // namespace
