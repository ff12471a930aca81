// The object-graph writer: document shape, numbering and back references, id-only
// members, exclusions, value forms, and failures that leave the writer usable.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/meta/Collections.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/HeldRead.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace objectgraph;

// Builds small object graphs, has the serializer turn them into JSON and checks the result, mostly
// by parsing it back and reading members, in a few tests by comparing the raw text. Each document
// is a depth-first walk: an object met for the first time gets the next number, and a later
// meeting gives a reference to it. Tests that keep one writer for several documents check what
// carries over between them: exclusions stay, numbering does not, and a failed write leaves
// nothing behind. The model types have to be registered before a graph is written, which the
// fixture does ahead of each test.
class ObjectGraphWriterTest : public ::testing::Test {
protected:
    // Runs before each test of the process rather than once per suite, so the registration has to
    // tolerate being repeated.
    void SetUp() override { RegisterModelTypes(); }

    static std::unique_ptr<json::Node> Parse(const QString& text) { return json::Parse(text); }
    // The compact text of a member of a parsed entity object ("" when absent).
    static QString Member(const json::Node& object, const char* key) {
        // The node must be a JSON object; an array or a plain value has no members to search.
        const json::Node* value = object.AsObject()->Find(QString::fromLatin1(key));
        // The value is written out as JSON again, so expected strings carry their quotes: the text
        // a is compared as "a" with quotes. A member holding null gives the text null, which keeps
        // it apart from an absent one.
        return value ? json::ToJson(*value) : QString();
    }
    static QStringList Keys(const json::Node& object) {
        QStringList keys;
        // Names are taken in the order of the pairs; the tests that compare the first two or three
        // keys depend on that order.
        for (const auto& pair : object.AsObject()->Pairs()) keys << pair.name;
        return keys;
    }
};

// Every "$typename" object in document order, and every "$ref" with the numbers
// registered before it.
struct Walk {
    // Id-only objects count too, since they also carry "$typename"; references do not.
    int entities = 0;
    // Holds the offending reference objects as JSON text, so that a failing test can print them.
    QStringList badRefs;
    // A number given twice is stored once, so a size below the entity count reveals a duplicate.
    QSet<int64_t> ids;
    // Goes depth first and in document order. That order is the point of the check: a reference is
    // good only if its number was met earlier, not merely somewhere in the document.
    void Visit(const json::Node& node) {
        if (const json::Object* object = node.AsObject()) {
            // Tested before "$typename", because a reference is a leaf: it is checked against the
            // numbers seen so far and not counted as an entity.
            if (const json::Node* ref = object->Find(u"$ref")) {
                int64_t n = 0;
                // The conditions run left to right: the node must be a number, then fit an
                // integer, and only then is n filled and worth looking up.
                if (!ref->AsNumber() || !ref->AsNumber()->ToInt64(n) || !ids.contains(n)) badRefs << json::ToJson(node);
                return;
            }
            // Objects without a type name are not counted, but their members are still visited
            // below.
            if (object->Find(u"$typename")) {
                ++entities;
                int64_t n = 0;
                // An object with a type name is required to have a numeric "$id" as well; the
                // lookup here relies on it.
                object->Find(u"$id")->AsNumber()->ToInt64(n);
                // Stored before the members are visited, so a child pointing back to its own
                // parent finds the number: an area inside file 1 may say {"$ref":1}.
                ids.insert(n);
            }
            for (const auto& pair : object->Pairs()) Visit(*pair.value);
        } else if (const json::Array* array = node.AsArray()) {
            for (const auto& item : array->Items()) Visit(*item);
        }
    }
};

TEST_F(ObjectGraphWriterTest, NothingIsWrittenAsNull) {
    EXPECT_EQ(TKelvaneJsonSerializer().ToJson(nullptr), QStringLiteral("null"));
}

TEST_F(ObjectGraphWriterTest, TypeNamesLoseOneLeadingCapitalT) {
    // TTFoo shows that only one letter goes, tFoo that the comparison respects case, and T alone
    // that the result may be empty.
    const struct {
        const char* className;
        const char* typeName;
    } cases[] = {
        {"TIBF_AreaItem", "IBF_AreaItem"}, {"TIBF_File", "IBF_File"}, {"TTFoo", "TFoo"},
        {"Foo", "Foo"},                    {"tFoo", "tFoo"},          {"T", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKelvaneJsonSerializer::GetTypeName(QString::fromLatin1(c.className)), QString::fromLatin1(c.typeName))
            << c.className;
}

TEST_F(ObjectGraphWriterTest, AFileIsNumberedDepthFirstAndEveryBackPointerIsAReference) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 2, 3);
    const auto doc = Parse(TKelvaneJsonSerializer().ToJson(pf.file));
    // Taking the first three keys checks their position as well as their presence: type, number
    // and the root's marker come ahead of the members.
    EXPECT_EQ(Keys(*doc).mid(0, 3), QStringList({QStringLiteral("$typename"), QStringLiteral("$id"), QStringLiteral("$selfcontained")}));
    EXPECT_EQ(Member(*doc, "$typename"), QStringLiteral("\"IBF_File\""));
    EXPECT_EQ(Member(*doc, "$id"), QStringLiteral("1"));
    EXPECT_EQ(Member(*doc, "$selfcontained"), QStringLiteral("true"));
    const json::Array* areas = doc->AsObject()->Find(u"Areas")->AsArray();
    ASSERT_EQ(areas->Count(), 2);
    for (const auto& area : areas->Items()) {
        EXPECT_EQ(Member(*area, "File"), QStringLiteral("{\"$ref\":1}"));
        EXPECT_EQ(Member(*area, "$selfcontained"), QString());  // the root only
        EXPECT_EQ(Keys(*area).mid(0, 2), QStringList({QStringLiteral("$typename"), QStringLiteral("$id")}));
        // The expected number is read from the area itself, since an area's number depends on how
        // many objects were written before it.
        for (const auto& item : area->AsObject()->Find(u"AreaItems")->AsArray()->Items())
            EXPECT_EQ(Member(*item, "Area"), QStringLiteral("{\"$ref\":%1}").arg(Member(*area, "$id")));
    }
    // No object written twice in full; every reference names a number given before it:
    // the file, its program, three information objects, per area the area, its items
    // and one control link, per utility the utility and two costs, two schedules and
    // two to-dos.
    Walk walk;
    walk.Visit(*doc);
    // With two areas of three items this comes to 1 + 1 + 3 + 10 + 6 + 2 + 2 = 25 entities.
    EXPECT_EQ(walk.entities, 1 + 1 + 3 + 2 * (1 + 3 + 1) + 2 * (1 + 2) + 2 + 2);
    EXPECT_TRUE(walk.badRefs.isEmpty()) << walk.badRefs.join(QLatin1Char(' ')).toStdString();
    // Equal sizes mean that no number was given to two objects.
    EXPECT_EQ(walk.ids.size(), walk.entities);
}

// The whole text of a file with every member filled, byte for byte: key order,
// number forms, escapes, Base64 lines, references and id-only objects. The
// expected text is the one the writer gave when it still built a document tree
// before dumping it.
TEST_F(ObjectGraphWriterTest, AFileIsWrittenToExactlyTheBytesOfItsDocument) {
    // The path is relative, so the test has to run in the directory that contains support.
    QFile expectedFile(QStringLiteral("support/ObjectGraphDocument.json"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    const QByteArray expected = expectedFile.readAll();
    Graph graph;
    // The expected bytes are fixed, so the builder must give the same identities and values on
    // each run; a change to it or to the writer's format needs a new expected file.
    const ProjectFile pf = BuildProjectFile(graph, 2, 3);
    const QByteArray written = TKelvaneJsonSerializer().ToJson(pf.file).toUtf8();
    // The sizes are compared separately because they print as two short numbers, while the
    // comparison of the contents reports only that it failed.
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST_F(ObjectGraphWriterTest, AnObjectMetTwiceIsWrittenOnceAndThenReferenced) {
    Graph graph;
    // One item per area: the second area starts with its own item at index 0, so the shared one
    // added to it lands at index 1.
    const ProjectFile pf = BuildProjectFile(graph, 2, 1);
    // The same item listed in both areas.
    pf.areas[1]->AreaItems()->Add(pf.items[0]);
    const auto doc = Parse(TKelvaneJsonSerializer().ToJson(pf.file));
    const json::Array* areas = doc->AsObject()->Find(u"Areas")->AsArray();
    const json::Node* first = areas->At(0)->AsObject()->Find(u"AreaItems")->AsArray()->At(0);
    const json::Node* again = areas->At(1)->AsObject()->Find(u"AreaItems")->AsArray()->At(1);
    EXPECT_EQ(Member(*first, "ID"), QStringLiteral("\"%1\"").arg(pf.items[0]->ID.ToString()));
    EXPECT_EQ(json::ToJson(*again), QStringLiteral("{\"$ref\":%1}").arg(Member(*first, "$id")));
}

TEST_F(ObjectGraphWriterTest, EveryDocumentOfAWriterStartsItsNumberingAfresh) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 1);
    TKelvaneJsonSerializer writer;
    const QString first = writer.ToJson(pf.areas[0]);
    const QString second = writer.ToJson(pf.areas[0]);
    // Were the numbers of the first document still known, the second would count on from them or
    // shrink to a reference to the area.
    EXPECT_EQ(first, second);
    const auto doc = Parse(second);
    EXPECT_EQ(Member(*doc, "$id"), QStringLiteral("1"));
    // The area's file is written in full again, inside the second document.
    EXPECT_EQ(Member(*doc->AsObject()->Find(u"File"), "$id"), QStringLiteral("2"));
}

TEST_F(ObjectGraphWriterTest, TheProgramTravelsAsAnIdOnlyObject) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 1);
    TKelvaneJsonSerializer writer;
    auto doc = Parse(writer.ToJson(pf.file));
    const json::Node* program = doc->AsObject()->Find(u"Program");
    ASSERT_NE(program, nullptr);
    // The whole key list is compared, so an extra member such as Title or a "$selfcontained"
    // marker would fail here.
    EXPECT_EQ(Keys(*program), QStringList({QStringLiteral("$typename"), QStringLiteral("$id"), QStringLiteral("ID")}));
    EXPECT_EQ(Member(*program, "$typename"), QStringLiteral("\"IBF_Program\""));
    EXPECT_EQ(Member(*program, "ID"), QStringLiteral("\"%1\"").arg(pf.program->ID.ToString()));

    // A missing association is written as an explicit null, not left out. The program stays alive
    // after being detached, as it is written on its own below.
    pf.file->Set_Program(nullptr);
    doc = Parse(writer.ToJson(pf.file));
    EXPECT_EQ(Member(*doc, "Program"), QStringLiteral("null"));
    // The program itself written as the root is written in full.
    EXPECT_NE(Member(*Parse(writer.ToJson(pf.program)), "Title"), QString());
}

TEST_F(ObjectGraphWriterTest, MembersMarkedMobileNoSyncAndExcludedMembersAreLeftOut) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 1, 1);
    TKelvaneJsonSerializer writer;
    const QStringList fileKeys = Keys(*Parse(writer.ToJson(pf.file)));
    for (const char* key : {"VisibleToUsers", "Building", "AssignedToUsers"})
        EXPECT_FALSE(fileKeys.contains(QLatin1String(key))) << key;
    // The counterpart to the check above: a writer that left out too much would pass that one but
    // fail here.
    for (const char* key : {"ID", "Areas", "Utilities", "Operating_Schedules", "ToDo", "BuildingInfo", "ClientInfo",
                            "ProjectInfo", "FileMeasures", "AuditScriptDatas", "LastModifiedDate"})
        EXPECT_TRUE(fileKeys.contains(QLatin1String(key))) << key;

    TIBF_AreaItem* item = pf.items[0];
    QStringList itemKeys = Keys(*Parse(writer.ToJson(item)));
    EXPECT_TRUE(itemKeys.contains(QStringLiteral("Area")));
    EXPECT_FALSE(itemKeys.contains(QStringLiteral("Organization")));  // whatever the exclusion list holds
    EXPECT_TRUE(itemKeys.contains(QStringLiteral("OtherCosts")));      // a field without property is written

    // Entries are field names with their F, not document keys: "FArea" removes the key Area. The
    // second entry differs from its field in the case of the first letter and therefore removes
    // nothing.
    writer.excludedPropertyNames << QStringLiteral("FArea") << QStringLiteral("fControlledItems");
    for (int document = 0; document < 2; ++document) {  // the exclusion stays for later documents
        itemKeys = Keys(*Parse(writer.ToJson(item)));
        EXPECT_FALSE(itemKeys.contains(QStringLiteral("Area")));
        EXPECT_TRUE(itemKeys.contains(QStringLiteral("ControlledItems")));  // names compare exactly
    }
}

TEST_F(ObjectGraphWriterTest, KeysComeFromFieldNames) {
    Graph graph;
    auto* utility = graph.Make<TIBF_Utility>();
    utility->SetJSONData(QStringLiteral("[1]"));
    const auto doc = Parse(TKelvaneJsonSerializer().ToJson(utility));
    // The property is JSONData but the field is FJSONDatd, and the key is the field name without
    // its F. Changing a field name therefore changes the document.
    EXPECT_EQ(Member(*doc, "JSONDatd"), QStringLiteral("\"[1]\""));
    EXPECT_EQ(Member(*doc, "JSONData"), QString());
    auto* file = graph.Make<TIBF_File>();
    file->SetAuditScriptData(QStringLiteral("a"));
    EXPECT_EQ(Member(*Parse(TKelvaneJsonSerializer().ToJson(file)), "AuditScriptDatas"), QStringLiteral("\"a\""));
}

TEST_F(ObjectGraphWriterTest, ValuesTakeTheFormatsForms) {
    Graph graph;
    // Each row makes its object only when the loop calls it. The expected value is JSON text, so
    // strings include their quotes and escapes.
    const struct Case {
        const char* what;
        std::function<rtl::TObject*()> make;
        const char* key;
        QString expected;
    } cases[] = {
        {"empty GUID", [&] { return graph.Make<TIBF_ControlAreaItem>(); }, "AreaItemLinkID", QStringLiteral("null")},
        {"GUID",
         [&] {
             auto* link = graph.Make<TIBF_ControlAreaItem>();
             // Given in lower case without braces, the GUID is written in upper case with braces.
             link->SetAreaItemLinkID(rtl::TGUID::FromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));
             return link;
         },
         "AreaItemLinkID", QStringLiteral("\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\"")},
        {"date-time 0", [&] { return graph.Make<TIBF_File>(); }, "LastModifiedDate",
         QStringLiteral("\"1899-12-30T00:00:00.000Z\"")},
        {"date-time",
         [&] {
             auto* file = graph.Make<TIBF_File>();
             // The hour stays 23 and gains a Z, so no time zone shift is applied; 7 milliseconds
             // are padded to .007.
             file->SetLastModifiedDate(rtl::EncodeDateTime(2024, 2, 29, 23, 59, 58, 7));
             return file;
         },
         "LastModifiedDate", QStringLiteral("\"2024-02-29T23:59:58.007Z\"")},
        {"time", [&] {
             auto* record = graph.Make<TIBF_TimeRecord>();
             // A time alone has day zero, so it is written with the date 1899-12-30 in front, in
             // the same form as a date-time.
             record->SetUsageTime(rtl::EncodeTime(1, 2, 3, 4));
             return record;
         },
         "UsageTime", QStringLiteral("\"1899-12-30T01:02:03.004Z\"")},
        {"nullable double without value", [&] { return graph.Make<TIBF_Area>(); }, "Width", QStringLiteral("null")},
        {"whole double", [&] {
             auto* area = graph.Make<TIBF_Area>();
             area->SetWidth(5.0);
             return area;
         },
         "Width", QStringLiteral("5")},
        {"large whole double", [&] {
             auto* area = graph.Make<TIBF_Area>();
             // Beyond the largest signed 32-bit integer, 2147483647, so going through such an
             // integer would spoil the value.
             area->SetWidth(3000000000.0);
             return area;
         },
         "Width", QStringLiteral("3000000000")},
        {"fraction", [&] {
             auto* area = graph.Make<TIBF_Area>();
             // Written with 15 significant digits: the tail 12345678 is rounded to 12346.
             area->SetWidth(1.23456789012345678);
             return area;
         },
         "Width", QStringLiteral("1.23456789012346")},
        {"small", [&] {
             auto* area = graph.Make<TIBF_Area>();
             area->SetWidth(0.00005);
             return area;
         },
         "Width", QStringLiteral("5E-5")},
        {"integer", [&] {
             auto* area = graph.Make<TIBF_Area>();
             area->SetAreaCount(-7);
             return area;
         },
         "AreaCount", QStringLiteral("-7")},
        {"enumeration", [&] {
             auto* file = graph.Make<TIBF_File>();
             // Enumerations are written by name, not by their number.
             file->SetFileState(TEnumFileState::InProgress);
             return file;
         },
         "FileState", QStringLiteral("\"InProgress\"")},
        {"Boolean", [&] {
             auto* file = graph.Make<TIBF_File>();
             file->SetLocked(true);
             return file;
         },
         "Locked", QStringLiteral("true")},
        {"nullable Boolean without value", [&] { return graph.Make<TIBF_Area>(); }, "B1", QStringLiteral("null")},
        {"text with escapes", [&] {
             auto* area = graph.Make<TIBF_Area>();
             // The quote, the backslash and the control character are escaped, while the accented
             // letter stays as it is.
             area->SetName(QStringLiteral("a\"b\\c\u0001\u00e9"));
             return area;
         },
         "Name", QStringLiteral("\"a\\\"b\\\\c\\u0001\u00e9\"")},
        {"empty document", [&] {
             auto* file = graph.Make<TIBF_File>();
             // An empty text that was set counts as a value and gives "", unlike the next row,
             // where nothing was set and null is written.
             file->SetFileMeasures(QString());
             return file;
         },
         "FileMeasures", QStringLiteral("\"\"")},
        {"no document", [&] { return graph.Make<TIBF_File>(); }, "FileMeasures", QStringLiteral("null")},
        {"short document", [&] {
             auto* file = graph.Make<TIBF_File>();
             // Seven UTF-8 bytes make two full groups of three and one single byte, hence 12
             // characters ending in two padding signs.
             file->SetFileProposals(QStringLiteral("{\"a\":1}"));
             return file;
         },
         "FileProposals", QStringLiteral("\"eyJhIjoxfQ==\"")},
    };
    for (const Case& c : cases) {
        rtl::TObject* obj = c.make();
        EXPECT_EQ(Member(*Parse(TKelvaneJsonSerializer().ToJson(obj)), c.key), c.expected) << c.what;
    }
}

TEST_F(ObjectGraphWriterTest, DocumentMembersTravelAsBase64InLinesOf76) {
    Graph graph;
    auto* file = graph.Make<TIBF_File>();
    // 58 UTF-8 bytes: more than one line of Base64.
    const QString measures = QStringLiteral("{\"measures\":[{\"name\":\"LED \u00e9\u20ac\",\"savings\":123.5,\"n\":12}]}");
    // 57 bytes fill one line exactly, as 57 / 3 * 4 = 76. The 58 bytes here give 80 characters,
    // split into 76 and 4.
    ASSERT_GT(measures.toUtf8().size(), 57);
    file->SetFileMeasures(measures);
    const QString text = TKelvaneJsonSerializer().ToJson(file);
    const auto doc = Parse(text);
    const QString written = doc->AsObject()->Find(u"FileMeasures")->ValueText();
    const QStringList lines = written.split(QStringLiteral("\r\n"));
    // Two parts also show that no line break follows the last line, as that would add an empty
    // third part.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64((lines[0] + lines[1]).toLatin1())), measures);
    EXPECT_TRUE(text.contains(QStringLiteral("\\r\\n")));
}

TEST_F(ObjectGraphWriterTest, ANumberWithoutJsonFormFailsTheWriteAndTheWriterStaysUsable) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 2, 2);
    TKelvaneJsonSerializer writer;
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        // Deep in the graph, after much has been built (freed again: the leak check sees it).
        pf.items[3]->SetF2(bad);
        // One writer serves all three values, so the second and third attempts already start from
        // what a failed write left behind.
        EXPECT_THROW(writer.ToJson(pf.file), rtl::EInvalidOp);
    }
    // A finite value has to be back in place before the next write, or that one would throw as
    // well.
    pf.items[3]->SetF2(rtl::Nullable<double>(2.5));
    const QString after = writer.ToJson(pf.file);
    // The failed writes had already handed out numbers, yet this document starts at 1 again.
    EXPECT_EQ(Member(*Parse(after), "$id"), QStringLiteral("1"));
    EXPECT_EQ(after, TKelvaneJsonSerializer().ToJson(pf.file));
}

TEST_F(ObjectGraphWriterTest, AListIsWrittenAsAnArrayOfEntities) {
    Graph graph;
    const ProjectFile pf = BuildProjectFile(graph, 2, 1);
    // The same area twice with a null between them covers the three forms an element can take:
    // full object, null and reference.
    meta::TList<TIBF_Area*> list;
    list.Add(pf.areas[1]);
    list.Add(nullptr);
    list.Add(pf.areas[1]);
    const auto doc = Parse(TKelvaneJsonSerializer().ToJson(&list));
    ASSERT_TRUE(doc->IsArray());
    ASSERT_EQ(doc->AsArray()->Count(), 3);
    // The list itself takes no number, so its first entity gets 1.
    EXPECT_EQ(Member(*doc->AsArray()->At(0), "$id"), QStringLiteral("1"));
    EXPECT_EQ(Member(*doc->AsArray()->At(0), "$selfcontained"), QString());
    // A null element keeps its place, so positions in the array match those in the list.
    EXPECT_TRUE(doc->AsArray()->At(1)->IsNull());
    EXPECT_EQ(json::ToJson(*doc->AsArray()->At(2)), QStringLiteral("{\"$ref\":1}"));
}

TEST_F(ObjectGraphWriterTest, ALazyAssociationStubHasItsFourMembers) {
    orm::ProxyInfo info;
    info.isList = true;
    info.key = rtl::Variant(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    info.className = QStringLiteral("TIBF_File");
    info.memberName = QStringLiteral("FAreas");
    // The raw text is compared, so the order of the four members is fixed too.
    EXPECT_EQ(TKelvaneJsonSerializer().ToJson(info),
              QStringLiteral("{\"$proxy\":\"list\",\"key\":\"{6F9619FF-8B86-D011-B42D-00C04FC964FF}\",\"class\":"
                             "\"TIBF_File\",\"member\":\"FAreas\"}"));
    info.isList = false;
    // A null key is still written, as null, so the stub has four members in this case as well.
    info.key = rtl::Variant::Null();
    EXPECT_EQ(TKelvaneJsonSerializer().ToJson(info),
              QStringLiteral("{\"$proxy\":\"single\",\"key\":null,\"class\":\"TIBF_File\",\"member\":\"FAreas\"}"));
}

// An upload writes a file on its thread while the screens replace a text of it: the
// writer, held at the seam with the text in hand, while a helper thread replaces the
// text. The test does not wait for the helper while the writer is held: only until
// the helper has replaced the text or waits for the writer. Once released, the writer
// reads no freed text (the address sanitizer would say so) and writes the text it
// held or the replacement; the next document has the replacement. Long texts (of
// measures, notes) and short ones are written by different code.
TEST_F(ObjectGraphWriterTest, ATextReplacedWhileTheWriterWritesItIsInThatDocumentOrTheNext) {
    const struct Case {
        const char* name;
        int length;
        QChar fill;
    } cases[] = {{"short", 100, QLatin1Char('a')},
                 {"long, Latin-1", 100000, QLatin1Char('a')},
                 {"long, beyond Latin-1", 100000, QChar(0x03A9)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts share length and filling and differ only in the last character, which
        // therefore tells which of them was written.
        auto TextOf = [&c](QChar fill, QChar last) { return testsupport::TextEndingIn(c.length, fill, last); };
        Graph graph;
        const ProjectFile pf = BuildProjectFile(graph, 1, 1);
        TIBF_Area* area = pf.areas[0];
        // The area holds the only copy of the characters the writer is to write.
        area->SetName(TextOf(c.fill, QLatin1Char('1')));
        // Has to be taken after the name is set and before it is replaced, since the replacement
        // brings other characters at another address.
        const void* held = area->Name().utf16();
        auto nameWritten = [](const QString& document) {
            const auto doc = json::Parse(document);
            const json::Node* name = doc->AsObject()->Find(u"Areas")->AsArray()->At(0)->AsObject()->Find(u"Name");
            // A missing or non-text name yields a marker that equals neither text, so the
            // comparison fails instead of the lookup crashing.
            return name && name->AsString() ? name->AsString()->Value() : QStringLiteral("(none)");
        };
        // Filled by the writing callback and read only after the helper call below has returned.
        QString document;
        ASSERT_TRUE(testsupport::ReadHeldWhileReplaced(
            GraphTextSeam, held, area, [&] { document = TKelvaneJsonSerializer().ToJson(pf.file); },
            [&] { area->SetName(TextOf(c.fill, QLatin1Char('2'))); }))
            << "the writer did not write the text";
        const QString written = nameWritten(document);
        // Either text is right, since the order of the two threads is open; a mixture is not. On
        // failure only the last character is printed, not up to 100000 of them.
        EXPECT_TRUE(written == TextOf(c.fill, QLatin1Char('1')) || written == TextOf(c.fill, QLatin1Char('2')))
            << "ends in " << written.right(1).toStdString();
        // The replacement is finished by now, so only the new text is accepted here.
        EXPECT_TRUE(nameWritten(TKelvaneJsonSerializer().ToJson(pf.file)) == TextOf(c.fill, QLatin1Char('2')));
    }
}

}  // namespace
