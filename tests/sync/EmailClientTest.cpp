// The e-mail client: the e-mail's body and the status texts built from the reply's
// content.

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "sync/EmailClient.h"
#include "sync/EmailModel.h"
#include "tests/sync/support/ConnectionFixture.h"

namespace {

using namespace testsupport;

class EmailClientTest : public ConnectionFixture {
protected:
    void SetUp() override {
        SignIn();
        email.sendTo = QStringLiteral("owner@example.com");
        email.subject = QStringLiteral("Signed contract");
        email.body = QStringLiteral("Please find the contract attached.");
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
    EXPECT_EQ(request.target, QByteArray("/kve/v1/Email?accessToken=Tk1%2B%2Fx%3DQ9"));
    ExpectConvention(request);
    EXPECT_EQ(request.body, QByteArray(R"({"sendTo":"owner@example.com","subject":"Signed contract",)"
                                       R"("body":"Please find the contract attached.","attachments":[{"attachment":"JVBERi0x",)"
                                       R"("attachmentType":"application/pdf","attachmentFilename":"contract.pdf"}]})"));
}

TEST_F(EmailClientTest, StatusTextsCarryTheReplysContent) {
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
        server->Script("PUT", QStringLiteral("Email"), {c.status, c.content, "text/plain"});
        QString error;
        EXPECT_FALSE(client.PutEmail(&email, 0, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

}  // namespace
