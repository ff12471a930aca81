// The HTTP server: what its handler sees of a request, what it answers, and a
// handler that fails.

#include "platform/net/HttpServer.h"
#include "platform/net/RestClient.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <mutex>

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

}  // namespace
