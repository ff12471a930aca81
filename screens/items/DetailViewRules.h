#pragma once
// What a generated detail screen asks of the program: whether a property is required
// and valid (its validator), and the property-change scripts, prepared once when the
// screen opens and run after each burst of edits. The screen owns one; the default
// runs the program's validators and scripts through the expression engine.

#include "engine/expression/PropertyValidation.h"
#include "engine/expression/ScriptHost.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <memory>
#include <vector>

class TAreaItemPropertyMappingAccessor;
class TBOBaseObject;
class TExpressionEngine;
class TIBF_Area;
class TIBF_File;
class TransformationV1;

class IDetailViewRules {
public:
    virtual ~IDetailViewRules() = default;
    virtual bool IsPropertyRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                    bool recommended) = 0;
    // False when the property breaks its validator; then one entry is appended.
    virtual bool IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                                 std::vector<TValidationResultObject>& broken, bool recommended) = 0;
    virtual void SetupPropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                     TBOBaseObject* existingItem, const TransformationV1* transformation,
                                     const QString& measureID) = 0;
    // Runs the scripts for the changed property; the columns they changed.
    virtual TModifiedProperties PropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                               TBOBaseObject* existingItem, const TransformationV1* transformation,
                                               const QString& measureID, const QString& changedProperty,
                                               const rtl::Variant& changedValue) = 0;
};

class TDetailViewRulesEngine : public IDetailViewRules {
public:
    TDetailViewRulesEngine();
    ~TDetailViewRulesEngine() override;
    bool IsPropertyRequired(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                            bool recommended) override;
    bool IsValidProperty(const TBOBaseObject* bo, const TAreaItemPropertyMappingAccessor* property,
                         std::vector<TValidationResultObject>& broken, bool recommended) override;
    void SetupPropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item, TBOBaseObject* existingItem,
                             const TransformationV1* transformation, const QString& measureID) override;
    TModifiedProperties PropertyChange(TIBF_File* file, TIBF_Area* area, TBOBaseObject* item,
                                       TBOBaseObject* existingItem, const TransformationV1* transformation,
                                       const QString& measureID, const QString& changedProperty,
                                       const rtl::Variant& changedValue) override;

private:
    TValidation validation;
    std::unique_ptr<TExpressionEngine> expressionEngine;
};
