// The JSON-model binding: writing and reading reflected objects by the registry,
// with the test models of description/JsonTest.model.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/platform/json/support/JsonTestSupport.h"
#include "tests_json/JsonTest.h"
#include "tests_json/JsonTestRegistration.h"
#include "tests/support/BoundedWait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace json;

// Derived from FUrl on each call and kept in no field, so it has no place in the text
// FieldOrderAndPlainClasses expects, which holds url, userName and build alone.
QString TJsonTestPlain::Computed() const { return FUrl + QStringLiteral("/computed"); }

namespace {

class JsonBinding : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. Reading and writing look classes up in the
    // registry, so the types have to be there first; ConcurrentConversions also relies on no
    // registration happening while its threads run.
    static void SetUpTestSuite() { RegisterJsonTestTypes(); }

    // The caller owns the returned object. It is null when the text is blank or the literal null,
    // so tests that dereference the result at once pass a text holding an object.
    template <class T>
    static std::unique_ptr<T> Read(const char* text) {
        return JsonToObject<T>(U8(text));
    }

    // The member of a written object, as a node of the written document.
    static QString MemberText(const rtl::TObject* object, const char* key) {
        // Find returns a pointer into the tree, so the tree is kept in a local until the member's
        // text is made. A member that is present but null gives "null", which keeps it apart from
        // "(absent)".
        const std::unique_ptr<Node> value = ObjectToJsonValue(object);
        const Node* member = value->AsObject()->Find(QString::fromLatin1(key));
        return member ? ToJson(*member) : QStringLiteral("(absent)");
    }

    // The change time is fixed, so expected texts can spell it out as 2024-05-06T07:08:09.010Z.
    // Callers keep the pointer, move it into head, or release it into a list that takes over the
    // ownership.
    static std::unique_ptr<TJsonTestItem> Item(const char* id, int stage) {
        auto item = std::make_unique<TJsonTestItem>();
        item->id = QLatin1String(id);
        item->stageID = stage;
        item->lastChanged = rtl::EncodeDateTime(2024, 5, 6, 7, 8, 9, 10);
        return item;
    }

    // Sets the fields behind kValuesText. optText, optStamp and optKey are left without a value on
    // purpose and appear there as null. A change here needs the same change in that text, since
    // tests compare the two in both directions.
    static void FillValues(TJsonTestValues& v) {
        v.text = U8("a\"b\\c é\n");
        v.letter = QLatin1Char('x');
        v.count = -7;
        // This is 2^53 + 1, the first positive whole number a double cannot hold; a detour through
        // a double would turn it into 9007199254740992.
        v.big = 9007199254740993;
        // The greatest unsigned 32-bit value; handled as a signed number it would come out as -1.
        v.color = 4294967295u;
        v.ratio = 2.0;
        // The scaled value counts ten-thousandths, so 125000 stands for 12.5, as the expected text
        // has it.
        v.price = rtl::Currency::FromScaled(125000);
        v.flag = true;
        v.stamp = rtl::EncodeDateTime(2023, 1, 2, 3, 4, 5, 6);
        v.day = rtl::EncodeDate(2024, 2, 29);
        // A time without a date is written with day zero of the date-time type, hence 1899-12-30
        // in the expected text.
        v.clock = rtl::EncodeTime(23, 59, 58, 999);
        v.key = rtl::TGUID::FromString(QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
        v.state = TJsonTestState::jtsThird;
        // The length is given because the first byte is zero and would end a C string. The second
        // byte must come out as 255, not as -1.
        v.blob = QByteArray("\x00\xff", 2);
        v.any = rtl::Variant(5);
        v.optCount = 3;
        v.optRatio = 0.1;
        v.optFlag = false;
    }
};

// Member order, spacing and number spelling all count, because the written text is compared with
// this as a whole. The same text serves as the input of ReadsWhatItWrites.
constexpr const char* kValuesText =
    R"({"text":"a\"b\\c é\n","letter":"x","count":-7,"big":9007199254740993,"color":4294967295,"ratio":2.0,)"
    R"("price":12.5,"flag":true,"stamp":"2023-01-02T03:04:05.006Z","day":"2024-02-29T00:00:00.000Z",)"
    R"("clock":"1899-12-30T23:59:58.999Z","key":"{0F8FAD5B-D9CB-469F-A165-70867728950E}","state":"jtsThird",)"
    R"("blob":[0,255],"any":5,"optText":null,"optCount":3,"optRatio":0.1,"optStamp":null,"optFlag":false,)"
    R"("optKey":null})";

// ---- writing ----------------------------------------------------------------------

TEST_F(JsonBinding, WritesEveryValueKindInDeclarationOrder) {
    TJsonTestValues v;
    FillValues(v);
    EXPECT_EQ(ObjectToJsonString(&v), U8(kValuesText));
}

TEST_F(JsonBinding, FloatTexts) {
    // The rows show the format on both sides of its limits. A whole value keeps ".0" to stay
    // recognisable as a float, 3000000000 is still written out while 1E15 takes an exponent, and
    // 0.0001 is written out while 0.00005 becomes 5E-5. At most 15 significant digits are written.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {2.0, "2.0"},          {0.0, "0.0"},        {-3.0, "-3.0"},
        {0.1, "0.1"},          {12.75, "12.75"},    {3000000000.0, "3000000000.0"},
        {1e15, "1E15"},        {5e-6, "5E-6"},      {1.23456789012345678, "1.23456789012346"},
        {0.0001, "0.0001"},    {0.00005, "5E-5"},   {-1.5e300, "-1.5E300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TJsonTestValues v;
        v.ratio = c.value;
        EXPECT_EQ(MemberText(&v, "ratio"), QLatin1String(c.text));
        // and it reads back to the value its text stands for
        const auto back = JsonToObject<TJsonTestValues>(ObjectToJsonString(&v));
        // Compared with the value of the text and not with c.value, because rounding to 15 digits
        // loses some: 1.23456789012345678 comes back as 1.23456789012346.
        EXPECT_EQ(back->ratio, QString::fromLatin1(c.text).toDouble());
    }
}

// Special values are excluded: a member holding a number JSON cannot express is
// left out (a reader leaves its field at the default); null stays null.
TEST_F(JsonBinding, SpecialValuesAreLeftOut) {
    // The same special number goes into a plain float, an optional one, both kinds of date-time
    // and a Variant, so each way of writing a member has to notice it.
    for (double special : {NaN, Inf, -Inf}) {
        TJsonTestValues v;
        v.ratio = special;
        v.optRatio = special;
        v.stamp = special;
        v.optStamp = special;
        v.any = rtl::Variant(special);
        const QString text = ObjectToJsonString(&v);
        SCOPED_TRACE(text.toStdString());
        for (const char* key : {"ratio", "optRatio", "stamp", "optStamp", "any"})
            EXPECT_EQ(MemberText(&v, key), u"(absent)") << key;
        // A neighbouring member is still written, so leaving one out does not cut the object
        // short.
        EXPECT_EQ(MemberText(&v, "count"), u"0");
        EXPECT_EQ(JsonToObject<TJsonTestValues>(text)->ratio, 0.0);
    }
    // An optional without a value is a different case from one holding a special number: it is
    // written as null instead of being left out.
    TJsonTestValues none;
    EXPECT_EQ(MemberText(&none, "optRatio"), u"null");
}

// Inside an array a value cannot be left out without moving the others.
TEST_F(JsonBinding, SpecialValueInAnArrayIsAnError) {
    TJsonTestDoc doc;
    // A valid first element puts the bad one at index 1, so the path ratios[1] in the message
    // proves that the index is counted.
    doc.ratios.Add(1.0);
    doc.ratios.Add(NaN);
    try {
        ObjectToJsonString(&doc);
        FAIL() << "no error";
    } catch (const EConversionError& e) {
        EXPECT_TRUE(e.Message().contains(u"ratios[1]")) << e.what();
        EXPECT_TRUE(e.Message().contains(u"not finite")) << e.what();
    }
}

// Written as the object is walked, without the tree, the text (and its UTF-8 bytes) is
// the tree's text for every kind of member and any room reserved beforehand; what the
// tree refuses, it refuses too.
TEST_F(JsonBinding, TextWrittenWithoutTheTreeIsTheTreesText) {
    TJsonTestValues filled;
    FillValues(filled);
    TJsonTestValues special;
    // optStamp and any keep their defaults here; these three members cover a plain float, an
    // optional one and a date-time that must be left out by both ways of writing.
    special.ratio = NaN;
    special.optRatio = -Inf;
    special.stamp = Inf;
    TJsonTestValues negativeZero;
    // Negative zero equals zero in a comparison, so a writer that tests the value alone could drop
    // the sign in one of the two ways. The next line adds the largest finite double.
    negativeZero.ratio = -0.0;
    negativeZero.optRatio = 1.7976931348623157e308;
    TJsonTestDoc doc;
    doc.stages.Add(Item("{A}", 1).release());
    // Mixes quotes, a line break, a two-byte character, a surrogate pair and, at the end, a high
    // surrogate without its partner. The last has no UTF-8 form of its own, so it has to be
    // escaped for the two outputs to agree.
    doc.tags.Add(QStringLiteral("Röhre \"💡\"\n") + QChar(0xD800));
    doc.counts.Add(-1);
    doc.ratios.Add(0.5);
    doc.head = Item("{H}", 9);
    // A text of megabytes is written into room taken where huge pages can back it, and
    // backed at once for the length expected (also when more or less is expected than
    // comes).
    TJsonTestDoc large;
    // After 4.5 million ASCII characters comes one that takes two bytes in UTF-8 and then an
    // escape, so the text and its bytes differ in length only near the end of a long run. The
    // second tag shows that writing goes on properly after it.
    large.tags.Add(QString(4500000, QLatin1Char('x')) + QStringLiteral("\u00e9\n"));
    large.tags.Add(QStringLiteral("after"));
    // The list holds plain pointers to the locals above and owns nothing. The null entry stands
    // for writing no object, which gives the text null.
    const std::vector<std::pair<const char*, const rtl::TObject*>> objects = {
        {"every value kind", &filled}, {"special values", &special}, {"extreme floats", &negativeZero},
        {"nested", &doc},              {"no object", nullptr},       {"megabytes", &large}};
    for (const auto& [name, object] : objects) {
        const QString tree = ObjectToJsonString(object);
        // The reserved length is only an estimate and must not change the result. For the text
        // null, of four characters, the values are 0, 5, 3, 4 and 8, so both too little and too
        // much room occur; three quarters makes a long text run out of room close to its end.
        for (const qsizetype reserved : {qsizetype(0), qsizetype(5), tree.size() * 3 / 4, tree.size(), tree.size() * 2}) {
            SCOPED_TRACE(std::string(name) + ", reserved " + std::to_string(reserved));
            EXPECT_EQ(ObjectToJsonString(object, reserved), tree);
            EXPECT_EQ(ObjectToJsonUtf8(object, reserved), tree.toUtf8());
        }
    }
    // Added only now, since the comparisons above need a document that can be written. The 0.5
    // before it stays valid, so the failure comes in the middle of the array, after output has
    // begun.
    doc.ratios.Add(NaN);
    EXPECT_THROW(ObjectToJsonString(&doc), EConversionError);
    EXPECT_THROW(ObjectToJsonString(&doc, 0), EConversionError);
    EXPECT_THROW(ObjectToJsonUtf8(&doc, 0), EConversionError);
}

TEST_F(JsonBinding, WritesNestedObjectsArraysKeysAndDefaults) {
    TJsonTestDoc doc;
    // An untouched object shows the defaults: empty lists are written as [], a missing head as
    // null, and enabled and label carry the values their class gives them. No member is skipped
    // for being empty.
    EXPECT_EQ(ObjectToJsonString(&doc),
              U8(R"({"stages":[],"tags":[],"counts":[],"states":[],"ratios":[],"head":null,"caption":"",)"
                 R"("unit":"","IsMultiInstallerMode":false,"enabled":true,"label":"none"})"));
    // release() hands the item to the list, which frees it; head below takes its item by moving
    // the pointer.
    doc.stages.Add(Item("{A}", 1).release());
    doc.stages.Add(Item("{B}", 2).release());
    doc.tags.Add(QStringLiteral("x"));
    doc.counts.Add(-1);
    doc.states.Add(TJsonTestState::jtsSecond);
    doc.ratios.Add(0.5);
    doc.head = Item("{H}", 9);
    // The key need not be the field name: FCaption is written as caption and funit as unit, while
    // IsMultiInstallerMode keeps its spelling and capital.
    doc.FCaption = QStringLiteral("c");
    doc.funit = QStringLiteral("kWh");
    doc.IsMultiInstallerMode = true;
    doc.enabled = false;
    EXPECT_EQ(ObjectToJsonString(&doc),
              U8(R"({"stages":[{"id":"{A}","stageID":1,"lastChanged":"2024-05-06T07:08:09.010Z"},)"
                 R"({"id":"{B}","stageID":2,"lastChanged":"2024-05-06T07:08:09.010Z"}],"tags":["x"],"counts":[-1],)"
                 R"("states":["jtsSecond"],"ratios":[0.5],)"
                 R"("head":{"id":"{H}","stageID":9,"lastChanged":"2024-05-06T07:08:09.010Z"},"caption":"c",)"
                 R"("unit":"kWh","IsMultiInstallerMode":true,"enabled":false,"label":"none"})"));
}

// Own fields first, then the parent's; properties are not written, fields are.
TEST_F(JsonBinding, FieldOrderAndPlainClasses) {
    // extra is left unset and still appears as null, between the class's own name and the members
    // of its parent.
    TJsonTestDerived derived;
    derived.ownName = QStringLiteral("own");
    derived.baseName = QStringLiteral("base");
    derived.baseCount = 4;
    EXPECT_EQ(ObjectToJsonString(&derived), U8(R"({"ownName":"own","extra":null,"baseName":"base","baseCount":4})"));

    TJsonTestPlain plain;
    // The values are set through setters and land in the text under the keys url, userName and
    // build; reading has to fill the same fields for the getters below to return them.
    plain.SetUrl(QStringLiteral("https://example.org"));
    plain.SetUserName(QStringLiteral("ann"));
    plain.SetBuild(12);
    EXPECT_EQ(ObjectToJsonString(&plain), U8(R"({"url":"https://example.org","userName":"ann","build":12})"));
    const auto back = JsonToObject<TJsonTestPlain>(ObjectToJsonString(&plain));
    EXPECT_EQ(back->UserName(), u"ann");
    EXPECT_EQ(back->Build(), 12);
}

// The text and the tree must agree on a missing object: one gives the literal, the other a null
// node instead of a null pointer.
TEST_F(JsonBinding, NoObjectIsNull) {
    EXPECT_EQ(ObjectToJsonString(nullptr), u"null");
    EXPECT_TRUE(ObjectToJsonValue(nullptr)->IsNull());
}

// Objects that refer to each other would nest without end: an error, not a crash.
TEST_F(JsonBinding, ReferenceCycleIsAnError) {
    // Both nodes live on the stack and end up pointing at each other, so next may only refer to a
    // node and must not free it.
    TJsonTestNode a, b;
    a.SetName(QStringLiteral("a"));
    b.SetName(QStringLiteral("b"));
    a.SetNext(&b);
    // Written once while the chain still ends, which shows that the nodes themselves are fine and
    // that the error below comes from closing the loop.
    EXPECT_EQ(ObjectToJsonString(&a), U8(R"({"name":"a","next":{"name":"b","next":null}})"));
    b.SetNext(&a);
    try {
        ObjectToJsonString(&a);
        FAIL() << "no error";
    } catch (const EConversionError& e) {
        // The message names the depth limit, so the cycle is stopped by counting levels: a, b, a,
        // b and so on until 512 is passed.
        EXPECT_TRUE(e.Message().contains(u"deeper than 512")) << e.what();
    }
}

// ---- reading ----------------------------------------------------------------------

TEST_F(JsonBinding, ReadsWhatItWrites) {
    TJsonTestValues v;
    FillValues(v);
    const auto back = Read<TJsonTestValues>(kValuesText);
    // The comparison returns a list of differences, so an empty list means that the fields match.
    EXPECT_EQ(jsontest::CompareObjects(&v, back.get()), QStringList());
    EXPECT_EQ(back->big, 9007199254740993);  // not through a double
    // A whole number in a Variant comes back as the 32-bit kind it was written from, not as a
    // double or a wider integer.
    EXPECT_EQ(back->any.kind(), rtl::Variant::Kind::Int32);
    EXPECT_FALSE(back->optText.HasValue());
    EXPECT_EQ(back->optCount.Value(), 3);
}

TEST_F(JsonBinding, MissingUnknownAndDuplicateKeys) {
    // An empty document leaves a new object as its class made it, so enabled is true and label is
    // "none" rather than false and empty.
    const auto empty = Read<TJsonTestDoc>("{}");
    EXPECT_TRUE(empty->enabled);
    EXPECT_EQ(empty->label, u"none");
    EXPECT_EQ(empty->head, nullptr);
    EXPECT_EQ(empty->stages.Count(), 0);

    // Keys match exactly: other letter case, the field name and unknown keys are ignored.
    const auto other = Read<TJsonTestDoc>(R"({"Caption":"x","FCaption":"y","funit":"z","zzz":[1,{"a":2}],"Label":"q"})");
    // Caption and Label differ from the real keys only in their first letter, and FCaption and
    // funit are field names. The unknown zzz holds a nested array and object, which must be
    // skipped as a whole.
    EXPECT_EQ(other->FCaption, u"");
    EXPECT_EQ(other->funit, u"");
    EXPECT_EQ(other->label, u"none");

    // The first of two equal keys wins, as a lookup in the document finds it.
    const auto twice = Read<TJsonTestDoc>(R"({"caption":"first","unit":"u","caption":"second","stages":[{"stageID":1}],"stages":[]})");
    // A later equal key neither overwrites nor merges: the second caption is ignored, and the
    // empty second stages does not clear the item read before. unit, which stands between them, is
    // still read.
    EXPECT_EQ(twice->FCaption, u"first");
    EXPECT_EQ(twice->funit, u"u");
    EXPECT_EQ(twice->stages.Count(), 1);
}

TEST_F(JsonBinding, NullMembers) {
    // The object is filled first, because on a new one a null that clears a member would look the
    // same as a null that is ignored.
    TJsonTestDoc doc;
    doc.head = Item("{H}", 1);
    doc.stages.Add(Item("{A}", 1).release());
    doc.tags.Add(QStringLiteral("t"));
    doc.FCaption = QStringLiteral("kept");
    doc.enabled = false;
    const auto document = Parse(u"{\"head\":null,\"stages\":null,\"tags\":null,\"caption\":null,\"enabled\":null}");
    JsonToObject(*document, &doc);
    // Null has a meaning that depends on the member: a nested object is dropped and a list is
    // emptied, while plain values such as caption and enabled have no null state and stay.
    EXPECT_EQ(doc.head, nullptr);
    EXPECT_EQ(doc.stages.Count(), 0);
    EXPECT_EQ(doc.tags.Count(), 0);
    EXPECT_EQ(doc.FCaption, u"kept");  // null leaves a value as it is
    EXPECT_FALSE(doc.enabled);

    TJsonTestValues v;
    v.optCount = 5;
    v.any = rtl::Variant(QStringLiteral("x"));
    JsonToObject(*Parse(u"{\"optCount\":null,\"any\":null}"), &v);
    // An optional and a Variant can be null themselves, so here null replaces the 5 and the "x"
    // instead of leaving them.
    EXPECT_FALSE(v.optCount.HasValue());
    EXPECT_TRUE(v.any.IsNull());
}

// Reading into an object that holds nested objects and lists replaces them; the
// replaced ones are freed by their owner (the sanitizer build checks the frees).
TEST_F(JsonBinding, ReadingIntoAFilledObjectReplacesNestedObjectsAndLists) {
    TJsonTestDoc doc;
    doc.head = Item("{OLD}", 1);
    doc.stages.Add(Item("{OLD1}", 1).release());
    doc.stages.Add(Item("{OLD2}", 2).release());
    doc.counts.Add(1);
    JsonToObject(*Parse(u"{\"head\":{\"id\":\"{NEW}\"},\"stages\":[{\"stageID\":3}],\"counts\":[4,5]}"), &doc);
    ASSERT_NE(doc.head, nullptr);
    EXPECT_EQ(doc.head->id, u"{NEW}");
    EXPECT_EQ(doc.head->stageID, 0);  // a new object: fields not in the document keep the class's defaults
    ASSERT_EQ(doc.stages.Count(), 1);
    EXPECT_EQ(doc.stages[0]->stageID, 3);
    // The new values replace the old list instead of being added to it; appending would give 1, 4,
    // 5.
    EXPECT_EQ(doc.counts.Items(), (std::vector<int32_t>{4, 5}));
}

TEST_F(JsonBinding, NumberAndDateForms) {
    const auto v = Read<TJsonTestValues>(
        R"({"count":7.0,"big":-9223372036854775808,"color":4294967295,"ratio":1e-400,"price":0.00005,)"
        R"("stamp":"2023-01-02T03:04:05+02:00","day":"2024-02-29","optCount":1E3,"any":1.5,"blob":[]})");
    // What counts is the value and not the spelling: 7.0 is whole, so it fits an integer, and so
    // does 1E3 in optCount below.
    EXPECT_EQ(v->count, 7);
    // The digits without their sign, 9223372036854775808, are one more than the greatest int64, so
    // the sign has to be taken into account before the range is checked.
    EXPECT_EQ(v->big, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(v->color, 4294967295u);
    // A number too small for a double becomes zero, whereas one too large, such as 1e400, is an
    // error in MismatchesRaiseConversionErrors.
    EXPECT_EQ(v->ratio, 0.0);
    // 0.00005 is half of the smallest unit, and here the half is rounded up to one ten-thousandth.
    EXPECT_EQ(v->price.Scaled, 1);  // rounded to four decimals
    // The offset is taken off to get UTC: 03:04:05 at +02:00 is 01:04:05Z. The date alone in the
    // next check reads as midnight.
    EXPECT_EQ(rtl::DateTimeToIso(v->stamp), u"2023-01-02T01:04:05.000Z");
    EXPECT_EQ(rtl::DateTimeToIso(v->day), u"2024-02-29T00:00:00.000Z");
    EXPECT_EQ(v->optCount.Value(), 1000);
    EXPECT_EQ(v->any.AsDouble(), 1.5);
    EXPECT_TRUE(v->blob.isEmpty());
    // Enumeration names as written, else ignoring case as the run-time type information compares them.
    EXPECT_EQ(Read<TJsonTestValues>(R"({"state":"JTSSECOND"})")->state, TJsonTestState::jtsSecond);
}

// Number members take number text in the invariant format as well, under the rules
// of JSON numbers; any other text is a mismatch.
TEST_F(JsonBinding, NumberTextReadsIntoNumberMembers) {
    struct Case {
        const char* text;
        bool number;             // reads into a Double member
        double ratio;            // as it reads there
        const char* countError;  // reading into an Integer member: null when it reads, else the message
        int64_t count;
    };
    // Shared by the rows whose text is no number at all. Text that is a number but does not fit
    // gets a message quoting it instead, as with "7.5" and "3000000000".
    const char* noNumber = "at count: a number (Integer) expected, found a string";
    const Case cases[] = {
        {"7.5", true, 7.5, "at count: \"7.5\" is not a whole number (Integer)", 0},
        {"1E3", true, 1000.0, nullptr, 1000},
        {"7", true, 7.0, nullptr, 7},
        {" -12 ", true, -12.0, nullptr, -12},
        {"0", true, 0.0, nullptr, 0},
        {"3000000000", true, 3e9, "at count: \"3000000000\" is out of the range of Integer", 0},
        {"", false, 0, noNumber, 0},
        {"abc", false, 0, noNumber, 0},
        {"1,5", false, 0, noNumber, 0},
        {"0x10", false, 0, noNumber, 0},
        {"NAN", false, 0, noNumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // arg fills each %1 with the same text, so one row tries a plain float, a currency and an
        // optional float together. The row values need at most one decimal, so the currency's four
        // decimals hold them exactly.
        const QString ratioDoc = QStringLiteral("{\"ratio\":\"%1\",\"price\":\"%1\",\"optRatio\":\"%1\"}").arg(text);
        if (c.number) {
            const auto v = Read<TJsonTestValues>(ratioDoc.toUtf8().constData());
            EXPECT_EQ(v->ratio, c.ratio);
            EXPECT_EQ(v->price.ToDouble(), c.ratio);
            EXPECT_EQ(v->optRatio.Value(), c.ratio);
        } else {
            try {
                Read<TJsonTestValues>(ratioDoc.toUtf8().constData());
                ADD_FAILURE() << "no error";
            } catch (const EConversionError& e) {
                // ratio stands first in the document and is the member the error names, though
                // price and optRatio hold the same bad text.
                EXPECT_TRUE(e.Message().contains(u"at ratio: a number (Double) expected, found a string")) << e.what();
            }
        }
        const QString countDoc = QStringLiteral("{\"count\":\"%1\",\"big\":\"%1\"}").arg(text);
        if (!c.countError) {
            const auto v = Read<TJsonTestValues>(countDoc.toUtf8().constData());
            EXPECT_EQ(v->count, c.count);
            // big takes the same text as count. Rows that overflow only the 32-bit member, like
            // 3000000000, never get here because count fails.
            EXPECT_EQ(v->big, c.count);
            continue;
        }
        try {
            Read<TJsonTestValues>(countDoc.toUtf8().constData());
            ADD_FAILURE() << "no error";
        } catch (const EConversionError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.countError))) << e.what();
        }
    }
    // Digits alone are read exactly, beyond the precision of a double.
    EXPECT_EQ(Read<TJsonTestValues>(R"({"big":"-9223372036854775807"})")->big, -9223372036854775807);
    // A Variant member keeps the text as text.
    EXPECT_EQ(Read<TJsonTestValues>(R"({"any":"7.5"})")->any, rtl::Variant(QStringLiteral("7.5")));
}

// A document that does not fit the model raises the conversion error, naming
// the member; nothing is returned (and nothing leaks).
TEST_F(JsonBinding, MismatchesRaiseConversionErrors) {
    // The message is a part of the error text: the path of the member, then what was expected and
    // what was found.
    struct Case {
        const char* text;
        const char* message;
    } values[] = {
        {R"({"count":"seven"})", "at count: a number (Integer) expected, found a string"},
        {R"({"count":1.5})", "at count: 1.5 is not a whole number (Integer)"},
        {R"({"count":3000000000})", "at count: 3000000000 is out of the range of Integer"},
        {R"({"count":1e30})", "at count: 1e30 is out of the range of Integer"},
        {R"({"count":true})", "at count: a number (Integer) expected, found a Boolean"},
        {R"({"color":-1})", "at color: -1 is out of the range of Cardinal"},
        {R"({"big":9223372036854775808})", "at big: 9223372036854775808 is out of the range of Int64"},
        {R"({"ratio":1e400})", "at ratio: 1e400 is out of the range of Double"},
        {R"({"ratio":"1,5"})", "at ratio: a number (Double) expected, found a string"},
        {R"({"price":1e300})", "at price: "},
        {R"({"flag":"true"})", "at flag: true or false expected, found a string"},
        {R"({"flag":1})", "at flag: true or false expected, found the number 1"},
        {R"({"stamp":"yesterday"})", "at stamp: \"yesterday\" is not a date-time in the ISO 8601 form"},
        {R"({"stamp":45000.5})", "at stamp: a string (TDateTime) expected, found the number 45000.5"},
        {R"({"state":"jtsFourth"})", "at state: \"jtsFourth\" is no value of TJsonTestState"},
        {R"({"state":1})", "at state: a string (TJsonTestState) expected, found the number 1"},
        {R"({"key":"not-a-guid"})", "at key: \"not-a-guid\" is not a GUID"},
        {R"({"letter":"ab"})", "at letter: a string of one character expected"},
        {R"({"blob":[1,256]})", "at blob[1]: 256 is out of the range of TBytes"},
        {R"({"blob":"AAE="})", "at blob: an array of bytes expected, found a string"},
        {R"({"any":{}})", "at any: a string, number, Boolean or null (Variant) expected, found an object"},
        {R"({"text":5})", "at text: a string (string) expected, found the number 5"},
        {R"({"optCount":"x"})", "at optCount: a number (Integer) expected, found a string"},
    };
    for (const auto& c : values) {
        SCOPED_TRACE(c.text);
        try {
            Read<TJsonTestValues>(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EConversionError& e) {
            // The blank after "failed" matters: each row here fails in a member, so a path must
            // follow. The documents further down include some that are wrong at the top and read
            // "failed:" instead.
            EXPECT_TRUE(e.Message().startsWith(u"JSON conversion of TJsonTestValues failed ")) << e.what();
            EXPECT_TRUE(e.Message().contains(U8(c.message))) << e.what();
        }
    }
    // The paths grow with the nesting, as in stages[1].stageID. In several rows a good element
    // comes before the bad one, so objects already built must be released when the error leaves
    // the reader.
    Case docs[] = {
        {R"({"stages":{}})", "at stages: an array expected, found an object"},
        {R"({"stages":[1]})", "at stages[0]: an object expected, found the number 1"},
        {R"({"stages":[{"id":"a"},{"stageID":"x"}]})", "at stages[1].stageID: a number (Integer) expected"},
        {R"({"head":[]})", "at head: an object expected, found an array"},
        {R"({"head":{"lastChanged":"2023-13-01T00:00:00.000Z"}})", "at head.lastChanged: \"2023-13-01"},
        {R"({"tags":["a",null]})", "at tags[1]: a string (string) expected, found null"},
        {R"({"counts":[1,2.5]})", "at counts[1]: 2.5 is not a whole number"},
        {R"({"states":["jtsFirst","nope"]})", "at states[1]: \"nope\" is no value of TJsonTestState"},
        {R"([])", "failed: an object expected, found an array"},
        {R"("text")", "failed: an object expected, found a string"},
    };
    for (const auto& c : docs) {
        SCOPED_TRACE(c.text);
        try {
            Read<TJsonTestDoc>(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EConversionError& e) {
            EXPECT_TRUE(e.Message().startsWith(u"JSON conversion of TJsonTestDoc failed")) << e.what();
            EXPECT_TRUE(e.Message().contains(U8(c.message))) << e.what();
        }
    }
}

// Empty stored text means no document; the caller decides what that gives.
TEST_F(JsonBinding, TextThatHoldsNoDocument) {
    for (const char* text : {"", "   ", "\r\n\t", "null", " null\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Read<TJsonTestDoc>(text), nullptr);
    }
    // These are no valid JSON, so the parser raises its own error; the literal null counts only in
    // lower case. The next group parses well and fails in the binding, because its top value is
    // not an object.
    for (const char* text : {"NULL", "Null", "{", "{\"caption\":\"x\",}", "nul", "{} {}"})
        EXPECT_THROW(Read<TJsonTestDoc>(text), EJsonParseError) << text;
    for (const char* text : {"[]", "0", "\"\"", "true"})
        EXPECT_THROW(Read<TJsonTestDoc>(text), EConversionError) << text;
}

// A list of references does not own its objects: it is written, but filling it
// from JSON would leave the objects without an owner.
TEST_F(JsonBinding, ReferenceListsAreWrittenButNotFilled) {
    // Declared before refs, so the items outlive the list that merely points at them.
    auto a = Item("{A}", 1);
    auto b = Item("{B}", 2);
    TJsonTestRefs refs;
    refs.name = QStringLiteral("r");
    refs.items.Add(a.get());
    refs.items.Add(b.get());
    EXPECT_EQ(ObjectToJsonString(&refs),
              U8(R"({"name":"r","items":[{"id":"{A}","stageID":1,"lastChanged":"2024-05-06T07:08:09.010Z"},)"
                 R"({"id":"{B}","stageID":2,"lastChanged":"2024-05-06T07:08:09.010Z"}]})"));
    // An empty array or null creates no objects, so nothing would lack an owner and the reference
    // list is accepted; a single element is enough to raise the error.
    EXPECT_EQ(Read<TJsonTestRefs>(R"({"name":"n","items":[]})")->name, u"n");
    EXPECT_EQ(Read<TJsonTestRefs>(R"({"items":null})")->items.Count(), 0);
    try {
        Read<TJsonTestRefs>(R"({"items":[{"id":"{A}"}]})");
        FAIL() << "no error";
    } catch (const EConversionError& e) {
        EXPECT_TRUE(e.Message().contains(u"at items: TList<JsonTest.Models.TJsonTestItem> holds objects it does not own"))
            << e.what();
    }
}

TEST_F(JsonBinding, ClassesThatCannotBeCreated) {
    // With null nothing has to be created, so a member of a class that cannot be created still
    // reads. Only a real object in its place fails.
    EXPECT_EQ(Read<TJsonTestHolder>(R"({"part":null,"note":"n"})")->part, nullptr);
    try {
        Read<TJsonTestHolder>(R"({"note":"n","part":{"name":"x"}})");
        FAIL() << "no error";
    } catch (const EConversionError& e) {
        EXPECT_TRUE(e.Message().contains(u"at part: TJsonTestAbstract cannot be created")) << e.what();
    }
    // The document itself is valid, so the error can only come from the missing class.
    const std::unique_ptr<Node> empty = Parse(u"{}");
    EXPECT_THROW(JsonToNewObject(*empty, nullptr), EConversionError);
    EXPECT_THROW(RegisteredClass(typeid(EConversionError)), EConversionError);
}

TEST_F(JsonBinding, ExpressionTree) {
    // The members stand in the order the writer uses, so the same text can be compared after the
    // round trip. The model nests through itself, expression to operand to expression, until a
    // null ends it.
    const char* text =
        R"({"_operator":"+","_operand1":{"_type":"literal","_literal":"1","_expression":null},)"
        R"("_operand2":{"_type":"expression","_literal":"","_expression":{"_operator":"neg",)"
        R"("_operand1":{"_type":"variable","_literal":"","_expression":null},"_operand2":null,)"
        R"("resultStoragePropertyName":""}},"resultStoragePropertyName":"Total"})";
    const auto tree = Read<TJsonTestExpression>(text);
    ASSERT_NE(tree->_operand2, nullptr);
    ASSERT_NE(tree->_operand2->_expression, nullptr);
    EXPECT_EQ(tree->_operand2->_expression->_operator, u"neg");
    EXPECT_EQ(ObjectToJsonString(tree.get()), U8(text));
    // A document nested deeper than the parser allows fails cleanly.
    QString deep;
    // Each pass opens two objects, so 600 passes give 1200 levels, far over the limit of 512. The
    // second loop closes them all again, which leaves depth as the only reason to refuse the text.
    for (int i = 0; i < 600; ++i) deep += QStringLiteral("{\"_operand1\":{\"_expression\":");
    deep += QStringLiteral("{}");
    for (int i = 0; i < 600; ++i) deep += QStringLiteral("}}");
    EXPECT_THROW(JsonToObject<TJsonTestExpression>(deep), EJsonParseError);
}

// Report server threads and the main thread convert at the same time.
TEST_F(JsonBinding, ConcurrentConversions) {
    std::vector<testsupport::TestThread> threads;
    // The four threads count into one variable, so it has to be atomic. They record failures here,
    // and the check is made on the main thread.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back("a converting thread", [&failures] {
            for (int i = 0; i < 50; ++i) {
                for (const meta::ClassInfo* cls : jsontest::JsonModelClasses(u"JsonTest.Models.")) {
                    if (!jsontest::RoundTrip(cls, 2).Ok()) ++failures;
                }
            }
        });
    }
    // The threads hold a reference to failures, so each is joined before the count is read and
    // before the variable goes out of scope.
    for (auto& thread : threads) thread.Join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
