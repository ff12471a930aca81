// The photos client: a photo fetched and its Base64 decoded, a photo uploaded in
// Base64 lines of 76 characters, the zip upload, and the statuses.

#include "platform/json/JsonParser.h"
#include "sync/PhotosClient.h"
#include "tests/sync/support/ConnectionFixture.h"
#include "tests/sync/support/Picture.h"

#include <QFile>

namespace {

using namespace testsupport;

// Drives TKVEPhotos through a signed-in session against a fake server, then checks both sides: the
// result and error text handed back, and the request the server logged last. Script sets one reply
// for a method and route, so each table row scripts its own before the call. The client, error and
// data variables are shared between rows, which brings leftovers of an earlier call to light.
// PhotoBytesProblem is a plain function and is tested without a session.
class PhotosClientTest : public ConnectionFixture {
protected:
    void SetUp() override { SignIn(); }
};

// The step of 7 is odd, so 256 bytes hold every byte value once: 3, 10, 17 and on, with 6 after
// 255. In 300 bytes a zero stands at index 219, so code that ended the photo at a zero would lose
// the tail.
QByteArray Bytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += char(i * 7 + 3);
    return bytes;
}

TEST_F(PhotosClientTest, GetPhoto) {
    server->SetPhoto(QStringLiteral("portal://roof.jpg"), Bytes(300));
    TKVEPhotos client(session.get());
    QString error;
    QByteArray data;
    ASSERT_TRUE(client.GetPhoto(QStringLiteral("portal://roof.jpg"), 0, error, data)) << error.toStdString();
    EXPECT_EQ(data, Bytes(300));
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.route, QStringLiteral("Photos/Photo"));
    ExpectConvention(request);
    EXPECT_EQ(request.QueryValue(QStringLiteral("photoURI")), QStringLiteral("portal://roof.jpg"));
    // QueryValue gives the decoded text, so only the raw target shows that ':' went out as %3A and
    // '/' as %2F.
    EXPECT_TRUE(request.target.contains("photoURI=portal%3A%2F%2Froof.jpg"));

    // A photo the server does not have gives no text (the stage says "not found"); a
    // reply that arrived and does not read says so and why.
    const struct Case {
        ScriptedReply reply;
        const char* error;
    } cases[] = {
        {{404, ""}, ""},
        {{401, ""}, "Kelvane Cloud Authentication Failed!"},
        {{500, ""}, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {{200, R"({"name":"x","data":"***"})"}, "The reply cannot be read: Invalid Base64 text"},
        {{200, R"(["x"])"}, "The reply cannot be read: it is not a JSON object"},
        {{200, ""}, "The reply cannot be read: it is empty"},
        {{200, "<html><body>Not here</body></html>", "text/html"}, "The reply cannot be read: JSON parse error at line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        server->Script("GET", QStringLiteral("Photos/Photo"), c.reply);
        EXPECT_FALSE(client.GetPhoto(QStringLiteral("portal://roof.jpg"), 0, error, data));
        // Any text starts with an empty prefix, so rows without an error need a check of their
        // own.
        if (*c.error) {
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error))) << error.toStdString();
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        // The first call left 300 bytes in data, so this shows that a failed call empties it.
        EXPECT_TRUE(data.isEmpty());
    }
}

// Bytes are kept under a name only when they are what it says: a PDF document under
// ".pdf", an image the image reader recognises (of any format) under any other name.
TEST(PhotoBytesProblemTest, BytesAreKeptOnlyUnderANameThatSaysWhatTheyAre) {
    const QString notPdf = QStringLiteral("It is not a PDF document: its bytes do not begin with %PDF-");
    const QString notImage = QStringLiteral("It is not an image: the image reader does not recognise its bytes");
    // PNG bytes pass under .jpg, and .PDF counts like .pdf. One blank before %PDF- is enough for a
    // refusal, and empty bytes fail under either kind of name.
    const struct Case {
        const char* name;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        {"roof.jpg", Picture("JPEG"), QString()},
        {"logo.png", Picture("PNG"), QString()},
        {"roof.jpg", Picture("PNG"), QString()},
        {"page.PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", QString()},
        {"roof.jpg", "server jpeg", notImage},
        {"logo.png", "<!DOCTYPE html><html><body>Moved</body></html>", notImage},
        {"roof.jpg", "", notImage},
        {"page.pdf", Picture("JPEG"), notPdf},
        {"page.pdf", " %PDF-1.7", notPdf},
        {"page.pdf", "", notPdf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.bytes.left(12).toStdString());
        EXPECT_EQ(PhotoBytesProblem(QString::fromLatin1(c.name), c.bytes), c.problem);
    }
}

TEST_F(PhotosClientTest, PutPhotoSendsBase64InLinesOf76) {
    TKVEPhotos client(session.get());
    QString error;
    ASSERT_TRUE(client.PutPhoto(QStringLiteral("mobile://A1B2.jpg"), 0, error, Bytes(100))) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("PUT"));
    EXPECT_EQ(request.target, QByteArray("/kve/v1/Photos/Photo?accessToken=Tk1%2B%2Fx%3DQ9"));
    ExpectConvention(request);
    const std::unique_ptr<json::Node> body = json::ParseUtf8(request.body);
    EXPECT_EQ(body->AsObject()->Name(0), QStringLiteral("name"));
    EXPECT_EQ(body->AsObject()->Find(u"name")->ValueText(), QStringLiteral("mobile://A1B2.jpg"));
    const QString data = body->AsObject()->Find(u"data")->ValueText();
    // 100 bytes make 34 groups of 4 characters, 136 in all; the line break after the first 76 adds
    // 2, giving 138. The last 60 characters get no break after them.
    ASSERT_EQ(data.size(), 138);
    EXPECT_EQ(data.mid(76, 2), QStringLiteral("\r\n"));
    EXPECT_FALSE(data.mid(78).contains(QLatin1Char('\n')));
    EXPECT_EQ(server->Photo(QStringLiteral("mobile://A1B2.jpg")), Bytes(100));

    // 409 counts as done, while 413 fails without a text: callers must go by the result, not by an
    // empty error. As 413 follows 500 with the same variable, PutPhoto must also clear the old
    // text.
    const struct Case {
        int status;
        bool result;
        const char* error;
    } cases[] = {
        {409, true, ""},
        {401, false, "Kelvane Cloud Authentication Failed!"},
        {500, false, "WARNING: Kelvane Cloud API Error: Internal Server Error"},
        {413, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server->Script("PUT", QStringLiteral("Photos/Photo"), {c.status, ""});
        EXPECT_EQ(client.PutPhoto(QStringLiteral("mobile://A1B2.jpg"), 0, error, Bytes(10)), c.result);
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST_F(PhotosClientTest, PutPhotoZip) {
    const QString path = documents.Path() + QStringLiteral("/photos.zip");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK-bytes");
    // Closing writes out buffered bytes before the client reads the file by its path.
    file.close();
    TKVEPhotos client(session.get());
    QString error;
    ASSERT_TRUE(client.PutPhotoZip(path, 0, error)) << error.toStdString();
    const LoggedRequest request = server->Last();
    EXPECT_EQ(request.method, QByteArray("PUT"));
    EXPECT_EQ(request.route, QStringLiteral("Photos/PhotoZip"));
    ExpectConvention(request);
    EXPECT_EQ(request.Header("Accept"), QByteArray("*/*"));
    ASSERT_EQ(request.files.size(), 1);
    EXPECT_EQ(request.files[0].name, QByteArray("file"));
    EXPECT_EQ(request.files[0].contentType, QByteArray("application/zip"));
    EXPECT_EQ(request.files[0].content, QByteArray("PK-bytes"));

    server->Script("PUT", QStringLiteral("Photos/PhotoZip"), {409, ""});
    // 409 counts as success here too; a zip that cannot be read ends in a CRITICAL text instead.
    EXPECT_TRUE(client.PutPhotoZip(path, 0, error));
    EXPECT_FALSE(client.PutPhotoZip(documents.Path() + QStringLiteral("/missing.zip"), 0, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("CRITICAL: TAVO to Kelvane Cloud Issue: "))) << error.toStdString();
}

}  // namespace
