// Property validation by the program's validator expressions.

#include "engine/expression/PropertyValidation.h"

#include "engine/expression/ExpressionEngine.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "casefile/AreaItemPermissions.h"
#include "documents/ExpressionDocuments.h"
#include "documents/ProgramModel.h"

namespace {

// Decides whether a business object's properties satisfy the validator expressions found through
// the application's permissions object. A check looks up the validator by class identifier,
// property name and recommended flag, evaluates it against the object, and turns a Boolean false
// into a headline, a body and an error level. TValidation owns the expression engine and lends it
// to its TValidator, which does the evaluating. Without an application or a permissions object no
// validator is found, so properties count as valid and not required.
const TAreaItemPermissions* Permissions() {
    const IApplicationServices* app = Application();
    return app ? app->Permissions() : nullptr;
}

// The validator of the object's class and the property under the recommended flag.
const Expression* ValidatorOf(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                              bool recommended) {
    const TAreaItemPermissions* permissions = Permissions();
    if (!bo || !property || !permissions) return nullptr;
    // The two flags are opposites: recommended false asks with (true, false), recommended true
    // with (false, true), so one call never asks for both kinds.
    return permissions->GetAreaItemPropertyValidator(bo->GetClassIdentifier(), property->Name(), !recommended,
                                                     recommended);
}

}  // namespace

// ---- TValidator ------------------------------------------------------------------------------

bool TValidator::IsRuleBrokenForProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                         bool recommended, QString& headline, QString& body,
                                         TRuleResultType& level) const {
    headline.clear();
    body.clear();
    const Expression* validator = ValidatorOf(bo, property, recommended);
    if (!validator || !expressionEngine) return false;

    const auto* item = dynamic_cast<const TIBF_AreaItem*>(bo);
    // An object that is not an area item is evaluated with a null area.
    const TResult result = expressionEngine->CalculateExpressionLocalData(validator, item ? item->Area() : nullptr, bo);
    if (result.dataType == TResultDatatype::rdtBoolean && result.valueBoolean) return false;
    headline = property->Name() + QStringLiteral(" is required");
    body = rtl::Format(QStringLiteral("Failed: %s"), {expressionEngine->ExpressionToString(validator)});
    level = rrtError;
    // Only a Boolean false breaks the rule. If the validator yields the number 5 or an error, this
    // returns false although headline, body and level are already filled, so callers must go by
    // the return value.
    return result.dataType == TResultDatatype::rdtBoolean;
}

// The validator's existence is enough and it is not evaluated: a property whose rule currently
// holds is still required.
bool TValidator::IsRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                            bool recommended) const {
    return ValidatorOf(bo, property, recommended) != nullptr;
}

bool TValidator::IsRuleBrokenForBO(const TBOBaseObject* bo) const {
    (void)bo;
    return false;
}

// ---- TValidation ------------------------------------------------------------------------------

TValidation::TValidation()
    : validator(std::make_unique<TValidator>()), expressionEngine(std::make_unique<TExpressionEngine>()) {
    // The validator only borrows the engine; without this pointer it would report no rule as
    // broken.
    validator->expressionEngine = expressionEngine.get();
}

TValidation::~TValidation() = default;

// Appends one entry to results when the rule is broken and leaves earlier entries in place, so a
// caller can collect over several properties.
bool TValidation::IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                  std::vector<TValidationResultObject>& results, bool recommended) {
    TValidationResultObject entry;
    if (!validator->IsRuleBrokenForProperty(bo, property, recommended, entry.MessageHeadline, entry.MessageBody,
                                            entry.level))
        return true;
    entry.bo = bo;
    entry.level = rrtError;
    results.push_back(std::move(entry));
    return false;
}

// Stops at the first broken property and discards the messages. Properties the permissions
// disallow are skipped, so their validators cannot make the object invalid. A null object is
// valid.
bool TValidation::IsValidProperties(const TBOBaseObject* bo, bool recommended) {
    if (!bo) return true;
    const TAreaItemClassMappingAccessor mapping(bo);
    const TAreaItemPermissions* permissions = Permissions();
    std::vector<TValidationResultObject> results;
    for (int i = 0; i < mapping.PropertyCount(); ++i) {
        const TAreaItemPropertyMappingAccessor* property = mapping.GetPropertyAccessor(i);
        if (permissions && !permissions->IsAllowedAreaItemProperty(bo->GetClassIdentifier(), property->Name()))
            continue;
        if (!IsValidProperty(bo, property, results, recommended)) return false;
    }
    return true;
}

bool TValidation::IsPropertyRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                     bool recommended) const {
    return validator->IsRequired(bo, property, recommended);
}

bool TValidation::ContainsAnyValidators(const TBOBaseObject* bo) const {
    const TAreaItemPermissions* permissions = Permissions();
    if (!bo || !permissions) return false;
    // The map is searched with the lower-cased class identifier.
    const auto it = permissions->areaItemPermissions.find(rtl::UnicodeLowerCase(bo->GetClassIdentifier()));
    if (it == permissions->areaItemPermissions.end()) return false;
    // Entries without an expression do not count, and mandatory and recommended validators are not
    // told apart.
    for (const auto& [name, entry] : it->second->validators)
        if (entry && entry->validator) return true;
    return false;
}
