// The server itself: its life cycle, the refusal of requests that are not the report
// page's, the limits, many clients at once while the main thread republishes and edits,
// a stop while requests wait for the main thread, and the helpers every answer uses.

#include "model/ApplicationFolders.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Sanitizers.h"
#include "documents/SignableDocuments.h"
#include "tests/reportserver/support/HeaderAddingProxy.h"
#include "tests/reportserver/support/ReportServerProcess.h"
#include "tests/reportserver/support/ReportServerFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestSupport.h"
#include "tests/support/BoundedWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace reportserver;

// ---- helpers ---------------------------------------------------------------------------------------

TEST(ReportServerHelpersTest, NonFiniteNumbersBecomeNullOnlyOutsideStrings) {
    const std::vector<std::pair<QString, QString>> cases = {
        {R"({"a":NAN,"b":INF,"c":-INF})", R"({"a":null,"b":null,"c":null})"},
        {R"([{"a":NAN},{"b":1}])", R"([{"a":null},{"b":1}])"},
        {R"({"text":"x:NAN","t2":":INF"})", R"({"text":"x:NAN","t2":":INF"})"},
        {R"({"q":"a\":NAN","n":NAN})", R"({"q":"a\":NAN","n":null})"},
        {R"({"k\\":NAN})", R"({"k\\":null})"},
        {R"({"a":NANO})", R"({"a":nullO})"},  // as the plain replacement does
        {R"({"a":nan})", R"({"a":nan})"},    // case-sensitive
        {QString(), QString()},
        {QStringLiteral(R"({"é":"ü:NAN","x":INF,"ü\":NAN":-INF})"), QStringLiteral(R"({"é":"ü:NAN","x":null,"ü\":NAN":null})")},
        // Longer texts: a token after other members, after colons inside strings, and cut
        // off at the very end.
        {R"({"abcdef":1,"g":NAN})", R"({"abcdef":1,"g":null})"},
        {R"({"abcde":-INF,"fghijklmnopq":2})", R"({"abcde":null,"fghijklmnopq":2})"},
        {R"({"abcdefghijklmnopqrstu":3,"v":"w"})", R"({"abcdefghijklmnopqrstu":3,"v":"w"})"},
        {R"({"abcdefghijklmnopqrst":"::::::::N"})", R"({"abcdefghijklmnopqrst":"::::::::N"})"},
        {R"(["abcdefghijklmnop",{"x":-)", R"(["abcdefghijklmnop",{"x":-)"},
        {R"(["abcdefghijklmn",{"xy":I)", R"(["abcdefghijklmn",{"xy":I)"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(ReplaceNonFiniteNumbers(in), out) << in.toStdString();
        // The UTF-8 form gives the same text's bytes.
        EXPECT_EQ(ReplaceNonFiniteNumbers(in.toUtf8()), out.toUtf8()) << in.toStdString();
    }
}

TEST(ReportServerHelpersTest, ErrorTextsAreJsonStringsWithEscapes) {
    EXPECT_EQ(JsonStringLiteral(QStringLiteral("a \"b\" \\ c")), QStringLiteral(R"("a \"b\" \\ c")"));
    EXPECT_EQ(JsonStringLiteral(QStringLiteral("x\r\ny\u00E9")), QStringLiteral(R"("x\u000d\u000ay\u00e9")"));
    EXPECT_EQ(LogSafe(QStringLiteral("a\r\nb")), QStringLiteral("a\\r\\nb"));
}

TEST(ReportServerHelpersTest, OnlyPlainNamesInsideTheFolderBecomePaths) {
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("sub"));
    QFile::link(QStringLiteral("/etc/hostname"), QDir(folder.path()).filePath(QStringLiteral("link.jpg")));
    const QString base = QDir(folder.path()).canonicalPath();
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("A.jpg"), base + QStringLiteral("/A.jpg")},
        {QStringLiteral("mobile://A.jpg"), base + QStringLiteral("/A.jpg")},
        {QStringLiteral("portal://A.jpg"), base + QStringLiteral("/A.jpg")},
        {QStringLiteral("mobile://portal://A.jpg"), QString()},
        {QStringLiteral(""), QString()},
        {QStringLiteral("."), QString()},
        {QStringLiteral(".."), QString()},
        {QStringLiteral("mobile://.."), QString()},
        {QStringLiteral("../A.jpg"), QString()},
        {QStringLiteral("sub/A.jpg"), QString()},
        {QStringLiteral("/etc/passwd"), QString()},
        {QStringLiteral("a\\b.jpg"), QString()},
        {QStringLiteral("C:A.jpg"), QString()},
        {QString(QStringLiteral("a")) + QChar(0) + QStringLiteral(".jpg"), QString()},
        {QStringLiteral("link.jpg"), QString()},  // a link leading out of the folder
        {QString(251, QLatin1Char('n')) + QStringLiteral(".jpg"), base + QLatin1Char('/') + QString(251, QLatin1Char('n')) + QStringLiteral(".jpg")},
        {QStringLiteral("portal://") + QString(252, QLatin1Char('n')) + QStringLiteral(".jpg"), QString()},  // 256 bytes
        {QString(126, QChar(0xe9)) + QStringLiteral(".jpg"), QString()},  // 126 characters and 256 bytes
    };
    for (const auto& [name, path] : cases) EXPECT_EQ(PlainFilePath(folder.path(), name), path) << name.toStdString();
}

// ---- life cycle ----------------------------------------------------------------------------------------

TEST_F(ReportServerTest, StartsOnceStopsQuietlyAndReportsATakenPort) {
    server->StartServer();  // running already: nothing changes
    EXPECT_EQ(server->Port(), port);
    EXPECT_EQ(Call("GET", "/report/user", {"Accept: application/json"}).status, 200);

    TReportRESTServer idle(&host, 0);
    idle.StopServer();  // never started
    EXPECT_FALSE(idle.IsRunning());

    TReportRESTServer clash(&host, port);
    EXPECT_THROW(clash.StartServer(), net::EHttpServerError);
    EXPECT_FALSE(clash.IsRunning());

    server->StopServer();
    server->StopServer();
    EXPECT_FALSE(server->IsRunning());
    EXPECT_EQ(SendRaw(port, BuildRequest(port, "GET", "/report/user", {"Accept: */*"}, {}), 1000).status, 0);
}

// ---- hostile requests ------------------------------------------------------------------------------------

namespace {

class HostileRequestTest : public ReportServerTest {
protected:
    void SetUp() override {
        ReportServerTest::SetUp();
        server.reset();
        TReportRESTServer::TLimits limits;
        limits.maxBodyBytes = 4096;
        limits.maxPages = 3;
        limits.requestTimeoutMs = 300;
        server = std::make_unique<TReportRESTServer>(&host, 0, limits);
        server->StartServer();
        port = server->Port();
        // A stored document whose page name leads out of the photo folder.
        file->SetSignableDocuments(QStringLiteral(
            R"({"documents":[{"name":"Old","pages":["../escape.pdf"],"isPDF":true,"documentType":"contract"}]})"));
        storedDocuments = file->SignableDocuments().ValueOrDefault();
    }
    QStringList Written() {
        QStringList all = QDir(GetPhotoFolder()).entryList(QDir::Files);
        all += QDir(GetAppDataFolder()).entryList(QStringList{QStringLiteral("*.pdf")}, QDir::Files);
        return all;
    }
    QString storedDocuments;
};

struct Hostile {
    const char* name;
    std::function<QByteArray(int port)> request;
    int status;
    int pauseAfterBytes = 0;
};

QByteArray Get(int port, const QByteArray& target, const QList<QByteArray>& headers = {}) {
    return BuildRequest(port, "GET", target, QList<QByteArray>{"Accept: application/json"} + headers, {});
}
QByteArray PostJson(int port, const QByteArray& target, const QByteArray& body) {
    return BuildRequest(port, "POST", target, {"Content-Type: application/json", "Accept: application/json"}, body);
}
QByteArray PdfPages(int port, const QByteArray& page) {
    return PostJson(port, "/photos/pdf", R"({"identifier":"x","pages":[")" + page + R"("]})");
}

}  // namespace

TEST_F(HostileRequestTest, EachIsRefusedWithNothingWrittenAndTheServerStillAnswers) {
    const std::vector<Hostile> cases = {
        {"foreign host", [](int p) { return BuildRequest(p, "GET", "/report/file", {"Host: evil.example:" + QByteArray::number(p), "Accept: */*"}, {}, false); }, 403},
        {"own name on another port", [](int p) { return BuildRequest(p, "GET", "/report/file", {"Host: 127.0.0.1:1", "Accept: */*"}, {}, false); }, 403},
        {"no host", [](int p) { return BuildRequest(p, "GET", "/report/file", {"Accept: */*"}, {}, false); }, 403},
        {"localhost", [](int p) { return BuildRequest(p, "GET", "/report/user", {"Host: LocalHost:" + QByteArray::number(p), "Accept: */*"}, {}, false); }, 200},
        {"foreign origin", [](int p) { return Get(p, "/report/file", {"Origin: http://evil.example"}); }, 403},
        {"origin of another port", [](int p) { return Get(p, "/report/file", {"Origin: http://127.0.0.1:1"}); }, 403},
        {"foreign origin changing", [](int p) { return BuildRequest(p, "POST", "/report/globals", {"Origin: https://evil.example", "Content-Type: application/json"}, R"({"items":[]})"); }, 403},
        {"page from a file without the secret", [](int p) { return Get(p, "/report/user", {"Origin: null"}); }, 403},
        {"page from a file with the secret", [this](int p) { return Get(p, "/report/user", {"Origin: null", SecretHeader()}); }, 200},
        {"file origin without the secret", [](int p) { return Get(p, "/report/user", {"Origin: file://"}); }, 403},
        {"file origin with the secret", [this](int p) { return Get(p, "/report/user", {"Origin: file://", SecretHeader()}); }, 200},
        {"own origin", [](int p) { return Get(p, "/report/user", {"Origin: http://127.0.0.1:" + QByteArray::number(p)}); }, 200},
        {"photo up the tree", [](int p) { return Get(p, "/photos/photo/..%2F..%2FTAVO%2FKelvaneOne.sdb"); }, 404},
        {"photo by absolute name", [](int p) { return Get(p, "/photos/photo/%2Fetc%2Fpasswd"); }, 404},
        {"photo decoded twice", [](int p) { return Get(p, "/photos/photo/%252E%252E"); }, 404},
        {"page up the tree", [](int p) { return PdfPages(p, "../KelvaneOne.sdb"); }, 400},
        {"page by absolute name", [](int p) { return PdfPages(p, "/etc/passwd"); }, 400},
        {"page address up the tree", [](int p) { return PdfPages(p, "mobile://../x.jpg"); }, 400},
        {"page with backslash", [](int p) { return PdfPages(p, "a\\\\b.jpg"); }, 400},
        {"page without name", [](int p) { return PdfPages(p, ""); }, 400},
        {"too many pages", [](int p) { return PostJson(p, "/photos/photo", R"({"identifier":"x","pages":["","","",""]})"); }, 413},
        {"stored pdf page up the tree", [](int p) { return PostJson(p, "/report/pdf", R"({"identifier":"Old","pdf":"JVBERi0=","documentType":"contract"})"); }, 400},
        {"oversized body", [](int p) { return PostJson(p, "/report/globals", QByteArray(5000, ' ')); }, 413},
        {"slow client", [](int p) { return Get(p, "/report/user"); }, 0, 12},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        const RawHttpAnswer answer = Send(c.request(port), 5000, c.pauseAfterBytes, c.pauseAfterBytes ? 1000 : 0);
        EXPECT_EQ(answer.status, c.status);
        if (c.status >= 400 || c.status == 0) {
            EXPECT_TRUE(answer.Header("Access-Control-Allow-Origin").isEmpty());
            EXPECT_EQ(Written(), QStringList());
            EXPECT_TRUE(host.documents.isEmpty());
            EXPECT_EQ(app.saveAnchorCalls, 0);
            EXPECT_EQ(file->SignableDocuments().ValueOrDefault(), storedDocuments);
            EXPECT_FALSE(file->GlobalScriptProperties().HasValue());
        }
        EXPECT_EQ(Call("GET", "/report/resultProjections", {"Accept: */*"}).status, 200);  // still answering
    }
    EXPECT_FALSE(QFile::exists(QDir(GetAppDataFolder()).filePath(QStringLiteral("escape.pdf"))));
}

// ---- attacks, each beside or followed by requests that must still be answered ------------------------

namespace {

constexpr qint64 kAttackBodyCap = 4 * 1024 * 1024;

// What the storing routes change, to see that a refused request changed nothing.
struct StoredState {
    QStringList costs;
    QStringList incentives;
    QString label;
    QString recommended;
    bool globals = false;
    int saves = 0;
    int hashes = 0;
    bool operator==(const StoredState&) const = default;
};

class AttackTest : public ReportServerTest {
protected:
    StoredState Stored() {
        StoredState state;
        Proposal* proposal = PublishedProposal();
        for (const AdditionalCostItem* cost : proposal->additionalCosts)
            state.costs << cost->title + u'/' + QString::number(cost->cost);
        for (const ManualIncentive* incentive : proposal->additionalProposalIncentives)
            state.incentives << incentive->title + u'/' + incentive->comment;
        state.label = item->S100_1().ValueOrDefault();
        state.recommended = host.published.Current()
                                ->measureEngine->GetTransformation(QStringLiteral("M1"), QStringLiteral("T1"))
                                ->actionV1->jsonObject;
        state.globals = file->GlobalScriptProperties().HasValue();
        state.saves = app.saveAnchorCalls;
        state.hashes = app.updateHashCalls;
        return state;
    }

    void SetUp() override {
        ReportServerTest::SetUp();
        server.reset();
        TReportRESTServer::TLimits limits;
        limits.maxBodyBytes = kAttackBodyCap;
        limits.requestTimeoutMs = 1000;
        limits.connectionReadTimeMs = 1000;
        limits.handOffTimeoutMs = 1000;
        server = std::make_unique<TReportRESTServer>(&host, 0, limits);
        server->StartServer();
        port = server->Port();
    }
};

// `connections` hostile clients at once, each running `hostile` on a thread of its own;
// beside them normal requests that need no main thread, which must be answered while
// the main thread answers hand-offs, or, with `mainThreadBusy`, while it does not (with
// `normalWithinMs`, each within that time); then `expect` on each hostile answer and
// `after` once all are done.
struct Attack {
    std::string name;
    int connections;
    std::function<RawHttpAnswer()> hostile;
    std::function<void(const RawHttpAnswer&)> expect;
    bool mainThreadBusy = false;
    std::function<void()> after = {};
    int normalWithinMs = 0;
};

bool Refused(const RawHttpAnswer& answer) { return answer.status == 0 || answer.status == 400; }

// A route that stores what it is sent into the open project, its cap, and a body for it
// of exactly `size` bytes (valid for the route: without the cap it would be stored).
struct StoringRoute {
    const char* name;
    QByteArray method;
    QByteArray target;
    qint64 cap;
    std::function<QByteArray(qint64 size)> body;
};

// `prefix`, then "x" up to `size` bytes in all with `suffix`.
QByteArray Filled(const QByteArray& prefix, qint64 size, const QByteArray& suffix) {
    return prefix + QByteArray(qsizetype(std::max<qint64>(size - prefix.size() - suffix.size(), 0)), 'x') + suffix;
}

std::vector<StoringRoute> StoringRoutes() {
    return {
        {"new cost item", "PUT", "/report/additionalCostItems", kMaxProposalItemBytes,
         [](qint64 n) { return Filled(R"({"title":")", n, R"(","cost":1,"marginPercent":1})"); }},
        {"changed cost item", "POST", "/report/additionalCostItems", kMaxProposalItemBytes,
         [](qint64 n) { return Filled(R"({"id":")" + kCostItemID.toUtf8() + R"(","title":")", n, R"(","cost":1})"); }},
        {"new incentive", "PUT", "/report/ManualIncentive", kMaxProposalItemBytes,
         [](qint64 n) { return Filled(R"({"title":"t","comment":")", n, R"(","amount":1})"); }},
        {"changed incentive", "POST", "/report/ManualIncentive", kMaxProposalItemBytes,
         [](qint64 n) { return Filled(R"({"id":")" + kIncentiveID.toUtf8() + R"(","comment":")", n, R"(","amount":1})"); }},
        {"existing item property", "POST", "/report/existingItemProperty", kMaxItemPropertyBytes,
         [](qint64 n) { return Filled(R"({"id":")" + kItemID.toUtf8() + R"(","name":"Label","value":")", n, R"("})"); }},
        {"recommended item property", "POST", "/report/recommendedItemProperty", kMaxItemPropertyBytes,
         [](qint64 n) { return Filled(R"({"measureID":"M1","transformationID":"T1","name":"Label","value":")", n, R"("})"); }},
        {"global properties", "POST", "/report/globals", kMaxGlobalPropertiesBytes,
         [](qint64 n) { return Filled(R"({"items":[{"name":"Site","value":")", n, R"("}]})"); }},
    };
}

QByteArray StoringRequest(int port, const StoringRoute& route, const QByteArray& body) {
    return BuildRequest(port, route.method, route.target, {"Content-Type: application/json", "Accept: application/json"}, body);
}

}  // namespace


TEST_F(AttackTest, EachIsRefusedWhileNormalRequestsBesideAndAfterItAreAnswered) {
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port);
    const QByteArray globals = R"({"items":[{"name":"Site","value":"Main"}]})";
    const QByteArray bigGlobals = R"({"items":[{"name":"Site","value":")" +
                                  QByteArray(kMaxGlobalPropertiesBytes, 'x') + R"("}]})";
    std::atomic<int64_t> heapGrowth{0};
    std::vector<Attack> attacks = {
        {"a chunked body beyond the cap", 1,
         [&] {
             const int64_t before = testsupport::HeapBytesInUse();
             int64_t most = before;
             const RawHttpAnswer answer = SendChunksUntilAnswered(
                 port, "POST /report/globals HTTP/1.1\r\n" + host + "\r\nContent-Type: application/json\r\n"
                       "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                 64 * 1024, 96 * 1024 * 1024, [&] { most = std::max(most, testsupport::HeapBytesInUse()); });
             heapGrowth = most - before;
             return answer;
         },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 413); },
         false,
         [&] {
             // The body is held up to the cap and no further; a little more for the
             // requests beside it and the allocator's bookkeeping.
             EXPECT_LT(heapGrowth, kAttackBodyCap + 2 * 1024 * 1024);
             EXPECT_FALSE(file->GlobalScriptProperties().HasValue());
         }},
        {"32 slow GET /report/file while the main thread is busy", 32,
         [&] { return SendRaw(port, BuildRequest(port, "GET", "/report/file", {"Accept: */*"}, {}), 20000); },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 503); }, true},
        {"clients gone before the main thread takes their work", 3,
         [&] { return SendRaw(port, BuildRequest(port, "GET", "/report/file", {"Accept: */*"}, {}), 200); },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 0); }, true,
         [&] { EXPECT_EQ(app.currentFileCalls, 0) << "work of a client that had gone reached the main thread"; }},
        {"40 connections sending a header line every 300 ms", 40,
         [&] { return SendDripping(port, "GET /report/user HTTP/1.1\r\n" + host + "\r\n", "X-Slow: 1\r\n", 300, 15000); },
         [](const RawHttpAnswer& a) { EXPECT_TRUE(Refused(a)) << a.status; }},
        {"an announced body that never comes", 4,
         [&] {
             return SendDripping(port, "POST /report/globals HTTP/1.1\r\n" + host +
                                           "\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"items\"",
                                 " ", 300, 15000);
         },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 408); }, false,
         [&] { EXPECT_FALSE(file->GlobalScriptProperties().HasValue()); }},
        {"Origin null without the secret", 2,
         [&] { return SendRaw(port, BuildRequest(port, "GET", "/report/file", {"Accept: */*", "Origin: null"}, {})); },
         [](const RawHttpAnswer& a) {
             EXPECT_EQ(a.status, 403);
             EXPECT_FALSE(a.body.contains("Kitchen"));
         }},
        {"Origin null with a wrong secret", 1,
         [&] {
             return SendRaw(port, BuildRequest(port, "GET", "/report/file",
                                               {"Accept: */*", "Origin: null", TReportRESTServer::kPageSecretHeader + ": 00"}, {}));
         },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 403); }},
        {"Origin null with the secret", 2,
         [&] { return SendRaw(port, BuildRequest(port, "GET", "/report/user", {"Accept: */*", "Origin: null", SecretHeader()}, {}), 20000); },
         [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 200); }},
        {"a global property beyond its size", 1,
         [&] {
             return SendRaw(port, BuildRequest(port, "POST", "/report/globals", {"Content-Type: application/json"}, bigGlobals),
                            20000);
         },
         [](const RawHttpAnswer& a) {
             EXPECT_EQ(a.status, 413);
             EXPECT_EQ(a.Header("Access-Control-Allow-Origin"), "*");  // the page may read the refusal
         },
         false,
         [&] {
             EXPECT_FALSE(file->GlobalScriptProperties().HasValue());
             EXPECT_EQ(app.saveAnchorCalls, 0);
             const RawHttpAnswer stored = Call("POST", "/report/globals", {"Content-Type: application/json"}, globals);
             EXPECT_EQ(stored.status, 200);
             EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(), QString::fromUtf8(globals));
             file->SetGlobalScriptProperties(rtl::Nullable<QString>());
             app.saveAnchorCalls = 0;
         }},
    };
    // Kept-alive clients that spread the head of every request over most of the request
    // deadline, as many as the server has threads: each connection ends once it has used
    // that time in all, and none holds a thread while it sends, so the normal requests
    // beside them are answered within the deadline.
    const QByteArray keptAlive = "GET /report/resultProjections HTTP/1.1\r\n" + host + "\r\nAccept: */*\r\n\r\n";
    attacks.push_back({"16 kept-alive clients sending each request's head over 0.7 s", 16,
                       [&] { return SendKeptAliveSlowly(port, keptAlive, 5, 700); },
                       [](const RawHttpAnswer& a) {
                           EXPECT_EQ(a.status, 200);
                           EXPECT_EQ(a.raw.count("HTTP/1.1 "), 1) << "the connection took request after request";
                       },
                       false, {}, 1000});
    // Over-long bodies on each route that stores into the open project: refused, nothing
    // stored, and a chunked body held no further than the route's cap.
    for (const StoringRoute& route : StoringRoutes()) {
        attacks.push_back({std::string(route.name) + ": 4 bodies one byte beyond its cap", 4,
                           [this, route] { return SendRaw(port, StoringRequest(port, route, route.body(route.cap + 1)), 20000); },
                           [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 413); }});
        auto growth = std::make_shared<std::atomic<int64_t>>(0);
        attacks.push_back(
            {std::string(route.name) + ": a chunked body far beyond its cap", 1,
             [this, route, growth] {
                 const int64_t before = testsupport::HeapBytesInUse();
                 int64_t most = before;
                 const RawHttpAnswer answer = SendChunksUntilAnswered(
                     port, route.method + " " + route.target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nContent-Type: application/json\r\nAccept: application/json\r\n"
                               "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                     16 * 1024, 2 * kAttackBodyCap, [&] { most = std::max(most, testsupport::HeapBytesInUse()); });
                 *growth = most - before;
                 return answer;
             },
             [](const RawHttpAnswer& a) { EXPECT_EQ(a.status, 413); }, false,
             [route, growth] { EXPECT_LT(*growth, route.cap + 2 * 1024 * 1024) << "the body was held beyond the route's cap"; }});
    }
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        app.currentFileCalls = 0;
        const StoredState stored = Stored();
        std::vector<std::future<RawHttpAnswer>> hostile;
        for (int i = 0; i < attack.connections; ++i)
            hostile.push_back(std::async(std::launch::async, attack.hostile));
        auto pumpUntil = [&](auto done, std::chrono::steady_clock::time_point until, bool pump) {
            while (!done() && std::chrono::steady_clock::now() < until) {
                if (pump)
                    rtl::MainThread::CheckSynchronize(5);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
        // The hostile clients get under way, then the normal requests go beside them.
        pumpUntil([] { return false; }, std::chrono::steady_clock::now() + std::chrono::milliseconds(300),
                  !attack.mainThreadBusy);
        std::vector<std::future<RawHttpAnswer>> normal;
        std::vector<std::shared_ptr<std::atomic<int64_t>>> tookMs;
        for (int i = 0; i < 7; ++i) {
            tookMs.push_back(std::make_shared<std::atomic<int64_t>>(0));
            normal.push_back(std::async(std::launch::async, [this, took = tookMs.back()] {
                const auto start = std::chrono::steady_clock::now();
                RawHttpAnswer answer =
                    SendRaw(port, BuildRequest(port, "GET", "/report/resultProjections", {"Accept: */*"}, {}), 10000);
                *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
                return answer;
            }));
        }
        auto allReady = [](std::vector<std::future<RawHttpAnswer>>& futures) {
            return std::all_of(futures.begin(), futures.end(), [](std::future<RawHttpAnswer>& f) {
                return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
            });
        };
        // A generous deadline: against a hang, not a speed figure.
        pumpUntil([&] { return allReady(normal); }, std::chrono::steady_clock::now() + std::chrono::seconds(10),
                  !attack.mainThreadBusy);
        for (size_t i = 0; i < normal.size(); ++i) {
            ASSERT_EQ(normal[i].wait_for(std::chrono::seconds(15)), std::future_status::ready);
            EXPECT_EQ(normal[i].get().status, 200) << "a normal request beside the attack was not answered";
            // A functional bound, far above what a request takes: not a speed figure.
            if (attack.normalWithinMs) {
                EXPECT_LT(*tookMs[i], attack.normalWithinMs) << "answered only after the deadline";
            }
        }
        // A busy main thread stays busy: the hostile requests must end without it.
        if (attack.mainThreadBusy)
            pumpUntil([&] { return allReady(hostile); }, std::chrono::steady_clock::now() + std::chrono::seconds(10), false);
        pumpUntil([&] { return allReady(hostile); }, std::chrono::steady_clock::now() + std::chrono::seconds(30), true);
        for (auto& answer : hostile) attack.expect(answer.get());
        rtl::MainThread::CheckSynchronize();
        EXPECT_EQ(Stored(), stored) << "a hostile request stored something";
        if (attack.after) attack.after();
        // And after it a request that needs the main thread.
        EXPECT_EQ(Call("GET", "/report/user", {"Accept: */*"}).status, 200);
    }
}

// Each storing route takes a body up to its cap and stores it; one byte more is refused
// before anything is stored.
TEST_F(AttackTest, EachStoringRouteTakesABodyUpToItsCapAndNotOneByteMore) {
    for (const StoringRoute& route : StoringRoutes()) {
        SCOPED_TRACE(route.name);
        const StoredState before = Stored();
        const RawHttpAnswer over = Send(StoringRequest(port, route, route.body(route.cap + 1)), 20000);
        EXPECT_EQ(over.status, 413);
        EXPECT_EQ(Stored(), before);
        const RawHttpAnswer within = Send(StoringRequest(port, route, route.body(route.cap)), 20000);
        EXPECT_EQ(within.status, 200) << within.body.toStdString();
        EXPECT_NE(Stored(), before) << "a body within the cap was not stored";
    }
}

// The head decides what the full request would be refused for, by the same checks:
// each head the decision refuses is refused so by Handle too; preflights and the
// report page's requests pass, with their route's cap on the body and the headers of
// its refusal.
TEST_F(AttackTest, TheHeadRefusesWhatTheRequestWouldBeRefusedFor) {
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    auto head = [&](const QByteArray& method, const QByteArray& target, QList<QPair<QByteArray, QByteArray>> headers) {
        net::HttpServerRequest request;
        request.method = method;
        request.target = target;
        request.path = QString::fromUtf8(target);
        if (!std::any_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "Host"; }))
            headers.prepend({"Host", host});
        request.headers = headers;
        return request;
    };
    const QPair<QByteArray, QByteArray> json{"Content-Type", "application/json"};
    const QPair<QByteArray, QByteArray> accept{"Accept", "application/json"};
    const QPair<QByteArray, QByteArray> fromFile{"Origin", "null"};
    const QPair<QByteArray, QByteArray> secret{TReportRESTServer::kPageSecretHeader, server->PageSecret()};
    const struct {
        const char* name;
        net::HttpServerRequest head;
        int refusal;      // 0: it passes
        qint64 bodyCap;   // of a request that passes: its route's own (0: the server's)
        bool refusalCors; // the refusal of a body beyond the cap carries cross-origin headers
    } cases[] = {
        {"another host", head("POST", "/report/pdf", {{"Host", "evil.example"}, accept}), 403, 0, false},
        {"no host", head("GET", "/report/user", {{"Host", ""}, accept}), 403, 0, false},
        {"a foreign origin", head("POST", "/report/globals", {{"Origin", "http://evil.example"}, json}), 403, 0, false},
        {"a file without the secret", head("POST", "/report/pdf", {fromFile, accept}), 403, 0, false},
        {"a file with another secret", head("PUT", "/report/additionalCostItems",
                                            {fromFile, {TReportRESTServer::kPageSecretHeader, "00"}, json, accept}), 403, 0, false},
        {"no route", head("POST", "/report/unknown", {json}), 404, 0, false},
        {"no route of the method", head("PATCH", "/report/file", {accept}), 405, 0, false},
        {"not JSON where JSON is taken", head("POST", "/report/globals", {{"Content-Type", "text/plain"}}), 405, 0, false},
        {"a preflight from a file", head("OPTIONS", "/report/file", {fromFile, {"Access-Control-Request-Method", "GET"}}), 0, 0, false},
        {"the report page's PDF", head("POST", "/report/pdf", {fromFile, secret, accept}), 0, 0, false},
        {"the report page's globals", head("POST", "/report/globals", {fromFile, secret, json}), 0, kMaxGlobalPropertiesBytes, true},
        {"a tool's cost item", head("PUT", "/report/additionalCostItems", {json, accept}), 0, kMaxProposalItemBytes, false},
        {"another site's image", head("GET", "/report/file", {accept, {"Sec-Fetch-Site", "cross-site"}}), 403, 0, false},
        {"another port's image", head("GET", "/report/file", {accept, {"Sec-Fetch-Site", "same-site"}}), 403, 0, false},
        {"the report page's cross-site PDF", head("POST", "/report/pdf", {fromFile, secret, accept, {"Sec-Fetch-Site", "cross-site"}}), 0, 0, false},
        {"a cross-site preflight from a file",
         head("OPTIONS", "/report/file", {fromFile, {"Sec-Fetch-Site", "cross-site"}, {"Access-Control-Request-Method", "GET"}}), 0, 0, false},
        {"a preflight with a body", head("OPTIONS", "/report/file", {fromFile, {"Content-Length", "100"}}), 400, 0, false},
        {"two origins", head("GET", "/report/user", {fromFile, secret, {"Origin", "http://evil.example"}, accept}), 400, 0, false},
        {"two hosts", head("GET", "/report/user", {{"Host", host}, {"Host", host}, accept}), 400, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const net::HttpHeadDecision decision = server->HeadDecision(c.head);
        EXPECT_EQ(decision.answer ? decision.answer->status : 0, c.refusal);
        if (decision.answer) {
            net::HttpServerReply whole;
            server->Handle(c.head, whole);
            EXPECT_EQ(whole.status, decision.answer->status);
            EXPECT_EQ(whole.body, decision.answer->body);
            continue;
        }
        EXPECT_EQ(decision.maxBodyBytes, c.bodyCap);
        EXPECT_EQ(!decision.refusalHeaders.isEmpty(), c.refusalCors);
    }
}

TEST_F(AttackTest, APreflightFromAFilePageNeedsNoSecretAndAllowsIt) {
    // Routes with a preflight of their own, and routes whose only preflight is the one
    // the web view's added header makes the engine send.
    const struct {
        const char* path;
        QByteArray origin, method;
        QByteArray methods;
    } preflights[] = {
        {"/report/additionalCostItems", "null", "PUT", kAllMethods},
        {"/report/file", "null", "GET", "GET, OPTIONS"},
        {"/report/file", "file://", "GET", "GET, OPTIONS"},
        {"/report/user", "file://", "GET", "GET, OPTIONS"},
    };
    for (const auto& p : preflights) {
        SCOPED_TRACE(p.path);
        const RawHttpAnswer answer = Call("OPTIONS", p.path,
                                          {"Origin: " + p.origin, "Access-Control-Request-Method: " + p.method,
                                           "Access-Control-Request-Headers: content-type, " + TReportRESTServer::kPageSecretHeader.toLower()});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(answer.Header("Access-Control-Allow-Methods"), p.methods);
        EXPECT_EQ(answer.Header("Access-Control-Allow-Headers"), "Content-Type, " + TReportRESTServer::kPageSecretHeader);
    }
    // A method the server does not speak gets no preflight.
    const RawHttpAnswer trace = Call("OPTIONS", "/report/file", {"Origin: null", "Access-Control-Request-Method: TRACE"});
    EXPECT_GE(trace.status, 400);
    EXPECT_EQ(trace.Header("Access-Control-Allow-Origin"), "");
    // Nothing else passes without it.
    EXPECT_EQ(Call("PUT", "/report/additionalCostItems", {"Origin: null", kJsonBody, kAcceptJson}, R"({"title":"t"})").status,
              403);
    EXPECT_EQ(PublishedProposal()->additionalCosts.Count(), 1);
}

TEST_F(AttackTest, TheSecretIsDrawnAfreshAtEachStart) {
    const QByteArray first = server->PageSecret();
    EXPECT_GE(first.size(), 32);
    server->StopServer();
    server->StartServer();
    port = server->Port();
    EXPECT_NE(server->PageSecret(), first);
    EXPECT_EQ(Call("GET", "/report/user", {"Accept: */*", "Origin: null",
                                           TReportRESTServer::kPageSecretHeader + ": " + first}).status, 403);
    EXPECT_EQ(Call("GET", "/report/user", {"Accept: */*", "Origin: null", SecretHeader()}).status, 200);
}

// ---- requests a browser marks as sent for another site ---------------------------------------------------

// What a browser marks as sent for another site (an image or a script that another
// site's page refers to, sent without Origin; "same-site" from another port of this
// host) is refused from its head unless it carries the secret, on a route that works
// on the main thread and on one that does not; nothing of it reaches the main thread.
// Requests not so marked (this device's tools; a page of the server's own origin; an
// address the user typed) and the report page's (cross-site, with the secret) are
// answered.
TEST_F(ReportServerTest, ARequestMarkedForAnotherSiteNeedsTheSecret) {
    const QByteArray secret = SecretHeader();
    const QByteArray image = "Sec-Fetch-Mode: no-cors";
    const struct {
        const char* name;
        QList<QByteArray> headers;
        int status;
    } cases[] = {
        {"no Sec-Fetch-Site (this device's tools)", {}, 200},
        {"none (an address the user typed)", {"Sec-Fetch-Site: none", "Sec-Fetch-Mode: navigate"}, 200},
        {"same-origin", {"Sec-Fetch-Site: same-origin", "Sec-Fetch-Mode: cors"}, 200},
        {"cross-site without Origin", {"Sec-Fetch-Site: cross-site", image}, 403},
        {"cross-site without Origin, with the secret", {"Sec-Fetch-Site: cross-site", image, secret}, 200},
        {"same-site without Origin", {"Sec-Fetch-Site: same-site", image}, 403},
        {"same-site without Origin, with the secret", {"Sec-Fetch-Site: same-site", image, secret}, 200},
        {"cross-site written otherwise", {"Sec-Fetch-Site:  Cross-Site ", image}, 403},
        {"cross-site among two marks", {"Sec-Fetch-Site: none", "Sec-Fetch-Site: cross-site", image}, 403},
        {"cross-site with a wrong secret", {"Sec-Fetch-Site: cross-site", image, TReportRESTServer::kPageSecretHeader + ": 00"}, 403},
        {"cross-site from a file without the secret", {"Sec-Fetch-Site: cross-site", "Origin: null"}, 403},
        {"the report page (cross-site from a file, with the secret)", {"Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: cors", "Origin: file://", secret}, 200},
        {"a frame of the report page (a navigation without the secret)",
         {"Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: navigate", "Sec-Fetch-Dest: iframe"}, 403},
    };
    const struct {
        const char* name;
        QByteArray target;
        bool mainThread;
    } routes[] = {
        {"the file, written on the main thread", "/report/file", true},
        {"the projections, read on the connection thread", "/report/resultProjections", false},
    };
    for (const auto& route : routes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(route.name) + ": " + c.name);
            const int mainThreadCalls = app.currentFileCalls;
            const QByteArray request = BuildRequest(port, "GET", route.target, QList<QByteArray>{"Accept: */*"} + c.headers, {});
            const RawHttpAnswer answer = Send(request);
            EXPECT_EQ(answer.status, c.status);
            if (c.status == 200) {
                EXPECT_TRUE(answer.body.contains(route.mainThread ? "Kitchen" : "Saving")) << answer.body.left(200).toStdString();
                continue;
            }
            EXPECT_EQ(answer.body, "Forbidden");
            EXPECT_EQ(app.currentFileCalls, mainThreadCalls) << "a refused request reached the main thread";
            // Decided from the head alone.
            net::HttpServerRequest head;
            head.method = "GET";
            head.target = route.target;
            head.path = QString::fromUtf8(route.target);
            for (const QByteArray& line : QList<QByteArray>{"Host: 127.0.0.1:" + QByteArray::number(port), "Accept: */*"} + c.headers) {
                const qsizetype colon = line.indexOf(':');
                head.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            }
            const net::HttpHeadDecision decision = server->HeadDecision(head);
            EXPECT_EQ(decision.answer ? decision.answer->status : 0, 403);
        }
    }
    // A preflight of the report page is marked cross-site and carries no secret: it passes.
    const RawHttpAnswer preflight = Call("OPTIONS", "/report/file",
                                         {"Origin: file://", "Sec-Fetch-Site: cross-site", "Sec-Fetch-Mode: cors",
                                          "Access-Control-Request-Method: GET",
                                          "Access-Control-Request-Headers: " + TReportRESTServer::kPageSecretHeader.toLower()});
    EXPECT_EQ(preflight.status, 200);
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Headers"), "Content-Type, " + TReportRESTServer::kPageSecretHeader);
    // An OPTIONS marked cross-site without Origin is no browser's preflight.
    EXPECT_EQ(Call("OPTIONS", "/report/file", {"Sec-Fetch-Site: cross-site", "Access-Control-Request-Method: GET"}).status, 403);
}

// A flood of refused requests writes a bounded number of log lines: the first ones of a
// window as they come, the rest counted and their number logged once (here when the
// server stops, the window being far longer than the test).
TEST_F(ReportServerTest, RefusalsAreLoggedUpToTheBoundTheRestCounted) {
    server.reset();
    TReportRESTServer::TLimits limits;
    limits.refusalLogLines = 5;
    limits.refusalLogWindowMs = 600000;
    server = std::make_unique<TReportRESTServer>(&host, 0, limits);
    server->StartServer();
    port = server->Port();
    testsupport::LogCapture log;
    const QByteArray image = BuildRequest(port, "GET", "/report/file", {"Accept: */*", "Sec-Fetch-Site: cross-site"}, {});
    for (int i = 0; i < 30; ++i) ASSERT_EQ(SendRaw(port, image).status, 403);
    EXPECT_EQ(log.LinesWith(QStringLiteral("Report server refused a cross-site request without the secret for /report/file")).size(), 5);
    EXPECT_TRUE(log.LinesWith(QStringLiteral("more requests")).isEmpty());
    server->StopServer();
    EXPECT_EQ(log.LinesWith(QStringLiteral("Report server refused 25 more requests within 600 s, not logged one by one")).size(), 1);
}

// A preflight passes without the secret, so it may carry no body: one announced (by a
// length above 0 or by chunks) is refused from the head, its body never read. A request
// with two Host or two Origin headers is refused (of two, another reader might take the
// one that was not checked), and so is a body framed both by a length and by chunks.
TEST_F(ReportServerTest, APreflightCarriesNoBodyAndTheHeadFramesTheRequestOnce) {
    const QByteArray secret = SecretHeader();
    const QByteArray preflight = "OPTIONS /report/additionalCostItems HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                                 "\r\nOrigin: null\r\nSec-Fetch-Site: cross-site\r\nAccess-Control-Request-Method: PUT\r\n"
                                 "Connection: close\r\n";
    const QByteArray globals = R"({"items":[{"name":"Site","value":"Main"}]})";
    const QByteArray chunkedGlobals = QByteArray::number(globals.size(), 16) + "\r\n" + globals + "\r\n0\r\n\r\n";
    const struct {
        const char* name;
        QByteArray request;  // sent whole; an announced body that is not sent is never waited for
        int status;
    } cases[] = {
        {"a preflight", preflight + "\r\n", 200},
        {"a preflight with Content-Length: 0", preflight + "Content-Length: 0\r\n\r\n", 200},
        {"a preflight announcing 64 MiB", preflight + "Content-Length: 67108864\r\n\r\n", 400},
        {"a preflight announcing a byte", preflight + "Content-Length: 1\r\n\r\n", 400},
        {"a preflight with chunks", preflight + "Transfer-Encoding: chunked\r\n\r\n", 400},
        {"a tool's OPTIONS with a body", BuildRequest(port, "OPTIONS", "/report/globals", {}, "x"), 400},
        {"two Origin headers, the first with the secret",
         BuildRequest(port, "GET", "/report/user", {"Accept: */*", "Origin: null", secret, "Origin: http://evil.example"}, {}), 400},
        {"two Origin headers, both null", BuildRequest(port, "GET", "/report/user", {"Accept: */*", "Origin: null", "Origin: null", secret}, {}), 400},
        {"two Host headers", BuildRequest(port, "GET", "/report/user", {"Accept: */*", "Host: evil.example"}, {}), 400},
        {"the same Host twice", BuildRequest(port, "GET", "/report/user", {"Accept: */*", "Host: 127.0.0.1:" + QByteArray::number(port)}, {}), 400},
        {"a length besides chunks",
         "POST /report/globals HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
             "\r\nContent-Type: application/json\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
             chunkedGlobals,
         400},
        {"chunks alone", "POST /report/globals HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                             "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                             chunkedGlobals,
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Within the request deadline (5 s): a refusal that waited for the body would not come.
        const RawHttpAnswer answer = Send(c.request, 3000);
        EXPECT_EQ(answer.status, c.status) << answer.raw.left(300).toStdString();
        if (c.status == 400) {
            EXPECT_FALSE(file->GlobalScriptProperties().HasValue());
            EXPECT_EQ(app.saveAnchorCalls, 0);
        }
    }
    EXPECT_EQ(file->GlobalScriptProperties().ValueOrDefault(), QString::fromUtf8(globals)) << "chunks alone are stored";
}

// ---- requests decided from their head, bodies bounded in all, slow bodies -----------------------------

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QByteArray HeadOf(int port, const QList<QByteArray>& lines, const QByteArray& host = {}) {
    QByteArray head = "POST /report/pdf HTTP/1.1\r\nHost: " + (host.isEmpty() ? "127.0.0.1:" + QByteArray::number(port) : host) +
                      "\r\nContent-Type: application/json\r\nAccept: application/json\r\nConnection: close\r\n";
    for (const QByteArray& line : lines) head += line + "\r\n";
    return head + "\r\n";
}

// A head the report server refuses before a byte of its body, and how.
struct RefusedHead {
    const char* name;
    std::function<QByteArray(int port, const QByteArray& secretHeader)> head;
    int status;
};

std::vector<RefusedHead> RefusedHeads() {
    const QByteArray announced = "Content-Length: " + QByteArray::number(60 * kMiB);
    const QByteArray chunked = "Transfer-Encoding: chunked";
    std::vector<RefusedHead> heads;
    for (const QByteArray& framing : {announced, chunked}) {
        const bool isChunked = framing == chunked;
        heads.push_back({isChunked ? "foreign origin, chunked" : "foreign origin, announced",
                         [framing](int p, const QByteArray&) { return HeadOf(p, {"Origin: http://evil.example", framing}); }, 403});
        heads.push_back({isChunked ? "Origin null without the secret, chunked" : "Origin null without the secret, announced",
                         [framing](int p, const QByteArray&) { return HeadOf(p, {"Origin: null", framing}); }, 403});
        heads.push_back({isChunked ? "wrong host, chunked" : "wrong host, announced",
                         [framing](int p, const QByteArray& secret) {
                             return HeadOf(p, {"Origin: null", secret, framing}, "evil.example:" + QByteArray::number(p));
                         },
                         403});
    }
    heads.push_back({"a body announced beyond the cap",
                     [](int p, const QByteArray& secret) {
                         return HeadOf(p, {"Origin: null", secret, "Content-Length: " + QByteArray::number(64 * kMiB + 1)});
                     },
                     413});
    return heads;
}

qint64 MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

qint64 Median(std::vector<qint64> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A POST /report/pdf as the report page sends it: `bytes` of JSON with a PDF in Base64,
// sent at full speed in pieces (each a chunk when `chunked`) while the answer is awaited.
RawHttpAnswer SendPdf(int port, const QByteArray& secretHeader, const QByteArray& identifier, qint64 bytes, bool chunked,
                      int timeoutMs = 120000) {
    const QByteArray prefix = R"({"identifier":")" + identifier + R"(","pdf":")";
    const QByteArray suffix = R"(","documentType":"contract"})";
    const qint64 base64 = (bytes - prefix.size() - suffix.size()) / 4 * 4;
    const qint64 padding = bytes - prefix.size() - suffix.size() - base64;  // white space after the object
    const QByteArray block = QByteArray("QUFB").repeated(64 * 1024);  // "AAA" in Base64, 256 KiB
    const QByteArray framing =
        chunked ? QByteArray("Transfer-Encoding: chunked") : "Content-Length: " + QByteArray::number(bytes);
    qint64 filled = 0;
    int stage = 0;
    auto next = [&]() -> QByteArray {
        if (stage == 0) {
            ++stage;
            return prefix;
        }
        if (stage == 1) {
            const qint64 n = std::min<qint64>(block.size(), base64 - filled);
            filled += n;
            if (filled == base64) ++stage;
            return n == block.size() ? block : block.left(qsizetype(n));
        }
        if (stage == 2) {
            ++stage;
            return suffix + QByteArray(qsizetype(padding), ' ');
        }
        return {};
    };
    return SendBodyUntilAnswered(port, HeadOf(port, {"Origin: null", secretHeader, framing}), next, chunked, timeoutMs);
}

}  // namespace

// The server of a parent test that measures the memory it takes (ReportServerProcess):
// it runs only when the parent starts this program so, and serves, answering the
// hand-offs on its main thread, until the parent closes its input.
TEST_F(ReportServerTest, DISABLED_ServesAParentProcess) {
    if (qEnvironmentVariableIsEmpty("KELVANE_REPORT_SERVER_CHILD"))
        GTEST_SKIP() << "runs only as the child of a memory test";
    if (const int timeoutMs = qEnvironmentVariableIntValue(kReportServerChildTimeout); timeoutMs > 0) {
        server.reset();
        TReportRESTServer::TLimits limits;
        limits.requestTimeoutMs = timeoutMs;
        limits.connectionReadTimeMs = timeoutMs;
        server = std::make_unique<TReportRESTServer>(&host, 0, limits);
        server->StartServer();
        port = server->Port();
    }
    std::printf("%s %d %s\n", kReportServerChildReady, port, SecretHeader().constData());
    std::fflush(stdout);
    for (;;) {
        rtl::MainThread::CheckSynchronize(5);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) continue;
        char scratch[256];
        if (::read(STDIN_FILENO, scratch, sizeof scratch) <= 0) break;
    }
}

// A request that a web page may send without a preflight, for another host, from a
// foreign origin or from a file without the secret, with its body announced or chunked,
// and one whose body is announced beyond the cap: its head alone brings the refusal,
// within a second, and fifty of them leave the server's memory as it was. The server
// runs in a child process, whose memory is its own.
TEST(ReportServerHeadTest, ARefusedHeadAloneIsAnsweredWithinASecondAndTakesNoMemory) {
#if KELVANE_THREAD_SANITIZER
    GTEST_SKIP() << "not under ThreadSanitizer: starting the server's process forks a process with threads";
#endif
    ReportServerProcess child;
    ASSERT_TRUE(child.IsRunning()) << "the server's process did not start";
    const std::vector<RefusedHead> heads = RefusedHeads();
    std::vector<qint64> times;
    auto refuse = [&](const RefusedHead& head) {
        SCOPED_TRACE(head.name);
        const auto start = std::chrono::steady_clock::now();
        const RawHttpAnswer answer = SendRaw(child.Port(), head.head(child.Port(), child.SecretHeader()), 5000);
        times.push_back(MillisecondsSince(start));
        EXPECT_EQ(answer.status, head.status);
        EXPECT_LT(times.back(), 1000) << "the refusal waited for the body";
        EXPECT_TRUE(answer.Header("Access-Control-Allow-Origin").isEmpty());
    };
    for (const RefusedHead& head : heads) refuse(head);
    // Fifty more measured, after fifty that let the server's buffers and pools settle.
    for (int i = 0; i < 50; ++i) refuse(heads[size_t(i) % heads.size()]);
    times.clear();
    const qint64 before = child.ResidentBytes();
    for (int i = 0; i < 50; ++i) refuse(heads[size_t(i) % heads.size()]);
    const qint64 growth = child.ResidentBytes() - before;
    ASSERT_GT(before, 0) << "the server process's memory could not be read";
    EXPECT_LT(growth, 2 * kMiB) << "50 refused heads took memory";
    std::printf("[ figures  ] 50 refused heads: median %lld ms, slowest %lld ms; the server grew by %lld KiB\n",
                static_cast<long long>(Median(times)), static_cast<long long>(*std::max_element(times.begin(), times.end())),
                static_cast<long long>(growth / 1024));
}

// Sixteen PDFs of 60 MiB at once from the report page (its origin and secret), half
// announced and half chunked: those that fit the memory bound are stored, the others are
// answered 503, and the server's resident memory grows by no more than the bound and
// 64 MiB besides. The bound is what is tested here: the server has a minute for each
// request, so that a loaded machine's slow senders are not cut by the deadline.
TEST(ReportServerMemoryTest, SixteenLargeUploadsAtOnceStayWithinTheMemoryBound) {
#if KELVANE_THREAD_SANITIZER
    GTEST_SKIP() << "not under ThreadSanitizer: starting the server's process forks a process with threads, and "
                    "its shadow memory is several times what the program touches";
#endif
    ReportServerProcess child(60000);
    ASSERT_TRUE(child.IsRunning()) << "the server's process did not start";
    const qint64 before = child.ResidentBytes();
    ASSERT_GT(before, 0) << "the server process's memory could not be read";
    child.ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::future<RawHttpAnswer>> uploads;
    for (int i = 0; i < 16; ++i)
        uploads.push_back(std::async(std::launch::async, [&child, i] {
            return SendPdf(child.Port(), child.SecretHeader(), "Large " + QByteArray::number(i), 60 * kMiB, i % 2 == 1);
        }));
    int stored = 0;
    int busy = 0;
    for (std::future<RawHttpAnswer>& upload : uploads) {
        const RawHttpAnswer answer = upload.get();
        if (answer.status == 200) {
            ++stored;
        } else if (answer.status == 503) {
            ++busy;
        } else {
            ADD_FAILURE() << "an upload was answered " << answer.status;
        }
    }
    const qint64 growth = child.PeakResidentBytes() - before;
    const qint64 bound = TReportRESTServer::TLimits{}.maxBodyMemoryBytes;
    EXPECT_GE(stored, 1);
    EXPECT_EQ(stored + busy, 16);
    EXPECT_LE(growth, bound + 64 * kMiB) << "the bodies took more than the bound";
    std::printf("[ figures  ] 16 uploads of 60 MiB: %d stored, %d answered 503, peak growth %lld MiB (bound %lld MiB), %lld ms\n",
                stored, busy, static_cast<long long>(growth / kMiB), static_cast<long long>(bound / kMiB),
                static_cast<long long>(MillisecondsSince(start)));
}

// Sixty-four clients that send a body slowly, announced or chunked, and connect again as
// soon as the server cuts them, hold no thread: the normal requests beside them (with
// and without the main thread) are each answered within the request deadline, and a PDF
// of 60 MiB that the report page uploads at normal speed among them is stored. The run
// lasts KELVANE_SLOW_BODY_SECONDS seconds (8 unless set).
TEST_F(ReportServerTest, NormalRequestsBesideSlowBodiesAreAnsweredWithinTheDeadline) {
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("KELVANE_SLOW_BODY_SECONDS", &given);
    const auto run = std::chrono::seconds(given && seconds > 0 ? seconds : 8);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + run;
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port);
    std::atomic<int> cuts{0};
    std::vector<testsupport::TestThread> clients;
    for (int i = 0; i < 64; ++i) {
        clients.emplace_back("a dripping client", [&, i] {
            const bool chunked = i % 2 == 1;
            const QByteArray head = "POST /report/globals HTTP/1.1\r\n" + host + "\r\nContent-Type: application/json\r\n" +
                                    (chunked ? "Transfer-Encoding: chunked" : "Content-Length: 1000") + "\r\n\r\n";
            const QByteArray drip = chunked ? "1\r\n \r\n" : " ";
            while (std::chrono::steady_clock::now() < end) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
                const RawHttpAnswer answer = SendDripping(port, head, drip, 250, int(left.count()) + 1);
                if (answer.status == 408) ++cuts;
            }
        });
    }
    std::mutex mutex;
    std::vector<qint64> latencies;
    std::vector<int> statuses;
    for (int i = 0; i < 2; ++i) {
        clients.emplace_back("a normal client", [&, i] {
            for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
                const QByteArray target = (n + i) % 2 == 0 ? "/report/resultProjections" : "/report/user";
                const auto sent = std::chrono::steady_clock::now();
                const RawHttpAnswer answer = SendRaw(port, BuildRequest(port, "GET", target, {"Accept: */*"}, {}), 20000);
                const qint64 took = MillisecondsSince(sent);
                {
                    std::lock_guard lock(mutex);
                    latencies.push_back(took);
                    statuses.push_back(answer.status);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    RawHttpAnswer upload;
    qint64 uploadMs = 0;
    clients.emplace_back("the report page's upload", [&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto sent = std::chrono::steady_clock::now();
        upload = SendPdf(port, SecretHeader(), "Report page upload", 60 * kMiB, false);
        uploadMs = MillisecondsSince(sent);
    });
    std::atomic<int> finished{0};
    testsupport::TestThread joiner("the wait for the clients", [&] {
        for (testsupport::TestThread& client : clients) client.Join();
        finished = 1;
    });
    // The clients' requests end by their own time-outs; the main thread answers meanwhile.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return finished.load() == 1; }, 300000)) << "the clients did not end";
    joiner.Join();

    EXPECT_GT(cuts, 0) << "the slow clients were never cut";
    ASSERT_FALSE(latencies.empty());
    for (size_t i = 0; i < latencies.size(); ++i) {
        EXPECT_EQ(statuses[i], 200);
        EXPECT_LT(latencies[i], 5000) << "a normal request waited beyond the deadline";
    }
    EXPECT_EQ(upload.status, 200) << "the upload was cut";
    EXPECT_TRUE(file->SignableDocuments().ValueOrDefault().contains(QStringLiteral("Report page upload")));
    std::printf("[ figures  ] %lld s beside 64 slow bodies (%d cuts): %zu normal requests, median %lld ms, slowest %lld ms; "
                "the 60 MiB upload answered after %lld ms\n",
                static_cast<long long>(run.count()), cuts.load(), latencies.size(), static_cast<long long>(Median(latencies)),
                static_cast<long long>(*std::max_element(latencies.begin(), latencies.end())),
                static_cast<long long>(uploadMs));
}

// ---- many clients, and a stop while they wait ----------------------------------------------------------

TEST_F(ReportServerTest, EightClientsReadWhileTheMainThreadRepublishesAndEdits) {
    constexpr int kClients = 8;
    RestartWithMainThreadWaiters(kClients);  // more clients than a browser uses: none is turned away
    constexpr int kRounds = 12;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    std::vector<testsupport::TestThread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back("a client's rounds", [&, c] {
            for (int i = 0; i < kRounds; ++i) {
                const QByteArray target = (i + c) % 3 == 0   ? "/report/file"
                                          : (i + c) % 3 == 1 ? "/report/resultProjections"
                                                             : "/report/proposal";
                const RawHttpAnswer answer = SendRaw(port, BuildRequest(port, "GET", target, {"Accept: */*"}, {}));
                if (answer.status != 200 || !answer.body.startsWith('{')) ++failures;
                if (c == 0) {
                    const RawHttpAnswer put = SendRaw(
                        port, BuildRequest(port, "PUT", "/report/additionalCostItems",
                                           {"Content-Type: application/json", "Accept: */*"}, R"({"title":"t","cost":1})"));
                    if (put.status != 200) ++failures;
                }
            }
            ++done;
        });
    }
    int round = 0;
    const auto until = std::chrono::steady_clock::now() + testsupport::kWaitBound;
    while (done < kClients) {
        if (std::chrono::steady_clock::now() > until) {
            ADD_FAILURE() << "waited " << testsupport::kWaitBound.count() << " s for the clients' rounds, in vain";
            break;
        }
        rtl::MainThread::CheckSynchronize(2);
        ++round;
        if (round % 3 == 0) PublishModel();
        item->SetName(QStringLiteral("Lamp %1").arg(round));
        const std::shared_ptr<TRESTServiceModel> model = host.published.Current();
        TRESTServiceModelLock lock(*model);
        model->resultProjections->proposalName = QStringLiteral("Round %1").arg(round);
    }
    for (testsupport::TestThread& t : clients) t.Join();
    EXPECT_EQ(failures, 0);
}

TEST_F(ReportServerTest, StopReleasesRequestsWaitingForTheMainThreadWithinASecond) {
    constexpr int kClients = 8;
    RestartWithMainThreadWaiters(kClients);
    std::vector<std::future<RawHttpAnswer>> answers;
    for (int c = 0; c < kClients; ++c)
        answers.push_back(std::async(std::launch::async, [this] {
            return SendRaw(port, BuildRequest(port, "GET", "/report/file", {"Accept: */*"}, {}), 5000);
        }));
    // The main thread does not answer: wait until every request waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rtl::MainThread::PendingCount() < kClients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(rtl::MainThread::PendingCount(), kClients);

    const auto start = std::chrono::steady_clock::now();
    server->StopServer();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 1000);
    for (auto& answer : answers) EXPECT_EQ(answer.get().status, 503);
    // The released calls run later and do nothing.
    rtl::MainThread::CheckSynchronize();
    EXPECT_EQ(rtl::MainThread::PendingCount(), 0);

    server->StartServer();  // and it starts again
    port = server->Port();
    EXPECT_EQ(Call("GET", "/report/file", {"Accept: */*"}).status, 200);
}

// ---- the published model ---------------------------------------------------------------------------------

TEST_F(ReportServerTest, AReplacedModelServesTheHandlerThatTookIt) {
    std::shared_ptr<TRESTServiceModel> held = host.published.Current();
    held->Enter();
    auto answer = std::async(std::launch::async, [this] {
        return SendRaw(port, BuildRequest(port, "GET", "/report/resultProjections", {"Accept: */*"}, {}));
    });
    // Wait until the handler holds the model and waits for its lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held.use_count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(held.use_count(), 3);
    ASSERT_NE(answer.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    // Publishing does not wait for the handler; the old model lives on for it alone.
    std::shared_ptr<TRESTServiceModel> replacement = NewModel();
    replacement->resultProjections->proposalName = QStringLiteral("New");
    host.published.Publish(replacement);
    held->resultProjections->proposalName = QStringLiteral("Old");
    held->Leave();
    held.reset();
    const RawHttpAnswer old = answer.get();
    EXPECT_TRUE(old.body.contains(R"("proposalName":"Old")")) << old.body.toStdString();
    EXPECT_TRUE(Call("GET", "/report/resultProjections", {"Accept: */*"}).body.contains(R"("proposalName":"New")"));
}

// ---- a real browser ---------------------------------------------------------------------------------------

TEST_F(ReportServerTest, AReportPageInChromiumReadsAndChangesTheStoreOnlyWithTheSecret) {
#if KELVANE_THREAD_SANITIZER
    GTEST_SKIP() << "not under ThreadSanitizer: starting the browser forks a process with threads";
#endif
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/setup installs it): the report page was not tried in a browser";
    app.flushOnSave = true;
    QTemporaryDir folder;
    // The page is loaded from a file, as the web view loads the report: its requests
    // carry Origin "null", and the PUT and the property POST are preflighted.
    const QString page = QDir(folder.path()).filePath(QStringLiteral("tempReport.html"));
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write(QStringLiteral(R"(<!DOCTYPE html><html><body><script>
const base = "http://127.0.0.1:%1";
(async () => {
  const projections = await (await fetch(base + "/report/resultProjections")).json();
  const put = await fetch(base + "/report/additionalCostItems", {method: "PUT",
    headers: {"Content-Type": "application/json"},
    body: JSON.stringify({title: "Seen " + projections.proposalName, cost: 12, marginPercent: 3})});
  const created = await put.json();
  await fetch(base + "/report/existingItemProperty", {method: "POST",
    headers: {"Content-Type": "application/json"},
    body: JSON.stringify({id: "%2", name: "Watts", value: 75, costItem: created.id})});
})();
</script></body></html>)").arg(port).arg(kItemID).toUtf8());
    html.close();

    // The browser reaches the server through a proxy that adds the header line below the
    // page, as the application's web view does (or, for the refusal, adds nothing), and
    // runs until `done` or a minute has passed.
    auto load = [&](const QByteArray& headerLine, const QString& profile,
                    const std::function<bool(const HeaderAddingProxy&)>& done) {
        HeaderAddingProxy proxy(port, headerLine);
        QProcess chromium;
        chromium.setStandardOutputFile(QProcess::nullDevice());
        chromium.setStandardErrorFile(QProcess::nullDevice());
        chromium.start(browser, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                                 QStringLiteral("--no-first-run"), QStringLiteral("--disable-extensions"),
                                 QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(proxy.Port()),
                                 QStringLiteral("--proxy-bypass-list=<-loopback>"),
                                 QStringLiteral("--user-data-dir=") + QDir(folder.path()).filePath(profile),
                                 QUrl::fromLocalFile(page).toString()});
        EXPECT_TRUE(chromium.waitForStarted(10000));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done(proxy) && std::chrono::steady_clock::now() < deadline) rtl::MainThread::CheckSynchronize(10);
        chromium.kill();
        chromium.waitForFinished(10000);
        return proxy.Exchanges();
    };

    // Without the secret the page is refused at its first request, and nothing changes.
    const QList<HeaderAddingProxy::Exchange> refused = load({}, QStringLiteral("refused"), [](const HeaderAddingProxy& p) {
        return p.Saw("GET", "/report/resultProjections", 403);
    });
    EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [](const HeaderAddingProxy::Exchange& e) {
        return e.method == "GET" && e.path == "/report/resultProjections" && e.status == 403;
    })) << "the page was not refused (or the browser did not go through the proxy)";
    EXPECT_FALSE(std::any_of(refused.begin(), refused.end(), [](const HeaderAddingProxy::Exchange& e) {
        return e.method != "OPTIONS" && e.status == 200;
    }));
    EXPECT_EQ(app.saveAnchorCalls, 0);
    EXPECT_EQ(PublishedProposal()->additionalCosts.Count(), 1);

    // With it the page reads and changes; its preflights carried no secret.
    const QList<HeaderAddingProxy::Exchange> served = load(SecretHeader(), QStringLiteral("served"), [&](const HeaderAddingProxy&) {
        return app.saveAnchorCalls > 0;
    });
    EXPECT_TRUE(std::any_of(served.begin(), served.end(), [](const HeaderAddingProxy::Exchange& e) {
        return e.method == "OPTIONS" && e.status == 200;
    }));
    ASSERT_EQ(app.saveAnchorCalls, 1) << "the page did not change the item";
    const Proposal* proposal = PublishedProposal();
    ASSERT_EQ(proposal->additionalCosts.Count(), 2);
    EXPECT_EQ(proposal->additionalCosts[1]->title, QStringLiteral("Seen Saving :NAN and :INF"));
    EXPECT_EQ(proposal->additionalCosts[1]->cost, 12);
    EXPECT_EQ(db->Connection()->QueryText(QStringLiteral("SELECT F1 FROM IBF_AREA_ITEM")).toDouble(), 75);
}
