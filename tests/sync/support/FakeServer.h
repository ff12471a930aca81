#pragma once
// An in-process fake of the program operator's server: the REST API under
// "/kve/v1/" on a loopback port (a free one chosen at run time unless one is given;
// http, or https with a test certificate), with
//  - a token per token request (user "auditor", password "secret"), checked with the
//    bearer value on every request that must carry them (401 otherwise), and an
//    optional expiry after a number of authorised calls;
//  - default answers per route from fixture data that tests may replace;
//  - scripted replies per route (status, body, content type, delay), used once each
//    in order before the default answer, and "fail the first k calls";
//  - a log of every request (method, path, query, headers, body).
// The default fixtures, in the forms the server sends: two value-list definitions,
// one mapping module, value-list items, a catalogue archive of three items (its
// search index and its class file), two programs (funding sources pricing those
// items, as an object for the first, Base64 of a zlib stream for the second), two
// assigned files, photos kept by name.

#include "platform/net/HttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <condition_variable>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>

namespace testsupport {

struct TestCertificate;

struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;  // waited before the answer (cut short when the server stops)
};

// One logged request; route is the path after "/kve/v1/".
struct LoggedRequest : net::HttpServerRequest {
    QString route;
};

class FakeServer {
public:
    static constexpr const char* UserName = "auditor";
    static constexpr const char* Password = "secret";
    static constexpr const char* UserID = "{5C3B1E7A-0D2F-4C8B-9A6E-1F2D3C4B5A69}";
    static constexpr const char* FullName = "Alex Auditor";

    // Starts listening on the port (0: a free one); with a certificate it serves
    // https. Raises net::EHttpServerError when the port cannot be bound.
    explicit FakeServer(const TestCertificate* tls = nullptr, int port = 0);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // The server address as a user types it ("http://127.0.0.1:<port>").
    QString Address() const;
    int Port() const { return m_port; }

    // Replies used once each, in order, before the route's default answer.
    void Script(const QByteArray& method, const QString& route, const ScriptedReply& reply);
    // The first `count` calls of the route answer `status` with an empty body.
    void FailFirst(const QByteArray& method, const QString& route, int count, int status);
    // After `calls` more authorised calls, every authorised call answers 401 until a
    // new token is requested.
    void ExpireTokenAfter(int calls);
    // Uploads of the file (its id in any form) to Files/PostOrPutFile and
    // Files/PutFailedFile answer `status` (with {"ID": id} for 409), `count` times
    // (-1: always); Accept ends it.
    void RefuseUpload(const QString& fileID, int status, int count = -1);
    void AcceptUploads();
    // Replaces the fixture body a GET route answers with.
    void SetFixture(const QString& route, const QByteArray& body);
    // A handler asked first for every authorised request that no scripted reply or
    // FailFirst answers: it fills the reply and returns true, or returns false to
    // leave the request to the default answers. It runs on a connection thread with
    // the server's lock held, so it must not call the server. (The fake server
    // program's fuller fixture answers the file, photo and upload routes this way.)
    using RouteHandler = std::function<bool(const LoggedRequest& request, net::HttpServerReply& reply)>;
    void SetRouteHandler(RouteHandler handler);
    // The object-graph text Files/File answers for the file id.
    void SetFileText(const QString& fileID, const QByteArray& text);
    // A photo Photos/Photo serves by its address ("portal://<name>").
    void SetPhoto(const QString& uri, const QByteArray& bytes);
    QByteArray Photo(const QString& uri) const;

    QString Token() const;
    QString Bearer() const;

    QList<LoggedRequest> Requests() const;
    QList<LoggedRequest> RequestsTo(const QByteArray& method, const QString& route) const;
    LoggedRequest Last() const;
    int Count() const;
    void ClearLog();

    // The catalogue archive's bytes: searchIndex.csv and the class file LED.csv of
    // three catalogue items.
    static QByteArray CatalogueZip();
    static QByteArray SearchIndexCsv();
    static QByteArray CatalogueClassCsv();
    // The funding sources both programs carry (the first as an object, the second as
    // Base64 of a zlib stream), in the server's form.
    static QByteArray FundingSources();

private:
    void Handle(const net::HttpServerRequest& request, net::HttpServerReply& reply);
    bool Authorised(const LoggedRequest& request);
    void Answer(const LoggedRequest& request, net::HttpServerReply& reply);
    void Wait(int ms);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QList<LoggedRequest> m_log;
    QMap<QString, QList<ScriptedReply>> m_scripts;  // key: "METHOD route"
    QMap<QString, QPair<int, int>> m_failFirst;     // key -> (count left, status)
    int m_expiresAfter = -1;
    int m_tokenCount = 0;
    QString m_token;
    QString m_bearer;
    QHash<QString, QByteArray> m_fixtures;
    QHash<QString, QByteArray> m_fileTexts;
    QHash<QString, QByteArray> m_photos;
    QHash<QString, QPair<int, int>> m_refusedUploads;  // file id (no braces, upper case) -> (status, count)
    RouteHandler m_routeHandler;
    int m_port = 0;
    std::unique_ptr<net::HttpServer> m_server;
};

}  // namespace testsupport
