#include "platform/webview/WebEngineView.h"

#include "platform/log/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <unistd.h>

namespace webview {

void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QString address = host;
    if (address.startsWith(u'[') && address.endsWith(u']')) address = address.mid(1, address.size() - 2);
    const QHostAddress parsed(address);
    return !parsed.isNull() && parsed.isLoopback();
}

// Adds the secret header to the requests for the local server.
class WebEngineViewFactory::Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit Interceptor(const LocalServerAccess& access) : m_access(access) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (m_access.headerName.isEmpty() || !m_access.port || !m_access.secret) return;
        if (!FromFilePage(info)) return;
        const QUrl url = info.requestUrl();
        const int port = m_access.port();
        if (port <= 0 || url.scheme() != QLatin1String("http") || url.port(80) != port || !IsLoopbackHost(url.host()))
            return;
        const QByteArray secret = m_access.secret();
        if (!secret.isEmpty()) info.setHttpHeader(m_access.headerName, secret);
    }

private:
    // The request comes from a page the program loaded from a file (a frame of a web
    // site inside such a page, or a web page the view was led to, does not).
    static bool FromFilePage(const QWebEngineUrlRequestInfo& info) {
        if (info.firstPartyUrl().scheme() != QLatin1String("file")) return false;
        const QString initiator = info.initiator().scheme();
        return initiator != QLatin1String("http") && initiator != QLatin1String("https");
    }

    const LocalServerAccess& m_access;
};

namespace {

class WebEngineView : public ui::IWebView {
public:
    explicit WebEngineView(QWebEngineProfile* profile) : m_view(new QWebEngineView()) {
        m_view->setAttribute(Qt::WA_DontShowOnScreen, false);
        m_view->setPage(new QWebEnginePage(profile, m_view));
        m_view->hide();
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (OnLoadFinished) OnLoadFinished(ok);
        });
    }
    ~WebEngineView() override {
        // The page goes with the view, before the profile the factory keeps. A window
        // that went first took the view with it (its child).
        delete m_view.data();
    }

    void Place(QWidget* window, const QRect& rect, bool visible) override {
        if (!m_view) return;
        if (m_view->parentWidget() != window) {
            m_view->hide();
            m_view->setParent(window);
        }
        if (!window) return;
        if (m_view->geometry() != rect) m_view->setGeometry(rect);
        if (m_view->isVisible() != visible) m_view->setVisible(visible);
    }
    void LoadFile(const QString& path) override {
        if (m_view) m_view->load(QUrl::fromLocalFile(path));
    }
    void LoadEmpty() override {
        if (m_view) m_view->load(QUrl(QStringLiteral("about:blank")));
    }
    void Stop() override {
        if (m_view) m_view->stop();
    }
    void RunJavaScript(const QString& script, TScriptResult done) override {
        if (!m_view) return;
        m_view->page()->runJavaScript(script, [done = std::move(done)](const QVariant& result) {
            if (done) done(result);
        });
    }
    QImage Grab() override { return m_view ? m_view->grab().toImage() : QImage(); }

private:
    // Null once the window it was placed in has gone (and deleted it as its child).
    QPointer<QWebEngineView> m_view;
};

}  // namespace

WebEngineViewFactory::WebEngineViewFactory(LocalServerAccess access, QString storageRoot)
    : m_access(std::move(access)), m_storageRoot(std::move(storageRoot)), m_interceptor(std::make_unique<Interceptor>(m_access)) {}

WebEngineViewFactory::~WebEngineViewFactory() {
    for (auto& [name, profile] : m_profiles) profile->setUrlRequestInterceptor(nullptr);
    m_profiles.clear();
}

QWebEngineProfile* WebEngineViewFactory::Profile(const ui::WebViewOptions& options) {
    auto found = m_profiles.find(options.cacheFolderName);
    if (found != m_profiles.end()) return found->second.get();
    // A named profile keeps its cache and storage on disk, an unnamed one in memory.
    auto profile = options.cacheFolderName.isEmpty() ? std::make_unique<QWebEngineProfile>()
                                                     : std::make_unique<QWebEngineProfile>(options.cacheFolderName);
    if (!options.cacheFolderName.isEmpty() && !m_storageRoot.isEmpty()) {
        const QString folder = QDir(m_storageRoot).filePath(options.cacheFolderName);
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(folder);
    }
    profile->setUrlRequestInterceptor(m_interceptor.get());
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, options.localFileAccess);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, options.localFileAccess);
    QWebEngineProfile* raw = profile.get();
    m_profiles.emplace(options.cacheFolderName, std::move(profile));
    return raw;
}

std::unique_ptr<ui::IWebView> WebEngineViewFactory::CreateWebView(const ui::WebViewOptions& options) {
    return std::make_unique<WebEngineView>(Profile(options));
}

}  // namespace webview
