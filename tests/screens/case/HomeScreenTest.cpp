// The project list on the main form, driven through the window as a user does: the
// start-up presenting it after sign-in, the count and info texts, the rows (chips,
// summary, order, Directions only where offered), typing and clearing the filter, and
// the row buttons (View Project, Delete, Directions) with their one-shot timers on the
// fake clock; the sidebar's buttons and badge; screenshots of a full, a filtered and an
// empty list.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "app/StyledButtons.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListItemControls.h"
#include "controls/listview/ListItemObjects.h"
#include "controls/listview/ListView.h"
#include "controls/listview/MultiDetailAppearance.h"
#include "model/FileInfo.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextControl.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Timer.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/NewFileWithProgramScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/frames/SmallLogo.h"
#include "screens/frames/SearchInfoHeader.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/case/support/CaseScreensFixture.h"

using screentest::RowProbe;

namespace {

using casetest::CaseScreensFixture;

// The three names are the keys a row's button objects are looked up by, with Button(),
// HasButton(), FindObject() and clickRowButton() alike. In the rows tested here the middle left
// one is Delete, the middle right one Directions and the right one View Project.
const QString kRight = QStringLiteral("ButtonRight");
const QString kMiddleRight = QStringLiteral("ButtonMiddleRight");
const QString kMiddleLeft = QStringLiteral("ButtonMiddleLeft");

// Tests sign in, save their files and then call Start(), because the list takes in what the store
// holds when the screen is entered. Files added after that need ReenterHome() before their rows
// are checked. The helpers go through Home() at the moment of the call, so they need a started
// form and hold no pointer to a control between steps.
class HomeScreen : public CaseScreensFixture {
protected:
    // Files of five clients, in the order of their assessment dates.
    void AddFiveFiles() {
        // Saved without an explicit date, this file sorts ahead of the other four, whose dates lie
        // one day apart, so row indices are predictable. The addresses are chosen for the filter
        // tests: "springfield" finds Acme Bakery and Cedar Hall, while "elm" finds Cedar Hall by
        // its street and Elm Garage by its name. Changing a street or city here changes the rows
        // those tests expect.
        files->File(QStringLiteral("Acme Bakery")).Address("12 Main St", "Springfield", "62701", "IL").Stage(1).Save();
        files->File(QStringLiteral("Birch Dental")).Address("4 Oak Ave", "Shelbyville", "62565", "IL").Stage(1, 45000.5).Save();
        files->File(QStringLiteral("Cedar Hall")).Address("9 Elm Rd", "Springfield", "62702", "IL").Stage(1, 45001.5).Save();
        files->File(QStringLiteral("Dune Motel")).Address("1 Beach Rd", "Capital City", "62001", "IL").Stage(1, 45002.5).Save();
        files->File(QStringLiteral("Elm Garage")).Address("77 Elm Rd", "Ogdenville", "62003", "IL").Stage(1, 45003.5).Save();
    }
    ui::Edit* Search() const { return Home()->edtSearch; }
    QString CountText() const { return Home()->lblFileCount->GetText(); }
    TSearchInfoHeader* Info() const { return Home()->SearchInfoHeader1; }
};

TEST_F(HomeScreen, TheStartUpPresentsTheProjectListAfterSignIn) {
    StartSignedIn();
    EXPECT_EQ(Current(), TViewEnum::Home);
    ASSERT_NE(Home(), nullptr);
    EXPECT_TRUE(Home()->ParentedVisible());
    TNavigationHeader& header = *Home()->NavigationHeader1;
    EXPECT_EQ(header.lblTitle->GetText(), QStringLiteral("Home"));
    EXPECT_EQ(header.lblSubTitle->GetText(), QStringLiteral("Projects Currently Assigned..."));
    EXPECT_FALSE(header.btnLeft->Visible());
    EXPECT_FALSE(header.btnRight->Visible());
    EXPECT_EQ(Search()->TextPrompt(), QStringLiteral("Filter Projects"));
    // A current file is set by a row button, so entering the list must leave none behind.
    EXPECT_EQ(app->CurrentFile(), nullptr);
    // The list is the bottom of the history.
    EXPECT_FALSE(HomeController().CanGoBackView());
    // The sidebar's logo shows the main form's picture.
    EXPECT_FALSE(Home()->SideBarHome1->KelvaneLogoSmall1->glyphLogoSmall->Bitmap().IsEmpty());
}

// One started form runs through the whole table, which takes the count text through its forms:
// plural for 0 and 5, singular for 1, and "Showing x of y" as soon as a filter is typed, even when
// nothing matches.
TEST_F(HomeScreen, CountAndInfoTextsFollowTheFilter) {
    SignInOnly();
    Start();
    // The rows build on each other: the loop below adds files and removes none, so the files
    // column must not decrease from one case to the next. A null info means the header is hidden
    // and its text and height are not looked at.
    const struct {
        const char* name;
        int files;
        const char* filter;
        int rows;
        const char* count;
        bool infoShown;
        const char* info;
    } cases[] = {
        {"no file", 0, "", 0, "0 Projects", true, "No Projects are downloaded."},
        {"one file", 1, "", 1, "1 Project", false, nullptr},
        {"five files", 5, "", 5, "5 Projects", false, nullptr},
        {"a filter matching two", 5, "springfield", 2, "Showing 2 of 5 Projects", false, nullptr},
        {"a filter matching none", 5, "zzz", 0, "Showing 0 of 5 Projects", true, "No Projects match your criteria."},
    };
    // Counts the files saved so far across the cases. It goes from 0 to 1 in the second case and
    // from 1 to 5 in the third; the two filter cases add nothing.
    int stored = 0;
    const char* companies[] = {"Acme Bakery", "Birch Dental", "Cedar Hall", "Dune Motel", "Elm Garage"};
    // Springfield stands at indices 0 and 2, which gives the two rows of the "springfield" case.
    const char* cities[] = {"Springfield", "Shelbyville", "Springfield", "Capital City", "Ogdenville"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (; stored < c.files; ++stored)
            files->File(QString::fromLatin1(companies[stored])).Address("1 Main St", cities[stored], "62701", "IL").Save();
        // The form was started before these files were saved, so the list has to be entered again
        // to show them.
        ReenterHome();
        // The info header set large stands for a two-line text of another screen state.
        Info()->SetIsLargeHeight(true);
        TypeInto(Search(), QString::fromLatin1(c.filter));
        // The cases with an empty filter come first, so typing nothing leaves the field's text
        // unchanged and gives no reason to refresh the count. The refresh is therefore called by
        // hand; without it the large height set above would still stand in the "no file" case,
        // which expects 32.
        if (QString::fromLatin1(c.filter).isEmpty()) HomeController().UpdateProjectCountInfo();
        EXPECT_EQ(int(Rows().size()), c.rows);
        EXPECT_EQ(CountText(), QString::fromLatin1(c.count));
        EXPECT_EQ(Info()->Visible(), c.infoShown);
        if (c.info) {
            EXPECT_EQ(Info()->lblText->GetText(), QString::fromLatin1(c.info));
            EXPECT_EQ(Info()->Height(), 32) << "back to one line";
        }
        // The X is tied to the filter text and not to the number of rows, so it also shows when
        // the filter finds nothing.
        EXPECT_EQ(Home()->btnClear->Visible(), !QString::fromLatin1(c.filter).isEmpty());
        // The mask picks out the italic bit, so other style bits set on the font would not fail
        // the check.
        EXPECT_EQ(Info()->lblText->TextSettings().font.style & ui::FontItalic, ui::FontItalic);
    }
}

// Saves one file for each table entry, starts the form once and compares row i with entry i. The
// first chip shows the state and its colour, the second the kind of file and, for a site
// assessment, its date in local time.
TEST_F(HomeScreen, StateAndTypeChipsAsTheFileIsMarkedAndKindAndDateSay) {
    SetZone("Etc/GMT-2");  // two hours ahead of UTC
    SignInOnly();
    // With the zone two hours ahead, 07:30 UTC has to appear as 09:30. Entry D adds one day to
    // this value and is expected as 3/6/2024 09:30:00, entry E adds two days and is expected as
    // 3/7/2024 09:30:00.
    const rtl::TDateTime assessed = rtl::EncodeDateTime(2024, 3, 5, 7, 30, 0, 0);  // UTC
    const QString grey = QStringLiteral("DONE");
    // The entries stand in the order of their dates, with the two undated ones first, because the
    // check compares by index; a new entry has to keep that order. The mark as done outranks the
    // state: A is in progress and E is new, yet both expect "DONE" in grey. Kinds 0 and 8 expect
    // the site assessment text with a date, kinds 2 and 4 the proposal text, and a dated proposal
    // shows no date.
    const struct {
        const char* company;
        TEnumFileState state;
        bool markedDone;
        int kind;
        rtl::TDateTime date;
        const char* stateText;
        ui::TAlphaColor stateColor;
        QString typeText;
    } cases[] = {
        {"A marked done", TEnumFileState::InProgress, true, 0, 0, "DONE", 0xFF808080,
         QStringLiteral("  Site Assessment Date: not assigned")},
        {"B in progress", TEnumFileState::InProgress, false, 5, 0, "IN PROGRESS", 0xFF7D9FC6,
         QStringLiteral("  Site Assessment Date: not assigned")},  // an installation without a date
        {"C new", TEnumFileState::New, false, 2, assessed, "NEW", 0xFFF5A623, QStringLiteral("  Proposal File")},
        {"D done", TEnumFileState::Done, false, 0, assessed + 1, "DONE", 0xFF808080,
         QStringLiteral("  Site Assessment File,") + QString(24, u' ') + QStringLiteral("Date: 3/6/2024 09:30:00")},
        {"E new marked done", TEnumFileState::New, true, 8, assessed + 2, "DONE", 0xFF808080,
         QStringLiteral("  Site Assessment File,") + QString(24, u' ') + QStringLiteral("Date: 3/7/2024 09:30:00")},
        {"F installation", TEnumFileState::New, false, 9, assessed + 3, "NEW", 0xFFF5A623,
         QStringLiteral("  Installation File")},
        {"G inspection", TEnumFileState::New, false, 10, assessed + 4, "NEW", 0xFFF5A623,
         QStringLiteral("  Inspection File")},
        {"H callback", TEnumFileState::New, false, 11, assessed + 5, "NEW", 0xFFF5A623,
         QStringLiteral("  Callback File")},
        {"I monitor", TEnumFileState::New, false, 12, assessed + 6, "NEW", 0xFFF5A623,
         QStringLiteral("  Monitor Inspection File")},
        {"J accepted", TEnumFileState::New, false, 4, assessed + 7, "NEW", 0xFFF5A623, QStringLiteral("  Proposal File")},
    };
    for (const auto& c : cases) {
        // The builder is kept in a variable, unlike in the other tests, because the mark as done
        // is applied only to some entries before Save().
        testsupport::FileBuilder file = files->File(QString::fromLatin1(c.company));
        file.State(c.state).Kind(c.kind).Stage(1, c.date);
        if (c.markedDone) file.MarkedAsDone();
        file.Save();
    }
    Start();
    const std::vector<RowProbe> rows = Rows();
    // Has to stop the test on a mismatch, since the loop uses the row index to read the table.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].company);
        EXPECT_EQ(rows[i].Text, QString::fromLatin1(cases[i].company)) << "in the order of their dates";
        // Stops here unless there are exactly two chips, as both are indexed below.
        ASSERT_EQ(rows[i].Tags.size(), 2u);
        EXPECT_EQ(rows[i].Tags[0].Text, QString::fromLatin1(cases[i].stateText));
        EXPECT_EQ(rows[i].Tags[0].TextColor, 0xFFFFFFFFu);
        EXPECT_EQ(rows[i].Tags[0].BackgroundColor, cases[i].stateColor);
        EXPECT_EQ(rows[i].Tags[0].Align, ui::TextAlign::Leading);
        EXPECT_EQ(rows[i].Tags[1].Text, cases[i].typeText);
        EXPECT_EQ(rows[i].Tags[1].TextColor, 0xFF000000u);
        // A zero alpha makes the background fully transparent: the kind is plain black text on the
        // row, while the state chip is white on a filled colour.
        EXPECT_EQ(rows[i].Tags[1].BackgroundColor, 0x00000000u);
        EXPECT_EQ(rows[i].Tags[1].Align, ui::TextAlign::Leading);
    }
    // The badge counts the files marked done either way.
    EXPECT_EQ(Home()->SideBarHome1->lblBadgeText->GetText(), QStringLiteral("3"));
    EXPECT_TRUE(Home()->SideBarHome1->lblBadgeBackground->Visible());
}

// Directions depends on whether the device holds a state row for the file: First, Third and the
// bare file are saved without one, Second with one. The dates put First, Second and Third in that
// order behind the bare file, which has no date, so they are found at rows 1, 2 and 3.
TEST_F(HomeScreen, RowsHoldTheClientTheButtonsAndDirectionsOnlyWithoutALocalState) {
    SignInOnly();
    files->File(QStringLiteral("First")).Address("1 A St", "Alpha", "11111", "AK").WithoutFileState().Stage(1, 45000).Save();
    files->File(QStringLiteral("Second")).Address("2 B St", "Beta", "22222", "BK").Stage(1, 45001).Save();
    files->File(QStringLiteral("Third")).Address("3 C St", "Gamma", "33333", "CK").WithoutFileState().Stage(1, 45002).Save();
    // A file an older server sent without client info gets an empty one, saved.
    TIBF_File* bare = files->File(QStringLiteral("ignored")).WithoutClient().WithoutFileState().Save().file;
    Start();
    EXPECT_NE(bare->ClientInfo(), nullptr);
    // An object merely created in memory would still be pending in the object manager; no changes
    // means that the start-up also wrote it.
    EXPECT_FALSE(app->ObjectManager()->HasChanges(bare->ClientInfo())) << "saved";
    const std::vector<RowProbe> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    // The client info made for the bare file has no company, so the row's caption is empty, but
    // the row itself is still listed.
    EXPECT_EQ(rows[0].Text, QString()) << "without a date: first";
    const RowProbe& first = rows[1];
    EXPECT_EQ(first.Text, QStringLiteral("First"));
    EXPECT_EQ(first.Det1, QStringLiteral("1 A St"));
    EXPECT_EQ(first.Det2, QStringLiteral("Alpha"));
    ASSERT_TRUE(first.Background.has_value());
    EXPECT_EQ(first.Background->Color, 0xFFFFFFFFu);
    EXPECT_EQ(first.Background->SelectedColor, 0xFF009900u);
    EXPECT_EQ(first.Background->BorderColor, 0xFF777777u);
    EXPECT_EQ(first.Background->BorderSelectedColor, 0xFFEEEEEEu);
    EXPECT_EQ(first.Background->BorderSides, ui::Sides(ui::SideBottom));
    // The name member is a reference, which is sound because the table refers to constants at
    // namespace scope that outlive it. The three buttons share the background glyph and its
    // colour; the text, the foreground glyph and its colour tell them apart, with red for Delete.
    const struct {
        const QString& name;
        const char* text;
        const char* glyph;
        ui::TAlphaColor color;
    } buttons[] = {
        {kMiddleLeft, "Delete", "$", 0xFFCC0000},
        {kMiddleRight, "Directions", "I", 0xFF000000},
        {kRight, "View Project", "w", 0xFF000000},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.text);
        const screentest::ButtonProbe button = first.Button(b.name);
        EXPECT_TRUE(button.Visible);
        EXPECT_EQ(button.Text, QString::fromLatin1(b.text));
        EXPECT_EQ(button.BackgroundGlyph, QStringLiteral("C"));
        EXPECT_EQ(button.ForegroundGlyph, QString::fromLatin1(b.glyph));
        EXPECT_EQ(button.BackgroundGlyphColor, 0xFFEEEEEEu);
        EXPECT_EQ(button.ForegroundGlyphColor, b.color);
    }
    // The file with a state of its own on this device offers no directions; its
    // neighbours keep theirs.
    EXPECT_TRUE(rows[1].HasButton(kMiddleRight));
    // The row with a state sits between two rows without one, so a setting carried over from one
    // row to the next while the list is filled would show up here.
    EXPECT_FALSE(rows[2].HasButton(kMiddleRight));
    EXPECT_TRUE(rows[2].HasButton(kMiddleLeft));
    EXPECT_TRUE(rows[2].HasButton(kRight));
    EXPECT_TRUE(rows[3].HasButton(kMiddleRight));
}

TEST_F(HomeScreen, TheSummaryCountsStepsItemsPhotosNotesMeasuresAndDocuments) {
    SignInOnly();
    files->File(QStringLiteral("A full file"))
        .ProjectSlot(1, QStringLiteral("P-17"))
        .ProjectSlot(20, QStringLiteral("X"))  // one character: left out
        .AuditSteps(2, 1)
        .Area(QStringLiteral("Kitchen"), 3)
        .SignableDocuments(1)
        .Stage(1, 45000)
        .Save();
    files->File(QStringLiteral("B empty file")).Stage(1, 45001).Save();
    // Slot 20 is the only slot filled here and its text is long enough, so it supplies the
    // brackets by itself. Items and notes come from several sources and are added up, which makes
    // the totals larger than a single builder call suggests.
    files->File(QStringLiteral("C notes and measures"))
        .ProjectSlot(20, QStringLiteral("Job 9"))
        .Area(QStringLiteral("Hall"), 2, 2)
        .ItemNotes(2, 1)
        .FileNotes(1, 3)
        .CollectorMeasure(2)
        .Stage(1, 45002)
        .Save();
    // The same kind of file notes as in the row above, but without item notes beside them, so
    // neither Notes nor Photos may appear.
    files->File(QStringLiteral("D file notes only")).FileNotes(2, 2).Stage(1, 45003).Save();
    Start();
    const std::vector<RowProbe> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].TextBottom, QStringLiteral("(P-17)    ToDo: (2) Completed: (1)      Items: (3)     Docs: (1)"));
    EXPECT_EQ(rows[1].TextBottom, QStringLiteral("ToDo: (0) Completed: (0)"));
    EXPECT_EQ(rows[2].TextBottom,
              QStringLiteral("(Job 9)    ToDo: (0) Completed: (0)      Items: (4)  Photos: (3)  Notes: (4)     Measures: (2)"));
    EXPECT_EQ(rows[3].TextBottom, QStringLiteral("ToDo: (0) Completed: (0)")) << "file notes count only with item notes";
}

// Follows one filter text through typing, Return, a second text, backspaces and the X, checking
// the rows after each change. The filter has to act on the text as it stands, so shortening it
// brings rows back.
TEST_F(HomeScreen, TypingFiltersOnceAKeystrokeAndXClears) {
    SignInOnly();
    AddFiveFiles();
    Start();
    TypeInto(Search(), QStringLiteral("elm"));
    EXPECT_EQ(RowTexts(), (QStringList{"Cedar Hall", "Elm Garage"}));
    EXPECT_EQ(CountText(), QStringLiteral("Showing 2 of 5 Projects"));
    EXPECT_TRUE(Home()->btnClear->Visible());
    // Return reports the same text again: the rows stay as they are.
    const listview::TKOListViewItem* before = List()->Items()[0];
    Key(Qt::Key_Return);
    EXPECT_EQ(List()->Items()[0], before) << "the same text filters once";
    EXPECT_EQ(RowTexts(), (QStringList{"Cedar Hall", "Elm Garage"}));
    // Words match in any order and any part of the caption (company, street, city, zip).
    TypeInto(Search(), QStringLiteral("rd 6200"));
    EXPECT_EQ(RowTexts(), (QStringList{"Dune Motel", "Elm Garage"}));
    // Four backspaces take the digits of "rd 6200" away and leave "rd " with its trailing space.
    // The space must not count as a further word to match, and Cedar Hall returns.
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(RowTexts(), (QStringList{"Cedar Hall", "Dune Motel", "Elm Garage"}));
    Screenshot(QStringLiteral("CaseHomeFiltered"));

    // The X has to empty the field and also run the filter again, as the rows and the count are
    // back to all five without another keystroke.
    Tap(Home()->btnClear);
    EXPECT_EQ(Search()->GetText(), QString());
    EXPECT_FALSE(Home()->btnClear->Visible());
    EXPECT_EQ(RowTexts().size(), 5);
    EXPECT_EQ(CountText(), QStringLiteral("5 Projects"));
}

class HomeWithOverview : public HomeScreen {
protected:
    // Set in the constructor because GoogleTest constructs the fixture before it calls SetUp(), so
    // the flag is in place for the set-up and for Start(). With it, View Project has an overview
    // to open.
    HomeWithOverview() { withOverview = true; }
};

// A tap on View Project takes effect in two steps: the file, the wait panel and the timer are set
// at once, and the view changes when the timer fires. The test taps again in between and checks
// that the first request alone is carried out.
TEST_F(HomeWithOverview, ViewProjectTappedTwiceOpensTheOverviewOnce) {
    SignInOnly();
    AddFiveFiles();
    Start();
    // Row i of the list shows entry i of the filtered lookup, which gives the file behind the row
    // before the tap.
    TIBF_File* second = static_cast<TIBF_File*>(HomeController().itemLookup.FilteredList()[1].object);
    ASSERT_TRUE(clickRowButton(List(), 1, kRight));
    EXPECT_EQ(app->CurrentFile(), second);
    EXPECT_TRUE(form->rectWaitMessage->Visible());
    EXPECT_FALSE(List()->Enabled());
    // The timer runs on the fake clock, so the state between tap and view change lasts until the
    // test advances it.
    EXPECT_TRUE(HomeController().delayTimerLeave->Enabled());
    // The second tap: the wait panel covers the list, so through the window it reaches
    // nothing; on the list's own path it is refused and the pending one goes on.
    EXPECT_FALSE(clickRowButton(List(), 3, kRight));
    // Fetches the button object itself and calls Click(), which passes by the covering panel and
    // the disabled list. This reaches the controller's own refusal, which a tap through the window
    // cannot.
    auto* button = dynamic_cast<listview::TKOListItemSimpleControl*>(List()->Items()[3]->Objects().FindObject(kRight));
    ASSERT_NE(button, nullptr);
    button->Click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Please stand by, processing existing request...")});
    EXPECT_EQ(app->CurrentFile(), second) << "the pending request keeps its file";
    // Brackets the delay at exactly 500 ms: the list is still current at 499 and the overview at
    // 500.
    clock.Advance(499);
    EXPECT_EQ(Current(), TViewEnum::Home);
    clock.Advance(1);
    EXPECT_EQ(Current(), TViewEnum::CaseData);
    EXPECT_EQ(app->CurrentFile(), second);
    // The list stays in the history beneath the overview, so that going back leads to it.
    EXPECT_EQ(app->PresentationController().History().back(), TViewEnum::Home);
    // Another second would be enough for a second pending request to fire; no view change and no
    // further message may follow.
    clock.Advance(1000);
    EXPECT_EQ(Current(), TViewEnum::CaseData) << "opened once";
    EXPECT_EQ(dialogs.Texts().size(), 1);
    Drain();

    // Back on the list: no current file, the list enabled, the rows rebuilt.
    app->PresentationController().Home();
    EXPECT_EQ(app->CurrentFile(), nullptr);
    EXPECT_TRUE(List()->Enabled());
    EXPECT_EQ(RowTexts().size(), 5);
}

class HomeWithoutOverview : public HomeScreen {
protected:
    HomeWithoutOverview() { withoutOverview = true; }
};

// The tap does reach the button, as the ASSERT_TRUE on clickRowButton() shows, but with no
// overview available none of the steps of a request may begin: no timer, no wait panel and no
// current file.
TEST_F(HomeWithoutOverview, ViewProjectDoesNothing) {
    SignInOnly();
    AddFiveFiles();
    Start();
    ASSERT_TRUE(clickRowButton(List(), 0, kRight));
    EXPECT_TRUE(SettleList(List()));
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_FALSE(HomeController().delayTimerLeave->Enabled());
    EXPECT_FALSE(form->rectWaitMessage->Visible());
    EXPECT_EQ(app->CurrentFile(), nullptr);
}

// Runs the same tap twice, first answered with Cancel and then with OK, under a filter, so that
// the row index and the index in the full list differ. Fir Lodge is row 2 of the three filtered
// rows but the last of six files.
TEST_F(HomeScreen, DeleteAnsweredOkRemovesTheFileAndCancelRemovesNothing) {
    SignInOnly();
    AddFiveFiles();
    // The sixth file is in Springfield, to come under the filter, and is the one marked as done,
    // so that its removal must take the badge from 1 to 0.
    files->File(QStringLiteral("Fir Lodge")).Address("5 Fir Ln", "Springfield", "62704", "IL").MarkedAsDone().Stage(1, 45010).Save();
    Start();
    EXPECT_EQ(Home()->SideBarHome1->lblBadgeText->GetText(), QStringLiteral("1"));
    TypeInto(Search(), QStringLiteral("springfield"));
    ASSERT_EQ(RowTexts(), (QStringList{"Acme Bakery", "Cedar Hall", "Fir Lodge"}));

    // Cancel: nothing goes.
    dialogs.Script({ui::mrCancel});
    ASSERT_TRUE(clickRowButton(List(), 2, kMiddleLeft));
    EXPECT_TRUE(SettleList(List()));
    Drain();
    EXPECT_EQ(LastDialog(), QStringLiteral("Do you want to delete the Project and all its content?"));
    EXPECT_EQ(dialogs.Records().back().type, ui::MsgDlgType::Confirmation);
    EXPECT_EQ(dialogs.Records().back().buttons, ui::mbOKCancel);
    EXPECT_EQ(app->CurrentFile(), nullptr);
    EXPECT_FALSE(HomeController().delayDeleteTimer->Enabled());
    // Twice the delay of a real deletion, so a request left pending by mistake would have run by
    // now. All six files must still be stored.
    clock.Advance(1000);
    EXPECT_EQ(LocalFiles().size(), 6);

    // OK: after half a second the file, its state row and its place in the anchor's
    // list go, the filter empties and the list is rebuilt; the badge waits for the
    // next entry.
    TIBF_File* fir = static_cast<TIBF_File*>(HomeController().itemLookup.FilteredList()[2].object);
    // Copied while the file exists. Once the clock has advanced, the object is deleted and fir
    // must no longer be used; the checks after that go by this ID.
    const rtl::TGUID firID = fir->ID;
    // The file must have a state row beforehand, or the search for leftover rows at the end would
    // pass without proving anything.
    ASSERT_NE(GetFileState(fir), nullptr);
    dialogs.Script({ui::mrOk});
    ASSERT_TRUE(clickRowButton(List(), 2, kMiddleLeft));
    EXPECT_TRUE(SettleList(List()));
    Drain();
    EXPECT_TRUE(HomeController().delayDeleteTimer->Enabled());
    // Until the timer fires the file to delete is held as the current file; the deletion then
    // clears it again.
    EXPECT_EQ(app->CurrentFile(), fir);
    clock.Advance(500);
    EXPECT_EQ(app->CurrentFile(), nullptr);
    EXPECT_EQ(Search()->GetText(), QString());
    EXPECT_EQ(RowTexts(), (QStringList{"Acme Bakery", "Birch Dental", "Cedar Hall", "Dune Motel", "Elm Garage"}));
    EXPECT_EQ(CountText(), QStringLiteral("5 Projects"));
    EXPECT_EQ(LocalFiles().size(), 5);
    EXPECT_EQ(app->ObjectManager()->Find<TIBF_File>(firID), nullptr) << "gone from the store";
    // A state row without a file ID falls back to the empty ID and so compares as different from
    // the deleted file's.
    for (const TKOFileState* state : *app->SettingsObject()->FileStates())
        EXPECT_NE(state->FileOid().ValueOrDefault(rtl::TGUID::Empty()), firID);
    EXPECT_EQ(Home()->SideBarHome1->lblBadgeText->GetText(), QStringLiteral("1")) << "until the next entry";
    ReenterHome();
    EXPECT_EQ(Home()->SideBarHome1->lblBadgeText->GetText(), QStringLiteral("0"));
    // At zero the badge's background is hidden too, so no empty disc is left on the button.
    EXPECT_FALSE(Home()->SideBarHome1->lblBadgeBackground->Visible());
}

// Directions works like the other row buttons, with a timer between tap and action, but it puts no
// panel over the list. A second tap therefore reaches its button through the window and has to be
// refused by the controller.
TEST_F(HomeScreen, DirectionsOpensTheMapSearchForTheClientOnce) {
    SignInOnly();
    files->File(QStringLiteral("Acme Bakery")).Address("12 Main St", "Springfield", "62701", "IL").WithoutFileState().Stage(1, 45000).Save();
    files->File(QStringLiteral("No Street")).Address("", "Shelbyville", "62565", "IL").WithoutFileState().Stage(1, 45001).Save();
    files->File(QStringLiteral("Local")).Address("3 Own St", "Here", "1", "IL").Stage(1, 45002).Save();
    Start();
    ASSERT_TRUE(clickRowButton(List(), 0, kMiddleRight));
    // The button stays disabled until the rows are rebuilt; a second tap meanwhile is
    // refused while the first goes on.
    EXPECT_FALSE(screentest::ProbeRow(*List(), 0).Button(kMiddleRight).Enabled);
    // True means that the tap arrived, not that it was accepted; the message checked next is the
    // refusal.
    ASSERT_TRUE(clickRowButton(List(), 1, kMiddleRight));
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Please stand by, processing existing request...")});
    EXPECT_TRUE(urls.Opened().isEmpty());
    clock.Advance(1000);
    Drain();
    // One address for two taps: the refused request for "No Street" is dropped and not queued.
    ASSERT_EQ(urls.Opened().size(), 1);
    // Spaces inside a part become %20 and the parts are joined by a plain "+", so "12 Main St" and
    // "Springfield" give 12%20Main%20St+Springfield. The state comes last, after the zip.
    EXPECT_EQ(urls.Opened()[0], QStringLiteral("https://www.google.com/maps?q=12%20Main%20St+Springfield+62701+IL"));
    EXPECT_EQ(app->CurrentFile(), nullptr);

    // A client without a street address: the query starts with the joining "+".
    urls.Reset();
    // The same row as the refused tap before; now that the first request is finished, it is
    // accepted.
    ASSERT_TRUE(clickRowButton(List(), 1, kMiddleRight));
    clock.Advance(1000);
    Drain();
    ASSERT_EQ(urls.Opened().size(), 1);
    EXPECT_TRUE(urls.Opened()[0].endsWith(QStringLiteral("?q=+Shelbyville+62565+IL"))) << urls.Opened()[0].toStdString();

    // A row without directions: its (undrawn) button answers the tap with nothing.
    urls.Reset();
    // "Local" has a state on this device. Its button still takes the tap, so the handler itself
    // has to stop: no address is opened and no timer is left running.
    ASSERT_TRUE(clickRowButton(List(), 2, kMiddleRight));
    clock.Advance(1000);
    EXPECT_TRUE(urls.Opened().isEmpty());
    EXPECT_FALSE(HomeController().delayGeoCodeTimer->Enabled());
}

// Starts without files, so the badge has nothing to count and stays hidden. The test returns to
// the list between the taps, because the buttons belong to the list's own sidebar.
TEST_F(HomeScreen, TheSidebarLeadsToTheAccountAndTheSynchronisation) {
    StartSignedIn();
    TSideBarHome& sidebar = *Home()->SideBarHome1;
    EXPECT_FALSE(sidebar.lblBadgeBackground->Visible());
    EXPECT_TRUE(sidebar.btnNewFile->Visible());
    Tap(sidebar.btnAccount);
    EXPECT_EQ(Current(), TViewEnum::Account);
    app->PresentationController().Home();
    Tap(sidebar.btnSync);
    EXPECT_EQ(Current(), TViewEnum::Synchronize);
    EXPECT_FALSE(form->rectWaitMessage->Visible()) << "the synchronisation screen hides the wait text";
    app->PresentationController().Home();
    Tap(sidebar.btnNewFile);
    EXPECT_EQ(Current(), TViewEnum::NewFileWithProgram);
    Tap(NewFile()->btnCancel);
    // The return after Cancel is checked after 20 ms on the fake clock, far less than the half
    // second a row button waits.
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
}

// Never synchronised and a file without an assessment date: no 12/30/1899 anywhere,
// "Last Sync" stands over nothing and the file's chip says the date is not assigned.
TEST_F(HomeScreen, EmptyDatesShowAsEmpty) {
    SignInOnly();
    // Zero is the date value for "none"; formatted as a date it would read 12/30/1899.
    app->SettingsObject()->SetLastSync(0);
    files->File(QStringLiteral("Acme Bakery")).Stage(1, 0).Save();
    Start();
    ASSERT_EQ(RowTexts().size(), 1);
    EXPECT_EQ(Home()->SideBarHome1->lblLastSyncDate->GetText(), QString());
    EXPECT_EQ(Home()->SideBarHome1->lblLastSyncTime->GetText(), QString());
    const screentest::RowProbe row = Rows()[0];
    // Gathers the row's texts and its chips in one list, so that the search for 1899 covers them
    // together and a failure can print them joined.
    QStringList texts{row.Text, row.Detail, row.Det1, row.Det2, row.TextBottom};
    for (const screentest::TagProbe& tag : row.Tags) texts << tag.Text;
    EXPECT_TRUE(texts.contains(QStringLiteral("  Site Assessment Date: not assigned"))) << texts.join(u'|').toStdString();
    for (const QString& text : texts) EXPECT_FALSE(text.contains(QStringLiteral("1899"))) << text.toStdString();
    Screenshot(QStringLiteral("CaseHomeEmptyDates"));
}

TEST_F(HomeScreen, ScreenshotsOfTheListAndOfNoProjects) {
    SignInOnly();
    // Set before Start() so that the sidebar has it on entry; the end of the test expects it as
    // 3/4/2024 and 16:05:00.
    app->SettingsObject()->SetLastSync(rtl::EncodeDateTime(2024, 3, 4, 16, 5, 0, 0));
    Start();
    const QImage empty = Screenshot(QStringLiteral("CaseHomeEmpty"));
    EXPECT_EQ(CountText(), QStringLiteral("0 Projects"));
    EXPECT_TRUE(Info()->Visible());
    const ui::RectF info = Info()->lblText->AbsoluteRect();
    // Looks for ink other than white inside the label's rectangle. This shows that the text is
    // really painted, which Visible() and GetText() do not.
    EXPECT_FALSE(uitest::InkBox(empty, QRectF(info.left, info.top, info.Width(), info.Height()), 0xFFFFFFFF).isEmpty());

    // The five files differ in kind, state, mark and counts so that one picture holds many forms
    // of a row. Cedar Hall through its mark and Dune Motel through its state make the badge
    // appear.
    files->File(QStringLiteral("Acme Bakery")).Address("12 Main St", "Springfield", "62701", "IL")
        .State(TEnumFileState::InProgress).ProjectSlot(1, QStringLiteral("P-17")).AuditSteps(3, 1)
        .Area(QStringLiteral("Kitchen"), 3).SignableDocuments(1).WithoutFileState().Stage(1).Save();
    files->File(QStringLiteral("Birch Dental Clinic")).Address("4 Oak Ave", "Shelbyville", "62565", "IL")
        .ItemNotes(2, 1).Area(QStringLiteral("Lobby"), 2).Stage(1, rtl::EncodeDateTime(2024, 3, 5, 14, 0, 0, 0)).Save();
    files->File(QStringLiteral("Cedar Hall")).Address("9 Elm Rd", "Springfield", "62702", "IL").Kind(2)
        .State(TEnumFileState::InProgress).MarkedAsDone().Stage(1, rtl::EncodeDateTime(2024, 3, 6, 9, 0, 0, 0)).Save();
    files->File(QStringLiteral("Dune Motel")).Address("1 Beach Rd", "Capital City", "62001", "IL").Kind(5)
        .State(TEnumFileState::Done).Area(QStringLiteral("Rooms"), 12, 4).CollectorMeasure()
        .Stage(1, rtl::EncodeDateTime(2024, 3, 7, 9, 0, 0, 0)).Save();
    files->File(QStringLiteral("Elm Garage")).Address("77 Elm Rd", "Ogdenville", "62003", "IL").Kind(7)
        .WithoutFileState().Stage(1, rtl::EncodeDateTime(2024, 3, 8, 9, 0, 0, 0)).Save();
    ReenterHome();
    ASSERT_EQ(RowTexts().size(), 5);
    const QImage full = Screenshot(QStringLiteral("CaseHomeFiveProjects"));
    EXPECT_EQ(CountText(), QStringLiteral("5 Projects"));
    EXPECT_FALSE(Info()->Visible());
    EXPECT_TRUE(Home()->SideBarHome1->lblBadgeBackground->Visible());
    EXPECT_EQ(Home()->SideBarHome1->lblLastSyncDate->GetText(), QStringLiteral("3/4/2024"));
    EXPECT_EQ(Home()->SideBarHome1->lblLastSyncTime->GetText(), QStringLiteral("16:05:00"));
    // The badge's disc in orange on the Sync button.
    const ui::RectF badge = Home()->SideBarHome1->lblBadgeBackground->AbsoluteRect();
    // Sampled 6 above the middle of the disc and compared by nearness, with 30 as the allowance,
    // instead of for equality.
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(full, (badge.left + badge.right) / 2, (badge.top + badge.bottom) / 2 - 6),
                             TSideBarHome::kBadgeColor, 30));
    // Each row's chips and texts are drawn.
    for (int i = 0; i < 5; ++i) {
        // The row's rectangle is relative to the list, so the list's own position is added to find
        // it in the picture. Leaving out 5 at the top and bottom keeps the line along the row's
        // lower edge from passing as ink when the row is otherwise blank.
        const ui::RectF r = List()->GetItemRect(i);
        const ui::RectF list = List()->AbsoluteRect();
        EXPECT_FALSE(uitest::InkBox(full, QRectF(list.left + 20, list.top + r.top + 5, 300, r.Height() - 10), 0xFFFFFFFF).isEmpty())
            << i;
    }
}


// A site assessment with every count in its summary: the whole summary is drawn on
// the row, its last count ("Docs: (2)") included, inside the row.
TEST_F(HomeScreen, TheSummaryOfAFullSiteAssessmentReadsToItsEnd) {
    SignInOnly();
    files->File(QStringLiteral("Harbor Street Bakery")).Address("210 Harbor St", "Portsmouth", "03801", "NH")
        .State(TEnumFileState::InProgress).ProjectSlot(1, QStringLiteral("Bakery lighting upgrade"))
        .ProjectSlot(20, QStringLiteral("PO-55821")).AuditSteps(12, 4).Area(QStringLiteral("Sales Floor"), 14)
        .ItemNotes(3, 4).CollectorMeasure(3).SignableDocuments(2).Stage(1, rtl::EncodeDateTime(2025, 5, 28, 14, 0, 0, 0))
        .Save();
    Start();
    ASSERT_EQ(RowTexts().size(), 1);
    const QString summary = Rows()[0].TextBottom;
    // Guards the rest of the test: if the data did not lead to the last count, the measurements
    // below would be of a shorter text.
    ASSERT_TRUE(summary.endsWith(QStringLiteral("Docs: (2)"))) << summary.toStdString();
    const QImage shot = Screenshot(QStringLiteral("CaseHomeFullSummary"));
    // The summary's text object lies inside the row, and the whole text, laid out
    // as the object lays it out, fits its box.
    auto* bottom = dynamic_cast<listview::TKOListItemText*>(
        List()->Items()[0]->Objects().FindObject(listview::TKOMultiDetailAppearanceNames::TextBottom));
    ASSERT_NE(bottom, nullptr);
    const ui::RectF box = bottom->LocalRect;
    const ui::RectF row = List()->GetItemRect(0);
    EXPECT_GE(box.left, row.left);
    // The half unit allows for rounding in the layout; a cut-off word or an extra line is far
    // larger.
    EXPECT_LE(box.right, row.right + 0.5f);
    EXPECT_LE(box.bottom, row.bottom + 0.5f);
    ui::TextLayout layout;
    ui::Font font = bottom->Font().ToFont();
    // The effective size replaces the font's own, so that the measurement uses the size the object
    // draws with.
    font.size = bottom->EffectiveFontSize();
    layout.BeginUpdate();
    layout.SetFont(font);
    // The width is bound to the box and the height left practically open, so that wrapping shows
    // up as height: if the text needs one line more than the box holds, TextHeight() exceeds the
    // box and the check below fails.
    layout.SetMaxSize(ui::SizeF(box.Width(), 10000));
    layout.SetWordWrap(bottom->WordWrap());
    layout.SetText(bottom->Text());
    layout.EndUpdate();
    EXPECT_LE(layout.TextWidth(), box.Width() + 0.5f) << summary.toStdString();
    EXPECT_LE(layout.TextHeight(), box.Height() + 0.5f) << summary.toStdString();
    // Drawn: ink near the summary's right end, inside the list.
    const ui::PointF end = List()->LocalToAbsolute(ui::PointF(box.left + std::min(layout.TextWidth(), box.Width()) - 40, box.top));
    EXPECT_FALSE(uitest::InkBox(shot, QRectF(end.x, end.y, 40, box.Height()), 0xFFFFFFFF).isEmpty());
}

}  // namespace
