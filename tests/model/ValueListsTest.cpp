// Value lists: temporary overrides first, then the program's value lists, then the
// catalogue file of the value list; the names of a program's value lists.

#include "model/ClassMappings.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/programlibrary/ValueLists.h"
#include "platform/json/Json.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "tests/model/support/CsvFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// LampTypes stands here twice on purpose: a lookup must take the first entry, T8 and T12, while
// the list of names keeps both.
const QString kLampValues = QStringLiteral(
    R"({"items":[{"ValueListTypeName":"LampTypes","Values":["T8","T12"]},)"
    R"({"ValueListTypeName":"Colours","Values":["Red"]},)"
    R"({"ValueListTypeName":"LampTypes","Values":["ignored"]}]})");
// The leading "lamptypes" entry would give true to a lookup that ignored case, and the last
// LampTypes entry would give true to one that took the last match. Only the first exact match
// gives false.
const QString kManualEntries = QStringLiteral(
    R"({"items":[{"ValueListTypeName":"lamptypes","value":true},{"ValueListTypeName":"LampTypes","value":false},)"
    R"({"ValueListTypeName":"LampTypes","value":true},{"ValueListTypeName":"Colours","value":true}]})");

class ValueListsTest : public CsvFolderFixture {
protected:
    static void SetUpTestSuite() {
        // The fixture's base class does not register the model types, so the suite does it once,
        // before its first test.
        RegisterModelTypes();
    }
    void TearDown() override {
        // Overrides come before every other source and live in a process-wide store, so one left
        // behind would hide the values that a later test expects.
        TemporaryValueListOverrides().Clear();
    }
};

// The values and the manual-entry flag come from two separate texts of the program and are looked
// up independently. That is why "lamptypes" finds no values yet still gets its flag.
TEST_F(ValueListsTest, AProgramsValueListsAndItsManualEntryFlag) {
    TIBF_Program program;
    program.SetValueListValues(kLampValues);
    program.SetValueListOverrideManualEntries(kManualEntries);
    // A catalogue file of the same name is not consulted when a program is given.
    WriteFile(csvFolder + QStringLiteral("/Sizes.csv"), "1,Small\n2,Large\n");
    // flagIn is the caller's value before the call and flagOut the value expected after it. Where
    // a manual entry decides, the two differ, so a call that left the flag untouched would fail.
    struct Case {
        QString name;
        bool flagIn;
        QStringList values;
        bool flagOut;
    };
    const Case cases[] = {
        {QStringLiteral("LampTypes"), true, {QStringLiteral("T8"), QStringLiteral("T12")}, false},  // first entries
        {QStringLiteral("Colours"), false, {QStringLiteral("Red")}, true},
        {QStringLiteral("lamptypes"), false, {}, true},  // names are exact
        {QStringLiteral("Sizes"), true, {}, true},       // no manual entry: the caller's flag
        {QStringLiteral("Sizes"), false, {}, false},
    };
    for (const Case& c : cases) {
        bool flag = c.flagIn;
        EXPECT_EQ(GetValueListValues(&program, c.name, flag), c.values) << c.name.toStdString();
        EXPECT_EQ(flag, c.flagOut) << c.name.toStdString();
    }
    // Names come back in document order with the repeated LampTypes kept: the list is not reduced
    // to distinct names.
    EXPECT_EQ(GetProgramValueListNames(&program),
              (QStringList{QStringLiteral("LampTypes"), QStringLiteral("Colours"), QStringLiteral("LampTypes")}));
}

// An override wins over the program's values and, without a program, over the catalogue file,
// whose "Small" must not appear.
TEST_F(ValueListsTest, AnOverrideComesFirstAndLeavesTheFlagAlone) {
    TemporaryValueListOverrides().AddOverride(QStringLiteral("LampTypes"), {QStringLiteral("LED")});
    TemporaryValueListOverrides().AddOverride(QStringLiteral("Sizes"), {QStringLiteral("XL")});
    WriteFile(csvFolder + QStringLiteral("/Sizes.csv"), "1,Small\n");
    TIBF_Program program;
    program.SetValueListValues(kLampValues);
    program.SetValueListOverrideManualEntries(kManualEntries);
    // Both starting values are needed. The program's manual entry for LampTypes says false, so a
    // run starting with false alone could not tell an untouched flag from one that was read.
    for (bool flagIn : {true, false}) {
        bool flag = flagIn;
        EXPECT_EQ(GetValueListValues(&program, QStringLiteral("LampTypes"), flag), QStringList{QStringLiteral("LED")});
        EXPECT_EQ(flag, flagIn);
        EXPECT_EQ(GetValueListValues(nullptr, QStringLiteral("Sizes"), flag), QStringList{QStringLiteral("XL")});
        EXPECT_EQ(flag, flagIn);
    }
}

// Empty text, JSON null and a missing or empty items array all count as having no entries: no
// exception is raised, the list is empty and the caller's flag stays as it was.
TEST_F(ValueListsTest, ProgramTextsThatHoldNoDocument) {
    struct Case {
        const char* label;
        QString values, manual;
        QStringList expected;
        bool flagOut;
    };
    const Case cases[] = {
        {"empty texts", QString(), QString(), {}, true},
        {"JSON null", QStringLiteral("null"), QStringLiteral("null"), {}, true},
        {"no items", QStringLiteral("{}"), QStringLiteral("{\"items\":[]}"), {}, true},
        {"values without flags", kLampValues, QString(), {QStringLiteral("T8"), QStringLiteral("T12")}, true},
    };
    for (const Case& c : cases) {
        TIBF_Program program;
        program.SetValueListValues(c.values);
        program.SetValueListOverrideManualEntries(c.manual);
        bool flag = true;
        EXPECT_EQ(GetValueListValues(&program, QStringLiteral("LampTypes"), flag), c.expected) << c.label;
        EXPECT_EQ(flag, c.flagOut) << c.label;
    }
    // A null program has no names of its own, so the result is empty and the catalogue is not
    // listed instead.
    EXPECT_TRUE(GetProgramValueListNames(nullptr).isEmpty());
    TIBF_Program empty;
    EXPECT_TRUE(GetProgramValueListNames(&empty).isEmpty());
}

// The cases are a document cut short, an array at the root, a plain value at the root, and a
// member of the wrong type inside an item, such as text where Values needs an array. None of them
// may pass for an empty document.
TEST_F(ValueListsTest, ProgramTextsThatAreNotTheirDocumentRaise) {
    struct Case {
        QString valuesText, manualText;
    };
    const Case cases[] = {
        {QStringLiteral("{\"items\":["), QStringLiteral("{\"items\":[")},
        {QStringLiteral("[1,2]"), QStringLiteral("[1,2]")},
        {QStringLiteral("\"text\""), QStringLiteral("true")},
        {QStringLiteral("{\"items\":[{\"Values\":\"T8\"}]}"), QStringLiteral("{\"items\":[{\"value\":\"yes\"}]}")},
    };
    for (const Case& c : cases) {
        TIBF_Program program;
        program.SetValueListValues(c.valuesText);
        bool flag = false;
        EXPECT_THROW(GetValueListValues(&program, QStringLiteral("LampTypes"), flag), json::EJsonException)
            << c.valuesText.toStdString();
        // Asking for the names alone raises as well, even in the last case, where the wrong member
        // is Values and not a name.
        EXPECT_THROW(GetProgramValueListNames(&program), json::EJsonException) << c.valuesText.toStdString();
        // A second program carries only the manual-entry text, so an exception here cannot come
        // from the values text.
        TIBF_Program flags;
        flags.SetValueListOverrideManualEntries(c.manualText);
        EXPECT_THROW(GetValueListValues(&flags, QStringLiteral("LampTypes"), flag), json::EJsonException)
            << c.manualText.toStdString();
    }
}

// Each row contributes its second field. A row with one field, like "only", adds nothing, whereas
// "2," has an empty second field and adds an empty string.
TEST_F(ValueListsTest, WithoutAProgramTheCatalogueFileGivesItsSecondColumn) {
    struct Case {
        const char* label;
        QByteArray bytes;
        QStringList expected;
    };
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // The encoder converts lazily; naming the type QByteArray makes it produce the bytes here,
    // beginning with the byte order mark that the flag asks for.
    const QByteArray utf16Bytes = utf16.encode(QStringLiteral("1,Gr\u00fcn\r\n2,\"Blau, hell\"\r\n"));
    // In the UTF-8 case the literal is split after \xBF because a hex escape takes in as many hex
    // digits as follow and would swallow the "1".
    const Case cases[] = {
        {"one field then a quoted comma", "only\n1,\"b,c\",x\n", {QStringLiteral("b,c")}},
        {"blanks do not split", "1, two words ,3\n", {QStringLiteral(" two words ")}},
        {"doubled quotes and empty lines", "\n1,\"say \"\"hi\"\"\"\n\n2,\n", {QStringLiteral("say \"hi\""), QString()}},
        {"UTF-8 with its mark, CR LF", "\xEF\xBB\xBF" "1,Gr\xC3\xBCn\r\n2,Blau\r\n",
         {QStringLiteral("Gr\u00fcn"), QStringLiteral("Blau")}},
        {"UTF-16 named by its mark", utf16Bytes, {QStringLiteral("Gr\u00fcn"), QStringLiteral("Blau, hell")}},
        {"lone CR line ends", "1,a\r2,b", {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, so the call must read it anew each time; a result
        // kept by name would repeat the first case's list.
        WriteFile(csvFolder + QStringLiteral("/Colours.csv"), c.bytes);
        bool flag = true;
        EXPECT_EQ(GetValueListValues(nullptr, QStringLiteral("Colours"), flag), c.expected) << c.label;
        EXPECT_TRUE(flag) << c.label;
    }
    bool flag = false;
    EXPECT_TRUE(GetValueListValues(nullptr, QStringLiteral("Missing"), flag).isEmpty());
    // Colours.csv still exists at this point, so the name has to match the file exactly, even on a
    // file system that ignores case.
    EXPECT_TRUE(GetValueListValues(nullptr, QStringLiteral("colours"), flag).isEmpty());
}

// The file is placed one level above the CSV folder, exactly where "../x" plus the extension would
// lead. An empty result therefore comes from refusing the name and not from a file that is absent.
TEST_F(ValueListsTest, AValueListNameNeverLeavesTheCatalogueFolder) {
    WriteFile(docs.Path() + QStringLiteral("/TAVO/x.csv"), "1,outside\n");
    bool flag = false;
    EXPECT_TRUE(GetValueListValues(nullptr, QStringLiteral("../x"), flag).isEmpty());
    EXPECT_EQ(LinesWith(QStringLiteral("Unsafe file name refused: ../x")).size(), 1);
}

// Something with the right name exists but cannot be read as a file. The caller still gets an
// empty list instead of an exception, and one log line names the value list.
TEST_F(ValueListsTest, AnUnreadableCatalogueFileGivesAnEmptyListAndALogLine) {
    QDir().mkpath(csvFolder + QStringLiteral("/Folder.csv"));  // a folder where the file should be
    bool flag = false;
    EXPECT_TRUE(GetValueListValues(nullptr, QStringLiteral("Folder"), flag).isEmpty());
    EXPECT_EQ(LinesWith(QStringLiteral("Value list Folder could not be read from the catalogue")).size(), 1);
}

}  // namespace
