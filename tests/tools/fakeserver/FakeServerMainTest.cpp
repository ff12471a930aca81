// The fake server program as scripts/fake-server starts it, serving the fuller
// fixture: it says where it keeps uploads; an uploaded file and photo land there and are
// served back (the file done when the upload says so, and then no longer assigned); a
// folder it cannot use ends it.

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/net/RestClient.h"
#include "platform/rtl/StrUtils.h"
#include "tests/sync/support/FakeServer.h"
#include "tools/fakeserver/DayFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

using fakeserver::DayFixture;

// Runs the fake server as a child process for the length of one test. The constructor returns once
// the program is ready or has ended, and the destructor stops it if it still runs, so a test left
// early by a failed ASSERT does not leave a server behind.
struct Program {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QString out;
    QString address;

    explicit Program(const QStringList& arguments) {
        process->start(QStringLiteral(KELVANE_FAKE_SERVER_PROGRAM), arguments);
        // Output can arrive in pieces, so it is gathered in out until the closing prompt shows up
        // there. Each wait is at most 50 ms, which bounds the loop at about 60 seconds. A program
        // that fails to start or exits early ends it sooner.
        for (int waited = 0; waited < 60000 && !out.contains(QStringLiteral("Press Ctrl+C")); waited += 50) {
            if (process->state() == QProcess::NotRunning) break;
            process->waitForReadyRead(50);
            out += QString::fromUtf8(process->readAllStandardOutput());
        }
        // MultilineOption lets ^ and $ match at each line, as the address is one line among
        // several. Without a match address stays empty, which a test must check before it builds a
        // Client.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Service URL: (http://127\\.0\\.0\\.1:\\d+)$"), QRegularExpression::MultilineOption).match(out);
        if (m.hasMatch()) address = m.captured(1);
    }
    ~Program() {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(10000);
        }
    }
    // Waits for the exit but does not ask for it: the caller terminates the program first or
    // expects it to stop by itself. EXPECT is used because ASSERT cannot be used in a function
    // that returns a value.
    int Ended() {
        if (process->state() != QProcess::NotRunning) {
            EXPECT_TRUE(process->waitForFinished(10000));
        }
        return process->exitCode();
    }
};

// A client of the program's REST API signed in as the fixture user.
struct Client {
    net::RestClient rest;
    QString token, bearer;

    // Signs in at once, since Get and Send both need the two tokens from the answer: token goes in
    // the query, bearer in the Authorization header.
    explicit Client(const QString& address) : rest(address + QStringLiteral("/kve/v1/")) {
        net::RestRequest request;
        request.method = net::HttpMethod::Post;
        request.resource = QStringLiteral("Tokens/Token");
        request.body = QByteArray(R"({"userName":"auditor","passWord":"secret"})");
        const net::RestResponse reply = rest.Execute(request);
        EXPECT_EQ(reply.status, 200);
        const std::unique_ptr<json::Node> answer = json::ParseUtf8(reply.raw);
        token = answer->AsObject()->Find(u"token")->ValueText();
        bearer = answer->AsObject()->Find(u"BearerToken")->ValueText();
    }
    net::RestResponse Get(const QString& resource, QList<QPair<QString, QString>> query = {}) {
        net::RestRequest request;
        request.resource = resource;
        // query is a copy, so the caller's list does not gain the token.
        query.prepend({QStringLiteral("accessToken"), token});
        request.query = query;
        request.headers = {{"Authorization", "Bearer " + bearer.toUtf8()}};
        return rest.Execute(request);
    }
    net::RestResponse Send(net::HttpMethod method, const QString& resource, const QByteArray& body) {
        net::RestRequest request;
        request.method = method;
        // The resource may carry its own query: "Files/PostOrPutFile?id=..." gets "&accessToken=",
        // while "Photos/Photo" gets "?accessToken=". The token is percent-encoded because it is
        // pasted into the URL text, where a "+" or "&" could change its meaning.
        request.resource = resource + (resource.contains(u'?') ? u'&' : u'?') + QStringLiteral("accessToken=") +
                           QString::fromLatin1(QUrl::toPercentEncoding(token));
        request.headers = {{"Authorization", "Bearer " + bearer.toUtf8()}};
        request.body = body;
        return rest.Execute(request);
    }
};

// A file that cannot be opened reads as empty, so a missing upload fails the comparison with its
// expected content.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FakeServerMain, KeepsWhatTheDeviceUploadsInTheFolderItNamesAndServesItBack) {
    // Declared before program so that it is destroyed after it: the server has been stopped by the
    // time its folder is removed.
    QTemporaryDir received;
    // Port 0 leaves the choice of a free port to the system, so the real one is known only from
    // the printed address.
    Program program({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--received"), received.path()});
    ASSERT_FALSE(program.address.isEmpty()) << program.out.toStdString();
    EXPECT_TRUE(program.out.contains(QStringLiteral("Uploads are kept in ") + QDir(received.path()).absolutePath()))
        << program.out.toStdString();
    EXPECT_TRUE(program.out.contains(QStringLiteral("Username: auditor\nPassword: secret\n")));

    Client client(program.address);
    // The three files, each with its client.
    const std::unique_ptr<json::Node> assigned = json::ParseUtf8(client.Get(QStringLiteral("Files/AssignedFiles")).raw);
    QStringList companies;
    for (const auto& d : assigned->AsArray()->Items())
        companies << d->AsObject()->Find(u"clientInfo")->AsObject()->Find(u"company")->ValueText();
    EXPECT_EQ(companies, (QStringList{"Harbor Street Bakery", "Northside Dental", "Lakeview Public Library"}));

    // A changed file uploaded as done, and a photo.
    const QString id = DayFixture::InstallationID();
    // The file is fetched by the id with braces, but the upload, its answer and the name on disk
    // use the bare form. remove works in place, hence the copy.
    const QString plain = QString(id).remove(u'{').remove(u'}');
    QByteArray text = client.Get(QStringLiteral("Files/File"), {{QStringLiteral("id"), id}, {QStringLiteral("enableMultiInstallerMode"), QStringLiteral("true")}}).raw;
    // Without this text the replace below would change nothing, and the later checks would not
    // test a changed file.
    ASSERT_TRUE(text.contains("\"Company\":\"Northside Dental\""));
    text.replace("\"Company\":\"Northside Dental\"", "\"Company\":\"Northside Dental Group\"");
    const net::RestResponse upload =
        client.Send(net::HttpMethod::Post,
                    QStringLiteral("Files/PostOrPutFile?id=%1&markAsDone=true&isFileChanged=true").arg(plain), text);
    EXPECT_EQ(upload.status, 200);
    EXPECT_EQ(upload.raw, "{\"ID\":\"" + plain.toLatin1() + "\"}");
    const QByteArray photo = "not really a jpeg";
    // A JSON string cannot hold raw line breaks, so each CR LF in the Base64 text is written as
    // its escape.
    EXPECT_EQ(client.Send(net::HttpMethod::Put, QStringLiteral("Photos/Photo"),
                          "{\"name\":\"ABC.jpg\",\"data\":\"" + rtl::EncodeBase64(photo).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")).toLatin1() + "\"}")
                  .status,
              200);

    // On disk, as sent.
    const QDir folder(received.path());
    // The stored file must match the sent bytes exactly, whereas the copy served later is checked
    // only for the new company and the Done state.
    EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("files/%1.json").arg(plain))), text);
    EXPECT_TRUE(ReadFile(folder.filePath(QStringLiteral("files/index.txt")))
                    .contains(QStringLiteral("Files/PostOrPutFile id=%1 markAsDone=true isFileChanged=true").arg(plain).toUtf8()));
    EXPECT_EQ(ReadFile(folder.filePath(QStringLiteral("photos/ABC.jpg"))), photo);

    // The file held as uploaded, done, and no longer assigned; the photo served under its
    // server address.
    const QByteArray again =
        client.Get(QStringLiteral("Files/File"), {{QStringLiteral("id"), id}, {QStringLiteral("enableMultiInstallerMode"), QStringLiteral("true")}}).raw;
    EXPECT_TRUE(again.contains("\"Company\":\"Northside Dental Group\""));
    EXPECT_TRUE(again.contains("\"FileState\":\"Done\""));
    const std::unique_ptr<json::Node> listed = json::ParseUtf8(client.Get(QStringLiteral("Files/AssignedFiles")).raw);
    QStringList stillAssigned;
    for (const auto& d : listed->AsArray()->Items())
        stillAssigned << d->AsObject()->Find(u"clientInfo")->AsObject()->Find(u"company")->ValueText();
    // The order counts too: the two remaining files keep their places once Northside is gone.
    EXPECT_EQ(stillAssigned, (QStringList{"Harbor Street Bakery", "Lakeview Public Library"}));
    const std::unique_ptr<json::Node> served =
        json::ParseUtf8(client.Get(QStringLiteral("Photos/Photo"), {{QStringLiteral("photoURI"), QStringLiteral("portal://ABC.jpg")}}).raw);
    EXPECT_EQ(rtl::DecodeBase64(served->AsObject()->Find(u"data")->ValueText()), photo);

    // Ended only waits, so the request to stop comes first. The program has to answer it with an
    // orderly exit, code 0.
    program.process->terminate();
    EXPECT_EQ(program.Ended(), 0);
}

TEST(FakeServerMain, AFolderItCannotUseEndsIt) {
    QTemporaryDir parent;
    // A plain file takes the path meant for the folder, so making the folder fails whatever rights
    // the test runs with.
    QFile blocker(QDir(parent.path()).filePath(QStringLiteral("taken")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Program program({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--received"), blocker.fileName()});
    // No terminate here: the program must give up by itself, with code 1.
    EXPECT_EQ(program.Ended(), 1);
    // The constructor reads only standard output, so the whole error text is still waiting here
    // and can be compared exactly.
    EXPECT_EQ(QString::fromUtf8(program.process->readAllStandardError()),
              QStringLiteral("The folder for the uploads cannot be made: %1\n").arg(blocker.fileName()));
}

}  // namespace
