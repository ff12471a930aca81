// The case-complete screen on the main form: the current file's client and address in
// the details, "Mark Project as Done" marking the file done in its state row (made
// when missing) and going back, Cancel changing nothing.

#include "app/StyledButtons.h"
#include "app/PresentationController.h"
#include "app/StartupObject.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/ui/Memo.h"
#include "platform/ui/Shapes.h"
#include "screens/account/CaseCompleteScreen.h"
#include "casefile/FileStates.h"
#include "tests/screens/account/support/AccountScreensFixture.h"

namespace {

using accounttest::AccountScreensFixture;

// One row of the table: the texts given to a client and the detail lines expected from them. An
// empty text is still passed to its setter, so the rows cover fields set to empty text, not fields
// never set.
struct ClientCase {
    const char* name;
    const char* street;
    const char* suite;
    const char* city;
    const char* zip;
    const char* phone;
    // Street, suite, city with zip, and phone each give a line only if they have text; two empty
    // lines and the file's id always follow. City and zip share one line, and the comma appears
    // only when both have text: "Boston, 02101", but "Boston" or "02101" alone.
    QStringList lines;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages;
// without it, it would dump the bytes of the struct.
void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.name; }

const ClientCase kClients[] = {
    {"Everything", "1 Main St", "Suite 4", "Boston", "02101", "555-0100",
     {"1 Main St", "Suite 4", "Boston, 02101", "Phone 555-0100", "", "", "F-Acme"}},
    {"CityWithoutZip", "1 Main St", "", "Boston", "", "", {"1 Main St", "Boston", "", "", "F-Acme"}},
    {"ZipWithoutCity", "", "", "", "02101", "", {"02101", "", "", "F-Acme"}},
    {"NoAddressNoPhone", "", "", "", "", "", {"", "", "F-Acme"}},
};

// Needs no application or form: DetailLines is static and works from a file alone.
class CaseCompleteDetails : public ::testing::TestWithParam<ClientCase> {};

TEST_P(CaseCompleteDetails, ListsTheAddressLinesThatHaveText) {
    const ClientCase& c = GetParam();
    TIBF_File file;
    file.SetFileID(QStringLiteral("F-Acme"));
    auto* client = new TIBF_ClientInfo();
    client->SetStreetAddress1(QString::fromLatin1(c.street));
    client->SetSuiteOrUnit(QString::fromLatin1(c.suite));
    client->SetCity(QString::fromLatin1(c.city));
    client->SetZip(QString::fromLatin1(c.zip));
    client->SetPhoneCell(QString::fromLatin1(c.phone));
    file.SetClientInfo(client);
    EXPECT_EQ(TControllerCaseComplete::DetailLines(&file), c.lines);
    // The file outlives the client until the end of the scope, so it is detached first and never
    // holds a pointer to a deleted object. The check above is an EXPECT, so a failing row still
    // reaches this clean-up.
    file.SetClientInfo(nullptr);
    delete client;
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, CaseCompleteDetails, ::testing::ValuesIn(kClients),
                         [](const ::testing::TestParamInfo<ClientCase>& info) { return std::string(info.param.name); });

class CaseCompleteScreen : public AccountScreensFixture {
protected:
    TCaseComplete& View() { return *CaseCompleteFrame(); }
    // Leaves the screen open for a file named "Acme" and returns that file, so that a test can
    // check its state afterwards. The current file is set before the view is presented, because
    // the screen shows that file. Without withState the file has no state row.
    TIBF_File* EnterFor(bool withState) {
        SignIn();
        TIBF_File* file = AddFile(QStringLiteral("Acme"), false, QString(), withState);
        file->ClientInfo()->SetStreetAddress1(QStringLiteral("1 Main St"));
        file->ClientInfo()->SetCity(QStringLiteral("Boston"));
        app->SaveAnchor();
        Start();
        app->SetCurrentFile(file);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseComplete));
        return file;
    }
};

TEST_F(CaseCompleteScreen, MarkProjectAsDoneMarksTheFileAndGoesBack) {
    TIBF_File* file = EnterFor(true);
    EXPECT_EQ(View().lblTitle->GetText(), QStringLiteral("Acme"));
    // This client has a city but no zip and no phone, so two address lines, two empty lines and
    // the id make five.
    EXPECT_EQ(View().memDetails->Lines(), (QStringList{"1 Main St", "Boston", "", "", "F-Acme"}));
    EXPECT_EQ(View().btnConfirm->GetText(), QStringLiteral("Mark Project as Done"));
    EXPECT_EQ(View().lblIssues->GetText(), QStringLiteral("No issues can be found. You are in the clear."));
    Screenshot(QStringLiteral("AccountCaseComplete"));
    EXPECT_FALSE(IsFileMarkedAsDone(file));
    Tap(View().btnConfirm);
    // Going back is deferred: the tap only asks for it, and the fake clock must advance before
    // Current() changes.
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_TRUE(IsFileMarkedAsDone(file));
    // A second visit leaves it done.
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseComplete));
    // Confirming sets the mark and does not toggle it; a toggle would clear it here.
    Tap(View().btnConfirm);
    clock.Advance(20);
    EXPECT_TRUE(IsFileMarkedAsDone(file));
}

TEST_F(CaseCompleteScreen, TheDetailsBoxIsAsTallAsItsLinesAndThePanelFollows) {
    TIBF_File* file = EnterFor(true);
    TCaseComplete& v = View();
    // Every line shows, and the box ends with them: no empty box below the file's id.
    const auto expectFitted = [&](int lines) {
        // The lambda runs twice, so the expected line count is added to its failure messages.
        SCOPED_TRACE(lines);
        EXPECT_EQ(v.memDetails->LineCount(), lines);
        EXPECT_EQ(v.memDetails->Height(), v.memDetails->ContentBounds().Height());
        // Below the limit the box can take its full content height, which the check above relies
        // on.
        EXPECT_LT(v.memDetails->Height(), TCaseComplete::kMaxDetailsHeight);
        // What is below keeps its gaps: the question, the buttons, the panel's end, the
        // issues under the panel.
        const auto bottom = [](const ui::Control* c) { return c->Position().y + c->Height(); };
        // Each position is checked against the bottom of the control above it, so the gaps hold
        // for whatever height the box has.
        EXPECT_EQ(v.lblQuestion2->Position().y, bottom(v.memDetails) + 10);
        EXPECT_EQ(v.btnConfirm->Position().y, bottom(v.lblQuestion2) + 30);
        EXPECT_EQ(v.btnCancel->Position().y, v.btnConfirm->Position().y);
        // The button's bottom edge is compared with the panel's height without adding the panel's
        // position, as positions inside the panel count from its top.
        EXPECT_EQ(v.panel->Height(), bottom(v.btnConfirm) + 28);
        EXPECT_EQ(v.lblIssuesHeading->Position().y, bottom(v.panel) + 30);
    };
    expectFitted(5);
    const float fiveLines = v.memDetails->Height();
    Screenshot(QStringLiteral("AccountCaseCompleteFitted"));

    // The most a client gives: street, suite, city and zip, phone; the box grows.
    file->ClientInfo()->SetSuiteOrUnit(QStringLiteral("Suite 200"));
    // The zip joins the city's existing line, so only suite and phone add lines: five become
    // seven.
    file->ClientInfo()->SetZip(QStringLiteral("02110"));
    file->ClientInfo()->SetPhoneCell(QStringLiteral("617-555-0100"));
    // The open screen is left and presented again so that its details are built from the changed
    // client.
    Tap(v.btnCancel);
    clock.Advance(20);
    ASSERT_TRUE(app->PresentationController().PresentView(TViewEnum::CaseComplete));
    expectFitted(7);
    EXPECT_GT(v.memDetails->Height(), fiveLines);
    Screenshot(QStringLiteral("AccountCaseCompleteFullAddress"));
}

TEST_F(CaseCompleteScreen, ConfirmingAFileWithoutStateCreatesTheStateDone) {
    TIBF_File* file = EnterFor(false);
    ASSERT_EQ(GetFileState(file), nullptr);
    Tap(View().btnConfirm);
    // Checked before the clock moves: the row is made by the tap itself, not by the deferred
    // switch. The ASSERT stops the test before the next line would use a null state.
    ASSERT_NE(GetFileState(file), nullptr);
    EXPECT_TRUE(GetFileState(file)->MarkedAsDone());
    clock.Advance(20);  // the deferred switch back
    EXPECT_EQ(Current(), TViewEnum::Home);
}

// The file has a state row here, so the last check reads an existing mark that Cancel left unset.
TEST_F(CaseCompleteScreen, CancelChangesNothing) {
    TIBF_File* file = EnterFor(true);
    Tap(View().btnCancel);
    clock.Advance(20);
    EXPECT_EQ(Current(), TViewEnum::Home);
    EXPECT_FALSE(IsFileMarkedAsDone(file));
}

}  // namespace
