// Malformed input from outside must give a result or the documented error, never
// a crash or undefined behaviour (the sanitizer build checks the latter).

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace rtl;

namespace {

// The upper bound of bounded() is excluded, hence the + 1: lengths run from 0 to maxLength, so
// empty texts occur too. The generator is passed by reference so that each call continues the
// sequence.
QString RandomText(QRandomGenerator& rng, const QString& alphabet, int maxLength) {
    QString s;
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i) s += alphabet[int(rng.bounded(alphabet.size()))];
    return s;
}

}  // namespace

TEST(Robustness, ParsersAcceptOrRaiseTheirError) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated. Adding or
    // removing a draw shifts all later texts.
    QRandomGenerator rng(7);
    const QString numeric = QStringLiteral("0123456789+-.eE$xX ,ABCDEFabcdef\t");
    const QString dates = QStringLiteral("0123456789-:/.TZ+ APMapm");
    const QString guid = QStringLiteral("{}-0123456789ABCDEFabcdefg ");
    const QString base64 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n -_!");
    const QString text = QStringLiteral("ab \",'\r\n=;[]\t\x01\u00E9");
    for (int i = 0; i < 3000; ++i) {
        const QString n = RandomText(rng, numeric, 24);
        double d = 0;
        int32_t i32 = 0;
        int64_t i64 = 0;
        bool b = false;
        // The results of the Try functions are ignored on purpose: either answer is fine, but an
        // exception escaping from them fails the test.
        TryStrToFloat(n, d);
        TryStrToInt(n, i32);
        TryStrToInt64(n, i64);
        TryStrToBool(n, b);
        const QString dt = RandomText(rng, dates, 30);
        TDateTime t = 0;
        TryIsoToDateTime(dt, t);
        TryStrToDateTime(dt, t);
        TryStrToDate(dt, t);
        // Only EConvertError is caught, so any other exception type fails the test.
        try {
            StrToTime(dt);
        } catch (const EConvertError&) {
        }
        TGUID g;
        TGUID::TryParse(RandomText(rng, guid, 40), g);
        try {
            DecodeBase64(RandomText(rng, base64, 40));
        } catch (const EConvertError&) {
        }
        const QString t1 = RandomText(rng, text, 40);
        SplitCommaText(t1);
        QVector<int> starts;
        const QStringList fields = SplitDelimited(t1, QLatin1Char(','), QLatin1Char('"'), &starts);
        ASSERT_EQ(fields.size(), starts.size());
        // A start may equal the length of the text: in "a," the empty second field starts at 2.
        for (int s : starts) ASSERT_TRUE(s >= 0 && s <= t1.size());
        // Whatever fields the strict split yields, quotes and line breaks included, must survive
        // being joined and split again.
        EXPECT_EQ(SplitCommaText(JoinCommaText(fields)), fields);
        TMemIniFile::FromText(t1);
    }
}

TEST(Robustness, FormattersNeverFailOnPatterns) {
    QRandomGenerator rng(11);
    const QString floatPatterns = QStringLiteral("0#.,;E+-e'\"x ");
    const QString datePatterns = QStringLiteral("ymdhnsztcaAMP/:'\" x");
    const QString formats = QStringLiteral("%dsfegnmxup.*-:0123 %%");
    const double values[] = {0.0, -0.0, 1.5, -2.5, 1234567.891, 1e-20, 1e300, -1e-300, 0.5};
    for (int i = 0; i < 3000; ++i) {
        // The 9 is the number of entries in values and must change with it.
        const double v = values[i % 9];
        FormatFloat(RandomText(rng, floatPatterns, 16), v);
        FormatDateTime(RandomText(rng, datePatterns, 16), 45356.5876);
        try {
            // A random pattern may ask for an argument that is absent or of the wrong type, so
            // EConvertError is accepted here. The two formatters above have no such way out and
            // must not throw.
            Format(RandomText(rng, formats, 12), {Variant(5), Variant(1.5), Variant(QStringLiteral("s")), Variant(2)});
        } catch (const EConvertError&) {
        }
    }
}
