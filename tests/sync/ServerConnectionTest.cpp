// The server connection: the token request, the user profile read and written back,
// the token's deletion, the request convention (encoded values, headers, redacted
// texts) and the transport's rules (https, verification, time-outs, bad replies).

#include "platform/json/JsonParser.h"
#include "documents/UserModel.h"
#include "tests/platform/net/support/TestCertificates.h"
#include "tests/sync/support/ConnectionFixture.h"

#include <chrono>

namespace {

using namespace testsupport;

// Exercises the session class TKVEToken against a fake server: GetToken fetches the token, bearer
// and user id, GetUser reads the profile with them, UpdateUser reads it again and posts it back,
// and DeleteToken ends the token. Nothing signs in beforehand, so a test that needs a token calls
// SignIn itself. Failure tests script a reply and then compare the result, the error text and what
// the session still holds. Connect moves the session to another address, while the TLS test builds
// its own server and session because it needs a certificate.
class ServerConnectionTest : public ConnectionFixture {
protected:
    bool GetToken(const QString& user, const QString& password, int& code, QString& error) {
        return session->GetToken(user, password, code, error);
    }
    bool GetToken(int& code, QString& error) {
        return GetToken(QString::fromLatin1(FakeServer::UserName), QString::fromLatin1(FakeServer::Password), code, error);
    }
};

TEST_F(ServerConnectionTest, TokenRequestSendsTheCredentialsOnly) {
    int code = 0;
    QString error;
    ASSERT_TRUE(GetToken(code, error));
    EXPECT_EQ(code, 200);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(session->Token(), server->Token());
    EXPECT_EQ(session->BearerToken(), server->Bearer());
    EXPECT_EQ(session->UserOID(), QString::fromLatin1(FakeServer::UserID));
    EXPECT_EQ(session->FullName(), QString::fromLatin1(FakeServer::FullName));

    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.target, QByteArray("/kve/v1/Tokens/Token"));
    EXPECT_EQ(request.body, QByteArray(R"({"userName":"auditor","passWord":"secret"})"));
    EXPECT_EQ(request.Header("Content-Type"), QByteArray("application/json"));
    // Before sign-in there is no token to send, and neither place where other requests carry one
    // may appear, not even empty.
    EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_FALSE(request.HasQuery(QStringLiteral("accessToken")));
}

TEST_F(ServerConnectionTest, AddressEndingInASlashGivesADoubleSlash) {
    Connect(server->Address() + QLatin1Char('/'));
    // The service URL is the address plus "/kve/v1/" with nothing trimmed, so a slash at the end
    // of the address stays and doubles.
    EXPECT_EQ(session->ServiceURL(), server->Address() + QStringLiteral("//kve/v1/"));
    int code = 0;
    QString error;
    GetToken(code, error);
    EXPECT_EQ(server->Last().path, QStringLiteral("//kve/v1/Tokens/Token"));
}

TEST_F(ServerConnectionTest, TokenRequestFailures) {
    // The last number of a reply is its delay in milliseconds. 2000 outlasts the session's limit
    // of 1000, so the token "late" must not be taken. A 200 reply with an empty body or an array
    // fails without a text, while broken JSON or a token that is a number gives CRITICAL. The 403
    // row carries a token in its body, which must be ignored as well.
    const struct Case {
        const char* name;
        ScriptedReply reply;
        const char* error;  // "CRITICAL" stands for the CRITICAL prefix with any message
    } cases[] = {
        {"wrong password", {401, "", "application/json", 0}, "Kelvane Cloud Authentication Failed! (username/password) was incorrect!"},
        {"server error", {500, "{}", "application/json", 0}, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {"array reply", {200, "[]", "application/json", 0}, ""},
        {"empty reply", {200, "", "application/json", 0}, ""},
        {"not JSON", {200, "<html>gateway</html>", "text/html", 0}, "CRITICAL"},
        {"truncated JSON", {200, R"({"token":"abc","userID":)", "application/json", 0}, "CRITICAL"},
        {"wrong types", {200, R"({"token":42,"userID":"u"})", "application/json", 0}, "CRITICAL"},
        {"other status", {403, R"({"token":"abc"})", "application/json", 0}, ""},
        {"slow answer", {200, R"({"token":"late"})", "application/json", 2000}, "CRITICAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("POST", QStringLiteral("Tokens/Token"), c.reply);
        int code = 0;
        QString error;
        EXPECT_FALSE(GetToken(code, error));
        // A partly read reply must leave no token: the truncated row has already given "abc"
        // before it breaks off.
        EXPECT_TRUE(session->Token().isEmpty());
        if (QLatin1String(c.error) == QLatin1String("CRITICAL"))
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
        else
            EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST_F(ServerConnectionTest, TokenTimeOutNamesTheTimeOut) {
    server->Script("POST", QStringLiteral("Tokens/Token"), {200, "{}", "application/json", 2000});
    int code = 0;
    QString error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GetToken(code, error));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: The request timed out: no reply within 1000 ms"));
    // The reply is held back 2000 ms and the limit is 1000 ms, so ending within 1900 ms shows that
    // the call gave up instead of waiting; the 900 ms between leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
}

TEST_F(ServerConnectionTest, FailedTokenRequestKeepsTheBearerAndUser) {
    SignIn();
    const QString bearer = session->BearerToken();
    int code = 0;
    QString error;
    EXPECT_FALSE(GetToken(QStringLiteral("auditor"), QStringLiteral("wrong"), code, error));
    EXPECT_EQ(code, 401);
    // A failed sign-in clears the token, while the bearer and user id stay from the earlier one.
    // Whether a sign-in worked therefore shows in Token(), not in BearerToken().
    EXPECT_TRUE(session->Token().isEmpty());
    EXPECT_EQ(session->BearerToken(), bearer);
    EXPECT_EQ(session->UserOID(), QString::fromLatin1(FakeServer::UserID));
}

TEST_F(ServerConnectionTest, UserProfileIsRead) {
    SignIn();
    int code = 0;
    QString error;
    ASSERT_TRUE(session->GetUser(code, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.route, QStringLiteral("Users/User"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("id")), QString::fromLatin1(FakeServer::UserID));
    // The token goes first, encoded (the fake server's tokens hold "+", "/" and "=").
    EXPECT_TRUE(request.target.startsWith("/kve/v1/Users/User?accessToken=Tk1%2B%2Fx%3DQ9&id=")) << request.target.constData();
    ASSERT_NE(session->User(), nullptr);
    EXPECT_EQ(session->User()->email, QStringLiteral("alex@example.com"));
    EXPECT_EQ(session->User()->ExternalSystemUserID, QStringLiteral("ext-1"));
}

TEST_F(ServerConnectionTest, UserProfileStatuses) {
    SignIn();
    // 400 is a success that brings no profile, so true alone does not mean User() can be used. 404
    // is reported as a failed authentication, and 409 fails without a text.
    const struct Case {
        int status;
        bool result;
        const char* error;
    } cases[] = {
        {400, true, ""},
        {401, false, "Kelvane Cloud Authentication Failed!"},
        {404, false, "Kelvane Cloud Authentication Failed! (no server response)"},
        {500, false, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {409, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server->Script("GET", QStringLiteral("Users/User"), {c.status, "", "application/json", 0});
        int code = 0;
        QString error;
        EXPECT_EQ(session->GetUser(code, error), c.result);
        EXPECT_EQ(code, c.status);
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        EXPECT_EQ(session->User(), nullptr);
    }
}

TEST_F(ServerConnectionTest, A400KeepsTheProfileHeld) {
    SignIn();
    int code = 0;
    QString error;
    ASSERT_TRUE(session->GetUser(code, error));
    // The pointer is kept to show that the same object is still held: a new profile with equal
    // content would pass the email check but not the pointer check.
    TKVEModel_User* held = session->User();
    server->Script("GET", QStringLiteral("Users/User"), {400, R"({"email":"other"})", "application/json", 0});
    EXPECT_TRUE(session->GetUser(code, error));
    EXPECT_EQ(session->User(), held);
    EXPECT_EQ(session->User()->email, QStringLiteral("alex@example.com"));
}

TEST_F(ServerConnectionTest, UpdateUserSendsTheExternalIdAndSavesTheUserData) {
    SignIn();
    // The server's profile holds ext-1, so ext-42 in the post can only come from the user data on
    // the device.
    services.userData->SetexternalSystemUserID(QStringLiteral("ext-42"));
    services.userData->SetisExternalSystemUserIDUpdated(true);
    int code = 0;
    QString error;
    ASSERT_TRUE(session->UpdateUser(code, error)) << error.toStdString();
    EXPECT_EQ(code, 200);

    // UpdateUser first gets the profile from the same route, so the method is needed to pick out
    // the post.
    const QList<LoggedRequest> posts = server->RequestsTo("POST", QStringLiteral("Users/User"));
    ASSERT_EQ(posts.size(), 1);
    const LoggedRequest& post = posts.first();
    EXPECT_EQ(post.target, QByteArray("/kve/v1/Users/User?accessToken=Tk1%2B%2Fx%3DQ9"));
    ExpectConvention(post);
    EXPECT_EQ(post.Header("Content-Type"), QByteArray("application/json"));
    const std::unique_ptr<json::Node> body = json::ParseUtf8(post.body);
    // Comparing lists fixes the order as well as the names: a key that is added, dropped or moved
    // fails the test, and id stands last.
    QStringList keys;
    for (const auto& pair : body->AsObject()->Pairs()) keys << pair.name;
    EXPECT_EQ(keys, QStringList({"userName", "fullName", "address", "zip", "email", "phone1", "phone2", "fax", "organization",
                                 "city", "state", "organizationID", "role", "appContainer", "ExternalSystemUserID",
                                 "ExternalSystemUserPWD", "id"}));
    EXPECT_EQ(body->AsObject()->Find(u"ExternalSystemUserID")->ValueText(), QStringLiteral("ext-42"));
    EXPECT_EQ(body->AsObject()->Find(u"email")->ValueText(), QStringLiteral("alex@example.com"));
    EXPECT_EQ(services.userData->isExternalSystemUserIDUpdated(), rtl::Nullable<bool>(false));
    EXPECT_EQ(services.saved, QList<TKOUserData*>({services.userData.get()}));
}

TEST_F(ServerConnectionTest, UpdateUserWithoutAProfileSendsNothing) {
    SignIn();
    // GetUser returns true for this 400 although no profile is held, so UpdateUser has to test for
    // the profile itself before it posts.
    server->Script("GET", QStringLiteral("Users/User"), {400, "", "application/json", 0});
    int code = 0;
    QString error;
    EXPECT_FALSE(session->UpdateUser(code, error));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: No user profile was received from Kelvane Cloud; nothing to update"));
    EXPECT_TRUE(server->RequestsTo("POST", QStringLiteral("Users/User")).isEmpty());
    EXPECT_TRUE(services.saved.isEmpty());
}

TEST_F(ServerConnectionTest, UpdateUserFailures) {
    SignIn();
    int code = 0;
    QString error;
    // GetUser's failure is UpdateUser's.
    server->Script("GET", QStringLiteral("Users/User"), {401, "", "application/json", 0});
    EXPECT_FALSE(session->UpdateUser(code, error));
    EXPECT_EQ(error, QStringLiteral("Kelvane Cloud Authentication Failed!"));
    // The post refused: nothing saved, the mark stays.
    services.userData->SetisExternalSystemUserIDUpdated(true);
    // A scripted reply serves one request: the 401 above is used up, so the profile is read
    // normally and the failure comes from the post.
    server->Script("POST", QStringLiteral("Users/User"), {500, "", "application/json", 0});
    EXPECT_FALSE(session->UpdateUser(code, error));
    EXPECT_EQ(error, QStringLiteral("WARNING: Kelvane Cloud API Error: Internal Server Error"));
    EXPECT_EQ(services.userData->isExternalSystemUserIDUpdated(), rtl::Nullable<bool>(true));
    EXPECT_TRUE(services.saved.isEmpty());
    // No settings row on the device.
    services.withSettings = false;
    EXPECT_FALSE(session->UpdateUser(code, error));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: No user data is held on this device"));
    // A store that fails.
    services.withSettings = true;
    // Saving comes after the server has accepted the post, so false here does not mean that the
    // profile on the server is unchanged.
    services.failSave = true;
    EXPECT_FALSE(session->UpdateUser(code, error));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: disk full"));
}

TEST_F(ServerConnectionTest, DeleteToken) {
    // With no token held the call fails without a request, as the count of 0 shows.
    EXPECT_FALSE(session->DeleteToken());
    EXPECT_EQ(server->Count(), 0);

    SignIn();
    const QString token = session->Token();
    EXPECT_TRUE(session->DeleteToken());
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("DELETE"));
    EXPECT_EQ(request.route, QStringLiteral("Tokens/Token"));
    EXPECT_EQ(request.QueryValue(QStringLiteral("accessToken")), token);
    // Here the token travels in the query alone, unlike GetUser, which sends the bearer header as
    // well.
    EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_TRUE(request.body.isEmpty());
    // The server no longer knows the token: a second delete fails quietly.
    EXPECT_FALSE(session->DeleteToken());
    // The status would be 200, but it comes after 2000 ms and the limit is 1000 ms. The time-out
    // counts as a failure, with no text, since DeleteToken has no error parameter.
    server->Script("DELETE", QStringLiteral("Tokens/Token"), {200, "", "application/json", 2000});
    EXPECT_FALSE(session->DeleteToken());
}

TEST_F(ServerConnectionTest, RequestsWithoutATokenCarryEmptyValues) {
    int code = 0;
    QString error;
    EXPECT_FALSE(session->GetUser(code, error));
    EXPECT_EQ(code, 401);
    const LoggedRequest request = server->Last();
    EXPECT_TRUE(request.HasQuery(QStringLiteral("accessToken")));
    EXPECT_EQ(request.QueryValue(QStringLiteral("accessToken")), QString());
    // "Bearer " with its blank; a server reads it without the trailing blank.
    EXPECT_EQ(request.Header("Authorization"), QByteArray("Bearer"));
    const QList<QPair<QByteArray, QByteArray>> headers = {{"Authorization", "Bearer "}};
    // The requests are only built here, not sent, so the header still has its trailing blank. Both
    // ways of building one give the same single header.
    EXPECT_EQ(session->NewGetRequest(QStringLiteral("Users/User")).headers, headers);
    EXPECT_EQ(session->NewPathRequest(net::HttpMethod::Put, QStringLiteral("Email?accessToken=%s")).headers, headers);
}

TEST_F(ServerConnectionTest, TokensAreBlankedOutOfErrorTexts) {
    SignIn();
    const QString token = session->Token();
    const QString bearer = session->BearerToken();
    // Each text carries a token in another place. In the second, "abc" is not the session's token,
    // so it must go because of the parameter name before it; in the fourth no such name gives the
    // token away, so it must be found by its value.
    const QStringList texts = {
        QStringLiteral("GET /x?accessToken=") + token + QStringLiteral("&id=1"),
        QStringLiteral("accessToken=abc&b=1"),
        QStringLiteral("Authorization: Bearer ") + bearer,
        QStringLiteral("the token ") + token + QStringLiteral(" was refused"),
        QStringLiteral("encoded ") + QString::fromLatin1(net::EncodeUrlComponent(token)),
    };
    for (const QString& text : texts) {
        const QString redacted = session->Redact(text);
        EXPECT_FALSE(redacted.contains(token)) << redacted.toStdString();
        EXPECT_FALSE(redacted.contains(bearer)) << redacted.toStdString();
        EXPECT_FALSE(redacted.contains(QStringLiteral("abc"))) << redacted.toStdString();
        // The encoded text holds %2B and %2F where the token has '+' and '/', so the check for the
        // raw token passes there anyway; only the stars show that it was blanked.
        EXPECT_TRUE(redacted.contains(QStringLiteral("***"))) << redacted.toStdString();
    }
}

TEST_F(ServerConnectionTest, PlainHttpIsRefusedBeyondLoopback) {
    // The refusal depends on the host, not on http alone: localhost is let through below under the
    // same scheme.
    Connect(QStringLiteral("http://portal.example.com"));
    int code = 0;
    QString error;
    EXPECT_FALSE(GetToken(code, error));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: Plain http is refused for portal.example.com: "
                                    "the server address must start with https://"));
    Connect(QStringLiteral("http://localhost:%1").arg(server->Port()));
    EXPECT_TRUE(GetToken(code, error)) << error.toStdString();
}

// First the certificate carries the right address but its authority is unknown, then the authority
// is added, and last the authority is known but the name is wrong. One thing changes at a time, so
// each failure points to one cause.
TEST(ServerConnectionTlsTest, HttpsPeerIsTrustedOnlyThroughItsAuthority) {
    RegisterSyncTypes();
    TempDocuments documents;
    TestAuthority authority;
    // The session connects by IP address, so the certificate needs the IP entry to match; the DNS
    // entry alone would not do.
    const TestCertificate certificate = authority.Issue({QStringLiteral("DNS:localhost"), QStringLiteral("IP:127.0.0.1")});
    FakeServer server(&certificate);
    const QString address = QStringLiteral("https://127.0.0.1:%1").arg(server.Port());
    TKVEToken session(address);
    int code = 0;
    QString error;
    EXPECT_FALSE(session.GetToken(QStringLiteral("auditor"), QStringLiteral("secret"), code, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
    // The handshake fails before a request is sent, so the credentials did not reach the server.
    EXPECT_EQ(server.Count(), 0);

    session.Client().SetTrustedCertificates(authority.CertificatePem());
    EXPECT_TRUE(session.GetToken(QStringLiteral("auditor"), QStringLiteral("secret"), code, error)) << error.toStdString();
    EXPECT_TRUE(session.GetUser(code, error)) << error.toStdString();

    // The same server under a name its certificate does not carry.
    const TestCertificate elsewhere = authority.Issue({QStringLiteral("DNS:portal.example.com")});
    FakeServer misnamed(&elsewhere);
    TKVEToken other(QStringLiteral("https://127.0.0.1:%1").arg(misnamed.Port()));
    other.Client().SetTrustedCertificates(authority.CertificatePem());
    EXPECT_FALSE(other.GetToken(QStringLiteral("auditor"), QStringLiteral("secret"), code, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
    EXPECT_EQ(misnamed.Count(), 0);
}

}  // namespace
