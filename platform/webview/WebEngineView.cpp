#include "platform/webview/WebEngineView.h"

#include "platform/log/Log.h"
#include "platform/ui/Host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <unistd.h>

namespace webview {

void PrepareWebEngine(const QString& userFolders) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!userFolders.isEmpty()) {
        // Made here: some libraries make only the last folder of their own.
        for (const QString& folder : {UserDataFolder(userFolders), UserCacheFolder(userFolders)}) QDir().mkpath(folder);
        qputenv("XDG_DATA_HOME", QFile::encodeName(UserDataFolder(userFolders)));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(UserCacheFolder(userFolders)));
    }
}

// Absolute: the XDG rules ignore a relative folder.
QString UserDataFolder(const QString& userFolders) {
    return QDir(QDir(userFolders).absolutePath()).filePath(QStringLiteral("data"));
}

QString UserCacheFolder(const QString& userFolders) {
    return QDir(QDir(userFolders).absolutePath()).filePath(QStringLiteral("cache"));
}

bool IsLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QString address = host;
    if (address.startsWith(u'[') && address.endsWith(u']')) address = address.mid(1, address.size() - 2);
    const QHostAddress parsed(address);
    return !parsed.isNull() && parsed.isLoopback();
}

namespace {

// The file a document address names: a local file without a query, the fragment aside;
// empty for any other address.
QString FileOf(const QUrl& url) {
    if (!url.isLocalFile() || url.hasQuery()) return {};
    return QDir::cleanPath(url.toLocalFile());
}

// The page of a view. It knows whether its top-level document is still the file the
// program loaded into it: the program's own load of that file makes it so, any other
// navigation of the top-level frame (a link, a script, a form, a reload, a redirect,
// history) ends it. Navigations within the document (its fragment, pushState) keep it.
class ProgramPage : public QWebEnginePage {
public:
    ProgramPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    // The program loads the file into the page.
    void ProgramLoads(const QString& path) {
        m_expected = QDir::cleanPath(path);
        m_own.clear();
    }
    // The program loads something else into the page.
    void ProgramLeaves() {
        m_expected.clear();
        m_own.clear();
    }
    // The file of the top-level document the program loaded; empty once the page has
    // gone elsewhere, or while the program's load has not begun.
    const QString& OwnDocument() const { return m_own; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isMainFrame) return true;
        const QString file = FileOf(url);
        if (type == NavigationTypeTyped && !m_expected.isEmpty() && file == m_expected) {
            m_own = file;
            m_expected.clear();
        } else {
            m_own.clear();
        }
        return true;
    }

private:
    QString m_expected;
    QString m_own;
};

// Adds the local server's secret to the requests of the page's own document for that
// server (the report page's view alone has one).
class LocalServerSecret : public QWebEngineUrlRequestInterceptor {
public:
    LocalServerSecret(const LocalServerAccess& access, const ProgramPage& page) : m_access(access), m_page(page) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (m_access.headerName.isEmpty() || !m_access.port || !m_access.secret) return;
        if (!FromOwnDocument(info)) return;
        const QUrl url = info.requestUrl();
        const int port = m_access.port();
        if (port <= 0 || url.scheme() != QLatin1String("http") || url.port(80) != port || !IsLoopbackHost(url.host()))
            return;
        const QByteArray secret = m_access.secret();
        if (!secret.isEmpty()) info.setHttpHeader(m_access.headerName, secret);
    }

private:
    // The request comes from the top-level document the program loaded from its file:
    // the page still shows it (its address, a fragment aside, is that file's), the
    // request's initiator has that document's origin (a file; a sandboxed, srcdoc or
    // data: frame has an opaque one, a web site's frame and its blob: frames the
    // site's), and it loads no frame or page.
    bool FromOwnDocument(const QWebEngineUrlRequestInfo& info) const {
        const QString& own = m_page.OwnDocument();
        if (own.isEmpty() || FileOf(info.firstPartyUrl()) != own) return false;
        if (info.initiator().scheme() != QLatin1String("file")) return false;
        switch (info.resourceType()) {
        case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
            return false;
        default:
            return true;
        }
    }

    const LocalServerAccess& m_access;
    const ProgramPage& m_page;
};

bool IsKey(const QEvent* e) {
    return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride ||
           e->type() == QEvent::InputMethod;
}

class WebEngineView;

// Holds input off the page while its control says so: it watches the view and every
// widget that joins it (the page's rendering widget), and sees each event before they
// get it.
class InputGate : public QObject {
public:
    explicit InputGate(WebEngineView& view) : m_view(view) {}
    void Watch(QObject* object) {
        object->installEventFilter(this);
        for (QObject* child : object->children()) Watch(child);
    }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WebEngineView& m_view;
};

// Sees the presses, releases and keys the windows get before they hand them on to
// their widgets (a press gives the keyboard to the widget it lands on).
class WindowInputWatch : public QObject {
public:
    explicit WindowInputWatch(WebEngineView& view) : m_view(view) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WebEngineView& m_view;
};

class WebEngineView : public ui::IWebView {
public:
    WebEngineView(QWebEngineProfile* profile, const ui::WebViewOptions& options, const LocalServerAccess& access)
        : m_view(new QWebEngineView()) {
        m_view->setAttribute(Qt::WA_DontShowOnScreen, false);
        // Before the page: the widgets it brings join the view under watch.
        m_gate = std::make_unique<InputGate>(*this);
        m_gate->Watch(m_view);
        m_windowInput = std::make_unique<WindowInputWatch>(*this);
        m_page = new ProgramPage(profile, m_view);
        // Pages from files read other files only when the options say so; outside
        // addresses they may always refer to (QtWebEngine blocks every one otherwise).
        QWebEngineSettings* settings = m_page->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, options.localFileAccess);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        if (options.localServerAccess) {
            m_secret = std::make_unique<LocalServerSecret>(access, *m_page);
            m_page->setUrlRequestInterceptor(m_secret.get());
        }
        m_view->setPage(m_page);
        m_view->hide();
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (OnLoadFinished) OnLoadFinished(ok);
        });
    }
    ~WebEngineView() override {
        // The page goes with the view, before the profile the factory keeps and before
        // the page's interceptor. A window that went first took the view with it (its
        // child).
        delete m_view.data();
    }

    // The window host places its views while it paints. A view moves into (or out of) a
    // window only on a later turn of the event loop: the first view that renders through
    // OpenGL (one whose page has begun to load) switches the window it joins to OpenGL
    // flushing, which destroys and re-creates the window's native window and backing
    // store, and the window's painter is drawing into that backing store while it
    // paints. Meanwhile the view stays hidden; where it goes and how it shows is
    // whatever the last placement said.
    void Place(QWidget* window, const QRect& rect, bool visible) override {
        if (!m_view) return;
        // Nothing over the view after the last tap ended: that tap brought no cover.
        if (!m_covered && m_tapEnded) m_keyboardAtPress = false;
        m_window = window;
        m_rect = rect;
        m_visible = visible;
        if (m_view->parentWidget() == window) {
            if (window) Show();
            return;
        }
        m_view->hide();
        if (m_movePending) return;
        m_movePending = true;
        // Dropped when the view goes first.
        QMetaObject::invokeMethod(
            m_view.data(),
            [this] {
                m_movePending = false;
                QWidget* window = m_window.data();
                if (m_view->parentWidget() != window) m_view->setParent(window);
                if (window) Show();
            },
            Qt::QueuedConnection);
    }
    void LoadFile(const QString& path) override {
        if (!m_view) return;
        m_page->ProgramLoads(path);
        m_view->load(QUrl::fromLocalFile(path));
    }
    void LoadEmpty() override {
        if (!m_view) return;
        m_page->ProgramLeaves();
        m_view->load(QUrl(QStringLiteral("about:blank")));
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
    void SetCovered(bool covered) override {
        if (!m_view || covered == m_covered) return;
        m_covered = covered;
        if (covered) {
            // The keys go to what stands over the page; the page gets the focus back
            // when the cover goes. It had the keyboard also when the tap that brought
            // the cover took it (a control of the window tapped while the page had it).
            if (HoldsFocus() || m_keyboardAtPress) {
                m_focusBack = true;
                if (HoldsFocus()) FocusToWindow();
            }
            m_keyboardAtPress = false;
            return;
        }
        // Gone while the view does not show (its control hid): nothing to take back.
        if (!m_visible) m_focusBack = false;
        TakeFocusBack();
    }

    // A press, a release or a key comes to a window, before the window hands it on:
    // whether the view, in that window, held the keyboard at the press of the tap
    // going on (a key ends that).
    void NoteWindowInput(const QObject* window, QEvent::Type type) {
        if (!m_view || !m_view->window() || m_view->window()->windowHandle() != window) return;
        if (type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd) {
            m_tapEnded = true;
            // Once the window has handled the release (a control's click opens its
            // question there), a tap that brought nothing over the page is done with:
            // the page's keyboard at its press is forgotten, whether the window paints
            // before the next cover or not.
            if (!m_tapCheckPending) {
                m_tapCheckPending = true;
                QMetaObject::invokeMethod(
                    m_view.data(),
                    [this] {
                        m_tapCheckPending = false;
                        if (m_covered || !m_tapEnded) return;
                        // The control looks at what stands over it now: a cover that
                        // came begins here, with the keyboard the tap's press found.
                        if (TakesInput) TakesInput();
                        if (!m_covered) m_keyboardAtPress = false;
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        m_keyboardAtPress = type != QEvent::KeyPress && HoldsFocus();
        m_tapEnded = false;
    }

    // An input event for one of the view's widgets: false lets it through; true when
    // the page must not take it (a key then goes to the window).
    bool HoldOff(QEvent* event) {
        if (!m_view || !TakesInput || TakesInput()) return false;
        if (IsKey(event)) {
            QWidget* window = m_view->parentWidget();
            if (HoldsFocus()) FocusToWindow();
            if (window && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
                QCoreApplication::sendEvent(window, event);
        }
        event->accept();
        return true;
    }
    // The picture is taken on a later turn: taking it renders the page's last frame
    // again, which must not happen while the window paints. Placements that come
    // meanwhile apply as they come; the picture is of the view as it shows then.
    void TakePicture(std::function<void(const QImage& picture)> done) override {
        if (!m_view) return;
        QMetaObject::invokeMethod(
            m_view.data(),
            [this, done = std::move(done)] {
                const bool shows = m_view->isVisible() && !m_view->size().isEmpty();
                if (done) done(shows ? m_view->grab().toImage() : QImage());
            },
            Qt::QueuedConnection);
    }

private:
    // The view, in its window, where and as the last placement said.
    void Show() {
        if (m_view->geometry() != m_rect) m_view->setGeometry(m_rect);
        if (m_view->isVisible() == m_visible) return;
        // A view that goes while it holds the keyboard hands it to its window, where
        // the controls drawn in its place take the keys.
        const bool hadFocus = !m_visible && HoldsFocus();
        m_view->setVisible(m_visible);
        if (hadFocus) FocusToWindow();
        TakeFocusBack();
    }
    bool HoldsFocus() const {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == m_view || m_view->isAncestorOf(focus));
    }
    void FocusToWindow() {
        if (QWidget* window = m_view->parentWidget()) window->setFocus(Qt::OtherFocusReason);
    }
    // Uncovered and shown: the focus the cover took returns to the page.
    void TakeFocusBack() {
        if (!m_focusBack || m_covered || !m_view->isVisible()) return;
        m_focusBack = false;
        m_view->setFocus(Qt::OtherFocusReason);
    }

    std::unique_ptr<LocalServerSecret> m_secret;
    std::unique_ptr<InputGate> m_gate;
    std::unique_ptr<WindowInputWatch> m_windowInput;
    // Null once the window it was placed in has gone (and deleted it as its child).
    QPointer<QWebEngineView> m_view;
    ProgramPage* m_page = nullptr;  // the view's child
    // The last placement: the window (null once it has gone), the place, shown or not.
    QPointer<QWidget> m_window;
    QRect m_rect;
    bool m_visible = false;
    // A move into the placement's window waits for a later turn.
    bool m_movePending = false;
    // Something stands over the view, and the view held the focus as it came.
    bool m_covered = false;
    bool m_focusBack = false;
    // The view held the keyboard when the last press came to its window; forgotten at a
    // key, or once nothing covers the view after that tap's release (at a placement, or
    // on the turn of the event loop after the release).
    bool m_keyboardAtPress = false;
    bool m_tapEnded = false;
    // The look after a tap's release waits for the next turn of the event loop.
    bool m_tapCheckPending = false;
};

bool WindowInputWatch::eventFilter(QObject* watched, QEvent* event) {
    // By the event's type first: the objects that get other events include some that
    // are being destroyed.
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
        if (watched->isWindowType()) m_view.NoteWindowInput(watched, type);
        break;
    default: break;
    }
    return false;
}

bool InputGate::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        Watch(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    return ui::IsUserInput(event) && m_view.HoldOff(event);
}

}  // namespace

WebEngineViewFactory::WebEngineViewFactory(LocalServerAccess access, QString storageRoot)
    : m_access(std::move(access)), m_storageRoot(std::move(storageRoot)) {}

WebEngineViewFactory::~WebEngineViewFactory() { m_profiles.clear(); }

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
    QWebEngineProfile* raw = profile.get();
    m_profiles.emplace(options.cacheFolderName, std::move(profile));
    return raw;
}

std::unique_ptr<ui::IWebView> WebEngineViewFactory::CreateWebView(const ui::WebViewOptions& options) {
    return std::make_unique<WebEngineView>(Profile(options), options, m_access);
}

}  // namespace webview
