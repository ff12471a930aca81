/*
 * Checks the conversions between TGUID and its text forms, plus comparison and hashing. Most cases
 * start from one fixed value built by Sample(), which serves as input, as the expected parse
 * result and as the marker that a failed parse leaves its output alone. Generated GUIDs are sent
 * through ToString and back through FromString, so formatter and parser are also tested against
 * each other.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"

#include <QSet>
#include <gtest/gtest.h>

#include <unordered_set>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;

namespace {

// All sixteen bytes differ, so a swapped byte or field would change the text. The first two bytes
// of D4 form the fourth group of the text, 0123, and the other six form the last one.
TGUID Sample() {
    TGUID g;
    g.D1 = 0x12345678;
    g.D2 = 0x9ABC;
    g.D3 = 0xDEF0;
    g.D4 = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    return g;
}

}  // namespace

TEST(Guid, TextForms) {
    const TGUID g = Sample();
    EXPECT_EQ(S(g.ToString()), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    EXPECT_EQ(S(g.ToStringNoBraces()), "12345678-9ABC-DEF0-0123-456789ABCDEF");
    EXPECT_EQ(S(g.ToHex32()), "123456789ABCDEF00123456789ABCDEF");
    EXPECT_EQ(S(TGUID::Empty().ToString()), "{00000000-0000-0000-0000-000000000000}");
    EXPECT_TRUE(TGUID::Empty().IsEmpty());
    EXPECT_FALSE(g.IsEmpty());
}

TEST(Guid, ParsesWithOrWithoutBracesInEitherCase) {
    for (const char* text : {"{12345678-9ABC-DEF0-0123-456789ABCDEF}", "{12345678-9abc-def0-0123-456789abcdef}",
                             "12345678-9ABC-DEF0-0123-456789ABCDEF", "12345678-9aBc-DeF0-0123-456789AbCdEf"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TGUID::FromString(QString::fromUtf8(text)), Sample());
    }
    EXPECT_TRUE(TGUID::FromString(u"{00000000-0000-0000-0000-000000000000}"_s).IsEmpty());
}

TEST(Guid, RejectsMalformedText) {
    const char* cases[] = {
        "",
        "{12345678-9ABC-DEF0-0123-456789ABCDEF",    // brace on one side
        "12345678-9ABC-DEF0-0123-456789ABCDEF}",
        "(12345678-9ABC-DEF0-0123-456789ABCDEF)",
        "{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // bad hex
        "{12345678-9ABC-DEF0-0123-456789ABCDE }",
        "{123456789-ABC-DEF0-0123-456789ABCDEF}",   // misplaced dashes
        "{12345678-9ABCD-EF0-0123-456789ABCDEF}",
        "{12345678-9ABC-DEF0-01234-56789ABCDEF}",
        "{12345678-9ABC-DEF0-0123-456789ABCDEF0}",  // too long
        "{12345678-9ABC-DEF0-0123-456789ABCDE}",    // too short
        "123456789ABCDEF00123456789ABCDEF",         // no dashes
        "{12345678-9ABC-DEF0-0123-456789ABCDEF}x",
        " 12345678-9ABC-DEF0-0123-456789ABCDEF",
        "{+2345678-9ABC-DEF0-0123-456789ABCDEF}",
        "{12345678-9ABC-DEF0-0123-４56789ABCDEF}",  // full-width digit
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The output starts out non-empty, so a TryParse that cleared it on failure would be
        // noticed by the comparison below.
        TGUID out = Sample();
        EXPECT_FALSE(TGUID::TryParse(QString::fromUtf8(text), out));
        EXPECT_EQ(out, Sample());
        EXPECT_EQ(ThrownMessage<EConvertError>([&] { TGUID::FromString(QString::fromUtf8(text)); }),
                  "'" + std::string(text) + "' is not a valid GUID value");
    }
}

TEST(Guid, NewGuidIsRandomVersion4) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const TGUID g = TGUID::NewGuid();
        // The top four bits of D3 hold the version and the top two bits of D4[0] the variant. With
        // the variant bits at 10, the fourth group begins with 8, 9, A or B.
        EXPECT_EQ(g.D3 >> 12, 4);
        EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
        const QString text = g.ToString();
        EXPECT_EQ(TGUID::FromString(text), g);
        EXPECT_EQ(text, text.toUpper());
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(Guid, HashAndOrder) {
    const TGUID a = Sample();
    TGUID b = Sample();
    EXPECT_EQ(qHash(a), qHash(b));
    // Only the last byte differs, 0xEE against 0xEF, so the order is decided there and b comes
    // before a.
    b.D4[7] = 0xEE;
    EXPECT_NE(a, b);
    EXPECT_TRUE(b < a);
    // Sample() equals a, so three values leave two entries. This needs equality and the hash to
    // agree, here for the standard container and below for Qt's.
    std::unordered_set<TGUID> set{a, b, Sample()};
    EXPECT_EQ(set.size(), 2u);
    QSet<TGUID> qset{a, b, Sample()};
    EXPECT_EQ(qset.size(), 2);
}
