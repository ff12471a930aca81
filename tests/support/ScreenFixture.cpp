/*
 * Builds a whole application for each test, drives it through its window and takes it down again.
 * SetUp makes the documents folder, the fake server, the application object, the screens, the form
 * and the window host in that order, and TearDown releases them so that nothing outlives what it
 * was built on. In between, input goes to the host's widget as Qt events, time moves when the fake
 * clock is advanced, and queued main-thread calls run while a test pumps. Leftover timers are
 * found by id: SetUp notes the first id a test can get, and ArmedTimers looks at the ids handed
 * out since.
 */
#include "tests/support/ScreenFixture.h"

#include "app/AreaItemLookup.h"
#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/FileStates.h"
#include "controls/listview/ListView.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/FileInfo.h"
#include "model/Settings.h"
#include "platform/log/WorkerThread.h"
#include "platform/orm/SQLite.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/TabControl.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/support/RowProbe.h"
#include "tests/support/StoreDump.h"
#include "tests/support/StoredFileBuilder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace screentest {

namespace {
// The id the timer service gives the next timer: a timer started and stopped at once.
rtl::TimerId NextTimerId() {
    // Relies on the timer service handing out rising ids. The probe uses up one id itself, so two
    // calls in a row give different answers.
    rtl::TimerService& timers = rtl::TimerService::Instance();
    const rtl::TimerId id = timers.Start(0, false, {});
    timers.Stop(id);
    return id + 1;
}
}  // namespace

void ScreenFixture::SetUpTestSuite() {
    WarmUpRtti();
    RegisterSyncTypes();
}

// The members are declared with each fake ahead of the scope that installs it, so on destruction
// the scope ends before its fake goes.
ScreenFixture::ScreenFixture()
    : storeScope(&secrets),
      dialogScope(dialogs),
      clipboardScope(clipboard),
      urlScope(&urls),
      clockScope(clock) {}

ScreenFixture::~ScreenFixture() = default;

void ScreenFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication&) {
    registry.Register(TViewEnum::Home, PlaceholderScreen(TViewEnum::Home));
}

void ScreenFixture::SetUp() {
    // Taken before anything else is built, so timers that the application object, the form or the
    // host arm count as this test's own.
    m_firstTimerId = NextTimerId();
    documents = std::make_unique<testsupport::TempDocuments>();
    server = std::make_unique<testsupport::FakeServer>();
    app = std::make_unique<TKOApplication>();
    RegisterScreens(screens, *app);
    form = std::make_unique<TViewMain>(*app, screens);
    host = std::make_unique<ui::WindowHost>(*form);
}

void ScreenFixture::TearDown() {
    // Checked first, because the steps below run the queued calls and stop the timers, which would
    // hide what the test left.
    VerifyNothingPending();
    // Jobs still running finish before the store goes (a request the server holds back
    // is cut short when the server stops).
    server.reset();
    // The result is not looked at: after 30 seconds the teardown goes on even with a job still
    // running.
    Pump([] { return !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0; }, 30000);
    // What the test left queued runs while its screens still exist; timers it left
    // armed are stopped, so nothing of this test fires in the next one.
    Drain();
    rtl::TimerService& timers = rtl::TimerService::Instance();
    // ArmedTimers returns a list of its own, so stopping timers does not disturb the loop.
    for (rtl::TimerId id : ArmedTimers()) timers.Stop(id);
    host.reset();
    form.reset();
    app.reset();
    documents.reset();
    // Runs whatever the destruction of the window, form and application object queued, before the
    // next test starts.
    Drain();
}

// Unlike TearDown, this keeps the server and the documents folder and does not check for pending
// work: queued calls run and armed timers are stopped without a failure. Pointers into the old
// form, its screens or the application object must be fetched again afterwards.
void ScreenFixture::Restart() {
    Pump([] { return !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0; }, 30000);
    Drain();
    form->FormClose();
    rtl::TimerService& timers = rtl::TimerService::Instance();
    for (rtl::TimerId id : ArmedTimers()) timers.Stop(id);
    host.reset();
    form.reset();
    app.reset();
    Drain();
    // The form built on the old registry is gone by now; RegisterScreens then fills an empty
    // registry, as it does in SetUp.
    screens = TScreenRegistry();
    app = std::make_unique<TKOApplication>();
    RegisterScreens(screens, *app);
    form = std::make_unique<TViewMain>(*app, screens);
    host = std::make_unique<ui::WindowHost>(*form);
}

void ScreenFixture::Start() {
    host->Show();
    // Showing comes first, since the start-up delay counts from there and the fake clock does not
    // move by itself.
    clock.Advance(TViewMain::kStartupDelayMs);
}

void ScreenFixture::TapAt(QPointF at) {
    uitest::StrokeOnWidget(host->Widget(), {at});  // a press and a release
}

void ScreenFixture::Tap(ui::Control* control) {
    // The place is worked out when called, so the control must already be laid out: a rectangle
    // from 20 to 120 across and 40 to 80 down is tapped at (70, 60). Whatever lies on top at that
    // point receives the tap.
    const ui::RectF r = control->AbsoluteRect();
    TapAt(QPointF((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void ScreenFixture::Key(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    // sendEvent delivers at once and straight to the host's widget, so both events have been
    // handled on return, whichever window has the desktop's focus.
    QApplication::sendEvent(host->Widget(), &down);
    QApplication::sendEvent(host->Widget(), &up);
}

void ScreenFixture::TypeInto(ui::Control* control, const QString& text) {
    Tap(control);
    Key(Qt::Key_A, QString(), Qt::ControlModifier);  // replaces what the field holds
    Key(Qt::Key_Backspace);
    for (QChar c : text) {
        // The key a keyboard sends with the character (none for other characters).
        int key = 0;
        // Upper and lower case share a key code: 'c' and 'C' both give Key_A + 2, which is Key_C.
        // No Shift is sent, so only the event's text carries the case.
        if (c >= u'a' && c <= u'z') key = Qt::Key_A + (c.unicode() - 'a');
        else if (c >= u'A' && c <= u'Z') key = Qt::Key_A + (c.unicode() - 'A');
        else if (c >= u'0' && c <= u'9') key = Qt::Key_0 + (c.unicode() - '0');
        else if (c == u' ') key = Qt::Key_Space;
        Key(key, QString(c));
    }
}

bool ScreenFixture::Pump(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::PumpUntil(done, timeoutMs);
}

bool ScreenFixture::Drain(int timeoutMs) {
    return testsupport::PumpUntil([] { return rtl::MainThread::PendingCount() == 0; }, timeoutMs);
}

bool ScreenFixture::Settle(int maxMs) {
    // The armed timers are looked up again before each step, so one that a firing timer starts is
    // waited for too. With the default 5000 ms, the 312th step reaches 4992, one more is made, and
    // at 5008 the method gives up.
    for (int waited = 0; !ArmedTimers().empty(); waited += listview::TKOCustomListView::RecurrentTimerMs) {
        if (waited >= maxMs) return false;
        clock.Advance(listview::TKOCustomListView::RecurrentTimerMs);
    }
    return true;
}

bool ScreenFixture::SettleList(listview::TKOCustomListView* list, int maxMs) {
    // Watches this list only, so other timers can still be armed when it returns true; use Settle
    // to wait for those as well.
    for (int waited = 0; list->HasRecurrentTimer(); waited += listview::TKOCustomListView::RecurrentTimerMs) {
        if (waited >= maxMs) return false;
        clock.Advance(listview::TKOCustomListView::RecurrentTimerMs);
    }
    return true;
}

QImage ScreenFixture::Screenshot(const QString& name) {
    // Pending painting has to be done before the grab, or the picture could show an earlier state.
    // A failed save goes unreported and the image is returned all the same.
    host->Flush();
    const QImage image = host->Grab();
    image.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
    return image;
}

::testing::AssertionResult ScreenFixture::clickRowButton(listview::TKOCustomListView* list, int row,
                                                         const QString& objectName) {
    // The qualified name is needed: inside the class, the plain name finds this member and not the
    // free function.
    return screentest::clickRowButton(*host, list, row, objectName);
}

TKOSettings* ScreenFixture::SignIn() {
    testsupport::FixtureUser user;
    // Address, name and password come from the fake server, and Synchronise logs in with the same
    // ones.
    user.portalURL = server->Address();
    user.userName = QString::fromLatin1(testsupport::FakeServer::UserName);
    user.password = QString::fromLatin1(testsupport::FakeServer::Password);
    user.userID = QString::fromLatin1(testsupport::FakeServer::UserID);
    user.fullName = QString::fromLatin1(testsupport::FakeServer::FullName);
    return testsupport::StoreSignedInUser(*app, user);
}

TIBF_File* ScreenFixture::AddFile(const QString& company, bool done, const QString& configuration, bool withState) {
    auto* file = new TIBF_File();
    file->SetFileType(TEnumFileType::SiteAssessmentData);
    file->SetFileState(TEnumFileState::InProgress);
    // The file ID follows from the company, "Acme" giving "F-Acme", so two files of one company
    // share it; LocalFile tells them apart by the object's ID instead.
    file->SetFileID(QStringLiteral("F-") + company);
    auto* client = new TIBF_ClientInfo();
    client->SetCompany(company);
    file->SetClientInfo(client);
    app->StartupObject().AnchorObject()->TransferFiles()->Add(file);
    app->SaveAnchor();
    // Without a state row, `done` and `configuration` have no effect.
    if (!withState) return file;
    TKOFileState* state = AddFileState(file);
    if (!configuration.isEmpty()) state->SetDynamicUIConfiguration(configuration);
    if (done) MarkFileAsDone(file);
    // The first save came before the state was added, so this one stores the state with its
    // configuration and done mark.
    app->SaveAnchor();
    return file;
}

QString ScreenFixture::StorePath() const {
    return QDir(documents->Path()).filePath(QStringLiteral("TAVO/KelvaneOne.sdb"));
}

QByteArray ScreenFixture::StoreBytes() const {
    QFile store(StorePath());
    if (!store.open(QIODevice::ReadOnly)) {
        // A non-fatal failure: the test runs on with an empty array.
        ADD_FAILURE() << "the store does not open: " << StorePath().toStdString();
        return QByteArray();
    }
    return store.readAll();
}

QStringList ScreenFixture::StoredRows() const {
    // A connection apart from the application's own, so it finds only what has been committed to
    // the store.
    orm::TSQLiteConnection second(StorePath());
    return testsupport::DumpStore(second.Handle());
}

QList<TIBF_File*> ScreenFixture::LocalFiles() const {
    QList<TIBF_File*> files;
    // Without an anchor, as before anyone has signed in, the list is empty. The entries are the
    // application's own file objects, not copies.
    TIBF_UserExtension* anchor = app->StartupObject().AnchorObject();
    if (!anchor) return files;
    for (TIBF_File* file : *anchor->TransferFiles()) files << file;
    return files;
}

TIBF_File* ScreenFixture::LocalFile(const QString& id) const {
    for (TIBF_File* file : LocalFiles())
        if (file->ID.ToString() == id) return file;
    return nullptr;
}

bool ScreenFixture::Synchronise(const std::vector<TKVESyncStage>& stages, QString* error, QStringList* progress) {
    auto* job = new TKVESyncThread(server->Address(), QString::fromLatin1(testsupport::FakeServer::UserName),
                                   QString::fromLatin1(testsupport::FakeServer::Password), app.get());
    if (progress)
        job->OnStageProgress = [progress](rtl::TObject*, TKVESyncStage, const QString& message, bool) {
            progress->append(message);
        };
    bool done = false;
    bool completed = false;
    job->OnDone = [&](rtl::TObject* sender) {
        auto* finished = static_cast<TKVESyncThread*>(sender);
        // Both are required: a job that ran to its end without success counts as failed. The
        // results are read here because the handler then frees the job, and `job` must not be used
        // once `done` is set.
        completed = finished->Outcome() == TKVEJobOutcome::Completed && finished->Success();
        if (error) *error = finished->errorString;
        done = true;
        delete finished;
    };
    // Execute comes after the handlers and the stages are set, so no progress or end report is
    // missed.
    job->SetStages(stages);
    job->Execute();
    const bool ended = Pump([&] { return done; }, 60000);
    // The end can be reported while the worker thread is still counted as running, so wait until
    // it is gone before the caller touches the store.
    Pump([] { return TWorkerThread::RunningCount() == 0; }, 10000);
    return ended && completed;
}

void ScreenFixture::AfterFirstSynchronisation() {
    // The order matters: objects held from before the synchronisation are dropped first, then the
    // settings and the anchor are read again, and the mappings, file hashes and program caches are
    // built on those.
    app->ResetAccountObjects();
    app->Database()->ClearObjectManager();
    app->StartupObject().ReloadSettings();
    app->StartupObject().CheckAnchorObject();
    ValueListClassMappings().Initialize(*app->ObjectManager());
    AreaItemClassMappings().Initialize(*app->ObjectManager());
    app->RefreshAnchor();
    app->RehashFiles();
    app->LoadProgramCaches();
}

bool ScreenFixture::SynchroniseFirstTime(QString* error) {
    SignIn();
    if (!Synchronise({kvessConnect, kvessGetUser, kvessGetDefinitions, kvessGetPrograms, kvessGetAreaItems,
                      kvessGetFiles, kvessDisConnect},
                     error))
        return false;
    // Reached only after a completed job; when it fails, the user stays signed in but nothing is
    // reloaded.
    AfterFirstSynchronisation();
    return true;
}

bool ScreenFixture::LoadUnpackedCatalogue() {
    auto* lookup = dynamic_cast<TCatalogueLookup*>(app->AreaItemLookup());
    if (!lookup) return false;
    lookup->Catalogue().Initialize();
    // The list being available is not enough: the loading thread must have ended too, so that it
    // does not run on into the test.
    return Pump([&] { return lookup->Catalogue().IsListAvailable() && !lookup->Catalogue().IsThreadRunning(); }, 20000);
}

TViewEnum ScreenFixture::Current() const { return app->PresentationController().GetCurrentView(); }

ui::Control* ScreenFixture::FrameOn(TViewEnum view) const {
    ui::TabItem* tab = form->TabOf(view);
    if (!tab) return nullptr;
    // A tab can have children that are not screens; the cast passes over them and the first frame
    // is returned.
    for (int i = 0; i < tab->ChildrenCount(); ++i)
        if (auto* frame = dynamic_cast<TScreenFrame*>(tab->Children(i))) return frame;
    return nullptr;
}

std::vector<rtl::TimerId> ScreenFixture::ArmedTimers() const {
    std::vector<rtl::TimerId> armed;
    if (m_firstTimerId <= 0) return armed;
    const rtl::TimerService& timers = rtl::TimerService::Instance();
    // The end is exclusive, and the last id below it is the probe's own, already stopped. If the
    // test's first id is 12 and the probe gets 15, ids 12 to 15 are checked and 15 is found
    // inactive.
    const rtl::TimerId end = NextTimerId();
    for (rtl::TimerId id = m_firstTimerId; id < end; ++id)
        if (timers.IsActive(id)) armed.push_back(id);
    return armed;
}

QString ScreenFixture::PendingWork() const {
    QStringList lines;
    const int dialogsWaiting = dialogs.PendingCount();
    // Too few waiting dialogs are reported as well as too many: with one expected and all
    // answered, the line says 0 unanswered, 1 expected.
    if (dialogsWaiting != m_expectedPendingDialogs) {
        QStringList texts;
        for (const ui::RecordingDialogs::Record& record : dialogs.Records())
            if (record.answer == ui::mrNone) texts << u'"' + record.text + u'"';
        // The dialog texts are filled in last, so a "%1" inside one of them is not taken for a
        // placeholder.
        lines << QStringLiteral("%1 dialog(s) unanswered, %2 expected: %3")
                     .arg(dialogsWaiting)
                     .arg(m_expectedPendingDialogs)
                     .arg(texts.join(QStringLiteral(", ")));
    }
    const int timersArmed = int(ArmedTimers().size());
    if (timersArmed > 0) {
        lines << QStringLiteral("%1 timer(s) armed (advance the clock until they fire, or stop them)").arg(timersArmed);
    }
    // Calls that worker threads (the catalogue load, a synchronisation job) queue while
    // they run are their own; those left when no worker runs were queued by the test's
    // screens and never ran.
    const int callsQueued = rtl::MainThread::PendingCount();
    if (callsQueued > 0 && !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0) {
        lines << QStringLiteral("%1 main-thread call(s) queued (pump until they ran)").arg(callsQueued);
    }
    return lines.join(u'\n');
}

void ScreenFixture::VerifyNothingPending() {
    const QString pending = PendingWork();
    // The failure does not stop the caller, so TearDown still cleans up after reporting it.
    if (!pending.isEmpty()) ADD_FAILURE() << "The test left work pending:\n" << pending.toStdString();
}

}  // namespace screentest
