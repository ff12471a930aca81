// The new file setup, reached from the project list's sidebar and driven through the
// window: the program choice with its funding sources, the three schedules with the
// custom field's checks, Create File building and saving the file (new and local, the
// assessment date in UTC) and returning to the list, which shows it; Cancel saving
// nothing; a store that refuses the save leaving nothing behind; the screen rendered.

#include "app/ApplicationObject.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "documents/HistoryDocuments.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/TextControl.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/NewFileWithProgramScreen.h"
#include "screens/case/RadioButton.h"
#include "screens/case/SideBarHome.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/case/support/CaseScreensFixture.h"

namespace {

using casetest::CaseScreensFixture;

// Puts the setup screen through the window and checks what comes of it at several levels: the file
// object, its related records, the state row, the database tables and the list row. `Open` brings
// the application to the screen and leaves it in `view`; the tests then tap and type, and read the
// result through `Created` or the settings object. Programs have to be stored before `Start`,
// because the start-up fills the program caches that the funding source list reads. Screen changes
// run on the fixture's clock, so a test sees them after it has advanced that clock.
class NewFileSetup : public CaseScreensFixture {
protected:
    // Signs in, stores the programs the test made in `programs` and opens the screen
    // from the project list's sidebar.
    // `afterStart` runs once the start-up has filled the program caches.
    void Open(const std::function<void()>& programs = {}, const std::function<void()>& afterStart = {}) {
        // Signing in comes first and starting last: `programs` writes to the store in between, so
        // the start-up finds those programs when it fills its caches.
        SignInOnly();
        if (programs) programs();
        Start();
        if (afterStart) afterStart();
        Tap(Home()->SideBarHome1->btnNewFile);
        // A fatal assertion needs a function that returns nothing, so the screen is handed over in
        // `view` instead of as a result.
        ASSERT_EQ(Current(), TViewEnum::NewFileWithProgram);
        view = NewFile();
    }
    // The file Create File made: the anchor's only file.
    TIBF_File* Created() const {
        // Null stands for no file as well as for several, so a test that finds a file here has
        // also proved that no second one was made.
        const QList<TIBF_File*> local = LocalFiles();
        return local.size() == 1 ? local.front() : nullptr;
    }
    QStringList FundingSourceTexts() const { return view->lbFundingSources->Texts(); }
    // A tap on the check box of the funding source at `index`.
    void TapCheck(int index) {
        // The check box's rectangle is relative to its item and the item's is in window
        // coordinates, so the two are added to hit the centre. With an item at left 100 and a box
        // from 4 to 20, the tap lands at x = 100 + 12 = 112.
        const ui::ListBoxItem* item = view->lbFundingSources->ItemByIndex(index);
        const ui::RectF box = item->CheckRect();
        const ui::RectF at = item->AbsoluteRect();
        TapAt(QPointF(at.left + (box.left + box.right) / 2, at.top + (box.top + box.bottom) / 2));
    }
    // Back on the list after Create File (the return runs on a 10 ms tick).
    void CreateAndReturn() {
        // The tap builds and saves the file at once; the change of screen waits for the tick. A
        // test that expects a refusal taps the button itself and does not advance the clock.
        Tap(view->btnContinue);
        clock.Advance(10);
    }

    // Null until `Open` has run. The pointer stays usable after the screen is left, which the
    // Cancel test relies on when it opens the screen again.
    TNewFileWithProgram* view = nullptr;
};

// Nothing is tapped on the screen before the first checks, so they describe what it sets up by
// itself. "Residential" comes before "Commercial", the order of storing and not of the alphabet.
TEST_F(NewFileSetup, OpensWithThe12HourScheduleAndTheFirstProgramsFundingSources) {
    Open([this] {
        files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A B"), QStringLiteral("C")});
        files->AddProgram(QStringLiteral("Commercial"));
    });
    EXPECT_EQ(view->cbProgram->Count(), 2);
    EXPECT_EQ(view->cbProgram->ItemIndex(), 0);
    EXPECT_EQ(view->cbProgram->SelectedText(), QStringLiteral("Residential"));
    EXPECT_EQ(FundingSourceTexts(), (QStringList{"A B", "C"}));
    // Funding sources are offered unchecked; a file made without touching them gets the empty
    // text.
    for (int i = 0; i < view->lbFundingSources->Count(); ++i) EXPECT_FALSE(view->lbFundingSources->ItemByIndex(i)->IsChecked());
    EXPECT_TRUE(view->btnContinue->Enabled());
    EXPECT_TRUE(view->rb12->IsChecked());
    EXPECT_FALSE(view->rb24->IsChecked());
    EXPECT_FALSE(view->rbCustom->IsChecked());
    // The hours field serves the custom schedule alone, so it starts empty and disabled while 12
    // hours is chosen.
    EXPECT_EQ(view->edtHoursPerYear->GetText(), QString());
    EXPECT_FALSE(view->edtHoursPerYear->Enabled());
    EXPECT_EQ(view->lblDescription->GetText(),
              QStringLiteral("A program limits your available items to only those that fit the program's requirements."
                             "\r\n\r\nNote: Program cannot be changed after the file is created."));
    // The form's own note, as it reads (two blanks where an ampersand stood).
    EXPECT_EQ(view->Text6->GetText(),
              QStringLiteral("You can add  change operating schedules at any time under Operating Schedules."));
    // The other program has no funding sources.
    view->cbProgram->SetItemIndex(1);
    // The change of program must clear the list, or "A B" and "C" would stay on offer for a
    // program without them. Going back fills it again.
    EXPECT_EQ(FundingSourceTexts(), QStringList());
    view->cbProgram->SetItemIndex(0);
    EXPECT_EQ(FundingSourceTexts(), (QStringList{"A B", "C"}));
    Screenshot(QStringLiteral("CaseNewFileSetup"));
}

// Follows one file from the taps to the list row. The choices differ from the screen's defaults
// (24 hours, two checked sources), so a default saved by mistake would be noticed.
TEST_F(NewFileSetup, CreateFileBuildsTheFileSavesItNewAndLocalAndTheListShowsIt) {
    TIBF_Program* program = nullptr;
    Open([&] {
        program = files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A B"), QStringLiteral("C"),
                                                                    QStringLiteral("D")});
        // Client expressions 1 and 5 and building expression 2 are set and others left null, so
        // that a value copied to the wrong number or the wrong record shows up below.
        program->SetSExpressionsClientInfoForNewFiles1(QStringLiteral("client-1"));
        program->SetSExpressionsClientInfoForNewFiles5(QStringLiteral("client-5"));
        program->SetSExpressionsBuildingInfoForNewFiles2(QStringLiteral("building-2"));
    });
    // "A B" and "C" checked: the first is quoted for its blank.
    TapCheck(0);
    // "D" is tapped twice, with "C" between: the second tap takes the check away, and "D" must not
    // reach the saved text. The sources are saved in list order.
    TapCheck(2);
    TapCheck(1);
    TapCheck(2);
    ASSERT_TRUE(view->lbFundingSources->ItemByIndex(0)->IsChecked());
    ASSERT_TRUE(view->lbFundingSources->ItemByIndex(1)->IsChecked());
    ASSERT_FALSE(view->lbFundingSources->ItemByIndex(2)->IsChecked());
    Tap(view->rb24);
    // Taken just before the tap and later compared for equality, not within a range. This holds
    // because the file is built during the tap, before the helper advances the clock by 10 ms.
    const rtl::TDateTime before = rtl::NowUtc();
    CreateAndReturn();

    TIBF_File* file = Created();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->ID.IsEmpty());
    EXPECT_EQ(file->FileType(), TEnumFileType::SiteAssessmentData);
    EXPECT_EQ(file->FileState(), TEnumFileState::New);
    // Compares pointers: the file refers to the very program object the test stored, not to a copy
    // with the same title.
    EXPECT_EQ(file->_Program(), program);
    EXPECT_EQ(file->SelectedFundingSources(), rtl::Nullable<QString>(QStringLiteral("\"A B\",C")));
    ASSERT_EQ(file->Operating_Schedules()->Count(), 1);
    const TIBF_OperatingSchedule* schedule = (*file->Operating_Schedules())[0];
    EXPECT_EQ(schedule->Name(), QStringLiteral("On for 24 hours per day"));
    // 24 hours times 364 days, that is 52 whole weeks, give 8736; a year of 365 days would give
    // 8760.
    EXPECT_EQ(schedule->HoursPerYear(), rtl::Nullable<double>(8736.0));
    EXPECT_EQ(schedule->_File(), file);
    // The file keeps the schedule's hours a second time as its default. The in-peak value has no
    // source on this screen and stays null, which is not the same as 0.
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(8736.0));
    EXPECT_FALSE(file->Default_Operating_ScheduleInPeak().HasValue());
    // The records, stamped with the program's class identifiers and start expressions
    // (a null staying null).
    ASSERT_NE(file->ClientInfo(), nullptr);
    ASSERT_NE(file->BuildingInfo(), nullptr);
    EXPECT_EQ(file->ClientInfo()->ClassIdentifier(), rtl::Nullable<QString>(QStringLiteral("ClientInfo")));
    EXPECT_EQ(file->BuildingInfo()->ClassIdentifier(), rtl::Nullable<QString>(QStringLiteral("BuildingInfo")));
    EXPECT_EQ(file->ClientInfo()->SExpressions1(), rtl::Nullable<QString>(QStringLiteral("client-1")));
    // Client expression 2 is null while building expression 2 has a value, so this pair fails if
    // the two records' expressions are mixed up.
    EXPECT_FALSE(file->ClientInfo()->SExpressions2().HasValue());
    EXPECT_EQ(file->ClientInfo()->SExpressions5(), rtl::Nullable<QString>(QStringLiteral("client-5")));
    EXPECT_EQ(file->BuildingInfo()->SExpressions2(), rtl::Nullable<QString>(QStringLiteral("building-2")));
    EXPECT_FALSE(file->BuildingInfo()->SExpressions1().HasValue());
    // Stage 1 with the assessment date now, in UTC; the history of the signed-in user.
    const auto configuration = JSONModel_FileConfigItems::FromString(file->Configuration().ValueOrDefault(QString()));
    // Guards the indexing below: with no stage the test stops here instead of reading past the
    // end.
    ASSERT_EQ(configuration->stages.Count(), 1);
    EXPECT_EQ(configuration->stages[0]->stageID, 1);
    EXPECT_EQ(configuration->stages[0]->fileType, TEnumFileType::SiteAssessmentData);
    EXPECT_EQ(configuration->stages[0]->assessmentDateTime, before);
    const auto history = JSONModel_FileHistoryItems::FromString(file->History().ValueOrDefault(QString()));
    ASSERT_EQ(history->stages.Count(), 1);
    EXPECT_EQ(history->stages[0]->stageID, 1);
    EXPECT_EQ(history->stages[0]->userID, app->SettingsObject()->UserID().ValueOrDefault(QString()));
    EXPECT_EQ(history->stages[0]->fullName, app->SettingsObject()->FullName().ValueOrDefault(QString()));
    EXPECT_EQ(file->LastModifiedDate(), before);
    // Its state row: new and local.
    const TKOFileState* state = GetFileState(file);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->IsNewAndLocal(), rtl::Nullable<bool>(true));
    EXPECT_FALSE(state->MarkedAsDone());
    // Everything is in the store: nothing left to write.
    for (rtl::TObject* object : std::initializer_list<rtl::TObject*>{file, file->ClientInfo(), file->BuildingInfo(),
                                                                     (*file->Operating_Schedules())[0]}) {
        // Both questions are needed. Being attached does not prove that an object was written, and
        // having no changes means something just for an object the manager knows.
        EXPECT_TRUE(app->ObjectManager()->IsAttached(object));
        EXPECT_FALSE(app->ObjectManager()->HasChanges(object));
    }
    // Asks the database itself instead of the objects in memory, and shows that the file got a
    // single state row. `QueryText` gives the count as text.
    EXPECT_EQ(app->Database()->SQLiteAdapter()->QueryText(QStringLiteral("SELECT COUNT(*) FROM KOFILE_STATE")),
              QStringLiteral("1"));

    // Back on the project list (without the client info screen), which shows the file
    // with its date as entered.
    EXPECT_EQ(Current(), TViewEnum::Home);
    // With no client info screen to go on to, the file does not remain the current one after the
    // return.
    EXPECT_EQ(app->CurrentFile(), nullptr);
    const std::vector<screentest::RowProbe> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].Tags.size(), 2u);
    EXPECT_EQ(rows[0].Tags[0].Text, QStringLiteral("NEW"));
    // The assessment date is stored in UTC but shown in local time, so the expected text is built
    // from `Now` and not from `NowUtc`. The leading blanks and the 24 blanks before "Date: " are
    // part of the row's text.
    EXPECT_EQ(rows[0].Tags[1].Text, QStringLiteral("  Site Assessment File,") + QString(24, u' ') +
                                        QStringLiteral("Date: ") + rtl::DateTimeToStr(rtl::Now()));
    EXPECT_FALSE(rows[0].HasButton(QStringLiteral("ButtonMiddleRight"))) << "a local state row: no directions";
}

// The custom hours are checked in two places: the field drops certain keys while typing, and
// Create File judges what is left. A refusal must come before a file or a state row is made.
TEST_F(NewFileSetup, TheCustomScheduleTakesDigitsOnlyAndRefusesEmptyZeroAndSeparators) {
    Open([this] { files->AddProgram(QStringLiteral("Residential")); });
    Tap(view->rbCustom);
    EXPECT_TRUE(view->edtHoursPerYear->Enabled());
    // "000" is not empty but reads as the number 0, so it gets the message about the range, as "0"
    // does.
    const struct {
        const char* typed;
        const char* message;
    } refused[] = {
        {"", "Hours per Year must not be empty"},
        {"0", "Hours per Year must be greater than or equal 1."},
        {"000", "Hours per Year must be greater than or equal 1."},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.typed);
        TypeInto(view->edtHoursPerYear, QString::fromLatin1(c.typed));
        Tap(view->btnContinue);
        // Lets the message appear and be answered; without it the next round would tap while the
        // previous message was still open.
        Drain();
        EXPECT_EQ(LastDialog(), QString::fromLatin1(c.message));
        EXPECT_EQ(Current(), TViewEnum::NewFileWithProgram) << "the screen stays";
        EXPECT_TRUE(LocalFiles().isEmpty()) << "nothing made";
        EXPECT_TRUE(app->SettingsObject()->FileStates()->IsEmpty());
    }
    // Digits only: signs and letters are not taken; a point or a comma stays in the
    // field and the hours are refused by the field's name.
    Tap(view->edtHoursPerYear);
    // The loop above left "000" in the field; selecting it and deleting it lets the single keys
    // start from an empty text.
    Key(Qt::Key_A, QString(), Qt::ControlModifier);
    Key(Qt::Key_Backspace);
    // Of the eight keys the "-" and the "e" are dropped and the rest is kept in order, which gives
    // "20.000".
    for (const char* key : {"2", "0", ".", "0", "-", "0", "e", "0"}) Key(0, QString::fromLatin1(key));
    EXPECT_EQ(view->edtHoursPerYear->GetText(), QStringLiteral("20.000"));
    // Depending on the region, either text can mean 20 or 20000. The screen accepts neither
    // reading and asks for plain digits.
    for (const char* typed : {"20.000", "20,000"}) {
        SCOPED_TRACE(typed);
        TypeInto(view->edtHoursPerYear, QString::fromLatin1(typed));
        Tap(view->btnContinue);
        Drain();
        EXPECT_EQ(LastDialog(), QStringLiteral("Hours per Year: \"%1\" is not a whole number; whole numbers are written "
                                               "with digits only")
                                    .arg(QString::fromLatin1(typed)));
        EXPECT_EQ(Current(), TViewEnum::NewFileWithProgram) << "the screen stays";
        EXPECT_TRUE(LocalFiles().isEmpty()) << "nothing made";
    }
    // The same digits without a separator pass. 20000 is more than the 8784 hours of a leap year,
    // so the length of a year is no upper limit here.
    TypeInto(view->edtHoursPerYear, QStringLiteral("20000"));
    CreateAndReturn();
    TIBF_File* file = Created();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((*file->Operating_Schedules())[0]->Name(), QStringLiteral("Custom"));
    EXPECT_EQ((*file->Operating_Schedules())[0]->HoursPerYear(), rtl::Nullable<double>(20000.0));
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(20000.0));
    EXPECT_EQ(file->SelectedFundingSources(), rtl::Nullable<QString>(QString())) << "the empty text, not null";
}

// A tapped radio button takes the focus without a focus ring, as a tapped button does;
// a key brings the ring.
TEST_F(NewFileSetup, ATappedRadioButtonShowsNoFocusRingUntilAKeyComes) {
    Open([this] { files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A")}); });
    Tap(view->rb24);
    EXPECT_TRUE(view->rb24->IsChecked());
    EXPECT_TRUE(view->rb24->IsFocused());
    EXPECT_FALSE(view->rb24->FocusRingShown());
    Screenshot(QStringLiteral("CaseNewFileRadioTapped"));
    // Space on a radio button that is already checked leaves it checked; what the key changes here
    // is the ring.
    Key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_TRUE(view->rb24->IsChecked());
    EXPECT_TRUE(view->rb24->FocusRingShown());
    Screenshot(QStringLiteral("CaseNewFileRadioAfterAKey"));
}

// The chosen radio button decides the hours, not the text in the field: 5000 stays visible but the
// file gets 12 times 364 = 4368.
TEST_F(NewFileSetup, BackTo12HoursKeepsTheCustomTextAndCreatesWith4368) {
    Open([this] { files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A")}); });
    Tap(view->rbCustom);
    TypeInto(view->edtHoursPerYear, QStringLiteral("5000"));
    Tap(view->rb12);
    EXPECT_FALSE(view->edtHoursPerYear->Enabled());
    EXPECT_EQ(view->edtHoursPerYear->GetText(), QStringLiteral("5000"));
    EXPECT_FALSE(view->rbCustom->IsChecked());
    CreateAndReturn();
    TIBF_File* file = Created();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ((*file->Operating_Schedules())[0]->Name(), QStringLiteral("On for 12 hours per day"));
    EXPECT_EQ(file->Default_Operating_Schedule(), rtl::Nullable<double>(4368.0));
}

// The combo box and the funding sources have different origins: a program missing from the cache
// can still be chosen, but its list is empty. `AddProgram` reaches the cache even after the
// start-up, a plain `Save` does not.
TEST_F(NewFileSetup, FundingSourcesListOnlyWhatTheCacheHoldsForTheProgram) {
    Open([this] { files->AddProgram(QStringLiteral("Without sources")); },
         [this] {
             files->AddProgram(QStringLiteral("With sources"), {QStringLiteral("S1")});
             // A program stored after the start-up filled the caches: they do not hold
             // its funding sources.
             auto* uncached = new TIBF_Program();
             uncached->SetTitle(QStringLiteral("Not in the cache"));
             // The program does have a source "X" in its column, so an empty list proves that the
             // column is not read on the spot.
             uncached->SetFundingSources(QStringLiteral(R"({"fundingSources":[{"name":"X"}]})"));
             app->ObjectManager()->Save(uncached);
             app->ObjectManager()->Flush();
         });
    ASSERT_EQ(view->cbProgram->Count(), 3);
    const char* const expected[][2] = {{"Without sources", ""}, {"With sources", "S1"}, {"Not in the cache", ""}};
    // Index 2 comes again right after index 1, so an "S1" left over from "With sources" would be
    // noticed under the uncached program.
    for (int i : {2, 0, 1, 2}) {
        SCOPED_TRACE(expected[i][0]);
        view->cbProgram->SetItemIndex(i);
        EXPECT_EQ(view->NewFileController().selectedProgram->Title(), QString::fromLatin1(expected[i][0]));
        EXPECT_EQ(FundingSourceTexts().join(u','), QString::fromLatin1(expected[i][1]));
    }
    // The choice of no program lists nothing.
    view->cbProgram->SetItemIndex(-1);
    // The controller's program follows the combo box down to no choice, where it is null and not
    // the last program chosen.
    EXPECT_EQ(view->NewFileController().selectedProgram, nullptr);
    EXPECT_TRUE(FundingSourceTexts().isEmpty());
}

TEST_F(NewFileSetup, WithoutAStoredProgramCreateFileIsDisabled) {
    Open();
    EXPECT_EQ(view->cbProgram->Count(), 0);
    EXPECT_EQ(view->cbProgram->ItemIndex(), -1);
    EXPECT_FALSE(view->btnContinue->Enabled());
    Tap(view->btnContinue);
    // Waits longer than the 10 ms a return takes, so a change of screen set off by the disabled
    // button would have happened by now.
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::NewFileWithProgram);
    EXPECT_TRUE(LocalFiles().isEmpty());
}

// Every kind of input is changed first (a source, the schedule, the hours), so that there is
// something Cancel could wrongly save or keep.
TEST_F(NewFileSetup, CancelSavesNothingAndLeavesNoFileState) {
    Open([this] { files->AddProgram(QStringLiteral("Residential"), {QStringLiteral("A"), QStringLiteral("B")}); });
    TapCheck(1);
    Tap(view->rbCustom);
    TypeInto(view->edtHoursPerYear, QStringLiteral("1200"));
    Tap(view->btnCancel);
    // The wait message covers the time between the tap and the tick that changes the screen, and
    // must be gone once the list is back.
    EXPECT_TRUE(form->rectWaitMessage->Visible());
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_FALSE(form->rectWaitMessage->Visible());
    EXPECT_TRUE(LocalFiles().isEmpty());
    EXPECT_TRUE(app->SettingsObject()->FileStates()->IsEmpty());
    EXPECT_EQ(app->CurrentFile(), nullptr);
    // The local list could be empty while a row remained in the table, so the table is counted as
    // well.
    EXPECT_EQ(app->Database()->SQLiteAdapter()->QueryText(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE")),
              QStringLiteral("0"));
    EXPECT_EQ(RowTexts(), QStringList());
    // Opened again, the screen starts over.
    Tap(Home()->SideBarHome1->btnNewFile);
    // `view` is still the pointer from the first visit: the screen object is used again, so it has
    // to reset its choices when it is entered.
    EXPECT_TRUE(view->rb12->IsChecked());
    EXPECT_EQ(view->edtHoursPerYear->GetText(), QString());
    EXPECT_FALSE(view->lbFundingSources->ItemByIndex(1)->IsChecked());
    Tap(view->btnCancel);
    clock.Advance(20);
}

class NewFileSetupWithClientInfo : public NewFileSetup {
protected:
    // The flags are set in the constructor so that they are in place before `Open` starts the
    // application. With them, creating a file leads on to the client info instead of back to the
    // list.
    NewFileSetupWithClientInfo() {
        withOverview = true;
        withClientInfo = true;
    }
};

TEST_F(NewFileSetupWithClientInfo, TheNewFilesClientInfoOpensWithTheOverviewUnderIt) {
    Open([this] { files->AddProgram(QStringLiteral("Residential")); });
    CreateAndReturn();
    EXPECT_EQ(Current(), TViewEnum::ClientInfo);
    EXPECT_EQ(app->CurrentFile(), Created());
    // The last entry of the history is the screen that lies under the current one, so going back
    // from the client info leads to the overview and not to the setup.
    EXPECT_EQ(app->PresentationController().History().back(), TViewEnum::CaseData);
}

// The save covers several tables, so a refusal at one of them must undo the others, together with
// the objects and the state already made in memory.
TEST_F(NewFileSetup, AStoreThatRefusesTheSaveLeavesNothingBehind) {
    Open([this] { files->AddProgram(QStringLiteral("Residential")); });
    orm::TSQLiteConnection& db = *app->Database()->SQLiteAdapter();
    // SQLite's ABORT takes back the statement that failed but not earlier ones in the same
    // transaction. Rows already written to other tables go away only if the application rolls
    // back.
    db.Execute(QStringLiteral("CREATE TRIGGER refuse_files BEFORE INSERT ON IBF_FILE BEGIN "
                              "SELECT RAISE(ABORT, 'the disk is full'); END"));
    Tap(view->btnContinue);
    Drain();
    EXPECT_TRUE(LastDialog().contains(QStringLiteral("the disk is full"))) << LastDialog().toStdString();
    EXPECT_EQ(Current(), TViewEnum::NewFileWithProgram);
    EXPECT_TRUE(LocalFiles().isEmpty());
    EXPECT_TRUE(app->SettingsObject()->FileStates()->IsEmpty());
    EXPECT_EQ(app->CurrentFile(), nullptr);
    for (const char* table : {"IBF_FILE", "IBF_CLIENT_INFO", "IBF_BUILDING_INFO", "IBF_OPERATING_SCHEDULE", "KOFILE_STATE"})
        EXPECT_EQ(db.QueryText(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), QStringLiteral("0"))
            << table;

    // Once the store takes it, the next try creates the file.
    db.Execute(QStringLiteral("DROP TRIGGER refuse_files"));
    // The second try runs on the same screen without new input. The count of 1 below shows that
    // nothing of the first try is written along with it.
    CreateAndReturn();
    ASSERT_NE(Created(), nullptr);
    EXPECT_NE(GetFileState(Created()), nullptr);
    EXPECT_EQ(db.QueryText(QStringLiteral("SELECT COUNT(*) FROM IBF_FILE")), QStringLiteral("1"));
}

}  // namespace
