// The fixture's sources turned into what the server sends: each marker's value, the
// entity numbers and back references of an object graph (a Base64 document numbered on
// its own), the content hash of an area item by its class mapping, the pages and
// scripts a source names, and the errors that name the source's place.

#include "tools/fakeserver/FixtureCompiler.h"

#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/StrUtils.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fakeserver::EFixtureError;
using fakeserver::FixtureCompiler;

// Every test gets its own two temporary folders, one for the fixture's sources and one for script
// packages, and a compiler over both. The compiler member is built before the constructor's body
// writes any file, so the tests rely on it reading files at the time of compiling.
class FixtureCompilerTest : public ::testing::Test {
protected:
    FixtureCompilerTest() {
        Write(QStringLiteral("photos/lamp.jpg"), "jpeg bytes");
        Write(QStringLiteral("pages/step.html"), "<p class=\"x\">it's done</p>\n<p>two</p>\n");
        // The {{html ...}} marker sits where a Pascal string literal belongs. The page named there
        // holds double quotes, an apostrophe and two line ends, the characters whose treatment
        // PagesAndScriptsAreCarriedInline checks.
        Write(QStringLiteral("scripts/step.pas"), "procedure HandleState;\nbegin\n  TAVO.SetAuditStepHTMLText({{html pages/step.html}});\nend;\n");
        // Two inline names, of which the constructor installs a package for the first alone, so
        // one page covers both the found and the missing script.
        Write(QStringLiteral("reports/r.html"), "<html><!--#inline KEL_SIGNATURE_PAD_JS--><!--#inline KEL_CHART_JS--></html>");
        Write(QStringLiteral("shared.json"), R"({"id":{"$guid":"shared"}})");
        QDir(packages.path()).mkpath(QStringLiteral("signature_pad/dist"));
        QFile pad(packages.filePath(QStringLiteral("signature_pad/dist/signature_pad.umd.min.js")));
        EXPECT_TRUE(pad.open(QIODevice::WriteOnly));
        // The text holds a closing script tag on purpose: carried into a page unchanged, it would
        // end the script element early.
        pad.write("var SignaturePad = 1; // </script> inside");
    }
    // Creates the parent folders first, since QFile does not make them. The return type has to
    // stay void, because ASSERT_TRUE returns from the function on failure.
    void Write(const QString& path, const QByteArray& bytes) {
        QDir(data.path()).mkpath(QFileInfo(data.filePath(path)).path());
        QFile file(data.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Compares whole outputs as bytes, so the order of members and the escaping count too. The
    // name "test" is the source name that the error messages begin with.
    QByteArray Compiled(const char* source) {
        return json::ToJsonUtf8(*compiler.Compile(*json::ParseUtf8(source), QStringLiteral("test")));
    }
    // Gives the message of the EFixtureError, or an empty string when compiling succeeds, so a
    // case that wrongly compiles fails on the comparison of the texts.
    QString Error(const char* source) {
        try {
            Compiled(source);
        } catch (const EFixtureError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    QTemporaryDir data;
    QTemporaryDir packages;
    // Members are initialised in the order of their declaration, so the compiler has to stay below
    // the two folders whose paths it takes.
    FixtureCompiler compiler{data.path(), packages.path()};
};

TEST_F(FixtureCompilerTest, MarkersStandForTheirValues) {
    const QString guid = fakeserver::FixtureGuid(QStringLiteral("sa/area"));
    // The form is that of a random GUID in braces: the third group starts with 4 and the fourth
    // with 8, 9, A or B. The value itself depends on the name, which is why "a" and "b" in the
    // first case below expect the same text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_NE(guid, fakeserver::FixtureGuid(QStringLiteral("sa/area2")));
    const QByteArray longText(100, 'x');
    // Has to outlive the table below, which keeps a bare pointer into it. The 100 bytes become 136
    // Base64 characters, so the expected text has a line of 76 and one of 60; its line ends appear
    // escaped, as they stand inside a JSON string.
    const QByteArray longSource = "{\"doc\":{\"$base64\":\"" + longText + "\"}}";
    // $json writes its value as JSON text, so the string text keeps its quotes, while $base64
    // encodes a string's bare characters: "text" gives dGV4dA== with no quotes inside.
    const struct {
        const char* source;
        QByteArray expected;
    } cases[] = {
        {R"({"a":{"$guid":"sa/area"},"b":{"$guid":"sa/area"}})", "{\"a\":\"" + guid.toLatin1() + "\",\"b\":\"" + guid.toLatin1() + "\"}"},
        {R"({"doc":{"$json":{"items":[1,"two",null]}}})", R"({"doc":"{\"items\":[1,\"two\",null]}"})"},
        {R"({"doc":{"$json":"text"}})", R"({"doc":"\"text\""})"},
        {R"({"doc":{"$base64":"text"}})", R"({"doc":"dGV4dA=="})"},
        // Documents of more than 57 bytes break into lines of 76 characters.
        {longSource.constData(),
         "{\"doc\":\"" + rtl::EncodeBase64(longText).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")).toLatin1() + "\"}"},
        {R"({"pic":{"$photoAddress":"lamp.jpg"}})", R"({"pic":"portal://)" + fakeserver::FixturePhotoName(QStringLiteral("lamp.jpg")).toLatin1() + "\"}"},
        {R"({"x":{"$include":"shared.json"}})", R"({"x":{"id":")" + fakeserver::FixtureGuid(QStringLiteral("shared")).toLatin1() + "\"}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(Compiled(c.source), c.expected) << c.source;

    // A zipped document: Base64 of a zlib stream of the text.
    const std::unique_ptr<json::Node> zipped = compiler.Compile(*json::ParseUtf8(R"({"z":{"$zlibBase64":{"a":[1,2]}}})"), QStringLiteral("test"));
    const QByteArray stream = rtl::DecodeBase64(zipped->AsObject()->Find(u"z")->ValueText());
    // qUncompress wants the expected size as four big-endian bytes before the zlib stream, which
    // the fixture's documents do not carry. The 32 given here is just a size hint, roomy enough
    // for the 11 bytes of the result. The length 4 is passed explicitly because the literal starts
    // with zero bytes.
    EXPECT_EQ(qUncompress(QByteArray("\0\0\0\x20", 4) + stream), QByteArray(R"({"a":[1,2]})"));

    // Pictures: 32 hex digits and the extension, a copy of its own named apart.
    const QString name = fakeserver::FixturePhotoName(QStringLiteral("lamp.jpg"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}\\.jpg$")).match(name).hasMatch()) << name.toStdString();
    EXPECT_NE(fakeserver::FixturePhotoName(QStringLiteral("lamp.jpg?copy")), name);
    // The bytes are there because the loop above compiled a $photoAddress for lamp.jpg with this
    // same compiler, so this check has to follow it.
    EXPECT_EQ(compiler.Photos().value(name), QByteArray("jpeg bytes"));
}

TEST_F(FixtureCompilerTest, PagesAndScriptsAreCarriedInline) {
    const std::unique_ptr<json::Node> script = compiler.Compile(*json::ParseUtf8(R"({"s":{"$file":"scripts/step.pas"}})"), QStringLiteral("test"));
    // Inside the Pascal literal the apostrophe is doubled, both line ends of the page become
    // spaces, the last one included, and the double quotes stay. The line ends of the script
    // itself are kept.
    EXPECT_EQ(script->AsObject()->Find(u"s")->ValueText(),
              QStringLiteral("procedure HandleState;\nbegin\n  TAVO.SetAuditStepHTMLText('<p class=\"x\">it''s done</p> <p>two</p> ');\nend;\n"));
    const std::unique_ptr<json::Node> page = compiler.Compile(*json::ParseUtf8(R"({"p":{"$file":"reports/r.html"}})"), QStringLiteral("test"));
    const QString html = page->AsObject()->Find(u"p")->ValueText();
    // The closing tag inside the package becomes <\/script>, which means the same in JavaScript
    // strings and comments but does not end the element for an HTML parser.
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><script>var SignaturePad = 1; // <\\/script> inside</script>"))) << html.toStdString();
    // A package that is not installed is no error: the page says so in its place, and the name is
    // collected for MissingScripts.
    EXPECT_TRUE(html.contains(QStringLiteral("KEL_CHART_JS is not installed")));
    EXPECT_EQ(compiler.MissingScripts(), QStringList{QStringLiteral("KEL_CHART_JS")});
}

TEST_F(FixtureCompilerTest, ObjectGraphsAreNumberedInWritingOrder) {
    // Numbers follow the order of writing, depth first: the file is 1, area A 2, its item 3, area
    // B 4 and the program 5. A $refTo gives the ID of an entity written earlier and turns into
    // that entity's number.
    const QByteArray text = Compiled(R"({"$typename":"IBF_File","$selfcontained":true,"ID":"F","Areas":[
        {"$typename":"IBF_Area","ID":"A","File":{"$refTo":"F"},"AreaItems":[{"$typename":"IBF_AreaItem","ID":"I","Area":{"$refTo":"A"}}]},
        {"$typename":"IBF_Area","ID":"B","File":{"$refTo":"F"}}],
        "Program":{"$typename":"IBF_Program","ID":"P"},
        "FileMeasures":{"$base64":{"$typename":"IBF_Area","$selfcontained":true,"ID":"N","Name":"New"}}})");
    const std::unique_ptr<json::Node> graph = json::ParseUtf8(text);
    const json::Object& file = *graph->AsObject();
    // An assertion that stops the test, since the reads by index below need three members.
    ASSERT_GE(file.Count(), 3);
    EXPECT_EQ(file.Name(0), QStringLiteral("$typename"));
    EXPECT_EQ(file.Name(1), QStringLiteral("$id"));
    EXPECT_EQ(file.Name(2), QStringLiteral("$selfcontained"));
    EXPECT_EQ(file.Find(u"$id")->ValueText(), QStringLiteral("1"));
    const json::Array& areas = *file.Find(u"Areas")->AsArray();
    const json::Object& a = *areas.At(0)->AsObject();
    EXPECT_EQ(a.Name(1), QStringLiteral("$id"));
    EXPECT_EQ(a.Find(u"$id")->ValueText(), QStringLiteral("2"));
    EXPECT_EQ(json::ToJsonUtf8(*a.Find(u"File")), QByteArray(R"({"$ref":1})"));
    const json::Object& item = *a.Find(u"AreaItems")->AsArray()->At(0)->AsObject();
    EXPECT_EQ(item.Find(u"$id")->ValueText(), QStringLiteral("3"));
    EXPECT_EQ(json::ToJsonUtf8(*item.Find(u"Area")), QByteArray(R"({"$ref":2})"));
    // Area B is 4 and not 3, because the item nested in area A was numbered before it.
    EXPECT_EQ(areas.At(1)->AsObject()->Find(u"$id")->ValueText(), QStringLiteral("4"));
    EXPECT_EQ(json::ToJsonUtf8(*file.Find(u"Program")), QByteArray(R"({"$typename":"IBF_Program","$id":5,"ID":"P"})"));
    // The document inside is numbered on its own.
    EXPECT_EQ(rtl::DecodeBase64(file.Find(u"FileMeasures")->ValueText()),
              QByteArray(R"({"$typename":"IBF_Area","$id":1,"$selfcontained":true,"ID":"N","Name":"New"})"));
}

TEST_F(FixtureCompilerTest, AnAreaItemCarriesTheHashOfItsClassMapping) {
    // The mappings have to be set before compiling, as the hashes are worked out from them. The
    // item's class "lamp" finds the mapping "Lamp", and s100_1 counts as the same column as
    // S100_1, so case does not matter in either. The Company column of the client mapping is
    // accepted, although it is none of the item slots.
    compiler.UseMappings(*json::ParseUtf8(R"([{"MappingModule":"Lighting","ClassMappings":[
        {"TargetType":"IBF_AreaItem","ClassIdentifier":"Lamp","Properties":[
          {"Name":"Type","ColumnName":"S100_1"},{"Name":"Watts","ColumnName":"F1"},{"Name":"Count","ColumnName":"I1"},
          {"Name":"Dimmable","ColumnName":"B1"},{"Name":"Schedule","ColumnName":"Operating_Schedule"},{"Name":"Again","ColumnName":"s100_1"},
          {"Name":"Spare","ColumnName":"S100_2"}]},
        {"TargetType":"IBF_ClientInfo","ClassIdentifier":"Client","Properties":[{"Name":"Company","ColumnName":"Company"}]}]}])"));
    // The expected digest input is made of T8, 1E-5 for 0.00001, 2, -1 for true, lamp and Lamp A.
    // The note comes after the items, so $hashOf finds the hash of I1 already made.
    const std::unique_ptr<json::Node> compiled = compiler.Compile(*json::ParseUtf8(R"({"items":[
        {"$typename":"IBF_AreaItem","ID":"I1","Name":"Lamp A","ClassIdentifier":"lamp","S100_1":"T8","F1":0.00001,"I1":2,"B1":true,"Operating_Schedule":4000},
        {"$typename":"IBF_AreaItem","ID":"I2","Name":"Other","ClassIdentifier":"Unmapped"}],
        "note":{"$hashOf":"I1"}})"), QStringLiteral("test"));
    // The mapped slots in mapping order (the schedule left out, a column named twice
    // once, an empty slot adding nothing), then the class identifier and the name.
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("T81E-52-1lampLamp A", QCryptographicHash::Md5).toHex().toUpper());
    const json::Object& root = *compiled->AsObject();
    EXPECT_EQ(root.Find(u"items")->AsArray()->At(0)->AsObject()->Find(u"AreaItemHashID")->ValueText(), expected);
    EXPECT_EQ(root.Find(u"note")->ValueText(), expected);
    // No mapping: the digest of nothing.
    EXPECT_EQ(root.Find(u"items")->AsArray()->At(1)->AsObject()->Find(u"AreaItemHashID")->ValueText(),
              QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST_F(FixtureCompilerTest, ASourceThatCannotBeCompiledIsNamed) {
    // Each message starts with the source name and repeats the offending name as the source wrote
    // it; a picture's path is shown below photos/.
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {R"({"a":{"$unknown":1}})", "test: unknown marker $unknown"},
        {R"({"$typename":"IBF_Area","ID":"A","File":{"$refTo":"F"}})", "test: $refTo names no entity written before: F"},
        {R"({"h":{"$hashOf":"nothing"}})", "test: $hashOf names no area item nothing"},
        {R"({"p":{"$photoName":"missing.jpg"}})", "test: no picture photos/missing.jpg"},
        {R"({"p":{"$photoName":"../lamp.jpg"}})", "test: no picture photos/../lamp.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(Error(c.source), QString::fromLatin1(c.message)) << c.source;
    try {
        // UseMappings is given no source name, so its message names the class instead, in lower
        // case. The error comes when the mapping is set, before any item uses it.
        compiler.UseMappings(*json::ParseUtf8(R"([{"ClassMappings":[{"ClassIdentifier":"Lamp","Properties":[{"ColumnName":"Name"}]}]}])"));
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        ADD_FAILURE() << "a hashed column the fixture cannot hash";
    } catch (const EFixtureError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("The mapping of lamp names the column Name, which the fixture cannot hash"));
    }
}

}  // namespace
