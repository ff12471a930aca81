// The files client: assigned files, one file's text with the multi-user flag, and
// the uploads to the file and the failed-file resources with their status tables.

#include "model/ProjectFile.h"
#include "platform/json/JsonParser.h"
#include "sync/FilesClient.h"
#include "tests/sync/support/ConnectionFixture.h"

namespace {

using namespace testsupport;

const QString FileOne = QStringLiteral("{F11E0000-0000-4000-8000-000000000001}");
const QString FileTwo = QStringLiteral("{F11E0000-0000-4000-8000-000000000002}");
const QString LocalId = QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");

class FilesClientTest : public ConnectionFixture {
protected:
    void SetUp() override {
        SignIn();
        file.ID = rtl::TGUID::FromString(LocalId);
        file.SetFileType(TEnumFileType::InstallationData);
    }

    TIBF_File file;
};

TEST_F(FilesClientTest, AssignedFiles) {
    TKVEFiles client(session.get());
    client.fileTexts << QStringLiteral("left from before");
    LogCapture log;
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetAssignedFiles(true, code, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("Files/AssignedFiles"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("onlyOpenFiles")), QStringLiteral("true"));
    EXPECT_TRUE(client.fileTexts.isEmpty());

    ASSERT_EQ(client.fileDescriptors.Count(), 2);
    const TKVEModel_FileDescriptor* first = client.fileDescriptors[0];
    EXPECT_EQ(first->id, FileOne);
    EXPECT_EQ(first->fileInfo->fileType, QStringLiteral("SiteAssessment"));
    EXPECT_EQ(first->fileInfo->SiteAssessmentDate, QStringLiteral("2024-05-06T13:30:00.000Z"));
    EXPECT_EQ(first->fileInfo->owner->userID, QString::fromLatin1(FakeServer::UserID));
    EXPECT_EQ(first->fileInfo->AssignedTo.Count(), 1);
    EXPECT_EQ(first->clientInfo->company, QStringLiteral("Acme"));
    EXPECT_EQ(first->fileStatistics->areaItemCount, 12);
    EXPECT_DOUBLE_EQ(first->fileStatistics->AuditEnergyUsageElectricity, 1200.5);
    EXPECT_EQ(first->buildingInfo->YearBuilt, 1987);
    EXPECT_DOUBLE_EQ(first->buildingInfo->RealPowerDensities[0]->Value, 0.9);
    EXPECT_EQ(first->utilities[0]->fuelType, QStringLiteral("electricity"));
    EXPECT_EQ(first->documents[0]->pages.Count(), 2);
    EXPECT_TRUE(first->documents[0]->isSigned);
    EXPECT_EQ(client.fileDescriptors[1]->clientInfo, nullptr);

    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... TKVEFiles.GetAssignedFiles ---------------> Start ")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[KVE Call Process Request GET Files/AssignedFiles START]: [")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("]  -------------> End")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... TKVEFiles.GetAssignedFiles ---------------> End ")).size(), 1);

    EXPECT_TRUE(client.GetAssignedFiles(false, code, error));
    EXPECT_EQ(server->Last().QueryValue(QStringLiteral("onlyOpenFiles")), QStringLiteral("false"));
}

TEST_F(FilesClientTest, AssignedFilesWithAnUnreadableElementKeepTheOnesBefore) {
    server->Script("GET", QStringLiteral("Files/AssignedFiles"),
                   {200, R"([{"id":"a","fileInfo":{"fileId":"1"}},{"id":"b","fileInfo":[]}])"});
    TKVEFiles client(session.get());
    int code = 0;
    QString error;
    EXPECT_FALSE(client.GetAssignedFiles(true, code, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
    ASSERT_EQ(client.fileDescriptors.Count(), 1);
    EXPECT_EQ(client.fileDescriptors[0]->id, QStringLiteral("a"));
}

TEST_F(FilesClientTest, MultiUserFlagOfAFileRequest) {
    const struct Case {
        const char* fileType;
        const char* installer;
        const char* inspector;
        const char* flag;
    } cases[] = {
        {"InstallationData", "False", "False", "false"},  // the stored default means off
        {"InstallationData", "false", "true", "false"},
        {"InstallationData", "FALSE", "true", "false"},
        {"InstallationData", "true", "False", "true"},
        {"InstallationData", "", "False", "true"},
        {"VerificationData", "true", "False", "false"},
        {"MonitorInspection", "False", "True", "true"},
        {"InstallInspect", "true", "false", "false"},  // "inspect" decides
        {"InstallInspect", "false", "true", "true"},
        {"SiteAssessmentData", "true", "true", "false"},
    };
    TKVEFiles client(session.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fileType) + " " + c.installer + " " + c.inspector);
        services.settings->SetIsMultiInstallerMode(QString::fromLatin1(c.installer));
        services.settings->SetIsMultiInspectorMode(QString::fromLatin1(c.inspector));
        int code = 0;
        QString error;
        ASSERT_TRUE(client.GetFile(FileOne, QString::fromLatin1(c.fileType), code, error)) << error.toStdString();
        EXPECT_EQ(server->Last().QueryValue(QStringLiteral("enableMultiInstallerMode")), QString::fromLatin1(c.flag));
    }
    // Without a settings row the rule reads empty settings.
    services.withSettings = false;
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetFile(FileOne, QStringLiteral("InstallationData"), code, error));
    EXPECT_EQ(server->Last().QueryValue(QStringLiteral("enableMultiInstallerMode")), QStringLiteral("true"));
}

TEST_F(FilesClientTest, FileTextsAccumulateVerbatim) {
    const QByteArray spaced = "{ \"$typename\" : \"IBF_File\",\n \"ID\":\"{F11E0000-0000-4000-8000-000000000002}\" }";
    server->SetFileText(FileTwo, spaced);
    TKVEFiles client(session.get());
    LogCapture log;
    int code = 0;
    QString error;
    ASSERT_TRUE(client.GetFile(FileOne, QStringLiteral("SiteAssessmentData"), code, error));
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("Files/File"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("id")), FileOne);
    ASSERT_TRUE(client.GetFile(FileTwo, QStringLiteral("SiteAssessmentData"), code, error));
    ASSERT_EQ(client.fileTexts.size(), 2);
    EXPECT_TRUE(client.fileTexts[0].contains(FileOne));
    EXPECT_EQ(client.fileTexts[1], QString::fromUtf8(spaced));
    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... TKVEFiles.GetFile (") + FileTwo + QStringLiteral(") ---------------> Start ")).size(), 1);
    EXPECT_EQ(log.LinesWith(QStringLiteral("[KVE Call Process Request GET Files/File START]: [")).size(), 4);

    // A reply that is not a file object adds nothing.
    for (const QByteArray& body : {QByteArray("[]"), QByteArray("\"text\"")}) {
        server->Script("GET", QStringLiteral("Files/File"), {200, body});
        EXPECT_FALSE(client.GetFile(FileOne, QStringLiteral("SiteAssessmentData"), code, error));
        EXPECT_TRUE(error.isEmpty());
    }
    server->Script("GET", QStringLiteral("Files/File"), {500, ""});
    EXPECT_FALSE(client.GetFile(FileOne, QStringLiteral("SiteAssessmentData"), code, error));
    EXPECT_EQ(error, QStringLiteral("WARNING: Kelvane Cloud API Error: Internal Server Error"));
    EXPECT_EQ(client.fileTexts.size(), 2);
}

TEST_F(FilesClientTest, AFileNeitherDoneNorModifiedIsNotSent) {
    TKVEFiles client(session.get());
    LogCapture log;
    int code = 0;
    QString error;
    QString fileID;
    EXPECT_TRUE(client.PostOrPutFile(&file, code, error, fileID));
    EXPECT_EQ(fileID, QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    EXPECT_EQ(server->Count(), 0);
    EXPECT_TRUE(services.reset.isEmpty());
    EXPECT_EQ(log.LinesWith(QStringLiteral("[SYNC PROCESS]: [")).filter(QStringLiteral(
                  "] ... PostOrPutFile: FileID [0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D], markAsDone [false], isChanged [false]"))
                  .size(),
              1);
}

TEST_F(FilesClientTest, UploadSendsTheFileWithItsFlags) {
    struct Method {
        const char* name;
        bool post;
    };
    for (const Method m : {Method{"PostOrPutFile", true}, Method{"PutFailedFile", false}}) {
        SCOPED_TRACE(m.name);
        services.done = {&file};
        services.modified.clear();
        services.reset.clear();
        server->ClearLog();
        TKVEFiles client(session.get());
        int code = 0;
        QString error;
        QString fileID;
        const bool ok = m.post ? client.PostOrPutFile(&file, code, error, fileID) : client.PutFailedFile(&file, code, error, fileID);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(code, 200);
        const LoggedRequest request = server->Last();
        EXPECT_EQ(request.method, QByteArray(m.post ? "POST" : "PUT"));
        EXPECT_EQ(request.target, QByteArray("/kve/v1/Files/") + (m.post ? "PostOrPutFile" : "PutFailedFile") +
                                      "?accessToken=Tk1%2B%2Fx%3DQ9&id=0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D&markAsDone=true&isFileChanged=false");
        ExpectConvention(request);
        EXPECT_EQ(request.Header("Content-Type"), QByteArray("application/json"));
        const std::unique_ptr<json::Node> body = json::ParseUtf8(request.body);
        EXPECT_EQ(body->AsObject()->Find(u"$typename")->ValueText(), QStringLiteral("IBF_File"));
        EXPECT_EQ(body->AsObject()->Find(u"ID")->ValueText(), LocalId);
        EXPECT_EQ(body->AsObject()->Find(u"FileType")->ValueText(), QStringLiteral("InstallationData"));
        // Only the first upload resets the newly created states.
        EXPECT_EQ(services.reset.size(), m.post ? 1 : 0);
        EXPECT_TRUE(services.reset.isEmpty() || services.reset.first() == &file);
        EXPECT_EQ(fileID, QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    }
    services.done.clear();
    services.modified = {&file};
    TKVEFiles client(session.get());
    int code = 0;
    QString error;
    QString fileID;
    ASSERT_TRUE(client.PostOrPutFile(&file, code, error, fileID));
    EXPECT_EQ(server->Last().QueryValue(QStringLiteral("markAsDone")), QStringLiteral("false"));
    EXPECT_EQ(server->Last().QueryValue(QStringLiteral("isFileChanged")), QStringLiteral("true"));
}

TEST_F(FilesClientTest, UploadStatuses) {
    services.done = {&file};
    const struct Case {
        const char* method;
        int status;
        bool result;
        const char* error;
        const char* logged;
    } cases[] = {
        {"POST", 200, true, "", "PostOrPutFile: Completed Status=200"},
        {"POST", 400, false, "WARNING: File NOT uploaded, Kelvane Cloud API Data Problem: Bad Request",
         "PostOrPutFile: Status=400 Bad Data Failed Upload"},
        {"POST", 409, true, "WARNING: Kelvane Cloud API: File is locked in Kelvane Cloud",
         "PostOrPutFile: Status=409 Conflict, File is locked and cannot be synced"},
        {"POST", 500, false, "CRITICAL: File NOT Uploaded, Kelvane Cloud API Error: Internal Server Error",
         "PostOrPutFile: Status=500, KVE controller crashed, File not uploaded."},
        {"POST", 401, false, "", ""},
        {"POST", 503, false, "", ""},
        {"PUT", 200, true, "", "PutFailedFile: Status=200 Success, File uploaded to Cloud."},
        {"PUT", 400, false, "WARNING: File NOT uploaded, Kelvane Cloud API Data Problem: Bad Request",
         "PutFailedFile: Status=400 Bad Data, File upload Failed."},
        {"PUT", 409, true, "WARNING: Kelvane Cloud API: File is locked in Kelvane Cloud",
         "PutFailedFile: Status=409 File is locked on Cloud, File upload Failed."},
        {"PUT", 500, false, "CRITICAL: File NOT uploaded, Kelvane Cloud API Error: Internal Server Error",
         "PutFailedFile: Status=500 Cloud service crashed, File upload Failed."},
        {"PUT", 401, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status));
        const bool post = QByteArray(c.method) == "POST";
        server->Script(c.method, post ? QStringLiteral("Files/PostOrPutFile") : QStringLiteral("Files/PutFailedFile"),
                       {c.status, R"({"ID":"server-7"})"});
        TKVEFiles client(session.get());
        LogCapture log;
        int code = 0;
        QString error;
        QString fileID;
        const bool ok = post ? client.PostOrPutFile(&file, code, error, fileID) : client.PutFailedFile(&file, code, error, fileID);
        EXPECT_EQ(ok, c.result);
        EXPECT_EQ(code, c.status);
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        // The reply is read whatever the status.
        EXPECT_EQ(fileID, QStringLiteral("server-7"));
        if (*c.logged) {
            EXPECT_EQ(log.LinesWith(QStringLiteral("[SYNC PROCESS]: [")).filter(QString::fromLatin1(c.logged)).size(), 1);
        }
    }
}

TEST_F(FilesClientTest, UploadReplyBodies) {
    services.modified = {&file};
    const struct Case {
        const char* name;
        ScriptedReply reply;
        bool result;
        bool critical;
        const char* fileID;
    } cases[] = {
        {"id in the reply", {200, R"({"ID":"abc"})"}, true, false, "abc"},
        {"numeric id", {200, R"({"ID":17})"}, true, false, "17"},
        {"no id in the reply", {200, R"({"id":"lower"})"}, true, false, ""},
        {"array reply", {200, R"([1])"}, true, false, ""},
        {"empty reply", {200, ""}, true, false, "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
        {"not JSON", {200, "OK"}, false, true, "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
        {"locked, not JSON", {409, "locked"}, false, true, "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
        {"slow answer", {200, "{}", "application/json", 2000}, false, true, "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->Script("POST", QStringLiteral("Files/PostOrPutFile"), c.reply);
        TKVEFiles client(session.get());
        LogCapture log;
        int code = 0;
        QString error;
        QString fileID;
        EXPECT_EQ(client.PostOrPutFile(&file, code, error, fileID), c.result);
        EXPECT_EQ(fileID, QString::fromLatin1(c.fileID));
        if (c.critical) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
            EXPECT_EQ(log.LinesWith(QStringLiteral("] ... PostOrPutFile: TAVO Exception: ")).size(), 1);
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }
    server->Script("PUT", QStringLiteral("Files/PutFailedFile"), {200, "<html>"});
    TKVEFiles client(session.get());
    LogCapture log;
    int code = 0;
    QString error;
    QString fileID;
    EXPECT_FALSE(client.PutFailedFile(&file, code, error, fileID));
    EXPECT_EQ(log.LinesWith(QStringLiteral("] ... PutFailedFile: TAVO crashed: ")).size(), 1);
}

TEST_F(FilesClientTest, UploadWithoutTheFilesStateFails) {
    TKVEToken alone(server->Address());
    TKVEFiles client(&alone);
    int code = 0;
    QString error;
    QString fileID;
    EXPECT_FALSE(client.PostOrPutFile(&file, code, error, fileID));
    EXPECT_EQ(error, QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: The state of file 0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D is not available"));
    EXPECT_FALSE(client.PostOrPutFile(nullptr, code, error, fileID));
    EXPECT_EQ(server->Count(), 0);
}

}  // namespace
