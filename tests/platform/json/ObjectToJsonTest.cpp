// Object-to-JSON conversion with the policy for numbers that are not finite.
// The walks below report members the way the marshaller reports a model
// object's fields.

#include "platform/json/JsonWriter.h"
#include "platform/json/ObjectToJson.h"
#include "tests/platform/json/support/JsonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace json;
using enum json::TNonFiniteNumberPolicy;

namespace {

// The walk captures the value by copy, so it can run after this function has returned.
ObjectWalk OneFloat(double value) {
    return [value](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("v"));
        c.OnFloat(value);
        c.OnEndObject();
    };
}

}  // namespace

TEST(TTAVOJson, NumbersUnderEachPolicy) {
    // The two expected texts differ only in the rows for NaN and the infinities. The others fix
    // the number format: a whole double keeps its .0, and 1e15 and 5e-6 take the exponent form
    // with a capital E.
    struct Case {
        double value;
        const char* asNull;
        const char* as999999;
    } cases[] = {
        {NaN, R"({"v":null})", R"({"v":999999999})"},
        {Inf, R"({"v":null})", R"({"v":999999999})"},
        {-Inf, R"({"v":null})", R"({"v":999999999})"},
        {2.0, R"({"v":2.0})", R"({"v":2.0})"},
        {0.1, R"({"v":0.1})", R"({"v":0.1})"},
        {-3.0, R"({"v":-3.0})", R"({"v":-3.0})"},
        {1e15, R"({"v":1E15})", R"({"v":1E15})"},
        {5e-6, R"({"v":5E-6})", R"({"v":5E-6})"},
        {12.75, R"({"v":12.75})", R"({"v":12.75})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as999999);
        EXPECT_EQ(TObjectToJson::ObjectToJsonString(OneFloat(c.value), AsNull), QLatin1String(c.asNull));
        EXPECT_EQ(TObjectToJson::ObjectToJsonString(OneFloat(c.value), As999999999), QLatin1String(c.as999999));
    }
    // Integers take another path than doubles: 7 must come out without .0. The lowest int64 is
    // written as a subtraction because 9223372036854775808 without its sign doesn't fit the type.
    auto integer = [](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("n"));
        c.OnInteger(7);
        c.OnFieldName(QStringLiteral("big"));
        c.OnInteger(-9223372036854775807 - 1);
        c.OnEndObject();
    };
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(integer, As999999999), u"{\"n\":7,\"big\":-9223372036854775808}");
}

// Only a finite JSON number text is written as a number; any other text takes
// the policy, so the output is always valid JSON.
TEST(TTAVOJson, OnNumberAcceptsFiniteNumberTextsOnly) {
    // A kept text is passed through unchanged, not reformatted: 1e-400 is too small for a double
    // and would read as zero, yet it is finite and keeps its spelling.
    const char* kept[] = {"0", "-0", "7", "2.0", "1E15", "1e-400", "-12.5e+3"};
    // Most of these break the JSON number grammar, by a leading plus, a missing digit beside the
    // point, a comma or a space. 1e999 obeys it but overflows a double to infinity, so the grammar
    // alone would not be enough of a test.
    const char* replaced[] = {"NAN", "INF", "-INF", "", "+5", ".5", "5.", "1e999", "0x10", "1,5", " 1"};
    for (const char* text : kept) {
        SCOPED_TRACE(text);
        // The converter is driven directly here, without a walk; a number outside any container is
        // a complete result.
        TNonFiniteNumberConverter converter(AsNull);
        converter.OnNumber(QLatin1String(text));
        EXPECT_EQ(ToJson(*converter.TakeResult()), QLatin1String(text));
    }
    for (const char* text : replaced) {
        SCOPED_TRACE(text);
        // The policy is given at construction, so each text needs one converter per policy.
        TNonFiniteNumberConverter asNull(AsNull);
        asNull.OnNumber(QLatin1String(text));
        EXPECT_EQ(ToJson(*asNull.TakeResult()), u"null");
        TNonFiniteNumberConverter as999(As999999999);
        as999.OnNumber(QLatin1String(text));
        EXPECT_EQ(ToJson(*as999.TakeResult()), u"999999999");
    }
}

// Holds one walk for two tests: one checks what the cleaning options remove, the other compares
// the text forms with the tree over the same events.
class TTAVOJsonIgnoreEmpty : public ::testing::Test {
protected:
    // {"a":"","b":NaN,"c":[],"d":{"e":"","f":[],"g":"x"},"h":[[],{"i":"","j":[]},""],"k":0,"l":false,"m":"y"}
    static void Walk(Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("a"));
        c.OnString(QString());
        c.OnFieldName(QStringLiteral("b"));
        // A number that is not finite becomes null or 999999999, neither of which the cleaning
        // options remove.
        c.OnFloat(NaN);
        c.OnFieldName(QStringLiteral("c"));
        c.OnStartArray();
        c.OnEndArray();
        // This object keeps g when e and f go, which shows that cleaning reaches nested objects.
        c.OnFieldName(QStringLiteral("d"));
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("e"));
        c.OnString(QString());
        c.OnFieldName(QStringLiteral("f"));
        c.OnStartArray();
        c.OnEndArray();
        c.OnFieldName(QStringLiteral("g"));
        c.OnString(QStringLiteral("x"));
        c.OnEndObject();
        c.OnFieldName(QStringLiteral("h"));
        // The array mixes the cases that differ: an empty array and an empty string as direct
        // elements, which stay, and between them an object whose own empty members go.
        c.OnStartArray();
        c.OnStartArray();
        c.OnEndArray();
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("i"));
        c.OnString(QString());
        c.OnFieldName(QStringLiteral("j"));
        c.OnStartArray();
        c.OnEndArray();
        c.OnEndObject();
        c.OnString(QString());
        c.OnEndArray();
        c.OnFieldName(QStringLiteral("k"));
        // Zero and false are values, not emptiness, and must survive both options.
        c.OnInteger(0);
        c.OnFieldName(QStringLiteral("l"));
        c.OnBoolean(false);
        c.OnFieldName(QStringLiteral("m"));
        c.OnString(QStringLiteral("y"));
        c.OnEndObject();
    }
};

TEST_F(TTAVOJsonIgnoreEmpty, RemovesEmptyStringsAndArraysOfObjects) {
    struct Case {
        // Traced through the last row: a and c go, d shrinks to its g, and h keeps three elements,
        // because removing one would shift the others. Its middle object loses i and j and stays
        // as {}, since an object that has become empty is not removed itself.
        TJsonOptions options;
        const char* expected;
    } cases[] = {
        {{}, R"({"a":"","b":null,"c":[],"d":{"e":"","f":[],"g":"x"},"h":[[],{"i":"","j":[]},""],"k":0,"l":false,"m":"y"})"},
        {{joIgnoreEmptyStrings}, R"({"b":null,"c":[],"d":{"f":[],"g":"x"},"h":[[],{"j":[]},""],"k":0,"l":false,"m":"y"})"},
        {{joIgnoreEmptyArrays}, R"({"a":"","b":null,"d":{"e":"","g":"x"},"h":[[],{"i":""},""],"k":0,"l":false,"m":"y"})"},
        {{joIgnoreEmptyStrings, joIgnoreEmptyArrays}, R"({"b":null,"d":{"g":"x"},"h":[[],{},""],"k":0,"l":false,"m":"y"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(TObjectToJson::ObjectToJsonString(Walk, AsNull, c.options), QLatin1String(c.expected));
    }
}

TEST(TTAVOJson, ResultsOtherThanObjects) {
    // An object that is empty from the start stays {} under both options.
    auto empty = [](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnEndObject();
    };
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(empty, As999999999), u"{}");
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(empty, AsNull, {joIgnoreEmptyStrings, joIgnoreEmptyArrays}), u"{}");
    // Cleaning applies to an object result only.
    auto emptyStrings = [](Converter& c, const MarshalSettings&) {
        c.OnStartArray();
        c.OnString(QString());
        c.OnStartArray();
        c.OnEndArray();
        c.OnEndArray();
    };
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(emptyStrings, AsNull, {joIgnoreEmptyStrings, joIgnoreEmptyArrays}),
              u"[\"\",[]]");
    // A walk that reports no event is not an error: the result is null, unlike a walk that leaves
    // a container open.
    auto nothing = [](Converter&, const MarshalSettings&) {};
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(nothing, AsNull), u"null");
    auto value = TObjectToJson::ObjectToJsonValue(OneFloat(2.0), {}, AsNull);
    // The returned root has no parent, so the caller holds a tree of its own.
    EXPECT_EQ(value->Parent(), nullptr);
    EXPECT_EQ(value->AsObject()->Find(u"v")->AsNumber()->Text(), u"2.0");
}

// A JSON value held by the model is written as that JSON; the model keeps its own.
TEST(TTAVOJson, NestedJsonValuesAreCopied) {
    // This object lives on the stack, so the converter must not adopt it: a tree that owned it
    // would delete it on the way out.
    Object held;
    held.Add(QStringLiteral("x"), std::make_unique<Number>(int64_t(1)));
    auto walk = [&held](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("raw"));
        c.OnJsonValue(held);
        c.OnEndObject();
    };
    EXPECT_EQ(TObjectToJson::ObjectToJsonString(walk, AsNull), u"{\"raw\":{\"x\":1}}");
    // Still one pair, so the member was not moved out of the model's object either.
    EXPECT_EQ(held.Count(), 1);
}

TEST(TTAVOJson, OptionsReachTheMarshaller) {
    // The first row gives the defaults for no options at all. Rows with several options of one
    // group show which wins: Unix before Mongo before Parse for dates, and Lower before Upper
    // before Preserve before Camel for names.
    struct Case {
        TJsonOptions options;
        bool utc;
        DateFormat dates;
        BytesFormat bytes;
        IdentCase identCase;
    } cases[] = {
        {{}, false, DateFormat::ISO8601, BytesFormat::Array, IdentCase::Camel},
        {{joDateIsUTC, joDateFormatISO8601, joBytesFormatArray, joIndentCaseCamel}, true, DateFormat::ISO8601,
         BytesFormat::Array, IdentCase::Camel},
        {{joDateFormatUnix, joDateFormatMongo, joDateFormatParse}, false, DateFormat::Unix, BytesFormat::Array,
         IdentCase::Camel},
        {{joDateFormatMongo, joDateFormatParse, joIndentCaseUpper, joIndentCasePreserve}, false, DateFormat::Mongo,
         BytesFormat::Array, IdentCase::Upper},
        {{joDateFormatParse, joBytesFormatBase64, joIndentCaseLower, joIndentCaseUpper}, false, DateFormat::Parse,
         BytesFormat::Base64, IdentCase::Lower},
        {{joIndentCasePreserve, joIndentCaseCamel}, false, DateFormat::ISO8601, BytesFormat::Array,
         IdentCase::Preserve},
    };
    for (const auto& c : cases) {
        // The walk copies the settings out through this reference, since it is the only place that
        // gets to see them; the converted value itself is of no interest.
        MarshalSettings seen;
        auto walk = [&seen](Converter& conv, const MarshalSettings& settings) {
            seen = settings;
            conv.OnNull();
        };
        TObjectToJson::ObjectToJsonValue(walk, c.options, AsNull);
        EXPECT_EQ(seen.DateIsUTC, c.utc);
        EXPECT_EQ(seen.Dates, c.dates);
        EXPECT_EQ(seen.Bytes, c.bytes);
        EXPECT_EQ(seen.Case, c.identCase);
    }
}

TEST(TTAVOJson, EventsOutOfOrderAreRefused) {
    // Inside an object a value needs a name first.
    auto valueWithoutName = [](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnInteger(1);
    };
    EXPECT_THROW(TObjectToJson::ObjectToJsonString(valueWithoutName, AsNull), EJsonException);
    // The end event must match the innermost open container, here an array.
    auto unbalanced = [](Converter& c, const MarshalSettings&) {
        c.OnStartArray();
        c.OnEndObject();
    };
    EXPECT_THROW(TObjectToJson::ObjectToJsonString(unbalanced, AsNull), EJsonException);
    // No single event is wrong here; the missing end can only be noticed once the walk has
    // returned.
    auto unfinished = [](Converter& c, const MarshalSettings&) { c.OnStartObject(); };
    EXPECT_THROW(TObjectToJson::ObjectToJsonString(unfinished, AsNull), EJsonException);
    // Outside a container one value is the whole document, so the second has no place to go.
    auto twoRoots = [](Converter& c, const MarshalSettings&) {
        c.OnNull();
        c.OnNull();
    };
    EXPECT_THROW(TObjectToJson::ObjectToJsonString(twoRoots, AsNull), EJsonException);
    // A name still waiting for its value blocks the end of the object.
    auto nameWithoutValue = [](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("a"));
        c.OnEndObject();
    };
    EXPECT_THROW(TObjectToJson::ObjectToJsonString(nameWithoutValue, AsNull), EJsonException);
}

// The UTF-8 and UTF-16 forms are written without the tree: the tree's text, byte for
// byte, for every kind of event, both policies and any room reserved beforehand (none,
// too little, more than enough); with the cleaning options it is the tree's text.
TEST_F(TTAVOJsonIgnoreEmpty, TheTextFormsAreTheTreesTextWithoutTheTree) {
    // The held value contains a string that is not ASCII, so text copied from a JSON node passes
    // through both encodings too.
    Object held;
    held.Add(QStringLiteral("x"), std::make_unique<Number>(int64_t(1)));
    held.Add(QStringLiteral("s"), std::make_unique<String>(QStringLiteral("ü")));
    auto everything = [&held](Converter& c, const MarshalSettings&) {
        c.OnStartObject();
        // Names need the same escaping as strings, hence the quotes and the umlaut in one.
        c.OnFieldName(QStringLiteral("text \"ü\""));
        // The 0xD800 is followed by a space and so stays a lone surrogate, while the light bulb is
        // a proper pair.
        c.OnString(QStringLiteral("Röhre 💡\n\t\\ ") + QChar(0xD800) + QStringLiteral(" / \x01"));
        // Plain ASCII runs of one and more blocks of eight units, ended by each kind of
        // unit that needs more than a copy, at and past the blocks' edges.
        c.OnFieldName(QStringLiteral("runs"));
        c.OnStartArray();
        // The position of the special unit matters. The backslash stands at index 8, the first
        // unit of the second block; the é at index 9, just past it; U+0080 at index 7, the last
        // unit of the first block; and \x1f at index 16, right after two full blocks. The texts of
        // 8 and 16 units end exactly on an edge, and the empty one has no block at all.
        const std::vector<QString> runs = {
            QString(),
            QStringLiteral("exactly8"),
            QStringLiteral("sixteen units ok"),
            QStringLiteral("plain ASCII for a while, then \"quoted\""),
            QStringLiteral("eight ch\\ and a backslash"),
            QStringLiteral("nine char\u00e9"),
            QStringLiteral("0123456789abcdef\x1f"),
            QStringLiteral("abcdefg\u0080h"),
            QStringLiteral("~\x7f~\x7f~\x7f~\x7f~\x7f"),
            QStringLiteral("abcdefgh") + QChar(0xD83D) + QChar(0xDCA1),
            QStringLiteral("abcdefghijklmnop") + QChar(0xDC00) + QStringLiteral("tail of it"),
        };
        for (const QString& run : runs) c.OnString(run);
        c.OnEndArray();
        c.OnFieldName(QStringLiteral("numbers"));
        c.OnStartArray();
        // The first three values take the policy. The rest reach the ends of the double's range:
        // 1e-320 lies below the smallest normal number, and the last is the largest finite one.
        for (double value : {NaN, Inf, -Inf, 0.0, -0.0, 2.0, 0.1, 1e15, 5e-6, 12.345678901234567, 1e-320, -1e301,
                             1.7976931348623157e308})
            c.OnFloat(value);
        c.OnInteger(-9223372036854775807 - 1);
        // These two take the policy by way of their text instead of a double.
        c.OnNumber(QStringLiteral("1e999"));
        c.OnNumber(QStringLiteral("NAN"));
        c.OnEndArray();
        c.OnFieldName(QStringLiteral("empty"));
        c.OnStartObject();
        c.OnEndObject();
        c.OnFieldName(QStringLiteral("nested"));
        // Empty and filled containers stand side by side here, so a comma is due right after a
        // closing bracket and a closing brace.
        c.OnStartArray();
        c.OnStartArray();
        c.OnEndArray();
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("b"));
        c.OnBoolean(true);
        c.OnFieldName(QStringLiteral("n"));
        c.OnNull();
        c.OnEndObject();
        c.OnBoolean(false);
        c.OnEndArray();
        c.OnFieldName(QStringLiteral("raw"));
        c.OnJsonValue(held);
        c.OnEndObject();
    };
    auto nothing = [](Converter&, const MarshalSettings&) {};
    auto lone = [](Converter& c, const MarshalSettings&) { c.OnString(QStringLiteral("alone")); };
    const std::vector<std::pair<const char*, ObjectWalk>> walks = {
        {"everything", everything}, {"nothing", nothing}, {"a string alone", lone},
        {"walk with empty members", Walk}};
    // With a cleaning option the text forms must match the cleaned tree, not the raw events.
    const std::vector<TJsonOptions> options = {DefaultObjectToJsonOptions(), {joIgnoreEmptyStrings},
                                               {joIgnoreEmptyStrings, joIgnoreEmptyArrays}};
    for (const auto& [name, walk] : walks) {
        for (const TNonFiniteNumberPolicy policy : {AsNull, As999999999}) {
            for (const TJsonOptions& option : options) {
                // The tree's text is the reference, made once for each walk, policy and option set
                // and then compared at every reserved size.
                const QString treeText = TObjectToJson::ObjectToJsonString(walk, policy, option);
                const QByteArray tree = treeText.toUtf8();
                // The third size is the exact length in UTF-8 bytes, where an error of one at the
                // end of the buffer would show. The UTF-16 form never needs more units than that,
                // because a character of one to three bytes is one unit and one of four bytes is
                // two.
                for (const qsizetype reserved : {qsizetype(0), qsizetype(3), tree.size(), qsizetype(1) << 16}) {
                    SCOPED_TRACE(std::string(name) + ", reserved " + std::to_string(reserved));
                    EXPECT_EQ(TObjectToJson::ObjectToJsonUtf8(walk, policy, reserved, option), tree);
                    EXPECT_EQ(TObjectToJson::ObjectToJsonText(walk, policy, reserved, option), treeText);
                }
            }
        }
    }
    // Without an object there is no walk to run, yet both forms must still give the text null.
    EXPECT_EQ(TObjectToJson::ObjectToJsonUtf8(static_cast<const rtl::TObject*>(nullptr), AsNull), QByteArray("null"));
    EXPECT_EQ(TObjectToJson::ObjectToJsonText(static_cast<const rtl::TObject*>(nullptr), AsNull, 0), QStringLiteral("null"));
}
