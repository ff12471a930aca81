// Catalogue files are text from outside: read up to a size cap, and bytes that are
// not UTF-8 are logged once per file with its name (and read as U+FFFD).

#include "model/ProjectFile.h"
#include "model/programlibrary/CatalogueFiles.h"
#include "model/programlibrary/CatalogueImport.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/rtl/Exception.h"
#include "tests/model/support/CsvFolderFixture.h"

#include <QFile>
#include <QThread>

namespace {

class CatalogueFilesTest : public CsvFolderFixture {
protected:
    QString Csv(const char* name) const { return csvFolder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".csv"); }
    QStringList InvalidLines(const QString& path) const {
        return LinesWith(QStringLiteral("Catalogue file %1 holds bytes that are not valid UTF-8").arg(path));
    }
};

TEST_F(CatalogueFilesTest, InvalidUtf8IsReadAndLoggedOncePerFile) {
    const QString path = Csv("Colours");
    WriteFile(path, "1,Gr\xFCn\n2,Blau\n");  // Latin-1 where UTF-8 belongs
    EXPECT_EQ(ReadCatalogueFile(path, 1024), QStringLiteral("1,Gr\uFFFDn\n2,Blau\n"));
    bool flag = false;
    EXPECT_EQ(GetValueListValues(nullptr, QStringLiteral("Colours"), flag),
              (QStringList{QStringLiteral("Gr\uFFFDn"), QStringLiteral("Blau")}));
    EXPECT_EQ(InvalidLines(path).size(), 1);

    // Another file, and the same file written anew, are reported in their turn.
    const QString other = Csv("Sizes");
    WriteFile(other, "1,\xC3\n");
    ReadCatalogueFile(other, 1024);
    EXPECT_EQ(InvalidLines(other).size(), 1);
    QThread::msleep(20);
    WriteFile(path, "1,Gr\xFCn\n2,Blau\n3,Rot\n");
    ReadCatalogueFile(path, 1024);
    EXPECT_EQ(InvalidLines(path).size(), 2);

    // Valid UTF-8 logs nothing.
    WriteFile(other, "1,Gr\xC3\xBCn\n");
    EXPECT_EQ(ReadCatalogueFile(other, 1024), QStringLiteral("1,Gr\u00FCn\n"));
    EXPECT_EQ(InvalidLines(other).size(), 1);
}

TEST_F(CatalogueFilesTest, FilesOverTheirCapAreNotRead) {
    const QString path = Csv("Noise");
    WriteFile(path, QByteArray(100, 'x'));
    EXPECT_EQ(ReadCatalogueFile(path, 100).size(), 100);
    EXPECT_THROW(ReadCatalogueFile(path, 99), rtl::EInOutError);

    // A value list over its cap gives no entries and says why.
    QFile list(Csv("Huge"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    ASSERT_TRUE(list.resize(kValueListFileSizeLimit + 1));
    list.close();
    bool flag = false;
    EXPECT_TRUE(GetValueListValues(nullptr, QStringLiteral("Huge"), flag).isEmpty());
    EXPECT_EQ(LinesWith(QStringLiteral("Value list Huge could not be read from the catalogue: File \"%1\" is larger than "
                                       "%2 bytes and is not read")
                            .arg(Csv("Huge"))
                            .arg(kValueListFileSizeLimit))
                  .size(),
              1);

    // A class's catalogue over its cap raises, after a line that says why.
    QFile catalogue(Csv("LampLED"));
    ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
    ASSERT_TRUE(catalogue.resize(kCatalogueFileSizeLimit + 1));
    catalogue.close();
    EXPECT_THROW(LoadLibraryAreaItemFromCSV(rtl::TGUID::NewGuid(), QStringLiteral("LampLED")), rtl::EInOutError);
    EXPECT_EQ(LinesWith(QStringLiteral("Catalogue file %1 could not be read: File \"%1\" is larger than %2 bytes")
                            .arg(Csv("LampLED"))
                            .arg(kCatalogueFileSizeLimit))
                  .size(),
              1);
}

}  // namespace
