// The content hash of an area item: the exact bytes hashed for a mapped item, what
// never changes the digest, the value texts per declared type, the hashable types,
// and the save hook of the area item.

#include "model/ContentHash.h"
#include "model/ContentHash.h"
#include "model/ProjectFile.h"
#include "platform/orm/Proxy.h"
#include "platform/rtl/TimerService.h"
#include "tests/model/support/ClassMappingFixture.h"
#include "tests/support/FakeApplication.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <limits>

namespace {

// The digest GetObjectMD5Hash returns when the hash input has no bytes at all. An item that gets
// this value had no class mapping, so equal digests of this value say nothing about equal content.
const QString kEmptyDigest = QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");

// Fixture that puts one mapped class, LampLED, in the store before each test. Tests that need
// other columns save a further module of their own and rebuild.
class ContentHashTest : public ClassMappingLibraryTest {
protected:
    // The base set-up must run first, as SaveModule and Rebuild work on what it prepares. A saved
    // module is followed by Rebuild before its identifiers are used, and the tests below keep the
    // same order.
    void SetUp() override {
        ClassMappingLibraryTest::SetUp();
        // Each column row gives a label, the item property it maps to and a declared type. The
        // order of the rows matters: F1, S100_1, B1, I1 is the order in which the values appear in
        // the hash input.
        SaveModule(QStringLiteral("Lighting"),
                   {{QStringLiteral("LampLED"),
                     {},
                     {{QStringLiteral("Wattage"), QStringLiteral("F1"), QStringLiteral("double")},
                      {QStringLiteral("Type"), QStringLiteral("S100_1"), QStringLiteral("string")},
                      {QStringLiteral("Dimmable"), QStringLiteral("B1"), QStringLiteral("boolean")},
                      {QStringLiteral("Lamps"), QStringLiteral("I1"), QStringLiteral("int32")}}}});
        Rebuild();
    }
    // Gives the item one value per mapped column, with I1 deliberately null, so that the expected
    // input also shows that a null column leaves no trace. The digest literal used through the
    // tests belongs to exactly these values; changing one here means changing that literal
    // everywhere.
    static void FillLamp(TIBF_AreaItem& item) {
        item.SetF1(12.5);
        item.SetS100_1(QStringLiteral("T8"));
        item.SetB1(true);
        item.SetI1(rtl::Nullable<int>());
        item.SetClassIdentifier(QStringLiteral("LampLED"));
        item.SetName(QStringLiteral("Hall light"));
    }
};

TEST_F(ContentHashTest, AMappedItemHashesItsValuesInMappingOrderThenClassAndName) {
    TIBF_AreaItem item;
    FillLamp(item);
    // Built piece by piece: F1 gives "12.5", S100_1 gives "T8", B1 gives "-1", the null I1 gives
    // nothing, then come the identifier "LampLED" and the name "Hall light". Labels such as
    // Wattage are not part of the bytes.
    EXPECT_EQ(GetObjectHashInput(item), QByteArray("12.5T8-1LampLEDHall light"));
    EXPECT_EQ(GetObjectMD5Hash(item), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
    EXPECT_EQ(GetAreaItemContentHash(item), rtl::Nullable<QString>(QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D")));

    // The identifier is looked up ignoring case and written as the item stores it.
    item.SetClassIdentifier(QStringLiteral("lampled"));
    // The column values are still there, so the lookup found the LampLED mapping, but the
    // lower-case spelling goes into the bytes. Two items that differ only in the case of their
    // identifier therefore have different inputs.
    EXPECT_EQ(GetObjectHashInput(item), QByteArray("12.5T8-1lampledHall light"));
    // Pins the form of the digest: 32 hexadecimal digits, upper case only, with nothing before or
    // after them.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
    EXPECT_TRUE(hex.match(GetObjectMD5Hash(item)).hasMatch());
}

// The bytes of each column are the text HashValueToText gives for its value, also
// for the kinds the hash writes without building that text.
TEST_F(ContentHashTest, EachColumnAddsTheTextOfItsValue) {
    // Mixes whole numbers, booleans and a string, with two columns each of the first two kinds, so
    // that a value written under the wrong column or in the wrong order shows up in the joined
    // text.
    SaveModule(QStringLiteral("Typed"),
               {{QStringLiteral("TypedItem"),
                 {},
                 {{QStringLiteral("Count"), QStringLiteral("I1"), QStringLiteral("int32")},
                  {QStringLiteral("Flag"), QStringLiteral("B1"), QStringLiteral("boolean")},
                  {QStringLiteral("Label"), QStringLiteral("S100_2"), QStringLiteral("string")},
                  {QStringLiteral("Lit"), QStringLiteral("B2"), QStringLiteral("boolean")},
                  {QStringLiteral("Items"), QStringLiteral("I2"), QStringLiteral("int32")}}}});
    Rebuild();
    // The first fill leaves the mapped columns as the constructor made them, the second and third
    // set values at the edges of their types. The third does not touch S100_2, so an unset column
    // is also met between set ones.
    const std::vector<std::function<void(TIBF_AreaItem&)>> fills = {
        [](TIBF_AreaItem&) {},
        [](TIBF_AreaItem& i) {
            // The smallest 32-bit integer, written as a subtraction because 2147483648 does not
            // fit an int literal and negating it would not give an int.
            i.SetI1(-2147483647 - 1);
            i.SetB1(true);
            i.SetS100_2(QStringLiteral("caf\u00e9"));
            i.SetB2(false);
            i.SetI2(40);
        },
        [](TIBF_AreaItem& i) {
            i.SetI1(0);
            i.SetB1(false);
            i.SetB2(true);
            i.SetI2(2147483647);
        },
    };
    // Must list the same columns in the same order as the Typed module above; the expected text is
    // joined in this order.
    const char* columns[] = {"I1", "B1", "S100_2", "B2", "I2"};
    for (size_t n = 0; n < fills.size(); ++n) {
        SCOPED_TRACE(n);
        TIBF_AreaItem item;
        item.SetClassIdentifier(QStringLiteral("TypedItem"));
        item.SetName(QStringLiteral("Typed"));
        fills[n](item);
        QString expected;
        for (const char* column : columns) {
            // The property is found by name through the class metadata and read as a generic
            // value, so the expectation takes the general route through HashValueToText rather
            // than repeating literals.
            const meta::PropertyInfo* property = meta::ClassOf(&item)->FindProperty(QString::fromLatin1(column));
            expected += HashValueToText(property, property->GetValue(&item));
        }
        expected += QStringLiteral("TypedItemTyped");
        // toLatin1 turns the é of "café" into the byte E9, while the hash input holds a question
        // mark for it. The replacement brings the two together and is enough only because é is the
        // sole non-ASCII character in these fills.
        EXPECT_EQ(GetObjectHashInput(item), expected.toLatin1().replace('\xe9', '?'));
    }
}

// Number columns add the general 15-digit text of their value, written straight into
// the bytes: the same text HashValueToText gives, for values of every form.
TEST_F(ContentHashTest, NumberColumnsAddTheTextOfTheirValue) {
    // Three columns of the same type let each item carry three neighbouring values, so a number's
    // text is also checked directly before and after another number.
    SaveModule(QStringLiteral("Measured"),
               {{QStringLiteral("MeasuredItem"),
                 {},
                 {{QStringLiteral("A"), QStringLiteral("F1"), QStringLiteral("double")},
                  {QStringLiteral("B"), QStringLiteral("F2"), QStringLiteral("double")},
                  {QStringLiteral("C"), QStringLiteral("F3"), QStringLiteral("double")}}}});
    Rebuild();
    // Covers both zeros, values that need rounding to 15 digits (0.1 + 0.2 is not exactly 0.3, and
    // 1e15 + 3 has 16 digits), the change to exponent form at both ends, very large and very small
    // magnitudes, and NaN and infinity.
    const double values[] = {0.0,       -0.0,      12.5,        1.0 / 3.0, 0.1 + 0.2, 1e15,   1e15 + 3, 0.00001,
                             0.0001 * 7, 2600.0,   -1234.5678,  1e-300,    1.5e300,   4.0 / 7, 5e-324,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    const char* columns[] = {"F1", "F2", "F3"};
    // A window of three slides over the 17 values, giving 15 items; the last holds 5e-324, NaN and
    // infinity. The bound is written as n + 2 < size so that nothing is subtracted from an
    // unsigned size.
    for (size_t n = 0; n + 2 < std::size(values); ++n) {
        SCOPED_TRACE(n);
        TIBF_AreaItem item;
        item.SetClassIdentifier(QStringLiteral("MeasuredItem"));
        item.SetName(QStringLiteral("Measured"));
        item.SetF1(values[n]);
        item.SetF2(values[n + 1]);
        item.SetF3(values[n + 2]);
        QString expected;
        for (const char* column : columns) {
            const meta::PropertyInfo* property = meta::ClassOf(&item)->FindProperty(QString::fromLatin1(column));
            expected += HashValueToText(property, property->GetValue(&item));
        }
        expected += QStringLiteral("MeasuredItemMeasured");
        // No replacement is needed here as it was for "café": number texts, identifier and name
        // are all plain ASCII.
        EXPECT_EQ(GetObjectHashInput(item), expected.toLatin1());
    }
}

TEST_F(ContentHashTest, WithoutAClassMappingTheDigestIsOfNothingAndTheSaveHookGetsNone) {
    TIBF_AreaItem item;
    FillLamp(item);
    item.SetClassIdentifier(QStringLiteral("Unmapped"));
    // Without a mapping not even the identifier and the name are written, although both are set on
    // the item.
    EXPECT_EQ(GetObjectHashInput(item), QByteArray());
    EXPECT_EQ(GetObjectMD5Hash(item), kEmptyDigest);
    // Null, unlike the digest of nothing, tells the save hook that there is no hash to assign. If
    // the digest were returned instead, every unmapped item would be stored with the same value.
    EXPECT_TRUE(GetAreaItemContentHash(item).IsNull());
    // Exactly one line may appear after the three calls above, and it names both the identifier
    // and the item.
    EXPECT_EQ(LogLinesWith(QStringLiteral("No class mapping for class identifier \"Unmapped\": stored hash of item "
                                          "\"Hall light\" kept"))
                  .size(),
              1);
    // A mapping of another target counts too: the identifier alone decides. Its
    // columns are that entity's and are never read on an area item; the save hook
    // keeps the stored hash.
    item.SetClassIdentifier(QStringLiteral("DefaultClientInfoMapping"));
    // The identifier is found, so it and the name are written, but no column text comes before
    // them.
    EXPECT_EQ(GetObjectHashInput(item), QByteArray("DefaultClientInfoMappingHall light"));
    // S100_1 and F1 are chosen because the area item has properties of the same names, already
    // filled with "T8" and 12.5. If columns were matched by name alone, those texts would show up
    // in the input below.
    SaveModule(QStringLiteral("Clients"),
               {{QStringLiteral("ClientA"),
                 QStringLiteral("IBF_ClientInfo"),
                 {{QStringLiteral("Code"), QStringLiteral("S100_1"), QString()},
                  {QStringLiteral("City"), QStringLiteral("MailingCity"), QString()},
                  {QStringLiteral("Rate"), QStringLiteral("F1"), QString()},
                  {QStringLiteral("Notes"), QStringLiteral("SUnlimited_1"), QString()}}}});
    Rebuild();
    item.SetClassIdentifier(QStringLiteral("ClientA"));
    EXPECT_EQ(GetObjectHashInput(item), QByteArray("ClientAHall light"));
    // The input is not empty this time, yet the result is still null: a mapping for another entity
    // is treated like a missing one when it comes to storing a hash.
    EXPECT_TRUE(GetAreaItemContentHash(item).IsNull());
    EXPECT_EQ(LogLinesWith(QStringLiteral("Class mapping \"ClientA\" is not for area items: stored hash of item "
                                          "\"Hall light\" kept"))
                  .size(),
              1);
}

TEST_F(ContentHashTest, ExcludedUnwritableAndUnhashableColumnsNeverChangeTheDigest) {
    // Only Kept may reach the digest. F2 carries the exclusion flag in its own row, ItemCount and
    // Operating_Schedule are excluded by IsExcludedFromHash, AreaItemID cannot be written through
    // a setter, and Area and ControlledItems have types that cannot be hashed.
    SaveModule(QStringLiteral("Other"),
               {{QStringLiteral("Wide"),
                 {},
                 {{QStringLiteral("Kept"), QStringLiteral("S100_2"), QStringLiteral("string")},
                  {QStringLiteral("Excluded"), QStringLiteral("F2"), QStringLiteral("double"), QString(), false, {},
                   true},
                  {QStringLiteral("Count"), QStringLiteral("ItemCount"), QString()},
                  {QStringLiteral("Schedule"), QStringLiteral("Operating_Schedule"), QString()},
                  {QStringLiteral("Modified"), QStringLiteral("LastModifiedDate"), QString()},
                  {QStringLiteral("Id"), QStringLiteral("AreaItemID"), QString()},
                  {QStringLiteral("AreaLink"), QStringLiteral("Area"), QString()},
                  {QStringLiteral("Links"), QStringLiteral("ControlledItems"), QString()}}}});
    Rebuild();
    TIBF_AreaItem item;
    item.SetClassIdentifier(QStringLiteral("Wide"));
    item.SetName(QStringLiteral("n"));
    item.SetS100_2(QStringLiteral("k"));
    // The baseline is "k" from S100_2, then "Wide" and "n". It is pinned to a literal first, so
    // the later comparison cannot succeed merely because both inputs are wrong in the same way.
    const QByteArray before = GetObjectHashInput(item);
    EXPECT_EQ(before, QByteArray("kWiden"));

    // From here values are put into the skipped columns, each of which would add text to the input
    // if it were read.
    item.SetF2(5.0);
    item.SetItemCount(7);
    item.SetOperating_Schedule(4000.0);
    item.SetLastModifiedDate(45000.25);
    auto* area = new TIBF_Area();
    item.SetArea(area);
    // AreaItemID has no setter: only rows read from the store fill it.
    meta::ClassOf(&item)->FindField(u"FAreaItemID")->SetValue(&item, meta::TValue(QStringLiteral("AI-1")));
    // Confirms that the write through the field metadata arrived. Otherwise the comparison below
    // would prove nothing about this column.
    ASSERT_EQ(item.AreaItemID(), QStringLiteral("AI-1"));
    EXPECT_EQ(GetObjectHashInput(item), before);
    // The item must let go of the area before it is deleted, since the item lives on until the end
    // of the test and would keep a dangling pointer.
    item.SetArea(nullptr);
    delete area;
}

TEST_F(ContentHashTest, ASkippedLazyColumnIsNotLoaded) {
    // Area comes before S100_1, so the hash has to step over the lazy column to reach the one it
    // does write.
    SaveModule(QStringLiteral("Other"),
               {{QStringLiteral("Linked"),
                 {},
                 {{QStringLiteral("AreaLink"), QStringLiteral("Area"), QString()},
                  {QStringLiteral("Type"), QStringLiteral("S100_1"), QString()}}}});
    Rebuild();
    auto* area = new TIBF_Area();
    auto* item = new TIBF_AreaItem();
    item->SetClassIdentifier(QStringLiteral("Linked"));
    item->SetS100_1(QStringLiteral("x"));
    item->SetArea(area);
    // The link is set on both sides, on the item and in the area's list, before the area is saved;
    // the item is later found again by its own id.
    area->AreaItems()->Add(item);
    Manager().Save(area);
    // The id is copied before Clear, and the old pointers are not used afterwards.
    const rtl::TGUID id = item->ID;
    Manager().Clear();

    auto* loaded = Manager().Find<TIBF_AreaItem>(id);
    ASSERT_NE(loaded, nullptr);
    // Reaches the holder behind FArea by address instead of reading the Area property, so the
    // check itself does not ask for the linked object. The cast is unchecked and relies on the
    // field really being a proxy; a change to the type of FArea has to be followed here.
    auto* holder = static_cast<orm::ProxyBase*>(meta::ClassOf(loaded)->FindField(u"FArea")->Address(loaded));
    // The precondition of the test: if the area were already loaded here, the last expectation
    // could not tell whether hashing had loaded it.
    ASSERT_FALSE(holder->IsLoaded());
    // "x" from S100_1 and then the identifier; the name was never set and adds nothing.
    EXPECT_EQ(GetObjectHashInput(*loaded), QByteArray("xLinked"));
    EXPECT_FALSE(holder->IsLoaded());
}

TEST_F(ContentHashTest, TextsAreJoinedWithoutSeparatorsAndNonAsciiBecomesAQuestionMark) {
    SaveModule(QStringLiteral("Other"),
               {{QStringLiteral("Texts"),
                 {},
                 {{QStringLiteral("A"), QStringLiteral("S100_1"), QString()},
                  {QStringLiteral("B"), QStringLiteral("S100_2"), QString()}}}});
    Rebuild();
    struct Case {
        rtl::Nullable<QString> a, b;
        QString name;
        QByteArray expected;
    };
    // Several rows share their bytes on purpose. "abc" + "de" and "ab" + "cde" both give "abcde",
    // a null and an empty text both give nothing, and "Café €" and "Caf? ?" end up the same. Equal
    // digests thus do not prove equal values, and adding a separator or another encoding would
    // change the digests of existing items.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("de"), QStringLiteral("n"), "abcdeTextsn"},
        {QStringLiteral("ab"), QStringLiteral("cde"), QStringLiteral("n"), "abcdeTextsn"},
        {{}, QStringLiteral("x"), QStringLiteral("n"), "xTextsn"},
        {QString(), QStringLiteral("x"), QStringLiteral("n"), "xTextsn"},
        {QStringLiteral("x"), {}, QStringLiteral("Caf\u00e9 \u20ac"), "xTextsCaf? ?"},
        {QStringLiteral("x"), {}, QStringLiteral("Caf? ?"), "xTextsCaf? ?"},
        // A character outside the basic plane is two code units, two question marks.
        {QStringLiteral("x"), {}, QString::fromUtf8("\xF0\x9F\x92\xA1"), "xTexts??"},
    };
    for (const Case& c : cases) {
        TIBF_AreaItem item;
        item.SetClassIdentifier(QStringLiteral("Texts"));
        item.SetS100_1(c.a);
        item.SetS100_2(c.b);
        item.SetName(c.name);
        EXPECT_EQ(GetObjectHashInput(item), c.expected) << c.expected.toStdString();
    }
}

// ---- value texts and hashable types ------------------------------------------------------

// Declared types as the registry names them.
const meta::TypeInfo* Builtin(meta::TypeKind kind) { return meta::Registry::Instance().Builtin(kind); }
// Looks up the nullable form through its plain type, so a nullable type is a separate entry with
// its own text and hashability rules, as the tables below show.
const meta::TypeInfo* NullableOf(meta::TypeKind kind) { return meta::Registry::Instance().NullableOf(Builtin(kind)); }

// Checks the text and type rules on bare type descriptions, without a store or an area item. It
// needs only the model types to be registered.
class HashValueTextTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTypes(); }
    static const meta::TypeInfo* Type(const char* name) {
        using K = meta::TypeKind;
        // Short names for the declared types used in the tables below. The map holds functions
        // rather than pointers, so a type is looked up in the registry only when its name is asked
        // for.
        static const std::map<std::string, std::function<const meta::TypeInfo*()>> types = {
            {"Text", [] { return Builtin(K::String); }},
            {"Letter", [] { return Builtin(K::Char); }},
            {"Whole", [] { return Builtin(K::Int32); }},
            {"Unsigned", [] { return Builtin(K::UInt32); }},
            {"Big", [] { return Builtin(K::Int64); }},
            {"Real", [] { return Builtin(K::Double); }},
            {"Money", [] { return Builtin(K::Currency); }},
            {"Flag", [] { return Builtin(K::Boolean); }},
            {"When", [] { return Builtin(K::DateTime); }},
            {"Day", [] { return Builtin(K::Date); }},
            {"Id", [] { return Builtin(K::Guid); }},
            {"Any", [] { return Builtin(K::Variant); }},
            {"Colour", [] { return meta::FindTypeBySimpleName(u"TEnumFileState"); }},
            {"NText", [] { return NullableOf(K::String); }},
            {"NWhole", [] { return NullableOf(K::Int32); }},
            {"NBig", [] { return NullableOf(K::Int64); }},
            {"NReal", [] { return NullableOf(K::Double); }},
            {"NMoney", [] { return NullableOf(K::Currency); }},
            {"NFlag", [] { return NullableOf(K::Boolean); }},
            {"NWhen", [] { return NullableOf(K::DateTime); }},
            {"NId", [] { return NullableOf(K::Guid); }},
        };
        // A name that is not in the map makes at() throw, so a misspelt table row fails loudly.
        const meta::TypeInfo* type = types.at(name)();
        // A failed lookup must not go on as null: IsHashableType answers false for null, and a row
        // that expects false would then pass without testing its type.
        if (!type) throw std::runtime_error(name);
        return type;
    }
    static QString Text(const char* name, const meta::TValue& value) { return HashValueToText(Type(name), value); }
};

TEST_F(HashValueTextTest, EachDeclaredTypeHasItsText) {
    struct Case {
        const char* property;
        meta::TValue value;
        QString expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Real numbers have at most 15 significant digits. They change to exponent form below 0.0001
    // (0.00001 gives "1E-5") and from 1e15 up, while the 15 digits of 123456789012345 stay plain.
    // True is "1" for a plain boolean but "-1" for a nullable one. Currency is scaled by 10000, so
    // -25000 gives "-2.5", and all 18 digits of the long amount survive. A character gives its
    // code, "65" for A, and 4000000000 shows that the unsigned type is not read as signed.
    const Case cases[] = {
        {"Text", meta::TValue(QStringLiteral("Hall light")), QStringLiteral("Hall light")},
        {"Whole", meta::TValue(int32_t(-42)), QStringLiteral("-42")},
        {"Real", meta::TValue(1.5), QStringLiteral("1.5")},
        {"Real", meta::TValue(-2.25), QStringLiteral("-2.25")},
        {"Real", meta::TValue(100.0), QStringLiteral("100")},
        {"Real", meta::TValue(0.1), QStringLiteral("0.1")},
        {"Real", meta::TValue(0.0001), QStringLiteral("0.0001")},
        {"Real", meta::TValue(0.00001), QStringLiteral("1E-5")},
        {"Real", meta::TValue(123456789012345.0), QStringLiteral("123456789012345")},
        {"Real", meta::TValue(1e15), QStringLiteral("1E15")},
        {"Real", meta::TValue(1e20), QStringLiteral("1E20")},
        {"Real", meta::TValue(0.0), QStringLiteral("0")},
        {"Real", meta::TValue(std::nan("")), QStringLiteral("NAN")},
        {"Real", meta::TValue(-inf), QStringLiteral("-INF")},
        {"NReal", meta::TValue(1.0 / 3.0), QStringLiteral("0.333333333333333")},
        {"NReal", meta::TValue::Null(), QString()},
        {"NWhole", meta::TValue(int32_t(7)), QStringLiteral("7")},
        {"NWhole", meta::TValue::Null(), QString()},
        {"NFlag", meta::TValue(true), QStringLiteral("-1")},
        {"NFlag", meta::TValue(false), QStringLiteral("0")},
        {"NFlag", meta::TValue::Null(), QString()},
        {"Flag", meta::TValue(true), QStringLiteral("1")},
        {"Flag", meta::TValue(false), QStringLiteral("0")},
        {"NText", meta::TValue(QStringLiteral("x")), QStringLiteral("x")},
        {"NText", meta::TValue::Null(), QString()},
        {"Money", meta::TValue(rtl::Currency::FromScaled(123456789012345678)),
         QStringLiteral("12345678901234.5678")},
        {"Money", meta::TValue(rtl::Currency::FromScaled(-25000)), QStringLiteral("-2.5")},
        {"NMoney", meta::TValue(rtl::Currency::FromScaled(1)), QStringLiteral("0.0001")},
        {"NMoney", meta::TValue::Null(), QString()},
        {"When", meta::TValue::FromDateTime(rtl::EncodeDateTime(2024, 3, 5, 14, 30, 7, 123)),
         QStringLiteral("2024-03-05 14:30:07.123")},
        {"When", meta::TValue::FromDateTime(0.0), QStringLiteral("1899-12-30 00:00:00.000")},
        {"Colour", meta::TValue(int64_t(2)), QStringLiteral("2")},
        {"Letter", meta::TValue(QChar(u'A')), QStringLiteral("65")},
        {"Unsigned", meta::TValue(uint32_t(4000000000u)), QStringLiteral("4000000000")},
    };
    for (const Case& c : cases) {
        // The value named property is a key of the type map above; it is printed with the expected
        // text to identify the failing row.
        EXPECT_EQ(Text(c.property, c.value), c.expected) << c.property << " " << c.expected.toStdString();
    }
}

TEST_F(HashValueTextTest, OnlyTheListedTypesAreHashable) {
    struct Case {
        const char* property;
        bool hashable;
    };
    // Nullability can change the answer: a plain date-time is hashable, its nullable form is not.
    // The 64-bit integer and the identifier type are refused in both forms, while the enumeration
    // is accepted.
    const Case cases[] = {
        {"Text", true},  {"Letter", true}, {"Whole", true}, {"Unsigned", true}, {"Big", false},
        {"Real", true},  {"Money", true},  {"Flag", true},  {"When", true},     {"Day", false},
        {"Id", false},   {"Any", false},   {"Colour", true}, {"NText", true},   {"NWhole", true},
        {"NBig", false}, {"NReal", true},  {"NMoney", true}, {"NFlag", true},   {"NWhen", false},
        {"NId", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsHashableType(Type(c.property)), c.hashable) << c.property;
    EXPECT_FALSE(IsHashableType(nullptr));

    // The same rules on real properties. Type and exclusion are separate questions: a link or list
    // fails by its type, whereas ItemCount is named as excluded and F1 and Name are not.
    const meta::ClassInfo* item = orm::TObjectManager::ClassOfType<TIBF_AreaItem>();
    EXPECT_FALSE(IsHashableType(item->FindProperty(u"Area")->PropertyType()));
    EXPECT_FALSE(IsHashableType(item->FindProperty(u"ControlledItems")->PropertyType()));
    EXPECT_TRUE(IsExcludedFromHash(item->FindProperty(u"ItemCount")));
    EXPECT_TRUE(IsExcludedFromHash(item->FindProperty(u"Operating_Schedule")));
    EXPECT_FALSE(IsExcludedFromHash(item->FindProperty(u"F1")));
    EXPECT_FALSE(IsExcludedFromHash(item->FindProperty(u"Name")));
}

// ---- the save hook -----------------------------------------------------------------------

TEST_F(ContentHashTest, TheSaveHookStampsUtcAndAssignsOnlyAChangedHash) {
    rtl::FakeClock clock(45000.5, -5.0);  // local time five hours behind UTC
    // The clock is declared before its scope, so it is destroyed after it. The application and its
    // scope follow the same order, and the adapter is declared before the item that points to it.
    rtl::ClockScope clockScope(clock);
    FakeApplication app;
    ApplicationScope scope(&app);
    FakeEditorAdapter adapter;
    TIBF_AreaItem item;
    FillLamp(item);
    item.SetAdapter(&adapter);
    adapter.items[QStringLiteral("AreaItemHashID")];

    // Setting up the item may already have been counted, so the counter starts again at zero and
    // measures OnSaving alone.
    app.markCalls = 0;
    static_cast<TBOBaseObject&>(item).OnSaving();  // a new item
    EXPECT_EQ(item.AreaItemHashID(), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
    EXPECT_TRUE(adapter.items[QStringLiteral("AreaItemHashID")].isChanged);
    // One mark for a save that set both the hash and the date. The next save shows which of them
    // caused it.
    EXPECT_EQ(app.markCalls, 1);
    // The stamp is local time plus the five hours to UTC: 45000.5 + 5/24.
    EXPECT_DOUBLE_EQ(item.LastModifiedDate(), 45000.5 + 5.0 / 24.0);

    // Both traces of the first save are cleared and the clock is moved on half a day, so the
    // second save can be seen to stamp a new date without touching the hash.
    adapter.items[QStringLiteral("AreaItemHashID")].isChanged = false;
    app.markCalls = 0;
    clock.SetNowLocal(45001.0);
    static_cast<TBOBaseObject&>(item).OnSaving();  // unchanged
    EXPECT_FALSE(adapter.items[QStringLiteral("AreaItemHashID")].isChanged);
    // No mark although the date moved: stamping the date does not mark the application, only
    // assigning a changed hash does.
    EXPECT_EQ(app.markCalls, 0);
    EXPECT_DOUBLE_EQ(item.LastModifiedDate(), 45001.0 + 5.0 / 24.0);

    // Without a mapping the stored hash stays: unrelated items never share a digest.
    item.SetClassIdentifier(QStringLiteral("Unmapped"));
    app.markCalls = 0;
    static_cast<TBOBaseObject&>(item).OnSaving();
    EXPECT_EQ(item.AreaItemHashID(), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
    // The null result leads to no assignment, so nothing is marked either.
    EXPECT_EQ(app.markCalls, 0);

    item.SetClassIdentifier(QStringLiteral("LampLED"));
    // With the mapping back, changing "T8" to "T5" changes the input to "12.5T5-1LampLEDHall
    // light", so a new digest is due.
    item.SetS100_1(QStringLiteral("T5"));
    static_cast<TBOBaseObject&>(item).OnSaving();
    EXPECT_EQ(item.AreaItemHashID(), GetObjectMD5Hash(item));
    // Needed next to the line above, which alone would also hold if the change had not reached the
    // digest at all.
    EXPECT_NE(item.AreaItemHashID(), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
}

// The save hook needs nothing but the class mappings of the store: no application,
// no hook installed at start-up.
TEST_F(ContentHashTest, SavingAMappedItemUpdatesItsHashWithNothingInstalledButTheStore) {
    // States the condition the test is about; with an application left over from elsewhere the
    // result would prove less.
    ASSERT_EQ(Application(), nullptr);
    auto* item = new TIBF_AreaItem();
    FillLamp(*item);
    // The hook is called directly and its result checked before Save, so a failure here is told
    // apart from one in storing the value.
    static_cast<TBOBaseObject*>(item)->OnSaving();
    EXPECT_EQ(item->AreaItemHashID(), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
    Manager().Save(item);
    const rtl::TGUID id = item->ID;

    // Drops the objects held in memory, so that Find has to build the item from its stored row and
    // the last check covers the saved column, not the instance created above.
    db->ClearObjectManager();
    const TIBF_AreaItem* stored = Manager().Find<TIBF_AreaItem>(id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->AreaItemHashID(), QStringLiteral("6A9FAC8A2015EF438CB153FBEC49767D"));
}

}  // namespace
