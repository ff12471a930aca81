// The QtWebEngine view behind the control tree's web browser: a step page written by
// the web container is loaded from its file, its scripts answer through script (the
// pinned versions), its body is the step's HTML, and a grab of the view goes to the
// screenshots folder. A step page reads no local file and gets no secret; its outside
// references load. The secret header goes to the local server only, and only from the
// report page's own document: not from frames of other origins inside it (sandboxed
// srcdoc, data: and blob: frames of a web site's frame), nor from pages it leads to;
// the report server answers the report page and refuses those. A page whose place
// something covers gives way with its picture and comes back as it was. The proposal
// workspace's report page, written to tempReport.html by the workspace, reads its
// totals from the workspace's report server in the workspace's own view and adds a
// cost item there; the report page of a file without script global properties reads
// them (an empty list) and files its PDF.

#include "app/ApplicationObject.h"
#include "app/RestServiceModel.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalResults.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ApplicationFolders.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/net/HttpServer.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Form.h"
#include "platform/ui/Host.h"
#include "platform/ui/Shapes.h"
#include "platform/webview/WebEngineView.h"
#include "reportserver/ReportServer.h"
#include "reportserver/ReportServerRegistration.h"
#include "screens/frames/WebContainer.h"
#include "screens/proposal/ControllerProposalNew.h"
#include "screens/proposal/ProposalViewNew.h"
#include "screens/proposal/ReportServerLink.h"
#include "tests/platform/ui/support/UiTestSupport.h"
#include "tests/screens/proposal/support/ProposalFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QUrlQuery>
#include <QApplication>
#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <QHash>
#include <mutex>

namespace {

const QByteArray kSecretHeader = "X-Report-Secret";

// The bound of every wait on a page: a safety net, never what a test measures. A page
// with frames takes the browser's processes of this test build tens of seconds on a
// busy machine.
constexpr int kPageBoundMs = 180000;

QVariant Evaluate(ui::WebBrowser& browser, const QString& script) {
    return uitest::EvaluateInPage(browser, script, kPageBoundMs);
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

// The answers of the page once `count` have come (fewer when the bound passed).
QJsonObject Answers(ui::WebBrowser& browser, int count) {
    QJsonObject answers;
    testsupport::PumpUntil(
        [&] {
            const QString text = Evaluate(browser, QStringLiteral("JSON.stringify(window.answers || {})")).toString();
            answers = QJsonDocument::fromJson(text.toUtf8()).object();
            return answers.size() >= count;
        },
        kPageBoundMs);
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
        return testsupport::PumpUntil([&] { return loads > before; }, kPageBoundMs) && ok;
    }
    // Waits for the next load (a navigation the page made).
    bool NextLoad(int before) { return testsupport::PumpUntil([&] { return loads > before; }, kPageBoundMs) && ok; }

    ui::Form form;
    std::unique_ptr<ui::WindowHost> host;
    TKelvaneWebContainer* container = nullptr;
    int loads = 0;
    bool ok = false;
};

// A local server that answers every request with JSON (readable from any origin) and
// records each request's path, query, origin and secret header. "/page.html" is a page
// that runs `pageScript`, other pages are set by path; "/img.png" is a picture of one
// pixel and "/redirect" sends the browser to "/redirected.html".
class RecordingServer {
public:
    struct Seen {
        QString path;
        QByteArray origin;
        bool hasSecret = false;
        QByteArray secret;
        QString query;
    };

    RecordingServer() : m_server([this](const net::HttpServerRequest& request, net::HttpServerReply& reply) {
        Handle(request, reply);
    }) {
        m_port = m_server.Listen();
    }
    int Port() const { return m_port; }
    QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    void SetPageScript(const QString& script) { SetPage(QStringLiteral("/page.html"), script); }
    // A page at `path` that runs `script`.
    void SetPage(const QString& path, const QString& script) {
        std::lock_guard lock(m_mutex);
        m_pages[path] = script;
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
    // Waits until each path has had a request.
    bool WaitFor(const QStringList& paths) const {
        return testsupport::PumpUntil(
            [&] {
                for (const QString& path : paths)
                    if (RequestsFor(path).isEmpty()) return false;
                return true;
            },
            kPageBoundMs);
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
        const qsizetype mark = request.target.indexOf('?');
        m_seen.append({request.path, request.Header("Origin"), request.HasHeader(kSecretHeader), request.Header(kSecretHeader),
                       mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1))});
        if (m_pages.contains(request.path)) {
            reply.contentType = "text/html";
            reply.body = "<!DOCTYPE html><html><body><script>" + m_pages.value(request.path).toUtf8() + "</script></body></html>";
            return;
        }
        if (request.path == QLatin1String("/img.png")) {
            QImage pixel(1, 1, QImage::Format_RGB32);
            pixel.fill(Qt::red);
            QBuffer png(&reply.body);
            png.open(QIODevice::WriteOnly);
            pixel.save(&png, "PNG");
            reply.contentType = "image/png";
            return;
        }
        if (request.path == QLatin1String("/redirect")) {
            reply.status = 302;
            reply.headers.append(qMakePair(QByteArray("Location"), QByteArray("/redirected.html")));
            return;
        }
        reply.contentType = "application/json";
        reply.body = "{\"path\": \"" + request.path.toUtf8() + "\"}";
    }

    mutable std::mutex m_mutex;
    QList<Seen> m_seen;
    QHash<QString, QString> m_pages;
    net::HttpServer m_server;
    int m_port = 0;
};

// The script of a web site's page that makes frames inside itself: a sandboxed srcdoc
// frame, a data: frame and a blob: frame.
// Each frame, and the site's page itself, asks `target` (its "{name}" replaced by the
// frame's name) and reports the outcome to `report` as "?name=<name>&result=<status or
// refused>". The names are the ones of kFrameNames.
const QStringList kFrameNames = {QStringLiteral("srcdoc"), QStringLiteral("data"), QStringLiteral("blob"),
                                 QStringLiteral("site-frame")};

QString FramesScript(const QString& target, const QString& report) {
    return QStringLiteral(R"(
var TARGET = '%1', REPORT = '%2';
function ask(name) {
  return 'fetch(' + JSON.stringify(TARGET.replace('{name}', name)) + ', {headers: {Accept: "application/json"}})' +
    '.then(function (r) { return String(r.status); }, function () { return "refused"; })' +
    '.then(function (s) { new Image().src = ' + JSON.stringify(REPORT + '?name=' + name + '&result=') + ' + s; });';
}
function doc(name) { return '<script>' + ask(name) + '<\/script>'; }
function frame(setup) { var f = document.createElement('iframe'); setup(f); document.body.appendChild(f); }
frame(function (f) { f.setAttribute('sandbox', 'allow-scripts'); f.srcdoc = doc('srcdoc'); });
frame(function (f) { f.src = 'data:text/html,' + encodeURIComponent(doc('data')); });
frame(function (f) { f.src = URL.createObjectURL(new Blob([doc('blob')], {type: 'text/html'})); });
eval(ask('site-frame'));
)").arg(target, report);
}

// The outcomes the frames reported to `reports` (name: result), once all have come.
QHash<QString, QString> FrameOutcomes(const RecordingServer& reports) {
    QHash<QString, QString> outcomes;
    testsupport::PumpUntil(
        [&] {
            for (const RecordingServer::Seen& seen : reports.RequestsFor(QStringLiteral("/done"))) {
                const QUrlQuery query(seen.query);
                outcomes.insert(query.queryItemValue(QStringLiteral("name")), query.queryItemValue(QStringLiteral("result")));
            }
            return outcomes.size() >= kFrameNames.size();
        },
        kPageBoundMs);
    return outcomes;
}

// A window with the report page's web view (local file access, the local server's
// secret), as the analysis tab has it. The page is written to a file of its own folder
// (a name with a space) and loaded from there, as the workspace loads the report.
class ReportWindow {
public:
    explicit ReportWindow(const QString& cacheName) {
        form.SetSize(600, 500);
        host = std::make_unique<ui::WindowHost>(form);
        ui::WebViewOptions options;
        options.cacheFolderName = cacheName;
        options.localFileAccess = true;
        options.localServerAccess = true;
        browser = new ui::WebBrowser(&form, options);
        browser->SetAlign(ui::AlignLayout::Client);
        browser->SetParent(&form);
        browser->OnLoadFinished = [this](bool success) {
            ++loads;
            ok = success;
        };
        host->Show();
    }
    ~ReportWindow() { delete browser; }
    QString PageFile() const { return folder.File(QStringLiteral("report page.html")); }
    // Writes the page and loads it as the program does; waits for the load's end.
    bool Load(const QString& html) {
        QFile file(PageFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0) return false;
        file.close();
        return LoadAgain();
    }
    // Loads the page's file again as the program does.
    bool LoadAgain() {
        const int before = loads;
        browser->LoadFromFile(PageFile());
        return NextLoad(before);
    }
    // Waits for the next load (a navigation the page made).
    bool NextLoad(int before) { return testsupport::PumpUntil([&] { return loads > before; }, kPageBoundMs) && ok; }
    // Runs the script in the page and waits for the load it leads to.
    bool Navigate(const QString& script) {
        const int before = loads;
        Evaluate(*browser, script + QStringLiteral("; true"));
        return NextLoad(before);
    }

    testsupport::TempFolder folder;
    ui::Form form;
    std::unique_ptr<ui::WindowHost> host;
    ui::WebBrowser* browser = nullptr;
    int loads = 0;
    bool ok = false;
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

// A page whose place something covers gives way, in QtWebEngine's own view: the
// control's placement says so. On the offscreen platform a window whose child renders
// through OpenGL may paint no more, so the test places as the window's paint would;
// a paint that does come sees the same cover, a control over a corner of the page (the
// display's side is tested on xcb by the program's tests). The view's picture is taken
// on a later turn, then the view hides, handing the keyboard to its window; uncovered,
// it shows again with the page as it was (its script's mark, its scroll position; not
// reloaded) and takes a tap through the window.
TEST(WebEngineView, ACoveredPageGivesWayWithItsPictureAndComesBackAsItWas) {
    webview::WebEngineViewFactory factory(webview::LocalServerAccess{}, QString());
    ui::WebViewFactoryScope scope(&factory);
    const QString body = QStringLiteral(
        "<div style=\"height: 3000px\"><h1 class=\"p-3\">Lighting survey</h1><p class=\"px-3\">Count every lamp.</p></div>"
        "<script>window.mark = 'kept ' + Math.random(); window.taps = 0;"
        " document.addEventListener('click', () => ++window.taps);</script>");
    PageWindow window(QStringLiteral("EdgeCache_AuditStep"), body);
    ui::Rectangle cover;
    cover.SetBounds(450, 400, 150, 100);
    cover.SetFillColor(0xFF336699);
    cover.SetVisible(false);
    cover.SetParent(&window.form);
    ASSERT_TRUE(window.Load()) << "the page did not load";
    TKelvaneWebContainer& page = *window.container;
    QWidget* widget = window.host->Widget();
    window.host->Flush();
    const QPoint middle(300, 250);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return uitest::InWebView(widget->childAt(middle)); }, kPageBoundMs));
    Evaluate(page, QStringLiteral("window.scrollTo(0, 20)"));
    const QString stateScript = QStringLiteral("[window.mark, window.scrollY].join(' | ')");
    const QString state = Evaluate(page, stateScript).toString();
    ASSERT_TRUE(state.startsWith(QStringLiteral("kept ")) && state.endsWith(QStringLiteral(" | 20"))) << state.toStdString();
    // A tap in the page: the page takes it, and the keyboard with it.
    uitest::TapThroughWindow(widget, middle);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return Evaluate(page, QStringLiteral("window.taps")).toInt() == 1; }, kPageBoundMs));
    EXPECT_TRUE(uitest::InWebView(QApplication::focusWidget()));

    // Covered: it shows on until its picture is taken, then gives way.
    cover.SetVisible(true);
    page.SyncNativeView(widget, true);
    EXPECT_TRUE(page.Covered());
    EXPECT_TRUE(uitest::InWebView(widget->childAt(middle))) << "not while the window paints";
    widget->update();  // a paint meanwhile changes nothing
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !uitest::InWebView(widget->childAt(middle)); }, kPageBoundMs));
    const QImage still = page.Still();
    ASSERT_FALSE(still.isNull()) << "the page's picture";
    EXPECT_EQ(still.size() / still.devicePixelRatio(), QSize(600, 500));
    still.save(uitest::ScreenshotDir() + QStringLiteral("/webview_covered_page_still.png"));
    EXPECT_TRUE(uitest::Near(uitest::PixelAt(still, 20, 480), 0xFFFFFFFF)) << "the page's white";
    EXPECT_FALSE(uitest::InkBox(still, QRectF(0, 0, 500, 80), 0xFFFFFFFF).isEmpty()) << "its heading";
    EXPECT_EQ(QApplication::focusWidget(), widget) << "the window takes the keys";
    page.SyncNativeView(widget, true);  // a later paint, still covered
    EXPECT_FALSE(uitest::InWebView(widget->childAt(middle)));

    // Uncovered: the page as it was, taking taps.
    cover.SetVisible(false);
    page.SyncNativeView(widget, false);
    EXPECT_FALSE(page.Covered());
    EXPECT_TRUE(page.Still().isNull());
    EXPECT_TRUE(uitest::InWebView(widget->childAt(middle)));
    EXPECT_EQ(Evaluate(page, stateScript).toString(), state);
    EXPECT_EQ(window.loads, 1) << "not reloaded";
    uitest::TapThroughWindow(widget, middle);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return Evaluate(page, QStringLiteral("window.taps")).toInt() == 2; }, kPageBoundMs))
        << "the page takes taps again";
}

// A step page (the step's HTML, as the program or the file has it) reads no local file,
// and what it sends to the local server carries no secret; the pictures and data it
// refers to on other servers load as before.
TEST(WebEngineView, AStepPageReadsNoFileAndGetsNoSecretItsOutsideReferencesLoad) {
    RecordingServer local;
    RecordingServer site;
    const int localPort = local.Port();
    webview::WebEngineViewFactory factory(
        webview::LocalServerAccess{kSecretHeader, [localPort] { return localPort; }, [] { return QByteArray("s3cr3t"); }},
        QString());
    ui::WebViewFactoryScope scope(&factory);
    testsupport::TempFolder folder;
    const QString privateFile = folder.File(QStringLiteral("private.txt"));
    {
        QFile file(privateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ACCOUNT-PASSWORD");
    }
    const QString fileUrl = QUrl::fromLocalFile(privateFile).toString();
    const QString body =
        QStringLiteral("<img id=\"logo\" src=\"%1\"><script>\n").arg(site.Url(QStringLiteral("/img.png"))) +
        AskScript({{QStringLiteral("local"), local.Url(QStringLiteral("/from-step"))},
                   {QStringLiteral("site"), site.Url(QStringLiteral("/data"))}}) +
        QStringLiteral(R"(
var x = new XMLHttpRequest();
try { x.open('GET', '%1', false); x.send(); window.answers.xhr = x.status + ' ' + x.responseText; }
catch (e) { window.answers.xhr = 'blocked'; }
fetch('%1').then(function (r) { return r.text(); })
  .then(function (t) { window.answers.fetch = t; }, function () { window.answers.fetch = 'blocked'; })
  .then(function () { new Image().src = '%2?xhr=' + encodeURIComponent(window.answers.xhr) + '&fetch=' + encodeURIComponent(window.answers.fetch); });
</script>)").arg(fileUrl, site.Url(QStringLiteral("/leak")));
    PageWindow window(QStringLiteral("EdgeCache_AuditStep"), body);
    EXPECT_FALSE(window.container->LocalFileAccess());
    ASSERT_TRUE(window.Load());
    const QJsonObject answers = Answers(*window.container, 4);
    EXPECT_EQ(answers.value(QStringLiteral("xhr")).toString(), QStringLiteral("blocked"));
    EXPECT_EQ(answers.value(QStringLiteral("fetch")).toString(), QStringLiteral("blocked"));
    ASSERT_TRUE(site.WaitFor({QStringLiteral("/leak")}));
    EXPECT_FALSE(site.RequestsFor(QStringLiteral("/leak")).first().query.contains(QStringLiteral("ACCOUNT")));

    ASSERT_EQ(local.RequestsFor(QStringLiteral("/from-step")).size(), 1);
    const RecordingServer::Seen fromStep = local.RequestsFor(QStringLiteral("/from-step")).first();
    EXPECT_FALSE(fromStep.hasSecret) << "a step page got the report server's secret";
    EXPECT_EQ(fromStep.origin, QByteArray("null"));
    // Outside references as before: data from another server, and its picture.
    EXPECT_EQ(answers.value(QStringLiteral("site")).toString(), QStringLiteral("200 {\"path\": \"/data\"}"));
    EXPECT_EQ(answers.value(QStringLiteral("local")).toString(), QStringLiteral("200 {\"path\": \"/from-step\"}"));
    EXPECT_EQ(Evaluate(*window.container, QStringLiteral("document.getElementById('logo').naturalWidth")).toInt(), 1);
}

// The report page's view adds the secret to what the page the program loaded from its
// file sends to the local server's port, and to nothing else: not to another server,
// not to the frames of another origin inside the page (a web site's frame, and the
// sandboxed srcdoc, data: and blob: frames it makes), not to a page the report page
// goes to (a web page, one reached by a redirect, another file, itself reloaded) until
// the program loads the report again. Moves within the page keep it.
TEST(WebEngineView, TheSecretGoesOnlyToTheReportPagesOwnDocument) {
    RecordingServer local;
    RecordingServer site;
    const int localPort = local.Port();
    webview::WebEngineViewFactory factory(
        webview::LocalServerAccess{kSecretHeader, [localPort] { return localPort; }, [] { return QByteArray("s3cr3t"); }},
        QString());
    ui::WebViewFactoryScope scope(&factory);
    site.SetPage(QStringLiteral("/frames.html"), FramesScript(local.Url(QStringLiteral("/{name}")), site.Url(QStringLiteral("/done"))));
    site.SetPageScript(AskScript({{QStringLiteral("web"), local.Url(QStringLiteral("/navigated"))}}));
    site.SetPage(QStringLiteral("/redirected.html"), AskScript({{QStringLiteral("web"), local.Url(QStringLiteral("/redirected"))}}));

    ReportWindow window(QStringLiteral("EdgeCache_Secret"));
    const QString report = QStringLiteral("<script>") +
                           AskScript({{QStringLiteral("local"), local.Url(QStringLiteral("/from-report"))},
                                      {QStringLiteral("other"), site.Url(QStringLiteral("/from-report"))}}) +
                           QStringLiteral("</script><iframe src=\"%1\"></iframe>").arg(site.Url(QStringLiteral("/frames.html")));
    ASSERT_TRUE(window.Load(report));
    const QJsonObject answers = Answers(*window.browser, 2);
    EXPECT_EQ(answers.value(QStringLiteral("local")).toString(), QStringLiteral("200 {\"path\": \"/from-report\"}"));
    EXPECT_EQ(answers.value(QStringLiteral("other")).toString(), QStringLiteral("200 {\"path\": \"/from-report\"}"));
    ASSERT_EQ(local.RequestsFor(QStringLiteral("/from-report")).size(), 1);
    const RecordingServer::Seen fromReport = local.RequestsFor(QStringLiteral("/from-report")).first();
    // A page that may read files has the origin "file://" (with file access off it
    // would be "null", as a sandboxed frame's).
    EXPECT_EQ(fromReport.origin, QByteArray("file://"));
    EXPECT_EQ(fromReport.secret, QByteArray("s3cr3t"));
    ASSERT_EQ(site.RequestsFor(QStringLiteral("/from-report")).size(), 1);
    EXPECT_FALSE(site.RequestsFor(QStringLiteral("/from-report")).first().hasSecret) << "another port gets no secret";

    QStringList framePaths;
    for (const QString& name : kFrameNames) framePaths << u'/' + name;
    ASSERT_TRUE(local.WaitFor(framePaths));
    for (const QString& path : framePaths) {
        SCOPED_TRACE(path.toStdString());
        for (const RecordingServer::Seen& seen : local.RequestsFor(path)) EXPECT_FALSE(seen.hasSecret);
    }
    EXPECT_EQ(local.RequestsFor(QStringLiteral("/srcdoc")).first().origin, QByteArray("null"));
    EXPECT_EQ(local.RequestsFor(QStringLiteral("/data")).first().origin, QByteArray("null"));

    // A move within the page keeps its document, and the secret.
    Evaluate(*window.browser, QStringLiteral("location.hash = '#part'; history.pushState({}, '', '#more'); ") +
                                  AskScript({{QStringLiteral("moved"), local.Url(QStringLiteral("/after-move"))}}) +
                                  QStringLiteral("; true"));
    ASSERT_TRUE(local.WaitFor({QStringLiteral("/after-move")}));
    EXPECT_TRUE(local.RequestsFor(QStringLiteral("/after-move")).first().hasSecret);

    // Pages the report page goes to; after each the program loads the report again.
    const QString otherFile = window.folder.File(QStringLiteral("other.html"));
    {
        QFile file(otherFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("<script>" + AskScript({{QStringLiteral("file"), local.Url(QStringLiteral("/other-file"))}}) + "</script>").toUtf8());
    }
    const struct {
        const char* name;
        QString script;
        QString path;  // what the page reached asks the local server
    } leads[] = {
        {"a web page", QStringLiteral("location.href = '%1'").arg(site.Url(QStringLiteral("/page.html"))), QStringLiteral("/navigated")},
        {"a redirect", QStringLiteral("location.href = '%1'").arg(site.Url(QStringLiteral("/redirect"))), QStringLiteral("/redirected")},
        {"another file", QStringLiteral("location.href = '%1'").arg(QUrl::fromLocalFile(otherFile).toString()), QStringLiteral("/other-file")},
        {"itself reloaded", QStringLiteral("location.reload()"), QStringLiteral("/from-report")},
    };
    for (const auto& lead : leads) {
        SCOPED_TRACE(lead.name);
        const qsizetype before = local.RequestsFor(lead.path).size();
        ASSERT_TRUE(window.Navigate(lead.script));
        ASSERT_TRUE(testsupport::PumpUntil([&] { return local.RequestsFor(lead.path).size() > before; }, kPageBoundMs));
        EXPECT_FALSE(local.RequestsFor(lead.path).last().hasSecret) << "a page reached by navigation got the secret";
        // The program's own load gives the report its secret back.
        const qsizetype reports = local.RequestsFor(QStringLiteral("/from-report")).size();
        ASSERT_TRUE(window.LoadAgain());
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return local.RequestsFor(QStringLiteral("/from-report")).size() > reports; }, kPageBoundMs));
        EXPECT_TRUE(local.RequestsFor(QStringLiteral("/from-report")).last().hasSecret);
    }
}

// The report server itself: the report page reads JSON from it (its origin accepted
// through the header the view adds); a frame or a navigation the page opens on the
// server, the frames of a web site inside it, a page it goes to, the same page in a
// view without the secret, and a page of another origin are refused before any route;
// a new window it opens is closed at once.
TEST(WebEngineView, TheReportPageReadsTheReportServerFramesAndOtherPagesAreRefused) {
    NoModelHost host;
    TReportRESTServer::TLimits limits;
    limits.refusalLogLines = 100000;  // every refusal logged: the test counts them
    TReportRESTServer server(&host, 0, limits);
    server.StartServer();
    const QString fileUrl = QStringLiteral("http://127.0.0.1:%1/report/file").arg(server.Port());
    const QString body = QStringLiteral("<script>") + AskScript({{QStringLiteral("file"), fileUrl}}) + QStringLiteral("</script>");
    testsupport::LogCapture log;
    const auto refusals = [&](const QString& origin) {
        return log.LinesWith(QStringLiteral("Report server refused a request from origin ") + origin).size();
    };
    RecordingServer site;
    const QString siteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(site.Port());
    site.SetPage(QStringLiteral("/frames.html"), FramesScript(fileUrl, site.Url(QStringLiteral("/done"))));
    site.SetPageScript(AskScript({{QStringLiteral("file"), fileUrl}}));

    {
        webview::WebEngineViewFactory factory(
            webview::LocalServerAccess{ReportServerSecretHeader<TReportRESTServer>(),
                                       [&server] { return server.IsRunning() ? server.Port() : 0; },
                                       [&server] { return ReportServerSecret(server); }},
            QString());
        ui::WebViewFactoryScope scope(&factory);
        ReportWindow window(QStringLiteral("EdgeCache_Report"));
        ASSERT_TRUE(window.Load(body));
        Answers(*window.browser, 1);
        // The route answered the page's request. (Whether the page may read the no-model
        // answer is the route's cross-origin header, which that answer does not carry.)
        EXPECT_GT(host.asked.load(), 0);
        EXPECT_EQ(refusals(QStringLiteral("file://")), 0);

        // What the report page opens on the server gets no secret (the view adds it to
        // no frame or navigation), and the server refuses it as another site's: a frame,
        // and the page going there itself. A new window is not opened.
        const auto crossSite = [&] {
            return log.LinesWith(QStringLiteral("Report server refused a cross-site request without the secret for /report/file")).size();
        };
        const int beforeOpened = host.asked.load();
        Evaluate(*window.browser, QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; "
                                                 "document.body.appendChild(f); true")
                                      .arg(fileUrl));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return crossSite() >= 1; }, kPageBoundMs)) << "the frame was not refused";
        // A new window: the view makes none, so the engine closes it again at once.
        Evaluate(*window.browser, QStringLiteral("window.opened = window.open('%1'); true").arg(fileUrl));
        EXPECT_TRUE(testsupport::PumpUntil(
            [&] { return Evaluate(*window.browser, QStringLiteral("!window.opened || window.opened.closed")).toBool(); }, kPageBoundMs))
            << "a new window stayed open";
        const int loadsBefore = window.loads;
        const qsizetype refusedBefore = crossSite();
        Evaluate(*window.browser, QStringLiteral("location.href = '%1'; true").arg(fileUrl));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return window.loads > loadsBefore && crossSite() > refusedBefore; }, kPageBoundMs))
            << "the navigation was not refused";
        EXPECT_EQ(host.asked.load(), beforeOpened) << "what the page opened reached a route";
        // The report page again, its own request answered before counting on.
        ASSERT_TRUE(window.LoadAgain());
        Answers(*window.browser, 1);

        // A web site's frame inside the page, and the frames it makes.
        const int asked = host.asked.load();
        Evaluate(*window.browser, QStringLiteral("var f = document.createElement('iframe'); f.src = '%1'; "
                                                 "document.body.appendChild(f); true")
                                      .arg(site.Url(QStringLiteral("/frames.html"))));
        const QHash<QString, QString> outcomes = FrameOutcomes(site);
        for (const QString& name : kFrameNames)
            EXPECT_EQ(outcomes.value(name), QStringLiteral("refused")) << name.toStdString();
        EXPECT_GE(refusals(QStringLiteral("null")), 2) << "the sandboxed srcdoc and the data: frame";
        EXPECT_GE(refusals(siteOrigin), 2) << "the site's frame and its blob: frame";
        EXPECT_EQ(host.asked.load(), asked) << "a frame's request reached a route";

        // A page the report page goes to: another file, a web page.
        const QString otherFile = window.folder.File(QStringLiteral("other.html"));
        {
            QFile file(otherFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(body.toUtf8());
        }
        ASSERT_TRUE(window.Navigate(QStringLiteral("location.href = '%1'").arg(QUrl::fromLocalFile(otherFile).toString())));
        EXPECT_EQ(Answers(*window.browser, 1).value(QStringLiteral("file")).toString(), QStringLiteral("refused"));
        EXPECT_GE(refusals(QStringLiteral("file://")), 1);
        const qsizetype siteRefusals = refusals(siteOrigin);
        ASSERT_TRUE(window.Navigate(QStringLiteral("location.href = '%1'").arg(site.Url(QStringLiteral("/page.html")))));
        EXPECT_EQ(Answers(*window.browser, 1).value(QStringLiteral("file")).toString(), QStringLiteral("refused"));
        EXPECT_GT(refusals(siteOrigin), siteRefusals);
        EXPECT_EQ(host.asked.load(), asked);
    }
    {
        webview::WebEngineViewFactory factory(webview::LocalServerAccess{}, QString());
        ui::WebViewFactoryScope scope(&factory);
        ReportWindow window(QStringLiteral("EdgeCache_NoSecret"));
        const qsizetype before = refusals(QStringLiteral("file://"));
        ASSERT_TRUE(window.Load(body));
        const int asked = host.asked.load();
        EXPECT_EQ(Answers(*window.browser, 1).value(QStringLiteral("file")).toString(), QStringLiteral("refused"));
        // The engine may send a refused request again; each one is refused.
        EXPECT_GT(refusals(QStringLiteral("file://")), before);
        EXPECT_EQ(host.asked.load(), asked);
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
<tr><td>Total</td><td id="total"></td></tr></table><p>Additional costs: <span id="costs"></span></p>
<script>
const base = "http://127.0.0.1:%1/report";
fetch(base + "/additionalCostItems", {method: "PUT", body: JSON.stringify({title: "Crane", cost: 1200, marginPercent: 15}),
                                      headers: {"Content-Type": "application/json", "Accept": "application/json"}})
  .then(r => r.json())
  .then(() => fetch(base + "/proposal", {headers: {"Accept": "application/json"}}))
  .then(r => r.json())
  .then(p => { document.getElementById("costs").textContent = p.additionalCosts.map(c => c.title + " $" + c.cost).join(", "); })
  .catch(e => { document.getElementById("costs").textContent = "failed: " + e; });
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
        return Evaluate(browser, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''").arg(id)).toString();
    };
    const auto projections = app->currentRESTData()->resultProjections;
    ASSERT_TRUE(projections && projections->fileProjection);
    const QString total = QStringLiteral("$%1").arg(projections->fileProjection->totalItemCost->totalCost +
                                                        projections->fileProjection->totalInstallationCost->totalCost,
                                                    0, 'f', 2);
    EXPECT_TRUE(Pump([&] { return text(QStringLiteral("total")) == total; }, kPageBoundMs))
        << "the page shows " << text(QStringLiteral("proposal")).toStdString() << " / " << text(QStringLiteral("total")).toStdString();
    EXPECT_EQ(text(QStringLiteral("proposal")), QStringLiteral("Proposal 1"));
    EXPECT_EQ(total, QStringLiteral("$420.00")) << "two LED lamps at the prices $150 and $60";
    // The page changes the proposal: the cost item it added is in the published engine's
    // proposal, and the page read it back.
    EXPECT_TRUE(Pump([&] { return text(QStringLiteral("costs")) == QStringLiteral("Crane $1200"); }, kPageBoundMs))
        << "the page shows " << text(QStringLiteral("costs")).toStdString();
    {
        const std::shared_ptr<TRESTServiceModel> model = app->currentRESTData();
        ASSERT_TRUE(model && model->measureEngine);
        TRESTServiceModelLock lock(*model);
        const Proposal* proposal = model->measureEngine->GetProposal(projections->proposalID);
        ASSERT_TRUE(proposal);
        ASSERT_EQ(proposal->additionalCosts.Count(), 1);
        EXPECT_EQ(proposal->additionalCosts[0]->title, QStringLiteral("Crane"));
        EXPECT_EQ(proposal->additionalCosts[0]->marginPercent, 15);
    }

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

// The report page of a file that has no script global properties (null, as a look at
// the overview leaves them): in the workspace's own view it reads them from the report
// server (an empty list; the answer is readable from the page's file origin), makes a
// PDF of its report part with html2pdf and files it. Read back through a second store
// manager: the PDF is among the file's documents and the file still has no global
// properties.
TEST_F(WorkspaceReportInWebEngine, AReportPageReadsTheGlobalsOfAFileWithoutAnyAndFilesItsPdf) {
    RegisterReportServerTypes();  // the report server's request classes, as the program registers them at start
    StartSignedIn();
    ASSERT_GT(servers->RunningPort(), 0);
    QString html2pdf = ScriptResourceText(QStringLiteral("KEL_HTML_2_PDF_JS"));
    ASSERT_FALSE(html2pdf.isEmpty()) << "scripts/setup installs the packages";
    html2pdf.replace(QLatin1String("</script"), QLatin1String("<\\/script"), Qt::CaseInsensitive);
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Filed report</title>\n<script>") +
                         html2pdf + QStringLiteral(R"PAGE(</script>
<style>body { font-family: "DejaVu Sans", sans-serif; margin: 24px; }</style>
</head><body><div id="report"><h1>Filed report</h1><p id="globals">reading</p></div>
<p id="status">working</p>
<script>
const base = "http://127.0.0.1:%1/report";
function show(id, text) { document.getElementById(id).textContent = text; }
(async () => {
  try {
    const answer = await fetch(base + "/globals", {headers: {"Accept": "application/json"}});
    if (!answer.ok) throw new Error("GET /report/globals answered " + answer.status);
    const globals = await answer.json();
    if (!globals || !Array.isArray(globals.items)) throw new Error("no global properties document");
    show("globals", globals.items.length + " global properties");
    const pdf = await html2pdf().set({margin: 20, html2canvas: {scale: 1}, jsPDF: {unit: "pt", format: "letter"}})
                                .from(document.getElementById("report")).outputPdf("datauristring");
    const filed = await fetch(base + "/pdf", {method: "POST", headers: {"Content-Type": "application/json"},
        body: JSON.stringify({identifier: "Filed Report", pdf: pdf.substring(pdf.indexOf(",") + 1), documentType: "Report"})});
    if (!filed.ok) throw new Error("POST /report/pdf answered " + filed.status);
    show("status", "filed");
  } catch (e) {
    show("status", "failed: " + e.message);
  }
})();
</script></body></html>)PAGE").arg(servers->RunningPort());
    MakeProgram({}, {{QStringLiteral("Filed Report"), page}});
    const std::vector<proposaltest::AreaSpec> areas = {{QStringLiteral("Kitchen"), {{QStringLiteral("Lamp")}}}};
    const std::vector<proposaltest::OptionSpec> options = {
        {QStringLiteral("T-LED"), QStringLiteral("exchange"), QStringLiteral("Lamp"), QStringLiteral("LED Lamp"),
         QStringLiteral("Lighting"), {{QStringLiteral("Kitchen"), 1}}, {100, 40, 150, 60, 0, 0}}};
    app->currentProposalViewStartupMode = TProposalViewStartupMode::pvsReport;
    TIBF_File* file = MakeFile(0, areas, options);
    const rtl::TGUID id = file->ID;
    ASSERT_FALSE(file->GlobalScriptProperties().HasValue());
    Enter(file);
    ui::WebBrowser& browser = *Frame<TProposalViewNew>(TViewEnum::EditProposalNew)->ProposalController().webCostAndSavings;
    ASSERT_TRUE(browser.Visible());
    const auto text = [&](const QString& element) {
        return Evaluate(browser, QStringLiteral("(document.getElementById('%1') || {}).textContent || ''").arg(element)).toString();
    };
    EXPECT_TRUE(Pump(
        [&] {
            const QString status = text(QStringLiteral("status"));
            return status == QLatin1String("filed") || status.startsWith(QLatin1String("failed"));
        },
        kPageBoundMs));
    EXPECT_EQ(text(QStringLiteral("globals")), QStringLiteral("0 global properties"));
    ASSERT_EQ(text(QStringLiteral("status")), QStringLiteral("filed"));
    Pump([] { return false; }, 500);  // let it paint
    const QImage grab = browser.View()->Grab();
    ASSERT_FALSE(grab.isNull());
    QDir().mkpath(QStringLiteral(KELVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(grab.save(QStringLiteral(KELVANE_SCREENSHOT_DIR) + QStringLiteral("/report_without_globals_webengine.png")));

    orm::TObjectManager store(std::make_shared<orm::TSQLiteConnection>(app->ObjectManager()->Connection().FileName()));
    const TIBF_File* stored = store.Find<TIBF_File>(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->GlobalScriptProperties().HasValue()) << stored->GlobalScriptProperties().ValueOrDefault().toStdString();
    const QJsonArray documents =
        QJsonDocument::fromJson(stored->SignableDocuments().ValueOrDefault(QString()).toUtf8()).object().value(u"documents").toArray();
    ASSERT_EQ(documents.size(), 1) << stored->SignableDocuments().ValueOrDefault(QString()).toStdString();
    const QJsonObject pdf = documents[0].toObject();
    EXPECT_EQ(pdf.value(u"name").toString(), QStringLiteral("Filed Report"));
    EXPECT_EQ(pdf.value(u"documentType").toString(), QStringLiteral("Report"));
    EXPECT_TRUE(pdf.value(u"isPDF").toBool());
    const QJsonArray pages = pdf.value(u"pages").toArray();
    ASSERT_EQ(pages.size(), 1);
    QFile written(QDir(GetPhotoFolder()).filePath(pages[0].toString()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    Leave();
}

}  // namespace
