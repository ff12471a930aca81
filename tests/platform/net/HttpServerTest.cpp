// The HTTP server: what its handler sees of a request, what it answers, and a
// handler that fails.

#include "platform/net/HttpServer.h"
#include "platform/net/RestClient.h"
#include "tests/platform/net/support/RawConnection.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace net;

TEST(HttpServerTest, HandlerSeesTheRequestAndAnswers) {
    std::mutex mutex;
    HttpServerRequest seen;
    HttpServer server([&](const HttpServerRequest& request, HttpServerReply& reply) {
        {
            std::lock_guard lock(mutex);
            seen = request;
        }
        reply.status = 201;
        reply.contentType = "application/json";
        reply.body = R"({"ok":true})";
        reply.headers = {{"X-Answer", "42"}};
    });
    const int port = server.Listen();
    ASSERT_GT(port, 0);
    RestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    RestRequest request;
    request.method = HttpMethod::Post;
    request.resource = QStringLiteral("a%20b/c?z=1&a=%C3%A9&z=2&flag");
    request.body = QByteArray("payload");
    const RestResponse reply = client.Execute(request);

    EXPECT_EQ(reply.status, 201);
    EXPECT_EQ(reply.raw, QByteArray(R"({"ok":true})"));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.method, QByteArray("POST"));
    EXPECT_EQ(seen.path, QStringLiteral("/a b/c"));
    EXPECT_EQ(seen.target, QByteArray("/a%20b/c?z=1&a=%C3%A9&z=2&flag"));
    // The query in the order sent, repeated names kept.
    const QList<QPair<QString, QString>> query = {
        {QStringLiteral("z"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("é")},
        {QStringLiteral("z"), QStringLiteral("2")}, {QStringLiteral("flag"), QString()}};
    EXPECT_EQ(seen.query, query);
    EXPECT_EQ(seen.QueryValue(QStringLiteral("z")), QStringLiteral("1"));
    EXPECT_TRUE(seen.HasQuery(QStringLiteral("flag")));
    EXPECT_FALSE(seen.HasQuery(QStringLiteral("missing")));
    EXPECT_EQ(seen.body, QByteArray("payload"));
    EXPECT_EQ(seen.Header("content-type"), QByteArray("application/json"));
}

TEST(HttpServerTest, AFailingHandlerAnswers500) {
    HttpServer server([](const HttpServerRequest&, HttpServerReply& reply) {
        reply.body = "half";
        throw std::runtime_error("handler failed");
    });
    RestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(server.Listen()));
    const RestResponse reply = client.Execute(RestRequest{});
    EXPECT_EQ(reply.status, 500);
    EXPECT_TRUE(reply.raw.isEmpty());
}

TEST(HttpServerTest, RefusesATlsKeyThatIsNotOne) {
    HttpServer server([](const HttpServerRequest&, HttpServerReply&) {});
    EXPECT_THROW(server.UseTls("not a certificate", "not a key"), EHttpServerError);
}

TEST(HttpServerTest, StopsAndListensAgain) {
    HttpServer server([](const HttpServerRequest&, HttpServerReply& reply) { reply.body = "up"; });
    server.Listen();
    server.Stop();
    EXPECT_EQ(server.Port(), 0);
    const int port = server.Listen();
    RestClient client(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_EQ(client.Execute(RestRequest{}).raw, QByteArray("up"));
}

// A port another server holds is told apart from other failures to listen; once it is
// free, it is taken.
TEST(HttpServerTest, AnAddressInUseIsToldFromOtherFailures) {
    const auto answer = [](const HttpServerRequest&, HttpServerReply& reply) { reply.body = "up"; };
    HttpServer holder(answer);
    const int port = holder.Listen();
    HttpServer second(answer);
    EXPECT_THROW(second.Listen(QStringLiteral("127.0.0.1"), port), EHttpServerAddressInUse);
    // An address of no interface of this machine (TEST-NET-1).
    bool otherFailure = false;
    try {
        second.Listen(QStringLiteral("192.0.2.1"), port);
    } catch (const EHttpServerAddressInUse&) {
    } catch (const EHttpServerError&) {
        otherFailure = true;
    }
    EXPECT_TRUE(otherFailure);
    // No TCP port has this number (the library would take it modulo 65536).
    otherFailure = false;
    try {
        second.Listen(QStringLiteral("127.0.0.1"), 65536 + port);
    } catch (const EHttpServerAddressInUse&) {
    } catch (const EHttpServerError&) {
        otherFailure = true;
    }
    EXPECT_TRUE(otherFailure);
    holder.Stop();
    EXPECT_EQ(second.Listen(QStringLiteral("127.0.0.1"), port), port);
}

}  // namespace

// ---- bounds against clients the server does not control ----------------------------------

namespace {

using namespace net;
using testsupport::RawConnection;
using testsupport::StatusOf;

// A server that records the bodies its handler saw and answers "ok".
class BoundedServerTest : public ::testing::Test {
protected:
    static constexpr qint64 kCap = 64 * 1024;

    void SetUp() override {
        HttpServerLimits limits;
        limits.maxBodyBytes = kCap;
        limits.requestTimeoutMs = 600;
        limits.readTimeoutMs = 5000;  // longer than the deadline: the deadline must end slow requests
        limits.threadCount = 4;
        server.SetLimits(limits);
        port = server.Listen();
    }

    // A request that must still be answered.
    void ExpectAnswered() {
        RawConnection client(port);
        client.Send("GET /normal HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(StatusOf(client.ReadAnswer(10000)), 200);
    }
    QList<QByteArray> Bodies() {
        std::lock_guard lock(mutex);
        return bodies;
    }

    std::mutex mutex;
    QList<QByteArray> bodies;  // of the requests the handler saw, files joined
    HttpServer server{[this](const HttpServerRequest& request, HttpServerReply& reply) {
        if (request.path != QLatin1String("/normal")) {
            QByteArray seen = request.body;
            for (const HttpServerRequest::FilePart& part : request.files) seen += part.name + "=" + part.content;
            std::lock_guard lock(mutex);
            bodies << seen;
        }
        reply.body = "ok";
    }};
    int port = 0;
};

// Chunks of `size` bytes of "x", `count` of them, then the last chunk.
std::function<QByteArray()> Chunks(int size, qint64 count) {
    return [size, count, sent = qint64(0)]() mutable -> QByteArray {
        if (sent > count) return {};
        if (sent++ == count) return "0\r\n\r\n";
        return QByteArray::number(size, 16) + "\r\n" + QByteArray(size, 'x') + "\r\n";
    };
}

QByteArray ChunkedHead(const QByteArray& extra = {}) {
    return "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n" + extra + "\r\n";
}

}  // namespace

TEST_F(BoundedServerTest, BodiesAreCountedAsTheyArriveAndRefusedBeyondTheCap) {
    struct Case {
        const char* name;
        QByteArray head;
        std::function<QByteArray()> body;
        int status;          // 0: the connection ends without an answer
        QByteArray seen;     // what the handler saw; empty: not called
    };
    const QByteArray within(1000, 'a');
    const QByteArray multipart = "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n"
                                 "Content-Type: application/zip\r\n\r\nPK\r\n--B--\r\n";
    auto once = [](QByteArray bytes) { return [bytes]() mutable { return std::exchange(bytes, {}); }; };
    const std::vector<Case> cases = {
        {"announced, within the cap", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n", once(within), 200, within},
        {"chunked, within the cap", ChunkedHead(), Chunks(1000, 10), 200, QByteArray(10000, 'x')},
        {"chunked, exactly the cap", ChunkedHead(), Chunks(4096, kCap / 4096), 200, QByteArray(kCap, 'x')},
        {"multipart, within the cap", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                                      "Content-Length: " + QByteArray::number(multipart.size()) + "\r\n\r\n", once(multipart), 200, "file=PK"},
        {"announced beyond the cap", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 70000000\r\n\r\n", Chunks(4096, 20000), 413, {}},
        {"chunked beyond the cap", ChunkedHead(), Chunks(4096, 20000), 413, {}},
        {"chunked in one huge chunk", ChunkedHead(), [n = 0]() mutable -> QByteArray {
             return n++ == 0 ? "7fffffff\r\n" : n < 20000 ? QByteArray(4096, 'x') : QByteArray(); }, 413, {}},
        {"chunk-size line without end", ChunkedHead(), [n = 0]() mutable -> QByteArray {
             return n++ == 0 ? "10;" : n < 20000 ? QByteArray(4096, 'e') : QByteArray(); }, 400, {}},
        {"unknown framing", "POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n", once("abc"), 400, {}},
        {"compressed: its size unknown from its head", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Encoding: gzip\r\n"
                                                       "Content-Length: 3\r\n\r\n", once("abc"), 415, {}},
        {"two lengths", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", once("abcd"), 400, {}},
        {"a length besides chunks", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         Chunks(3, 1), 400, {}},
        {"chunks besides a length", ChunkedHead("Content-Length: 8\r\n"), Chunks(3, 1), 400, {}},
        {"bad length", "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n", once("abc"), 400, {}},
        {"no length, no chunks: no body", "POST /upload HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", once({}), 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            bodies.clear();
        }
        RawConnection client(port);
        ASSERT_TRUE(client.Send(c.head));
        client.SendUntilAnswered(c.body);
        const QByteArray answer = client.ReadAnswer(10000);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.left(200).toStdString();
        if (c.status >= 400) {
            EXPECT_TRUE(client.WaitClosed(5000));  // the rest is never read as a request
        }
        if (c.status == 200) {
            EXPECT_EQ(Bodies(), QList<QByteArray>{c.seen});
        } else {
            EXPECT_TRUE(Bodies().isEmpty());
        }
        ExpectAnswered();
    }
}

TEST_F(BoundedServerTest, AHeadAndABodyMustArriveWithinTheDeadlineNotWithinEachRead) {
    struct Case {
        const char* name;
        QByteArray start;
        QByteArray drip;  // sent every 100 ms after `start`
        int status;       // 0: refused without an answer or with 400
    };
    const std::vector<Case> cases = {
        {"a header line at a time", "GET /slow HTTP/1.1\r\nHost: x\r\n", "X-Slow: 1\r\n", 0},
        {"a byte of the request line at a time", "G", "E", 0},
        {"a body that never comes", "POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nabc", "d", 408},
        {"chunks that never end", ChunkedHead(), "1\r\nx\r\n", 408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client(port);
        ASSERT_TRUE(client.Send(c.start));
        // Drips for far longer than the deadline, each well within the per-read time-out.
        const auto start = std::chrono::steady_clock::now();
        QByteArray answer;
        for (int i = 0; i < 50 && answer.isEmpty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!client.Send(c.drip)) break;
            answer = client.ReadAnswer(0);
        }
        answer += client.ReadAnswer(2000);
        EXPECT_TRUE(client.WaitClosed(5000));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(4)) << "the server let the request drip on";
        if (c.status) {
            EXPECT_EQ(StatusOf(answer), c.status) << answer.toStdString();
        } else {
            EXPECT_TRUE(StatusOf(answer) == 0 || StatusOf(answer) == 400) << answer.toStdString();
        }
        EXPECT_TRUE(Bodies().isEmpty());
        ExpectAnswered();
    }
}

TEST_F(BoundedServerTest, AnEndlessHeadEndsItsConnection) {
    RawConnection client(port);
    client.Send("GET /endless HTTP/1.1\r\nHost: x\r\n");
    int n = 0;
    const qint64 sent = client.SendUntilAnswered([&n]() -> QByteArray {
        return ++n < 300000 ? "X-Endless: " + QByteArray(100, 'h') + "\r\n" : QByteArray();
    });
    EXPECT_LT(sent, 16 * 1024 * 1024) << "the server kept reading the head";
    EXPECT_TRUE(client.WaitClosed(5000));
    EXPECT_TRUE(Bodies().isEmpty());
    ExpectAnswered();
}

// ---- the bounds of a head, however it arrives ------------------------------------------------------

namespace {

constexpr qsizetype kHeadBound = 64 * 1024;  // bytes of a head, up to and with its empty line
constexpr qsizetype kLineBound = 16 * 1024;  // bytes of one of its lines, without its line end

// A head of exactly `size` bytes: the request line for `target`, then header lines
// "X-Fill-<n>: fff..." of `lineBytes` bytes each (the last one shorter), then the empty
// line. Its filler values, joined, are what the handler must see.
struct SizedHead {
    QByteArray head;
    QByteArray values;
};
SizedHead HeadOfSize(qsizetype size, const QByteArray& method = "GET", const QByteArray& target = "/head",
                     const QByteArray& more = {}, qsizetype lineBytes = 12000) {
    SizedHead out;
    out.head = method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + more;
    qsizetype left = size - out.head.size() - 2;
    for (int n = 0; left > 0; ++n) {
        const QByteArray name = "X-Fill-" + QByteArray::number(n) + ": ";
        // A last piece too short for a line of its own goes with the one before.
        qsizetype line = left - (lineBytes + 2) < name.size() + 3 ? left - 2 : lineBytes;
        const QByteArray value(line - name.size(), 'f');
        out.head += name + value + "\r\n";
        out.values += value;
        left -= line + 2;
    }
    out.head += "\r\n";
    return out;
}

// A head with one header line of exactly `lineBytes` bytes (without its CR LF).
SizedHead HeadWithLine(qsizetype lineBytes) {
    const QByteArray name = "X-Long: ";
    const QByteArray value(lineBytes - name.size(), 'l');
    return {"GET /line HTTP/1.1\r\nHost: x\r\n" + name + value + "\r\nConnection: close\r\n\r\n", value};
}

// A head whose request line is exactly `lineBytes` bytes (a long query).
SizedHead HeadWithRequestLine(qsizetype lineBytes) {
    const QByteArray start = "GET /target?q=";
    const QByteArray end = " HTTP/1.1";
    const QByteArray query(lineBytes - start.size() - end.size(), 'q');
    return {start + query + end + "\r\nHost: x\r\nConnection: close\r\n\r\n", "/target?q=" + query};
}

}  // namespace

// A head of at most 64 KiB whose lines hold at most 16 KiB is handled as any other,
// whether it arrives whole (with what follows it) or in pieces, and the handler sees all
// of it; one byte more in the head or in one of its lines ends the connection without an
// answer, however it arrives, and no handler runs.
TEST(HttpServerTest, HeadsKeepTheirBoundsHoweverTheyArrive) {
    std::mutex mutex;
    QList<QByteArray> seen;  // per request: its target, or the filler values it carried, and its body
    HttpServer server([&](const HttpServerRequest& request, HttpServerReply& reply) {
        QByteArray values;
        for (const auto& [name, value] : request.headers)
            if (name.startsWith("X-Fill-") || name == "X-Long") values += value;
        std::lock_guard lock(mutex);
        seen << (values.isEmpty() ? request.target : values) + "|" + request.body;
        reply.body = "ok";
    });
    HttpServerLimits limits;
    limits.maxBodyBytes = 1024;
    server.SetLimits(limits);
    const int port = server.Listen();

    const QByteArray body = "hello";
    const struct {
        const char* name;
        SizedHead head;
        QByteArray follows;  // sent with the head's last piece
        bool answered;
    } cases[] = {
        {"a head of 64 KiB - 1", HeadOfSize(kHeadBound - 1), {}, true},
        {"a head of 64 KiB", HeadOfSize(kHeadBound), {}, true},
        {"a head of 64 KiB + 1", HeadOfSize(kHeadBound + 1), {}, false},
        {"a head of 64 KiB with its body after it", HeadOfSize(kHeadBound, "POST", "/head", "Content-Length: 5\r\n"), body, true},
        {"a head of 64 KiB + 1 with a body after it", HeadOfSize(kHeadBound + 1, "POST", "/head", "Content-Length: 5\r\n"), body, false},
        {"a header line of 16 KiB", HeadWithLine(kLineBound), {}, true},
        {"a header line of 16 KiB + 1", HeadWithLine(kLineBound + 1), {}, false},
        {"a header line of 24 KiB", HeadWithLine(24 * 1024), {}, false},
        {"a request line of 16 KiB", HeadWithRequestLine(kLineBound), {}, true},
        {"a request line of 16 KiB + 1", HeadWithRequestLine(kLineBound + 1), {}, false},
    };
    // Whole, in pieces of 1000 bytes, in pieces of 7 bytes: each piece sent on its own.
    for (const qsizetype piece : {qsizetype(0), qsizetype(1000), qsizetype(7)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (piece ? ", in pieces of " + std::to_string(piece) : ", whole"));
            {
                std::lock_guard lock(mutex);
                seen.clear();
            }
            const QByteArray bytes = c.head.head + c.follows;
            RawConnection client(port);
            const qsizetype step = piece ? piece : bytes.size();
            bool sent = true;
            for (qsizetype at = 0; at < bytes.size() && sent; at += step) sent = client.Send(bytes.mid(at, step));
            const QByteArray answer = client.ReadAnswer(10000);
            EXPECT_TRUE(client.WaitClosed(5000));
            std::lock_guard lock(mutex);
            if (c.answered) {
                EXPECT_TRUE(sent);
                EXPECT_EQ(StatusOf(answer), 200) << answer.left(200).toStdString();
                // Compared whole, reported by size (the texts are tens of KiB).
                const QByteArray expected = c.head.values + "|" + c.follows;
                EXPECT_TRUE(seen == QList<QByteArray>{expected})
                    << seen.size() << " requests seen, the first of " << (seen.isEmpty() ? 0 : seen.first().size())
                    << " bytes; expected one of " << expected.size();
            } else {
                EXPECT_EQ(StatusOf(answer), 0) << answer.left(200).toStdString();
                EXPECT_TRUE(seen.isEmpty());
            }
        }
    }
    // The server still answers.
    RawConnection client(port);
    ASSERT_TRUE(client.Send("GET /normal HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(StatusOf(client.ReadAnswer(10000)), 200);
}

TEST(HttpServerTest, AHandlerSeesWhetherItsClientIsStillThere) {
    std::atomic<int> entered{0};
    std::atomic<int> stillThere{-1};
    std::atomic<int> gone{-1};
    HttpServer server([&](const HttpServerRequest& request, HttpServerReply&) {
        stillThere = request.ClientGone() ? 0 : 1;
        ++entered;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!request.ClientGone() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gone = request.ClientGone() ? 1 : 0;
    });
    const int port = server.Listen();
    {
        RawConnection client(port);
        client.Send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
        while (entered == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }  // the client goes
    server.Stop();
    EXPECT_EQ(stillThere, 1);
    EXPECT_EQ(gone, 1);
}

// A connection waits for its head without a thread: clients that have sent part of a
// head, or keep their connection idle after an answer, hold none, and the request of
// another client is answered while they are all still connected.
TEST(HttpServerTest, SlowAndIdleConnectionsHoldNoThread) {
    HttpServerLimits limits;
    limits.threadCount = 2;
    limits.readTimeoutMs = 5000;
    limits.keepAliveTimeoutSec = 5;  // no deadline: only these would end them
    HttpServer server([](const HttpServerRequest&, HttpServerReply& reply) { reply.body = "ok"; });
    server.SetLimits(limits);
    const int port = server.Listen();
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 2 * limits.threadCount; ++i) {
        waiting.push_back(std::make_unique<RawConnection>(port));
        if (i % 2 == 0) {
            ASSERT_TRUE(waiting.back()->Send("GET /slow HTTP/1.1\r\nHost: x\r\n"));  // half a head
        } else {
            ASSERT_TRUE(waiting.back()->Send("GET /idle HTTP/1.1\r\nHost: x\r\n\r\n"));  // answered, then idle
            EXPECT_EQ(StatusOf(waiting.back()->ReadAnswer(10000)), 200);
        }
    }
    RawConnection normal(port);
    ASSERT_TRUE(normal.Send("GET /normal HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(StatusOf(normal.ReadAnswer(10000)), 200);
    for (const std::unique_ptr<RawConnection>& connection : waiting)
        EXPECT_FALSE(connection->WaitClosed(0)) << "the answer waited for a slow or idle connection to end";
}

// A request's own cap on its body, chosen from its head where it is below the server's,
// refuses a body beyond it as it arrives (with the rule's headers); the server's cap
// holds for the others.
TEST(HttpServerTest, ARequestsOwnBodyCapIsChosenFromItsHead) {
    std::mutex mutex;
    QList<qsizetype> seen;
    HttpServer server([&](const HttpServerRequest& request, HttpServerReply& reply) {
        std::lock_guard lock(mutex);
        seen << request.body.size();
        reply.body = "ok";
    });
    HttpServerLimits limits;
    limits.maxBodyBytes = 1000;
    server.SetLimits(limits);
    server.SetHeadRule([](const HttpServerRequest& head) {
        HttpHeadDecision decision;
        if (head.path == QLatin1String("/small")) {
            decision.maxBodyBytes = 10;
            decision.refusalHeaders = {qMakePair(QByteArray("X-Refused"), QByteArray("small"))};
        }
        if (head.path == QLatin1String("/large")) decision.maxBodyBytes = 5000;  // above the server's: the server's holds
        return decision;
    });
    const int port = server.Listen();
    const struct {
        const char* name;
        QByteArray request;
        int status;
        QByteArray refusalHeader;
    } cases[] = {
        {"within its cap", "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n0123456789", 200, {}},
        {"announced beyond its cap", "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\n0123456789a", 413, "small"},
        {"chunked beyond its cap", "POST /small HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n012345\r\n0\r\n\r\n",
         413, "small"},
        {"no cap of its own", "POST /other HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, 'o'), 200, {}},
        {"a cap above the server's", "POST /large HTTP/1.1\r\nHost: x\r\nContent-Length: 1001\r\n\r\n" + QByteArray(1001, 'l'), 413, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard lock(mutex);
            seen.clear();
        }
        RawConnection client(port);
        ASSERT_TRUE(client.Send(c.request));
        const QByteArray answer = client.ReadAnswer(10000);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.toStdString();
        EXPECT_EQ(answer.contains("X-Refused: small"), !c.refusalHeader.isEmpty()) << answer.toStdString();
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen.size(), c.status == 200 ? 1 : 0);
    }
}

// ---- the head decides; bodies are read without a thread and bounded in all -----------------

namespace {

// A server whose head rule refuses every request for "/refused" (with a header of its
// own) and whose handler records the paths it saw; "/hold" waits until released.
class HeadRuleTest : public ::testing::Test {
protected:
    void Start(HttpServerLimits limits) {
        server.SetLimits(limits);
        server.SetHeadRule([](const HttpServerRequest& head) {
            HttpHeadDecision decision;
            if (head.path == QLatin1String("/refused")) {
                HttpServerReply refusal;
                refusal.status = 403;
                refusal.body = "refused from its head";
                refusal.headers = {qMakePair(QByteArray("X-Decided"), QByteArray("head"))};
                decision.answer = refusal;
            }
            return decision;
        });
        port = server.Listen();
    }
    QStringList Seen() {
        std::lock_guard lock(mutex);
        return seen;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }
    bool WaitHeld(int count) {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, std::chrono::seconds(10), [&] { return held >= count; });
    }

    std::mutex mutex;
    std::condition_variable wake;
    QStringList seen;
    int held = 0;
    bool released = false;
    HttpServer server{[this](const HttpServerRequest& request, HttpServerReply& reply) {
        std::unique_lock lock(mutex);
        seen << request.path + QLatin1Char(' ') + QString::number(request.body.size());
        if (request.path == QLatin1String("/hold")) {
            ++held;
            wake.notify_all();
            // Held until the test lets it go (at the latest within the bound of a wait).
            wake.wait_for(lock, testsupport::kWaitBound, [this] { return released; });
        }
        reply.body = "ok";
    }};
    int port = 0;
};

}  // namespace

// The head rule's refusal goes out as soon as the head is there, whatever body the head
// announces and although none of it has come; the connection closes and no handler runs.
TEST_F(HeadRuleTest, ARefusedHeadIsAnsweredAtOnceWithItsBodyUnread) {
    HttpServerLimits limits;
    limits.maxBodyBytes = 64 * 1024 * 1024;
    limits.requestTimeoutMs = 30000;  // far beyond the wait below: only the head can decide
    limits.readTimeoutMs = 30000;
    Start(limits);
    const struct {
        const char* name;
        QByteArray head;
        bool answerBody;
    } cases[] = {
        {"announced body", "POST /refused HTTP/1.1\r\nHost: x\r\nContent-Length: 60000000\r\n\r\n", true},
        {"chunked body", "PUT /refused HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", true},
        {"a body it waits to be asked for",
         "POST /refused HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\nExpect: 100-continue\r\n\r\n", true},
        {"no body", "GET /refused HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"HEAD: no body in the answer", "HEAD /refused HTTP/1.1\r\nHost: x\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client(port);
        ASSERT_TRUE(client.Send(c.head));
        const QByteArray answer = client.ReadAnswer(5000);
        EXPECT_EQ(StatusOf(answer), 403) << answer.toStdString();  // not "100 Continue" first
        EXPECT_TRUE(answer.contains("\r\nX-Decided: head\r\n")) << answer.toStdString();
        EXPECT_TRUE(answer.contains("\r\nConnection: close\r\n")) << answer.toStdString();
        EXPECT_EQ(answer.endsWith("refused from its head"), c.answerBody) << answer.toStdString();
        EXPECT_TRUE(client.WaitClosed(5000));
    }
    EXPECT_TRUE(Seen().isEmpty());
    // The same heads elsewhere pass to the handler.
    RawConnection client(port);
    ASSERT_TRUE(client.Send("POST /taken HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc"));
    EXPECT_EQ(StatusOf(client.ReadAnswer(5000)), 200);
    EXPECT_EQ(Seen(), QStringList{QStringLiteral("/taken 3")});
}

// A client that waits for "100 Continue" before its body gets it once its head is taken.
TEST_F(HeadRuleTest, AnExpectedContinueComesOnceTheHeadIsTaken) {
    Start(HttpServerLimits{});
    RawConnection client(port);
    ASSERT_TRUE(client.Send("POST /taken HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n"
                            "Connection: close\r\n\r\n"));
    EXPECT_EQ(client.ReadAnswer(5000), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    ASSERT_TRUE(client.Send("hello"));
    EXPECT_EQ(StatusOf(client.ReadAnswer(5000)), 200);
    EXPECT_EQ(Seen(), QStringList{QStringLiteral("/taken 5")});
}

// Requests with a body take at most the bound in all, each its body times the factor,
// from its head until its handler has answered: a body of announced length that does not
// fit is refused from its head, a chunked one once it would pass the bound; requests
// without a body, and bodies that fit, are still taken; a request's share is free again
// by the time its client has the answer, so the next request may take it at once.
TEST_F(HeadRuleTest, BodiesInFlightTakeAtMostTheMemoryBound) {
    HttpServerLimits limits;
    limits.maxBodyMemoryBytes = 1000000;
    limits.bodyMemoryFactor = 2;
    limits.threadCount = 4;
    Start(limits);
    auto post = [](const QByteArray& path, qint64 length) {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(length) + "\r\n\r\n";
    };
    // A held request of 300,000 bytes counts 600,000 until it is answered.
    RawConnection holder(port);
    ASSERT_TRUE(holder.Send(post("/hold", 300000) + QByteArray(300000, 'h')));
    ASSERT_TRUE(WaitHeld(1));

    const struct {
        const char* name;
        QByteArray head;
        std::function<QByteArray()> body;  // sent after the head until an answer comes
        int status;
    } cases[] = {
        {"an announced body beyond what is left", post("/late", 200001), [] { return QByteArray(); }, 503},
        {"a chunked body beyond what is left", "POST /late HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         Chunks(4096, 100), 503},
        {"an announced body that fits", post("/fits", 200000), [n = 0]() mutable {
             return n++ == 0 ? QByteArray(200000, 'f') : QByteArray(); }, 200},
        {"a chunked body that fits", "POST /fits HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
         Chunks(1000, 100), 200},
        {"no body", "GET /plain HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", [] { return QByteArray(); }, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection client(port);
        ASSERT_TRUE(client.Send(c.head));
        client.SendUntilAnswered(c.body);
        const QByteArray answer = client.ReadAnswer(5000);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.toStdString();
        if (c.status == 503) {
            EXPECT_TRUE(client.WaitClosed(5000));
        }
    }
    Release();
    EXPECT_EQ(StatusOf(holder.ReadAnswer(5000)), 200);
    // Its share is free again: the refused body now fits.
    RawConnection again(port);
    ASSERT_TRUE(again.Send(post("/late", 200001) + QByteArray(200001, 'l')));
    EXPECT_EQ(StatusOf(again.ReadAnswer(5000)), 200);
    EXPECT_EQ(Seen(), QStringList({QStringLiteral("/hold 300000"), QStringLiteral("/fits 200000"),
                                   QStringLiteral("/fits 100000"), QStringLiteral("/plain 0"),
                                   QStringLiteral("/late 200001")}));
}

// Requests sent back to back on one kept-alive connection, each body followed at once by
// the next request, are each read to their own end and answered in turn.
TEST_F(HeadRuleTest, RequestsSentBackToBackAreEachReadToTheirOwnEnd) {
    Start(HttpServerLimits{});
    RawConnection client(port);
    ASSERT_TRUE(client.Send("POST /first HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd"
                            "POST /second HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "3;ext=1\r\nxyz\r\n2\r\nuv\r\n0\r\nX-Trailer: t\r\n\r\n"
                            "GET /third HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(client.WaitClosed(5000));
    EXPECT_EQ(Seen(), QStringList({QStringLiteral("/first 4"), QStringLiteral("/second 5"), QStringLiteral("/third 0")}));
}

// Clients that have sent a head and part of its body, announced or chunked, hold no
// thread while the rest does not come: another client's request is answered beside them.
TEST(HttpServerTest, SlowBodiesHoldNoThread) {
    HttpServerLimits limits;
    limits.threadCount = 2;
    limits.readTimeoutMs = 5000;
    HttpServer server([](const HttpServerRequest&, HttpServerReply& reply) { reply.body = "ok"; });
    server.SetLimits(limits);
    const int port = server.Listen();
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 2 * limits.threadCount; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        if (i % 2 == 0) {
            ASSERT_TRUE(slow.back()->Send("POST /slow HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nhalf"));
        } else {
            ASSERT_TRUE(slow.back()->Send("POST /slow HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nhalf\r\n"));
        }
    }
    RawConnection normal(port);
    ASSERT_TRUE(normal.Send("GET /normal HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(StatusOf(normal.ReadAnswer(10000)), 200);
    for (const std::unique_ptr<RawConnection>& connection : slow)
        EXPECT_FALSE(connection->WaitClosed(0)) << "the answer waited for a slow body to end";
}
