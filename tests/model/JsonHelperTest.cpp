// The JSONHelper names write exactly what the platform's object-to-JSON conversion
// writes: the policy values keep their ordinals and texts, and the default options
// are the platform's (dates as stored, ISO 8601).

#include "model/JsonHelper.h"
#include "platform/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Reports one float and the date settings the conversion hands to the walk.
json::ObjectWalk FloatAndDateSettings(double value) {
    return [value](json::Converter& c, const json::MarshalSettings& settings) {
        c.OnStartObject();
        c.OnFieldName(QStringLiteral("v"));
        c.OnFloat(value);
        c.OnFieldName(QStringLiteral("utc"));
        c.OnBoolean(settings.DateIsUTC);
        c.OnFieldName(QStringLiteral("iso"));
        c.OnBoolean(settings.Dates == json::DateFormat::ISO8601);
        c.OnEndObject();
    };
}

}  // namespace

TEST(JsonHelper, WritesWhatThePlatformConversionWrites) {
    static_assert(int(cmNull) == 0 && int(cm999999) == 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        TTAVOJsonConverterMethod method;
        const char* expected;
    } cases[] = {
        {nan, cmNull, R"({"v":null,"utc":true,"iso":true})"},
        {nan, cm999999, R"({"v":999999999,"utc":true,"iso":true})"},
        {-std::numeric_limits<double>::infinity(), cm999999, R"({"v":999999999,"utc":true,"iso":true})"},
        {2.0, cmNull, R"({"v":2.0,"utc":true,"iso":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const json::ObjectWalk walk = FloatAndDateSettings(c.value);
        EXPECT_EQ(TTAVOJson::ObjectToJsonString(walk, c.method), QLatin1String(c.expected));
        EXPECT_EQ(TTAVOJson::ObjectToJsonString(walk, c.method, DefaultTAVOJsonOptions()), QLatin1String(c.expected));
        EXPECT_EQ(json::ToJson(*TTAVOJson::ObjectToJsonValue(walk, DefaultTAVOJsonOptions(), c.method)),
                  QLatin1String(c.expected));
    }
    TTAVOJSONConverter converter(cm999999);
    converter.OnNumber(QStringLiteral("NAN"));
    EXPECT_EQ(json::ToJson(*converter.TakeResult()), u"999999999");
}
