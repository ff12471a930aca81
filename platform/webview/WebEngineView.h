#pragma once
// The web views of the program: QtWebEngine views (QWebEngineView) as native children
// of the window, behind ui::WebBrowser. A view placed into another window moves there
// on a later turn of the event loop, never while the window paints (the first view to
// join a window makes Qt re-create the window's backing store). Views of one cache
// folder name share one profile, whose cache and storage lie in that folder. A page
// loaded from a file may refer to outside addresses; it reads other files only when
// its view's options allow local file access.
//
// The report page talks to the local server (http, a loopback host, the server's
// port) with the server's secret of this start, added below the page by a request
// interceptor of its view alone (options.localServerAccess), so the page can neither
// read nor change it. The secret goes only to requests of the top-level document the
// program loaded from its file into that view, and of that document's own origin: not
// to a frame of another origin inside it (a web site, or a sandboxed, srcdoc, data: or
// blob: frame of one, whose origin is opaque or the site's), not to navigations, and
// no longer once the page has gone to another address (by navigation, reload or
// redirect) until the program loads its file again. A frame of the document's own
// origin cannot be told from the document and can call the document's own functions
// anyway. Main thread only.

#include "platform/ui/WebBrowser.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QWebEngineProfile;

namespace webview {

// The local server the views talk to.
struct LocalServerAccess {
    // The header that carries the secret.
    QByteArray headerName;
    // The port the server listens on (0: none); read for each request.
    std::function<int()> port;
    // The server's secret of this start (empty: none); read for each request.
    std::function<QByteArray()> secret;
};

// Sets what QtWebEngine needs before the application object is made: shared OpenGL
// contexts, and no sandbox when the program runs as root (Chromium refuses to start
// its sandbox then). With `userFolders`, the process's per-user data and cache folders
// (XDG_DATA_HOME, XDG_CACHE_HOME) become its subfolders "data" and "cache": QtWebEngine
// keeps each profile's preferences in the data folder whatever storage path the
// profile is given, and Qt's shader cache and the graphics and media libraries'
// caches go to the cache folder. Call it before any thread starts (it sets the
// environment).
void PrepareWebEngine(const QString& userFolders = QString());
// The per-user data and cache folders PrepareWebEngine sets under `userFolders`.
QString UserDataFolder(const QString& userFolders);
QString UserCacheFolder(const QString& userFolders);

// True when `host` names this machine's loopback interface (127.0.0.0/8, localhost, ::1).
bool IsLoopbackHost(const QString& host);

class WebEngineViewFactory : public ui::IWebViewFactory {
public:
    // `storageRoot` is the folder under which each cache folder name gets its folder
    // (empty: QtWebEngine's own data folder).
    WebEngineViewFactory(LocalServerAccess access, QString storageRoot);
    ~WebEngineViewFactory() override;
    WebEngineViewFactory(const WebEngineViewFactory&) = delete;
    WebEngineViewFactory& operator=(const WebEngineViewFactory&) = delete;

    // Views must be freed before the factory.
    std::unique_ptr<ui::IWebView> CreateWebView(const ui::WebViewOptions& options) override;

private:
    QWebEngineProfile* Profile(const ui::WebViewOptions& options);

    LocalServerAccess m_access;
    QString m_storageRoot;
    std::map<QString, std::unique_ptr<QWebEngineProfile>> m_profiles;
};

}  // namespace webview
