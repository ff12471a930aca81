// The logo associations: the file's first use, merging the stored programs' logos,
// missing logo files, letter case of utility names, unsafe file names and texts that
// are not the associations document.

#include "model/ApplicationFolders.h"
#include "model/ProgramLibrary.h"
#include "platform/rtl/Files.h"
#include "sync/LogoAssociations.h"
#include "sync/SyncRegistration.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class LogoAssociationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterSyncTypes(); }

    QString LogoPath(const QString& name) const { return rtl::PathCombine(GetLogosFolder(), name); }
    QString AssociationsText() const { return rtl::ReadTextFile(LogoPath(QStringLiteral("associations.json"))); }
    void WriteLogo(const QString& name, const QByteArray& bytes) {
        QFile file(LogoPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void AddProgram(const QString& logos) {
        auto* program = new TIBF_Program();
        program->SetTitle(QStringLiteral("Program %1").arg(++programs));
        if (!logos.isNull()) program->SetLogos(logos);
        store->manager->Save(program);
        store->manager->Flush();
    }

    TempDocuments documents;
    std::unique_ptr<TempStore> store = [] {
        RegisterSyncTypes();
        return std::make_unique<TempStore>();
    }();
    int programs = 0;
};

TEST_F(LogoAssociationsTest, FirstUseWritesAnEmptyTable) {
    TLogoHelper helper(store->manager.get());
    helper.Initialize();
    EXPECT_TRUE(helper.Associations().isEmpty());
    EXPECT_EQ(AssociationsText(), QStringLiteral(R"({"items":[]})"));
}

TEST_F(LogoAssociationsTest, ProgramsAreMergedAndMissingLogosListed) {
    AddProgram(QStringLiteral(R"({"items":[{"utilityName":"Eversource","logoFilename":"ever.png"},)"
                              R"({"utilityName":"National Grid","logoFilename":"grid.png"}]})"));
    AddProgram(QString());                 // no logos
    AddProgram(QStringLiteral(""));        // empty text
    AddProgram(QStringLiteral("null"));    // no object
    AddProgram(QStringLiteral(R"({"items":[]})"));
    AddProgram(QStringLiteral(R"({"items":[{"utilityName":"Eversource","logoFilename":"ever2.png"},)"
                              R"({"utilityName":"eversource","logoFilename":"grid.png"}]})"));
    WriteLogo(QStringLiteral("grid.png"), "grid");

    TLogoHelper helper(store->manager.get());
    helper.Initialize();
    const QStringList missing = helper.IntegrateProgramAndFileLogos();
    // The later program wins; names differing in case are different utilities.
    const QList<QPair<QString, QString>> table = {{QStringLiteral("Eversource"), QStringLiteral("ever2.png")},
                                                  {QStringLiteral("National Grid"), QStringLiteral("grid.png")},
                                                  {QStringLiteral("eversource"), QStringLiteral("grid.png")}};
    EXPECT_EQ(helper.Associations(), table);
    EXPECT_EQ(missing, QStringList({"ever2.png"}));
    EXPECT_EQ(AssociationsText(), QStringLiteral(R"({"items":[{"utilityName":"Eversource","logoFilename":"ever2.png"},)"
                                                 R"({"utilityName":"National Grid","logoFilename":"grid.png"},)"
                                                 R"({"utilityName":"eversource","logoFilename":"grid.png"}]})"));

    // After the download the table is read again: only entries with their file.
    WriteLogo(QStringLiteral("ever2.png"), "ever");
    helper.Initialize();
    EXPECT_EQ(helper.Associations(), table);
    EXPECT_EQ(helper.GetLogoData(QStringLiteral("Eversource")), QByteArray("ever"));
    EXPECT_EQ(helper.GetLogoData(QStringLiteral("eversource")), QByteArray("grid"));
    EXPECT_TRUE(helper.GetLogoData(QStringLiteral("EVERSOURCE")).isEmpty());
    EXPECT_TRUE(helper.GetLogoBitmap(QStringLiteral("Eversource")).isNull());  // not an image

    // A file shared by two utilities is listed twice when it is missing.
    QFile::remove(LogoPath(QStringLiteral("grid.png")));
    EXPECT_TRUE(helper.GetLogoData(QStringLiteral("National Grid")).isEmpty());
    EXPECT_EQ(helper.IntegrateProgramAndFileLogos(), QStringList({"grid.png", "grid.png"}));
}

TEST_F(LogoAssociationsTest, InitializeLeavesOutEntriesWithoutTheirFile) {
    rtl::WriteTextFile(LogoPath(QStringLiteral("associations.json")),
                       QStringLiteral(R"({"items":[{"utilityName":"A","logoFilename":"a.png"},{"utilityName":"B","logoFilename":"b.png"}]})"));
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(LogoPath(QStringLiteral("b.png")));
    TLogoHelper helper;
    helper.Initialize();
    EXPECT_EQ(helper.Associations(), (QList<QPair<QString, QString>>{{QStringLiteral("B"), QStringLiteral("b.png")}}));
    EXPECT_EQ(helper.GetLogoBitmap(QStringLiteral("B")).size(), QSize(4, 3));
    EXPECT_TRUE(helper.GetLogoBitmap(QStringLiteral("A")).isNull());
    // The file keeps the missing entry until the next save.
    EXPECT_TRUE(AssociationsText().contains(QStringLiteral("a.png")));
    helper.Save();
    EXPECT_EQ(AssociationsText(), QStringLiteral(R"({"items":[{"utilityName":"B","logoFilename":"b.png"}]})"));
}

TEST_F(LogoAssociationsTest, UnsafeLogoNamesAreRefused) {
    WriteLogo(QStringLiteral("ok.png"), "ok");
    AddProgram(QStringLiteral(R"({"items":[{"utilityName":"Up","logoFilename":"../../config.xml"},)"
                              R"({"utilityName":"Abs","logoFilename":"/etc/passwd"},)"
                              R"({"utilityName":"Dot","logoFilename":".."},)"
                              R"({"utilityName":"Ok","logoFilename":"ok.png"}]})"));
    TLogoHelper helper(store->manager.get());
    LogCapture log;
    helper.Initialize();
    EXPECT_TRUE(helper.IntegrateProgramAndFileLogos().isEmpty());
    EXPECT_EQ(helper.Associations(), (QList<QPair<QString, QString>>{{QStringLiteral("Ok"), QStringLiteral("ok.png")}}));
    for (const char* name : {"../../config.xml", "/etc/passwd", ".."})
        EXPECT_EQ(log.LinesWith(QStringLiteral("Unsafe file name refused: ") + QString::fromLatin1(name) + QStringLiteral(" [")).size(), 1)
            << name;
    // Refused in the file as well.
    rtl::WriteTextFile(LogoPath(QStringLiteral("associations.json")),
                       QStringLiteral(R"({"items":[{"utilityName":"Up","logoFilename":"../LOGOS/ok.png"}]})"));
    helper.Initialize();
    EXPECT_TRUE(helper.Associations().isEmpty());
}

TEST_F(LogoAssociationsTest, TextsThatAreNotTheDocumentRaise) {
    WriteLogo(QStringLiteral("ok.png"), "ok");
    rtl::WriteTextFile(LogoPath(QStringLiteral("associations.json")),
                       QStringLiteral(R"({"items":[{"utilityName":"Ok","logoFilename":"ok.png"}]})"));
    AddProgram(QStringLiteral(R"({"items":"not a list"})"));
    TLogoHelper helper(store->manager.get());
    helper.Initialize();
    const QString before = AssociationsText();
    EXPECT_ANY_THROW(helper.IntegrateProgramAndFileLogos());
    EXPECT_EQ(AssociationsText(), before);
    EXPECT_EQ(helper.Associations().size(), 1);

    rtl::WriteTextFile(LogoPath(QStringLiteral("associations.json")), QStringLiteral("[1,2"));
    EXPECT_ANY_THROW(helper.Initialize());
    EXPECT_TRUE(helper.Associations().isEmpty());
}

}  // namespace
