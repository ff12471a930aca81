/*
 * Checks the run-time Variant value: how it is built, converted, indexed, compared and used in
 * arithmetic. Most tests are tables in which a row pairs an input with its expected outcome, and a
 * loop feeds the rows to the code while SCOPED_TRACE labels the one that fails. Results are mostly
 * compared with Variant's own equality, which tells kinds apart, so an expected 5 and an expected
 * int64_t(5) are different demands. Failures go through ThrownMessage where the exact text
 * matters, and through EXPECT_THROW where the exception class is enough. The tests share no state,
 * just the small builders and the printer at the top.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "tests/platform/rtl/support/RtlTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtl;
using namespace rtltest;
using namespace Qt::Literals::StringLiterals;
using Kind = Variant::Kind;

namespace {

// A plain Variant(45000.0) would be a Double, and strict equality treats that as a different value
// from the Date with the same day count.
Variant Date(TDateTime v) { return Variant::FromDateTime(v); }
// The argument counts ten-thousandths, so Curr(15000) is 1.5 and Curr(1) is the smallest step,
// 0.0001.
Variant Curr(int64_t scaled) { return Variant(Currency::FromScaled(scaled)); }

// Labels a value for a failure trace as type name and text, for example "Integer:5". Arrays and
// objects return early because they have no plain text form; asking an array for AsString raises.
// Null returns early because its text is empty and the label would say little.
std::string Describe(const Variant& v) {
    if (v.IsArray()) return "array";
    if (v.IsObject()) return "object";
    if (v.IsNull()) return "Null";
    return S(VarTypeName(v.VarType())) + ":" + S(VarToStr(v));
}

}  // namespace

// Kind and type code follow the static type of the argument, except that an unsigned value is
// placed by size: 5u fits Int32, while 3000000000u is above 2147483647 and becomes Int64. A signed
// int64_t(5) stays Int64 although it is small. An array's code is the varArray flag combined with
// the code of its elements.
TEST(Variant, KindsAndTypeCodes) {
    TObject object;
    struct Case {
        Variant value;
        Kind kind;
        uint16_t varType;
    };
    const Case cases[] = {
        {Variant(), Kind::Empty, vt::varEmpty},
        {Variant::Null(), Kind::Null, vt::varNull},
        {Variant(true), Kind::Boolean, vt::varBoolean},
        {Variant(5), Kind::Int32, vt::varInteger},
        {Variant(5u), Kind::Int32, vt::varInteger},
        {Variant(3000000000u), Kind::Int64, vt::varInt64},
        {Variant(int64_t(5)), Kind::Int64, vt::varInt64},
        {Variant(1.5), Kind::Double, vt::varDouble},
        {Curr(15000), Kind::Currency, vt::varCurrency},
        {Variant(u"x"_s), Kind::String, vt::varUString},
        {Variant(u"x"), Kind::String, vt::varUString},
        {Date(45000), Kind::Date, vt::varDate},
        {Variant::ArrayOf({1, 2}), Kind::Array, vt::varArray | vt::varVariant},
        {Variant(&object), Kind::Object, vt::varUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(c.value.kind(), c.kind);
        EXPECT_EQ(c.value.VarType(), c.varType);
    }
    // A Boolean is ordinal but not numeric, even though it converts to -1 and takes part in
    // arithmetic.
    EXPECT_TRUE(Variant(5).IsNumeric());
    EXPECT_TRUE(Curr(1).IsNumeric());
    EXPECT_FALSE(Variant(true).IsNumeric());
    EXPECT_TRUE(Variant(true).IsOrdinal());
    EXPECT_FALSE(Variant(1.5).IsOrdinal());
    // The cast gives nullptr the type TObject*, so the object constructor is chosen. A nil
    // reference is still of kind Object, neither Empty nor Null.
    EXPECT_EQ(Variant(static_cast<TObject*>(nullptr)).kind(), Kind::Object);
}

TEST(Variant, TypeNames) {
    struct Case {
        uint16_t code;
        const char* name;
    };
    // A code without a name of its own is shown as a dollar sign and hex digits with the leading
    // zero kept, as 0x0123 shows. The array name is made of two parts, the flag and the element
    // type.
    const Case cases[] = {{vt::varEmpty, "Empty"},   {vt::varNull, "Null"},           {vt::varInteger, "Integer"},
                          {vt::varDouble, "Double"}, {vt::varUString, "UnicodeString"}, {vt::varString, "String"},
                          {vt::varInt64, "Int64"},   {vt::varBoolean, "Boolean"},     {vt::varDate, "Date"},
                          {vt::varCurrency, "Currency"}, {vt::varArray | vt::varVariant, "Array Variant"},
                          {0x0123, "$0123"}};
    for (const Case& c : cases) EXPECT_EQ(S(VarTypeName(c.code)), c.name);
}

// Each row converts one value to four targets. Empty converts quietly to 0, empty text and False,
// in contrast to Null, which raises in the next test.
TEST(Variant, ConversionsOfEveryKind) {
    struct Case {
        Variant value;
        int32_t asInteger;
        double asDouble;
        const char* asString;
        bool asBoolean;
    };
    // Fractions round to the nearest integer with ties going to the even one: 2.5 gives 2, 3.5
    // gives 4, 0.5 gives 0 and -2.5 gives -2; Currency follows the same rule. A Date rounds too: 5
    // March 2024 is day 45356, and 14:07 is past noon, so the integer is 45357. Truth is tested on
    // the unrounded value, so 0.5 is True although its integer is 0. Text drops the noise digits
    // of 0.1 + 0.2, and a Date at midnight omits the time.
    const Case cases[] = {
        {Variant(), 0, 0.0, "", false},
        {Variant(true), -1, -1.0, "True", true},
        {Variant(false), 0, 0.0, "False", false},
        {Variant(42), 42, 42.0, "42", true},
        {Variant(int64_t(-7)), -7, -7.0, "-7", true},
        {Variant(2.5), 2, 2.5, "2.5", true},
        {Variant(3.5), 4, 3.5, "3.5", true},
        {Variant(-2.5), -2, -2.5, "-2.5", true},
        {Variant(0.5), 0, 0.5, "0.5", true},
        {Variant(1.5), 2, 1.5, "1.5", true},
        {Variant(2.6), 3, 2.6, "2.6", true},
        {Variant(0.1 + 0.2), 0, 0.1 + 0.2, "0.3", true},
        {Variant(1e15), 0, 1e15, "1E15", true},  // AsInteger overflows: checked below
        {Curr(25000), 2, 2.5, "2.5", true},
        {Curr(35000), 4, 3.5, "3.5", true},
        {Variant(u"12.5"_s), 12, 12.5, "12.5", true},
        {Variant(u"13"_s), 13, 13.0, "13", true},
        {Variant(u" 7 "_s), 7, 7.0, " 7 ", true},
        {Date(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)), 45357, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0),
         "3/5/2024 14:07:09", true},
        {Date(45000.0), 45000, 45000.0, "3/15/2023", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asString);
        // The 1e15 row is the one above this limit and skips both integer checks. For the other
        // rows AsInt64 must give the same number as AsInteger.
        if (c.asDouble < 1e10) {
            EXPECT_EQ(c.value.AsInteger(), c.asInteger);
            EXPECT_EQ(c.value.AsInt64(), c.asInteger);
        }
        EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
        EXPECT_EQ(S(VarToStr(c.value)), c.asString);
        EXPECT_EQ(c.value.AsBoolean(), c.asBoolean);
    }
    // Text may carry a hex number after a dollar sign: $FF is 15 * 16 + 15 = 255. The next value,
    // 9000000000, does not fit 32 bits, so it is read with AsInt64.
    EXPECT_EQ(Variant(u"$FF"_s).AsInteger(), 255);
    EXPECT_EQ(Variant(u"9000000000"_s).AsInt64(), 9000000000LL);
    // Text converts to Boolean through the words True and False without regard to case, or through
    // a number, where 0 is False and the table's 12.5 is True.
    EXPECT_EQ(Variant(u"True"_s).AsBoolean(), true);
    EXPECT_EQ(Variant(u"false"_s).AsBoolean(), false);
    EXPECT_EQ(Variant(u"0"_s).AsBoolean(), false);
    // Currency keeps four decimals in a scaled integer: 2.5 * 10000 = 25000.
    EXPECT_EQ(Variant(2.5).AsCurrency(), Currency::FromScaled(25000));
    EXPECT_EQ(Variant(3).AsCurrency(), Currency::FromScaled(30000));
    EXPECT_EQ(Variant(u"1.25"_s).AsCurrency(), Currency::FromScaled(12500));
    // Date text is read month first, so this is 5 March and not 3 May. A number is taken as a day
    // count with the time in its fraction.
    EXPECT_DOUBLE_EQ(Variant(u"3/5/2024"_s).AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_DOUBLE_EQ(Variant(2.5).AsDateTime(), 2.5);
    EXPECT_EQ(S(Variant(u"x"_s).AsString()), "x");
}

// The message names the source type and the requested type, so both halves are compared. Null
// raises for these value conversions, where Empty would give a zero value.
TEST(Variant, ImpossibleConversionsRaise) {
    TObject object;
    struct Case {
        Variant value;
        std::function<void(const Variant&)> convert;
        const char* message;
    };
    // The comma in "1,5" is not accepted as a decimal separator, and "yes" is not a Boolean word.
    // Nothing falls back to a default value.
    const Case cases[] = {
        {Variant::Null(), [](const Variant& v) { v.AsDouble(); }, "Could not convert variant of type (Null) into type (Double)"},
        {Variant::Null(), [](const Variant& v) { v.AsInteger(); }, "Could not convert variant of type (Null) into type (Integer)"},
        {Variant::Null(), [](const Variant& v) { v.AsBoolean(); }, "Could not convert variant of type (Null) into type (Boolean)"},
        {Variant::Null(), [](const Variant& v) { v.AsString(); },
         "Could not convert variant of type (Null) into type (UnicodeString)"},
        {Variant(u"abc"_s), [](const Variant& v) { v.AsDouble(); },
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {Variant(u"abc"_s), [](const Variant& v) { v.AsInteger(); },
         "Could not convert variant of type (UnicodeString) into type (Integer)"},
        {Variant(u"1,5"_s), [](const Variant& v) { v.AsDouble(); },
         "Could not convert variant of type (UnicodeString) into type (Double)"},
        {Variant(u"yes"_s), [](const Variant& v) { v.AsBoolean(); },
         "Could not convert variant of type (UnicodeString) into type (Boolean)"},
        {Variant(u"soon"_s), [](const Variant& v) { v.AsDateTime(); },
         "Could not convert variant of type (UnicodeString) into type (Date)"},
        {Variant::ArrayOf({1}), [](const Variant& v) { v.AsString(); },
         "Could not convert variant of type (Array Variant) into type (UnicodeString)"},
        {Variant(&object), [](const Variant& v) { v.AsDouble(); },
         "Could not convert variant of type (Unknown) into type (Double)"},
        {Variant(5), [](const Variant& v) { v.AsObject(); }, "Could not convert variant of type (Integer) into type (Unknown)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(ThrownMessage<EVariantTypeCastError>([&] { c.convert(c.value); }), c.message);
    }
    // VarToStr is the lenient way to get text: Null gives an empty string here, while AsString
    // raises for it above. In the same way AsObject turns Null into nullptr, but raises for an
    // Integer.
    EXPECT_EQ(S(VarToStr(Variant::Null())), "");
    EXPECT_EQ(Variant(&object).AsObject(), &object);
    EXPECT_EQ(Variant::Null().AsObject(), nullptr);
}

// The range is checked on the rounded value. 2147483647.5 lies between an odd and an even integer,
// goes to the even 2147483648 and is one too large, while 2147483646.5 goes down to 2147483646 and
// fits. NaN and infinity have no integer value and raise the same error.
TEST(Variant, IntegerConversionOverflowRaises) {
    for (const Variant& v : {Variant(1e15), Variant(int64_t(3000000000)), Variant(std::nan("")),
                             Variant(std::numeric_limits<double>::infinity()), Variant(u"2147483648"_s),
                             Variant(2147483647.5)}) {
        SCOPED_TRACE(Describe(v));
        EXPECT_EQ(ThrownMessage<EVariantError>([&] { v.AsInteger(); }), "Variant overflow");
    }
    EXPECT_EQ(Variant(2147483646.5).AsInteger(), 2147483646);
    EXPECT_EQ(ThrownMessage<EVariantError>([] { Variant(1e19).AsInt64(); }), "Variant overflow");
    // This is exactly -2^63, the lowest Int64, so the lower limit itself is accepted.
    EXPECT_EQ(Variant(-9223372036854775808.0).AsInt64(), INT64_MIN);
    // The exception class depends on the source: a Double too large for Currency raises
    // EInvalidOp, while an integer raises EVariantError because INT64_MAX * 10000 exceeds the
    // scaled 64-bit value.
    EXPECT_THROW(Variant(1e300).AsCurrency(), EInvalidOp);
    EXPECT_EQ(ThrownMessage<EVariantError>([] { Variant(int64_t(INT64_MAX)).AsCurrency(); }), "Variant overflow");
}

// ---- arrays ------------------------------------------------------------------------------

TEST(VariantArray, BoundsAndIndexChecks) {
    // Both bounds are inclusive, so {1, 3} has 3 - 1 + 1 = 3 elements, and they start out Empty.
    Variant a = Variant::CreateArray({{1, 3}});
    EXPECT_EQ(a.DimCount(), 1);
    EXPECT_EQ(a.LowBound(), 1);
    EXPECT_EQ(a.HighBound(), 3);
    EXPECT_EQ(a.ArrayLength(), 3);
    EXPECT_TRUE(a[1].IsEmpty());
    a[2] = 5;
    EXPECT_EQ(a[2], Variant(5));
    for (int bad : {0, 4, -1}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ThrownMessage<EVariantError>([&] { a[bad] = 1; }), "Variant or safe array index out of bounds");
        // The const reference turns the access into a pure read, so reading is checked as well as
        // the assignment above.
        const Variant& c = a;
        EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)c[bad]; }), "Variant or safe array index out of bounds");
    }
    // Dimensions are numbered from 1, so a one-dimensional array has no bounds for 2.
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)a.Bounds(2); }), "Variant or safe array index out of bounds");

    // DimCount answers 0 for a value that is not an array and can serve as a test; indexing,
    // length and resizing raise instead.
    Variant notArray(5);
    EXPECT_EQ(notArray.DimCount(), 0);
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)notArray[0]; }), "Variant is not an array");
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)notArray.ArrayLength(); }), "Variant is not an array");
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { notArray.ArrayRedim(3); }), "Variant is not an array");

    // Three shapes are refused: no dimension at all, a high bound more than one below the low
    // bound, and a size of 100001 * 100001, about ten billion elements.
    for (const QVector<VarArrayBound>& bounds :
         {QVector<VarArrayBound>{}, QVector<VarArrayBound>{{2, 0}}, QVector<VarArrayBound>{{0, 100000}, {0, 100000}}}) {
        EXPECT_EQ(ThrownMessage<EVariantError>([&] { Variant::CreateArray(bounds); }), "Error creating variant or safe array");
    }
    // A high bound exactly one below the low bound is the legal way to write an empty array: 4 - 5
    // + 1 = 0.
    EXPECT_EQ(Variant::CreateArray({{5, 4}}).ArrayLength(), 0);
}

// Assigning an array copies its value, nested arrays included. The write to b[2][1] goes through
// two levels, so a copy that shared its inner array would change a as well.
TEST(VariantArray, CopiesAreIndependentValues) {
    Variant a = Variant::ArrayOf({1, u"two"_s, Variant::ArrayOf({3, 4})});
    Variant b = a;
    EXPECT_EQ(a, b);
    b[0] = 10;
    b[2][1] = 40;
    EXPECT_EQ(a[0], Variant(1));
    EXPECT_EQ(a[2][1], Variant(4));
    EXPECT_EQ(b[0], Variant(10));
    EXPECT_EQ(b[2][1], Variant(40));
    EXPECT_NE(a, b);

    // Taking an element out of an array also gives an independent value, so writing to inner
    // leaves a[2] as it was.
    Variant inner = a[2];
    inner[0] = 30;
    EXPECT_EQ(a[2][0], Variant(3));
}

TEST(VariantArray, MultipleDimensionsAndRedim) {
    // The cells hold i * 10 + j, which differs for each index pair, so an element that lands in
    // the wrong place shows up by its value.
    Variant m = Variant::CreateArray({{0, 1}, {1, 3}});
    EXPECT_EQ(m.DimCount(), 2);
    EXPECT_EQ(m.Bounds(2).Low, 1);
    for (int i = 0; i <= 1; ++i)
        for (int j = 1; j <= 3; ++j) m.At({i, j}) = i * 10 + j;
    EXPECT_EQ(m.At({1, 2}), Variant(12));
    // The number of indexes must match the number of dimensions. Too few raises the same error as
    // an index out of range, and so does the single index of operator[].
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)m.At({1}); }), "Variant or safe array index out of bounds");
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)m.At({2, 1}); }), "Variant or safe array index out of bounds");
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)m[0]; }), "Variant or safe array index out of bounds");

    Variant copy = m;
    // Resizing changes the high bound of the last dimension. Rows grow from three cells to four,
    // yet each element must stay at its index pair: {1, 3} still holds 13 and the new {1, 4} is
    // Empty.
    m.ArrayRedim(4);
    EXPECT_EQ(m.HighBound(2), 4);
    EXPECT_EQ(m.At({0, 3}), Variant(3));
    EXPECT_EQ(m.At({1, 3}), Variant(13));
    EXPECT_TRUE(m.At({1, 4}).IsEmpty());
    // Shrinking drops the cells beyond the new bound and keeps the rest.
    m.ArrayRedim(1);
    EXPECT_EQ(m.At({1, 1}), Variant(11));
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { (void)m.At({1, 2}); }), "Variant or safe array index out of bounds");
    EXPECT_EQ(copy.At({1, 3}), Variant(13));  // the copy kept its shape

    Variant list = Variant::ArrayOf({1, 2, 3});
    // The argument is a high bound and not a count: ArrayOf starts at 0, so a bound of 4 gives
    // five elements. A bound of -1 leaves an empty array, and -2 is refused.
    list.ArrayRedim(4);
    EXPECT_EQ(list.ArrayLength(), 5);
    EXPECT_EQ(list[2], Variant(3));
    list.ArrayRedim(-1);
    EXPECT_EQ(list.ArrayLength(), 0);
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { list.ArrayRedim(-2); }), "Variant or safe array index out of bounds");
}

// ---- identity and comparison ----------------------------------------------------------------

TEST(Variant, EqualityIsStrictIdentity) {
    // Equality demands the same kind and the same content, so 1, 1.0 and a 64-bit 1 all differ.
    // Use VarCompareValue to compare by meaning.
    EXPECT_EQ(Variant(1), Variant(1));
    EXPECT_NE(Variant(1), Variant(1.0));
    EXPECT_NE(Variant(1), Variant(int64_t(1)));
    EXPECT_NE(Variant(1.0), Date(1.0));
    EXPECT_NE(Variant(), Variant::Null());
    EXPECT_EQ(Variant::Null(), Variant::Null());
    // NaN equals itself here, unlike in floating-point comparison and unlike in VarCompareValue,
    // which reports NotEqual for NaN against 1.
    EXPECT_EQ(Variant(std::nan("")), Variant(std::nan("")));
    EXPECT_NE(Variant(u"a"_s), Variant(u"A"_s));
    EXPECT_EQ(Variant::ArrayOf({1, 2}), Variant::ArrayOf({1, 2}));
    // The arrays differ in bounds, 0..1 against 1..2, and in content, because CreateArray takes
    // bounds and leaves its elements Empty.
    EXPECT_NE(Variant::ArrayOf({1, 2}), Variant::CreateArray({{1, 2}}));
}

// Compares by meaning across kinds. NotEqual stands for pairs without an order, such as Null with
// 0 or NaN with 1, so callers must not assume that a result other than Equal implies less or
// greater.
TEST(VarCompareValue, AsTheScriptLanguageCompares) {
    using R = VarCompareResult;
    struct Case {
        Variant a, b;
        R result;
    };
    // Text against a number is compared as a number, so "10" is greater than 9; two texts are
    // compared by character code, so "a" is greater than "A". The large Int64 pair differs by one
    // above 2^53, where both would become the same Double, so integers have to be compared as
    // integers. Empty takes the zero value of the other side and equals both 0 and empty text,
    // while Null equals just Null. True ranks above False although it converts to -1.
    const Case cases[] = {
        {1, 2, R::LessThan},
        {2, 2.0, R::Equal},
        {3, 2.5, R::GreaterThan},
        {int64_t(9007199254740993), int64_t(9007199254740992), R::GreaterThan},
        {u"10"_s, 9, R::GreaterThan},
        {9, u"10"_s, R::LessThan},
        {u"abc"_s, u"abd"_s, R::LessThan},
        {u"a"_s, u"A"_s, R::GreaterThan},
        {u"abc"_s, u"abc"_s, R::Equal},
        {Variant::Null(), Variant::Null(), R::Equal},
        {Variant::Null(), 0, R::NotEqual},
        {u""_s, Variant::Null(), R::NotEqual},
        {Variant(), Variant(), R::Equal},
        {Variant(), 0, R::Equal},
        {Variant(), u""_s, R::Equal},
        {Variant(), 1, R::LessThan},
        {Variant(), u"a"_s, R::LessThan},
        {true, false, R::GreaterThan},
        {true, true, R::Equal},
        {true, u"True"_s, R::Equal},
        {u"false"_s, true, R::LessThan},
        {Curr(15000), 1.5, R::Equal},
        {Curr(15000), Curr(15001), R::LessThan},
        {Curr(20000), 2, R::Equal},
        {std::nan(""), 1, R::NotEqual},
        {Date(45000), 45000, R::Equal},
        {Date(EncodeDate(2024, 3, 5)), u"3/5/2024"_s, R::Equal},
        {Date(EncodeDate(2024, 3, 5)), u"3/6/2024"_s, R::LessThan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.a) + " vs " + Describe(c.b));
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.result);
        // VarSameValue must agree with the full comparison: true for Equal, false for the other
        // three outcomes.
        EXPECT_EQ(VarSameValue(c.a, c.b), c.result == R::Equal);
    }
    // Objects are compared by identity and have no order, so two different ones are NotEqual. A
    // nil reference equals Empty.
    TObject o1, o2;
    EXPECT_EQ(VarCompareValue(Variant(&o1), Variant(&o1)), R::Equal);
    EXPECT_EQ(VarCompareValue(Variant(&o1), Variant(&o2)), R::NotEqual);
    EXPECT_EQ(VarCompareValue(Variant(static_cast<TObject*>(nullptr)), Variant()), R::Equal);
    // Text that is not a number raises against a number instead of counting as unequal; arrays,
    // and objects against numbers, raise as well.
    EXPECT_THROW(VarCompareValue(u"abc"_s, 1), EVariantTypeCastError);
    EXPECT_EQ(ThrownMessage<EVariantError>([] { VarCompareValue(Variant::ArrayOf({1}), 1); }), "Invalid variant operation");
    EXPECT_THROW(VarCompareValue(Variant(&o1), 1), EVariantError);
}

// ---- operators ------------------------------------------------------------------------------

TEST(VarBinaryOp, PromotionRules) {
    // Null in either operand gives Null, even for Null div 0, where the zero divisor would
    // otherwise raise. Empty acts as 0, or as empty text beside text. Two texts are joined by Add,
    // but text with a number is added as Double, so "5" + 1 is 6.0; the other arithmetic operators
    // convert text even when both sides are text.
    struct Case {
        Variant a;
        VarOp op;
        Variant b;
        Variant result;
    };
    // An Int32 result that does not fit widens to Int64 instead of wrapping: 2147483647 + 1 gives
    // 2147483648. An Int64 operand keeps the result Int64 even when it is small.
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    // Beyond Int64 the result becomes a Double, so the maximum plus 1 is 2^63 as a floating-point
    // value.
    const int64_t kMax64 = std::numeric_limits<int64_t>::max();
    // Divide gives a Double even for 6 / 3. IntDivide truncates toward zero and Modulus takes the
    // sign of the left side; fractions are rounded first, so 7.5 div 2 is 8 div 2 = 4. Currency
    // products round ties to even: 0.0003 * 0.5 = 0.00015 becomes 0.0002, but 0.0001 * 0.5 becomes
    // 0. Subtracting two dates gives a Double, a date and a number give a Date. True acts as -1,
    // all bits set, beside an integer, so True and 5 is 5. ShiftRight fills with zeros: -1 shifted
    // by 28 leaves 15.
    const Case cases[] = {
        {2, VarOp::Add, 3, 5},
        {kMax, VarOp::Add, 1, int64_t(2147483648)},
        {-kMax, VarOp::Subtract, 3, int64_t(-2147483650)},
        {65536, VarOp::Multiply, 65536, int64_t(4294967296)},
        {int64_t(1), VarOp::Add, 1, int64_t(2)},
        {kMax64, VarOp::Add, 1, 9223372036854775808.0},
        {kMax64, VarOp::Multiply, int64_t(2), 18446744073709551614.0},
        {7, VarOp::Divide, 2, 3.5},
        {6, VarOp::Divide, 3, 2.0},
        {7, VarOp::IntDivide, 2, 3},
        {-7, VarOp::IntDivide, 2, -3},
        {-7, VarOp::Modulus, 2, -1},
        {7, VarOp::Modulus, -2, 1},
        {int64_t(INT64_MIN), VarOp::Modulus, -1, int64_t(0)},
        {std::numeric_limits<int32_t>::min(), VarOp::IntDivide, -1, int64_t(2147483648)},
        {7.5, VarOp::IntDivide, 2, 4},
        {1.5, VarOp::Add, 1, 2.5},
        {u"ab"_s, VarOp::Add, u"cd"_s, u"abcd"_s},
        {u"5"_s, VarOp::Add, 1, 6.0},
        {1, VarOp::Add, u"2.5"_s, 3.5},
        {u"5"_s, VarOp::Subtract, u"2"_s, 3.0},
        {u"3"_s, VarOp::Multiply, u"4"_s, 12.0},
        {Variant(), VarOp::Add, 1, 1},
        {Variant(), VarOp::Add, u"x"_s, u"x"_s},
        {u"x"_s, VarOp::Add, Variant(), u"x"_s},
        {Variant(), VarOp::Add, Variant(), 0},
        {Variant::Null(), VarOp::Add, 1, Variant::Null()},
        {1, VarOp::Multiply, Variant::Null(), Variant::Null()},
        {u"a"_s, VarOp::Add, Variant::Null(), Variant::Null()},
        {Variant::Null(), VarOp::IntDivide, 0, Variant::Null()},
        {Curr(15000), VarOp::Add, Curr(25000), Curr(40000)},
        {Curr(15000), VarOp::Multiply, 3, Curr(45000)},
        {Curr(15000), VarOp::Multiply, Curr(15000), Curr(22500)},
        {Curr(1), VarOp::Multiply, Curr(5000), Curr(0)},
        {Curr(3), VarOp::Multiply, Curr(5000), Curr(2)},
        {Curr(15000), VarOp::Add, 0.25, 1.75},
        {Curr(10000), VarOp::Divide, 4, 0.25},
        {Date(45000), VarOp::Add, 1, Date(45001)},
        {1, VarOp::Add, Date(45000), Date(45001)},
        {Date(45000.5), VarOp::Subtract, Date(45000), 0.5},
        {Date(45000.5), VarOp::Subtract, 0.5, Date(45000)},
        {true, VarOp::And, false, false},
        {true, VarOp::Or, false, true},
        {true, VarOp::Xor, true, false},
        {true, VarOp::And, u"True"_s, true},
        {true, VarOp::Or, Variant(), true},
        {12, VarOp::And, 10, 8},
        {12, VarOp::Or, 3, 15},
        {5, VarOp::Xor, 3, 6},
        {true, VarOp::And, 5, 5},
        {int64_t(0xF00000000), VarOp::Or, 1, int64_t(0xF00000001)},
        {1, VarOp::ShiftLeft, 4, 16},
        {1, VarOp::ShiftLeft, 31, std::numeric_limits<int32_t>::min()},
        {-1, VarOp::ShiftRight, 28, 15},
        {int64_t(-1), VarOp::ShiftRight, 60, int64_t(15)},
        {true, VarOp::Add, true, -2},
    };
    for (const Case& c : cases) {
        // The operator is printed as its enumerator number, so look it up in VarOp when a row
        // fails.
        SCOPED_TRACE(Describe(c.a) + " op" + std::to_string(int(c.op)) + " " + Describe(c.b));
        const Variant r = VarBinaryOp(c.a, c.op, c.b);
        EXPECT_EQ(r, c.result) << "got " << Describe(r);
    }
}

TEST(VarBinaryOp, ErrorsAreClear) {
    // Both operators work on integers, so the divisor is tested after conversion: Empty becomes 0
    // and 0.2 rounds to 0, and both raise.
    for (VarOp op : {VarOp::IntDivide, VarOp::Modulus}) {
        EXPECT_EQ(ThrownMessage<EDivByZero>([&] { VarBinaryOp(7, op, 0); }), "Division by zero");
        EXPECT_EQ(ThrownMessage<EDivByZero>([&] { VarBinaryOp(7, op, Variant()); }), "Division by zero");
        EXPECT_EQ(ThrownMessage<EDivByZero>([&] { VarBinaryOp(7.0, op, 0.2); }), "Division by zero");
    }
    // Floating-point division raises too, instead of returning infinity, or NaN for 0.0 / 0.0.
    EXPECT_THROW(VarBinaryOp(1, VarOp::Divide, 0), EDivByZero);
    EXPECT_THROW(VarBinaryOp(0.0, VarOp::Divide, 0.0), EDivByZero);
    // The message names Double because text beside a number is added as Double. Two texts would be
    // joined, so the next check uses Subtract to force the conversion.
    EXPECT_EQ(ThrownMessage<EVariantTypeCastError>([] { VarBinaryOp(u"abc"_s, VarOp::Add, 1); }),
              "Could not convert variant of type (UnicodeString) into type (Double)");
    EXPECT_THROW(VarBinaryOp(u"abc"_s, VarOp::Subtract, u"def"_s), EVariantTypeCastError);
    EXPECT_EQ(ThrownMessage<EVariantError>([] { VarBinaryOp(Variant::ArrayOf({1}), VarOp::Add, 1); }),
              "Invalid variant operation");
    TObject object;
    EXPECT_EQ(ThrownMessage<EVariantError>([&] { VarBinaryOp(1, VarOp::Multiply, Variant(&object)); }),
              "Invalid variant operation");
    // The operand 1e30 does not fit Int64, so the conversion fails before any division takes
    // place.
    EXPECT_EQ(ThrownMessage<EVariantError>([] { VarBinaryOp(1e30, VarOp::IntDivide, 2); }), "Variant overflow");
}

// Negation keeps the kind where it can and widens where the result does not fit; Not flips bits
// for numbers and truth for Booleans.
TEST(VarUnaryOp, NegateAndNot) {
    struct Case {
        Variant value;
        Variant negated;
        Variant notted;
    };
    // Not works on the rounded integer: 1.5 becomes 2, and flipping its bits gives -3. Negating
    // True gives 1 because True counts as -1. The lowest Int32 has no positive counterpart in 32
    // bits, so its negation is Int64.
    const Case cases[] = {
        {5, -5, -6},
        {std::numeric_limits<int32_t>::min(), int64_t(2147483648), std::numeric_limits<int32_t>::max()},
        {int64_t(5), int64_t(-5), int64_t(-6)},
        {true, 1, false},
        {false, 0, true},
        {1.5, -1.5, -3},
        {Curr(15000), Curr(-15000), -3},
        {u"2"_s, -2.0, -3},
        {Variant(), 0, -1},
        {Variant::Null(), Variant::Null(), Variant::Null()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        EXPECT_EQ(VarNegate(c.value), c.negated);
        EXPECT_EQ(VarNot(c.value), c.notted);
    }
    // Text with a Boolean word is negated as a Boolean, while numeric text such as "2" in the
    // table is treated as a number. Other text raises.
    EXPECT_EQ(VarNot(u"True"_s), Variant(false));
    EXPECT_EQ(VarNot(u"false"_s), Variant(true));
    // The lowest Int64 has no 64-bit counterpart, so the result moves on to Double. A negated Date
    // stays a Date.
    EXPECT_EQ(VarNegate(Variant(int64_t(INT64_MIN))), Variant(9223372036854775808.0));
    EXPECT_EQ(VarNegate(Date(2.5)), Date(-2.5));
    EXPECT_THROW(VarNegate(u"x"_s), EVariantTypeCastError);
    EXPECT_THROW(VarNot(u"x"_s), EVariantTypeCastError);
    EXPECT_THROW(VarNot(Variant::ArrayOf({1})), EVariantError);
}
