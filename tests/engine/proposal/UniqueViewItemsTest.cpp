// The view items of all areas merged into the unique items of the file.

#include "engine/proposal/UniqueViewItems.h"

#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

namespace {


// Checks how view items calculated per area become the file-wide list of unique items. Each test
// fills the inventory, the measures and a proposal through the fixture, runs Calculate, and then
// asks the engine for the projection; the order matters because the projection is built from what
// the last calculation left in the engine. The expected values keep two kinds of count apart:
// occurrences hold counts per copy of an area, summed records hold counts over every copy.
class UniqueViewItemsTest : public ProposalCalculationFixture {
protected:
    // The caller owns the projection, so a test keeps it in a local for as long as it uses
    // references to its items. With true, the unchanged items are left out.
    std::unique_ptr<TFileVIDProjection> Unique(bool onlyModified = false) {
        return engine.GetUniqueViewItemData(onlyModified);
    }
    // Flattens the summed records to their item counts in record order, so that one comparison
    // checks how many records there are, their order and their values.
    static std::vector<int32_t> Counts(const TUniqueVIDItem& u) {
        std::vector<int32_t> counts;
        for (const auto& record : u.totalMeasureCostAndSavings) counts.push_back(record->itemCount);
        return counts;
    }
};

TEST_F(UniqueViewItemsTest, OneTransformationInThreeAreasIsOneItemSummedOverAreaCopies) {
    // Different area counts make a sum that forgets the multiplicity come out wrong. The Hall
    // keeps the fixture's count and enters the sums once.
    kitchen->SetAreaCount(2);
    attic->SetAreaCount(3);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 5);
    AddItem(attic, QStringLiteral("Lamp"), kLampHash, 1);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // The target counts are per copy too: each Kitchen goes from 4 to 3 lamps and each Attic from
    // 1 to 2, so existing and new totals differ.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 3}, {kHall, 5}, {kAttic, 2}},
              QStringLiteral("LED"), {10, 15});
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));

    const auto projection = Unique();
    ASSERT_EQ(projection->items.size(), 1u);
    const TUniqueVIDItem& u = *projection->items[0];
    ASSERT_EQ(u.occurences.size(), 3u);
    struct Expected {
        const QString& area;
        int32_t count;
        int32_t replaceCount;
    };
    // The Attic row shows that a replacement count may exceed the existing one.
    const Expected expected[] = {{kKitchen, 4, 3}, {kHall, 5, 5}, {kAttic, 1, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(u.occurences[i]->areaID, expected[i].area);
        EXPECT_EQ(u.occurences[i]->count, expected[i].count);  // per copy of the area
        EXPECT_EQ(u.occurences[i]->replaceCount, expected[i].replaceCount);
    }
    // The inventory counts 4x2 + 5 + 1x3, the measure 3x2 + 5 + 2x3.
    EXPECT_EQ(Counts(u), (std::vector<int32_t>{16, 17}));
    EXPECT_EQ(u.totalMeasureCostAndSavings[1]->responsibleMeasureID, QStringLiteral("m1"));
    EXPECT_EQ(u.totalMeasureCostAndSavings[1]->itemCost, 10.0);
    EXPECT_EQ(u.totalMeasureCostAndSavings[1]->itemTaxMaterial, 0.0);  // taxes are not carried over
}

TEST_F(UniqueViewItemsTest, ChangedItemsGroupByTransformationAndUnchangedOnesByHash) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 2);
    AddItem(attic, QStringLiteral("Lamp"), kLampHash, 1);
    AddItem(attic, QStringLiteral("Fan"), kFanHash, 1);
    AddItem(hall, QStringLiteral("Fan"), kFanHash, 3);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    Transform(*m, QStringLiteral("T-1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}}, QStringLiteral("LED"));
    // Letter case aside the same transformation id: merged with the first.
    Transform(*m, QStringLiteral("t-1"), QStringLiteral("exchange"), kLampHash, {{kHall, 2}}, QStringLiteral("LED"));
    // An added item replaces nothing, so it is given an empty hash; its occurrence then has a
    // count of 0 and only the 6 new pieces.
    Transform(*m, QStringLiteral("t-2"), QStringLiteral("add"), QString(), {{kAttic, 6}}, QStringLiteral("Sensor"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));

    const auto projection = Unique();
    // Changed first, in the order met, then the unchanged lamp of the Attic and the fans.
    ASSERT_EQ(projection->items.size(), 4u);
    // The merged item keeps the spelling of the id met first, T-1, and not that of the second
    // transformation.
    EXPECT_EQ(projection->items[0]->item->transformationID, QStringLiteral("T-1"));
    EXPECT_EQ(projection->items[0]->occurences.size(), 2u);
    const TUniqueVIDItem& sensor = *projection->items[1];
    EXPECT_EQ(sensor.item->itemType, TProposalViewItemType::added);
    EXPECT_EQ(sensor.occurences[0]->count, 0);
    EXPECT_EQ(sensor.occurences[0]->replaceCount, 6);
    // The unchanged ones in the order met: the Hall's fans (with the Attic's), then
    // the Attic's lamp.
    const TUniqueVIDItem& fans = *projection->items[2];
    // The Attic's fan was entered before the Hall's, yet the Hall comes first in the occurrences:
    // the order met is that of the areas, not that in which the items were entered.
    EXPECT_EQ(fans.item->originalItemHash, kFanHash);
    ASSERT_EQ(fans.occurences.size(), 2u);
    EXPECT_EQ(fans.occurences[0]->count, 3);
    // An unchanged item reports its existing count as the replacement count as well, here 3 and 3.
    EXPECT_EQ(fans.occurences[0]->replaceCount, 3);
    EXPECT_TRUE(fans.totalMeasureCostAndSavings.empty());
    EXPECT_EQ(projection->items[3]->item->originalItemHash, kLampHash);
    EXPECT_EQ(projection->items[3]->occurences.size(), 1u);

    const auto modified = Unique(true);
    ASSERT_EQ(modified->items.size(), 2u);
    for (const auto& u : modified->items) EXPECT_NE(u->item->itemType, TProposalViewItemType::original);

    // The changed item, completed by the areas where its existing item stayed.
    TUniqueVIDItem* led = engine.GetUniqueVIDItemsForTransformationAndHash(*projection, QStringLiteral("t-1"));
    // The look-up ignores letter case and returns a pointer into the projection, not a copy. It
    // also extends that item in place: its occurrences grow from 2 to 3, so the pointer is usable
    // only while the projection lives.
    ASSERT_EQ(led, projection->items[0].get());
    ASSERT_EQ(led->occurences.size(), 3u);
    EXPECT_EQ(led->occurences[2]->areaID, kAttic);
    EXPECT_EQ(led->occurences[2]->replaceCount, 0);
    EXPECT_EQ(engine.GetUniqueVIDItemsForTransformationAndHash(*projection, QStringLiteral("t-9")), nullptr);
}

TEST_F(UniqueViewItemsTest, TheFirstTransformationOfAnItemInAnAreaTakesItAndCountsSumPerRecord) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 4);
    Measure* m1 = NewMeasure(measures, QStringLiteral("m1"));
    // This transformation covers both areas before m2 gets its turn, so the later exchange in the
    // Hall finds its lamps taken.
    Transform(*m1, QStringLiteral("t1"), QStringLiteral("changeCount"), kLampHash, {{kKitchen, 2}, {kHall, 3}});
    Measure* m2 = NewMeasure(measures, QStringLiteral("m2"));
    Transform(*m2, QStringLiteral("t2"), QStringLiteral("exchange"), kLampHash, {{kHall, 1}}, QStringLiteral("LED"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1"), QStringLiteral("m2")});
    Calculate(QStringLiteral("p1"));
    const auto projection = Unique();
    ASSERT_EQ(projection->items.size(), 1u);  // the change of count came first in both areas
    // Existing 4 + 4 = 8, changed 2 + 3 = 5. There is no third record, so m2 left no trace.
    EXPECT_EQ(Counts(*projection->items[0]), (std::vector<int32_t>{8, 5}));

    // Two transformations of one item in different areas are two unique items.
    measures.items.Clear();
    proposals.items.Clear();
    // The documents were emptied so that the ids m1 and p1 can be used again; the inventory still
    // holds 4 lamps in each of the two areas.
    m1 = NewMeasure(measures, QStringLiteral("m1"));
    Transform(*m1, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 1}}, QStringLiteral("LED"));
    Transform(*m1, QStringLiteral("t2"), QStringLiteral("exchange"), kLampHash, {{kHall, 2}}, QStringLiteral("CFL"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));
    const auto two = Unique();
    ASSERT_EQ(two->items.size(), 2u);
    // Each unique item sums only its own areas: the existing count is 4 here and not 8, although
    // both items started from the same lamp hash.
    EXPECT_EQ(Counts(*two->items[0]), (std::vector<int32_t>{4, 1}));
    EXPECT_EQ(Counts(*two->items[1]), (std::vector<int32_t>{4, 2}));
}

TEST_F(UniqueViewItemsTest, AnEmptyInventoryGivesAnEmptyProjection) {
    // An empty proposal id calculates the bare inventory. The areas exist but hold no items, and
    // the result is an empty projection, not a null one.
    Calculate(QString());
    EXPECT_TRUE(Unique()->items.empty());
}

}  // namespace
