#pragma once
// The expression engine as the measures engine's qualification reaches it: the
// application object hands out engines of this kind. A condition holds when its
// evaluation yields Boolean true; a number, a text, false or an error does not.

#include "engine/expression/ExpressionEngine.h"
#include "engine/proposal/MeasureQualification.h"
#include "model/ProjectFile.h"

#include <memory>

class ExpressionConditionEngine : public IMeasureConditionEngine {
public:
    void SetupFileData(TIBF_File* theFile) override { engine.SetupFileData(theFile); }
    // A qualification evaluates at once and reaches only the items its scopes name:
    // their sets are made when first evaluated.
    void SetupCompleteData(TIBF_File* theFile) override { engine.SetupCompleteDataOnDemand(theFile); }
    void SetupSpecificBOItemData(TIBF_File* theFile, TIBF_AreaItem* theItem, TIBF_Area* theArea) override {
        engine.SetupSpecificBOItemData(theFile, theItem, theArea);
    }
    bool ConditionHolds(const Expression* tree, TIBF_Area* theArea, TIBF_AreaItem* theItem) override {
        return IsTrue(engine.CalculateExpression(tree, theArea, theItem));
    }
    bool ConditionHoldsLocalData(const Expression* tree, TIBF_Area* theArea, TIBF_AreaItem* theItem) override {
        return IsTrue(engine.CalculateExpressionLocalData(tree, theArea, theItem));
    }

private:
    static bool IsTrue(const TResult& result) {
        return result.dataType == TResultDatatype::rdtBoolean && result.valueBoolean;
    }
    TExpressionEngine engine;
};

class ExpressionConditionEngines : public IMeasureConditionEngines {
public:
    std::unique_ptr<IMeasureConditionEngine> NewConditionEngine() const override {
        return std::make_unique<ExpressionConditionEngine>();
    }
};
