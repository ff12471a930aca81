// Catalogue items read from the catalogue file of their class: the row found by its
// identifier in any case, the item's JSON taken from after column 4 as the scanner
// found it, and names or rows that give no item.

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "model/programlibrary/CatalogueImport.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StrUtils.h"
#include "tests/model/support/CsvFolderFixture.h"
#include "tests/support/FakeApplication.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// The tests write small catalogue files into a temporary CSV folder and load an item from them by
// class name and identifier. ItemJson takes the item's JSON from the program's own serialiser and
// Row puts it behind the first five columns, so the loader meets the form that the program writes.
// An absent file, row or readable item gives null, and so does a refused class name, while a file
// that exists but cannot be read raises.
const rtl::TGUID kLampId = rtl::TGUID::FromString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
// Identifies a row that the loader has to pass over.
const rtl::TGUID kOtherId = rtl::TGUID::FromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

class CatalogueImportTest : public CsvFolderFixture {
protected:
    // Runs before each test body, because ItemJson serialises items and the loader reads them
    // back.
    void SetUp() override { RegisterModelTypes(); }

    // The object-graph JSON of a catalogue item.
    static QString ItemJson(const rtl::TGUID& id, const QString& name, const QString& type) {
        TIBF_AreaItem item;
        item.ID = id;
        item.SetName(name);
        item.SetClassIdentifier(QStringLiteral("LampLED"));
        item.SetS100_1(type);
        item.SetF1(12.5);
        // The serialiser delivers Base64, so it is decoded again to get the plain JSON text that a
        // row holds.
        return QString::fromUtf8(rtl::DecodeBase64(SerializeAreaItemToBase64(&item)));
    }
    // A catalogue row: column 0 the identifier text, column 4 `text`, then the JSON in quotes.
    static QString Row(const QString& idText, const QString& columns1to4, const QString& json) {
        // The JSON goes in as it is, with its inner quotes not doubled:
        // {id},a,b,c,d,"{"$typename":...}". Past column 4 the row is therefore not regular CSV,
        // and the loader has to take the rest of the line whole.
        return idText + QLatin1Char(',') + columns1to4 + QStringLiteral(",\"") + json + QLatin1Char('"');
    }

    FakeApplication app;
    ApplicationScope scope{&app};
};

// Each case varies the first columns so that a wrong guess at where the JSON starts would cut it
// in the wrong place.
TEST_F(CatalogueImportTest, TheRowOfTheIdentifierGivesTheItem) {
    struct Case {
        const char* label;
        QString columns1to4;  // column 4 last
    };
    // Searching the row for column 4's text would stop too early where "a" is repeated, or at once
    // where it is empty. Its length misleads as well: the value say "hi" has 8 characters but
    // takes 12 in the file, with the outer quotes and the doubled inner ones.
    const Case cases[] = {
        {"a quoted comma in column 4", QStringLiteral("x,y,z,\"Hall, light\"")},
        {"column 4's text met earlier in the row", QStringLiteral("a,\"a\",a,a")},
        {"column 4's text inside the identifier", QStringLiteral("x,y,z,0A1B")},
        {"column 4 empty", QStringLiteral("x,y,z,")},
        {"column 4 with a doubled quote", QStringLiteral("x,y,z,\"say \"\"hi\"\"\"")},
    };
    // The row carries the identifier in lower case while the search uses kLampId, so a match needs
    // a comparison that ignores case.
    const QString lowerId = rtl::AsciiLowerCase(kLampId.ToString());
    for (const Case& c : cases) {
        // Placed ahead of the wanted row and filled with other values, so taking the first row
        // would fail the checks on name and type.
        const QString other = Row(kOtherId.ToString(), QStringLiteral("o,o,o,o"),
                                  ItemJson(kOtherId, QStringLiteral("Other"), QStringLiteral("T5")));
        const QString lamp = Row(lowerId, c.columns1to4, ItemJson(kLampId, QStringLiteral("Hall light"), QStringLiteral("T8")));
        // A byte-order mark, CR LF line ends, an empty line.
        WriteFile(csvFolder + QStringLiteral("/LampLED.csv"),
                  "\xEF\xBB\xBF" + other.toUtf8() + "\r\n\r\n" + lamp.toUtf8() + "\r\n");
        const std::unique_ptr<TIBF_AreaItem> item = LoadLibraryAreaItemFromCSV(kLampId, QStringLiteral("LampLED"));
        ASSERT_NE(item, nullptr) << c.label;
        EXPECT_EQ(item->ID, kLampId) << c.label;
        EXPECT_EQ(item->Name(), QStringLiteral("Hall light")) << c.label;
        // "T8" and 12.5 come from the JSON alone; finding them shows that it was cut at the right
        // place and read to its values.
        EXPECT_EQ(item->S100_1(), rtl::Nullable<QString>(QStringLiteral("T8"))) << c.label;
        EXPECT_EQ(item->F1(), rtl::Nullable<double>(12.5)) << c.label;
        EXPECT_EQ(item->ClassIdentifier(), QStringLiteral("LampLED")) << c.label;
    }
    // The first matching row wins.
    WriteFile(csvFolder + QStringLiteral("/LampLED.csv"),
              (Row(kLampId.ToString(), QStringLiteral("a,b,c,d"), ItemJson(kLampId, QStringLiteral("First"), QString())) +
               QLatin1Char('\n') +
               Row(kLampId.ToString(), QStringLiteral("a,b,c,d"), ItemJson(kLampId, QStringLiteral("Second"), QString())))
                  .toUtf8());
    const std::unique_ptr<TIBF_AreaItem> first = LoadLibraryAreaItemFromCSV(kLampId, QStringLiteral("LampLED"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), QStringLiteral("First"));
}

// Each case must give null without raising; where a reason is logged, it must appear once.
TEST_F(CatalogueImportTest, NoItemWithoutFileRowOrReadableJson) {
    // Valid JSON for the wanted item, so in the first two cases only the identifier column can be
    // the reason for null.
    const QString json = ItemJson(kLampId, QStringLiteral("Hall light"), QStringLiteral("T8"));
    struct Case {
        const char* label;
        QString content;
        QString logged;
    };
    // Letter case is ignored but braces are not: the identifier without them finds no row. An
    // empty logged text means that the case checks the result only.
    const Case cases[] = {
        {"identifier absent", Row(kOtherId.ToString(), QStringLiteral("a,b,c,d"), json), QString()},
        {"identifier without braces", Row(kLampId.ToStringNoBraces(), QStringLiteral("a,b,c,d"), json), QString()},
        {"row without its JSON", kLampId.ToString() + QStringLiteral(",a,b,c,d"),
         QStringLiteral("Catalogue row of {0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} in LampLED has no item JSON")},
        {"JSON that does not parse", Row(kLampId.ToString(), QStringLiteral("a,b,c,d"), QStringLiteral("{\"$typename\":")),
         QStringLiteral("failed to parse")},
        {"empty file", QString(), QString()},
    };
    for (const Case& c : cases) {
        WriteFile(csvFolder + QStringLiteral("/LampLED.csv"), c.content.toUtf8());
        EXPECT_EQ(LoadLibraryAreaItemFromCSV(kLampId, QStringLiteral("LampLED")), nullptr) << c.label;
        if (!c.logged.isEmpty()) {
            // The two expected texts differ, so each is counted once although all cases run within
            // one test.
            EXPECT_EQ(LinesWith(c.logged).size(), 1) << c.label;
        }
    }
    // A missing file is an ordinary answer: null and one line with the full path, not an
    // exception.
    EXPECT_EQ(LoadLibraryAreaItemFromCSV(kLampId, QStringLiteral("Missing")), nullptr);
    EXPECT_EQ(LinesWith(QStringLiteral("Catalogue file ") + csvFolder + QStringLiteral("/Missing.csv does not exist")).size(),
              1);
}

// The file outside the folder holds a good row for kLampId. If "../x" were followed, the item
// "Outside" would come back, so null shows that the name was refused and not merely that nothing
// was found.
TEST_F(CatalogueImportTest, AClassNameNeverLeavesTheCatalogueFolder) {
    // What "../x" would reach from the catalogue folder.
    WriteFile(docs.Path() + QStringLiteral("/TAVO/x.csv"),
              Row(kLampId.ToString(), QStringLiteral("a,b,c,d"), ItemJson(kLampId, QStringLiteral("Outside"), QString()))
                  .toUtf8());
    // The loader turns the refusal into null, whereas the path function lets the exception through
    // to its caller.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("a/b"), QString()}) {
        EXPECT_EQ(LoadLibraryAreaItemFromCSV(kLampId, name), nullptr) << name.toStdString();
        EXPECT_THROW(GetLibraryCSVFilePath(name), rtl::EArgumentException) << name.toStdString();
    }
    // Two lines for "../x": one from the loader and one from the direct call for the path.
    EXPECT_EQ(LinesWith(QStringLiteral("Unsafe file name refused: ../x [")).size(), 2);
}

TEST_F(CatalogueImportTest, TheFilePathIsInTheCatalogueFolderAndAnUnreadableFileRaises) {
    // Removes the CSV folder with its parent, so the path function has to make both again.
    QDir(docs.Path() + QStringLiteral("/TAVO")).removeRecursively();
    EXPECT_EQ(GetLibraryCSVFilePath(QStringLiteral("LampLED")), csvFolder + QStringLiteral("/LampLED.csv"));
    EXPECT_TRUE(QDir(csvFolder).exists());
    // A folder with the name of a catalogue file exists but cannot be read as one, which separates
    // the raising case from the missing file that gives null.
    QDir().mkpath(csvFolder + QStringLiteral("/Folder.csv"));
    EXPECT_THROW(LoadLibraryAreaItemFromCSV(kLampId, QStringLiteral("Folder")), rtl::EInOutError);
}

}  // namespace
