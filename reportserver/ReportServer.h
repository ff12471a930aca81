#pragma once
// TReportRESTServer: the local HTTP server that feeds the report page of the proposal
// workspace and takes back what the page sends: the routes under "/report/*"
// (TRestfulReportComponent, ReportRoutes.h) and "/photos/*" (TRestPhotoServices,
// PhotoRoutes.h).
//
// It listens on the loopback interface only and answers only requests addressed to it
// (Host 127.0.0.1, localhost or [::1] with its port) from the report page (no Origin,
// Origin "null" of a page loaded from a file, or its own origin); anything else is
// refused with 403 before any route runs. Bodies are capped (413), each connection
// has read and write time-outs, and the connections share a bounded set of threads.
//
// Handlers run on the connection threads. They never touch entities there: every read
// and change of the open project file, the settings row and the store is handed to the
// main thread (TMainThreadHandOff) while the handler waits without holding any lock.
// Stopping releases the waiting handlers (503) first, so the main thread can stop the
// server at any time. An exception that leaves a handler is answered 500; locks are
// held by guards and released on the way out.

#include "reportserver/MainThreadHandOff.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace net {
class HttpServer;
struct HttpServerRequest;
struct HttpServerReply;
}  // namespace net
class TRESTServiceModel;

// What the server needs of the application object besides the application services
// (model/ApplicationServices.h), which give the current file, the settings row, the
// store, the hash update and the anchor save.
class IReportServerHost {
public:
    virtual ~IReportServerHost() = default;
    // The published model (currentRESTData), or null; called on any thread.
    virtual std::shared_ptr<TRESTServiceModel> currentRESTData() const = 0;
    // On the main thread: currentSignableDocument := the document's JSON, then the
    // document-received notification, returning when its handler has finished.
    virtual void SendSignableDocumentReceived(const QString& documentJson) = 0;
};

// ---- requests, answers and routes -------------------------------------------------

struct TReportRequest {
    QByteArray method;
    QHash<QString, QString> params;  // path parameters, percent-decoded once
    QByteArray body;
    QString Param(const QString& name) const { return params.value(name); }
    // A body is present when it holds at least one byte.
    bool HasBody() const { return !body.isEmpty(); }
};

struct TReportAnswer {
    int status = 200;
    QByteArray mediaType;  // empty: the server's default for the method
    bool charset = false;  // "; charset=UTF-8" after the media type
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The cross-origin headers in their order; Allow-Headers only when asked.
    void SetCors(const QByteArray& methods, bool allowHeaders = true);
    void ClearCors();
    void AddHeader(const QByteArray& name, const QByteArray& value) { headers.append(qMakePair(name, value)); }
    void NoStore() { AddHeader("Cache-Control", "no-store"); }
    void SetJson(const QString& text) { body = text.toUtf8(); }
};

using TRouteHandler = std::function<void(const TReportRequest&, TReportAnswer&)>;

struct TReportRoute {
    QByteArray method;
    QString path;  // "/report/additionalCostItems/{id}": a "{name}" segment matches one segment
    bool consumesJson = false;
    bool producesJson = false;
    TRouteHandler handler;
};

// A route of the given method and path; consumes and produces tell whether it takes
// and answers JSON.
inline TReportRoute Route(const char* method, const char* path, bool consumes, bool produces, TRouteHandler handler) {
    return TReportRoute{method, QString::fromLatin1(path), consumes, produces, std::move(handler)};
}

// The methods a CORS answer allows on routes that take every method.
inline const QByteArray kAllMethods = "POST, GET, OPTIONS, PUT, DELETE";

// Matches a request to a route by method, path and media types.
class TReportRouter {
public:
    enum class TMatch { Found, MethodNotAllowed, NotFound };

    void Add(TReportRoute route);
    // `segments` are the path's segments, each percent-decoded once. Consumes: the
    // Content-Type without parameters is exactly "application/json". Produces: the
    // Accept header contains "application/json" or "*/*".
    TMatch Find(const QByteArray& method, const QStringList& segments, const QByteArray& contentType,
                const QByteArray& accept, const TReportRoute*& route, QHash<QString, QString>& params) const;
    const std::vector<TReportRoute>& Routes() const { return m_routes; }

private:
    std::vector<TReportRoute> m_routes;
};

// ---- the server --------------------------------------------------------------------

class TReportRESTServer {
public:
    static constexpr int kDefaultPort = 31500;

    struct TLimits {
        qint64 maxBodyBytes = 64 * 1024 * 1024;
        int maxPages = 200;             // pages of one POST /photos/photo or /photos/pdf
        int readTimeoutMs = 5000;
        int writeTimeoutMs = 5000;
        int threadCount = 16;
    };

    // Creates the server for the port (0: a free port chosen at start) with its routes;
    // it does not listen yet. `host` is not owned and must outlive the server.
    explicit TReportRESTServer(IReportServerHost* host, int port = kDefaultPort);
    TReportRESTServer(IReportServerHost* host, int port, const TLimits& limits);
    ~TReportRESTServer();
    TReportRESTServer(const TReportRESTServer&) = delete;
    TReportRESTServer& operator=(const TReportRESTServer&) = delete;

    // Starts listening on 127.0.0.1 when not running; raises net::EHttpServerError
    // when the port cannot be bound (the server stays, not running).
    void StartServer();
    // Stops when running: waiting handlers are released (503), the port is freed.
    void StopServer();
    bool IsRunning() const { return m_running; }
    // The port listened on (after StartServer), else the configured one.
    int Port() const;

    const TLimits& Limits() const { return m_limits; }
    IReportServerHost* Host() const { return m_host; }
    // Runs `fn` on the main thread and waits; false when the server is stopping (the
    // handler answers 503 through EServerStopping).
    void OnMainThread(const std::function<void()>& fn);
    const TReportRouter& Router() const { return m_router; }

    // Answers one request as the server does (also used by the tests without sockets).
    void Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply);

private:
    bool IsOwnHost(const QByteArray& host) const;
    bool IsAllowedOrigin(const QByteArray& origin) const;

    IReportServerHost* m_host;
    int m_port;
    TLimits m_limits;
    TReportRouter m_router;
    TMainThreadHandOff m_handOff;
    std::unique_ptr<net::HttpServer> m_server;
    // The port listened on, read by the connection threads (0 while not listening: a
    // request that arrives before StartServer has returned is refused).
    std::atomic<int> m_listenPort{0};
    bool m_running = false;
};

// Thrown by OnMainThread when the server is stopping: answered 503.
struct EServerStopping {};

// ---- helpers shared by the route components ----------------------------------------

namespace reportserver {

// The NaN replacement of the JSON writer's output: ":NAN", then ":INF", then ":-INF"
// become ":null", only outside string literals, so user text is never changed.
QString ReplaceNonFiniteNumbers(const QString& json);
// A JSON string literal: quotes, backslashes and characters below 32 or above 127
// written as escapes.
QString JsonStringLiteral(const QString& text);
// CR and LF of a value from outside written as "\r" and "\n" for a log line.
QString LogSafe(const QString& text);
// The path of a name from outside inside `folder`: one "mobile://" or "portal://"
// prefix removed, then a plain file name (not empty, no "/", "\", ":" or NUL, not "."
// or "..") that still lies directly inside the folder after canonicalisation. Empty
// when the name is refused.
QString PlainFilePath(const QString& folder, const QString& name);
// A fresh photo-folder file name: 32 upper-case hexadecimal digits and the extension.
QString NewDocumentFileName(const QString& extension);

}  // namespace reportserver
