// Detail captions chosen by ObjectDetailAttribute (buckets, order, readability,
// inheritance) and the text of nullable numbers.

#include "casefile/ObjectDetails.h"

#include "model/BusinessObjectAttributes.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/Object.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A class whose detail properties sit at indexes 5, 0, -1 and 2, beside a property
// without the attribute and a detail property that cannot be read.
class TDetailSample : public rtl::TObject {
public:
    // These defaults are the source of the texts expected in ValuesFollowTheNamesOneToOne; change
    // both together.
    QString name = QStringLiteral("Boiler");
    int32_t count = 3;
    double watts = 12.5;
    QString room = QStringLiteral("Basement");
};

// Adds one detail property of its own, so that a list for this class has to merge inherited and
// own properties.
class TDetailSampleChild : public TDetailSample {
public:
    QString make = QStringLiteral("Acme");
};

// Known to the registry but without properties, unlike the Unregistered type further down, which
// the registry has never seen.
class TNoDetails : public rtl::TObject {};

// The cast is unchecked. It holds because the getters that use it are registered for
// TDetailSample, so they are meant for objects of that class or of one derived from it.
const TDetailSample* Sample(const rtl::TObject* self) { return static_cast<const TDetailSample*>(self); }

void RegisterDetailSamples() {
    // The registry is one shared instance that outlives the suite, so the flag keeps a repeated
    // suite setup from declaring the same classes twice.
    static std::once_flag once;
    std::call_once(once, [] {
        meta::Registry& reg = meta::Registry::Instance();
        // Held until the lambda returns, so the declarations and the closing EndRegistration
        // happen under one lock.
        std::lock_guard lock(reg.RegistrationMutex());
        const meta::TypeInfo* text = reg.Builtin(meta::TypeKind::String);
        auto detail = [&reg](meta::PropertyInfo* p, int index) { reg.AddAttribute(p, new ObjectDetailAttribute(index)); };

        meta::ClassInfo* sample = reg.DeclareClass(QStringLiteral("TDetailSample"), QStringLiteral("ObjectDetailsTest"),
                                                   reg.RootClass(), typeid(TDetailSample), nullptr,
                                                   meta::ClassKind::Plain);
        // Room is registered first but has the highest index, 5. It can therefore come last in the
        // list only if the index decides the order, not the order of registration.
        detail(reg.AddProperty(
                   sample, QStringLiteral("Room"), text, [](const rtl::TObject* o) { return meta::TValue(Sample(o)->room); },
                   nullptr, nullptr),
               5);
        detail(reg.AddProperty(
                   sample, QStringLiteral("Name"), text, [](const rtl::TObject* o) { return meta::TValue(Sample(o)->name); },
                   nullptr, nullptr),
               0);
        reg.AddProperty(
            sample, QStringLiteral("Plain"), text, [](const rtl::TObject*) { return meta::TValue(QStringLiteral("x")); },
            nullptr, nullptr);
        // It has the attribute but a null getter, so there is no value to show. If it were listed,
        // index 1 would put it between the names of bucket 0 and Watts.
        detail(reg.AddProperty(sample, QStringLiteral("WriteOnly"), text, nullptr,
                               [](rtl::TObject*, const meta::TValue&) {}, nullptr),
               1);
        // A negative index falls into bucket 0, beside Name.
        detail(reg.AddProperty(
                   sample, QStringLiteral("Count"), reg.Builtin(meta::TypeKind::Int32),
                   [](const rtl::TObject* o) { return meta::TValue(Sample(o)->count); }, nullptr, nullptr),
               -1);
        detail(reg.AddProperty(
                   sample, QStringLiteral("Watts"), reg.Builtin(meta::TypeKind::Double),
                   [](const rtl::TObject* o) { return meta::TValue(Sample(o)->watts); }, nullptr, nullptr),
               2);

        // Passing sample as the parent is what makes its properties inherited, so sample has to be
        // declared before this class.
        meta::ClassInfo* child = reg.DeclareClass(QStringLiteral("TDetailSampleChild"),
                                                  QStringLiteral("ObjectDetailsTest"), sample,
                                                  typeid(TDetailSampleChild), nullptr, meta::ClassKind::Plain);
        detail(reg.AddProperty(
                   child, QStringLiteral("Make"), text,
                   [](const rtl::TObject* o) { return meta::TValue(static_cast<const TDetailSampleChild*>(o)->make); },
                   nullptr, nullptr),
               0);
        reg.DeclareClass(QStringLiteral("TNoDetails"), QStringLiteral("ObjectDetailsTest"), reg.RootClass(),
                         typeid(TNoDetails), nullptr, meta::ClassKind::Plain);
        reg.EndRegistration();
    });
}

class ObjectDetails : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDetailSamples(); }
    static const meta::ClassInfo* Class(const std::type_info& type) {
        return meta::Registry::Instance().FindClass(type);
    }
};

// Buckets 0 (indexes 0 and below), 2 and 3 (5 is held at 3); the unreadable detail
// property and the one without the attribute are left out.
TEST_F(ObjectDetails, PropertyNamesComeInBucketOrder) {
    const QStringList names = GetObjectDetailPropertyNames(Class(typeid(TDetailSample)));
    ASSERT_EQ(names.size(), 4);
    // Name and Count share bucket 0, and the test leaves their order within it open: it only asks
    // that both are among the first two.
    EXPECT_EQ((QStringList{names[0], names[1]}.contains(QStringLiteral("Name"))), true);
    EXPECT_EQ((QStringList{names[0], names[1]}.contains(QStringLiteral("Count"))), true);
    EXPECT_EQ(names[2], QStringLiteral("Watts"));
    EXPECT_EQ(names[3], QStringLiteral("Room"));

    // Inherited detail properties count too.
    const QStringList childNames = GetObjectDetailPropertyNames(Class(typeid(TDetailSampleChild)));
    // Four inherited names plus Make. Bucket 0 now holds Name, Count and Make, which is why the
    // next check looks at the first three.
    EXPECT_EQ(childNames.size(), 5);
    EXPECT_TRUE(childNames.mid(0, 3).contains(QStringLiteral("Make")));
    EXPECT_EQ(childNames.last(), QStringLiteral("Room"));

    EXPECT_TRUE(GetObjectDetailPropertyNames(Class(typeid(TNoDetails))).isEmpty());
    EXPECT_TRUE(GetObjectDetailPropertyNames(nullptr).isEmpty());
}

TEST_F(ObjectDetails, ValuesFollowTheNamesOneToOne) {
    TDetailSample sample;
    const QStringList names = GetObjectDetailPropertyNames(Class(typeid(TDetailSample)));
    const QStringList values = GetObjectDetailValues(&sample);
    // Fatal on purpose: the loop below uses one index for both lists and would run past the end of
    // a shorter values list.
    ASSERT_EQ(values.size(), names.size());
    // Keyed by name rather than by position, because the order inside bucket 0 is not fixed.
    const QHash<QString, QString> expected{{QStringLiteral("Name"), QStringLiteral("Boiler")},
                                           {QStringLiteral("Count"), QStringLiteral("3")},
                                           {QStringLiteral("Watts"), QStringLiteral("12.5")},
                                           {QStringLiteral("Room"), QStringLiteral("Basement")}};
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(values[i], expected.value(names[i])) << names[i].toStdString();

    // The pair is the first name and its value. As names[0] may be Name or Count, the expected
    // text is looked up and is either "Boiler" or "3".
    const std::array<QString, 2> pair = GetObjectDetailPair(&sample);
    EXPECT_EQ(pair[0], names[0]);
    EXPECT_EQ(pair[1], expected.value(names[0]));
}

TEST_F(ObjectDetails, ObjectsWithoutDetailsGiveEmptyAnswers) {
    struct Unregistered : rtl::TObject {};
    Unregistered unregistered;
    TNoDetails none;
    // Three different ways to have no details: no object, an object whose class is not registered,
    // and a registered class without detail properties. The casts give the list elements one
    // common type, which the braced list needs.
    for (const rtl::TObject* obj : {static_cast<const rtl::TObject*>(nullptr),
                                    static_cast<const rtl::TObject*>(&unregistered),
                                    static_cast<const rtl::TObject*>(&none)}) {
        EXPECT_TRUE(GetObjectDetailValues(obj).isEmpty());
        const std::array<QString, 2> pair = GetObjectDetailPair(obj);
        EXPECT_TRUE(pair[0].isEmpty() && pair[1].isEmpty());
    }
}

TEST(NullableNumberText, ParsesAndWrites) {
    // Unreadable text gives null, not 0, so that "0" stays a real value. Blanks around a number
    // are ignored, while the comma in "1,5" makes the whole text unreadable instead of being
    // skipped or taken as a decimal point.
    const struct {
        const char* text;
        bool hasValue;
        double value;
    } reads[] = {
        {"", false, 0},      {"   ", false, 0},   {"abc", false, 0},  {"1,5", false, 0}, {"12.5", true, 12.5},
        {" -3 ", true, -3},  {"1E3", true, 1000}, {"0", true, 0},     {".5", true, 0.5},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.text);
        const rtl::Nullable<double> value = StrToNullableDouble(QString::fromLatin1(r.text));
        EXPECT_EQ(value.HasValue(), r.hasValue);
        // The number is compared only where one is expected; in the other rows the 0 is just a
        // filler.
        if (r.hasValue) {
            EXPECT_EQ(value.Value(), r.value);
        }
    }

    // Null becomes empty text and 0.0 becomes "0", so the two stay distinct. One third is cut to
    // 15 significant digits and would not read back as the same double, so it is tested here but
    // not in the round trip below. Exponents are written with a capital E, without a plus sign or
    // leading zeros.
    const struct {
        rtl::Nullable<double> value;
        const char* text;
    } writes[] = {
        {{}, ""},
        {0.0, "0"},
        {12.5, "12.5"},
        {-3.0, "-3"},
        {1.0 / 3.0, "0.333333333333333"},
        {1e15, "1E15"},
        {5e-6, "5E-6"},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.text);
        EXPECT_EQ(NullableDoubleToStr(w.value), QString::fromLatin1(w.text));
    }
    // What is written reads back as the same number.
    for (double v : {12.5, -0.125, 123456.789, 1e15}) EXPECT_EQ(StrToNullableDouble(NullableDoubleToStr(v)).Value(), v);
}

}  // namespace
