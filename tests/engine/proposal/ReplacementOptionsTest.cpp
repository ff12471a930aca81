// Items with their replacement, associated and added options: per area, as display
// rows, merged over the file; transformation totals and installation progress.

#include "engine/proposal/ReplacementOptions.h"

#include "tests/engine/proposal/support/ProposalCalculationFixture.h"

namespace {

using Kind = TFlattenedAreaItemsAndOptionsType;

// Fixture for the collecting calls of the engine. Each test puts items into the kitchen, hall and
// attic, adds measures with transformations that target those areas, calls Bind() and only then
// collects. Expected orders follow the order in which items, measures and transformations were
// made, so moving a set-up line can change a result.
class ReplacementOptionsTest : public ProposalCalculationFixture {
protected:
    // Varies only the area and the class filter; the other arguments stay fixed. The caller owns
    // the result and must keep it while using rows flattened from it, as these point back into it.
    std::unique_ptr<TAreaItemsAndOptions> Collect(const QString& areaID, const QString& classFilter = QString()) {
        return engine.CollectItemsAndReplacementOptionsForArea(areaID, false, QString(), classFilter);
    }
    // With deleteExistingOnly set, existing items that have no option are left out, which can also
    // change how the added items merge.
    std::unique_ptr<TFileItemsAndOptionsForProposal> CollectFile(bool deleteExistingOnly = false) {
        return engine.CollectItemsAndReplacementOptionsForFile(false, QString(), deleteExistingOnly);
    }
    // Lamps in the kitchen (2), the hall (unset count, the hall counting 3) and the
    // attic (5). Kitchen: LED and CFL; Hall: Halogen and LED (one pair in common:
    // merged); Attic: LED only. The measure of LED and CFL is given back.
    Measure* AddLampsWithOptions() {
        // One hall stands for three, so totals multiply what is counted in it by 3, while plain
        // instance counts do not.
        hall->SetAreaCount(3);
        AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 2);
        AddItem(hall, QStringLiteral("Lamp"), kLampHash, {});
        AddItem(attic, QStringLiteral("Lamp"), kLampHash, 5);
        // Made before m1, so that the hall's first option is Halogen and its LED comes second,
        // whereas LED is the kitchen's first. The tests use this difference in order.
        Measure* m0 = NewMeasure(measures, QStringLiteral("m0"));
        Transform(*m0, QStringLiteral("t-hal"), QStringLiteral("exchange"), kLampHash, {{kHall, 1}},
                  QStringLiteral("Halogen"));
        // Only this measure is returned, so transformations that a test adds later follow t-led
        // and t-cfl and leave the order of the lamp options as it is.
        Measure* m = NewMeasure(measures, QStringLiteral("m1"));
        Transform(*m, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash,
                  {{kKitchen, 2}, {kHall, 1}, {kAttic, 5}}, QStringLiteral("LED"));
        Transform(*m, QStringLiteral("t-cfl"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 2}},
                  QStringLiteral("CFL"));
        return m;
    }
    // Existing items show by name, added ones as "+" and the title of their first option. A row
    // without an area item must therefore have at least one option.
    static std::vector<QString> Titles(const TAreaItemsAndOptions& aio) {
        std::vector<QString> titles;
        for (const auto& r : aio.itemsAndOptions)
            titles.push_back(r->areaItem ? r->areaItem->Name() : QStringLiteral("+") + r->optionalReplacements[0]->title);
        return titles;
    }
};

// The lamp has two options, but only the first becomes part of its row; the second shows just in
// the recommendation count. Accessories and associated items follow the row they belong to, and
// added items come last.
TEST_F(ReplacementOptionsTest, AnAreasItemsWithTheirOptionsAsRows) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, {});
    AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 3, QStringLiteral("Fan"));
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // The material cost is 0 here so that the cost of the new item, set below, can take its place.
    // The 15, 4 and 0.5 are expected back unchanged as material price, labor cost and installation
    // tax.
    TransformationV1* led = Transform(*m, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash,
                                      {{kKitchen, 4}}, QStringLiteral("LED"), {0, 15, 4, 6, 1, 0.5});
    led->actionV1->jsonObject = ItemText(QStringLiteral("LED"), QStringLiteral("Lamp"), 0, 7);  // material cost 7
    led->actionV1->selectedFundingSourceName = QStringLiteral("Utility");
    // A second option for the same lamp: it gets no row of its own but raises recommendationCount
    // to 2.
    Transform(*m, QStringLiteral("t-cfl"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}}, QStringLiteral("CFL"));
    // Tied to the LED by the ID t-led, so it becomes an associated item of that option and not of
    // the lamp. Its target count is 0, yet its row is expected to show 1.
    NewAccessory(*m, QStringLiteral("t-plate"), QStringLiteral("t-led"), {{kKitchen, 0}})->actionV1->jsonObject =
        ItemText(QStringLiteral("Plate"));
    // Targets the fan's hash without replacing the fan: the fan stays a plain existing row and the
    // guard follows it as a row associated to an existing item.
    Transform(*m, QStringLiteral("t-guard"), QStringLiteral("associated"), kFanHash, {{kKitchen, 1}},
              QStringLiteral("Guard"));
    // An add replaces nothing, so it names no item hash and yields an entry without an area item.
    Transform(*m, QStringLiteral("t-sensor"), QStringLiteral("add"), QString(), {{kKitchen, 2}},
              QStringLiteral("Sensor"));
    Bind();

    const auto aio = Collect(kKitchen);
    EXPECT_EQ(Titles(*aio), (std::vector<QString>{QStringLiteral("Lamp"), QStringLiteral("Fan"), QStringLiteral("+Sensor")}));
    // The LED is option 0 because t-led was made before t-cfl. The reference points into aio and
    // is valid only as long as aio lives.
    const TOptionalReplacement& option = *aio->itemsAndOptions[0]->optionalReplacements[0];
    EXPECT_EQ(option.title, QStringLiteral("LED"));
    EXPECT_EQ(option.itemType, TProposalViewItemType::exchanged);
    // The count comes from the transformation's target for the kitchen, not from the lamp, whose
    // own count is unset.
    EXPECT_EQ(option.count, 4);
    EXPECT_EQ(option.itemHash, QStringLiteral("H-LED"));
    EXPECT_EQ(option.costMaterial, 7.0);  // the action's 0 gives way to the new item's cost
    EXPECT_EQ(option.priceMaterial, 15.0);
    EXPECT_EQ(option.costLabor, 4.0);
    EXPECT_EQ(option.taxInstallation, 0.5);
    EXPECT_EQ(option.fundingSourceName, QStringLiteral("Utility"));
    EXPECT_EQ(option.responsibleMeasureID, QStringLiteral("m1"));
    ASSERT_EQ(option.associatedItems.size(), 1u);
    EXPECT_EQ(option.associatedItems[0]->title, QStringLiteral("Plate"));

    const auto rows = engine.FlattenItemsAndReplacementOptionsForArea(*aio);
    struct Row {
        Kind kind;
        const char* name;
        int32_t itemCount;
        int32_t optionIndex;
        int32_t associationIndex;
    };
    const Row expected[] = {
        {Kind::isExistingWithRecommendation, "Lamp", 1, 0, 0},  // an unset count shows as 1
        {Kind::isAssociated, "Plate", 1, 0, 0},
        {Kind::isExisting, "Fan", 3, 0, 0},
        {Kind::isAssociatedToExisting, "Guard", 1, 0, 0},
        {Kind::isAdded, "Sensor", 2, 0, 0},
    };
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->kind, expected[i].kind);
        EXPECT_EQ(rows[i]->name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(rows[i]->itemCount, expected[i].itemCount);
        EXPECT_EQ(rows[i]->optionIndex, expected[i].optionIndex);
        EXPECT_EQ(rows[i]->associationIndex, expected[i].associationIndex);
    }
    EXPECT_EQ(rows[0]->recommendationName, QStringLiteral("LED"));
    EXPECT_EQ(rows[0]->recommendationCount, 2);  // the number of replacements, not a count of items
    // The link is the address of the entry in aio, not of a copy, so rows must not outlive the
    // collected result.
    EXPECT_EQ(rows[2]->itemLink, aio->itemsAndOptions[1].get());
}

// An ID in the wrong case makes an exchange miss its area while the lamp itself is still listed;
// the added sensor is found all the same. Class filters ignore case, as "lAMP" shows.
TEST_F(ReplacementOptionsTest, AreaIdsAndClassFilters) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 1);
    AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 1, QStringLiteral("Fan"));
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // An exchange names its area exactly; an add ignoring case.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen.toLower(), 1}},
              QStringLiteral("LED"));
    TransformationV1* add = Transform(*m, QStringLiteral("t2"), QStringLiteral("add"), QString(),
                                      {{kKitchen.toLower(), 1}}, QStringLiteral("Sensor"));
    // Gives the sensor a class of its own that differs from its transformation's. The "Sensor"
    // filter below finding nothing shows that this class plays no part.
    add->actionV1->jsonObject = ItemText(QStringLiteral("Sensor"), QStringLiteral("Sensor"));
    Bind();
    EXPECT_TRUE(Collect(kKitchen)->itemsAndOptions[0]->optionalReplacements.empty());

    struct Case {
        const char* filter;
        std::vector<QString> titles;
    };
    const Case cases[] = {
        {"", {QStringLiteral("Lamp"), QStringLiteral("Fan"), QStringLiteral("+Sensor")}},
        // Added items go by the class of their transformation's filter ("Lamp"), not their own.
        {"lAMP", {QStringLiteral("Lamp"), QStringLiteral("+Sensor")}},
        {"Fan", {QStringLiteral("Fan")}},
        {"Sensor", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Titles(*Collect(kKitchen, QString::fromLatin1(c.filter))), c.titles) << c.filter;

    // An area not found or deleted has no items.
    EXPECT_TRUE(Collect(QStringLiteral("{00000000-0000-0000-0000-000000000009}"))->itemsAndOptions.empty());
    // The area is marked deleted after Bind(), and collecting sees it without another Bind(). The
    // lamp is added so that the empty result comes from the deletion and not from a lack of items.
    hall->SetHistory(AreaHistoryText("iosDeleted"));
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 1);
    EXPECT_TRUE(Collect(kHall)->itemsAndOptions.empty());

    // Several areas at once give what each area gives alone, in the order asked.
    const QStringList areaIDs = {kHall, kKitchen, QStringLiteral("{00000000-0000-0000-0000-000000000009}"), kKitchen};
    // The list holds a deleted area, an unknown one and the kitchen twice. Each position still
    // gets a result of its own: nothing is skipped, and a repeated area is not merged with its
    // first occurrence.
    const auto all = engine.CollectItemsAndReplacementOptionsForAreas(areaIDs, false, QString(), QStringLiteral("lamp"));
    ASSERT_EQ(all.size(), size_t(areaIDs.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        // The result carries the ID asked for even where no such area exists, so callers can match
        // results to requests.
        EXPECT_EQ(all[i]->areaID, areaIDs[int(i)]);
        EXPECT_EQ(Titles(*all[i]), Titles(*Collect(areaIDs[int(i)], QStringLiteral("lamp"))));
    }
}

// Two existing items of one hash merge when they have equally many options and at least one in
// common: kitchen (LED, CFL) and hall (Halogen, LED) do, the attic with LED alone does not. Added
// items are compared only with the first file item of their hash.
TEST_F(ReplacementOptionsTest, FileItemsMergeExistingItemsLooselyAndAddedItemsStrictly) {
    Measure* m = AddLampsWithOptions();
    AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 1);
    AddItem(hall, QStringLiteral("Fan"), kFanHash, 1);
    // Has the same hash as the sensors added below and no option. As existing items are placed
    // first, it is the one those sensors are compared with.
    AddItem(attic, QStringLiteral("Sensor"), QStringLiteral("H-Sensor"), 1);
    Transform(*m, QStringLiteral("t-sensor"), QStringLiteral("add"), QString(), {{kKitchen, 2}, {kHall, 1}},
              QStringLiteral("Sensor"));
    Transform(*m, QStringLiteral("t-plug"), QStringLiteral("add"), QString(), {{kKitchen, 1}, {kHall, 4}},
              QStringLiteral("Plug"));
    Bind();

    const auto file = CollectFile();
    std::vector<QString> titles;
    // Written as title and number of merged instances, so "Lamp/2" is one file item that stands
    // for lamps in two areas.
    for (const auto& f : file->itemsAndOptions) titles.push_back(f->areaItemTitle + QLatin1Char('/') +
                                                                 QString::number(f->similarityInstances.size()));
    EXPECT_EQ(titles, (std::vector<QString>{
                          QStringLiteral("Lamp/2"),  // Kitchen and Hall
                          QStringLiteral("Fan/1"),   // no options: never merged
                          QStringLiteral("Fan/1"),
                          QStringLiteral("Lamp/1"),  // Attic: one option against two
                          QStringLiteral("Sensor/1"),
                          // The existing sensors' item is the first of that hash and differs:
                          // the added sensors are tried against it only, and merge with nothing.
                          QStringLiteral("--Additional Recommendation--/1"),
                          QStringLiteral("--Additional Recommendation--/2"),  // the plugs
                          QStringLiteral("--Additional Recommendation--/1"),
                      }));
    const TFileItemWithOptions& lamps = *file->itemsAndOptions[0];
    ASSERT_EQ(lamps.similarityGroup->items.size(), 2u);
    // The group takes its options from the instance that founded it, here the kitchen's, where LED
    // comes first.
    EXPECT_EQ(lamps.similarityGroup->items[0]->title, QStringLiteral("LED"));
    // The Hall's instance keeps its own option order.
    EXPECT_EQ(lamps.similarityInstances[1]->items[0]->transformationID, QStringLiteral("t-hal"));
    EXPECT_EQ(lamps.similarityInstances[1]->items[0]->existingItemCount, 1);  // unset count as 1
    // Kitchen 2 and hall 1, without regard to how often an area occurs; the next total counts the
    // hall three times and gives 5.
    EXPECT_EQ(lamps.GetExistingInstanceCount(), 3);
    EXPECT_EQ(lamps.GetTotalExistingInstanceCount(), 2 + 3);
    // The kitchen's option 1 is CFL with count 2. Both of the hall's options have count 1, so it
    // adds 1, which the total below multiplies by 3.
    EXPECT_EQ(lamps.GetInstanceCount(1), 2 + 1);
    EXPECT_EQ(lamps.GetTotalInstanceCount(1, false), 2 + 1 * 3);
    // Index 6 follows from the list above: five existing entries, the kitchen's sensor, then the
    // plugs. An item added to the set-up shifts it.
    const TFileItemWithOptions& plugs = *file->itemsAndOptions[6];
    EXPECT_EQ(plugs.areaItemHash, QStringLiteral("H-Plug"));
    // Nothing exists where an item is added, so this is 0, unlike the unset count of an existing
    // item, which is taken as 1.
    EXPECT_EQ(plugs.similarityInstances[0]->items[0]->existingItemCount, 0);
    EXPECT_EQ(plugs.GetTotalInstanceCount(0, false), 1 + 4 * 3);

    // Without the items that have no option.
    std::vector<QString> withOptions;
    // Both fans and the existing sensor drop out. With that sensor gone, the added sensors of
    // kitchen and hall are compared with each other and merge, which leaves two additional entries
    // instead of three. The result is kept in a variable because the loop runs over a list it
    // owns.
    const auto onlyWithOptions = CollectFile(true);
    for (const auto& f : onlyWithOptions->itemsAndOptions) withOptions.push_back(f->areaItemTitle);
    EXPECT_EQ(withOptions, (std::vector<QString>{QStringLiteral("Lamp"), QStringLiteral("Lamp"),
                                                 QStringLiteral("--Additional Recommendation--"),
                                                 QStringLiteral("--Additional Recommendation--")}));
}

// An item whose options match two earlier file items, one through each option, joins
// the one made first, whichever of its options matches it.
TEST_F(ReplacementOptionsTest, FileItemsMergeIntoTheFirstMadeOfSeveralMatches) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 1);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 1);
    AddItem(attic, QStringLiteral("Lamp"), kLampHash, 1);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // Kitchen: LED, CFL; Hall: Halogen, Tube; Attic: Halogen, LED.
    Transform(*m, QStringLiteral("t-hal"), QStringLiteral("exchange"), kLampHash, {{kHall, 1}, {kAttic, 1}},
              QStringLiteral("Halogen"));
    // Made after t-hal, so the attic's first option is Halogen, which matches the hall's item, and
    // its second is LED, which matches the kitchen's. Taking the match of the first option would
    // wrongly choose the hall.
    Transform(*m, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 1}, {kAttic, 1}},
              QStringLiteral("LED"));
    // CFL and Tube bring the kitchen and the hall to two options each, as many as the attic has.
    // Without them the differing numbers would prevent a merge; being different, they also keep
    // kitchen and hall apart.
    Transform(*m, QStringLiteral("t-cfl"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 1}}, QStringLiteral("CFL"));
    Transform(*m, QStringLiteral("t-tube"), QStringLiteral("exchange"), kLampHash, {{kHall, 1}}, QStringLiteral("Tube"));
    Bind();

    const auto file = CollectFile();
    ASSERT_EQ(file->itemsAndOptions.size(), 2u);
    const TFileItemWithOptions& first = *file->itemsAndOptions[0];
    EXPECT_EQ(first.similarityGroup->items[0]->title, QStringLiteral("LED"));
    ASSERT_EQ(first.similarityInstances.size(), 2u);
    // Instances keep the order of the areas: the kitchen founded the item and the attic joined it.
    EXPECT_EQ(first.similarityInstances[0]->areaID, kKitchen);
    EXPECT_EQ(first.similarityInstances[1]->areaID, kAttic);
    EXPECT_EQ(file->itemsAndOptions[1]->similarityInstances.size(), 1u);
}

// What a file item holds, as text: its title, hash and detail, its options and each
// instance with its items.
QString Described(const TFileItemWithOptions& f) {
    // Two collecting calls return separate objects, so their results are compared by content and
    // not by address. A field left out here would go unchecked.
    QStringList parts{f.areaItemTitle, f.areaItemHash, f.areaItemDetail};
    for (const auto& g : f.similarityGroup->items)
        parts << QStringLiteral("option %1 %2 %3 %4/%5 +%6")
                     .arg(g->title, g->replacementHash)
                     .arg(int(g->itemType))
                     .arg(g->measureID, g->transformationID)
                     .arg(g->associatedItems.size());
    for (const auto& instance : f.similarityInstances) {
        parts << QStringLiteral("in ") + instance->areaID;
        // The counts are listed for every instance and not as a sum, so that a merge in another
        // order or with other areas shows up as a difference.
        for (const auto& item : instance->items)
            parts << QStringLiteral("  %1 x%2 *%3 e%4 %5/%6 +%7")
                         .arg(item->areaID)
                         .arg(item->count)
                         .arg(item->areaMultiplicity)
                         .arg(item->existingItemCount)
                         .arg(item->responsibleMeasureID, item->transformationID)
                         .arg(item->associatedItems.size());
    }
    return parts.join(QLatin1Char('\n'));
}

// The file items of one hash are those of the whole file that carry it, in their
// order: the existing items' groups (merged or not) and the added items, also where
// an existing item and an added one share the hash.
TEST_F(ReplacementOptionsTest, OneHashsFileItemsAreTheWholeFilesOfThatHash) {
    Measure* m = AddLampsWithOptions();
    AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 1);
    // With the exchange below this sensor has an option, so it stays in the list and shares its
    // hash with the added sensors.
    AddItem(attic, QStringLiteral("Sensor"), QStringLiteral("H-Sensor"), 1);
    // Has no option and drops out, so H-Plug is left with the added plugs only.
    AddItem(kitchen, QStringLiteral("Plug"), QStringLiteral("H-Plug"), 1);
    Transform(*m, QStringLiteral("t-sensor-x"), QStringLiteral("exchange"), QStringLiteral("H-Sensor"), {{kAttic, 1}},
              QStringLiteral("Sensor"));
    Transform(*m, QStringLiteral("t-sensor"), QStringLiteral("add"), QString(), {{kKitchen, 2}, {kHall, 1}},
              QStringLiteral("Sensor"));
    Transform(*m, QStringLiteral("t-plug"), QStringLiteral("add"), QString(), {{kKitchen, 1}, {kHall, 4}},
              QStringLiteral("Plug"));
    Bind();

    // Items without an option are left out here because the collection by hash is expected to omit
    // them too: the fan's hash must give an empty list, just like H-None, which no item has.
    const auto whole = CollectFile(true);
    for (const QString& hash : {kLampHash, kFanHash, QStringLiteral("H-Sensor"), QStringLiteral("H-Plug"),
                                QStringLiteral("H-None")}) {
        SCOPED_TRACE(hash.toStdString());
        QStringList expected;
        for (const auto& f : whole->itemsAndOptions)
            if (f->areaItemHash == hash) expected << Described(*f);
        QStringList collected;
        const auto ofHash = CollectItemsAndReplacementOptionsForHash(engine, hash);
        for (const auto& f : ofHash->itemsAndOptions) collected << Described(*f);
        EXPECT_EQ(collected, expected);
    }
}

// An area whose items are targeted for many hashes: each item finds the options of
// its own hash, in measure and transformation order, also once the targets of the
// area are more than a short list holds.
TEST_F(ReplacementOptionsTest, AnAreaTargetedForManyItemHashes) {
    constexpr int kKinds = 12;
    for (int k = 0; k < kKinds; ++k)
        AddItem(kitchen, QStringLiteral("Kind %1").arg(k), QStringLiteral("H-Kind-%1").arg(k), 1);
    // Same hash as the kitchen's Kind 0 but in an area without a target; a lookup by hash alone
    // would give it the kitchen's options.
    AddItem(hall, QStringLiteral("Kind 0"), QStringLiteral("H-Kind-0"), 1);
    Measure* first = NewMeasure(measures, QStringLiteral("m1"));
    Measure* second = NewMeasure(measures, QStringLiteral("m2"));
    // Counts down, so the transformations are made in the reverse order of the items. Pairing the
    // two by position instead of by hash would fail.
    for (int k = kKinds - 1; k >= 0; --k) {
        const QString hash = QStringLiteral("H-Kind-%1").arg(k);
        Transform(*first, QStringLiteral("t-a%1").arg(k), QStringLiteral("exchange"), hash, {{kKitchen, 1}},
                  QStringLiteral("LED %1").arg(k));
        // Kinds 0, 3, 6 and 9 get a second option, which makes 12 + 4 = 16 targets in the kitchen.
        // Their creation alternates between the measures, yet the option of m1 is expected before
        // that of m2.
        if (k % 3 == 0)
            Transform(*second, QStringLiteral("t-b%1").arg(k), QStringLiteral("exchange"), hash, {{kKitchen, 1}},
                      QStringLiteral("CFL %1").arg(k));
    }
    Bind();

    const auto aio = Collect(kKitchen);
    ASSERT_EQ(aio->itemsAndOptions.size(), size_t(kKinds));
    for (int k = 0; k < kKinds; ++k) {
        const TAreaItemWithOptions& r = *aio->itemsAndOptions[size_t(k)];
        std::vector<QString> options;
        for (const auto& o : r.optionalReplacements) options.push_back(o->transformationID);
        std::vector<QString> expected{QStringLiteral("t-a%1").arg(k)};
        if (k % 3 == 0) expected.push_back(QStringLiteral("t-b%1").arg(k));
        EXPECT_EQ(options, expected) << "kind " << k;
    }
    // The hall is not targeted: its item has no option.
    const auto hallItems = Collect(kHall);
    ASSERT_EQ(hallItems->itemsAndOptions.size(), 1u);
    EXPECT_TRUE(hallItems->itemsAndOptions[0]->optionalReplacements.empty());
}

TEST_F(ReplacementOptionsTest, UnusedOptionsAndAssociatedCounts) {
    kitchen->SetAreaCount(2);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 2);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 2);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    TransformationV1* led = Transform(*m, QStringLiteral("t-led"), QStringLiteral("exchange"), kLampHash,
                                      {{kKitchen, 2}, {kHall, 2}}, QStringLiteral("LED"));
    // Targets keep the order in which they were given, so index 1 is the hall.
    led->actionV1->targets[1]->usedInProposal = false;
    NewAccessory(*m, QStringLiteral("t-plate"), QStringLiteral("t-led"), {{kKitchen, 3}, {kHall, 1}})
        ->actionV1->jsonObject = ItemText(QStringLiteral("Plate"));
    Bind();
    const auto file = CollectFile();
    ASSERT_EQ(file->itemsAndOptions.size(), 1u);
    const TFileItemWithOptions& f = *file->itemsAndOptions[0];
    // The kitchen occurs twice: 2 * 2 + 2 = 6. With the flag set, the hall's unused option is left
    // out and 4 remain.
    EXPECT_EQ(f.GetTotalInstanceCount(0, false), 2 * 2 + 2);
    EXPECT_EQ(f.GetTotalInstanceCount(0, true), 2 * 2);
    // IDs match regardless of case. The accessory has counts of its own, 3 in the kitchen and 1 in
    // the hall, and the hall's is included although the LED there is not used: 3 * 2 + 1 = 7.
    EXPECT_EQ(f.GetAssociateTotalInstanceCount(0, QStringLiteral("M1"), QStringLiteral("T-PLATE")), 3 * 2 + 1);
    EXPECT_EQ(f.GetAssociateInstanceCountForArea(kHall.toLower(), 0, QStringLiteral("m1"), QStringLiteral("t-plate")), 1);
    EXPECT_EQ(f.GetAssociateTotalInstanceCount(0, QStringLiteral("m1"), QStringLiteral("t-other")), 0);

    // Marking the first options used.
    engine.UseAllFirstOptionsInProposal(QString());  // no proposal: no measures, nothing marked
    EXPECT_FALSE(led->actionV1->targets[1]->usedInProposal);
}

TEST_F(ReplacementOptionsTest, TransformationTotalsAndInstallationProgressByFileType) {
    kitchen->SetAreaCount(3);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // The last target names an area that does not exist; its 9 enters no total, which leaves 2 * 3
    // + 1 + 4 = 11.
    TransformationV1* add = Transform(*m, QStringLiteral("t1"), QStringLiteral("add"), QString(),
                                      {{kKitchen, 2}, {kHall, 1}, {kAttic, 4}, {QStringLiteral("{NO-SUCH-AREA}"), 9}},
                                      QStringLiteral("Sensor"));
    AreaTarget* inKitchen = add->actionV1->targets[0];
    // Each target gets a different mix of marks, so that every file type below yields a different
    // number.
    inKitchen->availableIndicator = 1;
    add->actionV1->targets[1]->inspectionState = QStringLiteral("passed");
    add->actionV1->targets[2]->monitorInspectionState = QStringLiteral("passed");
    add->actionV1->targets[2]->inspectionState = QStringLiteral("passed");
    // The third value marks the target as deleted. If it counted, it would add 5 * 3 = 15.
    Transform(*m, QStringLiteral("t2"), QStringLiteral("add"), QString(), {{kKitchen, 5, true}}, QStringLiteral("Gone"));
    Transform(*m, QStringLiteral("t3"), QStringLiteral("remove"), kLampHash, {{kKitchen, 5}});
    Bind();

    const auto items = engine.CollectTransformationItemsForFile(false, QString());
    ASSERT_EQ(items->items.size(), 1u);  // the deleted add sums to 0; a remove brings nothing
    EXPECT_EQ(items->items[0]->title, QStringLiteral("Sensor"));
    EXPECT_EQ(items->items[0]->totalCount, 2 * 3 + 1 + 4);

    struct Case {
        TEnumFileType type;
        int32_t installed;
    };
    // Each file type goes by another mark: the available indicator gives the kitchen's 2 * 3 = 6,
    // the inspection state hall and attic with 1 + 4 = 5, the monitor's inspection state the
    // attic's 4. A marked target counts in full.
    for (const Case& c : {Case{TEnumFileType::SiteAssessmentData, 6}, Case{TEnumFileType::VerificationData, 1 + 4},
                          Case{TEnumFileType::MonitorInspection, 4}}) {
        // Starts at -1, which is no possible result, so a call that does not write its output
        // parameters fails the checks.
        int32_t installed = -1;
        int32_t total = -1;
        engine.CollectInstallationProgressForFile(false, QString(), installed, total, c.type);
        // The total is the same for all three file types; only the installed part depends on the
        // type.
        EXPECT_EQ(total, 11);
        EXPECT_EQ(installed, c.installed) << int(c.type);
    }
}

// Three notes are tried: a readable one with a name, a broken one and none at all. Only the first
// gives an original name, and each item still gets its row.
TEST_F(ReplacementOptionsTest, OriginalNamesOfAFlattenedFile) {
    File()->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":0,"isFlattenedFile":true}]})"));
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 1)->SetAdditionalNote(QStringLiteral(R"({"name":"Old lamp"})"));
    AddItem(kitchen, QStringLiteral("Fan"), kFanHash, 1)->SetAdditionalNote(QStringLiteral("{not json"));
    AddItem(kitchen, QStringLiteral("Plug"), QStringLiteral("HASH-PLUG"), 1);
    Bind();
    const auto aio = Collect(kKitchen);
    const auto rows = engine.FlattenItemsAndReplacementOptionsForArea(*aio);
    ASSERT_EQ(rows.size(), 3u);  // a note that is not readable does not stop the list
    EXPECT_TRUE(rows[0]->hasOriginalName);
    EXPECT_EQ(rows[0]->originalName, QStringLiteral("Old lamp"));
    EXPECT_FALSE(rows[1]->hasOriginalName);
    EXPECT_FALSE(rows[2]->hasOriginalName);
    // Exactly one line for the broken note, even though the items are both collected and
    // flattened.
    EXPECT_EQ(log.LinesWith(QStringLiteral("additional note of item \"Fan\" is not readable")).size(), 1);
}

}  // namespace
