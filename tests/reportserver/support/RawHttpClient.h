#pragma once
// A raw HTTP/1.1 client for the report server tests: the request goes out byte for
// byte as written (any Host, Origin or target, a body of any size, a request left
// half sent), and the answer comes back with its status, its headers in the order
// sent and its body.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

struct RawHttpAnswer {
    int status = 0;  // 0: no answer (connection closed or timed out)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray raw;  // the answer as received: status line, headers and body
    QByteArray Header(const QByteArray& name) const;
    // "Name: value" of the headers the server's routes set (content type, cache and
    // cross-origin headers), sorted by name.
    QStringList RouteHeaders() const;
};

// Sends `request` to 127.0.0.1:port and reads the answer until the server closes the
// connection or `timeoutMs` passes. `pauseAfterBytes` > 0 sends that many bytes, then
// waits `pauseMs` before the rest (a slow client).
RawHttpAnswer SendRaw(int port, const QByteArray& request, int timeoutMs = 10000, int pauseAfterBytes = 0,
                      int pauseMs = 0);

// Sends `head`, then `drip` every `intervalMs`, until the server answers or closes the
// connection or `totalMs` passes (a client too slow to finish its request).
RawHttpAnswer SendDripping(int port, const QByteArray& head, const QByteArray& drip, int intervalMs, int totalMs);

// Sends `head`, then chunks of a chunked body of `chunkSize` bytes each, until the server
// answers or `maxBytes` have gone out; `sample` runs after each chunk. The answer is
// read as soon as it starts to arrive.
RawHttpAnswer SendChunksUntilAnswered(int port, const QByteArray& head, int chunkSize, qint64 maxBytes,
                                      const std::function<void()>& sample);

// Sends `head`, then the body that `next` gives piece by piece (an empty piece ends it),
// each piece as a chunk of its own when `chunked` (then the last chunk), until the
// server answers or closes the connection; then reads the answer for up to `timeoutMs`.
RawHttpAnswer SendBodyUntilAnswered(int port, const QByteArray& head, const std::function<QByteArray()>& next,
                                    bool chunked, int timeoutMs);

// Sends `request` up to `count` times on one kept-alive connection, the bytes of each
// spread evenly over `spreadMs`, reading each answer before the next request; stops when
// the server closes the connection or gives no answer. The first answer, with `raw`
// holding every answer received.
RawHttpAnswer SendKeptAliveSlowly(int port, const QByteArray& request, int count, int spreadMs);

// A request with Host 127.0.0.1:port and "Connection: close", the extra header lines
// ("Name: value") and a Content-Length when there is a body.
QByteArray BuildRequest(int port, const QByteArray& method, const QByteArray& target, const QList<QByteArray>& headers,
                        const QByteArray& body, bool withHost = true);
