// The program ends with a screen in front, by each way a user's desktop ends it: a close
// request to the window, a SIGTERM, a SIGHUP and the X display lost under it (the
// program's own handler of it: Qt then ends the process at once). Each row does a
// screen's work through the window as a user does it, then the program ends; the store,
// read through a manager of its own as soon as the program has ended and again after
// the next start, holds what leaving the screen by its back arrow stores. On the way
// out no job starts (the fake server hears nothing), no question is asked and no other
// screen is entered. A synchronisation running as the program ends is abandoned: the
// end does not wait for the server's reply.

#include "app/ApplicationObject.h"
#include "app/NavigationHeader.h"
#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "controls/listview/ListView.h"
#include "documents/MeasuresAndProposals.h"
#include "engine/proposal/MeasuresEngine.h"
#include "documents/HistoryDocuments.h"
#include "engine/proposal/ProposalProjections.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/ObjectManager.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/Guid.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DateTimeEdit.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Host.h"
#include "platform/ui/Memo.h"
#include "platform/ui/QuitSignals.h"
#include "program/ProgramEnd.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "screens/case/HomeScreen.h"
#include "screens/case/SideBarHome.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/frames/CaseSidebars.h"
#include "screens/frames/NotesPanel.h"
#include "screens/frames/SubController.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalDialogs.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/items/DateTimePopups.h"
#include "screens/records/BuildingInfoScreen.h"
#include "screens/records/ClientInfoScreen.h"
#include "screens/records/OperatingScheduleScreens.h"
#include "screens/records/UtilityEditorPopup.h"
#include "sync/SyncJob.h"
#include "tests/app/support/NavigationRecorder.h"
#include "tests/program/day/support/WorkingDayFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/support/FakeServer.h"

#include <QFile>
#include <QWidget>
#include <algorithm>
#include <csignal>

namespace {

using namespace daytest;
using fakeserver::DayFixture;
using testsupport::LogCapture;

enum class QuitWay { CloseRequest, Sigterm, Sighup, LostDisplay };

class ScreenQuit;

struct ScreenRow {
    const char* name;
    // The user's work, from the start of the program; it ends with the screen in front.
    void (ScreenQuit::*work)();
    TViewEnum screen;
    // What the store holds of the work, read through a manager of its own.
    QStringList (ScreenQuit::*stored)(orm::TObjectManager& store);
    // What it holds after the program ended with the screen in front.
    QStringList expected;
};

class ScreenQuit : public WorkingDayFixture, public ::testing::WithParamInterface<std::tuple<ScreenRow, QuitWay>> {
public:
    // ---- the rows' work
    void BuildingInfoWork();
    void ClientInfoWork();
    void OperatingScheduleWork();
    void DrawingsWork();
    void ProposalWork();
    void ProposalCostWork();
    void OverviewWork();
    void SignInWork();
    void AccountWork();
    // ---- what the store holds of it
    QStringList BuildingInfoStored(orm::TObjectManager& store);
    QStringList ClientInfoStored(orm::TObjectManager& store);
    QStringList OperatingScheduleStored(orm::TObjectManager& store);
    QStringList DrawingsStored(orm::TObjectManager& store);
    QStringList ProposalStored(orm::TObjectManager& store);
    QStringList ProposalCostStored(orm::TObjectManager& store);
    QStringList OverviewStored(orm::TObjectManager& store);
    QStringList SignInStored(orm::TObjectManager& store);
    QStringList AccountStored(orm::TObjectManager& store);

protected:
    // The store as it is now, through a manager of its own.
    template <class F>
    auto ReadStore(F read) {
        orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
        return read(store);
    }
    static TIBF_File* Bakery(orm::TObjectManager& store) {
        return store.Find<TIBF_File>(rtl::TGUID::FromString(DayFixture::SiteAssessmentID()));
    }
    // Signed in, the bakery's overview in front.
    void OpenTheBakery();
    void Quit(QuitWay way);

    // What the overview and the proposal rows compare with: the file before the work.
    rtl::TDateTime modifiedBefore = 0;
    QString historyBefore;
    double dateBefore = 0;
    QString measuresBefore;
};

// Distinct texts for what the rows type.
const QString kFacilityLabel = QStringLiteral("Main store and bakehouse");
const QString kConfirmedAccount = QStringLiteral("BSG-77120");
const QString kPhone = QStringLiteral("617-555-0142");
const QString kClientNote = QStringLiteral("Call before nine");
const QString kMarkerArea = QStringLiteral("Loading Dock");
const QString kUserName = QStringLiteral("auditor.new");
const QString kPassword = QStringLiteral("Secret-Typed-1");

QString Said(bool yes) { return yes ? QStringLiteral("true") : QStringLiteral("false"); }

void ScreenQuit::Quit(QuitWay way) {
    if (way == QuitWay::CloseRequest) {
        host->Widget()->close();
        return;
    }
    if (way == QuitWay::LostDisplay) {
        StoreOnLostDisplay(*form);
        return;
    }
    const ui::QuitSignals watch(*host);
    ASSERT_EQ(::raise(way == QuitWay::Sigterm ? SIGTERM : SIGHUP), 0);
    ASSERT_TRUE(Pump([&] { return !host->Widget()->isVisible(); }));
}

void ScreenQuit::OpenTheBakery() {
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));
}

// ---- Building Info: the facility label typed and a utility added with Done (a note
// kept with Done is the client info row's).

void ScreenQuit::BuildingInfoWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_TRUE(TapOn(Overview().btnBuildingInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::BuildingInfo));
    ASSERT_TRUE(Settle());
    TBuildingInfo& building = *Frame<TBuildingInfo>(TViewEnum::BuildingInfo);
    ui::Control* label = EditorOf(*building.BuildingController().generatedViewController, QStringLiteral("Facility Label"));
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(Type(label, kFacilityLabel, true));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(building.btnAddUtility));
    TSubControllerEditUtility* utility = building.BuildingController().tempSubController.get();
    ASSERT_NE(utility, nullptr);
    ASSERT_TRUE(Pick(utility->EditView()->cbVendor, QStringLiteral("Bay State Gas")));
    ASSERT_TRUE(Type(utility->EditView()->EdtAccount, kConfirmedAccount, true));
    ASSERT_TRUE(Type(utility->EditView()->EdtUnitCost, QStringLiteral("1.25"), true));
    ASSERT_TRUE(Type(utility->EditView()->EdtAnnualCost, QStringLiteral("1200"), true));
    ASSERT_TRUE(TapOn(utility->EditView()->btnDone));
    ASSERT_TRUE(Settle());
    Shot(QStringLiteral("ScreenQuitBuildingInfo"));
}

QStringList ScreenQuit::BuildingInfoStored(orm::TObjectManager& store) {
    const TIBF_File* file = Bakery(store);
    if (!file || !file->BuildingInfo()) return {QStringLiteral("missing")};
    QStringList seen{file->BuildingInfo()->FacilityLabel()};
    QStringList accounts;
    for (const TIBF_Utility* utility : *file->Utilities())
        if (utility) accounts << utility->AccountNumber().ValueOrDefault(QString());
    return seen << QStringLiteral("utility added: %1").arg(Said(accounts.contains(kConfirmedAccount)));
}

// ---- Client info: the phone number typed and a note kept with Done.

void ScreenQuit::ClientInfoWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_TRUE(TapOn(Overview().btnClientInfo));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ClientInfo));
    ASSERT_TRUE(Settle());
    TClientInfo& client = *Frame<TClientInfo>(TViewEnum::ClientInfo);
    ui::Control* phone = EditorOf(*client.ClientController().generatedViewController, QStringLiteral("Phone"));
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(Type(phone, kPhone, true));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(TapOn(client.Layout4->btnAddNote));
    ASSERT_NO_FATAL_FAILURE(WriteNote(kClientNote));
}

QStringList ScreenQuit::ClientInfoStored(orm::TObjectManager& store) {
    const TIBF_File* file = Bakery(store);
    if (!file || !file->ClientInfo()) return {QStringLiteral("missing")};
    return {file->ClientInfo()->PhoneHome(),
            QStringLiteral("note kept: %1").arg(Said(file->ClientInfo()->Notes().ValueOrDefault(QString()).contains(kClientNote)))};
}

// ---- Operating schedules: "Baking" renamed "Baking T6" with other hours (its leave would
// ask whether the items follow: not asked, they stay).

void ScreenQuit::OperatingScheduleWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_TRUE(TapOn(Overview().btnOperatingSchedules));
    ASSERT_TRUE(WaitForScreen(TViewEnum::OperatingSchedules));
    ASSERT_TRUE(Settle());
    listview::TKOListView* list = Frame<TOperatingSchedules>(TViewEnum::OperatingSchedules)->KOListView1;
    const int row = RowOf(list, QStringLiteral("Baking"));
    ASSERT_GE(row, 0) << RowTexts(list).join(u'|').toStdString();
    ASSERT_TRUE(clickRowButton(list, row, QStringLiteral("ButtonRight")));
    ASSERT_TRUE(WaitForScreen(TViewEnum::ViewEditOperatingSchedule));
    ASSERT_TRUE(Settle());
    TViewEditOperatingSchedule& edit = *Frame<TViewEditOperatingSchedule>(TViewEnum::ViewEditOperatingSchedule);
    ASSERT_TRUE(Type(edit.edtScheduleName, QStringLiteral("Baking T6")));
    ASSERT_TRUE(Type(edit.edtHoursPerYear, QStringLiteral("6000")));
}

QStringList ScreenQuit::OperatingScheduleStored(orm::TObjectManager& store) {
    const TIBF_File* file = Bakery(store);
    if (!file) return {QStringLiteral("missing")};
    QStringList seen;
    for (const TIBF_OperatingSchedule* schedule : *file->Operating_Schedules())
        if (schedule) seen << QStringLiteral("%1 %2").arg(schedule->Name()).arg(schedule->HoursPerYear().ValueOrDefault(0));
    seen.sort();
    return seen;
}

// ---- Drawings: a marker that names a new area (made when the screen is left).

void ScreenQuit::DrawingsWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_NO_FATAL_FAILURE(MarkAnAreaOnTheDrawing(kMarkerArea));
}

QStringList ScreenQuit::DrawingsStored(orm::TObjectManager& store) {
    const TIBF_File* file = Bakery(store);
    if (!file) return {QStringLiteral("missing")};
    bool area = false;
    for (const TIBF_Area* a : *file->Areas()) area = area || (a && a->Name() == kMarkerArea);
    return {QStringLiteral("area made: %1").arg(Said(area)),
            QStringLiteral("drawing names it: %1").arg(Said(file->FileDrawings().ValueOrDefault(QString()).contains(kMarkerArea)))};
}

// ---- The proposal workspace: a margin applied to the prices.

void ScreenQuit::ProposalWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    measuresBefore = ReadStore([](orm::TObjectManager& store) {
        const TIBF_File* file = Bakery(store);
        return file ? file->FileMeasures().ValueOrDefault(QString()) : QString();
    });
    ASSERT_NO_FATAL_FAILURE(ApplyAMargin(QStringLiteral("25")));
}

// The measures carry the margin, and the stored proposal results are those the stored
// measures and proposals give.
QStringList ScreenQuit::ProposalStored(orm::TObjectManager& store) {
    TIBF_File* file = Bakery(store);
    if (!file) return {QStringLiteral("missing")};
    const bool measuresChanged = file->FileMeasures().ValueOrDefault(QString()) != measuresBefore;
    const rtl::Nullable<QString> results = file->ProposalResults();
    const bool computed = StoreProposalResults(file);
    return {QStringLiteral("measures changed: %1").arg(Said(measuresChanged)),
            QStringLiteral("results agree: %1").arg(Said(computed && file->ProposalResults() == results))};
}

// ---- The proposal workspace: a second proposal added and a material cost typed on its
// LED row, kept with the item cost dialog's Done.

void ScreenQuit::ProposalCostWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ASSERT_NO_FATAL_FAILURE(OpenTheProposals());
    TProposalViewNew& proposal = Proposals();
    ASSERT_TRUE(TapOn(proposal.btnAddProposal));
    ASSERT_TRUE(Drain());
    ASSERT_TRUE(Settle());
    TapCell(proposal.sgProposedItems, TControllerProposalNew::colPiCostMaterial, 0);
    auto* dialog = dynamic_cast<TSubControllerProposalItemCost*>(proposal.ProposalController().tempSubController.get());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Type(dialog->view->edtCostMaterial, QStringLiteral("17")));
    ASSERT_TRUE(TapOn(dialog->view->btnDone));
    ASSERT_TRUE(Settle());
}

// Every proposal's copy of the measure holds the cost, and the stored results are those
// the stored measures and proposals give.
QStringList ScreenQuit::ProposalCostStored(orm::TObjectManager& store) {
    TIBF_File* file = Bakery(store);
    if (!file) return {QStringLiteral("missing")};
    QStringList seen;
    {
        TMeasuresEngine engine;
        if (!engine.SetFile(file)) return {QStringLiteral("unreadable")};
        for (const Proposal* p : engine.GetProposals()->items)
            for (const Measure* measure : engine.GetMeasuresForProposal(p->id))
                for (const TransformationV1* t : measure->transformations)
                    if (t && t->actionV1) seen << QStringLiteral("%1: %2").arg(p->title).arg(t->actionV1->unitItemCost);
    }
    const rtl::Nullable<QString> results = file->ProposalResults();
    const bool computed = StoreProposalResults(file);
    return seen << QStringLiteral("results agree: %1").arg(Said(computed && file->ProposalResults() == results));
}

// ---- The file overview: the assessment date set through its pop-up, which stores the
// date; the overview's own stamp of that change (the file's modification date and its
// stage's history) is written when it is left, and only then.

// The assessment date of the file's last stage in its configuration.
double AssessmentDate(const TIBF_File* file) {
    const std::unique_ptr<JSONModel_FileConfigItems> configuration =
        JSONModel_FileConfigItems::FromString(file ? file->Configuration().ValueOrDefault(QString()) : QString());
    return configuration && configuration->GetLast() ? configuration->GetLast()->assessmentDateTime : -1.0;
}

void ScreenQuit::OverviewWork() {
    ASSERT_NO_FATAL_FAILURE(OpenTheBakery());
    ReadStore([this](orm::TObjectManager& store) {
        const TIBF_File* file = Bakery(store);
        modifiedBefore = file ? file->LastModifiedDate() : 0;
        historyBefore = file ? file->History().ValueOrDefault(QString()) : QString();
        dateBefore = AssessmentDate(file);
        return 0;
    });
    ASSERT_TRUE(TapOn(Overview().btnCallClient));
    ASSERT_TRUE(Settle());
    auto* date = Find<TSubViewFrmFileAssessmentDateTime>();
    ASSERT_NE(date, nullptr) << ShownTexts().toStdString();
    ASSERT_TRUE(TapOn(date->DateEdit1));
    Key(Qt::Key_Escape);
    Key(Qt::Key_Up);  // a day on (today when the date was empty)
    ASSERT_TRUE(TapOn(date->btnDone));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Find<TSubViewFrmFileAssessmentDateTime>(), nullptr) << ShownTexts().toStdString();
    // The pop-up stored the date; the file is not stamped yet.
    ReadStore([this](orm::TObjectManager& store) {
        const TIBF_File* file = Bakery(store);
        EXPECT_NE(AssessmentDate(file), dateBefore);
        EXPECT_EQ(file ? file->LastModifiedDate() : 0, modifiedBefore);
        return 0;
    });
}

QStringList ScreenQuit::OverviewStored(orm::TObjectManager& store) {
    const TIBF_File* file = Bakery(store);
    if (!file) return {QStringLiteral("missing")};
    return {QStringLiteral("date kept: %1").arg(Said(AssessmentDate(file) != dateBefore)),
            QStringLiteral("stamped: %1").arg(Said(file->LastModifiedDate() > modifiedBefore)),
            QStringLiteral("history written: %1").arg(Said(file->History().ValueOrDefault(QString()) != historyBefore))};
}

// ---- The sign-in screen: the user name and the password typed.

void ScreenQuit::SignInWork() {
    Start();
    ASSERT_EQ(Current(), TViewEnum::Welcome);
    TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
    ASSERT_TRUE(Type(welcome.edtUsername, kUserName));
    ASSERT_TRUE(Type(welcome.edtPassword, kPassword));
}

// The password is where the leave keeps it (the keyring), never in the database.
QStringList ScreenQuit::SignInStored(orm::TObjectManager& store) {
    const meta::TList<TKOSettings*> settings = store.FindAll<TKOSettings>();
    if (settings.Count() == 0) return {QStringLiteral("missing")};
    // The database file and its write-ahead log, as bytes.
    QByteArray bytes;
    const QString name = app->ObjectManager()->Connection().FileName();
    for (const QString& path : {name, name + QStringLiteral("-wal")}) {
        QFile part(path);
        if (part.open(QIODevice::ReadOnly)) bytes += part.readAll();
    }
    const QByteArray utf16(reinterpret_cast<const char*>(kPassword.utf16()), qsizetype(kPassword.size() * 2));
    return {settings[0]->Username(), QStringLiteral("password kept: %1").arg(Said(settings[0]->Password() == kPassword)),
            QStringLiteral("password in the database: %1").arg(Said(bytes.isEmpty() || bytes.contains(kPassword.toUtf8()) ||
                                                                      bytes.contains(utf16)))};
}

// ---- The account screen: the external system's user id and the site assessment days.

void ScreenQuit::AccountWork() {
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    ASSERT_TRUE(TapOn(Frame<THome>(TViewEnum::Home)->SideBarHome1->btnAccount));
    ASSERT_TRUE(WaitForScreen(TViewEnum::Account));
    ASSERT_TRUE(Settle());
    TAccount& account = *Frame<TAccount>(TViewEnum::Account);
    ASSERT_TRUE(Type(account.edtExternalUserID, QStringLiteral("EXT-4411")));
    ASSERT_TRUE(Type(account.edtSiteAssessmentDaysFromNow, QStringLiteral("14")));
}

QStringList ScreenQuit::AccountStored(orm::TObjectManager& store) {
    const meta::TList<TKOSettings*> settings = store.FindAll<TKOSettings>();
    if (settings.Count() == 0 || !settings[0]->UserData()) return {QStringLiteral("missing")};
    return {settings[0]->UserData()->externalSystemUserID().ValueOrDefault(QString()),
            QString::number(settings[0]->SiteAssessmentDaysFromNow().ValueOrDefault(0))};
}

TEST_P(ScreenQuit, TheScreenInFrontStoresWhatItsLeaveStores) {
    const auto& [row, way] = GetParam();
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE((this->*row.work)());
    ASSERT_EQ(Current(), row.screen);
    const QList<TViewEnum> history = app->PresentationController().History();
    const int requests = server->Count();
    const size_t asked = dialogs.Records().size();
    {
        apptest::NavigationRecorder navigation(app->PresentationController());
        ASSERT_NO_FATAL_FAILURE(Quit(way));
        EXPECT_TRUE(Settle());
        EXPECT_EQ(navigation.presented, QList<TViewEnum>()) << "no other screen is entered";
        EXPECT_EQ(navigation.waitMessages, QStringList());
    }
    EXPECT_EQ(Current(), row.screen);
    EXPECT_EQ(app->PresentationController().History(), history);
    EXPECT_EQ(dialogs.Records().size(), asked) << "no question is asked: " << dialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(server->Count(), requests) << "no job starts";
    // Stored by the end itself (a lost display leaves nothing after it), and kept.
    const auto stored = row.stored;
    EXPECT_EQ(ReadStore([&](orm::TObjectManager& store) { return (this->*stored)(store); }), row.expected)
        << "as the program ended";
    ASSERT_NO_FATAL_FAILURE(SecondStart());
    EXPECT_EQ(ReadStore([&](orm::TObjectManager& store) { return (this->*stored)(store); }), row.expected)
        << "after the next start";
}

const ScreenRow kRows[] = {
    {"BuildingInfo", &ScreenQuit::BuildingInfoWork, TViewEnum::BuildingInfo, &ScreenQuit::BuildingInfoStored,
     {kFacilityLabel, QStringLiteral("utility added: true")}},
    {"ClientInfo", &ScreenQuit::ClientInfoWork, TViewEnum::ClientInfo, &ScreenQuit::ClientInfoStored,
     {kPhone, QStringLiteral("note kept: true")}},
    {"OperatingSchedule", &ScreenQuit::OperatingScheduleWork, TViewEnum::ViewEditOperatingSchedule,
     &ScreenQuit::OperatingScheduleStored,
     {QStringLiteral("24/7 8760"), QStringLiteral("Baking T6 6000"), QStringLiteral("Store Hours 4380")}},
    {"Drawings", &ScreenQuit::DrawingsWork, TViewEnum::Drawings, &ScreenQuit::DrawingsStored,
     {QStringLiteral("area made: true"), QStringLiteral("drawing names it: true")}},
    {"Proposal", &ScreenQuit::ProposalWork, TViewEnum::EditProposalNew, &ScreenQuit::ProposalStored,
     {QStringLiteral("measures changed: true"), QStringLiteral("results agree: true")}},
    {"ProposalCost", &ScreenQuit::ProposalCostWork, TViewEnum::EditProposalNew, &ScreenQuit::ProposalCostStored,
     {QStringLiteral("Lighting Upgrade: 17"), QStringLiteral("Proposal 1: 17"), QStringLiteral("results agree: true")}},
    {"Overview", &ScreenQuit::OverviewWork, TViewEnum::CaseData, &ScreenQuit::OverviewStored,
     {QStringLiteral("date kept: true"), QStringLiteral("stamped: true"), QStringLiteral("history written: true")}},
    {"Account", &ScreenQuit::AccountWork, TViewEnum::Account, &ScreenQuit::AccountStored,
     {QStringLiteral("EXT-4411"), QStringLiteral("14")}},
    {"SignIn", &ScreenQuit::SignInWork, TViewEnum::Welcome, &ScreenQuit::SignInStored,
     {kUserName, QStringLiteral("password kept: true"), QStringLiteral("password in the database: false")}},
};

std::string RowName(const ::testing::TestParamInfo<std::tuple<ScreenRow, QuitWay>>& info) {
    const QuitWay way = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) + (way == QuitWay::CloseRequest ? "CloseRequest"
                                                        : way == QuitWay::Sigterm    ? "Sigterm"
                                                        : way == QuitWay::Sighup     ? "Sighup"
                                                                                     : "LostDisplay");
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenQuit,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(QuitWay::CloseRequest, QuitWay::Sigterm, QuitWay::Sighup,
                                                              QuitWay::LostDisplay)),
                         RowName);

// ---- A synchronisation running as the program ends -------------------------------------

class SynchronisationAtTheEnd;

struct HeldRequest {
    const char* name;
    // Brings the screen whose button starts the synchronisation, and the button.
    void (SynchronisationAtTheEnd::*prepare)();
    ui::Control* (SynchronisationAtTheEnd::*button)();
    QString route;  // GET
    // The reply the server sends once it stops holding: whole, and it does not read, so
    // a job that got it would log `unreadable`.
    QByteArray body;
    QString unreadable;
};

void PrintTo(const HeldRequest& held, std::ostream* out) { *out << held.name; }

class SynchronisationAtTheEnd : public WorkingDayFixture, public ::testing::WithParamInterface<HeldRequest> {
public:
    // The welcome screen's first synchronisation (the screen stops it as the program
    // ends): the account typed.
    void TypeTheAccount() {
        Start();
        ASSERT_EQ(Current(), TViewEnum::Welcome);
        TWelcome& welcome = *Frame<TWelcome>(TViewEnum::Welcome);
        ASSERT_TRUE(Type(welcome.edtURL, server->Address()));
        ASSERT_TRUE(Type(welcome.edtUsername, QString::fromLatin1(testsupport::FakeServer::UserName)));
        ASSERT_TRUE(Type(welcome.edtPassword, QString::fromLatin1(testsupport::FakeServer::Password)));
    }
    ui::Control* FinalizeAccountSetup() { return Frame<TWelcome>(TViewEnum::Welcome)->btnFinalizeAccountSetup; }
    // The synchronisation screen's "Sync All" (the screen lets its job go on as the window
    // closes: the program's end stops it).
    void OpenTheSynchronisationScreen() {
        ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
        ASSERT_TRUE(TapOn(Frame<THome>(TViewEnum::Home)->SideBarHome1->btnSync));
        ASSERT_TRUE(WaitForScreen(TViewEnum::Synchronize));
    }
    ui::Control* SyncAll() { return Frame<TSynchronize>(TViewEnum::Synchronize)->btnSyncAll; }
};

// The server holds the request's reply for 20 s (a safety net: the program's end must
// not wait for it; the reply comes before the client's time-out of 30 s, and a job that
// read it fails without a retry, so an end that waits still ends). The window closes and
// the program ends as its entry ends it: the job is gone before the reply, which it
// never read, and the request was abandoned.
TEST_P(SynchronisationAtTheEnd, TheRequestInFlightIsAbandonedAndTheEndDoesNotWaitForTheServer) {
    const HeldRequest& held = GetParam();
    SetZone("America/New_York");
    ASSERT_NO_FATAL_FAILURE((this->*held.prepare)());
    server->Script("GET", held.route, {200, held.body, "application/json", 20000});
    LogCapture log;
    ASSERT_TRUE(TapOn((this->*held.button)()));
    ASSERT_TRUE(Advance([&] { return !server->RequestsTo("GET", held.route).isEmpty(); }))
        << "the job asked " << held.route.toStdString();
    ASSERT_TRUE(TKVESyncThread::HasActiveWorker());
    host->Widget()->close();
    AbandonTheSynchronisation();
    EXPECT_FALSE(TKVESyncThread::HasActiveWorker());
    // Neither the server's reply nor the client's time-out ended the request.
    EXPECT_EQ(log.LinesWith(held.unreadable), QStringList()) << "the program's end waited for the server's reply";
    EXPECT_EQ(log.LinesWith(QStringLiteral("timed out")), QStringList()) << "the program's end waited for the time-out";
    EXPECT_EQ(log.LinesWith(QStringLiteral("TKVESyncThread.Abandon: the request in flight is abandoned")).size(), 1)
        << log.Lines().join(u'\n').toStdString();
    // What the job's end queued for its screen, and the timers that brings.
    EXPECT_TRUE(Drain());
    EXPECT_TRUE(Settle());
}

const HeldRequest kHeldRequests[] = {
    {"SignIn", &SynchronisationAtTheEnd::TypeTheAccount, &SynchronisationAtTheEnd::FinalizeAccountSetup,
     QStringLiteral("ValueListTypes"), R"([{"ClassIdentifier":"LampType",)",
     QStringLiteral("The reply with the value-list definitions cannot be read")},
    {"SyncAll", &SynchronisationAtTheEnd::OpenTheSynchronisationScreen, &SynchronisationAtTheEnd::SyncAll,
     QStringLiteral("Programs/AssignedPrograms"),
     R"({"programs":[]})", QStringLiteral("The reply listing the programs cannot be read")},
};

INSTANTIATE_TEST_SUITE_P(Screens, SynchronisationAtTheEnd, ::testing::ValuesIn(kHeldRequests),
                         [](const ::testing::TestParamInfo<HeldRequest>& info) { return std::string(info.param.name); });

}  // namespace
