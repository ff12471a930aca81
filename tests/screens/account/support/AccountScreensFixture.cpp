#include "tests/screens/account/support/AccountScreensFixture.h"

#include "app/PlaceholderView.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/FileInfo.h"
#include "model/Settings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/TabControl.h"
#include "screens/account/AccountScreen.h"
#include "screens/account/AccountScreens.h"
#include "screens/account/CaseCompleteScreen.h"
#include "screens/account/SynchronizeScreen.h"
#include "screens/account/WelcomeScreen.h"
#include "casefile/FileStates.h"
#include "sync/SyncRegistration.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace accounttest {

void AccountScreensFixture::SetUpTestSuite() {
    WarmUpRtti();
    RegisterSyncTypes();
}

AccountScreensFixture::AccountScreensFixture()
    : storeScope(&secrets), dialogScope(dialogs), clipboardScope(clipboard), clockScope(clock) {}

AccountScreensFixture::~AccountScreensFixture() = default;

void AccountScreensFixture::SetUp() {
    documents = std::make_unique<testsupport::TempDocuments>();
    server = std::make_unique<testsupport::FakeServer>();
    app = std::make_unique<TKOApplication>();
    screens.Register(TViewEnum::Home, PlaceholderScreen(TViewEnum::Home));
    RegisterAccountScreens(screens, *app);
    form = std::make_unique<TViewMain>(*app, screens);
    host = std::make_unique<ui::WindowHost>(*form);
}

void AccountScreensFixture::TearDown() {
    // Jobs still running finish before the store goes (a request the server holds back
    // is cut short when the server stops).
    server.reset();
    Pump([] { return !TKVESyncThread::HasActiveWorker(); }, 30000);
    host.reset();
    form.reset();
    app.reset();
    server.reset();
    documents.reset();
}

void AccountScreensFixture::Start() {
    host->Show();
    clock.Advance(1000);
}

void AccountScreensFixture::Tap(ui::Control* control) {
    const ui::RectF r = control->AbsoluteRect();
    const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, host->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, host->Widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(host->Widget(), &down);
    QApplication::sendEvent(host->Widget(), &up);
}

void AccountScreensFixture::Key(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(host->Widget(), &down);
    QApplication::sendEvent(host->Widget(), &up);
}

void AccountScreensFixture::TypeInto(ui::Control* control, const QString& text) {
    Tap(control);
    Key(Qt::Key_A, QString(), Qt::ControlModifier);  // replaces what the field holds
    Key(Qt::Key_Backspace);
    for (QChar c : text) Key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, QString(c));
}

bool AccountScreensFixture::Pump(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::PumpUntil(done, timeoutMs);
}

QImage AccountScreensFixture::Screenshot(const QString& name) {
    host->Flush();
    const QImage image = host->Grab();
    image.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
    return image;
}

TKOSettings* AccountScreensFixture::SignIn() {
    TStartupObject& startup = app->StartupObject();
    if (!startup.Settings()) {
        // Stored directly: the start-up's first-run path would present the welcome screen.
        auto* row = new TKOSettings();
        row->SetSyncState(new TKOSyncState());
        row->SetUserData(new TKOUserData());
        app->ObjectManager()->Save(row);
        app->ObjectManager()->Flush();
        startup.ReloadSettings();
    }
    TKOSettings* settings = startup.Settings();
    settings->SetIsUserAndPasswordCorrect(true);
    settings->SetPortalURL(server->Address());
    settings->SetUsername(QString::fromLatin1(testsupport::FakeServer::UserName));
    settings->SetPassword(QString::fromLatin1(testsupport::FakeServer::Password));
    settings->SetUserID(QString::fromLatin1(testsupport::FakeServer::UserID));
    settings->SetFullName(QString::fromLatin1(testsupport::FakeServer::FullName));
    settings->SetCompany(QStringLiteral("Efficiency Co"));
    TKOSyncState* state = settings->SyncState();
    state->SetIsFirstSyncDone(true);
    state->SetIsClassMappingsLoaded(true);
    state->SetIsProgramsDownloaded(true);
    state->SetIsAreaItemsDownloaded(true);
    state->SetIsFilesDownloaded(true);
    state->SetIsUserLoaded(true);
    state->SetIsLogosDownloaded(true);
    startup.CheckAnchorObject();
    app->SaveAnchor();
    app->ObjectManager()->SaveOrUpdate(settings);
    app->ObjectManager()->Flush();
    return settings;
}

TIBF_File* AccountScreensFixture::AddFile(const QString& company, bool done, const QString& configuration, bool withState) {
    auto* file = new TIBF_File();
    file->SetFileType(TEnumFileType::SiteAssessmentData);
    file->SetFileState(TEnumFileState::InProgress);
    file->SetFileID(QStringLiteral("F-") + company);
    auto* client = new TIBF_ClientInfo();
    client->SetCompany(company);
    file->SetClientInfo(client);
    app->StartupObject().AnchorObject()->TransferFiles()->Add(file);
    app->SaveAnchor();
    if (!withState) return file;
    TKOFileState* state = AddFileState(file);
    if (!configuration.isEmpty()) state->SetDynamicUIConfiguration(configuration);
    if (done) MarkFileAsDone(file);
    app->SaveAnchor();
    return file;
}

QList<TIBF_File*> AccountScreensFixture::LocalFiles() const {
    QList<TIBF_File*> files;
    TIBF_UserExtension* anchor = app->StartupObject().AnchorObject();
    if (!anchor) return files;
    for (TIBF_File* file : *anchor->TransferFiles()) files << file;
    return files;
}

namespace {
template <class T>
T* FrameOf(TViewMain& form, TViewEnum view) {
    ui::TabItem* tab = form.TabOf(view);
    if (!tab) return nullptr;
    for (int i = 0; i < tab->ChildrenCount(); ++i)
        if (auto* frame = dynamic_cast<T*>(tab->Children(i))) return frame;
    return nullptr;
}
}  // namespace

TWelcome* AccountScreensFixture::WelcomeFrame() const { return FrameOf<TWelcome>(*form, TViewEnum::Welcome); }
TAccount* AccountScreensFixture::AccountFrame() const { return FrameOf<TAccount>(*form, TViewEnum::Account); }
TSynchronize* AccountScreensFixture::SynchronizeFrame() const { return FrameOf<TSynchronize>(*form, TViewEnum::Synchronize); }
TCaseComplete* AccountScreensFixture::CaseCompleteFrame() const {
    return FrameOf<TCaseComplete>(*form, TViewEnum::CaseComplete);
}
TViewEnum AccountScreensFixture::Current() const { return app->PresentationController().GetCurrentView(); }

}  // namespace accounttest
