// Area-item permissions of a program: allowed classes and properties, the property
// lists in the program's order, validators by kind of item, duplicates and texts that
// are no documents.

#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "casefile/AreaItemPermissions.h"
#include "documents/ExpressionDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/Literals.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// A validator comparing the property with 0, flagged as given; "-" for none.
QString Entry(const char* type, const char* property, const char* flags = "-") {
    // Stays the JSON word null, without quotes, when the flags are "-", so the entry has the key
    // but no validator.
    QString validator = L("null");
    // Wrapping both sides in QLatin1String compares characters; comparing the bare pointers would
    // compare addresses. Any other flags need two characters, E or not and then R or not: "E-"
    // gives validateOnExisting true and validateOnRecommended false. "--" still makes a validator,
    // with both false, which differs from "-".
    if (QLatin1String(flags) != QLatin1String("-")) {
        validator = QStringLiteral(R"({"validateOnExisting":%1,"validateOnRecommended":%2,)"
                                   R"("validator":{"_operator":">","_operand1":{"_type":"variable","_variable":"%3"},)"
                                   R"("_operand2":{"_type":"literal","_literal":"%4"}}})")
                        .arg(flags[0] == 'E' ? L("true") : L("false"), flags[1] == 'R' ? L("true") : L("false"),
                             QString::fromLatin1(property), QString::fromLatin1(type));
    }
    // The three arguments are filled in by one arg call, so a percent sign inside the validator
    // text could not be taken for a further placeholder.
    return QStringLiteral(R"({"typeName":"%1","propertyName":"%2","validator":%3})")
        .arg(QString::fromLatin1(type), QString::fromLatin1(property), validator);
}

// Type names get their quotes here, while the entries are finished JSON objects from Entry and are
// joined as they are. Empty lists give [], so the keys are present in any case.
QString Permissions(const QStringList& types, const QStringList& entries) {
    QStringList quoted;
    for (const QString& t : types) quoted << QLatin1Char('"') + t + QLatin1Char('"');
    return QStringLiteral(R"({"moduleNames":["x"],"areaItemTypes":[%1],"areaItemProperties":[%2]})")
        .arg(quoted.join(QLatin1Char(',')), entries.join(QLatin1Char(',')));
}

// Load puts both JSON texts into the program and then hands it to permissions, and the tests query
// the result. The same fixture can be loaded several times in one test, each load replacing the
// tables of the one before.
class AreaItemPermissions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterModelTypes();
        RegisterDocumentsTypes();
    }
    // SetPermissionsForProgram must come last, since it works from the texts the program holds at
    // that moment.
    void Load(const QString& classIdentifiers, const QString& modulePermissions) {
        program.SetClassIdentifiers(classIdentifiers);
        program.SetModulePermissions(modulePermissions);
        permissions.SetPermissionsForProgram(&program);
    }

    testsupport::LogCapture log;
    FakeApplication app;
    ApplicationScope scope{&app};
    TIBF_Program program;
    TAreaItemPermissions permissions;
};

TEST_F(AreaItemPermissions, EverythingAllowedWithoutPermissions) {
    // The first round passes no program at all, the second a program whose two texts are empty.
    // Both must behave the same.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) permissions.SetPermissionsForProgram(nullptr);
        else Load(QString(), QString());
        EXPECT_TRUE(permissions.allowAllItems);
        EXPECT_TRUE(permissions.IsAllowedAreaItemClass(L("Anything")));
        EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("Anything"), L("Watts")));
        // Allowed does not mean listed: with no restrictions there is no validator, the property
        // list is empty and HasProgramPropertyPermissions is false.
        EXPECT_EQ(permissions.GetAreaItemPropertyValidator(L("Anything"), L("Watts"), true, false), nullptr);
        EXPECT_TRUE(permissions.GetProgramPermissionProperties(L("Anything")).isEmpty());
        EXPECT_FALSE(permissions.HasProgramPropertyPermissions(L("Anything")));
    }
}

TEST_F(AreaItemPermissions, ClassListOnly) {
    Load(L(R"({"items":["LampT8"]})"), QString());
    EXPECT_FALSE(permissions.allowAllItems);
    // Class names match without regard to case. The two default mapping classes are allowed
    // although the list does not name them.
    for (const char* allowed : {"LampT8", "lampt8", "LAMPT8", "DefaultClientInfoMapping", "defaultbuildinginfomapping"})
        EXPECT_TRUE(permissions.IsAllowedAreaItemClass(L(allowed))) << allowed;
    EXPECT_FALSE(permissions.IsAllowedAreaItemClass(L("Fan")));
    // An allowed class without property entries allows any property, while a class that is not
    // allowed takes its properties with it, as Fan shows.
    EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("LAMPT8"), L("anything")));
    EXPECT_FALSE(permissions.IsAllowedAreaItemProperty(L("Fan"), L("anything")));
    EXPECT_TRUE(permissions.GetProgramPermissionProperties(L("LampT8")).isEmpty());
}

TEST_F(AreaItemPermissions, PropertiesInTheProgramsOrder) {
    // Lamp gets two property entries, the first without a validator. Fan appears in the type list
    // but has no entries.
    Load(L(R"({"items":["Lamp","Fan"]})"),
         Permissions({L("Fan")}, {Entry("Lamp", "Watts"), Entry("Lamp", "Brand", "ER")}));
    EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("LAMP"), L("WATTS")));
    EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("lamp"), L("BRAND")));
    // Once a class has entries, a property outside them is refused, although the class itself is
    // allowed.
    EXPECT_FALSE(permissions.IsAllowedAreaItemProperty(L("Lamp"), L("Color")));
    // Names come back in lower case and in the order of the entries: watts before brand, where
    // sorting would swap them.
    EXPECT_EQ(permissions.GetProgramPermissionProperties(L("Lamp")), (QStringList{L("watts"), L("brand")}));
    EXPECT_TRUE(permissions.HasProgramPropertyPermissions(L("Lamp")));
    // A listed type without properties, and an allowed class without an entry.
    EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("Fan"), L("Speed")));
    // An empty list here means no limits on the properties, as the line above shows, and not that
    // none are allowed.
    EXPECT_TRUE(permissions.GetProgramPermissionProperties(L("Fan")).isEmpty());
    EXPECT_TRUE(permissions.IsAllowedAreaItemProperty(L("DefaultClientInfoMapping"), L("Zip")));
    EXPECT_TRUE(permissions.GetProgramPermissionProperties(L("DefaultClientInfoMapping")).isEmpty());
    EXPECT_FALSE(permissions.IsAllowedAreaItemProperty(L("Other"), L("Watts")));
}

// Module permissions without a class list allow no class at all.
TEST_F(AreaItemPermissions, ModulePermissionsWithoutClassList) {
    Load(QString(), Permissions({}, {Entry("Lamp", "Watts", "E-")}));
    // Either text alone is enough to end the state in which everything is allowed; ClassListOnly
    // shows the other half.
    EXPECT_FALSE(permissions.allowAllItems);
    EXPECT_FALSE(permissions.IsAllowedAreaItemClass(L("Lamp")));
    EXPECT_FALSE(permissions.IsAllowedAreaItemProperty(L("Lamp"), L("Watts")));
    // Validators are looked up without regard to the class list.
    EXPECT_NE(permissions.GetAreaItemPropertyValidator(L("Lamp"), L("Watts"), true, false), nullptr);
}

TEST_F(AreaItemPermissions, ValidatorsByKindOfItem) {
    Load(L(R"({"items":["Lamp"]})"),
         Permissions({}, {Entry("Lamp", "Existing", "E-"), Entry("Lamp", "Recommended", "-R"),
                          Entry("Lamp", "Both", "ER"), Entry("Lamp", "Neither", "--"), Entry("Lamp", "None")}));
    // Neither is the surprising row: a validator with both flags false is found for existing and
    // for recommended items alike, just like Both. None has an entry without a validator and
    // Unlisted has no entry; both give nullptr.
    const struct {
        const char* property;
        bool forExisting, forRecommended;
    } cases[] = {{"Existing", true, false}, {"Recommended", false, true}, {"Both", true, true},
                 {"Neither", true, true},   {"None", false, false},       {"Unlisted", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        // The last two arguments say which kind of item is asked about: true, false for an
        // existing one and false, true for a recommended one.
        const Expression* existing = permissions.GetAreaItemPropertyValidator(L("LAMP"), L(c.property), true, false);
        const Expression* recommended = permissions.GetAreaItemPropertyValidator(L("lamp"), L(c.property), false, true);
        EXPECT_EQ(existing != nullptr, c.forExisting);
        EXPECT_EQ(recommended != nullptr, c.forRecommended);
        // Guards the access below, since several rows expect nullptr.
        if (existing) {
            // Shows that the validator belongs to the property asked for. The variable keeps its
            // capital letter, although the property lists are in lower case.
            EXPECT_EQ(existing->_operand1->_variable, L(c.property));
        }
    }
}

// A class and property listed twice: the user is told once per duplicate, the first
// validator stays and the property is listed once.
TEST_F(AreaItemPermissions, DuplicatePairsAreSkipped) {
    // The third entry repeats the first in different case, and its flags are the opposite, "-R"
    // against "E-", so the lookups at the end can tell which of the two was kept.
    Load(L(R"({"items":["Lamp"]})"), Permissions({}, {Entry("Lamp", "Watts", "E-"), Entry("Lamp", "Brand"),
                                                      Entry("LAMP", "WATTS", "-R")}));
    const QString message =
        L("Skipped Program ModulePermissions - duplicates not allowed  for classidentifier lamp and property watts");
    // Comparing the whole list proves there was one message and no other. It names class and
    // property in lower case, whatever the spelling in the entry.
    EXPECT_EQ(app.messages, QStringList{message});
    EXPECT_EQ(log.LinesWith(message).size(), 1);
    EXPECT_EQ(permissions.GetProgramPermissionProperties(L("Lamp")), (QStringList{L("watts"), L("brand")}));
    EXPECT_NE(permissions.GetAreaItemPropertyValidator(L("Lamp"), L("Watts"), true, false), nullptr);
    // If the duplicate had replaced the first validator, this lookup would find it and the one
    // above would not.
    EXPECT_EQ(permissions.GetAreaItemPropertyValidator(L("Lamp"), L("Watts"), false, true), nullptr);
}

// A text that is no document of its kind is logged and leaves everything allowed; the
// tables of an earlier program do not stay behind.
TEST_F(AreaItemPermissions, TextsThatAreNoDocumentsAllowEverything) {
    // A broken text, an array in place of an object, and a good class list next to module
    // permissions of the wrong shape. In the third case the class list does not take effect
    // either: one unreadable text lifts all restrictions.
    const struct {
        const char* classes;
        const char* modules;
    } cases[] = {{"{not json", ""}, {"[1,2]", ""}, {R"({"items":["Lamp"]})", R"({"areaItemProperties":{}})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classes);
        // Starts every case from a working, restricted program. The ASSERT below confirms it, so
        // allowAllItems turning true afterwards is a real change.
        Load(L(R"({"items":["Lamp"]})"), Permissions({}, {Entry("Lamp", "Watts", "E-")}));
        ASSERT_FALSE(permissions.allowAllItems);
        // Drops the lines logged so far, so that the count below covers the failing load alone.
        log.Clear();
        EXPECT_NO_THROW(Load(L(c.classes), L(c.modules)));
        EXPECT_TRUE(permissions.allowAllItems);
        // Fan was not in the earlier class list, and the validator asked for next did exist
        // before, so both checks would fail if tables of the first load were left.
        EXPECT_TRUE(permissions.IsAllowedAreaItemClass(L("Fan")));
        EXPECT_EQ(permissions.GetAreaItemPropertyValidator(L("Lamp"), L("Watts"), true, false), nullptr);
        EXPECT_EQ(log.LinesWith(L("are not readable, everything is allowed")).size(), 1);
    }
    // The text null holds no document: nothing is listed.
    Load(L("null"), L("null"));
    EXPECT_TRUE(permissions.allowAllItems);
}

}  // namespace
