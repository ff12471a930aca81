// The report page's port held by another program from before the program starts, on
// the display a user has (xcb, under the test's own Xvfb): a listener of the test that
// takes the connections made to it, as another program would. Start-up warns, the
// proposal workspace's entry tries again and warns again, and its report tab says in
// place of the report why it cannot be shown. By the time it says so nothing has
// connected to the listener and the program has given its web views no page to load
// (each load asked of the program's web views is recorded on its way to QtWebEngine),
// so no page can read its answers from the other program. Run in a process of its own
// (test_program_report_port_held).

#include "app/PresentationController.h"
#include "app/StyledButtons.h"
#include "platform/ui/TabControl.h"
#include "platform/ui/WebBrowser.h"
#include "reportserver/ReportServer.h"
#include "screens/case/CaseDataScreen.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "tests/program/day/support/WorkingDayFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QStringList>
#include <cerrno>
#include <functional>
#include <memory>

namespace {

using namespace daytest;

// A loopback port held as another program holds it: listening, the connections made to
// it taken (and closed) when counted.
class PortListener {
public:
    explicit PortListener(int port) {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (m_socket < 0) return;
        const int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        m_listening = ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                      ::listen(m_socket, SOMAXCONN) == 0;
    }
    ~PortListener() {
        if (m_socket >= 0) ::close(m_socket);
    }
    PortListener(const PortListener&) = delete;
    PortListener& operator=(const PortListener&) = delete;

    bool Listening() const { return m_listening; }
    // The connections made to the port so far (the system completes them before they
    // are taken).
    int Connections() {
        for (;;) {
            const int connection = ::accept(m_socket, nullptr, nullptr);
            if (connection < 0) break;
            ::close(connection);
            ++m_connections;
        }
        return m_connections;
    }

private:
    int m_socket = -1;
    bool m_listening = false;
    int m_connections = 0;
};

// The program's web views (QtWebEngine's), each load asked of them recorded first.
class LoadRecordingView : public ui::IWebView {
public:
    LoadRecordingView(std::unique_ptr<ui::IWebView> view, QStringList& loads) : m_view(std::move(view)), m_loads(loads) {
        m_view->OnLoadFinished = [this](bool ok) {
            if (OnLoadFinished) OnLoadFinished(ok);
        };
        m_view->TakesInput = [this] { return !TakesInput || TakesInput(); };
    }
    void Place(QWidget* window, const QRect& rect, bool visible) override { m_view->Place(window, rect, visible); }
    void LoadFile(const QString& path) override {
        m_loads << path;
        m_view->LoadFile(path);
    }
    void LoadEmpty() override { m_view->LoadEmpty(); }
    void Stop() override { m_view->Stop(); }
    void RunJavaScript(const QString& script, TScriptResult done) override { m_view->RunJavaScript(script, std::move(done)); }
    QImage Grab() override { return m_view->Grab(); }
    void TakePicture(std::function<void(const QImage& picture)> done) override { m_view->TakePicture(std::move(done)); }
    void SetCovered(bool covered) override { m_view->SetCovered(covered); }

private:
    std::unique_ptr<ui::IWebView> m_view;
    QStringList& m_loads;
};

class LoadRecordingFactory : public ui::IWebViewFactory {
public:
    explicit LoadRecordingFactory(ui::IWebViewFactory& factory) : m_factory(factory) {}
    std::unique_ptr<ui::IWebView> CreateWebView(const ui::WebViewOptions& options) override {
        return std::make_unique<LoadRecordingView>(m_factory.CreateWebView(options), loads);
    }
    // The files the web views were given to load, in order.
    QStringList loads;

private:
    ui::IWebViewFactory& m_factory;
};

class HeldReportPort : public WorkingDayFixture {
protected:
    LoadRecordingFactory recording{webViews};
    ui::WebViewFactoryScope recordingScope{&recording};
};

TEST_F(HeldReportPort, TheReportPageIsNotLoadedAndTalksToNobody) {
    PortListener listener(TReportRESTServer::kDefaultPort);
    ASSERT_TRUE(listener.Listening()) << "port " << TReportRESTServer::kDefaultPort << ": " << errno;
    const QString warning =
        QStringLiteral("The local webserver for the report generation was not started.\r\n"
                       "Another application already uses the local port %1.\r\n"
                       "Report generation will not work until the other application is closed.")
            .arg(TReportRESTServer::kDefaultPort);
    // The warnings of the start-up and of the workspace's entry, each answered with OK.
    dialogs.Script({ui::mrOk, ui::mrOk});
    ASSERT_NO_FATAL_FAILURE(SignInOnTheWelcomeScreen());
    EXPECT_EQ(dialogs.Texts(), QStringList({warning}));
    ASSERT_NO_FATAL_FAILURE(OpenFile(QStringLiteral("Harbor Street Bakery")));

    ASSERT_NO_FATAL_FAILURE(OpenTheProposals());
    EXPECT_EQ(dialogs.Texts(), QStringList({warning, warning}));
    TProposalViewNew& proposal = Proposals();
    ASSERT_NO_FATAL_FAILURE(OpenTheReportTab(proposal));
    ASSERT_TRUE(proposal.lblReportUnavailable->ParentedVisible());
    EXPECT_EQ(proposal.lblReportUnavailable->GetText(),
              QStringLiteral("The report cannot be shown: another program on this device uses port %1, which the "
                             "local webserver for the report generation needs.\n\n"
                             "Close the other program, then leave this screen and open it again.")
                  .arg(TReportRESTServer::kDefaultPort));
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_FALSE(recording.loads.contains(TControllerProposalNew::ReportFilePath()))
        << "the report page was loaded: " << recording.loads.join(u',').toStdString();
    EXPECT_FALSE(proposal.ProposalController().webCostAndSavings->Visible());
    Shot(QStringLiteral("HeldReportPortMessage"));
    EXPECT_EQ(listener.Connections(), 0);
    ASSERT_NO_FATAL_FAILURE(Back(proposal.NavigationHeader1, TViewEnum::CaseData));
}

}  // namespace
