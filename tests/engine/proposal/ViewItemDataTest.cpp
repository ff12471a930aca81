// The modified inventory of a proposal: the inventory per area group, the
// application of each kind of transformation, dependency order and look-ups.

#include "engine/proposal/ViewItemData.h"

#include "engine/proposal/internal/EngineHelpers.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "tests/support/TestSupport.h"
#include "documents/ProposalResults.h"
#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

#include <cmath>
#include <limits>

namespace {


// Runs the engine on a small inventory of three areas and reads the resulting view items back per
// area. A test fills the inventory, adds measures with their transformations, names those measures
// in a proposal and only then calls Calculate; an empty proposal id gives the inventory alone.
// Several tests calculate more than once on the same engine, and their exact sizes show that a run
// replaces the earlier result. View items are therefore fetched again after each calculation.
class ViewItemDataTest : public ProposalCalculationFixture {};

// ---- the inventory ------------------------------------------------------------------------

TEST_F(ViewItemDataTest, InventoryCountsItemsOverEveryCopyOfTheArea) {
    struct Case {
        rtl::Nullable<int32_t> areaCount;
        int32_t multiplicity;
    };
    // An unset, zero or negative area count is treated as one copy. Only the last case multiplies:
    // 4 lamps in 3 copies give an item count of 12.
    for (const Case& c : {Case{{}, 1}, Case{0, 1}, Case{-2, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.multiplicity);
        kitchen->SetAreaCount(c.areaCount);
        TIBF_AreaItem* lamp = AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
        lamp->SetOperating_Schedule(3000.0);
        lamp->SetOperating_ScheduleInPeak(1000.0);
        // A measure id already on the inventory item comes out as originalMeasureID. It does not
        // make that measure responsible for the inventory record, whose id stays empty.
        lamp->SetMeasureID(QStringLiteral("catalogue-7"));
        Calculate(QString());
        const auto& items = ViewItems(kKitchen);
        ASSERT_EQ(items.size(), 1u);
        const TProposalViewItemData& v = *items[0];
        EXPECT_EQ(v.itemType, TProposalViewItemType::original);
        EXPECT_EQ(v.itemCount, 4 * c.multiplicity);
        EXPECT_EQ(v.areaMultiplicty, c.multiplicity);
        EXPECT_EQ(v.title, QStringLiteral("Lamp"));
        EXPECT_EQ(v.originalTitle, QStringLiteral("Lamp"));
        EXPECT_EQ(v.originalItemHash, kLampHash);
        EXPECT_EQ(v.originalMeasureID, QStringLiteral("catalogue-7"));
        EXPECT_EQ(v.multiplier, 1.0);
        EXPECT_EQ(v.estimatedLifetimeYears, 5.0);
        ASSERT_EQ(v.osAndCountPairs.size(), 1u);
        EXPECT_EQ(v.osAndCountPairs[0]->operatingSchedule, 3000.0);
        // The count beside a schedule is per single copy of the area, so it stays 4 even where
        // itemCount is 12.
        EXPECT_EQ(v.osAndCountPairs[0]->count, 4);
        // One record, made from the inventory: no measure, the existing count and
        // six zero entries in every energy array.
        ASSERT_EQ(v.measureCostAndSavings.size(), 1u);
        const TCostAndSavingsValueAfterMeasure& record = *v.measureCostAndSavings[0];
        EXPECT_TRUE(record.responsibleMeasureID.isEmpty());
        EXPECT_EQ(record.itemCount, v.itemCount);
        // Asserted, not merely expected, because entries 0 and 5 are read next.
        ASSERT_EQ(record.energyConsumptionTotalPerSingleAreaNonPeak.size(), 6u);
        EXPECT_EQ(record.energyConsumptionTotalPerSingleAreaNonPeak[0].energyType, QStringLiteral("Electricity"));
        EXPECT_EQ(record.energyConsumptionTotalPerSingleAreaNonPeak[5].energyType, QStringLiteral("Other"));
        // Without this the next round would still hold the lamp of this one and the counts would
        // no longer fit.
        kitchen->AreaItems()->Clear();
    }
}

TEST_F(ViewItemDataTest, AreasSharingACompareIDAreOneCollectionReadFromTheFirst) {
    // This makes a fourth area, but with the Kitchen's id. The collections stay at three, and the
    // fan entered only in the copy does not appear in the result.
    TIBF_Area* copy = AddArea(kKitchen, QStringLiteral("Kitchen copy"));
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 2);
    AddItem(copy, QStringLiteral("Fan"), QStringLiteral("HASH-FAN"), 1);
    Calculate(QString());
    EXPECT_EQ(engine.AreaViewItemDataCollections().size(), 3u);
    const auto& items = ViewItems(kKitchen);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->title, QStringLiteral("Lamp"));
}

TEST_F(ViewItemDataTest, AnAreaWithoutCompareIDIsLoggedAndLeftOutWhileTheOthersAreCalculated) {
    // Built directly and not through AddArea, which would give it a CompareID.
    TIBF_Area* loose = builder.AddArea();
    loose->SetName(QStringLiteral("Loose"));
    AddItem(loose, QStringLiteral("Lamp"), kLampHash, 2);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 3);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kHall, 3}}, QStringLiteral("LED"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));
    // Only the three fixture areas have a collection; the lamps of the loose area are in none of
    // them.
    EXPECT_EQ(engine.AreaViewItemDataCollections().size(), 3u);
    EXPECT_EQ(ViewItems(kHall)[0]->itemType, TProposalViewItemType::exchanged);
    EXPECT_EQ(log.LinesWith(QStringLiteral("has no CompareID")).size(), 1);
    // The cost step must also cope with the skipped area and still deliver the one projection of
    // p1.
    engine.CalculateSavingsAndCost(QStringLiteral("p1"));
    EXPECT_EQ(engine.ResultProjections()->uniqueItemProjections.Count(), 1);
}

// ---- the transformations on an existing item -------------------------------------------------

TEST_F(ViewItemDataTest, TransformationsOfAnExistingItem) {
    // The Kitchen holds one group of 4 lamps (one copy of the area).
    struct Case {
        const char* name;
        const char* operation;
        int count;
        // Changes the finished target just before the calculation, for states that Transform has
        // no argument for.
        std::function<void(AreaTarget&)> adjust;
        TProposalViewItemType type;
        double multiplier;
        size_t records;  // the inventory record and one per measure that changed it
        const char* title;
    };
    const auto none = [](AreaTarget&) {};
    // The Kitchen has 4 lamps. An exchange to 3 sets the multiplier to 3 and adds the measure's
    // record to that of the inventory. A change of count to 4 changes nothing, so the item stays
    // original with one record, yet its multiplier becomes 4. In the last four rows the
    // transformation is passed over and the multiplier keeps its 1; two of them show that the
    // target's area and the operation are compared with letter case.
    const Case cases[] = {
        {"exchange", "exchange", 3, none, TProposalViewItemType::exchanged, 3, 2, "LED"},
        {"exchange of count 0", "exchange", 0, none, TProposalViewItemType::exchanged, 0, 2, "LED"},
        {"changeCount", "changeCount", 2, none, TProposalViewItemType::changeCount, 2, 2, "Lamp"},
        {"changeCount to the same count", "changeCount", 4, none, TProposalViewItemType::original, 4, 1, "Lamp"},
        {"remove, whatever the count", "remove", 1, none, TProposalViewItemType::removed, 1, 1, "Lamp"},
        {"target not used in the proposal", "exchange", 3, [](AreaTarget& t) { t.usedInProposal = false; },
         TProposalViewItemType::original, 1, 1, "Lamp"},
        {"target deleted", "exchange", 3, [](AreaTarget& t) { t.isDeleted = true; }, TProposalViewItemType::original,
         1, 1, "Lamp"},
        {"target area in other letter case", "exchange", 3,
         [](AreaTarget& t) { t.areaCompareID = t.areaCompareID.toLower(); }, TProposalViewItemType::original, 1, 1,
         "Lamp"},
        {"operation in other letter case", "Exchange", 3, none, TProposalViewItemType::original, 1, 1, "Lamp"},
    };
    // Entered once for all cases: a calculation works on view items and leaves the inventory as it
    // was, so each case starts again from 4 lamps.
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs documents holding only its own m1 and p1, or transformations of earlier
        // cases would apply as well.
        measures.items.Clear();
        proposals.items.Clear();
        Measure* m = NewMeasure(measures, QStringLiteral("m1"));
        // The six amounts are, in order, material cost and price, labor cost and price, material
        // tax and installation tax, as the expectations below read them back.
        TransformationV1* t = Transform(*m, QStringLiteral("t1"), QString::fromLatin1(c.operation), kLampHash,
                                        {{kKitchen, c.count}}, QStringLiteral("LED"), {10, 15, 4, 6, 1, 0.5});
        // Set in every case, but read back only for a removal, which takes this cost and leaves
        // the material cost at 0 despite the 10 given above.
        t->optionalDeinstallationCost = 7;
        c.adjust(*t->actionV1->targets[0]);
        NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
        Calculate(QStringLiteral("p1"));
        const auto& items = ViewItems(kKitchen);
        ASSERT_EQ(items.size(), 1u);
        const TProposalViewItemData& v = *items[0];
        EXPECT_EQ(v.itemType, c.type);
        EXPECT_EQ(v.multiplier, c.multiplier);
        EXPECT_EQ(v.measureCostAndSavings.size(), c.records);
        EXPECT_EQ(v.title, QString::fromLatin1(c.title));
        EXPECT_EQ(v.originalTitle, QStringLiteral("Lamp"));
        // The item count is always the existing one; the new count shows in the multiplier and in
        // the measure's record.
        EXPECT_EQ(v.itemCount, 4);
        // The change to the same count ends here too: it leaves no transformation id on the item.
        if (c.type == TProposalViewItemType::original) {
            EXPECT_TRUE(v.transformationID.isEmpty());
            continue;
        }
        EXPECT_EQ(v.transformationID, QStringLiteral("t1"));
        EXPECT_EQ(v.responsibleMeasureID, QStringLiteral("m1"));
        // A removal adds no record, so the last record would be that of the inventory and the
        // checks below would not fit.
        if (c.type == TProposalViewItemType::removed) {
            EXPECT_EQ(v.optionalDeinstallationCost, 7.0);
            EXPECT_EQ(v.modifiedMaterialCost, 0.0);
            continue;
        }
        EXPECT_EQ(v.modifiedMaterialCost, 10.0);
        EXPECT_EQ(v.modifiedMaterialPrice, 15.0);
        EXPECT_EQ(v.modifiedLaborCost, 4.0);
        EXPECT_EQ(v.modifiedLaborPrice, 6.0);
        EXPECT_EQ(v.modifiedMaterialTax, 1.0);
        EXPECT_EQ(v.modifiedInstallationTax, 0.5);
        // The inventory record comes first and the measure's is appended, so the last one belongs
        // to m1. Its count equals the target's because the Kitchen has one copy.
        const TCostAndSavingsValueAfterMeasure& record = *v.measureCostAndSavings.back();
        EXPECT_EQ(record.responsibleMeasureID, QStringLiteral("m1"));
        EXPECT_EQ(record.itemCount, c.count);
        EXPECT_EQ(record.itemCost, 10.0);
        EXPECT_EQ(record.installationPrice, 6.0);
        // A change of count is also carried into the schedule pairs, so that 4 lamps changed to 2
        // run their hours as 2.
        if (c.type == TProposalViewItemType::changeCount) {
            EXPECT_EQ(v.osAndCountPairs.back()->count, c.count);
        }
    }
}

TEST_F(ViewItemDataTest, AddedAndAssociatedItemsJoinTheCollectionsOfTheirTargets) {
    // An added item has no schedule from the inventory; it gets this default of the file.
    File()->SetDefault_Operating_Schedule(2500.0);
    hall->SetAreaCount(2);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    Transform(*m, QStringLiteral("t-add"), QStringLiteral("add"), QString(), {{kKitchen, 2}, {kHall, 0}},
              QStringLiteral("Sensor"), {20, 30});
    TransformationV1* accessory = NewAccessory(*m, QStringLiteral("t-acc"), QStringLiteral("t-add"), {{kHall, 1}});
    // Marked by hand, because a target not used in the proposal is passed over, as the table of
    // cases above shows for an exchange.
    accessory->actionV1->targets[0]->usedInProposal = true;
    accessory->actionV1->jsonObject = ItemText(QStringLiteral("Plate"));
    // Nothing comes of an add without targets or with an unreadable new item.
    Transform(*m, QStringLiteral("t-none"), QStringLiteral("add"), QString(), {}, QStringLiteral("Ghost"));
    Transform(*m, QStringLiteral("t-bad"), QStringLiteral("add"), QString(), {{kKitchen, 1}})->actionV1->jsonObject =
        QStringLiteral("not an item");
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));

    const auto& kitchenItems = ViewItems(kKitchen);
    // The lamp and the sensor: the unreadable add aimed at the Kitchen left no entry, not even an
    // empty one.
    ASSERT_EQ(kitchenItems.size(), 2u);
    const TProposalViewItemData& sensor = *kitchenItems[1];
    EXPECT_EQ(sensor.itemType, TProposalViewItemType::added);
    EXPECT_EQ(sensor.title, QStringLiteral("Sensor"));
    // Nothing existed before, so the item count is 0 and the new pieces are in the multiplier. For
    // the same reason there is no inventory record: the single record below is the measure's.
    EXPECT_EQ(sensor.itemCount, 0);
    EXPECT_EQ(sensor.multiplier, 2.0);
    EXPECT_EQ(sensor.areaMultiplicty, 1);
    EXPECT_TRUE(sensor.originalItemHash.isEmpty());
    ASSERT_EQ(sensor.osAndCountPairs.size(), 1u);
    EXPECT_EQ(sensor.osAndCountPairs[0]->operatingSchedule, 2500.0);
    EXPECT_EQ(sensor.osAndCountPairs[0]->count, 2);
    ASSERT_EQ(sensor.measureCostAndSavings.size(), 1u);
    EXPECT_EQ(sensor.measureCostAndSavings[0]->itemCount, 2);
    EXPECT_EQ(sensor.measureCostAndSavings[0]->itemCost, 20.0);

    const auto& hallItems = ViewItems(kHall);
    // The Hall has no inventory, so both entries come from the measure, the accessory after the
    // item it belongs to.
    ASSERT_EQ(hallItems.size(), 2u);
    EXPECT_EQ(hallItems[0]->multiplier, 0.0);  // a count of 0 still applies
    EXPECT_EQ(hallItems[0]->areaMultiplicty, 2);
    const TProposalViewItemData& plate = *hallItems[1];
    EXPECT_EQ(plate.itemType, TProposalViewItemType::associated);
    EXPECT_EQ(plate.associatedTransformationID, QStringLiteral("t-add"));
    EXPECT_EQ(plate.associatedMeasureID, QStringLiteral("m1"));
    // The measure is listed once, however many of its transformations were applied.
    EXPECT_EQ(engine.AnalyzedMeasures().size(), 1u);
}

// ---- several measures --------------------------------------------------------------------------

TEST_F(ViewItemDataTest, MeasuresApplyInDependencyOrderAndTheFirstExchangeWins) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 2);
    Measure* base = NewMeasure(measures, QStringLiteral("base"));
    Transform(*base, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}},
              QStringLiteral("LED"));
    Measure* later = NewMeasure(measures, QStringLiteral("later"));
    // This makes base a dependency of later; the order in which the proposal names them then no
    // longer decides.
    later->scopeMeasureIDs.Add(QStringLiteral("base"));
    Transform(*later, QStringLiteral("t-cfl"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}, {kHall, 2}},
              QStringLiteral("CFL"));
    // The proposal lists the dependent measure first; its dependency applies before it.
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("later"), QStringLiteral("base")});
    Calculate(QStringLiteral("p1"));
    // In the proposal's own order the CFL would have taken the Kitchen. The two records are those
    // of the inventory and of base; the exchange that came too late adds none, while in the Hall,
    // which base does not target, it applies.
    EXPECT_EQ(ViewItems(kKitchen)[0]->title, QStringLiteral("LED"));
    EXPECT_EQ(ViewItems(kKitchen)[0]->measureCostAndSavings.size(), 2u);
    EXPECT_EQ(ViewItems(kHall)[0]->title, QStringLiteral("CFL"));
    EXPECT_EQ(IDs(engine.AnalyzedMeasures()), (std::vector<QString>{QStringLiteral("base"), QStringLiteral("later")}));

    // The same per measure: dependencies first, without initialising.
    engine.InitializeViewItemData();
    // The measure is found despite the other letter case, and this one call applies base as well,
    // hence two analyzed measures.
    engine.CalculateViewItemDataForMeasureRecursively(QStringLiteral("LATER"));
    EXPECT_EQ(ViewItems(kKitchen)[0]->title, QStringLiteral("LED"));
    EXPECT_EQ(engine.AnalyzedMeasures().size(), 2u);
    // Applying again adds nothing to items already changed; an unknown measure changes nothing.
    engine.CalculateViewItemDataForMeasure(QStringLiteral("nobody"));
    // The unknown id is not entered in the list either.
    EXPECT_EQ(engine.AnalyzedMeasures().size(), 2u);
}

TEST_F(ViewItemDataTest, ANewItemTextIsReadOncePerBindingAndAgainForAnotherFile) {
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // t1 and t2 carry the same unreadable text on purpose, so that reading it twice would show as
    // a second log line.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("add"), QString(), {{kKitchen, 1}})->actionV1->jsonObject =
        QStringLiteral("not an item");
    Transform(*m, QStringLiteral("t2"), QStringLiteral("add"), QString(), {{kHall, 1}})->actionV1->jsonObject =
        QStringLiteral("not an item");
    Transform(*m, QStringLiteral("t3"), QStringLiteral("add"), QString(), {{kHall, 1}}, QStringLiteral("Sensor"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));
    // Calculates again without binding the file anew, so texts already read are kept.
    engine.CalculateViewItemDataForProposal(QStringLiteral("p1"));
    const QString unreadable = QStringLiteral("DeSerializeStringToAreaItem: failed to parse");
    // Two transformations in two runs would give four lines if the text were read each time. The
    // failure is remembered as well as a success.
    EXPECT_EQ(log.LinesWith(unreadable).size(), 1);
    // Still one sensor after two runs: the calculation for a proposal starts from a fresh
    // inventory and does not add to the last one.
    EXPECT_EQ(ViewItems(kHall).size(), 1u);
    EXPECT_EQ(ViewItems(kHall)[0]->title, QStringLiteral("Sensor"));
    // The same text now holding another item, in a file bound anew.
    m->transformations[2]->actionV1->jsonObject = ItemText(QStringLiteral("Plug"));
    Calculate(QStringLiteral("p1"));
    // The log runs on through the test: one line from the first binding and one from the second,
    // where the remembered texts were dropped. Otherwise the changed text of t3 could still give
    // the old item.
    EXPECT_EQ(log.LinesWith(unreadable).size(), 2);
    EXPECT_EQ(ViewItems(kHall)[0]->title, QStringLiteral("Plug"));
}

TEST_F(ViewItemDataTest, LookUpsOfAreasAndTheirItems) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 1);
    TIBF_Area* second = AddArea(kKitchen, QStringLiteral("Kitchen 2"));
    Calculate(QString());
    EXPECT_NE(engine.GetAreaViewItemData(kKitchen), nullptr);
    // Two look-ups with different rules: GetAreaViewItemData wants the exact spelling of the id,
    // FindAreaViewItems ignores letter case and arrives at the same collection.
    EXPECT_EQ(engine.GetAreaViewItemData(kKitchen.toLower()), nullptr);
    EXPECT_EQ(engine.FindAreaViewItems(kKitchen.toLower()), engine.GetAreaViewItemData(kKitchen));
    // The view items of a shared id are read from its first area, but this look-up returns the
    // last, so the two can speak of different areas.
    EXPECT_EQ(engine.GetAreaForID(kKitchen.toLower()), second);  // the last of that compare id
    EXPECT_EQ(engine.GetAreaForID(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), nullptr);
}

TEST_F(ViewItemDataTest, ItemsOfTransformationsNotApplied) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    Measure* m = NewMeasure(measures, QStringLiteral("m2"));
    Transform(*m, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}}, QStringLiteral("LED"),
              {10, 15});
    Transform(*m, QStringLiteral("t-sensor"), QStringLiteral("add"), QString(), {{kKitchen, 1}}, QStringLiteral("Sensor"));
    // No area holds an item with this hash, and the next operation is not a known one. Both are
    // logged as invalid and give no item.
    Transform(*m, QStringLiteral("t-fan"), QStringLiteral("remove"), QStringLiteral("HASH-NONE"), {{kKitchen, 1}});
    Transform(*m, QStringLiteral("t-odd"), QStringLiteral("paint"), kLampHash, {{kKitchen, 1}});
    // No proposal contains m2, so none of its transformations has been applied when the projection
    // is built.
    Calculate(QString());
    const auto items = engine.GetUniqueViewItemData(false);
    // Appends to the projection passed in, after the items already there: 1 lamp + 2 resolved = 3.
    engine.CalculateUnresolvedMeasureItems(*items, QStringLiteral("m2"));
    ASSERT_EQ(items->items.size(), 3u);  // the unchanged lamp, then the two resolved
    const TProposalViewItemData& led = *items->items[1]->item;
    EXPECT_EQ(led.itemType, TProposalViewItemType::exchanged);
    EXPECT_EQ(led.title, QStringLiteral("LED"));
    EXPECT_EQ(led.originalItemHash, kLampHash);
    // The target asks for 4, but nothing was applied in any area, so the multiplier is 0. Prices,
    // title and type are filled in all the same.
    EXPECT_EQ(led.multiplier, 0.0);
    EXPECT_EQ(led.modifiedMaterialPrice, 15.0);
    EXPECT_EQ(led.responsibleMeasureID, QStringLiteral("m2"));
    const TProposalViewItemData& sensor = *items->items[2]->item;
    EXPECT_EQ(sensor.itemType, TProposalViewItemType::added);
    EXPECT_EQ(sensor.transformationID, QStringLiteral("t-sensor"));
    EXPECT_EQ(log.LinesWith(QStringLiteral("Invalid Transformation: ")).size(), 2);
    // Resolved once: a second call adds nothing more.
    engine.CalculateUnresolvedMeasureItems(*items, QStringLiteral("m2"));
    EXPECT_EQ(items->items.size(), 3u);
}

// Controls: a class mapping of the local store marks "Sensor" a control class.
class ViewItemDataControlsTest : public ProposalCalculationFixture {
protected:
    // The fixture's own set-up runs first. The mapping must be saved before the class mappings are
    // initialized, since they are loaded from the store.
    void SetUp() override {
        ProposalCalculationFixture::SetUp();
        db = std::make_unique<TLocalDatabase>();
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Controls"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QStringLiteral("Sensor"));
        mapping->SetIsControl(true);
        module->ClassMappings()->Add(mapping);
        db->ObjectManager()->Save(module);
        AreaItemClassMappings().Initialize(*db->ObjectManager());
    }
    // The class mappings are reached through a global accessor and would outlast this test.
    // Loading them again from the emptied store stops "Sensor" from counting as a control in later
    // tests; this has to happen while the database still exists.
    void TearDown() override {
        db->ClearLibrary();
        AreaItemClassMappings().Initialize(*db->ObjectManager());
        db.reset();
    }

    // Declared before the database so that it is destroyed after it.
    testsupport::TempDocuments docs;
    std::unique_ptr<TLocalDatabase> db;
};

TEST_F(ViewItemDataControlsTest, AControlTakesItsRecordIntoTheItemsItControls) {
    // The last argument is the class identifier, and this class, not the title, makes the item a
    // control.
    AddItem(kitchen, QStringLiteral("Motion sensor"), QStringLiteral("HASH-SENSOR"), 1, QStringLiteral("Sensor"));
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 6);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    TransformationV1* add = Transform(*m, QStringLiteral("t1"), QStringLiteral("add"), QString(), {{kKitchen, 2}});
    add->actionV1->jsonObject = ItemText(QStringLiteral("Occupancy sensor"), QStringLiteral("Sensor"));
    auto* control = new ControlTarget();
    control->controlSavingsPercentage = 30;
    // A wrong area on purpose: the calculation has to replace it with the area of the target that
    // holds this control target.
    control->areaCompareID = QStringLiteral("stale");
    control->filter = std::make_unique<Filter>();
    // Picks the controlled items by their hash, here the 6 lamps of the Hall.
    control->filter->filterMode = QStringLiteral("hash");
    control->filter->filterHash = kLampHash;
    add->actionV1->targets[0]->controlTargets.Add(control);
    add->actionV1->targets[0]->areaCompareID = kHall;  // the sensor goes to the Hall and controls its lamps
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));

    const TProposalViewItemData& existing = *ViewItems(kKitchen)[0];
    EXPECT_TRUE(existing.isControl);
    // An existing control has infinity for both percentages. The added one further down has 0 for
    // the original, and its proposal value is infinite although its control target says 30, so
    // code using these fields must expect infinity.
    EXPECT_TRUE(std::isinf(existing.controlSavingsPercentageOriginal));
    EXPECT_TRUE(std::isinf(existing.controlSavingsPercentageProposal));
    const auto& hallItems = ViewItems(kHall);
    ASSERT_EQ(hallItems.size(), 2u);
    const TProposalViewItemData& sensor = *hallItems[1];
    EXPECT_TRUE(sensor.isControl);
    EXPECT_EQ(sensor.controlSavingsPercentageOriginal, 0.0);
    EXPECT_TRUE(std::isinf(sensor.controlSavingsPercentageProposal));
    ASSERT_EQ(sensor.controlTargets.size(), 1u);
    // The control target now names the target's area in the measures document.
    EXPECT_EQ(engine.GetMeasure(QStringLiteral("m1"))->transformations[0]->actionV1->targets[0]->controlTargets[0]
                  ->areaCompareID,
              kHall);
    // The controlled lamps, still unchanged, got the measure's record with the control's count.
    const TProposalViewItemData& lamps = *hallItems[0];
    // Being controlled does not count as a change: the lamps keep their type and only gain a
    // record.
    EXPECT_EQ(lamps.itemType, TProposalViewItemType::original);
    ASSERT_EQ(lamps.measureCostAndSavings.size(), 2u);
    EXPECT_EQ(lamps.measureCostAndSavings[1]->responsibleMeasureID, QStringLiteral("m1"));
    // This is the number of added sensors, not the 6 lamps they control.
    EXPECT_EQ(lamps.measureCostAndSavings[1]->itemCount, 2);
}

// Needs no fixture, since the function depends on its argument alone.
TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
    struct Case {
        double value;
        int32_t rounded;
    };
    // Only exact halves go to the even side: 2.5 gives 2 and 3.5 gives 4, with the negatives
    // mirrored, while 2.4999 and 2.5001 go to the nearest number. NaN becomes 0 and 1e12 is held
    // at the largest int32_t; converting either directly to an integer would be undefined, so both
    // must be caught before the conversion.
    for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{7, 7}, Case{2.4999, 2},
                          Case{2.5001, 3}, Case{std::nan(""), 0}, Case{1e12, std::numeric_limits<int32_t>::max()}}) {
        EXPECT_EQ(proposal_detail::RoundHalfEven(c.value), c.rounded) << c.value;
    }
}

}  // namespace
