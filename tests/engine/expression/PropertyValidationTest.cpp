// Property validation by the program's validators: only a Boolean false breaks a
// rule, validators apply by kind of item, and whole objects are checked over the
// properties the program permits.

#include "engine/expression/PropertyValidation.h"
#include "casefile/AreaItemPermissions.h"
#include "tests/engine/expression/support/EngineTestSupport.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Builds validator rules as JSON, loads them into a program's permissions and checks how property
// and object validation judge one lamp. SetUp carries the rules from Validator through program
// into permissions, which app.permissions then exposes; the tests change the lamp's values or
// those permissions and ask again. The trailing bool of the checks is false for an existing item
// and true for a recommended one. In the flags text, position 0 must be 'E' for existing items and
// position 1 'R' for recommended ones, so "E-" switches the rule off for recommended items.
QString Validator(const char* property, const char* flags, const QString& tree) {
    return QStringLiteral(R"({"typeName":"Lamp","propertyName":"%1","validator":{"validateOnExisting":%2,)"
                          R"("validateOnRecommended":%3,"validator":%4}})")
        .arg(QString::fromLatin1(property), flags[0] == 'E' ? L("true") : L("false"),
             flags[1] == 'R' ? L("true") : L("false"), tree);
}

const char* kWattsAbove10 =
    R"({"_operator":">","_operand1":{"_type":"variable","_variable":"Watts"},"_operand2":{"_type":"literal","_literal":"10"}})";
// The sum yields a number, never a Boolean, so this rule applies without being able to break.
const char* kRatioPlusOne =
    R"({"_operator":"+","_operand1":{"_type":"variable","_variable":"Ratio"},"_operand2":{"_type":"literal","_literal":"1"}})";
// The node has a first operand and no second one.
const char* kLiteralTrue = R"({"_operator":"=","_operand1":{"_type":"literal","_literal":"true"}})";
const char* kLevelAbove0 =
    R"({"_operator":">","_operand1":{"_type":"variable","_variable":"Level"},"_operand2":{"_type":"literal","_literal":"0"}})";

class PropertyValidation : public EngineTest {
protected:
    // The class identifiers and rules must be in the program before SetPermissionsForProgram takes
    // them over.
    void SetUp() override {
        EngineTest::SetUp();
        program.SetClassIdentifiers(L(R"({"items":["Lamp"]})"));
        // Watts is checked on existing items, Level on recommended ones, the other three on both.
        // Count carries the Watts rule, so one low Watts value breaks two properties.
        program.SetModulePermissions(
            QStringLiteral(R"({"areaItemTypes":[],"areaItemProperties":[%1,%2,%3,%4,%5]})")
                .arg(Validator("Watts", "E-", L(kWattsAbove10)), Validator("Ratio", "ER", L(kRatioPlusOne)),
                     Validator("Label", "ER", L(kLiteralTrue)), Validator("Level", "-R", L(kLevelAbove0)),
                     Validator("Count", "ER", L(kWattsAbove10))));
        permissions.SetPermissionsForProgram(&program);
        app.permissions = &permissions;
        lamp = AddItem(AddArea(NewFile()));
        // 12 satisfies Watts > 10, so each test starts with the Watts and Count rules met. Ratio
        // and Level are left unset here.
        lamp->SetF1(12.0);
        mapping = std::make_unique<TAreaItemClassMappingAccessor>(L("Lamp"));
    }
    // A function that returns a value cannot use ASSERT, so an unknown name is reported as a
    // failure and the null pointer still reaches the caller.
    const TAreaItemPropertyMappingAccessor* Property(const char* name) const {
        const TAreaItemPropertyMappingAccessor* property = mapping->GetPropertyAccessorByString(L(name));
        EXPECT_NE(property, nullptr) << name;
        return property;
    }

    TIBF_Program program;
    // app.permissions points at this member, so tests can swap the rules in place or detach them
    // by setting that pointer to null.
    TAreaItemPermissions permissions;
    TValidation validation;
    TIBF_AreaItem* lamp = nullptr;
    std::unique_ptr<TAreaItemClassMappingAccessor> mapping;  // made once the library is in place
};

TEST_F(PropertyValidation, OnlyABooleanFalseBreaksARule) {
    QString headline, body;
    // Starts at a value other than rrtError, so the later check proves that the broken rule wrote
    // the level.
    TRuleResultType level = rrtInformation;
    const TValidator& validator = *validation.validator;
    EXPECT_FALSE(validator.IsRuleBrokenForProperty(lamp, Property("Watts"), false, headline, body, level));
    EXPECT_TRUE(headline.isEmpty() && body.isEmpty());

    lamp->SetF1(5.0);
    // 5 > 10 is false, a real Boolean, so the rule breaks and the call fills in both texts and the
    // level.
    EXPECT_TRUE(validator.IsRuleBrokenForProperty(lamp, Property("Watts"), false, headline, body, level));
    EXPECT_EQ(headline, L("Watts is required"));
    EXPECT_EQ(body, L("Failed: Watts > \"10\""));
    EXPECT_EQ(level, rrtError);

    // A number or an error never breaks a rule; the texts are filled all the same.
    EXPECT_FALSE(validator.IsRuleBrokenForProperty(lamp, Property("Ratio"), false, headline, body, level));
    EXPECT_EQ(headline, L("Ratio is required"));
    lamp->SetS100_1(L("text"));
    EXPECT_FALSE(validator.IsRuleBrokenForProperty(lamp, Property("Label"), true, headline, body, level));
    // The Ratio call left "Ratio is required" in headline, so an empty text here shows that the
    // call resets it.
    EXPECT_TRUE(headline.isEmpty());
    // A property without validator.
    EXPECT_FALSE(validator.IsRuleBrokenForProperty(lamp, Property("Title"), false, headline, body, level));
    // Watts is still 5 and its property rule still broken, yet the check of the object itself
    // reports nothing; areaItemTypes in the permissions is empty.
    EXPECT_FALSE(validator.IsRuleBrokenForBO(lamp));
}

// A validator for recommended items only is ignored for existing ones.
TEST_F(PropertyValidation, ValidatorsApplyByKindOfItem) {
    QString headline, body;
    TRuleResultType level = rrtError;
    EXPECT_FALSE(validation.IsPropertyRequired(lamp, Property("Level"), false));
    EXPECT_TRUE(validation.IsPropertyRequired(lamp, Property("Level"), true));
    // Level is unset and fails Level > 0, as the next line shows; with false the rule is skipped
    // before its outcome can matter.
    EXPECT_FALSE(validation.validator->IsRuleBrokenForProperty(lamp, Property("Level"), false, headline, body, level));
    EXPECT_TRUE(validation.validator->IsRuleBrokenForProperty(lamp, Property("Level"), true, headline, body, level));
    // Watts is 12 and meets its rule, so being required depends on a validator applying to this
    // kind of item, not on the rule being broken.
    EXPECT_TRUE(validation.IsPropertyRequired(lamp, Property("Watts"), false));
    EXPECT_FALSE(validation.IsPropertyRequired(lamp, Property("Watts"), true));
    EXPECT_FALSE(validation.IsPropertyRequired(lamp, Property("Title"), false));
}

TEST_F(PropertyValidation, PropertiesAndObjects) {
    std::vector<TValidationResultObject> results;
    EXPECT_TRUE(validation.IsValidProperty(lamp, Property("Watts"), results, false));
    EXPECT_TRUE(results.empty());
    // Holds for an existing item because 12 meets the Watts and Count rules, Ratio gives a number
    // and Level's rule does not apply.
    EXPECT_TRUE(validation.IsValidProperties(lamp, false));

    lamp->SetF1(3.0);
    EXPECT_FALSE(validation.IsValidProperty(lamp, Property("Watts"), results, false));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].bo, lamp);
    // The entry points to the item but leaves the property null, even for a single-property check;
    // the property is named just in the texts.
    EXPECT_EQ(results[0].validatedProperty, nullptr);
    EXPECT_EQ(results[0].MessageHeadline, L("Watts is required"));
    EXPECT_EQ(results[0].MessageBody, L("Failed: Watts > \"10\""));
    EXPECT_EQ(results[0].level, rrtError);
    EXPECT_FALSE(validation.IsValidProperties(lamp, false));
    // Watts's own rule is off for recommended items, but Count's applies and evaluates 3 > 10.
    // Level's applies too and breaks while Level is unset.
    EXPECT_FALSE(validation.IsValidProperties(lamp, true));  // Count's rule reads Watts
    EXPECT_TRUE(validation.IsValidProperties(nullptr, false));
    EXPECT_TRUE(validation.ContainsAnyValidators(lamp));
    // None of the rules has the type name Fan, so an item of that class has no validators.
    EXPECT_FALSE(validation.ContainsAnyValidators(AddItem(AddArea(NewFile()), L("Fan"))));

    // Properties the program does not permit are not checked, validators or not.
    program.SetClassIdentifiers(L(R"({"items":["Fan"]})"));
    // Repeated so that permissions follow the changed identifiers. Watts is still 3, so the result
    // below turns valid through the missing permission and not through the value.
    permissions.SetPermissionsForProgram(&program);
    EXPECT_TRUE(validation.IsValidProperties(lamp, false));

    // Without permissions nothing is required or broken.
    app.permissions = nullptr;
    EXPECT_FALSE(validation.IsPropertyRequired(lamp, Property("Watts"), false));
    // The value 3 would break the rule if it were looked up. results still holds the entry from
    // the earlier failure.
    EXPECT_TRUE(validation.IsValidProperty(lamp, Property("Watts"), results, false));
}

}  // namespace
