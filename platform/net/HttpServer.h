#pragma once
// A small HTTP server over cpp-httplib: one handler answers every request, on the
// server's own threads. It listens on one address (loopback by default) and serves
// plain http, or https with a certificate and key given as PEM text.

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace net {

// The server could not be set up: a refused certificate, no free port.
class EHttpServerError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EHttpServerError"); }
};

// The server could not listen because another socket holds its address and port.
class EHttpServerAddressInUse : public EHttpServerError {
public:
    using EHttpServerError::EHttpServerError;
    QString ClassName() const override { return QStringLiteral("EHttpServerAddressInUse"); }
};

struct HttpServerRequest {
    // One part of a multipart/form-data body.
    struct FilePart {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray content;
    };

    QByteArray method;                              // "GET", "POST", ...
    QString path;                                   // the path, percent-decoded
    QByteArray target;                              // path and query as sent
    QList<QPair<QString, QString>> query;           // decoded, in the order sent
    QList<QPair<QByteArray, QByteArray>> headers;   // as received
    QByteArray body;
    QList<FilePart> files;
    // The connection's socket while the handler runs; -1 when unknown.
    int socketDescriptor = -1;

    // The first value of the header (name compared ignoring case); empty when absent.
    QByteArray Header(const QByteArray& name) const;
    bool HasHeader(const QByteArray& name) const;
    // The first value of the query parameter; empty when absent.
    QString QueryValue(const QString& name) const;
    bool HasQuery(const QString& name) const;
    // True once the client has closed the connection (or it failed): nobody will read
    // the answer. A client that only sent more bytes is still there. Callable from any
    // thread while the handler runs; false when the socket is unknown.
    bool ClientGone() const;
};

struct HttpServerReply {
    int status = 200;
    QByteArray contentType = "text/plain";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

using HttpHandler = std::function<void(const HttpServerRequest&, HttpServerReply&)>;

// Bounds of a server that faces clients it does not control. The defaults are the
// library's own, with no cap on bodies and no overall deadline.
struct HttpServerLimits {
    // Bodies beyond it are refused (413) from their Content-Length, or as they arrive
    // when sent in chunks, and the connection closes; 0: no cap.
    qint64 maxBodyBytes = 0;
    // The request line, the headers and the body must all have arrived within this time,
    // counted from the connection's acceptance (the first request) or from the first byte
    // of the request (later ones on a kept-alive connection). A request head that misses
    // it ends the connection; a body that misses it is answered 408. 0: no deadline.
    int requestTimeoutMs = 0;
    int readTimeoutMs = 5000;     // one read that waits longer ends the connection
    int writeTimeoutMs = 5000;
    int keepAliveTimeoutSec = 1;  // an idle kept-alive connection closes after this
    int threadCount = 0;          // connection threads; 0: the library's default
    // A kept-alive connection ends after this many requests (its last answer says so).
    int maxRequestsPerConnection = 5;
    // The time a connection may spend waiting for and reading its requests (the idle time
    // before each, its head and its body), summed over all its requests; once it is used
    // up the connection ends (a body still arriving is answered 408). 0: no bound.
    int connectionReadTimeMs = 0;
    // The memory that requests with a body may take at once, summed over all of them:
    // each counts `bodyMemoryFactor` times its body from its head until its handler has
    // answered (the body goes then, before the answer is sent). A body of announced
    // length counts whole from its head: a request that would pass the bound is answered
    // 503 then, its body unread. A chunked body counts what has arrived, in steps of
    // 64 KiB (the first from its head): once it would pass the bound it is answered 503
    // and the rest is not read. 0: no bound.
    qint64 maxBodyMemoryBytes = 0;
    // What one body byte takes while its request is read and handled: the body itself and
    // what the handler builds from it (its text, a parsed document).
    int bodyMemoryFactor = 1;
};

// What the server makes of a request from its head (the request without its body),
// before any byte of the body is read.
struct HttpHeadDecision {
    // Set: the request is answered with it at once, its body unread, and the connection
    // closes.
    std::optional<HttpServerReply> answer;
    // The cap of its body, where below the server's (0: none of its own): a body beyond
    // it is refused as one beyond the server's cap (413), and that refusal carries
    // `refusalHeaders` besides.
    qint64 maxBodyBytes = 0;
    QList<QPair<QByteArray, QByteArray>> refusalHeaders;
};
using HttpHeadRule = std::function<HttpHeadDecision(const HttpServerRequest& head)>;

// Whatever the limits, a request head holds at most 64 KiB (up to and with the empty line
// that ends it) and no line of it (nor a chunk-size or trailer line of a chunked body)
// more than 16 KiB without its line end: a longer one ends the connection (a chunked
// body's with 400), so no line can grow the server's memory. The bounds hold however
// the head arrives, in one piece or byte by byte; a head within them is handled as any
// other. A body framed both by Content-Length and by Transfer-Encoding is refused (400)
// from its head. A reply that carries "Connection: close" closes the connection after
// it is sent.
//
// A plain-http connection holds a connection thread only while its complete request is
// handled: one thread reads the heads and bodies of all connections as their bytes
// arrive (a body straight into the buffer the handler gets), decides each request from
// its head (the head rule, the framing, the caps, the memory bound), answers a refused
// one itself at once, its body unread, and gives a request to a connection thread only
// once its body is complete. A client that sends its head or its body slowly, or keeps
// its connection idle, holds no thread, and the requests of others are answered beside
// it. At most 256 connections are read so at once; beyond that the one that has waited
// longest ends (one already refused or closing first, then one waiting for its head).
// A request body may not be compressed (Content-Encoding: 415), since its size after
// decoding could not be told from its head. "Expect: 100-continue" is answered once the
// head is accepted. A closing connection takes in, and drops, what the client still
// sends for half a second, so that the client reads the answer instead of a reset.
//
// The deadline, the head and line bounds, the memory bound, the connection bounds and
// the closing apply to plain http; a server with TLS (test servers only) applies the
// head rule and the caps on its connection threads and keeps the library's per-read
// time-outs.

class HttpServer {
public:
    explicit HttpServer(HttpHandler handler);
    ~HttpServer();  // stops the server
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves https with this certificate (chain, leaf first) and private key; call
    // before Listen. Raises EHttpServerError for text that is not a certificate and
    // a matching key.
    void UseTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem);
    // Applies to the next Listen.
    void SetLimits(const HttpServerLimits& limits);
    // Decides each request from its head, before its body is read; applies to the next
    // Listen. Called on the thread that reads the requests of all connections (with TLS,
    // on the connection's thread): it must answer at once (no waiting for other threads,
    // no blocking input or output).
    void SetHeadRule(HttpHeadRule rule);
    // Starts listening; port 0 picks a free port. Returns the port. Raises
    // EHttpServerAddressInUse when another socket holds the address and port, and
    // EHttpServerError when it cannot be bound for another reason (a port beyond 65535
    // included).
    int Listen(const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    int Port() const { return m_port; }
    // Stops listening and waits for the server's threads; a handler still running
    // finishes first.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
};

}  // namespace net
