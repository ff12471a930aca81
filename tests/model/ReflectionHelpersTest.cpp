// The reflection helpers on objects, attributes, generic names and the registry,
// and the attribute readings of the business objects.

#include "model/BusinessObjectAttributes.h"
#include "model/ProjectFile.h"
#include "model/ReflectionHelpers.h"
#include "platform/meta/Collections.h"
#include "platform/orm/MappingAttributes.h"
#include "tests_model/ModelTest.h"
#include "tests_model/ModelTestRegistration.h"

#include <gtest/gtest.h>

namespace {

// Checks how types are found by name, how members of an object are reached and called, which
// attributes a class or property answers with, and how class trees and generic lists are read.
// SetUp registers the model and test types before each test, and Class turns a simple name into
// class information. The tests work on one shared registry; the generic-list test adds two list
// classes to it and does not take them out again. Class gives null for an unknown name, and
// several tests dereference its result at once, so a misspelt name there crashes instead of
// failing.
class ReflectionHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelTestTypes(); }
    static const meta::ClassInfo* Class(const char16_t* name) {
        const meta::TypeInfo* t = TRttiContextHelper::FindTypeBySimpleName(name);
        return t ? t->AsClass() : nullptr;
    }
};

TEST_F(ReflectionHelpersTest, FindsTypesBySimpleNameWithCase) {
    const meta::TypeInfo* file = TRttiContextHelper::FindTypeBySimpleName(u"TIBF_File");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->QualifiedName(), QStringLiteral("PortalKF.BuildingFoundation.TIBF_File"));
    EXPECT_TRUE(file->AsClass()->HasAttribute<orm::EntityAttribute>());
    // The match is exact in case and covers the whole simple name. "IBF_File" is the tail of
    // "PortalKF.BuildingFoundation.TIBF_File", so a search that merely compared endings would
    // wrongly accept it.
    EXPECT_EQ(TRttiContextHelper::FindTypeBySimpleName(u"tibf_file"), nullptr);
    EXPECT_EQ(TRttiContextHelper::FindTypeBySimpleName(u"IBF_File"), nullptr);
}

TEST_F(ReflectionHelpersTest, ObjectHelpersAnswerForNullAndUnregisteredObjects) {
    // A local type that goes through no registration, so the helpers meet a live object without
    // class information. They must answer with false or an empty list, as they do for null.
    struct Unregistered : rtl::TObject {};
    Unregistered unregistered;
    TIBF_File file;
    const meta::ClassInfo* type = nullptr;
    EXPECT_TRUE(TObjectHelper::TryGetType(&file, type));
    EXPECT_EQ(type, Class(u"TIBF_File"));
    // The successful call before this one left `type` set, so the null check that follows proves
    // that a failed call resets the out argument.
    EXPECT_FALSE(TObjectHelper::TryGetType(nullptr, type));
    EXPECT_EQ(type, nullptr);
    EXPECT_FALSE(TObjectHelper::TryGetType(&unregistered, type));
    EXPECT_TRUE(TObjectHelper::GetProperties(&unregistered).empty());
    EXPECT_TRUE(TObjectHelper::GetFields(nullptr).empty());

    // Member names ignore case, unlike the type names above: "fileid" finds FileID.
    EXPECT_TRUE(TObjectHelper::HasProperty(&file, u"fileid"));
    EXPECT_TRUE(TObjectHelper::HasField(&file, u"FFileID"));
    EXPECT_TRUE(TObjectHelper::HasMethod(&file, u"OnSaving"));  // inherited from the root
    EXPECT_FALSE(TObjectHelper::HasProperty(&file, u"FFileID"));
    const meta::PropertyInfo* p = nullptr;
    EXPECT_FALSE(TObjectHelper::TryGetProperty(nullptr, u"FileID", p));
    EXPECT_TRUE(TObjectHelper::TryGetProperty(&file, u"FileID", p));
    EXPECT_EQ(p->Name(), QStringLiteral("FileID"));
    // GetMember: a property, else a field, else a method; it ends for unknown names.
    EXPECT_EQ(TObjectHelper::GetMember(&file, u"FileID"), p);
    EXPECT_EQ(TObjectHelper::GetMember(&file, u"FTags"), nullptr);
    // ID falls through to the field step and OnLoaded to the method step, so these two lines
    // exercise the later stages of the search.
    EXPECT_EQ(TObjectHelper::GetMember(&file, u"ID"), TObjectHelper::GetField(&file, u"ID"));
    EXPECT_EQ(TObjectHelper::GetMember(&file, u"OnLoaded"), TObjectHelper::GetMethod(&file, u"OnLoaded"));
    const meta::MemberInfo* member = nullptr;
    EXPECT_FALSE(TObjectHelper::TryGetMember(&file, u"Nothing", member));
}

TEST_F(ReflectionHelpersTest, CallsOnlyParameterlessMethods) {
    TModelTestSaver saver;
    TModelTestSaverWithArgument withArgument;
    TModelTestItem item;
    TIBF_Area area;
    struct Case {
        rtl::TObject* obj;
        const char16_t* name;
        bool expected;
    };
    // The rows run in order and their effects add up. Both spellings of OnSaving run on the saver,
    // which gives the 2 calls counted below. withArgument has a method of the right name, but it
    // takes a parameter, so it must be refused without being run.
    const Case cases[] = {
        {&saver, u"OnSaving", true},        {&saver, u"onsaving", true},
        {&withArgument, u"OnSaving", false}, {&saver, u"OnSaved", false},
        {nullptr, u"OnSaving", false},       {&item, u"OnSaving", true},
        {&area, u"OnSaving", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TObjectHelper::TryCallParameterlessMethod(c.obj, c.name), c.expected);
    }
    EXPECT_EQ(saver.calls, 2);
    EXPECT_EQ(withArgument.calls, 0);
    EXPECT_EQ(item.savingCalls, 1);  // the virtual hook of a business object runs its override
}

TEST_F(ReflectionHelpersTest, ClassLookupsIncludeAncestorsPropertyLookupsDoNot) {
    const meta::ClassInfo* child = Class(u"TModelTestAnchorChild");
    // The same class is asked in two ways: the instance helper climbs to the ancestors and finds
    // one Anchor attribute, while the object helper stops at the class itself and finds none.
    EXPECT_EQ(TRttiInstanceHelper::GetCustomAttributes<AnchorAttribute>(*child).size(), 1u);
    EXPECT_TRUE(TRttiObjectHelper::GetCustomAttributes<AnchorAttribute>(*child).empty());
    EXPECT_NE(TRttiInstanceHelper::GetCustomAttribute<orm::EntityAttribute>(*child), nullptr);
    // The parent's attributes come after the class's own.
    const meta::AttributeList& all = TRttiInstanceHelper::GetAllCustomAttributes(*child);
    ASSERT_GE(all.size(), 3u);
    EXPECT_NE(dynamic_cast<const orm::EntityAttribute*>(all[0]), nullptr);
    EXPECT_NE(dynamic_cast<const AnchorAttribute*>(all.back()), nullptr);

    // A property finds only its own attributes.
    const meta::PropertyInfo* name = Class(u"TIBF_Area")->FindProperty(u"Name");
    EXPECT_EQ(TRttiPropertyHelper::GetCustomAttribute<DisplayNameAttribute>(*name)->name, QStringLiteral("Name"));
    EXPECT_EQ(TRttiPropertyHelper::GetCustomAttribute<StringSizeAttribute>(*name)->size, 100);
    EXPECT_TRUE(TRttiPropertyHelper::GetCustomAttributes<ExcludeFromHashAttribute>(*name).empty());
    // The exact count pins the attribute set of Name, so giving that model property another
    // attribute means changing this number.
    EXPECT_EQ(TRttiPropertyHelper::GetCustomAttributes(*name).size(), 5u);
    // Display name of a type: its own only.
    EXPECT_EQ(TRttiObjectHelper::GetCustomAttribute<DisplayNameAttribute>(*Class(u"TIBF_File"))->name,
              QStringLiteral("File"));
}

TEST_F(ReflectionHelpersTest, ListsInheritedAndEndPointClasses) {
    auto names = [](const std::vector<const meta::ClassInfo*>& classes) {
        QStringList out;
        for (const meta::ClassInfo* c : classes) out << c->Name();
        return out;
    };
    const meta::ClassInfo* anchor = Class(u"TModelTestAnchor");
    // The direct children alone are listed here; the grandchild is missing.
    EXPECT_EQ(names(TRttiInstanceHelper::GetListOfInheritedClasses(*anchor)),
              (QStringList{"TModelTestAnchorChild", "TModelTestAnchorOtherChild"}));
    // End points are the descendants that have no descendants of their own. TModelTestAnchorChild
    // gives way to its grandchild, while TModelTestAnchorOtherChild has none and stays. A leaf is
    // not its own end point, so asking the grandchild gives an empty list.
    EXPECT_EQ(names(TRttiInstanceHelper::GetListOfEndPointInheritedClasses(*anchor)),
              (QStringList{"TModelTestAnchorGrandChild", "TModelTestAnchorOtherChild"}));
    EXPECT_TRUE(TRttiInstanceHelper::GetListOfEndPointInheritedClasses(*Class(u"TModelTestAnchorGrandChild")).empty());
}

TEST_F(ReflectionHelpersTest, TheAnchorIsTheLastEntityCarryingTheAnchorAttribute) {
    // TModelTestNotEntity carries Anchor but is no entity; the children inherit both.
    const meta::ClassInfo* anchor = FindAnchorEntityClass();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Name(), QStringLiteral("TModelTestAnchorOtherChild"));
}

TEST_F(ReflectionHelpersTest, RecognisesGenericListsByTheirNames) {
    meta::Registry& reg = meta::Registry::Instance();
    {
        // The lock covers both registrations and the closing EndRegistration. Class is called
        // while it is held, so looking up a simple name must not wait for this same mutex unless
        // the mutex is recursive.
        std::lock_guard lock(reg.RegistrationMutex());
        meta::RegisterListClass<meta::TList<QString>>(reg, QStringLiteral("TList<System.string>"),
                                                      reg.Builtin(meta::TypeKind::String));
        meta::RegisterListClass<meta::TObjectList<TIBF_Area>>(
            reg, QStringLiteral("TObjectList<PortalKF.BuildingFoundation.TIBF_Area>"), Class(u"TIBF_Area"));
        reg.EndRegistration();
    }
    struct Case {
        const char16_t* name;
        bool expected;
    };
    const Case cases[] = {
        {u"TList<System.string>", true},
        {u"TList<PortalKF.BuildingFoundation.TIBF_Area>", true},  // the list of a file's areas
        {u"TObjectList<PortalKF.BuildingFoundation.TIBF_Area>", false},
        {u"TIBF_Area", false},
    };
    for (const Case& c : cases) {
        const meta::TypeInfo* t = TRttiContextHelper::FindTypeBySimpleName(c.name);
        ASSERT_NE(t, nullptr) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(TRttiTypeHelper::IsGenericTList(*t), c.expected) << QString::fromUtf16(c.name).toStdString();
    }
    // A name that merely begins with "TList" is no generic list.
    EXPECT_FALSE(meta::IsGenericTypeOf(Class(u"TModelTestItem"), u"TModelTest"));
    EXPECT_TRUE(TRttiTypeHelper::IsGenericTypeOf(*Class(u"TList<System.string>"), u"TList"));
    // "TLis" is a prefix of the name but not the whole part before the "<", so a plain starts-with
    // test would fail here.
    EXPECT_FALSE(TRttiTypeHelper::IsGenericTypeOf(*Class(u"TList<System.string>"), u"TLis"));

    // This list comes with the model types and not from the registrations above. The loop has
    // already asserted that it exists, so it can be dereferenced.
    const meta::TypeInfo& areas = *TRttiContextHelper::FindTypeBySimpleName(u"TList<PortalKF.BuildingFoundation.TIBF_Area>");
    ASSERT_EQ(TRttiTypeHelper::GetGenericArguments(areas).size(), 1u);
    EXPECT_EQ(TRttiTypeHelper::GetGenericArguments(areas)[0], Class(u"TIBF_Area"));
    EXPECT_TRUE(TRttiTypeHelper::IsGenericTypeDefinition(areas));
    // The definition replaces the concrete argument by T. Passing false leaves out the unit;
    // without the second argument the unit is put in front.
    EXPECT_EQ(TRttiTypeHelper::GetGenericTypeDefinition(areas, false), QStringLiteral("TList<T>"));
    EXPECT_EQ(TRttiTypeHelper::GetGenericTypeDefinition(areas), QStringLiteral("System.Generics.Collections.TList<T>"));
}

TEST_F(ReflectionHelpersTest, OffersPropertiesToExpressionsByTheFirstDecidingAttribute) {
    struct Case {
        const char16_t* property;
        bool offered;
    };
    const Case cases[] = {
        {u"Shown", true},   {u"HiddenByFalse", false}, {u"HiddenFirst", false},
        {u"ShownFirst", true}, {u"Plain", false},        {u"ListOnly", false},
    };
    const meta::ClassInfo* item = Class(u"TModelTestItem");
    for (const Case& c : cases) {
        // When attributes disagree the first one decides, which is why HiddenFirst and ShownFirst
        // get opposite answers. Plain and ListOnly show that the answer is no unless something
        // offers the property.
        EXPECT_EQ(IsPropertyOfferedToExpressions(*item->FindProperty(c.property)), c.offered)
            << QString::fromUtf16(c.property).toStdString();
    }
    EXPECT_EQ(TextEditorMaxLength(*item->FindProperty(u"Sized")), 99);
    EXPECT_EQ(TextEditorMaxLength(*item->FindProperty(u"Plain")), std::nullopt);

    EXPECT_EQ(DisplayGroupOrderNames(QStringLiteral("General~~##~~Deemed Savings~~##~~Financial")),
              (QStringList{"General", "Deemed Savings", "Financial"}));
    EXPECT_EQ(DisplayGroupOrderNames(QStringLiteral("Content")), QStringList{"Content"});
    // An empty text gives an empty list, whereas a bare QString::split would give one empty name.
    EXPECT_TRUE(DisplayGroupOrderNames(QString()).isEmpty());
}

}  // namespace
