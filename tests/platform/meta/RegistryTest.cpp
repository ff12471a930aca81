// The registry's types, classes, member lists, lookups, attributes and generic names.

#include "platform/meta/Collections.h"
#include "platform/meta/Registry.h"
#include "tests_meta/MetaTest.h"
#include "tests_meta/MetaTestRegistration.h"

#include <gtest/gtest.h>

namespace {

using meta::Registry;
using meta::TypeKind;

// Checks the registry behind Registry::Instance() against the test types that
// RegisterMetaTestTypes() sets up before each test. Class() turns a simple name into a class
// description, and Names() flattens a property list so that order and declaring class are compared
// in one step. GenericNamesTest extends the same fixture with probe classes whose names look
// generic. The registry is shared by the whole process and no test here removes anything from it,
// so what one test registers is there for the next.
class RegistryTest : public ::testing::Test {
protected:
    // Runs before every test on the one shared registry, so the registration it calls has to bear
    // being repeated.
    void SetUp() override { RegisterMetaTestTypes(); }
    Registry& reg = Registry::Instance();

    // Gives null for an unknown simple name. Many tests dereference the result directly, so the
    // names they pass must be registered ones.
    const meta::ClassInfo* Class(const char* name) const {
        const meta::TypeInfo* t = reg.FindTypeBySimpleName(QString::fromLatin1(name));
        return t ? t->AsClass() : nullptr;
    }
    static QStringList Names(const std::vector<const meta::PropertyInfo*>& props) {
        QStringList names;
        // The owner is the class that declares the property, so an inherited one appears in a
        // TMetaDerived list as "TMetaBase.Caption".
        for (const auto* p : props) names << p->Parent()->Name() + QLatin1Char('.') + p->Name();
        return names;
    }
};

TEST_F(RegistryTest, TypeNamesAreTheOnesTheConversionsCompare) {
    struct Case {
        const meta::TypeInfo* type;
        const char* name;
        const char* qualified;
    };
    // A nullable's short name drops only its own unit: its argument stays qualified, as in
    // "Nullable<System.Integer>" against "Rtl.Nullable<System.Integer>".
    const Case cases[] = {
        {reg.Builtin(TypeKind::String), "string", "System.string"},
        {reg.Builtin(TypeKind::Int32), "Integer", "System.Integer"},
        {reg.Builtin(TypeKind::Double), "Double", "System.Double"},
        {reg.Builtin(TypeKind::Boolean), "Boolean", "System.Boolean"},
        {reg.Builtin(TypeKind::DateTime), "TDateTime", "System.TDateTime"},
        {reg.NullableOf(reg.Builtin(TypeKind::Int32)), "Nullable<System.Integer>", "Rtl.Nullable<System.Integer>"},
        {reg.NullableOf(reg.Builtin(TypeKind::Double)), "Nullable<System.Double>", "Rtl.Nullable<System.Double>"},
        {reg.NullableOf(reg.Builtin(TypeKind::Boolean)), "Nullable<System.Boolean>", "Rtl.Nullable<System.Boolean>"},
        {reg.NullableOf(reg.Builtin(TypeKind::String)), "Nullable<System.string>", "Rtl.Nullable<System.string>"},
        {reg.RootClass(), "TObject", "System.TObject"},
        {reg.FindType(u"MetaTest.Units.TMetaColor"), "TMetaColor", "MetaTest.Units.TMetaColor"},
    };
    for (const Case& c : cases) {
        // Stops before a missing type is dereferenced below; the streamed name tells which row
        // failed.
        ASSERT_NE(c.type, nullptr) << c.name;
        EXPECT_EQ(c.type->Name(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.type->QualifiedName(), QString::fromLatin1(c.qualified));
    }
    // One type object per nullable type, so descriptors compare by identity.
    EXPECT_EQ(reg.NullableOf(reg.Builtin(TypeKind::Int32)), reg.NullableOf(reg.Builtin(TypeKind::Int32)));
    // The type of a declared property is that same shared object, not an equal copy of it.
    EXPECT_EQ(Class("TMetaBase")->FindProperty(u"OptInt")->PropertyType(), reg.NullableOf(reg.Builtin(TypeKind::Int32)));
}

TEST_F(RegistryTest, FindsTypesByExactSimpleOrQualifiedName) {
    const meta::TypeInfo* byQualified = reg.FindType(u"MetaTest.Units.TMetaOrder");
    ASSERT_NE(byQualified, nullptr);
    EXPECT_EQ(reg.FindTypeBySimpleName(u"TMetaOrder"), byQualified);
    // Type names are case-sensitive, unlike the member names that FindProperty, FindField and
    // FindMethod take.
    EXPECT_EQ(reg.FindTypeBySimpleName(u"tmetaorder"), nullptr);
    // One letter short of a registered name: a prefix is no match.
    EXPECT_EQ(reg.FindTypeBySimpleName(u"TMetaOrde"), nullptr);
    EXPECT_EQ(reg.FindTypeBySimpleName(u"string"), reg.Builtin(TypeKind::String));
}

TEST_F(RegistryTest, FindsTheClassOfAnObjectByItsDynamicType) {
    // Derives from a registered class but has no registration of its own.
    struct Unregistered : TMetaDerived {};
    TMetaDerived derived;
    Unregistered unregistered;
    // The static type is only the root class, so TMetaDerived can be found here only through the
    // object's dynamic type.
    const rtl::TObject* asRoot = &derived;
    EXPECT_EQ(meta::ClassOf(asRoot), Class("TMetaDerived"));
    EXPECT_EQ(meta::ClassOf(nullptr), nullptr);
    // Null, rather than a fallback to the nearest registered ancestor, TMetaDerived.
    EXPECT_EQ(meta::ClassOf(&unregistered), nullptr);
    EXPECT_TRUE(Class("TMetaDerived")->InheritsFrom(Class("TMetaBase")));
    EXPECT_FALSE(Class("TMetaBase")->InheritsFrom(Class("TMetaDerived")));
}

TEST_F(RegistryTest, ListsOwnMembersFirstThenInheritedOnesInDeclarationOrder) {
    const QStringList names = Names(Class("TMetaDerived")->Properties());
    // Makes sure that at least one name follows the eight compared next, so that the check of the
    // last name looks at a further entry.
    ASSERT_GE(names.size(), 9);
    // Seven own properties fill positions 0 to 6; position 7 is the first inherited one.
    EXPECT_EQ(names.mid(0, 8), (QStringList{"TMetaDerived.Caption2", "TMetaDerived.Count", "TMetaDerived.Tags",
                                            "TMetaDerived.Items", "TMetaDerived.Refs", "TMetaDerived.Partner",
                                            "TMetaDerived.Kept", "TMetaBase.Caption"}));
    EXPECT_EQ(names.last(), QStringLiteral("TMetaBase.Area"));
    // Own properties leave the inherited ones out, so the count equals the seven leading names
    // above.
    EXPECT_EQ(Class("TMetaDerived")->OwnProperties().size(), 7u);

    // Fields and properties are separate lists: FHidden appears only among the fields, while Area
    // is a property without a field behind it.
    const auto& fields = Class("TMetaBase")->Fields();
    EXPECT_EQ(fields.front()->Name(), QStringLiteral("FCaption"));
    EXPECT_EQ(fields.back()->Name(), QStringLiteral("FHidden"));  // a field without property
    EXPECT_EQ(Class("TMetaBase")->FindProperty(u"Hidden"), nullptr);
    EXPECT_EQ(Class("TMetaBase")->FindProperty(u"Area")->Field(), nullptr);  // computed
}

TEST_F(RegistryTest, LooksMembersUpIgnoringCaseOwnBeforeInherited) {
    const meta::ClassInfo* derived = Class("TMetaDerived");
    const meta::ClassInfo* base = Class("TMetaBase");
    // Both classes declare Count, as a string in TMetaDerived and as an Integer in TMetaBase. The
    // parent and the type together show which of the two was found.
    EXPECT_EQ(derived->FindProperty(u"count")->Parent(), derived);
    EXPECT_EQ(derived->FindProperty(u"count")->PropertyType()->Name(), QStringLiteral("string"));
    EXPECT_EQ(base->FindProperty(u"COUNT")->PropertyType()->Name(), QStringLiteral("Integer"));
    EXPECT_EQ(derived->FindProperty(u"caption")->Parent(), base);
    EXPECT_EQ(derived->FindField(u"fcaptiontwo")->Name(), QStringLiteral("FCaptionTwo"));
    // TMetaDerived has no Describe of its own, so the search goes on to the parent and reports
    // that class as the owner.
    EXPECT_EQ(derived->FindMethod(u"describe")->Parent(), base);
    EXPECT_EQ(derived->FindProperty(u"Nothing"), nullptr);
    // An empty name finds nothing instead of matching some first entry.
    EXPECT_EQ(derived->FindMethod(u""), nullptr);
}

TEST_F(RegistryTest, AttributeLookupsMatchDerivedAttributeClasses) {
    const meta::ClassInfo* derived = Class("TMetaDerived");
    // Own attributes of the class: only the derived label, found by the base attribute class.
    const auto own = derived->GetAttributes<TestLabelAttribute>();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0]->text, QStringLiteral("derived"));
    // The list is typed by the class asked for; the cast shows that the element is still the
    // derived attribute object.
    EXPECT_NE(dynamic_cast<const TestDerivedLabelAttribute*>(own[0]), nullptr);
    // With ancestors: own first, then the parent's; the parent's marker is found too.
    const auto all = meta::AttributesOf<TestLabelAttribute>(derived->AllAttributes());
    // Two labels: "derived" from the class itself at index 0, "base" from its parent at index 1.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->text, QStringLiteral("base"));
    EXPECT_TRUE(meta::HasAttribute<TestMarkerAttribute>(derived->AllAttributes()));
    // Asked of the class itself, the lookup stays with its own attributes, so the parent's marker
    // just found through AllAttributes() does not count here.
    EXPECT_FALSE(derived->HasAttribute<TestMarkerAttribute>());
    // A derived attribute class does not match a lookup for an unrelated one.
    EXPECT_TRUE(derived->GetAttributes<TestMarkerAttribute>().empty());
}

TEST_F(RegistryTest, MemberAttributesSitWhereTheDescriptionPutsThem) {
    const meta::ClassInfo* derived = Class("TMetaDerived");
    const meta::PropertyInfo* caption2 = derived->FindProperty(u"Caption2");
    // Caption2 has a label on the property and another on its backing field. Each lookup returns
    // exactly one, so neither list takes in the other's.
    const auto onProperty = caption2->GetAttributes<TestLabelAttribute>();
    ASSERT_EQ(onProperty.size(), 1u);
    EXPECT_EQ(onProperty[0]->text, QStringLiteral("second"));
    const auto onField = caption2->Field()->GetAttributes<TestLabelAttribute>();
    ASSERT_EQ(onField.size(), 1u);
    EXPECT_EQ(onField[0]->text, QStringLiteral("raw"));
    // A property finds only its own attributes, not those of a property it hides.
    EXPECT_TRUE(derived->FindProperty(u"Count")->Attributes().empty());
    // The hidden property keeps its own two attributes, a label and a marker, when it is reached
    // through its declaring class.
    const meta::PropertyInfo* baseCount = Class("TMetaBase")->FindProperty(u"Count");
    ASSERT_EQ(baseCount->Attributes().size(), 2u);
    EXPECT_EQ(baseCount->GetAttribute<TestLabelAttribute>()->text, QStringLiteral("count"));
    EXPECT_TRUE(baseCount->HasAttribute<TestMarkerAttribute>());
    // Attributes on an enumeration type.
    EXPECT_EQ(reg.FindType(u"MetaTest.Units.TMetaColor")->GetAttribute<TestLabelAttribute>()->text,
              QStringLiteral("palette"));
}

TEST_F(RegistryTest, KnowsSubclassesInRegistrationOrder) {
    QStringList names;
    for (const meta::ClassInfo* c : Class("TMetaReporting")->DirectSubclasses()) names << c->Name();
    // Only one level is listed: TMetaDerived is missing because its direct parent is TMetaBase.
    // Registering another direct subclass, or changing the order, changes this list.
    EXPECT_EQ(names, (QStringList{"TMetaBase", "TMetaOrder", "TMetaCustomer", "TMetaLine"}));
    ASSERT_EQ(Class("TMetaBase")->DirectSubclasses().size(), 1u);
    EXPECT_EQ(Class("TMetaBase")->DirectSubclasses()[0], Class("TMetaDerived"));
}

TEST_F(RegistryTest, CreatesInstancesUnlessAbstract) {
    // CreateInstance hands over a raw pointer, which the caller has to delete; here the unique_ptr
    // does so.
    std::unique_ptr<rtl::TObject> made(Class("TMetaDerived")->CreateInstance());
    EXPECT_NE(dynamic_cast<TMetaDerived*>(made.get()), nullptr);
    // CanCreate lets a caller ask beforehand; calling CreateInstance regardless raises.
    EXPECT_FALSE(Class("TMetaAbstract")->CanCreate());
    EXPECT_THROW(Class("TMetaAbstract")->CreateInstance(), rtl::EArgumentException);
}

TEST_F(RegistryTest, JsonKeysComeFromTheNameAttributeOrTheFieldName) {
    struct Case {
        const char* cls;
        const char16_t* field;
        const char* key;
    };
    // In the last three rows the key is the field name without its leading F or f and with the
    // next letter in lower case: FAreaItemHashID gives "areaItemHashID". Keys are compared with
    // their case, so "Count" for the field count is a distinct result.
    const Case cases[] = {
        {"TMetaDocItem", u"id", "id"},           {"TMetaDocItem", u"count", "Count"},
        {"TMetaDocItem", u"lastChanged", "lastChanged"}, {"TMetaDoc", u"funit", "unit"},
        {"TMetaOrder", u"FNumber", "number"},    {"TMetaOrder", u"FAreaItemHashID", "areaItemHashID"},
    };
    for (const Case& c : cases) {
        const meta::FieldInfo* f = Class(c.cls)->FindField(c.field);
        ASSERT_NE(f, nullptr) << c.cls;
        EXPECT_EQ(f->JsonKey(), QString::fromLatin1(c.key));
    }
}

// ---- generic names ------------------------------------------------------------------

struct ProbeListing : rtl::TObject {};
// Empty types like this one only lend a typeid to a name declared in GenericNamesTest::SetUp.
struct ProbeDictionary : rtl::TObject {};
// Its C++ base is the root object, but it is declared to the registry with the string list as
// parent. What it inherits there comes from the declaration, not from C++.
struct ProbeStringsHolder : rtl::TObject {};

// Adds classes whose names test the parsing of generic names: a near miss of TList, nested
// brackets, and a plain name below a generic parent.
class GenericNamesTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The initialiser of a static local runs once per process, so the probes are declared a
        // single time although SetUp runs for each test.
        static bool declared = [this] {
            // Held until the lambda returns, so that EndRegistration() is covered as well.
            std::lock_guard lock(reg.RegistrationMutex());
            // Kept because TStringsHolder is declared below with this class as its parent.
            const auto* strings = meta::RegisterListClass<meta::TList<QString>>(reg, QStringLiteral("TList<System.string>"),
                                                                                reg.Builtin(TypeKind::String));
            // Starts with the letters "TList" without being one, so a check by bare prefix would
            // wrongly accept it.
            reg.DeclareClass(QStringLiteral("TListing<System.string>"), QStringLiteral("Probe"), reg.RootClass(),
                             typeid(ProbeListing), nullptr, meta::ClassKind::Plain);
            reg.DeclareClass(QStringLiteral("TDictionary<System.string,TList<System.string>>"), QStringLiteral("Probe"),
                             reg.RootClass(), typeid(ProbeDictionary), nullptr, meta::ClassKind::Plain);
            reg.DeclareClass(QStringLiteral("TStringsHolder"), QStringLiteral("Probe"), strings,
                             typeid(ProbeStringsHolder), nullptr, meta::ClassKind::Plain);
            reg.EndRegistration();
            return true;
        }();
        (void)declared;
    }
    // Unlike Class(), this returns the type as found, without narrowing it to a class.
    const meta::TypeInfo* Type(const char16_t* name) const { return reg.FindTypeBySimpleName(QString::fromUtf16(name)); }
};

TEST_F(GenericNamesTest, RecognisesGenericListsByName) {
    struct Case {
        const char16_t* name;
        bool isTList;
    };
    const Case cases[] = {
        {u"TList<System.string>", true},
        {u"TList<MetaTest.Units.TMetaLine>", true},
        {u"TObjectList<MetaTest.Units.TMetaDerived>", false},
        {u"TListing<System.string>", false},
        {u"TMetaBase", false},
    };
    for (const Case& c : cases) {
        const meta::TypeInfo* t = Type(c.name);
        ASSERT_NE(t, nullptr) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(meta::IsGenericTList(t), c.isTList) << QString::fromUtf16(c.name).toStdString();
    }
    // The general check takes the bare name, without brackets or arguments.
    EXPECT_TRUE(meta::IsGenericTypeOf(Type(u"TObjectList<MetaTest.Units.TMetaDerived>"), u"TObjectList"));
    EXPECT_FALSE(meta::IsGenericTList(nullptr));
}

TEST_F(GenericNamesTest, ResolvesGenericArgumentsAndDefinitions) {
    // The argument is written with its unit inside the brackets, yet resolves to the same object
    // that the simple name finds.
    const auto listArgs = meta::GetGenericArguments(Type(u"TList<MetaTest.Units.TMetaLine>"));
    ASSERT_EQ(listArgs.size(), 1u);
    EXPECT_EQ(listArgs[0], reg.FindTypeBySimpleName(u"TMetaLine"));

    // Commas inside an inner pair of brackets do not split.
    const auto dictArgs = meta::GetGenericArguments(Type(u"TDictionary<System.string,TList<System.string>>"));
    ASSERT_EQ(dictArgs.size(), 2u);
    EXPECT_EQ(dictArgs[0], reg.Builtin(TypeKind::String));
    EXPECT_EQ(dictArgs[1], Type(u"TList<System.string>"));

    // A class without arguments of its own takes those of its nearest generic ancestor.
    const auto inherited = meta::GetGenericArguments(Type(u"TStringsHolder"));
    ASSERT_EQ(inherited.size(), 1u);
    EXPECT_EQ(inherited[0], reg.Builtin(TypeKind::String));
    // True although the name has no brackets: the generic parent decides, as it does for the
    // arguments.
    EXPECT_TRUE(meta::IsGenericTypeDefinition(Type(u"TStringsHolder")));
    EXPECT_FALSE(meta::IsGenericTypeDefinition(Type(u"TMetaBase")));

    // A single argument becomes T; the flag adds the unit in front.
    EXPECT_EQ(meta::GetGenericTypeDefinition(Type(u"TList<System.string>"), false), QStringLiteral("TList<T>"));
    EXPECT_EQ(meta::GetGenericTypeDefinition(Type(u"TList<System.string>"), true),
              QStringLiteral("System.Generics.Collections.TList<T>"));
    // Placeholders are numbered from two arguments on, and only outer ones count: the nested
    // TList<System.string> is simply T2.
    EXPECT_EQ(meta::GetGenericTypeDefinition(Type(u"TDictionary<System.string,TList<System.string>>"), false),
              QStringLiteral("TDictionary<T1,T2>"));
    // A type that is not generic gives an empty string.
    EXPECT_EQ(meta::GetGenericTypeDefinition(Type(u"TMetaBase"), false), QString());
}

}  // namespace
