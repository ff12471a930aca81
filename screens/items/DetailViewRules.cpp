/*
 * Answers the detail screen by passing its calls on to two members: questions about required and
 * valid properties go to the validator, the property-change scripts to the expression engine. It
 * adds no rule of its own.
 */
#include "screens/items/DetailViewRules.h"

#include "engine/expression/ExpressionEngine.h"

// The engine is created here once and kept for the life of this object, so SetupPropertyChange and
// PropertyChange work on the same instance.
TDetailViewRulesEngine::TDetailViewRulesEngine() : expressionEngine(std::make_unique<TExpressionEngine>()) {}

// Defined here because the header only forward-declares the engine, and the unique_ptr needs the
// complete type to delete it.
TDetailViewRulesEngine::~TDetailViewRulesEngine() = default;

bool TDetailViewRulesEngine::IsPropertyRequired(const TBOBaseObject* bo,
                                                const TAreaItemPropertyMappingAccessor* property, bool recommended) {
    return validation.IsPropertyRequired(bo, property, recommended);
}

bool TDetailViewRulesEngine::IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                             std::vector<TValidationResultObject>& broken, bool recommended) {
    return validation.IsValidProperty(bo, property, broken, recommended);
}

// Belongs before the first PropertyChange, with the same objects that are passed there.
void TDetailViewRulesEngine::SetupPropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                                 TBOBaseObject* existingItem, const TransformationV1* transformation,
                                                 const QString& measureID) {
    expressionEngine->SetupHandleOnItemInfoPropertyChange(file, area, item, existingItem, transformation, measureID);
}

TModifiedProperties TDetailViewRulesEngine::PropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                                           TBOBaseObject* existingItem,
                                                           const TransformationV1* transformation,
                                                           const QString& measureID, const QString& changedProperty,
                                                           const rtl::Variant& changedValue) {
    // The engine's list of changed columns goes back as it is, with nothing filtered or added.
    return expressionEngine->HandleOnItemInfoPropertyChangeNoCF(file, area, item, existingItem, transformation,
                                                                measureID, changedProperty, changedValue);
}
