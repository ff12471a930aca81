// The e-mail client: the e-mail's body (the message's JSON text for any texts it
// carries) and the status texts built from the reply's content.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "sync/EmailClient.h"
#include "sync/EmailModel.h"
#include "tests/sync/support/ConnectionFixture.h"

namespace {

using namespace testsupport;

// Holds what the tests share: a signed-in session and one complete e-mail with a single
// attachment. GoogleTest builds a new fixture object for each test, so a change one test makes to
// the e-mail does not reach the next.
class EmailClientTest : public ConnectionFixture {
protected:
    void SetUp() override {
        SignIn();
        email.sendTo = QStringLiteral("owner@example.com");
        email.subject = QStringLiteral("Signed contract");
        email.body = QStringLiteral("Please find the contract attached.");
        // The arguments are type, file name, content, whereas the JSON text puts the content
        // first, under "attachment".
        email.AddAttachment(QStringLiteral("application/pdf"), QStringLiteral("contract.pdf"), QStringLiteral("JVBERi0x"));
    }
    TKVEModel_Email email;
};

TEST_F(EmailClientTest, PutsTheEmail) {
    TKVEEmails client(session.get());
    QString error;
    ASSERT_TRUE(client.PutEmail(&email, 0, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("PUT"));
    // The token Tk1+/x=Q9 must arrive percent-encoded (+ as %2B, / as %2F, = as %3D), since a bare
    // + in a query may be read as a space.
    EXPECT_EQ(request.target, QByteArray("/kve/v1/Email?accessToken=Tk1%2B%2Fx%3DQ9"));
    ExpectConvention(request);
    // Compared byte for byte, so the order of the keys and the absence of whitespace count too.
    EXPECT_EQ(request.body, QByteArray(R"({"sendTo":"owner@example.com","subject":"Signed contract",)"
                                       R"("body":"Please find the contract attached.","attachments":[{"attachment":"JVBERi0x",)"
                                       R"("attachmentType":"application/pdf","attachmentFilename":"contract.pdf"}]})"));
}

// The body is written straight into bytes at its final size: it is the message's JSON
// text in UTF-8 for every kind of text the message may carry, attachments of Base64
// lines and of any other content, none or an empty one.
TEST_F(EmailClientTest, TheBodyIsTheMessagesJsonTextInUtf8) {
    // Texts whose size in bytes differs from their QString length in various ways: ö is one UTF-16
    // unit but two bytes, € one unit and three bytes, the emoji two units and four bytes, and a
    // quote grows by its backslash.
    const struct Case {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"Base64 lines", QStringLiteral("QUJD\r\nREVG\r\nR0g=")},
        {"escapes", QStringLiteral("\"quoted\" back\\slash /\b\f\n\r\t \x01\x1f")},
        {"non-ASCII", QString::fromUtf8("R\xC3\xB6hre \xE2\x82\xAC \xF0\x9F\x92\xA1")},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00)},
    };
    TKVEEmails client(session.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKVEModel_Email message;
        message.sendTo = QStringLiteral("owner@example.com");
        message.subject = c.text;
        // Doubling puts Base64 padding mid-text, and the lone surrogates stay unpaired: the seam
        // is 0xDC00 then 0xD800, the wrong order for a pair.
        message.body = c.text + c.text;
        message.AddAttachment(QStringLiteral("application/pdf"), c.text + QStringLiteral(".pdf"), c.text);
        // Here the case's text is the type, and it also follows 40000 plain characters, so special
        // characters turn up late in a long content.
        message.AddAttachment(c.text, QStringLiteral("second.pdf"), QString(40000, u'A') + c.text);
        QString error;
        ASSERT_TRUE(client.PutEmail(&message, 0, error)) << error.toStdString();
        // The expected bytes come from the general JSON writer, so this checks that the two agree;
        // the literal below pins the actual text.
        EXPECT_EQ(server->Last().body, json::ObjectToJsonString(&message).toUtf8());
    }
    // Fields never set are still written, as empty strings and an empty list.
    TKVEModel_Email bare;
    QString error;
    ASSERT_TRUE(client.PutEmail(&bare, 0, error));
    EXPECT_EQ(server->Last().body, QByteArray(R"({"sendTo":"","subject":"","body":"","attachments":[]})"));
}

TEST_F(EmailClientTest, StatusTextsCarryTheReplysContent) {
    // For 400 and 500 the content follows the prefix directly, 403 puts the status before it, and
    // 401 drops it for a fixed text. In the last case the token is masked up to the space, so "
    // here" survives.
    const struct Case {
        int status;
        QByteArray content;
        const char* error;
    } cases[] = {
        {400, "Invalid address", "WARNING: Kelvane Cloud API Error: Invalid address"},
        {500, "Mail server down", "WARNING: Kelvane Cloud API Error: Mail server down"},
        {401, "ignored", "Kelvane Cloud Authentication Failed!"},
        {403, "denied", "WARNING: Kelvane Cloud API Error: (HTTP 403): denied"},
        {400, "bad accessToken=Tk1+/x=Q9 here", "WARNING: Kelvane Cloud API Error: bad accessToken=*** here"},
    };
    TKVEEmails client(session.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Scripted before the call, because the reply has to be in place when the PUT arrives.
        server->Script("PUT", QStringLiteral("Email"), {c.status, c.content, "text/plain"});
        QString error;
        EXPECT_FALSE(client.PutEmail(&email, 0, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

}  // namespace
