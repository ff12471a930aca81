// Application folders and photo addresses: folders made on first use, file names of
// addresses, and names from outside refused unless they are plain base names.

#include "model/ApplicationFolders.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The tests call the folder functions and the photo-address helpers with a documents folder that
// is missing at the start, so a folder found later was made by the call under test. The fixture
// reads the expected root from the temporary folder object and captures the log, in which refused
// names are counted. Tests that look at folder creation remove the whole tree first, because
// earlier calls in the same test may have made it.
class FoldersTest : public ::testing::Test {
protected:
    QStringList LinesWith(const QString& text) const { return log.LinesWith(text); }

    testsupport::TempDocuments docs{QStringLiteral("docs")};  // not there yet
    // Read from docs, so it must stay declared after it: members are initialised in declaration
    // order.
    const QString documents = docs.Path();
    testsupport::LogCapture log;
};

// Each function runs twice, once with nothing on disk and once with its folder in place, and must
// return the same path both times.
TEST_F(FoldersTest, EachFolderIsMadeWithItsParentsOnFirstUse) {
    struct Case {
        const char* label;
        std::function<QString()> routine;
        QString relative;
    };
    const Case cases[] = {
        {"app data", GetAppDataFolder, QStringLiteral("TAVO")},
        {"csv", GetCSVFolder, QStringLiteral("TAVO/CSV")},
        {"logos", GetLogosFolder, QStringLiteral("TAVO/LOGOS")},
        {"html", GetHTMLTempFolder, QStringLiteral("TAVO/HTMLTemp")},
        {"photos", GetPhotoFolder, QStringLiteral("TAVO/Photos")},
    };
    for (const Case& c : cases) {
        // Removes the documents folder itself, not just TAVO. Otherwise the TAVO made by the first
        // case would hide a later function that fails to make its parents.
        QDir(documents).removeRecursively();
        const QString expected = documents + QLatin1Char('/') + c.relative;
        EXPECT_EQ(c.routine(), expected) << c.label;
        EXPECT_TRUE(QFileInfo(expected).isDir()) << c.label;
        EXPECT_EQ(c.routine(), expected) << c.label;  // again, now that it exists
    }
}

TEST_F(FoldersTest, AnAddressNamesItsFileWhateverItsPrefix) {
    struct Case {
        QString uri, fileName;
    };
    const Case cases[] = {
        {QStringLiteral("mobile://0A1B2C3D4E5F60718293A4B5C6D7E8F9.jpg"), QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9.jpg")},
        {QStringLiteral("portal://0A1B2C3D4E5F60718293A4B5C6D7E8F9.jpg"), QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9.jpg")},
        {QStringLiteral("MOBILE://a.jpg "), QStringLiteral("MOBILE://a.jpg")},  // prefixes are exact
        {QStringLiteral(" \tportal://a.jpg\r\n"), QStringLiteral("a.jpg")},
        {QStringLiteral("plain.jpg"), QStringLiteral("plain.jpg")},
        {QStringLiteral("mobile://portal://a.jpg"), QStringLiteral("a.jpg")},
        {QStringLiteral("portal://mobile://a.jpg"), QStringLiteral("a.jpg")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TPhotosEncodeDecode::PhotoFileName(c.uri), c.fileName) << c.uri.toStdString();

    EXPECT_EQ(TPhotosEncodeDecode::SetToPortalURI(QStringLiteral("mobile://a.jpg")), QStringLiteral("portal://a.jpg"));
    EXPECT_EQ(TPhotosEncodeDecode::SetToPortalURI(QStringLiteral("portal://a.jpg")), QStringLiteral("portal://a.jpg"));
    struct MobileCase {
        QString uri;
        bool mobile;
    };
    // IsMobile is looser than the prefix removal above: it ignores case and needs no "://", so
    // "mobilephone" counts. "mob" is too short to match.
    const MobileCase mobileCases[] = {
        {QStringLiteral("mobile://a.jpg"), true}, {QStringLiteral("Mobile://a.jpg"), true},
        {QStringLiteral("mobilephone"), true},    {QStringLiteral("portal://a.jpg"), false},
        {QStringLiteral("mob"), false},           {QString(), false},
    };
    for (const MobileCase& c : mobileCases)
        EXPECT_EQ(TPhotosEncodeDecode::IsMobile(c.uri), c.mobile) << c.uri.toStdString();
}

TEST_F(FoldersTest, NewPhotoFileNamesAre32HexDigitsAndTheirExtension) {
    const QRegularExpression jpg(QStringLiteral("^[0-9A-F]{32}\\.jpg$"));
    const QString a = TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".jpg"));
    EXPECT_TRUE(jpg.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".jpg")));
    const QString pdf = TPhotosEncodeDecode::NewPhotoFileName(QStringLiteral(".pdf"));
    // 32 digits and the four characters of ".pdf" make 36.
    EXPECT_TRUE(pdf.endsWith(QStringLiteral(".pdf")) && pdf.size() == 36) << pdf.toStdString();
    // The name is one the photo folder accepts as it is.
    EXPECT_TRUE(TPhotosEncodeDecode::PhotoFilePath(QStringLiteral("mobile://") + a).endsWith(QStringLiteral("/") + a));
}

// Two plain names show the accepted form; then each refused name must raise, log one line and
// leave the disk untouched.
TEST_F(FoldersTest, PathsFromOutsideNamesStayInTheirFolder) {
    EXPECT_EQ(TPhotosEncodeDecode::PhotoFilePath(QStringLiteral("mobile://A.jpg")),
              documents + QStringLiteral("/TAVO/Photos/A.jpg"));
    EXPECT_EQ(GetCSVFilePath(QStringLiteral("LampLED")), documents + QStringLiteral("/TAVO/CSV/LampLED.csv"));

    // The two accepted calls above may have made folders; they go now, so that the last check sees
    // only what the refused calls did.
    QDir(documents).removeRecursively();
    // The names left after the prefix cover both kinds of slash, the two dot names, an empty name
    // and an embedded null character.
    const QString unsafePhotos[] = {
        QStringLiteral("mobile://../x.jpg"), QStringLiteral("portal://a/b.jpg"), QStringLiteral("mobile://a\\b.jpg"),
        QStringLiteral("mobile://.."),       QStringLiteral("portal://."),       QStringLiteral("mobile://"),
        QStringLiteral("mobile://a") + QChar(0) + QStringLiteral(".jpg"),
    };
    for (const QString& uri : unsafePhotos)
        EXPECT_THROW(TPhotosEncodeDecode::PhotoFilePath(uri), rtl::EArgumentException) << uri.toStdString();
    // The bare name is judged, before ".csv" is added: ".." is refused although "...csv" would be
    // an ordinary file name.
    const QString unsafeNames[] = {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."), QString(),
                                   QStringLiteral("a/b"), QStringLiteral("/etc/passwd")};
    for (const QString& name : unsafeNames)
        EXPECT_THROW(GetCSVFilePath(name), rtl::EArgumentException) << name.toStdString();
    // The " [" after the name keeps the photo name "../x.jpg" from matching, so just the CSV call
    // is counted.
    EXPECT_EQ(LinesWith(QStringLiteral("Unsafe file name refused: ../x [")).size(), 1);
    // Seven photo addresses and six CSV names give 13 lines, one for each refusal.
    EXPECT_EQ(LinesWith(QStringLiteral("Unsafe file name refused: ")).size(),
              int(std::size(unsafePhotos) + std::size(unsafeNames)));
    // Nothing was made for a refused name.
    EXPECT_FALSE(QFileInfo::exists(documents));
}

}  // namespace
