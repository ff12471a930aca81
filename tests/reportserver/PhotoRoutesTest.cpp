// The routes under "/photos/*": photos and logos read in Base64, documents of page
// images or page names handed to the application on the main thread.

#include "model/ApplicationFolders.h"
#include "platform/json/JsonBinding.h"
#include "platform/rtl/StrUtils.h"
#include "documents/SignableDocuments.h"
#include "tests/reportserver/support/ReportServerFixture.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// These lists are compared whole with RouteHeaders(), so a missing, extra or reordered header
// fails a test. A photo or logo that was read carries "no-store" besides the cross-origin headers.
const QStringList kGetOk = {
    QStringLiteral("Access-Control-Allow-Credentials: true"),
    QStringLiteral("Access-Control-Allow-Headers: Content-Type"),
    QStringLiteral("Access-Control-Allow-Methods: POST, GET, OPTIONS, PUT, DELETE"),
    QStringLiteral("Access-Control-Allow-Origin: *"),
    QStringLiteral("Cache-Control: no-store"),
    QStringLiteral("Content-Type: application/json; charset=UTF-8"),
};
// The answer to a document that was taken. It differs from kPreflight only in its allowed headers,
// which leave out the secret header, so the two lists can't stand in for each other.
const QStringList kPlainCors = {
    QStringLiteral("Access-Control-Allow-Credentials: true"),
    QStringLiteral("Access-Control-Allow-Headers: Content-Type"),
    QStringLiteral("Access-Control-Allow-Methods: POST, GET, OPTIONS, PUT, DELETE"),
    QStringLiteral("Access-Control-Allow-Origin: *"),
    QStringLiteral("Content-Type: text/plain"),
};
// A preflight answer: its allowed headers name the secret header of the web view too.
const QStringList kPreflight = {
    QStringLiteral("Access-Control-Allow-Credentials: true"),
    QStringLiteral("Access-Control-Allow-Headers: Content-Type, X-Report-Secret"),
    QStringLiteral("Access-Control-Allow-Methods: POST, GET, OPTIONS, PUT, DELETE"),
    QStringLiteral("Access-Control-Allow-Origin: *"),
    QStringLiteral("Content-Type: text/plain"),
};
// A photo or logo that isn't found answers with its content type alone, without cross-origin
// headers.
const QStringList kJsonOnly = {QStringLiteral("Content-Type: application/json; charset=UTF-8")};

// Puts files into the folders the routes read from and reads back what the routes handed to the
// host. The host keeps each document as JSON text, so the tests check what survives the
// conversion, not the route's own object.
class PhotoRoutesTest : public ReportServerTest {
protected:
    // The assertion ends only this helper, not the test that calls it. The file is closed when `f`
    // goes out of scope, so its bytes are written out before the request that follows.
    void WriteFile(const QString& folder, const QString& name, const QByteArray& bytes) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList PhotoFiles() { return QDir(GetPhotoFolder()).entryList(QDir::Files, QDir::Name); }
    // Parses the text anew on each call and gives the caller the object. The tests check the
    // number of documents first, so that the index is in range.
    std::unique_ptr<TSignableDocument> Received(int index) {
        return json::JsonToObject<TSignableDocument>(QStringView(host.documents.value(index)));
    }
    // 100 bytes: the Base64 text breaks after 76 characters.
    const QByteArray photo = QByteArray(100, '\xFF');
};

}  // namespace

// The 100 bytes give 136 Base64 characters, so the text has one line break, after the first 76,
// and a second line of 60.
TEST_F(PhotoRoutesTest, AStoredPhotoIsReadInBase64Lines) {
    WriteFile(GetPhotoFolder(), QStringLiteral("0123456789ABCDEF0123456789ABCDEF.jpg"), photo);
    const QString base64 = rtl::EncodeBase64(photo);
    // Without a break in the text the replacement below would change nothing, and the test would
    // no longer show how breaks travel in the JSON.
    ASSERT_TRUE(base64.contains(QStringLiteral("\r\n")));
    // Inside a JSON string a line break stands as the four characters \r\n, so the expected body
    // holds the escaped form. The replacement works on a copy because it changes the string in
    // place.
    const QString expected = QStringLiteral(R"({"identifier":"","photo":"%1"})")
                                 .arg(QString(base64).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n")));
    struct Case {
        QByteArray target;
        int status;
        QStringList headers;
        QString body;
    };
    const std::vector<Case> cases = {
        {"/photos/photo/0123456789ABCDEF0123456789ABCDEF.jpg", 200, kGetOk, expected},
        {"/photos/photo/mobile%3A%2F%2F0123456789ABCDEF0123456789ABCDEF.jpg", 200, kGetOk, expected},
        {"/photos/photo/missing.jpg", 404, kJsonOnly, QString()},
        {"/photos/photo/..", 404, kJsonOnly, QString()},
        {"/photos/photo/%2E%2E", 404, kJsonOnly, QString()},
        {"/photos/photo/..%2FTAVO.sdb", 404, kJsonOnly, QString()},
        {"/photos/photo/%2Fetc%2Fpasswd", 404, kJsonOnly, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const RawHttpAnswer answer = Call("GET", c.target, {kAcceptJson});
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.RouteHeaders(), c.headers);
        EXPECT_EQ(QString::fromUtf8(answer.body), c.body);
    }
}

TEST_F(PhotoRoutesTest, ALogoIsReadWhenItsAssociationAndFileExist) {
    const QString logos = GetLogosFolder();
    // "Gone" has an association, but its file is never written, which sets it apart from a name
    // without any association.
    WriteFile(logos, QStringLiteral("associations.json"),
              R"({"items":[{"utilityName":"City Power","logoFilename":"city.png"},{"utilityName":"Gone","logoFilename":"gone.png"}]})");
    WriteFile(logos, QStringLiteral("city.png"), "PNG");
    const RawHttpAnswer found = Call("GET", "/photos/logo/City%20Power", {kAcceptJson});
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.RouteHeaders(), kGetOk);
    // The three bytes of "PNG" make exactly four Base64 characters, so there is neither padding
    // nor a line break.
    EXPECT_EQ(found.body, R"({"identifier":"","photo":"UE5H"})");
    // Three ways to miss: the file isn't there, the name differs in case only, and the name has no
    // association.
    for (const QByteArray target : {"/photos/logo/Gone", "/photos/logo/city%20power", "/photos/logo/None"}) {
        SCOPED_TRACE(target.toStdString());
        const RawHttpAnswer missing = Call("GET", target, {kAcceptJson});
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.RouteHeaders(), kJsonOnly);
    }
}

TEST_F(PhotoRoutesTest, OptionsAnswerEveryCrossOriginHeader) {
    for (const QByteArray target : {"/photos/logo", "/photos/photo", "/photos/pdf"}) {
        SCOPED_TRACE(target.toStdString());
        const RawHttpAnswer answer = Call("OPTIONS", target);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.RouteHeaders(), kPreflight);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    // No OPTIONS route for a photo of its own: the GET route counts for 405 only when
    // the media types fit it; no route at all for PUT.
    EXPECT_EQ(Call("OPTIONS", "/photos/photo/x.jpg").status, 404);
    // The same request as the one before, but accepting JSON: now the GET route fits, and the
    // answer turns from 404 to 405.
    EXPECT_EQ(Call("OPTIONS", "/photos/photo/x.jpg", {kAcceptJson}).status, 405);
    EXPECT_EQ(Call("PUT", "/photos/other", {kJsonBody}, "{}").status, 404);
}

TEST_F(PhotoRoutesTest, PageImagesBecomePhotosHandedOnInTheirOrder) {
    // Qt's toBase64() puts in no line breaks, so the pages can stand in the JSON without escaping.
    const QByteArray body = QStringLiteral(R"({"identifier":"Signed form","pages":["%1","%2"]})")
                                .arg(QString::fromLatin1(QByteArray("first").toBase64()),
                                     QString::fromLatin1(QByteArray("second").toBase64()))
                                .toUtf8();
    const RawHttpAnswer answer = Call("POST", "/photos/photo", {kJsonBody}, body);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.RouteHeaders(), kPlainCors);
    ASSERT_EQ(host.documents.size(), 1);
    EXPECT_TRUE(host.onMainThread);
    const std::unique_ptr<TSignableDocument> document = Received(0);
    EXPECT_EQ(document->name, QStringLiteral("Signed form"));
    ASSERT_EQ(document->pages.Count(), 2);
    EXPECT_TRUE(document->isStoredAsPhotos);
    EXPECT_FALSE(document->isSigned);
    EXPECT_FALSE(document->isPDF);
    EXPECT_TRUE(document->documentType.isEmpty());
    // Each page's text is replaced by the name of a new file, 32 upper-case hexadecimal digits and
    // ".jpg". Reading the files through those names shows that the bytes were decoded and the
    // order of the pages kept.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(document->pages[i]).hasMatch());
        QFile f(QDir(GetPhotoFolder()).filePath(document->pages[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), i == 0 ? QByteArray("first") : QByteArray("second"));
    }

    // A document without pages is no failure: it is handed on with an empty list. The host still
    // holds the first document, so this one has index 1.
    EXPECT_EQ(Call("POST", "/photos/photo", {kJsonBody}, R"({"identifier":"Empty","pages":[]})").status, 200);
    ASSERT_EQ(host.documents.size(), 2);
    EXPECT_EQ(Received(1)->pages.Count(), 0);
}

TEST_F(PhotoRoutesTest, PageNamesAreHandedOnAsSentWithoutFiles) {
    const RawHttpAnswer answer = Call("POST", "/photos/pdf", {kJsonBody},
                                      R"({"identifier":"Scan","pages":["mobile://A.jpg","B.jpg"]})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.RouteHeaders(), kPlainCors);
    ASSERT_EQ(host.documents.size(), 1);
    const std::unique_ptr<TSignableDocument> document = Received(0);
    EXPECT_EQ(document->pages[0], QStringLiteral("mobile://A.jpg"));
    EXPECT_EQ(document->pages[1], QStringLiteral("B.jpg"));
    EXPECT_FALSE(document->isStoredAsPhotos);
    EXPECT_FALSE(document->isPDF);
    // Holds only because this test itself puts no photo into the folder.
    EXPECT_TRUE(PhotoFiles().isEmpty());
}

TEST_F(PhotoRoutesTest, FailuresAnswerWithoutCrossOriginHeaders) {
    struct Case {
        QByteArray target;
        QByteArray body;
        int status;
    };
    // An empty body answers 400. A body that is valid JSON but has the wrong shape, or a page that
    // isn't Base64, answers 500.
    const std::vector<Case> cases = {
        {"/photos/photo", {}, 400},
        {"/photos/pdf", {}, 400},
        {"/photos/photo", "[]", 500},
        {"/photos/pdf", "[\"a\"]", 500},
        {"/photos/photo", R"({"identifier":"x","pages":["not base64 !"]})", 500},
        {"/photos/photo", R"({"identifier":"x","pages":"one"})", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString() + " " + c.body.toStdString());
        const RawHttpAnswer answer = Call("POST", c.target, {kJsonBody}, c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.RouteHeaders(), QStringList{QStringLiteral("Content-Type: text/plain")});
    }
    // Checked after all the cases: none of them, not even the one that fails on a page's content,
    // handed a document to the host.
    EXPECT_TRUE(host.documents.isEmpty());
}
