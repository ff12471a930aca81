#pragma once
// TReportRESTServer: the local HTTP server that feeds the report page of the proposal
// workspace and takes back what the page sends: the routes under "/report/*"
// (TRestfulReportComponent, ReportRoutes.h) and "/photos/*" (TRestPhotoServices,
// PhotoRoutes.h).
//
// It listens on the loopback interface only and answers only requests addressed to it
// (Host 127.0.0.1, localhost or [::1] with its port) from this device's own tools (no
// Origin), from its own origin, or from the report page: a page loaded from a file
// sends Origin "null", as does a sandboxed frame or a data: page of any web site, so
// such a request must also carry the secret drawn at each start (PageSecret), which the
// application's web view adds to every request it sends here, below the page. Its
// preflights (OPTIONS) pass without it and list it among the allowed headers; a
// preflight carries no body (one announced is refused with 400). A request that a
// browser marks as sent for another site (Sec-Fetch-Site "cross-site" or "same-site":
// an image or script of another site's page, sent without Origin) must carry the
// secret too, with or without Origin, unless it is such a preflight: so the report
// page's requests pass (its page from a file is another site to the server), and
// navigations, frames and windows it opens here, which get no secret, are refused.
// Requests not so marked (none: this device's tools; "same-origin"; "none": an address
// the user typed) pass as before. A request with more than one Host or Origin header is
// refused with 400. Anything else is refused with 403 before any route runs.
//
// These checks, and the route's match (404, 405), are made on the request's head alone
// (HeadDecision, the same code that Handle runs): a refused request is answered at once,
// before a byte of its body is read, and its connection closes. Bodies are capped (413),
// from their Content-Length or, chunked, as they arrive: by the server, and tighter by
// each route that stores what it is sent into the open project. Requests with a body
// take at most TLimits::maxBodyMemoryBytes at once, each counted at kBodyMemoryFactor
// times its body; one beyond it is answered 503 from its head. The request line, headers
// and body must arrive within an overall deadline, and a kept-alive connection has the
// same time in all for waiting for and reading its requests; a connection holds no
// thread while its head or body arrives, and the connections share a bounded set of
// threads for their complete requests.
//
// Handlers run on the connection threads. They never touch entities there: every read
// and change of the open project file, the settings row and the store is handed to the
// main thread (TMainThreadHandOff) while the handler waits without holding any lock.
// At most a few requests wait for the main thread at once, each for a limited time,
// and the work of a client that has gone is dropped before it runs; the others are
// answered 503, so routes that need no main thread keep answering however slow it is.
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
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace net {
class HttpServer;
struct HttpServerRequest;
struct HttpServerReply;
struct HttpHeadDecision;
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
    QString path;                    // as sent, without the query
    QHash<QString, QString> params;  // path parameters, percent-decoded once
    QByteArray body;
    // True once the client has gone (nobody will read the answer); empty: never.
    std::function<bool()> clientGone;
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
    // The cross-origin headers of a preflight answer: its allowed headers also name the
    // secret header that the application's web view adds.
    void SetPreflightCors(const QByteArray& methods);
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
    // The largest body the route takes, below the server's cap (413 beyond, refused as
    // it arrives); 0: the server's cap.
    qint64 maxBodyBytes = 0;
    // The method list of the cross-origin headers that the refusal of a body beyond the
    // cap carries; empty: none.
    QByteArray refusalCorsMethods;
};

// A route of the given method and path; consumes and produces tell whether it takes
// and answers JSON.
inline TReportRoute Route(const char* method, const char* path, bool consumes, bool produces, TRouteHandler handler) {
    return TReportRoute{method, QString::fromLatin1(path), consumes, produces, std::move(handler), 0, {}};
}
// The route with a cap of its own on its body.
inline TReportRoute WithBodyCap(TReportRoute route, qint64 maxBytes, QByteArray refusalCorsMethods = {}) {
    route.maxBodyBytes = maxBytes;
    route.refusalCorsMethods = std::move(refusalCorsMethods);
    return route;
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

namespace reportserver {

// Log lines bounded in number: at most `lines` in each window of `windowMs`; the lines
// beyond them are not made, only counted, and the count is logged when the next window
// begins or on Flush. Callable from any thread.
class TRefusalLog {
public:
    TRefusalLog(int lines, int windowMs) : m_lines(lines), m_window(windowMs) {}
    // Logs the line `text` makes (ltInfo), or counts it.
    void Add(const std::function<QString()>& text);
    // Logs the count of the lines not logged so far, if any.
    void Flush();

private:
    // With m_mutex held: the count of the window that passed, if any, and a new window.
    QString TakeCount(std::chrono::steady_clock::time_point now);

    std::mutex m_mutex;
    const int m_lines;
    const std::chrono::milliseconds m_window;
    std::chrono::steady_clock::time_point m_windowStart{};
    int m_logged = 0;
    qint64 m_counted = 0;
};

}  // namespace reportserver

// ---- the server --------------------------------------------------------------------

class TReportRESTServer {
public:
    static constexpr int kDefaultPort = 31500;
    // The request header that carries the secret of this start.
    static inline const QByteArray kPageSecretHeader = "X-Report-Secret";

    struct TLimits {
        qint64 maxBodyBytes = 64 * 1024 * 1024;  // announced or chunked; 413 beyond
        int maxPages = 200;                      // pages of one POST /photos/photo or /photos/pdf
        int requestTimeoutMs = 5000;  // request line, headers and body all within it
        // A kept-alive connection's time for waiting for and reading its requests (the idle
        // time before each, heads and bodies), in all: a client that spreads its requests
        // out is cut off within it.
        int connectionReadTimeMs = 5000;
        int writeTimeoutMs = 5000;
        int threadCount = 16;
        int handOffTimeoutMs = 10000;  // the longest wait for the main thread to take a request's work
        // Requests waiting for or working on the main thread at once: as many as a browser
        // sends to one server at a time (6), 10 of the 16 threads stay for the others.
        int maxMainThreadWaiters = 6;
        // The memory that requests with a body take at once, each counted at
        // kBodyMemoryFactor times its body (announced, or what has arrived of a chunked
        // one) from its head until its route has answered: enough for one body at the
        // cap.
        qint64 maxBodyMemoryBytes = 320 * 1024 * 1024;
        // The log lines of requests refused from their head: at most this many in each
        // window of this time, the others counted and their number logged once the
        // window has passed (or the server stops), so that a flood of refused requests
        // neither fills the log nor keeps the thread that reads the heads writing it.
        int refusalLogLines = 20;
        int refusalLogWindowMs = 10000;
    };
    // What one body byte takes while its route reads it: the body (1), its text in
    // UTF-16 (2) and the strings of the parsed document (2), as the PDF and page routes
    // read theirs.
    static constexpr int kBodyMemoryFactor = 5;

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

    // The secret of this start (64 hexadecimal digits, drawn from the system's secure
    // random source by StartServer): the application's web view adds it to every
    // request it sends to this server, as the header kPageSecretHeader. Never log or
    // show it. Empty before the first start.
    QByteArray PageSecret() const { return m_secret; }

    const TLimits& Limits() const { return m_limits; }
    IReportServerHost* Host() const { return m_host; }
    // Runs `fn` on the main thread for the request and waits. Raises EServiceUnavailable
    // (answered 503) without running it when the server is stopping, when too many
    // requests wait for the main thread already, when the main thread has not taken it
    // in time, or when the request's client has gone.
    void OnMainThread(const TReportRequest& request, const std::function<void()>& fn);
    const TReportRouter& Router() const { return m_router; }

    // Answers one request as the server does (also used by the tests without sockets).
    void Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply);
    // What the server makes of a request from its head, before its body is read: the
    // refusal of a request for another host, from a foreign origin, without the secret,
    // or matching no route; else the cap of its body and the headers of its refusal (the
    // route's own cap where it has one).
    net::HttpHeadDecision HeadDecision(const net::HttpServerRequest& head) const;

private:
    // What a request's head makes of it: refused (the answer is set), a preflight that
    // the server answers itself (the answer is set), or a route's.
    struct TAdmission {
        enum class TKind { Refused, Preflight, Routed } kind = TKind::Refused;
        const TReportRoute* route = nullptr;
        QHash<QString, QString> params;
        QByteArray path;  // as sent, without the query
    };
    TAdmission Admit(const net::HttpServerRequest& request, net::HttpServerReply& reply) const;
    // Answers a cross-origin preflight for a route that declares none (true when it did).
    bool AnswerPreflight(const net::HttpServerRequest& request, const QStringList& segments,
                         net::HttpServerReply& reply) const;
    bool IsOwnHost(const QByteArray& host) const;
    bool IsAllowedOrigin(const net::HttpServerRequest& request) const;
    bool CarriesSecret(const net::HttpServerRequest& request) const;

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
    // Drawn before the connection threads start, read by them while they run.
    QByteArray m_secret;
    // The log lines of requests refused from their head.
    mutable reportserver::TRefusalLog m_refusals;
};

// Thrown by OnMainThread when the main thread cannot take the request's work: answered
// 503.
struct EServiceUnavailable {};

// ---- helpers shared by the route components ----------------------------------------

namespace reportserver {

// The NaN replacement of the JSON writer's output: ":NAN", then ":INF", then ":-INF"
// become ":null", only outside string literals, so user text is never changed.
QString ReplaceNonFiniteNumbers(const QString& json);
// The same for UTF-8 text (the tokens and quotes are single bytes there).
QByteArray ReplaceNonFiniteNumbers(const QByteArray& json);
// A JSON string literal: quotes, backslashes and characters below 32 or above 127
// written as escapes.
QString JsonStringLiteral(const QString& text);
// CR and LF of a value from outside written as "\r" and "\n" for a log line.
QString LogSafe(const QString& text);
// The path of a name from outside inside `folder`: one "mobile://" or "portal://"
// prefix removed, then a plain file name (not empty, no "/", "\", ":" or NUL, not "."
// or "..", at most 255 bytes in UTF-8) that still lies directly inside the folder
// after canonicalisation. Empty when the name is refused.
QString PlainFilePath(const QString& folder, const QString& name);

}  // namespace reportserver
