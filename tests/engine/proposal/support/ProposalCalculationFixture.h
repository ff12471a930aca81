#pragma once
// What the proposal calculation tests share: the measures fixture's file with its
// three areas, existing items added in a line, transformations that carry a new
// item with unit costs and targets used in the proposal, and the calculation of a
// proposal's view item data. New items get their content hash from their name
// ("H-" and the name), so a test knows the hash of an added or exchanged item.

#include "engine/proposal/MeasureQualification.h"
#include "engine/proposal/MeasureTemplates.h"
#include "engine/proposal/UniqueViewItems.h"
#include "engine/proposal/ViewItemData.h"
#include "tests/engine/proposal/support/MeasuresFixture.h"

#include <functional>

// Unit costs, prices and taxes of a transformation's action.
// The catalogue hashes of the fixture's two item kinds.
inline const QString kLampHash = QStringLiteral("HASH-LAMP");
inline const QString kFanHash = QStringLiteral("HASH-FAN");

struct UnitCosts {
    double itemCost = 0;
    double itemPrice = 0;
    double installationCost = 0;
    double installationPrice = 0;
    double materialTax = 0;
    double installationTax = 0;
};

class ProposalCalculationFixture : public MeasuresFixture {
protected:
    void SetUp() override {
        MeasuresFixture::SetUp();
        app.hashByName = true;
    }

    // One existing item entity of `count` items; items added later come later in
    // their area's groups (the groups go newest first).
    TIBF_AreaItem* AddItem(TIBF_Area* area, const QString& name, const QString& hash, const rtl::Nullable<int32_t>& count,
                           const QString& classIdentifier = QStringLiteral("Lamp")) {
        TIBF_AreaItem* item = builder.AddItem(area, hash, count, stamp--);
        item->SetName(name);
        item->SetClassIdentifier(classIdentifier);
        return item;
    }

    // A transformation of `operation` whose targets are used in the proposal and
    // whose new item (for operations that bring one) is named `newName`.
    TransformationV1* Transform(Measure& measure, const QString& id, const QString& operation, const QString& hash,
                                std::initializer_list<TargetSpec> targets, const QString& newName = QString(),
                                const UnitCosts& costs = {}) {
        TransformationV1* t = NewTransformation(measure, id, operation, hash, targets);
        for (AreaTarget* target : t->actionV1->targets) target->usedInProposal = true;
        if (!newName.isEmpty()) t->actionV1->jsonObject = ItemText(newName);
        TransformationActionV1& a = *t->actionV1;
        a.unitItemCost = costs.itemCost;
        a.unitItemPrice = costs.itemPrice;
        a.unitInstallationCost = costs.installationCost;
        a.unitInstallationPrice = costs.installationPrice;
        a.unitMaterialTax = costs.materialTax;
        a.unitInstallationTax = costs.installationTax;
        return t;
    }

    // Binds the engine and calculates the proposal's view item data.
    void Calculate(const QString& proposalID) {
        Bind();
        engine.CalculateViewItemDataForProposal(proposalID);
    }

    // The view items of the area's collection; fails the test when there is none.
    const TProposalViewItemDataList& ViewItems(const QString& areaID) {
        static const TProposalViewItemDataList none;
        const TProposalViewItemDataList* items = engine.GetAreaViewItemData(areaID);
        EXPECT_NE(items, nullptr) << areaID.toStdString();
        return items ? *items : none;
    }

    double stamp = 1000;
};

// The expression engine of the qualification tests: a condition holds where the
// test's rule says so; the preparations are counted.
class FakeConditionEngine : public IMeasureConditionEngine {
public:
    using Rule = std::function<bool(const Expression*, TIBF_Area*, TIBF_AreaItem*)>;
    explicit FakeConditionEngine(Rule rule, int* setups) : rule(std::move(rule)), setups(setups) {}
    void SetupFileData(TIBF_File*) override { ++*setups; }
    void SetupCompleteData(TIBF_File*) override { ++*setups; }
    void SetupSpecificBOItemData(TIBF_File*, TIBF_AreaItem*, TIBF_Area*) override { ++*setups; }
    bool ConditionHolds(const Expression* tree, TIBF_Area* area, TIBF_AreaItem* item) override {
        return rule(tree, area, item);
    }
    bool ConditionHoldsLocalData(const Expression* tree, TIBF_Area* area, TIBF_AreaItem* item) override {
        return rule(tree, area, item);
    }

private:
    Rule rule;
    int* setups;
};

class FakeConditionEngines : public IMeasureConditionEngines {
public:
    std::unique_ptr<IMeasureConditionEngine> NewConditionEngine() const override {
        return std::make_unique<FakeConditionEngine>(rule, &setups);
    }
    FakeConditionEngine::Rule rule = [](const Expression*, TIBF_Area*, TIBF_AreaItem*) { return false; };
    mutable int setups = 0;
};

class FakeMeasuresCache : public IProgramMeasuresCache {
public:
    TMeasures* FindProgramMeasures(const rtl::TGUID& programID) const override {
        return programID == id ? measures : nullptr;
    }
    rtl::TGUID id;
    TMeasures* measures = nullptr;
};
