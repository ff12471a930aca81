#pragma once
// The web views of the program: QtWebEngine views (QWebEngineView) as native children
// of the window, behind ui::WebBrowser. Views of one cache folder name share one
// profile, whose cache and storage lie in that folder. Pages loaded from files may read
// files and reach other addresses (the report server on the loopback interface).
//
// Every request that a page loaded from a file sends to the local server (http, a
// loopback host, the server's port) carries the server's secret of this start in a
// header, added below the page by a request interceptor: the page cannot read or
// change it, and a page of any other origin (a web site the view was led to, a frame
// of one) neither gets it nor can learn it. Main thread only.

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
// its sandbox then).
void PrepareWebEngine();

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

    class Interceptor;

private:
    QWebEngineProfile* Profile(const ui::WebViewOptions& options);

    LocalServerAccess m_access;
    QString m_storageRoot;
    std::unique_ptr<Interceptor> m_interceptor;
    std::map<QString, std::unique_ptr<QWebEngineProfile>> m_profiles;
};

}  // namespace webview
