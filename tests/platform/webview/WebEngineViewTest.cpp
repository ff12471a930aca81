// The QtWebEngine view behind the control tree's web browser: a step page written by
// the web container is loaded from its file, its scripts answer through script (the
// pinned versions), its body is the step's HTML, and a grab of the view goes to the
// screenshots folder. The secret header goes to the local server only, and only from
// pages loaded from files; the report server answers such a page and refuses the same
// request without the header or from a page of another origin. The proposal
// workspace's report page, written to tempReport.html by the workspace, reads its
// totals from the workspace's report server in the workspace's own view.

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "documents/ProposalResults.h"
#include "model/ApplicationFolders.h"
#include "platform/log/Log.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/webview/WebEngineView.h"
#include "program/ReportServerHost.h"
#include "reportserver/ReportServer.h"
#include "screens/frames/WebContainer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/screens/proposal/support/ProposalFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

const QByteArray kSecretHeader = "X-Report-Secret";

QVariant Evaluate(ui::WebBrowser& browser, const QString& script) {
    QVariant result;
    bool done = false;
    browser.RunJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    testsupport::PumpUntil([&] { return done; }, 30000);
    return result;
}

// The script of a page that asks each address for JSON and keeps what came back in
// window.answers[name]: "<status> <body>", or "refused" when the browser got no
// readable answer.
QString AskScript(const QList<QPair<QString, QString>>& asks) {
    QString script = QStringLiteral(
        "window.answers = {};\n"
        "function ask(name, url) {\n"
        "  fetch(url, {headers: {'Accept': 'application/json'}})\n"
        "    .then(function (r) { return r.text().then(function (t) { window.answers[name] = r.status + ' ' + t; }); })\n"
        "    .catch(function () { window.answers[name] = 'refused'; });\n"
        "}\n");
    for (const auto& [name, url] : asks) script += QStringLiteral("ask('%1', '%2');\n").arg(name, url);
    return script;
}

// The answers of the page once `count` have come (empty object after 30 s).
QJsonObject Answers(ui::WebBrowser& browser, int count) {
    QJsonObject answers;
    testsupport::PumpUntil(
        [&] {
            const QString text = Evaluate(browser, QStringLiteral("JSON.stringify(window.answers || {})")).toString();
            answers = QJsonDocument::fromJson(text.toUtf8()).object();
            return answers.size() >= count;
        },
        30000);
    return answers;
}

// A window with one web container over the form; the page is the container's (the
// scripts inline, then `body`), written to its file and loaded from there.
class PageWindow {
public:
    PageWindow(const QString& cacheName, const QString& body) {
        form.SetSize(600, 500);
        host = std::make_unique<ui::WindowHost>(form);
        container = new TKelvaneWebContainer(&form, cacheName);
        container->SetAlign(ui::AlignLayout::Client);
        container->SetParent(&form);
        container->SetHTML(body);
        container->OnLoadFinished = [this](bool success) {
            ++loads;
            ok = success;
        };
        host->Show();
    }
    ~PageWindow() { delete container; }
    // Loads the page and waits for the load's end.
    bool Load() {
        const int before = loads;
        if (!container->LoadHTML()) return false;
        return testsupport::PumpUntil([&] { return loads > before; }, 60000) && ok;
    }
    // Waits for the next load (a navigation the page made).
    bool NextLoad(int before) { return testsupport::PumpUntil([&] { return loads > before; }, 60000) && ok; }

    ui::Form form;
    std::unique_ptr<ui::WindowHost> host;
    TKelvaneWebContainer* container = nullptr;
    int loads = 0;
    bool ok = false;
};

// A local server that answers every request with JSON (readable from any origin) and
// records each request's path, origin and secret header. "/page.html" is a page that
// runs `pageScript`.
class RecordingServer {
public:
    struct Seen {
        QString path;
        QByteArray origin;
        bool hasSecret = false;
        QByteArray secret;
    };

    RecordingServer() : m_server([this](const net::HttpServerRequest& request, net::HttpServerReply& reply) {
        Handle(request, reply);
    }) {
        m_port = m_server.Listen();
    }
    int Port() const { return m_port; }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void SetPageScript(const QString& script) {
        std::lock_guard lock(m_mutex);
        m_pageScript = script;
    }
    QList<Seen> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    // The requests for `path` (not preflights).
    QList<Seen> RequestsFor(const QString& path) const {
        QList<Seen> found;
        for (const Seen& s : Requests())
            if (s.path == path) found << s;
        return found;
    }

private:
    void Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply) {
        std::lock_guard lock(m_mutex);
        reply.headers.append(qMakePair(QByteArray("Access-Control-Allow-Origin"), QByteArray("*")));
        if (request.method == "OPTIONS") {
            reply.headers.append(qMakePair(QByteArray("Access-Control-Allow-Headers"), "Content-Type, " + kSecretHeader));
            reply.status = 204;
            return;
        }
        m_seen.append({request.path, request.Header("Origin"), request.HasHeader(kSecretHeader), request.Header(kSecretHeader)});
        if (request.path == QLatin1String("/page.html")) {
            reply.contentType = "text/html";
            reply.body = "<!DOCTYPE html><html><body><script>" + m_pageScript.toUtf8() + "</script></body></html>";
            return;
        }
        reply.contentType = "application/json";
        reply.body = "{\"path\": \"" + request.path.toUtf8() + "\"}";
    }

    mutable std::mutex m_mutex;
    QList<Seen> m_seen;
    QString m_pageScript;
    net::HttpServer m_server;
    int m_port = 0;
};

// A report server host with no published model.
class NoModelHost : public IReportServerHost {
public:
    // Asked by a route only once the request passed the server's checks.
    std::shared_ptr<TRESTServiceModel> currentRESTData() const override {
        ++asked;
        return nullptr;
    }
    mutable std::atomic<int> asked{0};
    void SendSignableDocumentReceived(const QString&) override {}
};

TEST(WebEngineView, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "[::1]", "::1"})
        EXPECT_TRUE(webview::IsLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char* host : {"example.com", "10.0.0.1", "127.0.0.1.example.com", ""})
        EXPECT_FALSE(webview::IsLoopbackHost(QString::fromLatin1(host))) << host;
}

TEST(WebEngineView, StepPageFromItsFileCarriesThePinnedScripts) {
    webview::WebEngineViewFactory factory(webview::LocalServerAccess{}, QString());
    ui::WebViewFactoryScope scope(&factory);
    const QString body = QStringLiteral(
        "<div class=\"container p-3\"><h1 id=\"t\" class=\"text-success\">Lighting survey</h1>"
        "<p class=\"lead\">Count every lamp in the building.</p>"
        "<button class=\"btn btn-primary\">Start</button></div>");
    PageWindow window(QStringLiteral("EdgeCache_AuditStep"), body);
    ASSERT_TRUE(window.Load()) << "the page did not load";
    EXPECT_TRUE(window.container->PageFile().endsWith(QStringLiteral("/HTMLTemp/EdgeCache_AuditStep.html")));
    window.host->Grab();  // places the view over its control
    TKelvaneWebContainer& page = *window.container;
    EXPECT_EQ(Evaluate(page, QStringLiteral("jQuery.fn.jquery")).toString(), QStringLiteral("3.7.1"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("Chart.version")).toString(), QStringLiteral("4.5.1"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("typeof SignaturePad")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("typeof html2pdf")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("typeof bootstrap.Modal")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("typeof Popper.createPopper")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("typeof X2JS")).toString(), QStringLiteral("function"));
    EXPECT_EQ(Evaluate(page, QStringLiteral("document.body.innerHTML.trim()")).toString(), body);
    // The style sheet applies: Bootstrap's success colour on the heading.
    EXPECT_EQ(Evaluate(page, QStringLiteral("getComputedStyle(document.getElementById('t')).color")).toString(),
              QStringLiteral("rgb(25, 135, 84)"));
    testsupport::PumpUntil([] { return false; }, 500);  // let it paint
    const QImage grab = page.View()->Grab();
    ASSERT_FALSE(grab.isNull());
    EXPECT_EQ(grab.size() / grab.devicePixelRatio(), QSize(600, 500)) << "the view covers its control";
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(grab.save(QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/webview_step_page.png")));
}

// The interceptor adds the secret to what a page loaded from a file sends to the local
// server's port, and to nothing else: not to another server, not to what a page of
// another origin sends to the local server.
TEST(WebEngineView, TheSecretGoesToTheLocalServerFromPagesLoadedFromFilesOnly) {
    RecordingServer local;
    RecordingServer other;
    const int localPort = local.Port();
    webview::WebEngineViewFactory factory(
        webview::LocalServerAccess{kSecretHeader, [localPort] { return localPort; }, [] { return QByteArray("s3cr3t"); }},
        QString());
    ui::WebViewFactoryScope scope(&factory);
    other.SetPageScript(AskScript({{QStringLiteral("web"), local.Url(QStringLiteral("/from-web"))}}));

    PageWindow window(QStringLiteral("EdgeCache_Secret"),
                      QStringLiteral("<script>") +
                          AskScript({{QStringLiteral("local"), local.Url(QStringLiteral("/from-file"))},
                                     {QStringLiteral("other"), other.Url(QStringLiteral("/from-file"))}}) +
                          QStringLiteral("</script>"));
    ASSERT_TRUE(window.Load());
    const QJsonObject answers = Answers(*window.container, 2);
    EXPECT_EQ(answers.value(QStringLiteral("local")).toString(), QStringLiteral("200 {\"path\": \"/from-file\"}"));
    EXPECT_EQ(answers.value(QStringLiteral("other")).toString(), QStringLiteral("200 {\"path\": \"/from-file\"}"));
    ASSERT_EQ(local.RequestsFor(QStringLiteral("/from-file")).size(), 1);
    const RecordingServer::Seen fromFile = local.RequestsFor(QStringLiteral("/from-file")).first();
    // A page that may read files has the origin "file://" (with file access off it
    // would be "null", and could not show the photos next to it either).
    EXPECT_EQ(fromFile.origin, QByteArray("file://"));
    EXPECT_EQ(fromFile.secret, QByteArray("s3cr3t"));
    ASSERT_EQ(other.RequestsFor(QStringLiteral("/from-file")).size(), 1);
    EXPECT_FALSE(other.RequestsFor(QStringLiteral("/from-file")).first().hasSecret) << "another port gets no secret";

    // The page goes to a page of another origin, which asks the local server.
    const int before = window.loads;
    Evaluate(*window.container, QStringLiteral("location.href = '%1'; true").arg(other.Url(QStringLiteral("/page.html"))));
    ASSERT_TRUE(window.NextLoad(before));
    const QJsonObject webAnswers = Answers(*window.container, 1);
    EXPECT_EQ(webAnswers.value(QStringLiteral("web")).toString(), QStringLiteral("200 {\"path\": \"/from-web\"}"));
    ASSERT_EQ(local.RequestsFor(QStringLiteral("/from-web")).size(), 1);
    const RecordingServer::Seen fromWeb = local.RequestsFor(QStringLiteral("/from-web")).first();
    EXPECT_EQ(fromWeb.origin, QStringLiteral("http://127.0.0.1:%1").arg(other.Port()).toLatin1());
    EXPECT_FALSE(fromWeb.hasSecret) << "a page that is no file gets no secret";
}

// The report server itself: a page loaded from a file in the view reads JSON from it
// (its origin accepted through the header the view adds); the same page in a
// view without the secret, and a page of another origin, are refused before any route.
TEST(WebEngineView, APageFromAFileReadsTheReportServerOthersAreRefused) {
    NoModelHost host;
    TReportRESTServer server(&host, 0);
    server.StartServer();
    if (ReportServerSecret(server).isEmpty()) {
        server.StopServer();
        GTEST_SKIP() << "this report server draws no secret";
    }
    const QString fileUrl = QStringLiteral("http://127.0.0.1:%1/report/file").arg(server.Port());
    const QString body = QStringLiteral("<script>") + AskScript({{QStringLiteral("file"), fileUrl}}) + QStringLiteral("</script>");
    testsupport::LogCapture log;
    const auto refusals = [&](const QString& origin) {
        return log.LinesWith(QStringLiteral("Report server refused a request from origin ") + origin).size();
    };

    {
        webview::WebEngineViewFactory factory(
            webview::LocalServerAccess{ReportServerSecretHeader<TReportRESTServer>(),
                                       [&server] { return server.IsRunning() ? server.Port() : 0; },
                                       [&server] { return ReportServerSecret(server); }},
            QString());
        ui::WebViewFactoryScope scope(&factory);
        PageWindow window(QStringLiteral("EdgeCache_Report"), body);
        ASSERT_TRUE(window.Load());
        Answers(*window.container, 1);
        // The route answered the page's request. (Whether the page may read the no-model
        // answer is the route's cross-origin header, which that answer does not carry.)
        EXPECT_GT(host.asked.load(), 0);
        EXPECT_EQ(refusals(QStringLiteral("file://")), 0);
    }
    {
        webview::WebEngineViewFactory factory(webview::LocalServerAccess{}, QString());
        ui::WebViewFactoryScope scope(&factory);
        PageWindow window(QStringLiteral("EdgeCache_NoSecret"), body);
        ASSERT_TRUE(window.Load());
        const int asked = host.asked.load();
        EXPECT_EQ(Answers(*window.container, 1).value(QStringLiteral("file")).toString(), QStringLiteral("refused"));
        // The engine may send a refused request again; each one is refused.
        EXPECT_GE(refusals(QStringLiteral("file://")), 1);
        EXPECT_EQ(host.asked.load(), asked);
    }
    {
        RecordingServer other;
        other.SetPageScript(AskScript({{QStringLiteral("file"), fileUrl}}));
        webview::WebEngineViewFactory factory(
            webview::LocalServerAccess{ReportServerSecretHeader<TReportRESTServer>(),
                                       [&server] { return server.Port(); }, [&server] { return ReportServerSecret(server); }},
            QString());
        ui::WebViewFactoryScope scope(&factory);
        PageWindow window(QStringLiteral("EdgeCache_OtherOrigin"), QString());
        ASSERT_TRUE(window.Load());
        const int before = window.loads;
        Evaluate(*window.container, QStringLiteral("location.href = '%1'; true").arg(other.Url(QStringLiteral("/page.html"))));
        ASSERT_TRUE(window.NextLoad(before));
        EXPECT_EQ(Answers(*window.container, 1).value(QStringLiteral("file")).toString(), QStringLiteral("refused"));
        EXPECT_EQ(refusals(QStringLiteral("http://127.0.0.1:%1").arg(other.Port())), 1);
    }
    server.StopServer();
}

// ---- the proposal workspace's report page ----------------------------------------------------------

// The workspace with the program's web views (QtWebEngine) instead of recording ones,
// adding the secret of its report server (on a free port) as the program does.
class WorkspaceReportInWebEngine : public proposaltest::ProposalFixture {
protected:
    webview::WebEngineViewFactory engineViews{
        webview::LocalServerAccess{TReportServerLink::SecretHeader(),
                                   [this] { return servers ? servers->RunningPort() : 0; },
                                   [this] { return servers ? servers->RunningSecret() : QByteArray(); }},
        QString()};
    ui::WebViewFactoryScope engineScope{&engineViews};
};

TEST_F(WorkspaceReportInWebEngine, TheReportPageReadsItsTotalsFromTheWorkspacesServer) {
    // The page reads the projections and shows the proposal's name and its totals; it
    // addresses the server where the workspace runs it (a free port here, 31500 in use).
    StartSignedIn();
    ASSERT_GT(servers->RunningPort(), 0);
    const QString page = QStringLiteral(R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>body { font-family: "DejaVu Sans", sans-serif; margin: 24px; } td { padding: 4px 12px; border-bottom: 1px solid #ccc; }</style>
</head><body><h1>Cost saving analysis</h1><h2 id="proposal">loading</h2>
<table><tr><td>Material</td><td id="material"></td></tr><tr><td>Installation</td><td id="installation"></td></tr>
<tr><td>Total</td><td id="total"></td></tr></table>
<script>
fetch("http://127.0.0.1:%1/report/resultProjections").then(r => r.json()).then(p => {
  const f = p.fileProjection;
  document.getElementById("proposal").textContent = p.proposalName;
  document.getElementById("material").textContent = "$" + f.totalItemCost.totalCost.toFixed(2);
  document.getElementById("installation").textContent = "$" + f.totalInstallationCost.totalCost.toFixed(2);
  document.getElementById("total").textContent = "$" + (f.totalItemCost.totalCost + f.totalInstallationCost.totalCost).toFixed(2);
}).catch(e => { document.getElementById("proposal").textContent = "failed: " + e; });
</script></body></html>)").arg(servers->RunningPort());
    MakeProgram({}, {{QStringLiteral("Savings"), page}});
    const std::vector<proposaltest::AreaSpec> areas = {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}},
                                                       {QStringLiteral("Hall"), {{QStringLiteral("Lamp")}}}};
    const std::vector<proposaltest::OptionSpec> options = {
        {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
         QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}, {QStringLiteral("Hall"), 1}}, {100, 40, 150, 60, 0, 0}}};
    app->currentProposalViewStartupMode = TProposalViewStartupMode::pvsReport;
    Enter(MakeFile(0, areas, options));
    ui::WebBrowser& browser = *Frame<TProposalViewNew>(TViewEnum::EditProposalNew)->ProposalController().webCostAndSavings;
    ASSERT_TRUE(browser.Visible());
    const QString file = QDir(GetHTMLTempFolder()).filePath(QStringLiteral("tempReport.html"));
    {
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), page.toUtf8());
    }
    const auto text = [&](const QString& id) {
        QString value;
        bool done = false;
        browser.RunJavaScript(QStringLiteral("(document.getElementById('%1') || {}).textContent || ''").arg(id),
                              [&](const QVariant& result) {
                                  value = result.toString();
                                  done = true;
                              });
        Pump([&] { return done; }, 30000);
        return value;
    };
    const auto projections = app->currentRESTData()->resultProjections;
    ASSERT_TRUE(projections && projections->fileProjection);
    const QString total = QStringLiteral("$%1").arg(projections->fileProjection->totalItemCost->totalCost +
                                                        projections->fileProjection->totalInstallationCost->totalCost,
                                                    0, 'f', 2);
    EXPECT_TRUE(Pump([&] { return text(QStringLiteral("total")) == total; }, 60000))
        << "the page shows " << text(QStringLiteral("proposal")).toStdString() << " / " << text(QStringLiteral("total")).toStdString();
    EXPECT_EQ(text(QStringLiteral("proposal")), QStringLiteral("Proposal 1"));
    EXPECT_EQ(total, QStringLiteral("$420.00")) << "two LED lamps at the prices $150 and $60";

    Pump([] { return false; }, 500);  // let it paint
    const QImage grab = browser.View()->Grab();
    ASSERT_FALSE(grab.isNull());
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(grab.save(QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/proposal_report_webengine.png")));
    // The analysis tab as the user sees it: the window with the page over the browser's place.
    QImage window = Screenshot(QStringLiteral("proposal_analysis_tab_window"));
    {
        QPainter painter(&window);
        const ui::RectF at = browser.AbsoluteRect();
        painter.drawImage(QRectF(at.left, at.top, at.right - at.left, at.bottom - at.top), grab);
    }
    EXPECT_TRUE(window.save(QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/proposal_analysis_tab_webengine.png")));
    Leave();
}

}  // namespace
