// The REST client against servers on the loopback address: what goes on the wire,
// what comes back, time-outs, reply limits, refused addresses and headers, and TLS
// against a peer whose certificate the test's own authority issued.

#include "platform/net/HttpServer.h"
#include "platform/net/RestClient.h"
#include "tests/platform/net/support/StreamingPeer.h"
#include "tests/platform/net/support/TestCertificates.h"
#include "tests/support/BoundedWait.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using namespace net;

// A server that records each request and answers with what the test set.
class EchoServer {
public:
    // The handler stores the request before it waits out any delay, so Last and Count already know
    // a request whose reply is still held back.
    explicit EchoServer(const testsupport::TestCertificate* tls = nullptr)
        : m_server([this](const HttpServerRequest& request, HttpServerReply& reply) {
              {
                  std::lock_guard lock(m_mutex);
                  m_requests.append(request);
              }
              // The reply is copied without the lock, so a test changes it through Reply() only
              // while no request is running.
              reply = m_reply;
              if (m_delayMs > 0) {
                  std::unique_lock lock(m_mutex);
                  // The wait releases the mutex, so Last and Count stay usable during the delay,
                  // and the destructor's m_stopping ends it early: a delay of 3000 ms does not
                  // hold up the end of a test whose client left after 200 ms.
                  m_wake.wait_for(lock, std::chrono::milliseconds(m_delayMs), [this] { return m_stopping; });
              }
          }) {
        // TLS has to be set up before Listen, so that no connection is taken without it.
        if (tls) m_server.UseTls(tls->certificatePem, tls->privateKeyPem);
        m_server.Listen();
    }
    ~EchoServer() {
        {
            // The flag is set under the mutex: otherwise a handler that had just found it false
            // could miss the notification and sleep for its full delay. Stop comes last, once a
            // waiting handler has been released.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_server.Stop();
    }
    // The base path ends in a slash and the resource is written without one, so "Things/Thing"
    // arrives as /base/Things/Thing. The host can be changed to "localhost" to have the
    // certificate checked by name instead of by address.
    QString Url(const char* scheme = "http", const char* host = "127.0.0.1") const {
        return QStringLiteral("%1://%2:%3/base/").arg(QLatin1String(scheme), QLatin1String(host)).arg(m_server.Port());
    }
    // Returns a copy made under the lock. With no request recorded it is an empty one, so a test's
    // comparisons fail instead of reading past an empty list.
    HttpServerRequest Last() const {
        std::lock_guard lock(m_mutex);
        return m_requests.isEmpty() ? HttpServerRequest{} : m_requests.last();
    }
    int Count() const {
        std::lock_guard lock(m_mutex);
        return int(m_requests.size());
    }
    HttpServerReply& Reply() { return m_reply; }
    void SetDelayMs(int ms) { m_delayMs = ms; }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    QList<HttpServerRequest> m_requests;
    HttpServerReply m_reply;
    // Atomic because the handler reads it outside the lock.
    std::atomic<int> m_delayMs{0};
    // Declared last, so it is built after everything its handler uses and destroyed before it.
    HttpServer m_server;
};

// A peer on a plain socket that reads one request and answers with scripted bytes
// (or nothing), then closes: status lines and failures no HTTP server library writes.
class RawPeer : public testsupport::StreamingPeer {
public:
    // The first call hands over the whole answer and leaves an empty array behind; the empty array
    // of the next call ends the reply. With an empty answer the first call already does so, and
    // the connection closes without a byte.
    explicit RawPeer(QByteArray answer)
        : StreamingPeer([answer = std::move(answer)]() mutable -> QByteArray { return std::exchange(answer, QByteArray()); }) {}
};

// A peer that answers 200 with a body of `total` bytes, made as it is sent, its length
// announced or not (then the closed connection ends it).
class BodyPeer : public testsupport::StreamingPeer {
public:
    // The source keeps its own state: first the head, then blocks of at most 64 KiB. A total of
    // 102407 bytes goes out as 65536 and then 36871. The state is used up by one reply, so each
    // request that wants a full reply needs a new peer.
    BodyPeer(qint64 total, bool announced)
        : StreamingPeer([total, announced, head = true, left = total]() mutable -> QByteArray {
              if (head) {
                  head = false;
                  QByteArray text = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                  text += announced ? "Content-Length: " + QByteArray::number(total) + "\r\n"
                                    : QByteArray("Connection: close\r\n");
                  return text + "\r\n";
              }
              // Once nothing is left, n is 0 and the empty array ends the body.
              const qint64 n = std::min<qint64>(64 * 1024, left);
              left -= n;
              return QByteArray(n, 'x');
          }) {}
};

// Leaves query, headers, body, file part and reply limit at their defaults, for the tests to fill
// in where they matter.
RestRequest Request(HttpMethod method, const QString& resource) {
    RestRequest request;
    request.method = method;
    request.resource = resource;
    return request;
}

TEST(RestClientTest, SendsMethodAddressQueryHeadersAndBody) {
    EchoServer server;
    struct Case {
        HttpMethod method;
        const char* verb;
        bool withBody;
    } cases[] = {
        {HttpMethod::Get, "GET", false},
        {HttpMethod::Post, "POST", true},
        {HttpMethod::Put, "PUT", true},
        {HttpMethod::Delete, "DELETE", false},
    };
    RestClient client(server.Url());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        // The resource brings a query that is already encoded; encoding it a second time would
        // turn a%20b into a%2520b.
        RestRequest request = Request(c.method, QStringLiteral("Things/Thing?fixed=a%20b"));
        // Characters such as &, = and # would split or cut off the query if they went out
        // unencoded, and ü shows that the encoding works on UTF-8 bytes: it becomes %C3%BC.
        request.query = {{QStringLiteral("accessToken"), QStringLiteral("t&k=#%/ü")}, {QStringLiteral("id"), QStringLiteral("7")}};
        request.headers = {{"Authorization", "Bearer abc"}};
        if (c.withBody) request.body = QByteArray(R"({"a":"ü"})");
        client.Execute(request);
        const HttpServerRequest seen = server.Last();
        EXPECT_EQ(seen.method, QByteArray(c.verb));
        EXPECT_EQ(seen.path, QStringLiteral("/base/Things/Thing"));
        // The resource's own query stays as written; parameters follow, encoded.
        EXPECT_EQ(seen.target, QByteArray("/base/Things/Thing?fixed=a%20b&accessToken=t%26k%3D%23%25%2F%C3%BC&id=7"));
        // Decoding on the server's side gives back the original value, so the encoding loses
        // nothing.
        EXPECT_EQ(seen.QueryValue(QStringLiteral("accessToken")), QStringLiteral("t&k=#%/ü"));
        EXPECT_EQ(seen.Header("Authorization"), QByteArray("Bearer abc"));
        // With an Expect header a client may hold back the body until the server sends an interim
        // answer; the client must not ask for that, with a body or without.
        EXPECT_FALSE(seen.HasHeader("Expect"));
        if (c.withBody) {
            EXPECT_EQ(seen.body, QByteArray(R"({"a":"ü"})"));
            // The test sets no content type, so this one is the client's own default for a body.
            EXPECT_EQ(seen.Header("Content-Type"), QByteArray("application/json"));
        } else {
            EXPECT_TRUE(seen.body.isEmpty());
        }
    }
}

TEST(RestClientTest, KeepsStatusReasonContentTypeAndBytes) {
    EchoServer server;
    // The byte E9 is é in ISO-8859-1 but is not valid UTF-8 by itself. Text() therefore gets it
    // right only by following the declared charset, while raw must keep the single byte.
    server.Reply() = {404, "application/json; charset=ISO-8859-1", QByteArray("{\"n\":\"\xE9\"}"), {}};
    RestClient client(server.Url());
    const RestResponse reply = client.Execute(Request(HttpMethod::Get, QStringLiteral("x")));
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.statusText, QByteArray("Not Found"));
    EXPECT_EQ(reply.contentType, QByteArray("application/json; charset=ISO-8859-1"));
    EXPECT_EQ(reply.raw, QByteArray("{\"n\":\"\xE9\"}"));
    EXPECT_EQ(reply.Text(), QStringLiteral("{\"n\":\"é\"}"));
}

// Needs no server: the reply is filled in by hand, and Text() works from raw and contentType
// alone. The bytes C3 A9 are é in UTF-8 and would be two characters in ISO-8859-1.
TEST(RestClientTest, TextWithoutDeclaredCharsetIsUtf8) {
    RestResponse reply;
    reply.raw = QByteArray("caf\xC3\xA9");
    reply.contentType = "application/octet-stream";
    EXPECT_EQ(reply.Text(), QStringLiteral("café"));
    // The charset may stand in quotes, which are not part of its name.
    reply.contentType = "text/plain; charset=\"utf-8\"";
    EXPECT_EQ(reply.Text(), QStringLiteral("café"));
}

TEST(RestClientTest, ReasonPhraseComesFromTheStatusLine) {
    // The usual phrase for 500 is "Internal Server Error", so a client that looked the phrase up
    // by number would fail here.
    RawPeer peer("HTTP/1.1 500 Controller Went Away\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
    RestClient client(peer.Url());
    const RestResponse reply = client.Execute(Request(HttpMethod::Get, QStringLiteral("x")));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.statusText, QByteArray("Controller Went Away"));
    EXPECT_EQ(reply.raw, QByteArray("no"));
}

TEST(RestClientTest, TransportFailuresRaise) {
    // The three answers fail at different points: before a status line, within the body (5 of the
    // 100 announced bytes arrive) and at the status line itself. A shortened body must raise, not
    // come back as a complete reply.
    struct Case {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"closed without reply", QByteArray()},
        {"truncated body", QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":")},
        {"not HTTP", QByteArray("SSH-2.0-OpenSSH\r\n\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own peer, as a peer gives its answer once.
        RawPeer peer(c.answer);
        RestClient client(peer.Url());
        EXPECT_THROW(client.Execute(Request(HttpMethod::Get, QStringLiteral("x"))), ERestError);
    }
}

TEST(RestClientTest, ConnectionRefusedRaises) {
    int port = 0;
    {
        // The server lives just long enough to get a port from the system; when the scope ends it
        // stops, and nothing listens on that port any more.
        EchoServer closed;
        port = QUrl(closed.Url()).port();
    }
    RestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    try {
        client.Execute(Request(HttpMethod::Get, QStringLiteral("x")));
        FAIL() << "no error";
    } catch (const ERestError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST(RestClientTest, StalledReplyTimesOut) {
    EchoServer server;
    // The delay lies above the 2500 ms checked at the end and the time-out far below: a client
    // that waited for the reply would need 3000 ms and fail the check.
    server.SetDelayMs(3000);
    RestClient client(server.Url());
    client.SetTimeoutMs(200);
    const auto start = std::chrono::steady_clock::now();
    try {
        client.Execute(Request(HttpMethod::Get, QStringLiteral("slow?accessToken=secret")));
        FAIL() << "no time-out";
    } catch (const ERestError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The request timed out: no reply within 200 ms"));
        // The query carries a token, and the error text must not repeat it.
        EXPECT_FALSE(e.Message().contains(QStringLiteral("secret")));
    }
    // Taken before the server is destroyed, so its shutdown does not count.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

// A peer that reads one request and never answers; it tells when it holds the request
// and when the client has closed the connection. Hangup closes the connection from its
// side (a test's way to let a client go that did not give up).
class SilentPeer {
public:
    // ListenOnLoopback sets m_port, from which Url is made. The thread starts in the body, when
    // the other members exist.
    SilentPeer() : m_listener(testsupport::ListenOnLoopback(m_port)) {
        m_thread = testsupport::TestThread("the silent peer", [this] {
            const int connection = accept(m_listener, nullptr, nullptr);
            // accept fails when the destructor shuts the listener down before a client came; the
            // thread then just ends.
            if (connection < 0) return;
            m_connection = connection;
            ++connections;
            QByteArray request;
            char buffer[4096];
            // n starts positive and stays so when the blank line ends the head. It drops to 0 or
            // below only when the connection ended or failed, and then the draining loop further
            // down is skipped.
            ssize_t n = 1;
            while (!request.contains("\r\n\r\n") && (n = recv(connection, buffer, sizeof buffer, 0)) > 0) request.append(buffer, n);
            // A promise can be set only once, which fits a thread that serves a single connection.
            // It is set even if the client left before its head was complete, so that a waiting
            // test goes on.
            held.set_value();
            while (n > 0) n = recv(connection, buffer, sizeof buffer, 0);  // until the client closes
            closed = true;
            close(connection);
        });
    }
    // Shutting the listener down releases a thread still waiting in accept, and the Hangup given
    // to Join releases one waiting in recv for a client that has not closed.
    ~SilentPeer() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_thread.Join([this] { Hangup(); });
    }
    // Does nothing until a connection was accepted. It shuts the connection down without closing
    // it: recv in the thread then returns, and the thread closes the descriptor itself.
    void Hangup() {
        if (const int connection = m_connection.load(); connection >= 0) shutdown(connection, SHUT_RDWR);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    std::promise<void> held;
    std::atomic<bool> closed{false};
    std::atomic<int> connections{0};

private:
    int m_port = 0;  // before the listener, which sets it
    int m_listener = -1;
    // Written by the peer's thread and read by Hangup on another; -1 means that no connection was
    // accepted yet.
    std::atomic<int> m_connection{-1};
    testsupport::TestThread m_thread;
};

// Abandon, from another thread, gives up a request the server never answers (the
// time-out far off): the connection is closed and the request raises at once; every
// later request of the client raises before it is sent.
TEST(RestClientTest, AnAbandonedRequestRaisesAtOnceAndSoDoesEveryLaterOne) {
    SilentPeer peer;
    RestClient client(peer.Url());
    // An hour, so a request that ends during the test did not end by its time-out.
    client.SetTimeoutMs(3600000);
    // Written by the sender's thread and read only after Join, so it needs no lock.
    QString message;
    testsupport::TestThread sender("the request the server holds", [&] {
        try {
            client.Execute(Request(HttpMethod::Get, QStringLiteral("held")));
        } catch (const ERestError& e) {
            message = e.Message();
        }
    });
    // Waits until the request has reached the peer, so that Abandon meets a request under way and
    // not one still to be started.
    ASSERT_TRUE(testsupport::ReadyWithin(peer.held.get_future(), "the peer to hold the request"));
    EXPECT_FALSE(client.Abandoned());
    client.Abandon();
    // A request that did not raise is let go by the peer hanging up (and then raises
    // for the broken connection).
    sender.Join([&] { peer.Hangup(); });
    // The exact text tells the two endings apart: a request released only by the hang-up would
    // raise with a different message.
    EXPECT_EQ(message, QLatin1String(RestClient::kAbandonedText));
    EXPECT_TRUE(client.Abandoned());
    // The peer may notice the closed connection a little after the request raised, so the flag is
    // waited for instead of read once.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return peer.closed.load(); }));

    // Giving up is final for this client: the next request raises with the same text.
    try {
        client.Execute(Request(HttpMethod::Get, QStringLiteral("later")));
        FAIL() << "no error";
    } catch (const ERestError& e) {
        EXPECT_EQ(e.Message(), QLatin1String(RestClient::kAbandonedText));
    }
    EXPECT_EQ(peer.connections.load(), 1);
}

TEST(RestClientTest, ReplyOverTheLimitRaises) {
    EchoServer server;
    server.Reply().body = QByteArray(64 * 1024, 'x');
    RestClient client(server.Url());
    client.SetMaxReplyBytes(1000);
    EXPECT_THROW(client.Execute(Request(HttpMethod::Get, QStringLiteral("big"))), ERestError);
    // A limit equal to the body's size lets it through, and the client still works after the
    // refused reply.
    client.SetMaxReplyBytes(64 * 1024);
    EXPECT_EQ(client.Execute(Request(HttpMethod::Get, QStringLiteral("big"))).raw.size(), 64 * 1024);
}

// A request's own limit, below the client's: a reply of exactly the limit arrives,
// one byte more is refused, whether its length is announced or not.
TEST(RestClientTest, ARequestsOwnLimitHoldsToTheByte) {
    // 102407 bytes, not a multiple of the peer's 64 KiB blocks, so the limit falls inside the
    // second block and the client has to count bytes, not blocks.
    constexpr qint64 limit = 100 * 1024 + 7;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        {
            BodyPeer peer(limit, announced);
            RestClient client(peer.Url());
            RestRequest request = Request(HttpMethod::Get, QStringLiteral("photo"));
            request.maxReplyBytes = limit;
            EXPECT_EQ(client.Execute(request).raw.size(), limit);
        }
        // 102408 bytes: the same two blocks, the second one byte longer.
        BodyPeer peer(limit + 1, announced);
        RestClient client(peer.Url());
        RestRequest request = Request(HttpMethod::Get, QStringLiteral("photo"));
        request.maxReplyBytes = limit;
        try {
            client.Execute(request);
            // ADD_FAILURE records the failure and goes on, so the other way of ending the body is
            // still tried; FAIL would leave the test.
            ADD_FAILURE() << "the reply over the limit arrived";
        } catch (const ERestReplyTooLarge& e) {
            // The error carries the limit that applied, here the request's own.
            EXPECT_EQ(e.Limit(), limit);
            EXPECT_EQ(e.Message(), QStringLiteral("The reply is larger than %1 bytes").arg(limit));
        }
    }
    // The client's own limit stays the bound of a request that asks for more.
    BodyPeer peer(2000, true);
    RestClient client(peer.Url());
    // The reply of 2000 bytes lies between the two limits, so it is refused only if the smaller
    // one, the client's 1000, applies.
    client.SetMaxReplyBytes(1000);
    RestRequest request = Request(HttpMethod::Get, QStringLiteral("photo"));
    request.maxReplyBytes = 5000;
    EXPECT_THROW(client.Execute(request), ERestReplyTooLarge);
}

// A reply of 200 MiB over a limit of 1 MiB ends while it arrives: the peer gets to
// send little more than the limit (what the sockets' buffers take), not the reply.
TEST(RestClientTest, AReplyOverItsLimitIsStoppedWhileItArrives) {
    constexpr qint64 total = qint64(200) * 1024 * 1024;
    constexpr qint64 limit = qint64(1) * 1024 * 1024;
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        // Declared outside the inner scope, so the client is gone before Finish asks how much was
        // sent.
        BodyPeer peer(total, announced);
        {
            RestClient client(peer.Url());
            RestRequest request = Request(HttpMethod::Get, QStringLiteral("photo"));
            request.maxReplyBytes = limit;
            EXPECT_THROW(client.Execute(request), ERestReplyTooLarge);
        }
        // The bound checked below is 17 MiB: the limit and 16 MiB of room for socket buffers,
        // still far under the 200 MiB that a client reading to the end would draw.
        const qint64 sent = peer.Finish();
        // Announced, it is refused from its head; else at the first bytes past the limit.
        EXPECT_LT(sent, limit + 16 * 1024 * 1024) << sent << " of " << total << " bytes went out";
        // Without an announced length the client can't know the size until more than the limit has
        // arrived, so the peer must have sent at least that much.
        if (!announced) {
            EXPECT_GT(sent, limit);
        }
    }
}

TEST(RestClientTest, RefusesHeadersThatCouldAddHeaders) {
    EchoServer server;
    RestClient client(server.Url());
    // A line break would end the header and start another. The last value is given its length of
    // 3, because without it the array would stop at the zero byte and hold just "a".
    for (const QByteArray& value : {QByteArray("Bearer a\r\nX-Evil: 1"), QByteArray("Bearer a\nb"), QByteArray("a\0b", 3)}) {
        RestRequest request = Request(HttpMethod::Get, QStringLiteral("x"));
        request.headers = {{"Authorization", value}};
        EXPECT_THROW(client.Execute(request), ERestError);
    }
    // The values are refused before anything is sent, so the server sees no request.
    EXPECT_EQ(server.Count(), 0);
}

TEST(RestClientTest, PlainHttpOnlyForLoopback) {
    struct Case {
        const char* url;
        const char* message;
    } cases[] = {
        {"http://example.com/kve/v1/", "Plain http is refused for example.com: the server address must start with https://"},
        {"http://10.0.0.1/", "Plain http is refused for 10.0.0.1: the server address must start with https://"},
        {"ftp://127.0.0.1/", "Unsupported address scheme \"ftp\": the server address must start with https://"},
        {"file:///etc/", "Unsupported address scheme \"file\": the server address must start with https://"},
        {"no address at all", "The server address is not a valid URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The constructor stands outside the try block: it takes even an unusable address, and the
        // error comes from Execute.
        RestClient client(QString::fromLatin1(c.url));
        try {
            client.Execute(Request(HttpMethod::Get, QStringLiteral("Tokens/Token")));
            ADD_FAILURE() << "no error";
        } catch (const ERestError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

// The whole 127 block counts, as does localhost in any case and ::1 with or without brackets. Text
// that only begins like a loopback host, or is no complete address (three parts, or a part of
// 256), does not count, and neither does an empty host.
TEST(RestClientTest, LoopbackHosts) {
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true}, {"LocalHost", true},  {"127.0.0.1", true},   {"127.1.2.3", true},
        {"::1", true},       {"[::1]", true},      {"128.0.0.1", false},  {"127.0.0", false},
        {"127.0.0.256", false}, {"localhost.example.com", false}, {"", false}, {"127.0.0.1.example", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsLoopbackHost(QString::fromLatin1(c.host)), c.loopback) << c.host;
}

TEST(RestClientTest, EncodesEverythingButUnreservedCharacters) {
    EXPECT_EQ(EncodeUrlComponent(QStringLiteral("AZaz09-._~")), QByteArray("AZaz09-._~"));
    // A space becomes %20 and not a plus sign, and a real plus becomes %2B, so the two can't be
    // confused when decoded.
    EXPECT_EQ(EncodeUrlComponent(QStringLiteral("{8A0C} a+b/c?d&e=f#g%")), QByteArray("%7B8A0C%7D%20a%2Bb%2Fc%3Fd%26e%3Df%23g%25"));
    EXPECT_EQ(EncodeUrlComponent(QStringLiteral("é")), QByteArray("%C3%A9"));
}

TEST(RestClientTest, SendsOneFileAsMultipartForm) {
    EchoServer server;
    testsupport::TempFolder folder;
    const QString path = folder.File(QStringLiteral("photos.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The length is given because the content is binary: 2 letters, 2 control bytes and 6 letters
    // make 10.
    file.write(QByteArray("PK\x03\x04zipped", 10));
    // Closing writes out what QFile still buffers; the client is given only the path and must find
    // the full content there.
    file.close();
    RestClient client(server.Url());
    RestRequest request = Request(HttpMethod::Put, QStringLiteral("Photos/PhotoZip"));
    request.headers = {{"Accept", "*/*"}};
    request.filePart = RestFilePart{"file", path, "application/zip"};
    client.Execute(request);
    const HttpServerRequest seen = server.Last();
    EXPECT_EQ(seen.method, QByteArray("PUT"));
    // Only the start is compared, as the boundary that follows is the client's choice.
    EXPECT_TRUE(seen.Header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_EQ(seen.Header("Accept"), QByteArray("*/*"));
    // ASSERT, because the lines after it index the first entry.
    ASSERT_EQ(seen.files.size(), 1);
    EXPECT_EQ(seen.files[0].name, QByteArray("file"));
    // Only the file's name is sent, not the path of the temporary folder.
    EXPECT_EQ(seen.files[0].fileName, QByteArray("photos.zip"));
    EXPECT_EQ(seen.files[0].contentType, QByteArray("application/zip"));
    EXPECT_EQ(seen.files[0].content, QByteArray("PK\x03\x04zipped", 10));
}

// TLS against a peer whose certificate the test's authority issued.
class RestClientTlsTest : public ::testing::Test {
protected:
    // Made once for all tests of the suite. The authority comes first because it issues both
    // certificates: one names the two hosts that Url is used with, the other names neither.
    static void SetUpTestSuite() {
        authority = new testsupport::TestAuthority();
        loopbackCertificate = new testsupport::TestCertificate(authority->Issue({QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")}));
        otherCertificate = new testsupport::TestCertificate(authority->Issue({QStringLiteral("DNS:server.example")}));
    }
    static void TearDownTestSuite() {
        delete otherCertificate;
        delete loopbackCertificate;
        delete authority;
    }
    // Returns the error's text, or an empty string if the request went through, so the tests read
    // an empty result as "not refused".
    static QString Fails(RestClient& client) {
        try {
            client.Execute(Request(HttpMethod::Get, QStringLiteral("x")));
        } catch (const ERestError& e) {
            return e.Message();
        }
        return QString();
    }

    // Static, because the suite's setup runs before any test object exists.
    static testsupport::TestAuthority* authority;
    static testsupport::TestCertificate* loopbackCertificate;
    static testsupport::TestCertificate* otherCertificate;
};

testsupport::TestAuthority* RestClientTlsTest::authority = nullptr;
testsupport::TestCertificate* RestClientTlsTest::loopbackCertificate = nullptr;
testsupport::TestCertificate* RestClientTlsTest::otherCertificate = nullptr;

TEST_F(RestClientTlsTest, RefusesAPeerUntilItsAuthorityIsTrusted) {
    EchoServer server(loopbackCertificate);
    server.Reply().body = "secure";
    RestClient client(server.Url("https"));
    // The call after << runs only if the check fails, and then sends a second request to get its
    // text.
    EXPECT_TRUE(Fails(client).contains(QStringLiteral("certificate"))) << Fails(client).toStdString();
    // The handshake fails first, so no request reaches the handler.
    EXPECT_EQ(server.Count(), 0);

    // The trusted certificates can be set after a failed request, and the same client then
    // succeeds.
    client.SetTrustedCertificates(authority->CertificatePem());
    EXPECT_EQ(client.Execute(Request(HttpMethod::Get, QStringLiteral("x"))).raw, QByteArray("secure"));
    // The first client matched the certificate's IP entry; this one matches its DNS entry.
    RestClient byName(server.Url("https", "localhost"));
    byName.SetTrustedCertificates(authority->CertificatePem());
    EXPECT_EQ(byName.Execute(Request(HttpMethod::Get, QStringLiteral("x"))).raw, QByteArray("secure"));
}

TEST_F(RestClientTlsTest, RefusesACertificateForAnotherHost) {
    EchoServer server(otherCertificate);
    RestClient client(server.Url("https"));
    // The issuer is trusted here, so the host name is the only reason left to refuse.
    client.SetTrustedCertificates(authority->CertificatePem());
    const QString message = Fails(client);
    // The message names the host that was asked for, which the certificate does not cover.
    EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1"))) << message.toStdString();
    EXPECT_EQ(server.Count(), 0);
}

TEST_F(RestClientTlsTest, AnotherAuthorityIsNotTrusted) {
    EchoServer server(loopbackCertificate);
    // A second authority, which did not issue the server's certificate: trusting some authority is
    // not enough, it has to be the issuer.
    testsupport::TestAuthority stranger;
    RestClient client(server.Url("https"));
    client.SetTrustedCertificates(stranger.CertificatePem());
    EXPECT_FALSE(Fails(client).isEmpty());
}

TEST_F(RestClientTlsTest, PlainHttpToATlsPortFails) {
    EchoServer server(loopbackCertificate);
    // Plain http is allowed for a loopback host, so the failure comes from talking to the TLS port
    // and not from the address check.
    RestClient client(server.Url("http"));
    // Bounds the test should both sides wait for each other; a time-out also counts as a failure
    // here.
    client.SetTimeoutMs(2000);
    EXPECT_FALSE(Fails(client).isEmpty());
}

}  // namespace
