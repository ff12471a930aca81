// The file-activities client: the activity's body and the statuses.

#include "platform/json/JsonParser.h"
#include "platform/rtl/DateTime.h"
#include "sync/FileActivitiesClient.h"
#include "tests/sync/support/ConnectionFixture.h"

#include <cmath>

namespace {

using namespace testsupport;

class FileActivitiesClientTest : public ConnectionFixture {
protected:
    void SetUp() override { SignIn(); }
};

TEST_F(FileActivitiesClientTest, PutsTheActivityInUtc) {
    TKVEFileActivities client(session.get());
    QString error;
    ASSERT_TRUE(client.PutActivity(QStringLiteral("F-1"), QStringLiteral("InstallationData"), 1, 0, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("PUT"));
    EXPECT_EQ(request.target, QByteArray("/kve/v1/FileActivities/Activity?accessToken=Tk1%2B%2Fx%3DQ9"));
    ExpectConvention(request);
    EXPECT_EQ(request.Header("Content-Type"), QByteArray("application/json"));
    const std::unique_ptr<json::Node> body = json::ParseUtf8(request.body);
    const json::Object* dto = body->AsObject();
    QStringList keys;
    for (const auto& pair : dto->Pairs()) keys << pair.name;
    EXPECT_EQ(keys, QStringList({"ID", "userID", "fileID", "ActivityDateTime", "activity", "fileType"}));
    EXPECT_EQ(dto->Find(u"ID")->ValueText(), QString());
    EXPECT_EQ(dto->Find(u"userID")->ValueText(), QString::fromLatin1(FakeServer::UserID));
    EXPECT_EQ(dto->Find(u"fileID")->ValueText(), QStringLiteral("F-1"));
    EXPECT_EQ(dto->Find(u"activity")->ValueText(), QStringLiteral("1"));
    EXPECT_EQ(dto->Find(u"fileType")->ValueText(), QStringLiteral("InstallationData"));
    const QString when = dto->Find(u"ActivityDateTime")->ValueText();
    EXPECT_TRUE(when.endsWith(QLatin1Char('Z'))) << when.toStdString();
    EXPECT_LT(std::abs(rtl::IsoToDateTime(when) - rtl::NowUtc()) * rtl::SecsPerDay, 60.0);
}

TEST_F(FileActivitiesClientTest, Statuses) {
    const struct Case {
        int status;
        const char* error;
    } cases[] = {
        {404, "WARNING: Kelvane Cloud API: File not found in Kelvane Cloud!"},
        {401, "Kelvane Cloud Authentication Failed!"},
        {500, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {400, ""},
    };
    TKVEFileActivities client(session.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server->Script("PUT", QStringLiteral("FileActivities/Activity"), {c.status, ""});
        QString error;
        EXPECT_FALSE(client.PutActivity(QStringLiteral("F-1"), QStringLiteral("InstallationData"), 0, 0, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

}  // namespace
