#pragma once
// Property validation: a program may guard a property of an item class with a
// validator expression (in its permissions, marked for existing items, recommended
// items or both). A rule is broken only when its expression evaluates to the Boolean
// false; a number, a text or an evaluation error never breaks it. The detail screens
// mark the fields that break their rule; the item list and the exit checklist check
// whole objects.

#include "model/BusinessObjectAttributes.h"

#include <QString>
#include <memory>
#include <vector>

class TAreaItemPropertyMappingAccessor;
class TBOBaseObject;
class TExpressionEngine;
namespace meta {
class PropertyInfo;
}

// One broken rule.
struct TValidationResultObject {
    const TBOBaseObject* bo = nullptr;                   // the object checked
    const meta::PropertyInfo* validatedProperty = nullptr;  // left empty
    QString MessageHeadline;                             // "<property> is required"
    QString MessageBody;                                 // "Failed: <the expression as text>"
    TRuleResultType level = rrtError;
};

class TValidator {
public:
    // True when the property's validator (from the application's permissions, for the
    // object's class identifier and the property's name, under the recommended flag)
    // evaluates to false; then headline, body and level describe the rule. The texts
    // are also filled for a validator that yields anything but a Boolean.
    bool IsRuleBrokenForProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                 bool recommended, QString& headline, QString& body, TRuleResultType& level) const;
    // Whether the program has a validator for the class and property under the flag.
    bool IsRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property, bool recommended) const;
    // Answers false.
    bool IsRuleBrokenForBO(const TBOBaseObject* bo) const;

    TExpressionEngine* expressionEngine = nullptr;  // not owned
};

class TValidation {
public:
    TValidation();
    ~TValidation();
    TValidation(const TValidation&) = delete;
    TValidation& operator=(const TValidation&) = delete;

    // False when the rule is broken; then one entry is appended to `results`.
    bool IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                         std::vector<TValidationResultObject>& results, bool recommended);
    // False at the first property of the object's class mapping that the program
    // permits and whose rule is broken; true when none is, or without object.
    bool IsValidProperties(const TBOBaseObject* bo, bool recommended);
    bool IsPropertyRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                            bool recommended) const;
    // Whether the program has a validator for any property of the object's class.
    bool ContainsAnyValidators(const TBOBaseObject* bo) const;

    std::unique_ptr<TValidator> validator;
    std::unique_ptr<TExpressionEngine> expressionEngine;
};
