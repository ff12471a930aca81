#pragma once
// Qualification of measures (TMeasuresEngine::IsMeasureQualified and the list
// operations beside it, MeasureQualification.cpp): whether a measure's pre-condition
// (or post-condition) holds for the file, an area or an item, evaluated by the
// expression engine over the scope the measure names.
//
// The expression engine sits above the measures engine (its scripts reach the
// measures), so the measures engine reaches it through the interface below, which
// the application object hands out (MeasureConditionEngines(),
// model/ApplicationServices.h). Without one installed no condition holds: a measure
// with a condition tree then never qualifies, one without always does.

#include <QString>
#include <memory>
#include <vector>

class Expression;
class Measure;
class TMeasuresEngine;
class TIBF_File;
class TIBF_Area;
class TIBF_AreaItem;

// One expression engine, as qualification uses it: prepared once with the file's
// data and then asked whether conditions hold.
class IMeasureConditionEngine {
public:
    virtual ~IMeasureConditionEngine() = default;
    // The file-level variables only (SetupFileData of the expression engine).
    virtual void SetupFileData(TIBF_File* theFile) = 0;
    // The file-level variables and the data of every area and every item not deleted
    // (an engine may read an object's data when a condition first reaches it: the
    // file does not change while a qualification runs).
    virtual void SetupCompleteData(TIBF_File* theFile) = 0;
    // The file-level variables and the data of one item and its area.
    virtual void SetupSpecificBOItemData(TIBF_File* theFile, TIBF_AreaItem* theItem, TIBF_Area* theArea) = 0;
    // CalculateExpression (tree, area, item) over the prepared data yields boolean true.
    virtual bool ConditionHolds(const Expression* tree, TIBF_Area* theArea, TIBF_AreaItem* theItem) = 0;
    // CalculateExpressionLocalData: the area's and item's data built on the spot.
    virtual bool ConditionHoldsLocalData(const Expression* tree, TIBF_Area* theArea, TIBF_AreaItem* theItem) = 0;
};

// Makes the expression engines qualification runs on; the application object
// implements it over its expression engine.
class IMeasureConditionEngines {
public:
    virtual ~IMeasureConditionEngines() = default;
    virtual std::unique_ptr<IMeasureConditionEngine> NewConditionEngine() const = 0;
};

// A new engine through the installed application services; null without services
// or engines.
std::unique_ptr<IMeasureConditionEngine> NewMeasureConditionEngine();

// The outcome of one measure's check (not part of any stored document).
class TMeasureQualificationResult {
public:
    bool level1Qualified = false;  // the scope found something to apply to
    bool level2Qualified = false;  // the condition holds for it
    QString measureID;
};

// The kind of a scope text: "scopefile" and "scopearea" in any letter case, empty,
// or any other text as a class identifier.
enum class TMeasureScopeKind { none, file, area, classIdentifier };
TMeasureScopeKind ScopeFromString(const QString& scope);

// The post-qualification of each measure in turn over the engine's whole file, as
// the exit checklist shows it: the view item data initialised, then for each measure
// its dependencies and itself applied on top of what came before
// (CalculateViewItemDataForMeasureRecursively) and the measure checked as
// IsMeasurePostQualified checks it; one result per measure, in order. The areas' new
// items are collected once and again only after a measure was applied.
std::vector<std::unique_ptr<TMeasureQualificationResult>> PostQualifyMeasuresInTurn(
    TMeasuresEngine& engine, const std::vector<Measure*>& measures);
