// Typed values: payload kinds, conversions by the variant rules, copies.

#include "platform/meta/Value.h"

#include <gtest/gtest.h>

namespace {

using meta::TValue;

// Checks TValue by reading each kind of payload through its conversions and by copying, moving and
// assigning it. A conversion ends in one of three ways: it gives a value, reads as null or
// nothing, or raises an error whose type depends on what was wrong. The tests share no state and
// can run in any order.
TEST(ValueTest, ConvertsBetweenKindsByTheVariantRules) {
    struct Case {
        TValue value;
        int32_t integer;
        double number;
        const char* text;
        bool boolean;
    };
    // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and the currency 1.5 (15000 in
    // ten-thousandths) gives 2. The text "0.5" is 0 as an integer but still true, as the number is
    // not zero. True reads as -1 here, unlike its ordinal.
    const Case cases[] = {
        {TValue(), 0, 0.0, "", false},
        {TValue(QStringLiteral("12")), 12, 12.0, "12", true},
        {TValue(QStringLiteral("0.5")), 0, 0.5, "0.5", true},
        {TValue(2.5), 2, 2.5, "2.5", true},
        {TValue(3.5), 4, 3.5, "3.5", true},
        {TValue(true), -1, -1.0, "True", true},
        {TValue(false), 0, 0.0, "False", false},
        {TValue(int64_t(7)), 7, 7.0, "7", true},
        {TValue(rtl::Currency::FromScaled(15000)), 2, 1.5, "1.5", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.AsInteger(), c.integer) << c.text;
        // Exact comparison works because all the expected numbers have an exact binary form.
        EXPECT_EQ(c.value.AsDouble(), c.number) << c.text;
        EXPECT_EQ(c.value.AsString(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.value.AsBoolean(), c.boolean) << c.text;
    }
    // Booleans as ordinals are 1 and 0, as the hash and enumerations need them.
    EXPECT_EQ(TValue(true).AsOrdinal(), 1);
    EXPECT_EQ(TValue(int32_t(4)).AsOrdinal(), 4);
}

TEST(ValueTest, NullReadsAsNullOrRaisesForPlainNumbers) {
    const TValue null = TValue::Null();
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_TRUE(null.AsNullable<double>().IsNull());
    EXPECT_TRUE(TValue().AsNullable<QString>().IsNull());
    // Empty text is a value, so it does not turn into null as the empty TValue above does.
    EXPECT_EQ(TValue(QStringLiteral("")).AsNullable<QString>().Value(), QString());
    EXPECT_EQ(null.AsString(), QString());
    // Null raises here, whereas the default-constructed TValue() reads as 0 in the conversion
    // table.
    EXPECT_THROW(null.AsInteger(), rtl::EVariantTypeCastError);
    EXPECT_THROW(null.AsDouble(), rtl::EVariantTypeCastError);
    EXPECT_EQ(null.AsObject(), nullptr);
    // A nullable without a value is stored as Null, not as Empty.
    EXPECT_EQ(TValue(rtl::Nullable<int32_t>()).GetTag(), TValue::Tag::Null);
    EXPECT_EQ(TValue(rtl::Nullable<int32_t>(3)).AsInteger(), 3);
}

TEST(ValueTest, RefusesPayloadsThatAreNoneOfTheAskedKind) {
    rtl::TObject obj;
    EXPECT_THROW(TValue(&obj).AsString(), meta::EInvalidCast);
    EXPECT_THROW(TValue(QStringLiteral("x")).AsObject(), meta::EInvalidCast);
    EXPECT_THROW(TValue(QStringLiteral("xy")).AsChar(), meta::EInvalidCast);
    // Text is an accepted source for a GUID, so malformed content raises a conversion error
    // instead of an invalid cast.
    EXPECT_THROW(TValue(QStringLiteral("{123}")).AsGuid(), rtl::EConvertError);
    EXPECT_THROW(TValue(-1).AsCardinal(), rtl::EConvertError);
    // Empty text is not malformed: it gives the zero GUID.
    EXPECT_EQ(TValue(QStringLiteral("")).AsGuid(), rtl::TGUID());
    EXPECT_TRUE(TValue(static_cast<rtl::TObject*>(nullptr)).IsEmpty());
}

TEST(ValueTest, CopiesAndMovesKeepPayloadAndType) {
    const rtl::TGUID guid = rtl::TGUID::NewGuid();
    const TValue values[] = {
        TValue(QStringLiteral("text")), TValue(QByteArray("bytes")), TValue(guid),
        TValue::FromVariant(rtl::Variant::ArrayOf({rtl::Variant(1), rtl::Variant(QStringLiteral("a"))})),
        TValue::FromDateTime(1.25), TValue(QChar(u'x')),
    };
    for (const TValue& v : values) {
        TValue copy(v);
        EXPECT_EQ(copy, v);
        TValue moved(std::move(copy));
        EXPECT_EQ(moved, v);
        EXPECT_EQ(copy.GetTag(), TValue::Tag::Empty);  // NOLINT(bugprone-use-after-move): moved-from is empty
        // Starts with a payload of another kind, so the assignment has to replace it together with
        // its type.
        TValue assigned(42);
        assigned = moved;
        EXPECT_EQ(assigned, v);
        assigned = TValue(1.0);
        EXPECT_EQ(assigned.AsDouble(), 1.0);
    }
    // A variant keeps its kind through a round trip.
    const rtl::Variant date = rtl::Variant::FromDateTime(45000.5);
    // The tag shows that the date did not become a plain number.
    EXPECT_EQ(TValue::FromVariant(date).GetTag(), TValue::Tag::DateTime);
    EXPECT_EQ(TValue::FromVariant(date).AsVariant(), date);
    EXPECT_EQ(TValue(guid).AsVariant().AsString(), guid.ToString());
    EXPECT_EQ(TValue::FromDateTime(1.0), TValue::FromDateTime(1.0));
    EXPECT_NE(TValue::FromDateTime(1.0), TValue(1.0));  // same number, other kind
}

}  // namespace
