#pragma once
// A synchronous REST client over libcurl: one request at a time, on the calling
// thread, over HTTP/1.1, with the reply kept as bytes.
//
//  - The request's address is the base address followed by the resource text as
//    written (it may already hold "?a=b"); query parameters are then appended with
//    "?" or "&", names and values percent-encoded.
//  - https only, except for loopback hosts (localhost, 127.0.0.0/8, ::1), where plain
//    http is allowed too. The peer's certificate and host name are always verified.
//    Redirects are not followed.
//  - The time-out applies to the connection and to every wait for data: a reply that
//    stalls for that long fails the request.
//  - A reply larger than the reply limit (the client's, or a request's own lower one)
//    fails the request instead of filling memory: refused from its announced length
//    before its body comes, else as it arrives, the transfer ended at the first bytes
//    beyond the limit.
//  - Header names and values are sent as given; line breaks or NUL in them are
//    refused, so that no value can add headers of its own.
// Every failure of the transport raises ERestError; its message never holds the
// request's address.

#include "platform/rtl/Exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace net {

// The request could not be sent or its reply not received: no connection, a
// refused certificate, a time-out, a reply over the limit, a refused address.
class ERestError : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERestError"); }
};

// The reply was longer than the limit of its request; the transfer was ended there.
class ERestReplyTooLarge : public ERestError {
public:
    explicit ERestReplyTooLarge(qint64 limit)
        : ERestError(QStringLiteral("The reply is larger than %1 bytes").arg(limit)), m_limit(limit) {}
    QString ClassName() const override { return QStringLiteral("ERestReplyTooLarge"); }
    qint64 Limit() const { return m_limit; }

private:
    qint64 m_limit;
};

enum class HttpMethod { Get, Post, Put, Delete };

// One file sent as the only part of a multipart/form-data body.
struct RestFilePart {
    QByteArray fieldName;    // the part's name ("file")
    QString filePath;        // the file sent; its base name is the part's file name
    QByteArray contentType;  // the part's content type ("application/zip")
};

struct RestRequest {
    HttpMethod method = HttpMethod::Get;
    QString resource;                                // relative to the base address, inserted as is
    QList<QPair<QString, QString>> query;            // appended, percent-encoded, in this order
    QList<QPair<QByteArray, QByteArray>> headers;    // sent as given
    std::optional<QByteArray> body;                  // a text body (with contentType)
    QByteArray contentType = "application/json";     // of the text body
    std::optional<RestFilePart> filePart;            // a multipart body instead of the text body
    qint64 maxReplyBytes = 0;                        // this reply's own limit, when below the client's (0: none)
};

struct RestResponse {
    int status = 0;
    QByteArray statusText;   // the reason phrase of the status line ("Internal Server Error")
    QByteArray contentType;  // the Content-Type header as sent, empty without one
    QByteArray raw;          // the body as received

    // The body as text: decoded by the character set the reply declares, else as
    // UTF-8 (JSON's encoding); never by a guessed character set.
    QString Text() const;
};

class RestClient {
public:
    static constexpr int DefaultTimeoutMs = 30000;
    static constexpr qint64 DefaultMaxReplyBytes = qint64(512) * 1024 * 1024;

    explicit RestClient(QString baseUrl);
    ~RestClient();
    RestClient(const RestClient&) = delete;
    RestClient& operator=(const RestClient&) = delete;

    const QString& BaseUrl() const { return m_baseUrl; }

    void SetTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : DefaultTimeoutMs; }
    int TimeoutMs() const { return m_timeoutMs; }
    void SetMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes > 0 ? bytes : DefaultMaxReplyBytes; }
    qint64 MaxReplyBytes() const { return m_maxReplyBytes; }
    // Certificates (PEM) trusted as issuers in addition to the system's, for a
    // server whose certificate a private authority issued.
    void SetTrustedCertificates(const QByteArray& pem) { m_trustedPem = pem; }

    // Sends the request and waits for the whole reply. Raises ERestError when the
    // transport fails (ERestReplyTooLarge for a reply over the limit); any HTTP
    // status is a reply.
    RestResponse Execute(const RestRequest& request);
    // From any thread: the request in flight is given up at once (its connection
    // closed, nothing more read) and every later one fails before it is sent, each
    // raising ERestError with kAbandonedText. For a job that must end now.
    void Abandon();
    bool Abandoned() const { return m_abandoned.load(std::memory_order_acquire); }
    static constexpr const char* kAbandonedText = "The request was abandoned";

private:
    struct Session;
    QString m_baseUrl;
    int m_timeoutMs = DefaultTimeoutMs;
    qint64 m_maxReplyBytes = DefaultMaxReplyBytes;
    QByteArray m_trustedPem;
    std::unique_ptr<Session> m_session;
    std::mutex m_sessionGuard;  // the session's creation against Abandon
    std::atomic<bool> m_abandoned{false};
};

// Percent-encodes every byte of the UTF-8 text except the unreserved characters
// A-Z a-z 0-9 - . _ ~, so the result is safe inside a path or a query.
QByteArray EncodeUrlComponent(const QString& text);

// True for "localhost" (any case), an IPv4 address in 127.0.0.0/8 and ::1 (with or
// without brackets).
bool IsLoopbackHost(const QString& host);

}  // namespace net
