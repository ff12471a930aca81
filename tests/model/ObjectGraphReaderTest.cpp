// The object-graph reader: object lookup, numbering scopes, deferred references, key
// matching, value conversions, error texts and where a read failed, the check before
// anything is assigned, strict lists, the types it resolves, and the isDeserializing
// flag.

#include "tests/model/support/ObjectGraphFixture.h"

#include "model/ModelRegistration.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "platform/json/JsonParser.h"
#include "platform/log/PerformanceMeter.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/LogCapture.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace objectgraph;

// The ids are written in the braced form that TGUID::ToString gives, so the tests can compare them
// with an object's ID as plain text.
const QString kFileId = QStringLiteral("{11111111-0000-4000-8000-000000000001}");
const QString kArea1 = QStringLiteral("{11111111-0000-4000-8000-000000000002}");
const QString kArea2 = QStringLiteral("{11111111-0000-4000-8000-000000000003}");
const QString kProgram = QStringLiteral("{11111111-0000-4000-8000-000000000009}");

// Single quotes stand for double quotes, to keep the documents readable.
QString Doc(const char* text) { return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"')); }

// The Show overloads give a missing value its own text, so that a null cannot pass for 0 or False
// when a test joins several members into one string and compares it.
QString Show(const rtl::Nullable<int32_t>& v) { return v.HasValue() ? QString::number(v.Value()) : QStringLiteral("<null>"); }
QString Show(const rtl::Nullable<double>& v) { return v.HasValue() ? rtl::FloatToStr(v.Value()) : QStringLiteral("<null>"); }
QString Show(const rtl::Nullable<bool>& v) {
    return v.HasValue() ? (v.Value() ? QStringLiteral("True") : QStringLiteral("False")) : QStringLiteral("<null>");
}

// The name is the C++ class name with its leading T, such as TIBF_File, while the documents write
// IBF_File. The lookup result is used at once, so the type must be registered first, which the
// fixture's first member sees to.
const meta::ClassInfo* ClassOfName(const char* name) {
    return meta::Registry::Instance().FindTypeBySimpleName(QString::fromLatin1(name))->AsClass();
}

// Registers the model before the fixture's reader takes the mapping.
struct ModelRegistered {
    // gtest builds a new fixture for each test, so in a process that runs several tests the
    // registration is called again for each of them.
    ModelRegistered() { RegisterModelTypes(); }
};

// A test parses a document with Read, the reader asks the recorder for the objects the document
// names, and the recorder notes each question as "class:id" and answers with objects of the graph.
// Tests then check the objects, the questions asked and the application's flag. The order of the
// members matters: registration comes before the reader is built, and the reader goes away before
// the recorder, the graph and the application it works with.
class ObjectGraphReaderTest : public ::testing::Test {
protected:
    // The recorder needs its graph before the first lookup. Tests that want another lookup replace
    // OnFindObject afterwards, and some of them still pass calls on to the recorder's handler.
    void SetUp() override {
        recorder.graph = &graph;
        reader.OnFindObject = recorder.Handler();
    }

    // Reads the document with the test's reader; the result is expected of class `cls`.
    rtl::TObject* Read(const QString& text, const char* cls = "TIBF_File") {
        // The tree is held in a member so that it stays alive for the whole of FromJson. The next
        // Read frees the tree of the one before, so a test must not keep pointers into a document
        // over two reads.
        document = json::Parse(text);
        return reader.FromJson(document.get(), ClassOfName(cls));
    }
    // The incompatible-value detail of what `read` raises ("" when it raises nothing
    // or something else).
    QString ErrorDetail(const std::function<void()>& read) {
        // EIncompatibleJsonValueType is the one type caught here. Another exception leaves the
        // helper and makes gtest report the test as failed, so a read that raises a conversion
        // error does not come back as an empty detail.
        try {
            read();
        } catch (const EIncompatibleJsonValueType& e) {
            // The full message is checked on the way, a fixed first line followed by the detail,
            // so that the tests below need to compare just the detail.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Incompatible json value. Cannot serialize to the proper type.\r\n") + e.Detail());
            return e.Detail();
        }
        return QString();
    }

    // Stands first because members are built in the order of declaration, and the reader further
    // down must find the model types registered.
    ModelRegistered registered;
    FakeApplication app;
    // Takes the address of app, so it must be declared after it. It is then also destroyed before
    // it.
    ApplicationScope scope{&app};
    Graph graph;
    FindObjectRecorder recorder;
    // One reader serves all reads of a test. Tests of a second read rely on it to reach the same
    // objects again, and on its settings, such as StrictLists, staying as they were set.
    TKelvaneJsonDeserializer reader;
    std::unique_ptr<json::Node> document;
};

// Both areas point back to the file by its number while the file is still being read. The number
// must therefore be known as soon as the file object is found, not when it is finished.
TEST_F(ObjectGraphReaderTest, BackReferencesResolveWithoutAskingForTheObject) {
    QStringList created;  // entities in the order finished
    reader.OnEntityCreated = [&created](TCustomJsonDeserializer*, rtl::TObject* obj) { created << meta::ClassOf(obj)->Name(); };
    auto* file = dynamic_cast<TIBF_File*>(Read(Doc(R"({'$typename':'IBF_File','$id':1,'$selfcontained':true,'ID':'%1',
        'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','File':{'$ref':1},'Name':'North'},
                 {'$typename':'IBF_Area','$id':3,'ID':'%3','File':{'$ref':1},'Name':'South'}]})")
                                                    .arg(kFileId, kArea1, kArea2)));
    ASSERT_NE(file, nullptr);
    // Three objects with an identity give three questions, asked from the outside in. The two
    // references to number 1 add none.
    EXPECT_EQ(recorder.calls, QStringList({QStringLiteral("TIBF_File:") + kFileId, QStringLiteral("TIBF_Area:") + kArea1,
                                           QStringLiteral("TIBF_Area:") + kArea2}));
    // Entities are finished from the inside out: the file comes last because its Areas have to be
    // read before it is complete. This is the reverse of the order in which they are asked for.
    EXPECT_EQ(created, QStringList({QStringLiteral("TIBF_Area"), QStringLiteral("TIBF_Area"), QStringLiteral("TIBF_File")}));
    ASSERT_EQ(file->Areas()->Count(), 2);
    EXPECT_EQ((*file->Areas())[0]->_File(), file);
    EXPECT_EQ((*file->Areas())[1]->_File(), file);
    EXPECT_EQ((*file->Areas())[1]->Name(), QStringLiteral("South"));
    EXPECT_EQ(file->ID.ToString(), kFileId);
    // One file and two areas make three. The back references to the file do not add it again.
    EXPECT_EQ(reader.Entities().size(), 3u);
}

// The two documents differ in the ID of the file but use the numbers 1 and 2 alike. Numbers start
// over with each read, so the second document raises no duplicate error, while the program is
// recognised by its ID and not by its number.
TEST_F(ObjectGraphReaderTest, ObjectsMetInAnEarlierReadAreFoundAgain) {
    const char* text = R"({'$typename':'IBF_File','$id':1,'$selfcontained':true,'ID':'%1',
        'Program':{'$typename':'IBF_Program','$id':2,'ID':'%2'}})";
    auto* first = dynamic_cast<TIBF_File*>(Read(Doc(text).arg(kFileId, kProgram)));
    auto* second = dynamic_cast<TIBF_File*>(Read(Doc(text).arg(kArea1, kProgram)));
    ASSERT_TRUE(first && second);
    // Counts the questions of both reads together: the first read asks for the program, the second
    // one no longer does.
    EXPECT_EQ(recorder.calls.filter(QStringLiteral("TIBF_Program")).size(), 1);
    EXPECT_EQ(first->_Program(), second->_Program());
    // "Program" reaches the property _Program; the program is not read further.
    EXPECT_EQ(first->_Program()->ID.ToString(), kProgram);
}

// BuildingInfo refers to number 7 before anything carries it, and the object that does carry it
// has no type and reads to nothing. Of the seven elements of Areas, the null, the early reference
// to 2, the reference to 99, the unknown class and the area without ID all drop out without an
// error. That leaves the area and the reference that follows it.
TEST_F(ObjectGraphReaderTest, ReferencesToUnknownNumbersAndObjectsWithoutTypeReadToNothing) {
    auto* file = dynamic_cast<TIBF_File*>(Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'F-1',
        'BuildingInfo':{'$ref':7},
        'ClientInfo':{'ID':'%2','$id':7,'Company':'ACME'},
        'Areas':[null,{'$ref':2},{'$typename':'IBF_Area','$id':2,'ID':'%2','Name':'A'},{'$ref':2},{'$ref':99},
                 {'$typename':'NoSuchClass','ID':'%3'},{'$typename':'IBF_Area','$id':4,'Name':'no identity'}]})")
                                                    .arg(kFileId, kArea1, kArea2)));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->BuildingInfo(), nullptr);
    EXPECT_EQ(file->ClientInfo(), nullptr);
    // The list holds the area twice (the back reference after it), nothing else.
    ASSERT_EQ(file->Areas()->Count(), 2);
    // Both entries are the same object, since the reference hands out the area already read and
    // makes no copy.
    EXPECT_EQ((*file->Areas())[0], (*file->Areas())[1]);
    // The unknown class is not asked for, although its object has an ID. The ID inside ClientInfo
    // is that of the first area, yet just one question names that ID, and it asks for an area.
    EXPECT_EQ(recorder.calls, QStringList({QStringLiteral("TIBF_File:") + kFileId, QStringLiteral("TIBF_Area:") + kArea1}));
}

TEST_F(ObjectGraphReaderTest, AListIsEmptiedAndRefilledInDocumentOrder) {
    auto* file = dynamic_cast<TIBF_File*>(Read(
        Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2'},
             {'$typename':'IBF_Area','$id':3,'ID':'%3'}]})")
            .arg(kFileId, kArea1, kArea2)));
    ASSERT_EQ(file->Areas()->Count(), 2);
    // The pointers are kept so that the next read can be checked for moving the same two objects,
    // not for making new ones with the same IDs.
    TIBF_Area* north = (*file->Areas())[0];
    TIBF_Area* south = (*file->Areas())[1];
    // The IDs are given the other way round, with a null and a reference to an unused number
    // between them. The list must come out as south, north, with no gap for the two elements that
    // read to nothing.
    Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%3'},
          null,{'$ref':5},{'$typename':'IBF_Area','$id':3,'ID':'%2'}]})")
             .arg(kFileId, kArea1, kArea2));
    ASSERT_EQ(file->Areas()->Count(), 2);
    EXPECT_EQ((*file->Areas())[0], south);
    EXPECT_EQ((*file->Areas())[1], north);
    // Anything but an array leaves the list as it is.
    Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','Areas':{'x':1}})").arg(kFileId));
    EXPECT_EQ(file->Areas()->Count(), 2);
}

// Objects of one class give their keys in any order, and nulls come in runs: each
// null reaches the member of its own key in its own object, and only that one.
TEST_F(ObjectGraphReaderTest, NullsReachTheMembersOfTheirOwnKeys) {
    // A third area is needed because the test has three cases, one for each area of the same file.
    const QString kArea3 = QStringLiteral("{11111111-0000-4000-8000-000000000004}");
    // Gives all five members a value first, so that a <null> found after the second read can only
    // come from that read.
    const char* filled = "'Name':'n','AreaCount':1,'Width':2,'Height':3,'Depth':4";
    struct Case {
        const char* pairs;  // of the second read
        const char* expected;  // Name, AreaCount, Width, Height, Depth
    };
    // The expected text covers untouched members too. In the first case Name has no key in the
    // second document, so it keeps n from the first read, while the three nulls clear Width,
    // Height and AreaCount and Depth becomes 5.
    const Case cases[] = {
        {"'Width':null,'Height':null,'AreaCount':null,'Depth':5", "n <null> <null> <null> 5"},
        {"'Depth':null,'Name':'b','Width':6,'AreaCount':null,'Height':null", "b <null> 6 <null> <null>"},
        // The keys of the first case again, nulls elsewhere.
        {"'Width':7,'Height':null,'AreaCount':8,'Depth':null", "n 8 7 <null> <null>"},
    };
    const QString ids[] = {kArea1, kArea2, kArea3};
    QString first, second;
    // Builds two documents over the same three areas. The file takes number 1, so the areas get i
    // + 2, that is 2, 3 and 4, because a number may stand just once in a scope.
    for (int i = 0; i < 3; ++i) {
        const QString area = QStringLiteral("{'$typename':'IBF_Area','$id':%1,'ID':'%2',").arg(i + 2).arg(ids[i]);
        first += (i ? QStringLiteral(",") : QString()) + area + QString::fromLatin1(filled) + QLatin1Char('}');
        second += (i ? QStringLiteral(",") : QString()) + area + QString::fromLatin1(cases[i].pairs) + QLatin1Char('}');
    }
    const QString file = QStringLiteral("{'$typename':'IBF_File','$id':1,'ID':'%1','Areas':[%2]}");
    // The byte array is a temporary that lives until the end of the whole expression. Its pointer
    // is therefore valid inside Doc, which returns a QString with its own text.
    auto* read = dynamic_cast<TIBF_File*>(Read(Doc(file.arg(kFileId, first).toUtf8().constData())));
    ASSERT_NE(read, nullptr);
    // The result is not needed: the file and the areas have the IDs of the first read, so the same
    // objects are filled again and can be seen through read.
    Read(Doc(file.arg(kFileId, second).toUtf8().constData()));
    ASSERT_EQ(read->Areas()->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Position i in the list matches case i, because a list is filled in document order.
        const TIBF_Area& area = *(*read->Areas())[i];
        EXPECT_EQ(QStringList({area.Name(), Show(area.AreaCount()), Show(area.Width()), Show(area.Height()),
                               Show(area.Depth())})
                      .join(QLatin1Char(' ')),
                  QString::fromLatin1(cases[i].expected))
            << cases[i].pairs;
    }
}

// Keys that match no member take positions in the object like any other: however many
// stand before, between or after the nulls, each null reaches the member of its own key.
TEST_F(ObjectGraphReaderTest, NullsAmongThousandsOfUnknownKeysReachTheirOwnMembers) {
    // unknown(0, 3) gives 'a0':1,'a1':1,'a2':1, with a comma at the end, so another pair must
    // follow it. When a case calls it twice, the second range starts where the first stops, which
    // keeps the keys of an object distinct.
    auto unknown = [](int from, int count) {
        QString keys;
        for (int n = from; n < from + count; ++n) keys += QStringLiteral("'a%1':1,").arg(n);
        return keys;
    };
    struct Case {
        QString pairs;         // of the second read, before the closing brace
        const char* expected;  // Name, AreaCount, Width, Height, Depth
    };
    // In the second case Width is null at the very start, Depth comes after 3000 unknown keys and
    // AreaCount after 6000. Height has no key at all and keeps its 3, which gives "m <null> <null>
    // 3 <null>".
    const Case cases[] = {
        {unknown(0, 5000) + QStringLiteral("'Width':null,'Height':7,'Depth':null"), "n 1 <null> 7 <null>"},
        {QStringLiteral("'Width':null,") + unknown(0, 3000) + QStringLiteral("'Depth':null,") + unknown(3000, 3000) +
             QStringLiteral("'AreaCount':null,'Name':'m'"),
         "m <null> <null> 3 <null>"},
        {unknown(0, 4000) + QStringLiteral("'Height':null,'AreaCount':null,") + unknown(4000, 10) +
             QStringLiteral("'Width':5"),
         "n <null> 5 <null> 4"},
    };
    // All cases use the same area, so each one starts by giving the five members their values 1 to
    // 4 and n again. Without that first read, nulls left by one case could hide a mistake in the
    // next.
    for (const Case& c : cases) {
        const QString head = QStringLiteral("{'$typename':'IBF_Area','$id':1,'ID':'%1',").arg(kArea1);
        auto* area = dynamic_cast<TIBF_Area*>(
            Read(Doc((head + QStringLiteral("'Name':'n','AreaCount':1,'Width':2,'Height':3,'Depth':4}")).toUtf8().constData()),
                 "TIBF_Area"));
        ASSERT_NE(area, nullptr);
        // The second read must return the very same object, otherwise the values checked below
        // would still be those of the first read.
        EXPECT_EQ(Read(Doc((head + c.pairs + QLatin1Char('}')).toUtf8().constData()), "TIBF_Area"), area);
        EXPECT_EQ(QStringList({area->Name(), Show(area->AreaCount()), Show(area->Width()), Show(area->Height()),
                               Show(area->Depth())})
                      .join(QLatin1Char(' ')),
                  QString::fromLatin1(c.expected))
            << c.pairs.left(40).toStdString();
    }
}

// Four ways of matching meet here: File reaches the property _File, name reaches Name in spite of
// its case, Tags reaches the field FTags, and NoSuchMember reaches nothing. The object under the
// last key is complete and could be read, so a question for its ID would show that the key had
// been followed.
TEST_F(ObjectGraphReaderTest, KeysMatchFieldsPropertiesAndTheUnderscoreForms) {
    auto* area = dynamic_cast<TIBF_Area*>(Read(Doc(R"({'$typename':'IBF_Area','$id':1,'ID':'%1',
        'File':{'$typename':'IBF_File','$id':2,'ID':'%2'},'name':'lower case key','Tags':'t1','SquareFeet':9,
        'NoSuchMember':{'$typename':'IBF_Area','ID':'%3'}})")
                                                    .arg(kArea1, kFileId, kArea2),
                                                "TIBF_Area"));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->_File(), nullptr);
    EXPECT_EQ(area->_File()->ID.ToString(), kFileId);
    EXPECT_EQ(area->Name(), QStringLiteral("lower case key"));
    // FTags is read through the mapping under its field name, which shows that the key without the
    // leading F was matched to the field.
    const orm::TMappingExplorer& explorer = orm::TMappingExplorer::Default();
    EXPECT_EQ(explorer.GetValue(area, explorer.FindMember(meta::ClassOf(area), u"FTags")).AsString(), QStringLiteral("t1"));
    // A key that matches nothing is not read at all.
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("TIBF_Area:") + kArea2));
}

TEST_F(ObjectGraphReaderTest, AnObjectKeepsTheIdentityItWasFoundBy) {
    // Further "ID" pairs (duplicates are kept by the parser) or "id" would otherwise
    // give an object found in the store another identity.
    auto* area = dynamic_cast<TIBF_Area*>(
        Read(Doc("{'$typename':'IBF_Area','$id':1,'ID':'%1','id':'%2','ID':'%3','Name':'n'}").arg(kArea1, kArea2, kFileId),
             "TIBF_Area"));
    ASSERT_NE(area, nullptr);
    // The first ID wins. Both the lower-case key and the second ID name other valid GUIDs, so
    // taking either of them would show up here.
    EXPECT_EQ(area->ID.ToString(), kArea1);
    // Name stands after the extra identity pairs, so this shows that they are passed over and do
    // not end the reading of the object.
    EXPECT_EQ(area->Name(), QStringLiteral("n"));
}

// These are the values that never raise an error. One that cannot be converted leaves the member
// empty and writes one information line, which names the kind of the value as a number and the
// member as class and name.
TEST_F(ObjectGraphReaderTest, ValuesAreConvertedOrLoggedAsThePartsSay) {
    // Whether null is logged depends on the member: the nullable AreaCount and the date accept it
    // silently, while for the text Name it counts as a wrong kind. Width takes 3000000000, which
    // is beyond a 32-bit integer, because it is a floating-point member. Name turns 2.50 into
    // "2.5", so a number becomes text by its value and not by its spelling.
    const struct Case {
        const char* json;  // the members after the identity, single quotes for double quotes
        // Each case reads a different member of a different type, so it brings its own function to
        // turn that member into text.
        std::function<QString(const TIBF_Area&)> read;
        const char* expected;
        const char* logged;  // the information line, or null
    } cases[] = {
        {"'AreaCount':'12'", [](const TIBF_Area& a) { return Show(a.AreaCount()); }, "12", nullptr},
        {"'AreaCount':12", [](const TIBF_Area& a) { return Show(a.AreaCount()); }, "12", nullptr},
        {"'AreaCount':7.9", [](const TIBF_Area& a) { return Show(a.AreaCount()); }, "<null>",
         "invalid value type: 2 in TIBF_Area.AreaCount"},
        {"'AreaCount':true", [](const TIBF_Area& a) { return Show(a.AreaCount()); }, "<null>",
         "invalid value type: 5 in TIBF_Area.AreaCount"},
        {"'AreaCount':null", [](const TIBF_Area& a) { return Show(a.AreaCount()); }, "<null>", nullptr},
        {"'Width':'2.5'", [](const TIBF_Area& a) { return Show(a.Width()); }, "2.5", nullptr},
        {"'Width':3000000000", [](const TIBF_Area& a) { return Show(a.Width()); }, "3000000000", nullptr},
        {"'Width':1E15", [](const TIBF_Area& a) { return Show(a.Width()); }, "1E15", nullptr},
        {"'Width':[1]", [](const TIBF_Area& a) { return Show(a.Width()); }, "<null>",
         "invalid value type: 4 in TIBF_Area.Width"},
        {"'Name':7", [](const TIBF_Area& a) { return a.Name(); }, "7", nullptr},
        {"'Name':2.50", [](const TIBF_Area& a) { return a.Name(); }, "2.5", nullptr},
        {"'Name':true", [](const TIBF_Area& a) { return a.Name(); }, "true", nullptr},
        {"'Name':{'a':1}", [](const TIBF_Area& a) { return a.Name(); }, "", "invalid value type: 3 in TIBF_Area.Name"},
        {"'Name':null", [](const TIBF_Area& a) { return a.Name(); }, "", "invalid value type: 6 in TIBF_Area.Name"},
        {"'CompareID':'6f9619ff-8b86-d011-b42d-00c04fc964ff'",
         [](const TIBF_Area& a) { return a.CompareID().Value().ToString(); }, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
         nullptr},
        {"'CompareID':'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'",
         [](const TIBF_Area& a) { return a.CompareID().Value().ToString(); }, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
         nullptr},
        {"'LastModifiedDate':'2024-05-06 07:08:09.010'",
         [](const TIBF_Area& a) { return rtl::DateTimeToIso(a.LastModifiedDate()); }, "2024-05-06T07:08:09.010Z", nullptr},
        {"'LastModifiedDate':'2024-05-06T07:08:09.010Z'",
         [](const TIBF_Area& a) { return rtl::DateTimeToIso(a.LastModifiedDate()); }, "2024-05-06T07:08:09.010Z", nullptr},
        {"'LastModifiedDate':null", [](const TIBF_Area& a) { return QString::number(a.LastModifiedDate()); }, "0",
         nullptr},
        {"'B3':false", [](const TIBF_Area& a) { return Show(a.B3()); }, "False", nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that the information lines compared at the end belong to
        // this case alone.
        testsupport::LogCapture log;
        // All cases use the same ID. With a shared graph and reader a case could get the area of
        // the case before, and a value left there could pass for one just read.
        Graph local;
        FindObjectRecorder lookup{&local, {}};
        TKelvaneJsonDeserializer fresh;
        fresh.OnFindObject = lookup.Handler();
        // The members are joined as bytes first, then Doc swaps the quotes of the whole text, and
        // the ID is put in last.
        auto parsed = json::Parse(Doc((std::string("{'$typename':'IBF_Area','$id':1,'ID':'%1',") + c.json + "}").c_str()).arg(kArea1));
        auto* area = dynamic_cast<TIBF_Area*>(fresh.FromJson(parsed.get(), ClassOfName("TIBF_Area")));
        ASSERT_NE(area, nullptr) << c.json;
        EXPECT_EQ(c.read(*area), QString::fromUtf8(c.expected)) << c.json;
        // Compares the whole list, so an extra line fails a case just as a missing one does.
        EXPECT_EQ(log.InfoMessages(), c.logged ? QStringList(QString::fromUtf8(c.logged)) : QStringList()) << c.json;
    }
}

// A value is read first in both halves, as a fresh object would be empty anyway and would not show
// that null clears it.
TEST_F(ObjectGraphReaderTest, NullGivesTheEmptyGuidAndDateZero) {
    const QString link = QStringLiteral("{11111111-0000-4000-8000-000000000005}");
    auto* control = dynamic_cast<TIBF_ControlAreaItem*>(
        Read(Doc("{'$typename':'IBF_ControlAreaItem','$id':1,'ID':'%1','AreaItemLinkID':'%2'}").arg(link, kArea1),
             "TIBF_ControlAreaItem"));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->AreaItemLinkID().ToString(), kArea1);
    // The same ID leads to the same object, so control, taken from the first read, shows the
    // result.
    Read(Doc("{'$typename':'IBF_ControlAreaItem','$id':1,'ID':'%1','AreaItemLinkID':null}").arg(link), "TIBF_ControlAreaItem");
    // This GUID cannot hold "no value", so null becomes the empty GUID. CompareID below can, and
    // loses its value instead.
    EXPECT_TRUE(control->AreaItemLinkID().IsEmpty());
    auto* area = dynamic_cast<TIBF_Area*>(
        Read(Doc("{'$typename':'IBF_Area','$id':1,'ID':'%1','CompareID':'%2','LastModifiedDate':'2020-01-01T00:00:00.000Z'}")
                 .arg(kArea1, kArea2),
             "TIBF_Area"));
    ASSERT_NE(area, nullptr);
    Read(Doc("{'$typename':'IBF_Area','$id':1,'ID':'%1','CompareID':null,'LastModifiedDate':null}").arg(kArea1), "TIBF_Area");
    EXPECT_FALSE(area->CompareID().HasValue());  // a nullable GUID: no value
    EXPECT_EQ(area->LastModifiedDate(), 0.0);
}

// A refused value does not leave the member alone: it falls back to New. Each case therefore
// starts from Done. With 'done' in lower case the state goes from Done to New, and one line is
// logged.
TEST_F(ObjectGraphReaderTest, EnumerationsReadNamesAndOrdinalsAndNothingElse) {
    const struct {
        const char* value;
        TEnumFileState expected;
        bool logged;
    } cases[] = {
        {"'Done'", TEnumFileState::Done, false},
        {"1", TEnumFileState::InProgress, false},
        {"'done'", TEnumFileState::New, true},  // names compare exactly
        {"7", TEnumFileState::New, true},       // no such ordinal: not stored
        {"-1", TEnumFileState::New, true},
        {"true", TEnumFileState::New, true},
    };
    for (const auto& c : cases) {
        // Covers both reads of the case. The first reads a valid name and logs nothing, so a line
        // that is counted comes from the second.
        testsupport::LogCapture log;
        auto* file = dynamic_cast<TIBF_File*>(
            Read(Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1','FileState':'Done'}")).c_str()).arg(kFileId)));
        ASSERT_NE(file, nullptr);
        Read(Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1','FileState':") + c.value + "}").c_str()).arg(kFileId));
        EXPECT_EQ(file->FileState(), c.expected) << c.value;
        EXPECT_EQ(log.InfoMessages().size(), c.logged ? 1 : 0) << c.value;
    }
}

// Unlike the conversions that are merely logged, these values stop the read. A change of wording
// in the reader fails here, because the detail texts are compared in full.
TEST_F(ObjectGraphReaderTest, FormatErrorsGiveThePartsTexts) {
    // Each $reference object leaves out or spoils one part and has the others filled in, so the
    // text can be traced to that part. The last three rows use FProgram instead of Program: that
    // key reaches the lazily loaded field, where $proxy, class and member are looked at. The
    // Boolean text names the key, while the date and GUID texts do not.
    const struct {
        const char* members;
        const char* detail;
    } cases[] = {
        {"'Locked':1", "Locked: (Boolean): Not a JSON boolean"},
        {"'Locked':null", "Locked: (Boolean): Not a JSON boolean"},
        {"'LastModifiedDate':5", "(TDateTime): Not a JSON String"},
        {"'Areas':[{'$typename':'IBF_Area','ID':'{11111111-0000-4000-8000-000000000002}','CompareID':5}]",
         "(TGUID): Not a JSON String or NULL"},
        {"'BuildingInfo':{'$reference':'many','class':'IBF_File','member':'FBuildingInfo','$id':'x','$typename':'IBF_BuildingInfo','key':'k'}",
         "Invalid $reference indicator"},
        {"'BuildingInfo':{'$reference':'single','member':'m','$id':'x','$typename':'t','key':'k'}", "Missing proxy class"},
        {"'BuildingInfo':{'$reference':'single','class':'c','$id':'x','$typename':'t','key':'k'}", "Missing proxy member"},
        {"'BuildingInfo':{'$reference':'single','class':'c','member':'m','$typename':'t','key':'k'}", "Missing ID"},
        {"'BuildingInfo':{'$reference':'single','class':'c','member':'m','$id':'x','key':'k'}", "Missing $type"},
        {"'BuildingInfo':{'$reference':'list','class':'c','member':'m','$id':'x','$typename':'t'}", "Missing key"},
        {"'FProgram':5", "(Proxy): Expected JSON Object, Array or Null"},
        {"'FProgram':{'$proxy':'single','member':'FProgram'}", "(ProxyInfo): ProxyClass property not found"},
        {"'FProgram':{'$proxy':'single','class':'TIBF_File'}", "(ProxyInfo): ProxyMember property not found"},
    };
    for (const auto& c : cases) {
        const QString text =
            Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1',") + c.members + "}").c_str()).arg(kFileId);
        // The lambda delays the read until ErrorDetail has its handler in place.
        EXPECT_EQ(ErrorDetail([&] { Read(text); }), QString::fromUtf8(c.detail)) << c.members;
        // The flag must be cleared when the read ends by an exception too, otherwise the
        // application would stay in the deserializing state.
        EXPECT_FALSE(app.isDeserializing());
    }
}

// These errors come as the exception types of the runtime library and not as
// EIncompatibleJsonValueType, so a caller that handles just the latter does not see them.
TEST_F(ObjectGraphReaderTest, OtherErrorsAreConversionAndDuplicateErrors) {
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'not a guid'}")), rtl::EConvertError);
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','LastModifiedDate':'yesterday'}").arg(kFileId)),
                 rtl::EConvertError);
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','FileTypeIndex':'twelve'}").arg(kFileId)),
                 rtl::EConvertError);
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would turn into 0, so it has to be
    // refused, not shortened.
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','FileTypeIndex':4294967296}").arg(kFileId)),
                 rtl::EConvertError);
    // The area takes number 1, which the file already has in the same scope. Two objects under one
    // number would make a reference to it ambiguous.
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','Areas':[{'$typename':'IBF_Area','$id':1,'ID':'%2'}]}")
                          .arg(kFileId, kArea1)),
                 rtl::EListError);
    // The number itself can fail in two ways: a text that is no number is a conversion error, and
    // 1.5E300, far beyond the integer range, is an invalid operation.
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':'one','ID':'%1'}").arg(kFileId)), rtl::EConvertError);
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1.5E300,'ID':'%1'}").arg(kFileId)), rtl::EInvalidOp);
    EXPECT_FALSE(app.isDeserializing());
    // A self-contained object numbers its subtree on its own: the same number inside is no duplicate.
    EXPECT_NO_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','BuildingInfo':{'$typename':'IBF_BuildingInfo',"
                             "'$selfcontained':true,'$id':1,'ID':'%2'}}")
                             .arg(kFileId, kArea1)));
}

// A list given as a text, a number or an object reads to nothing and leaves the list
// as it was; a strict reader refuses it. Null reads to nothing either way.
TEST_F(ObjectGraphReaderTest, AListOfAnotherKindReadsToNothingUnlessTheReaderIsStrict) {
    const struct {
        const char* value;
        bool refused;
    } cases[] = {{"'areas'", true}, {"3", true}, {"{}", true}, {"{'$typename':'IBF_Area','ID':'%2'}", true}, {"null", false}};
    // The same reader goes through all values twice, first lenient and then strict, so the setting
    // must take effect for the reads that follow it.
    for (const bool strict : {false, true}) {
        reader.StrictLists = strict;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.value) + (strict ? " strict" : ""));
            // Two list members are tried so that the rule is not tied to Areas. The second has an
            // underscore inside its name.
            for (const char* list : {"Areas", "Operating_Schedules"}) {
                // The markers are filled with replace because just one of the values contains %2.
                // QString::arg would warn about a marker it cannot find.
                const QString text =
                    Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1','") + list + "':" + c.value + "}").c_str())
                        .replace(QStringLiteral("%1"), kFileId)
                        .replace(QStringLiteral("%2"), kArea1);
                if (strict && c.refused) {
                    EXPECT_EQ(ErrorDetail([&] { Read(text); }), QStringLiteral("(List): Not a JSON Array or NULL"));
                    // The failing value is the list itself, so the member reported is the list's
                    // key on the file.
                    EXPECT_EQ(reader.FailedMember().key, QString::fromLatin1(list));
                    continue;
                }
                auto* file = dynamic_cast<TIBF_File*>(Read(text));
                ASSERT_NE(file, nullptr);
                // The lists were never filled, so 0 shows that the value given in place of a list
                // added nothing, not even when it was a complete area object.
                EXPECT_EQ(file->Areas()->Count(), 0);
                EXPECT_EQ(file->Operating_Schedules()->Count(), 0);
                // In the strict round the null comes after four refused values, so an empty key
                // here also shows that the earlier failure has been forgotten.
                EXPECT_TRUE(reader.FailedMember().key.isEmpty());
            }
        }
    }
}

// An element of another kind among a list's objects is passed over; a strict reader
// refuses it as it refuses a list of another kind. A null element is passed over either way.
TEST_F(ObjectGraphReaderTest, AListElementOfAnotherKindIsPassedOverUnlessTheReaderIsStrict) {
    // An empty array counts as another kind too: a list inside a list is not opened. Null is the
    // one value here that both settings pass over.
    const struct {
        const char* element;
        bool refused;
    } cases[] = {{"'area'", true}, {"3", true}, {"2.5", true}, {"true", true}, {"[]", true}, {"null", false}};
    for (const bool strict : {false, true}) {
        reader.StrictLists = strict;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.element) + (strict ? " strict" : ""));
            // The element after an object, and before one.
            for (const char* areas : {"[{'$typename':'IBF_Area','$id':2,'ID':'%2'},%e]",
                                      "[%e,{'$typename':'IBF_Area','$id':2,'ID':'%2'}]"}) {
                // The element is put in last and goes through Doc by itself, because the outer
                // text had its quotes swapped before %e was replaced.
                const QString text = Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1','Areas':") + areas + "}").c_str())
                                         .replace(QStringLiteral("%1"), kFileId)
                                         .replace(QStringLiteral("%2"), kArea1)
                                         .replace(QStringLiteral("%e"), Doc(c.element));
                if (strict && c.refused) {
                    // In "[%e,..." the marker stands at position 1, right after the bracket, so
                    // the element has index 0. In the other text it follows the area and has index
                    // 1.
                    const int index = QString::fromLatin1(areas).indexOf(QStringLiteral("%e")) == 1 ? 0 : 1;
                    EXPECT_EQ(ErrorDetail([&] { Read(text); }),
                              QStringLiteral("(List): element %1 is not a JSON Object or NULL").arg(index));
                    // The error is reported for the object that holds the list and for the list's
                    // key. The index of the element appears in the detail text alone.
                    EXPECT_EQ(reader.FailedMember().className, QStringLiteral("TIBF_File"));
                    EXPECT_EQ(reader.FailedMember().key, QStringLiteral("Areas"));
                    continue;
                }
                auto* file = dynamic_cast<TIBF_File*>(Read(text));
                ASSERT_NE(file, nullptr);
                // The area is read whether the foreign element stands before or after it, so
                // passing over an element does not end the list.
                ASSERT_EQ(file->Areas()->Count(), 1);
                EXPECT_EQ((*file->Areas())[0]->ID.ToString(), kArea1);
                EXPECT_TRUE(reader.FailedMember().key.isEmpty());
            }
        }
    }
}

// A read that stops on a member's value tells the entity object (the innermost) and the
// member's key; the next read forgets it.
TEST_F(ObjectGraphReaderTest, AReadThatFailsTellsTheObjectAndTheMemberWhoseValueFailed) {
    // Needed for the last case: a lenient reader would pass over the text 'none' given for
    // AreaItems and raise nothing.
    reader.StrictLists = true;
    // In the second and third case the value stands inside an area of the file. The report must
    // name the area and its ID, not the file the read began with.
    const struct {
        const char* members;
        const char* className;
        QString objectID;
        const char* key;
    } cases[] = {
        {"'FileMeasures':'#not Base64#'", "TIBF_File", kFileId, "FileMeasures"},
        {"'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','LastModifiedDate':'22.04.2025 3pm'}]", "TIBF_Area", kArea1,
         "LastModifiedDate"},
        {"'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','AreaItems':'none'}]", "TIBF_Area", kArea1, "AreaItems"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        const QString text = Doc((std::string("{'$typename':'IBF_File','$id':1,'ID':'%1',") + c.members + "}").c_str())
                                 .replace(QStringLiteral("%1"), kFileId)
                                 .replace(QStringLiteral("%2"), kArea1);
        // The kind of exception is left open, since the cases fail in different ways: bad Base64,
        // a date that cannot be read, and a refused list. What counts here is the place reported.
        EXPECT_ANY_THROW(Read(text));
        EXPECT_EQ(reader.FailedMember().className, QString::fromLatin1(c.className));
        EXPECT_EQ(reader.FailedMember().objectID, c.objectID);
        EXPECT_EQ(reader.FailedMember().key, QString::fromLatin1(c.key));
    }
    EXPECT_THROW(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'not a guid'}")), rtl::EConvertError);
    // When the identity itself is the bad value there is no valid ID to report, so the text is
    // given as it stands in the document.
    EXPECT_EQ(reader.FailedMember().objectID, QStringLiteral("not a guid"));
    EXPECT_EQ(reader.FailedMember().key, QStringLiteral("ID"));

    // A read that succeeds must clear the report, or a caller could blame this document for the
    // failure of the one before.
    ASSERT_NE(Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1'}").arg(kFileId)), nullptr);
    EXPECT_TRUE(reader.FailedMember().className.isEmpty());
    EXPECT_TRUE(reader.FailedMember().key.isEmpty());
}

TEST_F(ObjectGraphReaderTest, WithoutAnObjectLookupAnUnknownObjectIsAnError) {
    // Leaves OnFindObject unassigned. The fixture's reader gets a handler in SetUp and cannot be
    // used for this.
    TKelvaneJsonDeserializer bare;
    document = json::Parse(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1'}").arg(kFileId));
    EXPECT_EQ(ErrorDetail([&] { bare.FromJson(document.get(), ClassOfName("TIBF_File")); }),
              QStringLiteral("OnFindObject not assigned"));
    EXPECT_FALSE(app.isDeserializing());
    // Objects without identity or without a type need no lookup.
    document = json::Parse(Doc("{'$typename':'IBF_File','$id':1,'Areas':[]}"));
    // Without an ID there is nothing to look up, so the result is null and the missing handler is
    // not reported. The same holds below for an object that has an ID but no type.
    EXPECT_EQ(bare.FromJson(document.get(), ClassOfName("TIBF_File")), nullptr);
    document = json::Parse(Doc("{'$id':1,'ID':'%1'}").arg(kFileId));
    EXPECT_EQ(bare.FromJson(document.get(), ClassOfName("TIBF_File")), nullptr);
}

TEST_F(ObjectGraphReaderTest, ADocumentThatFailsChangesNothing) {
    auto* file = dynamic_cast<TIBF_File*>(Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'before',
        'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','Name':'North'}]})")
                                                    .arg(kFileId, kArea1)));
    ASSERT_NE(file, nullptr);
    // Remembers how many questions the valid read took, since the recorder goes on collecting over
    // both reads.
    const int calls = int(recorder.calls.size());
    // Starts after the valid read, so a line found at the end would come from the failing one.
    testsupport::LogCapture log;
    // The error sits in the last object; everything before it is valid.
    const QString bad = Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'after',
        'BuildingInfo':{'$reference':'single','class':'IBF_File','member':'FBuildingInfo','$id':'%1','$typename':'IBF_BuildingInfo','key':'k'},
        'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','Name':'changed'},
                 {'$typename':'IBF_Area','$id':3,'ID':'%3','Name':'new','B1':'yes'}]})")
                            .arg(kFileId, kArea1, kArea2);
    // The expected text is put together as "B1: (Boolean): Not a JSON boolean", with the key of
    // the member in front.
    EXPECT_EQ(ErrorDetail([&] { Read(bad); }), QStringLiteral("(Boolean): Not a JSON boolean").prepend(QStringLiteral("B1: ")));
    // FileID stands before the bad value in the document and would already have been "after" if
    // values were assigned while the document was still being checked.
    EXPECT_EQ(file->FileID(), QStringLiteral("before"));
    ASSERT_EQ(file->Areas()->Count(), 1);
    EXPECT_EQ((*file->Areas())[0]->Name(), QStringLiteral("North"));
    EXPECT_EQ(int(recorder.calls.size()), calls);  // nobody was asked for the new area
    // BuildingInfo holds a valid reference by key that could become a deferred item. The count of
    // 0 shows that deferring, too, waits for the check of the whole document.
    EXPECT_EQ(reader.DeferredLoadListCount(), 0);
    EXPECT_TRUE(log.InfoMessages().isEmpty());
    EXPECT_FALSE(app.isDeserializing());
}

TEST_F(ObjectGraphReaderTest, TheObjectsToFindAreToldOnceEachBeforeAnythingIsAssigned) {
    const QString file2 = QStringLiteral("{11111111-0000-4000-8000-000000000004}");
    const QString building = QStringLiteral("{11111111-0000-4000-8000-000000000005}");
    auto* file = dynamic_cast<TIBF_File*>(Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'before',
        'Program':{'$typename':'IBF_Program','$id':2,'ID':'%2'}})")
                                                    .arg(kFileId, kProgram)));
    ASSERT_NE(file, nullptr);
    QStringList told;
    // The start value -1 cannot be a number of calls, so it would show that the handler never ran.
    int callsWhenTold = -1;
    // Notes the number of lookups made so far. If it equals the number before the read, the
    // handler was told before the first object was asked for.
    reader.OnObjectsToFind = [&](TCustomJsonDeserializer*, const std::vector<TObjectToFind>& objects) {
        callsWhenTold = int(recorder.calls.size());
        for (const TObjectToFind& o : objects) told << o.objectClass->Name() + QLatin1Char(':') + o.objectID;
    };
    // The program is known from the first read; a reference by key names an object
    // the document holds (the first area) or one it does not (the building info).
    const int calls = int(recorder.calls.size());
    // The first area is named three times: as number 3, by the key in the list reference, and
    // again as number 5. It is told once. The order is that of first mention: file, building info,
    // first area, second area. The program is left out because the earlier read has already found
    // it.
    Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1',
        'Program':{'$typename':'IBF_Program','$id':2,'ID':'%2'},
        'BuildingInfo':{'$reference':'single','class':'IBF_File','member':'FBuildingInfo','$id':'%1','$typename':'IBF_BuildingInfo','key':'%5'},
        'Areas':[{'$typename':'IBF_Area','$id':3,'ID':'%3','File':{'$ref':1}},{'$ref':3},
                 {'$reference':'list','class':'IBF_File','member':'Areas','$id':'%1','$typename':'IBF_Area','key':'%3'},
                 {'$typename':'IBF_Area','$id':4,'ID':'%4'},{'$typename':'IBF_Area','$id':5,'ID':'%3'}]})")
             .arg(file2, kProgram, kArea1, kArea2, building));
    EXPECT_EQ(callsWhenTold, calls);
    EXPECT_EQ(told, QStringList({QStringLiteral("TIBF_File:") + file2, QStringLiteral("TIBF_BuildingInfo:") + building,
                                 QStringLiteral("TIBF_Area:") + kArea1, QStringLiteral("TIBF_Area:") + kArea2}));

    // A refusal stops the read before the known file is changed or anyone is asked.
    reader.OnObjectsToFind = [](TCustomJsonDeserializer*, const std::vector<TObjectToFind>&) {
        throw rtl::Exception(QStringLiteral("refused"));
    };
    // The second read made lookups of its own, so the count is taken again before the read that
    // will be refused.
    const int before = int(recorder.calls.size());
    EXPECT_THROW(Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'after',
        'Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2','Name':'North'}]})")
                          .arg(kFileId, QStringLiteral("{11111111-0000-4000-8000-000000000006}"))),
                 rtl::Exception);
    EXPECT_EQ(file->FileID(), QStringLiteral("before"));
    EXPECT_EQ(file->Areas()->Count(), 0);
    EXPECT_EQ(int(recorder.calls.size()), before);
    EXPECT_FALSE(app.isDeserializing());
}

// A reference by key whose object is not found does not fail the read. It is kept as an item that
// says which member of which object is waiting for which object, and it can be resolved later.
TEST_F(ObjectGraphReaderTest, AnOpenReferenceBecomesADeferredItem) {
    testsupport::LogCapture log;
    TKelvaneJsonDeserializer bare;  // no lookup: the referenced program is unknown
    TIBF_File* file = graph.Make<TIBF_File>();
    // The file gets the ID that the references name as their owner, so that the items point to
    // this object.
    file->ID = rtl::TGUID::FromString(kFileId);
    // Answers for the file alone and leaves o as it was for other classes. The program and the
    // area therefore count as not found, and both references stay open.
    bare.OnFindObject = [file](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString&, rtl::TObject*& o) {
        if (cls->Name() == QLatin1String("TIBF_File")) o = file;
    };
    document = json::Parse(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1',
        'Program':{'$reference':'single','class':'IBF_File','member':'FProgram','$id':'%1','$typename':'IBF_Program','key':'%2'},
        'Areas':[{'$reference':'list','class':'IBF_File','member':'Areas','$id':'%1','$typename':'IBF_Area','key':'%3'}]})")
                               .arg(kFileId, kProgram, kArea1));
    ASSERT_EQ(bare.FromJson(document.get(), ClassOfName("TIBF_File")), file);
    // An open reference leaves its member empty: no placeholder stands in the property or in the
    // list.
    EXPECT_EQ(file->_Program(), nullptr);
    EXPECT_EQ(file->Areas()->Count(), 0);
    ASSERT_EQ(bare.DeferredLoadListCount(), 2);
    TDeferredLoadItem* single = bare.DeferredLoadListGet(0);
    // The item holds the class name with its leading T, although the document says IBF_File. The
    // same goes for itemType below.
    EXPECT_EQ(single->className, QStringLiteral("TIBF_File"));
    EXPECT_EQ(single->classMemberName, QStringLiteral("FProgram"));
    EXPECT_EQ(single->classKeyName, kFileId);
    EXPECT_FALSE(single->isListMember);
    EXPECT_EQ(single->itemType, QStringLiteral("TIBF_Program"));
    EXPECT_EQ(single->itemKey, kProgram);
    // Items keep the order of the document, so the reference from Areas comes second. The flag
    // tells that its object has to be added to a list and not set on a property.
    EXPECT_TRUE(bare.DeferredLoadListGet(1)->isListMember);
    // Two items have the indices 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(bare.DeferredLoadListGet(2), rtl::EArgumentException);
    EXPECT_EQ(log.InfoMessages().first(),
              QStringLiteral("Deserializer added deferred item: class TIBF_File, member FProgram, class key %1, item type "
                             "TIBF_Program, item key %2")
                  .arg(kFileId, kProgram));
    EXPECT_EQ(log.InfoMessages().size(), 2);

    // Still unknown: False, nothing changes.
    EXPECT_FALSE(bare.TryResolveReference(single));
    EXPECT_EQ(file->_Program(), nullptr);
    // Found through the caller's store: put in place.
    TIBF_Program* program = graph.Make<TIBF_Program>();
    TIBF_Area* area = graph.Make<TIBF_Area>();
    // One handler serves both items and picks the object by itemType. The cast gives both branches
    // the same pointer type, which the conditional expression needs.
    bare.OnTryResolveFromDatabase = [&](TCustomJsonDeserializer*, TDeferredLoadItem* item, rtl::TObject*& o) {
        o = item->itemType == QLatin1String("TIBF_Program") ? static_cast<rtl::TObject*>(program) : area;
    };
    EXPECT_TRUE(bare.TryResolveReference(single));
    EXPECT_EQ(file->_Program(), program);
    // The second item still has index 1 although the first has been resolved, so resolving an item
    // does not take it off the list.
    EXPECT_TRUE(bare.TryResolveReference(bare.DeferredLoadListGet(1)));
    ASSERT_EQ(file->Areas()->Count(), 1);
    EXPECT_EQ((*file->Areas())[0], area);
    // Taking a resolved item off the list is the caller's task. Afterwards one item remains,
    // namely the area's, even though it has been resolved as well.
    bare.DeferredLoadListRemoveItem(single);
    EXPECT_EQ(bare.DeferredLoadListCount(), 1);
}

TEST_F(ObjectGraphReaderTest, OnlyEntitiesOfProjectFilesAndTheLibraryAreRead) {
    testsupport::LogCapture log;
    // A written name may carry a namespace in front and gets its leading T added, and its case
    // must match. A name that leads to no class is dropped silently, while a class that is known
    // but may not be read is dropped with a line in the log. The class passed to Read does not
    // limit the root: IKF_Organization is read although TIBF_AreaItem is asked for.
    const struct {
        const char* typeName;
        const char* readsTo;  // class name, or null
        bool logged;
    } cases[] = {
        {"IBF_AreaItem", "TIBF_AreaItem", false},
        {"PortalKF.BuildingFoundation.IBF_AreaItem", "TIBF_AreaItem", false},
        {"ibf_AreaItem", nullptr, false},
        {"IKF_Organization", "TIKF_Organization", false},
        {"KOSettings", nullptr, false},  // written name of a settings row: no class of that name
        {"TKOSettings", nullptr, true},
        {"TKOSyncState", nullptr, true},
        {"TBOTableHash", nullptr, true},
        {"TKORecentlyUsedAreaItem", nullptr, true},
        {"TObject", nullptr, true},
    };
    for (const auto& c : cases) {
        // The recorder and the log collect over all cases, so each case compares the growth and
        // not the total.
        const int before = int(recorder.calls.size());
        const int logged = int(log.InfoMessages().size());
        rtl::TObject* obj = Read(Doc("{'$typename':'%1','$id':1,'ID':'%2','Name':'x'}").arg(QLatin1String(c.typeName), kArea1),
                                 "TIBF_AreaItem");
        const meta::ClassInfo* cls = obj ? meta::ClassOf(obj) : nullptr;
        EXPECT_EQ(cls ? cls->Name() : QString(), QString::fromLatin1(c.readsTo ? c.readsTo : "")) << c.typeName;
        // A refused type must not reach the lookup at all, so that a document cannot make the
        // application search for such objects.
        EXPECT_EQ(int(recorder.calls.size()) - before, c.readsTo ? 1 : 0) << c.typeName;
        EXPECT_EQ(int(log.InfoMessages().size()) - logged, c.logged ? 1 : 0) << c.typeName;
    }
    EXPECT_TRUE(log.InfoMessages().contains(QStringLiteral(
        "Deserializer ignored object of type TKOSettings: not an entity of a project file or the library")));
}

TEST_F(ObjectGraphReaderTest, ObjectsOfAnotherClassAreNeitherFilledNorAssigned) {
    testsupport::LogCapture log;
    // An area given out where a building info was asked for. The document has a value for
    // FacilityLabel, so the reader must notice the wrong class before it fills the object.
    TIBF_Area* wrong = graph.Make<TIBF_Area>();
    reader.OnFindObject = [&](TCustomJsonDeserializer* r, const meta::ClassInfo* cls, const QString& id, rtl::TObject*& o) {
        if (cls->Name() == QLatin1String("TIBF_BuildingInfo")) o = wrong;  // a lookup that answers wrongly
        else recorder.Handler()(r, cls, id, o);
    };
    // Three places where the class does not fit: the lookup answers BuildingInfo with an area,
    // ClientInfo holds an area that is found correctly but does not suit the member, and Utilities
    // refers to that same area by its number.
    auto* file = dynamic_cast<TIBF_File*>(Read(Doc(R"({'$typename':'IBF_File','$id':1,'ID':'%1',
        'BuildingInfo':{'$typename':'IBF_BuildingInfo','$id':2,'ID':'%2','FacilityLabel':'x'},
        'ClientInfo':{'$typename':'IBF_Area','$id':3,'ID':'%3','Name':'an area'},
        'Utilities':[{'$ref':3}]})")
                                                    .arg(kFileId, kArea1, kArea2)));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->BuildingInfo(), nullptr);
    EXPECT_EQ(file->ClientInfo(), nullptr);
    // The reference to number 3 does lead to an object, but a list takes just objects of its own
    // element class.
    EXPECT_EQ(file->Utilities()->Count(), 0);
    EXPECT_TRUE(log.InfoMessages().contains(QStringLiteral("invalid value type: 3 in TIBF_File.ClientInfo")));
}

// The flag has to outlast a read that starts and ends inside another one, so a plain set and clear
// in each read would not be enough.
TEST_F(ObjectGraphReaderTest, TheDeserializingFlagIsSetWhileAnyReadRuns) {
    QList<bool> seen;
    int nested = 0;
    reader.OnFindObject = [&](TCustomJsonDeserializer* r, const meta::ClassInfo* cls, const QString& id, rtl::TObject*& o) {
        seen << app.isDeserializing();
        recorder.Handler()(r, cls, id, o);
        // Starts the inner read from the first lookup alone. The inner reader uses the recorder's
        // handler directly, so it adds no entry to seen.
        if (nested++ == 0) {
            // A read inside a read (as another thread's read would overlap): ending it
            // does not clear the flag under the outer read.
            TKelvaneJsonDeserializer inner;
            inner.OnFindObject = recorder.Handler();
            auto doc = json::Parse(Doc("{'$typename':'IBF_Area','$id':1,'ID':'%1'}").arg(kArea2));
            inner.FromJson(doc.get(), ClassOfName("TIBF_Area"));
            // Taken after the inner read has ended while the outer one still runs. This is the
            // entry that would be false if the inner read cleared the flag.
            seen << app.isDeserializing();
        }
    };
    Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','Areas':[{'$typename':'IBF_Area','$id':2,'ID':'%2'}]}")
             .arg(kFileId, kArea1));
    // The entries are the lookup of the file, the state after the inner read, and the lookup of
    // the area.
    EXPECT_EQ(seen, QList<bool>({true, true, true}));
    EXPECT_FALSE(app.isDeserializing());
    // Setters the reader calls do not mark the current file changed.
    app.hasCurrentFile = true;
    Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','FileID':'changed'}").arg(kFileId));
    EXPECT_FALSE(app.isModified);
}

TEST_F(ObjectGraphReaderTest, ARootListIsANewListOfTheObjectsRead) {
    // The class of a list of areas is taken from the property that holds such a list, so its name
    // need not be written out here.
    const meta::ClassInfo* listClass = ClassOfName("TIBF_File")->FindProperty(u"Areas")->PropertyType()->AsClass();
    ASSERT_NE(listClass, nullptr);
    document = json::Parse(Doc("[{'$typename':'IBF_Area','$id':1,'ID':'%1'},{'$ref':1},null,{'$typename':'IBF_File','$id':2,'ID':'%2'}]")
                               .arg(kArea1, kFileId));
    // The list is made for this read and belongs to the caller, so the test has to delete it.
    std::unique_ptr<rtl::TObject> list(reader.FromJson(document.get(), listClass));
    ASSERT_NE(list, nullptr);
    const orm::TListView view = orm::TMappingExplorer::AsList(list.get());
    // Of the four elements the area and the reference to it remain, the null is passed over, and
    // the file is left out because of its class.
    ASSERT_EQ(view.Count(), 2);  // the file does not belong in a list of areas
    EXPECT_EQ(view.Item(0), view.Item(1));
    // An object where a list belongs reads to nothing.
    document = json::Parse(Doc("{'$typename':'IBF_Area','$id':1,'ID':'%1'}").arg(kArea1));
    EXPECT_EQ(reader.FromJson(document.get(), listClass), nullptr);
}

// A stub with $proxy does not name an object to look up during the read. It keeps the key, the
// class and the member until the property is asked for, and then calls the loader.
TEST_F(ObjectGraphReaderTest, ALazyAssociationStubLoadsThroughTheProxyLoader) {
    TIBF_Program* program = graph.Make<TIBF_Program>();
    QStringList asked;
    // The loader writes down what it is asked for, so the test can tell when it is called and with
    // which values.
    reader.ProxyLoader = [&](const orm::ProxyInfo& info) -> rtl::TObject* {
        asked << info.className + QLatin1Char('.') + info.memberName + QLatin1Char('=') + info.key.AsString();
        return program;
    };
    auto* file = dynamic_cast<TIBF_File*>(
        Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1','FProgram':{'$proxy':'single','key':'%2','class':'TIBF_File','member':'FProgram'}}")
                 .arg(kFileId, kProgram)));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(asked.isEmpty());  // loaded on first read
    // This call of the getter is what starts the loading, so it has to stand after the check that
    // nothing was asked and before the check of what was asked.
    EXPECT_EQ(file->_Program(), program);
    EXPECT_EQ(asked, QStringList(QStringLiteral("TIBF_File.FProgram=") + kProgram));

    document = json::Parse(Doc("{'$proxy':'list','key':7,'class':'TIBF_File','member':'FAreas'}"));
    // Reads the stub's description by itself, without an object around it. A key written as a
    // number arrives as an integer, and $proxy tells a list from a single object.
    const orm::ProxyInfo info = reader.ProxyInfoFromJson(document.get());
    EXPECT_TRUE(info.isList);
    EXPECT_EQ(info.key.AsInt64(), 7);
    document = json::Parse(Doc("[1]"));
    EXPECT_EQ(ErrorDetail([&] { reader.ProxyInfoFromJson(document.get()); }), QStringLiteral("(ProxyInfo): Expected JSON Object"));
    // Class and member are there but $proxy is not, so the error is about the missing kind of
    // proxy.
    document = json::Parse(Doc("{'class':'c','member':'m'}"));
    EXPECT_EQ(ErrorDetail([&] { reader.ProxyInfoFromJson(document.get()); }), QStringLiteral("(ProxyInfo): Proxy property not found"));
}

TEST_F(ObjectGraphReaderTest, WrappingTheRootIsTimed) {
    // The meter is global and may hold times from reads of earlier tests in the same process.
    // Without clearing it, the number of results and of calls would depend on which tests ran
    // before.
    GlobalPerfomanceMeter().Clear();
    Read(Doc("{'$typename':'IBF_File','$id':1,'ID':'%1'}").arg(kFileId));
    QStringList results;
    GlobalPerfomanceMeter().GetResults(results);
    // One read gives one entry, with one call counted in it.
    ASSERT_EQ(results.size(), 1);
    EXPECT_TRUE(results[0].startsWith(QStringLiteral("JsonDeserializer: "))) << results[0].toStdString();
    EXPECT_TRUE(results[0].contains(QStringLiteral("Calls: 1"))) << results[0].toStdString();
}

}  // namespace
