#include "tests/program/day/support/WorkingDayFixture.h"

#include "app/MainForm.h"
#include "app/PresentationController.h"
#include "app/RttiWarmUp.h"
#include "reportserver/ReportServerRegistration.h"
#include "sync/SyncRegistration.h"
#include "model/ApplicationFolders.h"
#include "platform/log/WorkerThread.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/TextControl.h"
#include "program/ProgramScreens.h"
#include "sync/SyncJob.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>

namespace daytest {

namespace {

QString TextOf(const ui::Control* control) {
    if (const auto* text = dynamic_cast<const ui::TextControl*>(control)) return text->GetText();
    if (const auto* text = dynamic_cast<const ui::Text*>(control)) return text->GetText();
    return QString();
}


void CollectBrowsers(ui::Control* root, std::vector<ui::WebBrowser*>& browsers) {
    if (!root->Visible()) return;
    if (auto* browser = dynamic_cast<ui::WebBrowser*>(root)) browsers.push_back(browser);
    for (ui::Control* child : root->Controls()) CollectBrowsers(child, browsers);
}

}  // namespace

void WorkingDayFixture::SetUpTestSuite() {
    ScreenFixture::SetUpTestSuite();
    WarmUpRtti({RegisterSyncTypes, RegisterReportServerTypes});
}

WorkingDayFixture::WorkingDayFixture()
    : webViews(webview::LocalServerAccess{TReportServerLink::SecretHeader(),
                                          [this] { return reportServers ? reportServers->RunningPort() : 0; },
                                          [this] { return reportServers ? reportServers->RunningSecret() : QByteArray(); }},
               QString()) {}

WorkingDayFixture::~WorkingDayFixture() = default;

void WorkingDayFixture::RegisterScreens(TScreenRegistry& registry, TKOApplication& application) {
    // The report server on the port the report templates address, as in the program.
    reportServers = std::make_unique<TReportServerLink>(application);
    registry = ProgramScreens(application, *reportServers);
}

bool WorkingDayFixture::ReportPortIsFree() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return false;
    const int on = 1;
    ::setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(TReportRESTServer::kDefaultPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return free;
}

bool WorkingDayFixture::WaitForReportPort() {
    QElapsedTimer waited;
    waited.start();
    while (!ReportPortIsFree()) {
        if (waited.elapsed() > kReportPortWaitMs) return false;
        testsupport::PumpUntil([] { return false; }, 200);
    }
    return true;
}

void WorkingDayFixture::SetUp() {
    // The report page addresses the report server's own port. Another program may hold
    // it for a while (a test of another checkout): the day waits for it, then fails in
    // CI and is skipped elsewhere, naming the port.
    if (!WaitForReportPort()) {
        const QString message = QStringLiteral("the report server's port %1 is held by another program; the day needs it")
                                    .arg(TReportRESTServer::kDefaultPort);
        if (!qEnvironmentVariableIsEmpty("CI")) FAIL() << message.toStdString();
        GTEST_SKIP() << message.toStdString();
    }
    ScreenFixture::SetUp();
    day = std::make_unique<fakeserver::DayFixture>(*server);
}

void WorkingDayFixture::TearDown() {
    if (!app) return;  // skipped before anything was made
    ScreenFixture::TearDown();
    reportServers.reset();
}

ui::Control* WorkingDayFixture::FormRoot() const { return form.get(); }

bool WorkingDayFixture::Walk(ui::Control* root, const std::function<bool(ui::Control*)>& visit) {
    if (!root || !root->Visible()) return false;
    const std::vector<ui::Control*>& children = root->Controls();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (Walk(*child, visit)) return true;
    return visit(root);
}

ui::Control* WorkingDayFixture::FindText(const QString& text, ui::Control* root) const {
    ui::Control* found = nullptr;
    Walk(root ? root : FormRoot(), [&](ui::Control* c) {
        if (TextOf(c) == text) found = c;
        return found != nullptr;
    });
    return found;
}

QString WorkingDayFixture::ShownTexts(ui::Control* root) const {
    QStringList texts;
    Walk(root ? root : FormRoot(), [&](ui::Control* c) {
        const QString text = TextOf(c);
        if (!text.isEmpty()) texts << QStringLiteral("%1 (%2 %3)").arg(text, c->ClassName(), c->Name());
        return false;
    });
    return texts.join(u'\n');
}

::testing::AssertionResult WorkingDayFixture::Type(ui::Control* field, const QString& text, bool enter) {
    ::testing::AssertionResult tapped = TapOn(field);
    if (!tapped) return tapped;
    TypeInto(field, text);
    if (enter) Key(Qt::Key_Return);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult WorkingDayFixture::TapOn(ui::Control* control) {
    if (!control) return ::testing::AssertionFailure() << "no control";
    if (!control->ParentedVisible()) return ::testing::AssertionFailure() << control->Name().toStdString() << " is hidden";
    if (!control->AbsoluteEnabled())
        return ::testing::AssertionFailure() << control->Name().toStdString() << " is disabled";
    const ui::RectF r = control->AbsoluteRect();
    const ui::PointF middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ui::Control* hit = form->ObjectAtPoint(middle);
    for (ui::Control* c = hit; c; c = c->Parent())
        if (c == control) {
            Tap(control);
            return ::testing::AssertionSuccess();
        }
    // A control that takes no hits itself (a label on a button) is reached through
    // the control under it that does.
    for (ui::Control* c = control; c; c = c->Parent())
        if (c == hit) {
            Tap(control);
            return ::testing::AssertionSuccess();
        }
    return ::testing::AssertionFailure() << control->Name().toStdString() << " is covered by "
                                         << (hit ? hit->Name().toStdString() + " (" + hit->ClassName().toStdString() + ")"
                                                 : std::string("nothing"));
}

::testing::AssertionResult WorkingDayFixture::TapText(const QString& text, ui::Control* root) {
    ui::Control* control = FindText(text, root);
    if (!control) return ::testing::AssertionFailure() << "nothing shows \"" << text.toStdString() << "\"";
    return TapOn(control);
}

bool WorkingDayFixture::Advance(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs) return false;
        clock.Advance(10);
        testsupport::PumpUntil([] { return false; }, 5);
    }
    return true;
}

bool WorkingDayFixture::WaitForScreen(TViewEnum view, int timeoutMs) {
    return Advance([&] { return Current() == view && !app->PresentationController().IsSwitchPending(); }, timeoutMs);
}

QImage WorkingDayFixture::Shot(const QString& name) {
    QImage window = Screenshot(name);
    std::vector<ui::WebBrowser*> browsers;
    CollectBrowsers(form.get(), browsers);
    if (browsers.empty()) return window;
    QPainter painter(&window);
    const qreal scale = window.devicePixelRatio() > 0 ? window.devicePixelRatio() : 1;
    for (ui::WebBrowser* browser : browsers) {
        if (!browser->View()) continue;
        const QImage page = browser->View()->Grab();
        if (page.isNull()) continue;
        const ui::RectF at = browser->AbsoluteRect();
        painter.drawImage(QRectF(at.left, at.top, at.right - at.left, at.bottom - at.top), page);
    }
    painter.end();
    (void)scale;
    window.save(uitest::ScreenshotDir() + u'/' + name + QStringLiteral(".png"));
    return window;
}

void WorkingDayFixture::SecondStart() {
    // The program ends: the screens stop their work, the jobs finish, everything goes.
    form->FormClose();
    Pump([] { return !TKVESyncThread::HasActiveWorker() && TWorkerThread::RunningCount() == 0; }, 30000);
    Drain();
    host.reset();
    form.reset();
    reportServers.reset();
    app.reset();
    Drain();
    // The program has let its report server's port go (another program of this
    // machine may hold it for a while: waited for).
    EXPECT_TRUE(WaitForReportPort()) << "the port " << TReportRESTServer::kDefaultPort << " is still taken after the end";
    // The next start on the same documents folder.
    app = std::make_unique<TKOApplication>();
    screens = TScreenRegistry();
    RegisterScreens(screens, *app);
    form = std::make_unique<TViewMain>(*app, screens);
    host = std::make_unique<ui::WindowHost>(*form);
    Start();
}

}  // namespace daytest
