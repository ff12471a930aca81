// The proposal workspace's view model on canned option structures: the ungrouped rows
// of file items (options, alternatives, associated items and their usage over the
// areas), the flattened area rows, and both filters.

#include "screens/proposal/ProposalDTOs.h"

#include <gtest/gtest.h>

namespace {

using Type = TProposalViewItemType;

// One area's instance of an option: its count and whether the proposal uses it.
struct Instance {
    QString area;
    int count = 1;
    bool used = false;
    // Scales this area's count in the option's quantity: a count of 1 with a multiplicity of 3
    // adds 3.
    int multiplicity = 1;
};

// A test that writes {} for the class identifier overrides the default here with an empty string,
// so FileItem puts "Lighting" in again. Leaving out the trailing members keeps their defaults.
struct CannedOption {
    QString title;
    Type type = Type::exchanged;
    QString classIdentifier = QStringLiteral("Lighting");
    std::vector<Instance> instances = {};
    // Items associated with the option: title and, per area, usage.
    std::vector<std::pair<QString, std::vector<Instance>>> associated = {};
};

// A file item whose options are aligned per area by index.
std::unique_ptr<TFileItemWithOptions> FileItem(const QString& title, const std::vector<CannedOption>& options) {
    // Builds the item in two passes: first one similarity instance per distinct area, then for
    // each option one group item plus one instance item in every area. The area objects must exist
    // first, because the second pass reaches them by index.
    auto item = std::make_unique<TFileItemWithOptions>();
    item->areaItemTitle = title;
    std::vector<QString> areas;
    // Collects the areas of all options in the order they are first met. The linear search keeps
    // each area once, so an area named by three options still gives one similarity instance.
    for (const CannedOption& option : options)
        for (const Instance& instance : option.instances)
            if (std::find(areas.begin(), areas.end(), instance.area) == areas.end()) areas.push_back(instance.area);
    for (const QString& area : areas) {
        auto instance = std::make_unique<TOptionalFileReplacementSimilarityInstance>();
        instance->areaID = area;
        item->similarityInstances.push_back(std::move(instance));
    }
    int n = 0;
    for (const CannedOption& option : options) {
        auto similarity = std::make_unique<TOptionalFileReplacementSimilarityItem>();
        similarity->title = option.title;
        similarity->itemType = option.type;
        // The tests pass {} as the class when it does not matter. That arrives as an empty string
        // and becomes "Lighting", which the class filter test relies on for its two LED rows.
        similarity->classIdentifier = option.classIdentifier.isEmpty() ? QStringLiteral("Lighting") : option.classIdentifier;
        similarity->measureID = QStringLiteral("M");
        // The counter is raised here and reused below, so the first option gets T-1, a material
        // cost of 10 and an installation tax of 1, and the second gets T-2, 20 and 2. Tests
        // recognise an option by these values.
        similarity->transformationID = QStringLiteral("T-%1").arg(++n);
        similarity->costMaterial = 10 * n;
        similarity->taxInstallation = n;
        for (size_t a = 0; a < option.associated.size(); ++a) {
            auto associated = std::make_unique<TAssociationSimilarityItem>();
            associated->title = option.associated[a].first;
            associated->measureID = QStringLiteral("M");
            // Option number and position together keep the ids apart: the first associated item of
            // the first option is A-1-0.
            associated->transformationID = QStringLiteral("A-%1-%2").arg(n).arg(a);
            associated->taxMaterial = 0.5;
            similarity->associatedItems.push_back(std::move(associated));
        }
        // Runs over all areas of the item, not just those the option names. An option missing from
        // an area still gets an instance item there, with the type's own default count and usage,
        // so that the positions stay aligned.
        for (size_t a = 0; a < areas.size(); ++a) {
            auto instanceItem = std::make_unique<TOptionalFileReplacementSimilarityInstanceItem>();
            instanceItem->areaID = areas[a];
            instanceItem->responsibleMeasureID = QStringLiteral("M");
            instanceItem->transformationID = similarity->transformationID;
            for (const Instance& instance : option.instances)
                if (instance.area == areas[a]) {
                    instanceItem->count = instance.count;
                    instanceItem->usedInProposal = instance.used;
                    instanceItem->areaMultiplicity = instance.multiplicity;
                }
            // Associated items get no such filler: an instance is made only for an area the test
            // lists. Its transformation id is taken from the associated item created above, which
            // ties the two together.
            for (size_t s = 0; s < option.associated.size(); ++s)
                for (const Instance& instance : option.associated[s].second)
                    if (instance.area == areas[a]) {
                        auto associatedInstance = std::make_unique<TAssociationSimilarityInstance>();
                        associatedInstance->areaID = areas[a];
                        associatedInstance->count = instance.count;
                        associatedInstance->usedInProposal = instance.used;
                        associatedInstance->responsibleMeasureID = QStringLiteral("M");
                        associatedInstance->transformationID = similarity->associatedItems[s]->transformationID;
                        instanceItem->associatedItems.push_back(std::move(associatedInstance));
                    }
            // One push per area and option keeps the alignment: items[k] of each area belongs to
            // items[k] of the similarity group. Skipping an area here would shift the later
            // options onto the wrong instances.
            item->similarityInstances[a]->items.push_back(std::move(instanceItem));
        }
        // Moved last, because the loops above still read the transformation ids through this
        // pointer, which is null after the move.
        item->similarityGroup->items.push_back(std::move(similarity));
    }
    return item;
}

// Lists the shown names under both filters. Rows count from 0 within the filtered list, so the
// count and the lookup must get the same filters. The result is dereferenced unchecked, which
// relies on each row below the count being found.
QStringList Names(const TProposalDTOs& dtos, const QStringList& classes = {}, const QStringList& words = {}) {
    QStringList names;
    for (int r = 0; r < dtos.GetTotalItemCostOptionsCount(classes, words); ++r)
        names << dtos.GetProposalItemCostDTOByRow(r, classes, words)->proposedItemName;
    return names;
}

TEST(ProposalDTOs, AlternativesAndAddedOptionsOfOneItemAllShowOptionsTheFirstIsFirst) {
    TFileItemsAndOptionsForProposal file;
    // In each option the empty braces stand for the class and {{"K"}} for a single instance in
    // area K, with count 1 and not used.
    file.itemsAndOptions.push_back(FileItem(QStringLiteral("Lamp"), {{QStringLiteral("LED"), Type::exchanged, {}, {{"K"}}},
                                                                     {QStringLiteral("CFL"), Type::exchanged, {}, {{"K"}}},
                                                                     {QStringLiteral("Sensor"), Type::added, {}, {{"K"}}}}));
    file.itemsAndOptions.push_back(FileItem(QStringLiteral("Fan"), {{QStringLiteral("Fan"), Type::exchanged, {}, {{"K"}}},
                                                                    {QStringLiteral("Guard"), Type::associated, {}, {{"K"}}}}));
    TProposalDTOs dtos;
    dtos.BuildItemRows(file);
    struct Row {
        const char* name;
        bool hasOptions, isFirstOption, isAssociatedToExisting;
    };
    // The lamp's three entries are all choices, so each has options and only the first is marked
    // first. The fan has one choice, and Guard of the associated type does not count as a second,
    // so neither row has options.
    const Row expected[] = {{"LED", true, true, false},    {"CFL", true, false, false}, {"Sensor", true, false, false},
                            {"Fan", false, false, false},  {"Guard", false, false, true}};
    // Asserted rather than expected, since the loop below dereferences each row and a missing one
    // would be null.
    ASSERT_EQ(dtos.GetTotalItemCostOptionsCount({}, {}), int(std::size(expected)));
    for (int r = 0; r < int(std::size(expected)); ++r) {
        SCOPED_TRACE(r);
        const TProposalItemCostDTO* row = dtos.GetProposalItemCostDTOByRow(r, {}, {});
        EXPECT_EQ(row->proposedItemName, QString::fromLatin1(expected[r].name));
        EXPECT_EQ(row->hasOptions, expected[r].hasOptions);
        EXPECT_EQ(row->isFirstOption, expected[r].isFirstOption);
        EXPECT_EQ(row->isAssociatedToExisting, expected[r].isAssociatedToExisting);
    }
    // The options of one item are one group; the copied values are the option's.
    const TProposalItemCostDTO* cfl = dtos.GetProposalItemCostDTOByRow(1, {}, {});
    EXPECT_EQ(dtos.GetOptionsGroupByOption(cfl)->options.size(), 3u);
    // CFL is the second option of its item, so FileItem gave it a cost of 10 * 2 = 20 and an
    // installation tax of 2.
    EXPECT_EQ(cfl->costMaterial, 20);
    EXPECT_EQ(cfl->installationTax, 2);
    EXPECT_EQ(dtos.GetOptionsGroupByOption(nullptr), nullptr);
    // Every instance here is unused. Ambiguity needs a mix of used and unused, not merely several
    // options.
    EXPECT_FALSE(dtos.isAmbiguous);
}

TEST(ProposalDTOs, AnOptionUsedInOneAreaAndNotInAnotherIsAmbiguousAndCountsWhereUsed) {
    TFileItemsAndOptionsForProposal file;
    // Kitchen: 3 used; Hall (counted twice): 2 unused; Attic (counted three times): 1 used.
    file.itemsAndOptions.push_back(FileItem(
        QStringLiteral("Lamp"),
        {{QStringLiteral("LED"), Type::exchanged, {}, {{"Kitchen", 3, true}, {"Hall", 2, false, 2}, {"Attic", 1, true, 3}}}}));
    file.itemsAndOptions.push_back(
        FileItem(QStringLiteral("Fan"), {{QStringLiteral("Fan"), Type::exchanged, {}, {{"Kitchen", 4, true}, {"Hall", 1, true}}}}));
    TProposalDTOs dtos;
    dtos.BuildItemRows(file);
    const TProposalItemCostDTO* led = dtos.GetProposalItemCostDTOByRow(0, {}, {});
    EXPECT_TRUE(led->use);
    EXPECT_TRUE(led->useNot);
    EXPECT_TRUE(led->wasUsed && led->wasNotUsed);
    EXPECT_EQ(led->instances.size(), 3u);
    // Kitchen adds 3 * 1 and Attic 1 * 3, which makes 6. Hall's 2 * 2 is left out because it is
    // not used.
    EXPECT_EQ(led->quantity, 3 + 3) << "only the used areas, each times its multiplicity";
    // The flag covers the whole set of rows: the lamp's mix is enough to raise it, although the
    // fan below is used in both its areas.
    EXPECT_TRUE(dtos.isAmbiguous);
    const TProposalItemCostDTO* fan = dtos.GetProposalItemCostDTOByRow(1, {}, {});
    EXPECT_TRUE(fan->use && !fan->useNot);
    EXPECT_EQ(fan->quantity, 5);
}

TEST(ProposalDTOs, AssociatedItemsFollowTheirItemWithTheirOwnUsageAndTaxes) {
    TFileItemsAndOptionsForProposal file;
    // LED is used in both areas while Plate is used in K and not in H. The ambiguity checked at
    // the end therefore comes from the associated item alone.
    file.itemsAndOptions.push_back(FileItem(
        QStringLiteral("Lamp"), {{QStringLiteral("LED"), Type::exchanged, {}, {{"K", 2, true}, {"H", 1, true}},
                                  {{QStringLiteral("Plate"), {{"K", 1, true}, {"H", 1, false}}}}}}));
    file.itemsAndOptions.push_back(FileItem(QStringLiteral("Fan"), {{QStringLiteral("Fan"), Type::exchanged, {}, {{"K"}}}}));
    TProposalDTOs dtos;
    dtos.BuildItemRows(file);
    // Plate comes directly after the option it belongs to, before the next file item, which makes
    // it row 1 below.
    EXPECT_EQ(Names(dtos), QStringList({"LED", "Plate", "Fan"}));
    const TProposalItemCostDTO* plate = dtos.GetProposalItemCostDTOByRow(1, {}, {});
    EXPECT_TRUE(plate->isAssociatedItem);
    EXPECT_FALSE(plate->hasOptions);
    ASSERT_EQ(plate->associatedInstances.size(), 2u);
    EXPECT_TRUE(plate->use && plate->useNot);
    EXPECT_EQ(plate->materialTax, 0.5) << "kept, so a write-back does not clear it";
    // Asked for an associated item, the lookup gives the group of its option. That group counts
    // LED only, so Plate does not turn the lamp into an item with alternatives.
    EXPECT_EQ(dtos.GetOptionsGroupByOption(plate)->options.size(), 1u);
    EXPECT_TRUE(dtos.isAmbiguous);
}

// One area's items and their options.
std::unique_ptr<TAreaItemsAndOptions> AreaOptions(const QString& area,
                                                  const std::vector<std::vector<std::pair<QString, QString>>>& items) {
    // Each inner list becomes one area item, and an empty list gives an item without options. The
    // area id is set on the collection and on each item.
    auto collection = std::make_unique<TAreaItemsAndOptions>();
    collection->areaID = area;
    for (const auto& options : items) {
        auto item = std::make_unique<TAreaItemWithOptions>();
        item->areaID = area;
        for (const auto& [title, cls] : options) {
            auto option = std::make_unique<TOptionalReplacement>();
            option->title = title;
            option->classIdentifier = cls;
            // A leading plus in the title marks an added option, and the plus stays part of the
            // name, so the expected rows show "+Sensor".
            option->itemType = title.startsWith(u'+') ? Type::added : Type::exchanged;
            option->count = 2;
            option->usedInProposal = true;
            item->optionalReplacements.push_back(std::move(option));
        }
        collection->itemsAndOptions.push_back(std::move(item));
    }
    return collection;
}

TEST(ProposalDTOs, TheAreaRowsKeepHeadersOfFilteredAreasAndDropAreasWithoutOptions) {
    TProposalDTOs dtos;
    std::vector<std::unique_ptr<TAreaItemsAndOptions>> areas;
    areas.push_back(AreaOptions("K", {{{"LED Flood Lamp", "Lighting"}, {"+Sensor", "Controls"}}, {}}));
    areas.push_back(AreaOptions("E", {{}, {}}));  // items without options only
    areas.push_back(AreaOptions("H", {{{"LED Tube", "Lighting"}}}));
    // Ownership passes to the view model here. The test later reaches the options through
    // dtos.areaCollections, as the local vector no longer holds them.
    dtos.SetAreaCollections(std::move(areas));
    dtos.CreateAreaCollectionByRow({{"K", "Kitchen"}, {"H", "Hall"}, {"E", "Empty"}});
    dtos.grouping = TProposalDTOGrouping::grpByArea;
    // Area E has two items but no option, so it is dropped. Hall thereby moves up to index 1,
    // which the replacement check below depends on.
    ASSERT_EQ(dtos.areaCollections.size(), 2u);
    // Two headers and three options: Kitchen is row 1, its options rows 2 and 3, Hall row 4 and
    // its tube row 5.
    EXPECT_EQ(dtos.GetAreaCollectionItemCountInt(), 5);
    EXPECT_EQ(dtos.GetTotalItemCostOptionsCount({}, {}), 0) << "no ungrouped rows in the area grouping";

    const auto shown = [&](const QStringList& classes, const QStringList& words) {
        QStringList rows;
        // Area rows count from 1 up to and including the count, unlike the ungrouped rows in
        // Names, which start at 0.
        for (int r = 1; r <= dtos.GetAreaCollectionItemCount(classes, words); ++r) {
            const TGroupedByAreaItem* row = dtos.GetAreaCollectionItemByRow(r, classes, words);
            rows << (row->isArea ? QStringLiteral("[%1]").arg(row->areaName) : row->itemName);
        }
        return rows;
    };
    struct Case {
        QStringList classes, words, rows;
    };
    // The filters remove options but not headers. With the words "led" and "lamp", LED Tube lacks
    // the second word and Hall keeps its header alone; with the unknown class "Heating" just the
    // two headers remain.
    const Case cases[] = {
        {{}, {}, {"[Kitchen]", "LED Flood Lamp", "+Sensor", "[Hall]", "LED Tube"}},
        {{"lighting"}, {}, {"[Kitchen]", "LED Flood Lamp", "[Hall]", "LED Tube"}},
        {{"Controls"}, {}, {"[Kitchen]", "+Sensor", "[Hall]"}},
        {{}, {"led", "lamp"}, {"[Kitchen]", "LED Flood Lamp", "[Hall]"}},
        {{"Heating"}, {}, {"[Kitchen]", "[Hall]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.classes, c.words), c.rows) << c.classes.join(',').toStdString();

    // A shown row is the stored one: a change stays.
    TGroupedByAreaItem* tube = dtos.GetAreaCollectionItemByRow(3, {}, {"tube"});  // after both headers
    ASSERT_NE(tube, nullptr);
    EXPECT_EQ(tube->areaCompareID, QStringLiteral("H"));
    EXPECT_TRUE(tube->isReplaced);
    EXPECT_EQ(tube->replacementItem, dtos.areaCollections[1]->itemsAndOptions[0]->optionalReplacements[0].get());
    // Changed through the filtered row 3 and read back as unfiltered row 5. Both lookups must lead
    // to the same stored row, while the state it started with stays in wasUsedInProposal.
    tube->usedInProposal = false;
    EXPECT_FALSE(dtos.GetAreaCollectionItemByRowInt(5).usedInProposal);
    EXPECT_TRUE(dtos.GetAreaCollectionItemByRowInt(5).wasUsedInProposal);
    EXPECT_TRUE(dtos.GetAreaCollectionItemByRowInt(3).isAdded);
    // The two lookups report a row past the end differently: the unfiltered one returns a row
    // marked invalid, the filtered one a null pointer. Under "Heating" only two headers are shown,
    // so row 4 does not exist.
    EXPECT_FALSE(dtos.GetAreaCollectionItemByRowInt(6).isValidRow);
    EXPECT_EQ(dtos.GetAreaCollectionItemByRow(4, {"Heating"}, {}), nullptr);
}

TEST(ProposalDTOs, TheNameFilterNeedsEveryWordAndTheClassFilterIgnoresCase) {
    TFileItemsAndOptionsForProposal file;
    file.itemsAndOptions.push_back(FileItem(QStringLiteral("A"), {{QStringLiteral("LED Flood Lamp"), Type::exchanged, {}, {{"K"}}}}));
    file.itemsAndOptions.push_back(FileItem(QStringLiteral("B"), {{QStringLiteral("LED Tube"), Type::exchanged, {}, {{"K"}}}}));
    file.itemsAndOptions.push_back(
        FileItem(QStringLiteral("C"), {{QStringLiteral("Boiler"), Type::exchanged, QStringLiteral("Heating"), {{"K"}}}}));
    TProposalDTOs dtos;
    dtos.BuildItemRows(file);
    EXPECT_EQ(Names(dtos, {}, {"led", "lamp"}), QStringList({"LED Flood Lamp"}));
    EXPECT_EQ(Names(dtos, {}, {"led"}), QStringList({"LED Flood Lamp", "LED Tube"}));
    EXPECT_EQ(Names(dtos, {"HEATING"}, {}), QStringList({"Boiler"}));
    // Several classes widen the result while each word narrows it. Both classes together admit all
    // three rows, and the letter "o", found inside Flood and Boiler but not in LED Tube, leaves
    // two.
    EXPECT_EQ(Names(dtos, {"heating", "lighting"}, {"o"}), QStringList({"LED Flood Lamp", "Boiler"}));
    // Only rows 0 to 2 exist; a row past the end gives null.
    EXPECT_EQ(dtos.GetProposalItemCostDTOByRow(5, {}, {}), nullptr);
    // The by-name grouping is never filled.
    dtos.grouping = TProposalDTOGrouping::grpByName;
    EXPECT_EQ(dtos.GetTotalItemCostOptionsCount({}, {}), 0);
    EXPECT_EQ(dtos.GetProposalItemCostDTOByRow(0, {}, {}), nullptr);
    // The stored rows do not depend on the grouping: all three are still there although the
    // lookups by row show none.
    EXPECT_EQ(dtos.AllItemRows().size(), 3u);
}

}  // namespace
