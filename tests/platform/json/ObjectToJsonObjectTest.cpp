// TObjectToJson over reflected objects: the binding's walk with the caller's options
// and the NaN policy (the test models of description/JsonTest.model).

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"
#include "platform/json/ObjectToJson.h"
#include "tests/platform/json/support/JsonTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests_json/JsonTest.h"
#include "tests_json/JsonTestRegistration.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace json;
using enum json::TNonFiniteNumberPolicy;

namespace {

// Besides the models, the fixture brings SetZone, which the date test needs to make local time
// differ from UTC.
class TTAVOJsonObjects : public ::testing::Test, protected testsupport::TimeZoneOverride {
protected:
    // GoogleTest runs this once before the suite's first test, not before each one.
    static void SetUpTestSuite() { RegisterJsonTestTypes(); }

    // One stage is filled while the other lists and the unit stay empty and head stays null, so
    // the tests see filled, empty and null members in one text. The six milliseconds make the
    // fraction .006 visible.
    static std::unique_ptr<TJsonTestDoc> SmallDoc() {
        auto doc = std::make_unique<TJsonTestDoc>();
        auto item = new TJsonTestItem();
        item->id = QStringLiteral("{A}");
        item->stageID = 2;
        item->lastChanged = rtl::EncodeDateTime(2023, 1, 2, 3, 4, 5, 6);
        doc->stages.Add(item);
        doc->FCaption = QStringLiteral("c");
        doc->IsMultiInstallerMode = true;
        return doc;
    }
};

// Numbers that are not finite take the policy wherever they are, in fields and
// in arrays; the plain conversion would leave the fields out.
TEST_F(TTAVOJsonObjects, NonFiniteNumbersTakeThePolicy) {
    // Three ways for a number to reach the converter: a plain field, an optional one and one held
    // in a Variant.
    TJsonTestValues v;
    v.ratio = NaN;
    v.optRatio = -Inf;
    v.any = rtl::Variant(Inf);
    const QString asNull = TObjectToJson::ObjectToJsonString(&v, AsNull);
    const QString as999 = TObjectToJson::ObjectToJsonString(&v, As999999999);
    EXPECT_TRUE(asNull.contains(u"\"ratio\":null,")) << asNull.toStdString();
    EXPECT_TRUE(asNull.contains(u"\"optRatio\":null,")) << asNull.toStdString();
    EXPECT_TRUE(asNull.contains(u"\"any\":null,")) << asNull.toStdString();
    // The comma in the searched text closes the number, so a longer one starting with the same
    // digits would not match.
    EXPECT_TRUE(as999.contains(u"\"ratio\":999999999,")) << as999.toStdString();
    EXPECT_TRUE(as999.contains(u"\"optRatio\":999999999,")) << as999.toStdString();
    EXPECT_TRUE(as999.contains(u"\"any\":999999999,")) << as999.toStdString();
    // The search is case-sensitive: it finds the key ratio but not optRatio, whose R is a capital.
    EXPECT_FALSE(ObjectToJsonString(&v).contains(u"ratio\":"));

    TJsonTestDoc doc;
    doc.ratios.Add(2.0);
    doc.ratios.Add(NaN);
    doc.ratios.Add(0.1);
    // The replacement keeps its place, so the array still has three elements and 0.1 stays at
    // index 2.
    EXPECT_TRUE(TObjectToJson::ObjectToJsonString(&doc, As999999999).contains(u"\"ratios\":[2.0,999999999,0.1]"));
    EXPECT_TRUE(TObjectToJson::ObjectToJsonString(&doc, AsNull).contains(u"\"ratios\":[2.0,null,0.1]"));

    // A date-time that is not finite has no number text: null.
    TJsonTestItem item;
    // The policy passed here is the one that writes 999999999, so the null can't be the policy's
    // doing.
    item.lastChanged = NaN;
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(&item, As999999999), U8(R"({"id":"","stageID":0,"lastChanged":null})"));
}

TEST_F(TTAVOJsonObjects, WritesLikeTheBindingByDefault) {
    const auto doc = SmallDoc();
    // The document holds finite numbers only, so the policy has nothing to replace and both
    // conversions must agree.
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(doc.get(), As999999999), ObjectToJsonString(doc.get()));
    // The cast gives nullptr a type and so names the overload for objects.
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(static_cast<const rtl::TObject*>(nullptr), AsNull), u"null");
    TJsonTestBase empty;
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(&empty, AsNull), U8(R"({"baseName":"","baseCount":0})"));
    const rtl::TObject withoutFields;
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(&withoutFields, As999999999), u"{}");
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(&withoutFields, AsNull, {joIgnoreEmptyStrings, joIgnoreEmptyArrays}),
              u"{}");
}

TEST_F(TTAVOJsonObjects, IgnoreEmptyOptions) {
    const auto doc = SmallDoc();
    // With its id emptied the stage loses that key although it sits inside an array. At the top
    // the empty unit and the four empty lists go too, while the null head stays: null counts as
    // neither an empty string nor an empty array.
    doc->stages[0]->id.clear();
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(doc.get(), AsNull,
                                            {joDateIsUTC, joIgnoreEmptyStrings, joIgnoreEmptyArrays}),
              U8(R"({"stages":[{"stageID":2,"lastChanged":"2023-01-02T03:04:05.006Z"}],"head":null,"caption":"c",)"
                 R"("IsMultiInstallerMode":true,"enabled":true,"label":"none"})"));
}

// Keys in the chosen case; a JSON name attribute is kept as written.
TEST_F(TTAVOJsonObjects, NameCases) {
    // The field FCaption shows the rule best: it becomes caption, CAPTION and Caption in turn. The
    // keys unit and IsMultiInstallerMode read the same in all three rows.
    const auto doc = SmallDoc();
    struct Case {
        TJsonOption option;
        const char* expected;
    } cases[] = {
        {joIndentCaseLower,
         R"({"stages":[{"id":"{A}","stageid":2}],"tags":[],"counts":[],"states":[],"ratios":[],"head":null,)"
         R"("caption":"c","unit":"","IsMultiInstallerMode":true,"enabled":true,"label":"none"})"},
        {joIndentCaseUpper,
         R"({"STAGES":[{"ID":"{A}","STAGEID":2}],"TAGS":[],"COUNTS":[],"STATES":[],"RATIOS":[],"HEAD":null,)"
         R"("CAPTION":"c","unit":"","IsMultiInstallerMode":true,"ENABLED":true,"LABEL":"none"})"},
        {joIndentCasePreserve,
         R"({"stages":[{"id":"{A}","stageID":2}],"tags":[],"counts":[],"states":[],"ratios":[],"head":null,)"
         R"("Caption":"c","unit":"","IsMultiInstallerMode":true,"enabled":true,"label":"none"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The date's key changes with the case as well, so the pattern below accepts any letters
        // for it and takes the comma before it along.
        QString text = TObjectToJson::ObjectToJsonString(doc.get(), AsNull, {joDateIsUTC, c.option});
        // leave the date out of the comparison
        text.remove(QRegularExpression(QStringLiteral(",\"[A-Za-z]+\":\"2023-01-02T03:04:05.006Z\"")));
        EXPECT_EQ(text, U8(c.expected));
    }
}

TEST_F(TTAVOJsonObjects, DateFormatsAndZone) {
    SetZone("America/New_York");
    TJsonTestItem item;
    item.lastChanged = rtl::EncodeDateTime(2023, 1, 2, 3, 4, 5, 6);  // 08:04:05.006 UTC in New York's winter
    // With joDateIsUTC the stored time counts as UTC already. Without it the time is local and
    // five hours are added: 03:04 becomes 08:04, and 1672628645 becomes 1672646645, which is 18000
    // seconds more. The Unix form drops the milliseconds, the Mongo form keeps them as the final
    // 006.
    struct Case {
        TJsonOptions options;
        const char* expected;
    } cases[] = {
        {DefaultObjectToJsonOptions(), R"("2023-01-02T03:04:05.006Z")"},
        {{joDateIsUTC}, R"("2023-01-02T03:04:05.006Z")"},
        {{}, R"("2023-01-02T08:04:05.006Z")"},
        {{joDateIsUTC, joDateFormatUnix}, "1672628645"},
        {{joDateFormatUnix}, "1672646645"},
        {{joDateIsUTC, joDateFormatMongo}, R"({"$date":1672628645006})"},
        {{joDateIsUTC, joDateFormatParse}, R"({"__type":"Date","iso":"2023-01-02T03:04:05.006Z"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The expected value goes in without quotes of its own, because it may be a string, a
        // number or an object.
        EXPECT_EQ(TObjectToJson::ObjectToJsonString(&item, AsNull, c.options),
                  QStringLiteral("{\"id\":\"\",\"stageID\":0,\"lastChanged\":%1}").arg(U8(c.expected)));
    }
}

TEST_F(TTAVOJsonObjects, BytesFormats) {
    TJsonTestValues v;
    // The length is given because the first byte is zero and would end a C string at once.
    v.blob = QByteArray("\x00\xff\x10", 3);
    const auto blob = [&v](TJsonOptions options) {
        // The tree must stay in a local: Find returns a pointer into it that ToJson still reads.
        const auto value = TObjectToJson::ObjectToJsonValue(&v, options, AsNull);
        return ToJson(*value->AsObject()->Find(u"blob"));
    };
    EXPECT_EQ(blob({joDateIsUTC}), u"[0,255,16]");
    EXPECT_EQ(blob({joDateIsUTC, joBytesFormatArray}), u"[0,255,16]");
    // The 24 bits of 00 FF 10 split into 0, 15, 60 and 16, which Base64 writes as A, P, 8 and Q.
    // Three bytes fill four characters, so there is no padding.
    EXPECT_EQ(blob({joDateIsUTC, joBytesFormatBase64}), u"\"AP8Q\"");
}

}  // namespace
