// Cost, savings and result projections of a proposal, the proposal results document
// of a file, and the energy aggregation.

#include "engine/proposal/ProposalProjections.h"

#include "engine/proposal/StoredDocumentForm.h"
#include "model/ApplicationFolders.h"
#include "model/FileInfo.h"
#include "platform/rtl/Files.h"
#include "documents/ProposalResults.h"
#include "tests/engine/proposal/support/GoldenProposalFixture.h"
#include "tests/engine/proposal/support/ProposalCalculationFixture.h"
#include "tests/engine/proposal/support/ServerForm.h"

#include <QTemporaryDir>
#include <cmath>
#include <functional>

namespace {


// Checks what the engine and the store functions make of a proposal's measures, from single
// figures up to the whole results document. Typically a test fills the fixture's areas, measures
// and proposals, calculates the view items first and the savings and costs second, and then reads
// the engine's projections or the JSON text stored in the file. That text is compared character by
// character or, where only the figures matter, by content. The energy tests need no file: they
// build their entries by hand and check sums, unit conversion and control savings. A golden file
// at the end guards the document as a whole.
class ProposalProjectionsTest : public ProposalCalculationFixture {
protected:
    // Calculates the proposal and answers its projections.
    const ProposalResultProjections& Project(const QString& proposalID) {
        // The view items come first, because the savings and costs are worked out from them. The
        // answer refers to the projections the engine holds and is no copy, so read it before
        // projecting another proposal.
        Calculate(proposalID);
        engine.CalculateSavingsAndCost(proposalID);
        return *engine.ResultProjections();
    }
    // The kitchen's 4 lamps, 3 of them exchanged for LEDs by the measure "m1" (its
    // transformation "t1").
    void ExchangeThreeKitchenLamps() {
        AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
        Measure* m = NewMeasure(measures, QStringLiteral("m1"));
        // Per LED the six numbers are material cost and price, installation cost and price, then
        // the tax on each. Three LEDs therefore have a material price of 3 x 15 = 45, the base of
        // the incentive checks.
        Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 3}}, QStringLiteral("LED"),
                  {10, 15, 4, 6, 1, 0.5});
    }
    // Puts the three figures in one vector, so that a single comparison covers net cost, margin
    // and total, in that order, and a failure shows them together.
    static std::vector<double> Costs(const ProposalCostItem& item) {
        return {item.netCost, item.margin, item.totalCost};
    }
};

// The Kitchen (two copies) holds 4 lamps; the measure exchanges 3 per copy for LEDs.
// The Hall's 2 fans stay. Numbers that are not finite are the integer 999999999;
// texts that look like them stay as written.
TEST_F(ProposalProjectionsTest, TheResultsDocumentOfAFile) {
    // The copies multiply the totals but not the occurrences: the document below has originalCount
    // 4 x 2 = 8 and count 3 x 2 = 6, while the Kitchen's occurrence keeps 4 and 3.
    kitchen->SetAreaCount(2);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Fan"), kFanHash, 2)->SetOperating_Schedule(2000.0);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    auto* incentive = new ManualIncentive();
    incentive->amount = 30;
    m->manualIncentives.Add(incentive);
    TransformationV1* t = Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 3}},
                                    QStringLiteral("LED"), {10, 15, 4, 6, 1, 0.5});
    // The note carries quotes, NAN and INF followed by commas, just as a bare number would stand
    // in JSON. Replacing such words across the finished text, without regard to strings, would
    // spoil the note and the title.
    t->actionV1->note = QStringLiteral("Brighter, \"NAN,\" and INF, stay as written");
    Proposal* p = NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    p->title = QStringLiteral("NAN, INF,");
    // Half of the material price of 6 x 15 = 90 gives the 45.0 of
    // proposalFundingSourceIncentiveAmount. The labour price of 36 earns nothing.
    p->fundingSourceIncentivePercentage = 50;
    p->lastChanged = QStringLiteral("2026-12-14T10:00:00.000Z");
    auto* cost = new AdditionalCostItem();
    cost->title = QStringLiteral("Permit");
    cost->cost = 100;
    // The margin goes on top of the cost: 100 + 10 % = 110 in the file totals, whereas
    // additionalCostItems lists the bare 100.
    cost->marginPercent = 10;
    p->additionalCosts.Add(cost);
    auto* rebate = new ManualIncentive();
    rebate->title = QStringLiteral("Rebate");
    rebate->amount = 20;
    p->additionalProposalIncentives.Add(rebate);
    Bind();

    ASSERT_TRUE(StoreProposalResults(File()));
    // The whole text is pinned, so the order of members, the decimals (60.0, but 999999999) and
    // spellings such as recommenedNote are part of the form; changing one changes what readers of
    // the document get. NPV is -(90 + 36 + 110) = -236, without savings and without taking off the
    // incentives. The Fan has count 0 because nothing is recommended for it, yet its occurrence
    // repeats the existing 2 as recommendedCount.
    const QString expected = QStringLiteral(
        R"({"items":[{"proposalID":"p1","proposalName":"NAN, INF,","proposalDescription":"",)"
        R"("uniqueItemProjections":[)"
        R"({"name":"LED","measureID":"","classIdentifier":"Lamp","count":6,"originalName":"Lamp",)"
        R"("originalMeasureID":"","originalCount":8,"materialCost":60.0,"installationCost":24.0,"totalCost":84.0,)"
        R"("materialPrice":90.0,"installationPrice":36.0,"totalPrice":126.0,"taxMaterial":6.0,"taxInstallation":3.0,)"
        R"("energySavingsAndCostPerYear":[],"simplePaybackYears":999999999,"useDeemedSavings":false,)"
        R"("hasExistingItem":true,"hasRecommendedItem":true,"isAssociatedItem":false,)"
        R"("occurences":[{"area":"Kitchen","areaCompareId":"{AAAAAAAA-0000-0000-0000-000000000001}",)"
        R"("existingCount":4,"recommendedCount":3,"operatingSchedule":0.0,"operatingScheduleInPeak":0.0,)"
        R"("availableIndicator":0,"installationDateTime":""}],"existingNote":"","existingPhotos":[],)"
        R"("recommenedNote":"Brighter, \"NAN,\" and INF, stay as written","recommendedMeasureID":"m1",)"
        R"("recommendedTransformationID":"t1","associatedMeasureID":"","associatedTransformationID":""},)"
        R"({"name":"Fan","measureID":"","classIdentifier":"Lamp","count":0,"originalName":"Fan",)"
        R"("originalMeasureID":"","originalCount":2,"materialCost":0.0,"installationCost":0.0,"totalCost":0.0,)"
        R"("materialPrice":0.0,"installationPrice":0.0,"totalPrice":0.0,"taxMaterial":0.0,"taxInstallation":0.0,)"
        R"("energySavingsAndCostPerYear":[],"simplePaybackYears":999999999,"useDeemedSavings":false,)"
        R"("hasExistingItem":true,"hasRecommendedItem":false,"isAssociatedItem":false,)"
        R"("occurences":[{"area":"Hall","areaCompareId":"{AAAAAAAA-0000-0000-0000-000000000002}",)"
        R"("existingCount":2,"recommendedCount":2,"operatingSchedule":2000.0,"operatingScheduleInPeak":0.0,)"
        R"("availableIndicator":0,"installationDateTime":""}],"existingNote":"","existingPhotos":[],)"
        R"("recommenedNote":"","recommendedMeasureID":"","recommendedTransformationID":"",)"
        R"("associatedMeasureID":"","associatedTransformationID":""}],)"
        R"("areaProjections":[],)"
        R"("fileProjection":{"totalItemCost":{"netCost":60.0,"margin":30.0,"totalCost":90.0},)"
        R"("totalInstallationCost":{"netCost":24.0,"margin":12.0,"totalCost":36.0},)"
        R"("incentiveAmount":{"netCost":30.0,"margin":0.0,"totalCost":30.0},)"
        R"("proposalIncentiveAmount":{"netCost":20.0,"margin":0.0,"totalCost":20.0},)"
        R"("proposalFundingSourceIncentiveAmount":{"netCost":0.0,"margin":0.0,"totalCost":45.0},)"
        R"("proposalTotalAdditonalCosts":{"netCost":100.0,"margin":10.0,"totalCost":110.0},)"
        R"("savingsPerYear":0.0,"simplePaybackYears":999999999,"SIR":0.0,"NPV":-236.0,)"
        R"("savingsPerYearNonPeak":[],"energyReductionPerYearNonPeak":[],)"
        R"("energySavingsOfControlsPerYearNonPeak":[],"energyCostSavingsOfControlsPerYearNonPeak":[],)"
        R"("savingsPerYearInPeak":[],"energyReductionPerYearInPeak":[],"energySavingsOfControlsPerYearInPeak":[],)"
        R"("energyCostSavingsOfControlsPerYearInPeak":[]},)"
        R"("usedButMissingUtilities":[],)"
        R"("clientInfo":{"Company":"","FirstName":"","LastName":"","StreetAddress1":"","StreetAddress2":"",)"
        R"("SuiteOrUnit":"","City":"","State":"","Zip":""},)"
        R"("buildingInfo":{"BuildingType":"","BuildingStatus":""},"fileID":"",)"
        R"("additionalCostItems":[{"name":"Permit","value":100.0}],)"
        R"("additionalSavingsItems":[{"name":"Rebate","value":20.0}],)"
        R"("lastChanged":"2026-12-14T10:00:00.000Z","lastChangedUserOID":"",)"
        R"("userData":{"userName":"","fullName":"","address":"","zip":"","email":"","phone1":"","phone2":"",)"
        R"("fax":"","organization":"","city":"","state":"","organizationID":"","role":"","appContainer":"",)"
        R"("ExternalSystemUserID":"","ExternalSystemUserPWD":"","id":""},"fileHash":""}]})");
    EXPECT_EQ(File()->ProposalResults().ValueOrDefault().toStdString(), expected.toStdString());
}

TEST_F(ProposalProjectionsTest, FileTotalsOfProposalsWithoutSavings) {
    // Items with a total cost of 1000 (material 600, labour 400 at cost = price).
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 10);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // Cost equals price, so every margin is 0: 10 x 60 = 600 for material and 10 x 40 = 400 for
    // labour.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 10}}, QStringLiteral("LED"),
              {60, 60, 40, 40});
    NewProposal(proposals, QStringLiteral("empty"), {});
    NewProposal(proposals, QStringLiteral("plain"), {QStringLiteral("m1")});
    Proposal* generous = NewProposal(proposals, QStringLiteral("generous"), {QStringLiteral("m1")});
    auto* rebate = new ManualIncentive();
    rebate->amount = 5000;
    generous->additionalProposalIncentives.Add(rebate);
    generous->fundingSourceIncentivePercentage = 50;

    struct Case {
        const char* proposal;
        std::vector<double> itemCost;
        double npv;
        double payback;  // not finite: +1 or -1 for the sign of the infinity, 0 for not a number
    };
    // With savings of 0 the payback is a division by zero, and what is left to pay decides its
    // kind. Nothing to pay is 0 / 0, not a number; 1000 gives plus infinity; 1000 - 5000 - 300 =
    // -4300 gives minus infinity. The NPV leaves incentives out, so it is -1000 for "generous" as
    // well as for "plain".
    const Case cases[] = {
        {"empty", {0, 0, 0}, 0, 0},
        {"plain", {600, 0, 600}, -1000, 1},
        {"generous", {600, 0, 600}, -1000, -1},
    };
    // The order of the cases matters: "generous" has to be last, because the check after the loop
    // reads the projections the engine still holds from the final round.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proposal);
        const ProposalResultProjectionToFile& f = *Project(QString::fromLatin1(c.proposal)).fileProjection;
        EXPECT_EQ(Costs(*f.totalItemCost), c.itemCost);
        EXPECT_EQ(f.savingsPerYear, 0.0);
        EXPECT_EQ(f.SIR, 0.0);
        EXPECT_EQ(f.NPV, c.npv);
        // Not-a-number is unequal even to itself, so this case needs isnan. The other branch would
        // not do either, since 0 * INFINITY is again not a number.
        if (c.payback == 0)
            EXPECT_TRUE(std::isnan(f.simplePaybackYears));
        else
            EXPECT_EQ(f.simplePaybackYears, c.payback * INFINITY);
    }
    // Only the material total earns the funding source's incentive.
    EXPECT_EQ(Costs(*engine.ResultProjections()->fileProjection->proposalFundingSourceIncentiveAmount),
              (std::vector<double>{0, 0, 300}));

    // Stored, every payback that is not finite is 999999999 without sign.
    ASSERT_TRUE(StoreProposalResults(File()));
    const QString stored = File()->ProposalResults().ValueOrDefault();
    // Each of the three proposals has one unique item and one file projection, and none has
    // savings, so each contributes two such paybacks.
    EXPECT_EQ(stored.count(QStringLiteral(R"("simplePaybackYears":999999999)")), 3 + 3);  // items and files
    // "generous" has a payback of minus infinity in the engine, so this would find its sign if
    // storing kept it.
    EXPECT_FALSE(stored.contains(QStringLiteral("-999999999")));
    EXPECT_FALSE(stored.contains(QStringLiteral("NaN")));
    EXPECT_FALSE(stored.contains(QStringLiteral("Infinity")));
}

TEST_F(ProposalProjectionsTest, ChangesOfCountCountTheDifferenceAgainstTheGroupOverAllCopies) {
    // 5 lamps in each of 2 copies: the group counts 10; the target asks for 7.
    kitchen->SetAreaCount(2);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 5);
    AddItem(hall, QStringLiteral("Fan"), kFanHash, 4);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // The 7 is the wanted count for one copy of the Kitchen. Each lamp has 100 of material cost at
    // a price of 150, and 10 of labour at a price of 12.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("changeCount"), kLampHash, {{kKitchen, 7}}, QString(),
              {100, 150, 10, 12});
    Transform(*m, QStringLiteral("t2"), QStringLiteral("changeCount"), kFanHash, {{kHall, 6}}, QString(),
              {100, 150, 10, 12});
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    const ProposalResultProjections& r = Project(QStringLiteral("p1"));
    const ProposalResultProjectionToFile& f = *r.fileProjection;
    // Lamps: d = (7 - 10) x 2 = -6, only labour: 6 x 10 and 6 x 2. Fans: d = 2, both.
    EXPECT_EQ(Costs(*f.totalInstallationCost), (std::vector<double>{60 + 20, 12 + 4, 96}));
    // Removed lamps need no material, so the two added fans make up the whole sum: 2 x 100 net, 2
    // x 50 margin.
    EXPECT_EQ(Costs(*f.totalItemCost), (std::vector<double>{200, 100, 300}));
    // The fans' unique item: counts 4 then 6, so 2 recommended.
    ASSERT_EQ(r.uniqueItemProjections.Count(), 2);
    // The unique items follow the order in which the areas were filled, with the Kitchen's lamps
    // at 0 and the Hall's fans at 1.
    const ProposalResultProjectionToUniqueItem& fans = *r.uniqueItemProjections[1];
    EXPECT_EQ(fans.count, 2);
    EXPECT_EQ(fans.originalCount, 4);
    // Two fans at cost, 2 x (100 + 10) = 220; the margins are not in a unique item's totalCost.
    EXPECT_EQ(fans.totalCost, 220.0);
    EXPECT_TRUE(fans.hasExistingItem);
    // A change of count keeps the existing kind of item, so no recommended item exists even though
    // the count is 2.
    EXPECT_FALSE(fans.hasRecommendedItem);
    const ProposalResultProjectionToUniqueItem& lamps = *r.uniqueItemProjections[0];
    // The unique item takes the wanted number over both copies, 7 x 2 = 14, less the group's 10.
    // This is another figure than the -6 behind the costs above, so the two must not be exchanged
    // for one another.
    EXPECT_EQ(lamps.count, 14 - 10);
}

TEST_F(ProposalProjectionsTest, UnknownProposalGivesProjectionsWithoutProposalData) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 2);
    // The file does hold a proposal, and one with a cost of 100, so falling back to it for an
    // unknown ID would show in the totals below.
    Proposal* p = NewProposal(proposals, QStringLiteral("p1"), {});
    auto* cost = new AdditionalCostItem();
    cost->cost = 100;
    p->additionalCosts.Add(cost);
    const ProposalResultProjections& r = Project(QStringLiteral("nobody"));
    EXPECT_TRUE(r.proposalID.isEmpty());
    EXPECT_TRUE(r.proposalName.isEmpty());
    EXPECT_EQ(r.additionalCostItems.Count(), 0);
    EXPECT_EQ(r.fileProjection->proposalTotalAdditonalCosts->totalCost, 0.0);
    EXPECT_EQ(r.fileProjection->proposalFundingSourceIncentiveAmount->totalCost, 0.0);
    // The existing lamps come from the file and not from a proposal, so they are still listed.
    EXPECT_EQ(r.uniqueItemProjections.Count(), 1);
}

TEST_F(ProposalProjectionsTest, OccurrencesTakeTheScheduleOfTheTargetTheItemOrTheFile) {
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    // Three different schedules are in play, so each occurrence shows which one it took: 1500 from
    // the file, 3000 from the items, 4000 from the Kitchen's target.
    File()->SetDefault_Operating_Schedule(1500.0);
    File()->SetDefault_Operating_ScheduleInPeak(500.0);
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 2)->SetOperating_Schedule(3000.0);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 2)->SetOperating_Schedule(3000.0);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    TransformationV1* t = Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash,
                                    {{kKitchen, 2}, {kHall, 2}}, QStringLiteral("LED"));
    AreaTarget* kitchenTarget = t->actionV1->targets[0];
    // Only the Kitchen's target is marked as changed. The Hall's target belongs to the same
    // transformation but stays unmarked, so its occurrence keeps the 3000 of its lamps.
    kitchenTarget->isOperatingScheduleChanged = true;
    kitchenTarget->newOperatingSchedule = 4000;
    kitchenTarget->newOperatingScheduleInPeak = 100;
    // An added item replaces nothing, so its hash is left empty and it has no existing item to
    // take a schedule or notes from.
    Transform(*m, QStringLiteral("t2"), QStringLiteral("add"), QString(), {{kAttic, 1}}, QStringLiteral("Sensor"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    // Notes of the existing lamps: the first text note, and the photos with their addresses.
    File()->SetAreaItemNotes(QStringLiteral(
        R"({"photoNotes":[{"hash":"HASH-LAMP","text":"front","photoPath":"mobile://a.jpg"},)"
        R"({"hash":"HASH-LAMP","text":"back","photoPath":"portal://b.jpg"},)"
        R"({"hash":"HASH-LAMP","text":"sneaky","photoPath":"mobile://../../etc/passwd"}],)"
        R"("textNotes":[{"hash":"HASH-LAMP","text":"old and dusty"},{"hash":"HASH-LAMP","text":"second"}]})"));
    const ProposalResultProjections& r = Project(QStringLiteral("p1"));
    ASSERT_EQ(r.uniqueItemProjections.Count(), 2);
    const ProposalResultProjectionToUniqueItem& led = *r.uniqueItemProjections[0];
    // Both areas exchange the same lamp for the same LED, which makes one unique item with an
    // occurrence per area, in the order of the targets.
    ASSERT_EQ(led.occurences.Count(), 2);
    EXPECT_EQ(led.occurences[0]->operatingSchedule, 4000.0);
    EXPECT_EQ(led.occurences[0]->operatingScheduleInPeak, 100.0);
    EXPECT_EQ(led.occurences[1]->operatingSchedule, 3000.0);
    const ProposalResultProjectionToUniqueItem& sensor = *r.uniqueItemProjections[1];
    EXPECT_EQ(sensor.occurences[0]->operatingSchedule, 1500.0);  // its own pair: the file's defaults
    EXPECT_EQ(sensor.occurences[0]->area, QStringLiteral("Attic"));

    EXPECT_EQ(led.existingNote, QStringLiteral("old and dusty"));
    // The refused photo keeps its place in the list with its text and only lacks an address, so
    // the count is 3 and not 2.
    ASSERT_EQ(led.existingPhotos.Count(), 3);
    const QString folder = GetPhotoFolder();
    EXPECT_EQ(led.existingPhotos[0]->uri, QStringLiteral("file://localhost/") + folder + QStringLiteral("/a.jpg"));
    EXPECT_EQ(led.existingPhotos[1]->uri, QStringLiteral("file://localhost/") + folder + QStringLiteral("/b.jpg"));
    EXPECT_EQ(led.existingPhotos[1]->text, QStringLiteral("back"));
    EXPECT_TRUE(led.existingPhotos[2]->uri.isEmpty());  // not a plain file name
    // The name is logged without its prefix, and once only, although the lamps stand in two areas.
    EXPECT_EQ(log.LinesWith(QStringLiteral("Unsafe file name refused: ../../etc/passwd")).size(), 1);
    EXPECT_TRUE(sensor.existingNote.isEmpty());  // an added item has no existing item
    // The path is set through a free function and not on the fixture, so it would outlast this
    // test; the temporary folder is gone once the test ends.
    rtl::SetDocumentsPath(QString());
}

// The results a caller calculated for one proposal are stored as they are, in that
// proposal's place; the file's other proposals are calculated as for the whole file.
TEST_F(ProposalProjectionsTest, TheResultsDocumentWithOneProposalCalculatedByTheCaller) {
    ExchangeThreeKitchenLamps();
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")})->fundingSourceIncentivePercentage = 20;
    NewProposal(proposals, QStringLiteral("p2"), {QStringLiteral("m1")})->fundingSourceIncentivePercentage = 40;
    Bind();
    ASSERT_TRUE(StoreProposalResults(File()));
    // The document with everything calculated from the file is the yardstick for both rounds
    // below.
    const QString whole = File()->ProposalResults().ValueOrDefault();
    // Taking each proposal in turn puts the caller's results once at the first and once at the
    // last place, so appending them or putting them in front would break the order in one round.
    for (const char* shown : {"p1", "p2"}) {
        SCOPED_TRACE(shown);
        const QString id = QString::fromLatin1(shown);
        // Emptied first, so that the equality below comes from the new call and not from text left
        // by an earlier one.
        File()->SetProposalResults(QString());
        engine.CalculateViewItemDataForProposal(id);
        engine.CalculateSavingsAndCost(id);
        ASSERT_TRUE(StoreProposalResultsFromEngine(engine, *engine.ResultProjections()));
        EXPECT_EQ(File()->ProposalResults().ValueOrDefault(), whole) << "the same figures, in the proposals' order";
        // Stored as given, not calculated again.
        engine.ResultProjections()->proposalDescription = QStringLiteral("as shown");
        ASSERT_TRUE(StoreProposalResultsFromEngine(engine, *engine.ResultProjections()));
        // Declared before the document read with it, so it is destroyed after that document.
        meta::TObjectList<ProposalResultProjections> read;
        const std::unique_ptr<AllProposalResults> stored =
            AllProposalResults::FromJSONString(File()->ProposalResults().ValueOrDefault(), read);
        ASSERT_EQ(stored->items.Count(), 2);
        EXPECT_EQ(stored->items[0]->proposalID, QStringLiteral("p1"));
        EXPECT_EQ(stored->items[1]->proposalID, QStringLiteral("p2"));
        for (const ProposalResultProjections* entry : stored->items)
            EXPECT_EQ(entry->proposalDescription, entry->proposalID == id ? QStringLiteral("as shown") : QString());
        // 40 % of the material prices of three LEDs.
        EXPECT_DOUBLE_EQ(stored->items[1]->fileProjection->proposalFundingSourceIncentiveAmount->totalCost, 18);
    }
}

// Stored results that hold what is calculated in another form (the server's: whole
// numbers without a fraction, members in another order) stay as they are, whether the
// whole file is calculated or the caller's proposal is stored as shown; results of
// other figures are stored as written.
TEST_F(ProposalProjectionsTest, StoredResultsInAnotherFormStayWhileTheFiguresAreTheSame) {
    ExchangeThreeKitchenLamps();
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")})->fundingSourceIncentivePercentage = 20;
    Bind();
    ASSERT_TRUE(StoreProposalResults(File()));
    const QString written = File()->ProposalResults().ValueOrDefault();
    const QString sent = ServerForm(written);
    // If both texts were equal, the checks below could not tell keeping the stored text from
    // writing it anew.
    ASSERT_NE(sent, written);

    const struct {
        const char* what;
        std::function<bool()> store;
    } cases[] = {
        {"the whole file", [&] { return StoreProposalResults(File()); }},
        {"the caller's proposal",
         [&] {
             // The figures are calculated on each call, so that a percentage changed between two
             // calls reaches the stored results.
             engine.CalculateViewItemDataForProposal(QStringLiteral("p1"));
             engine.CalculateSavingsAndCost(QStringLiteral("p1"));
             return StoreProposalResultsFromEngine(engine, *engine.ResultProjections());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        File()->SetProposalResults(sent);
        // The engine takes up the file again, so each case starts from the file's documents; the
        // case before has put the percentage back to 20.
        ASSERT_TRUE(engine.SetFile(File()));
        // The second round shows that a store which changed nothing leaves the next one with
        // nothing to change either.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(c.store());
            EXPECT_EQ(File()->ProposalResults().ValueOrDefault(), sent) << round;
        }
        engine.GetProposal(QStringLiteral("p1"))->fundingSourceIncentivePercentage = 40;
        // The change was made to the engine's proposal only. It has to be written to the file
        // first, because StoreProposalResults reads the proposals from there.
        ASSERT_TRUE(engine.UpdateFile());
        ASSERT_TRUE(c.store());
        const QString other = File()->ProposalResults().ValueOrDefault();
        EXPECT_NE(other, sent);
        // A different text alone could be a mere change of form. Comparing the content shows that
        // the figures moved too, the incentive from 9 (20 % of 45) to 18.
        EXPECT_FALSE(SameJsonContent(other, written));
        // Back to the figures first stored: the text this program writes of them.
        engine.GetProposal(QStringLiteral("p1"))->fundingSourceIncentivePercentage = 20;
        ASSERT_TRUE(engine.UpdateFile());
        ASSERT_TRUE(c.store());
        // The form in which the results arrived is not remembered: once other figures have
        // replaced them, returning to 20 % gives this program's own text and not the one that was
        // sent.
        EXPECT_EQ(File()->ProposalResults().ValueOrDefault(), written);
    }
}

TEST_F(ProposalProjectionsTest, ResultsOfAFileWhoseDocumentsAreNotReadableAreLeftAsStored) {
    // The marker is not a results document at all, so writing anything over it, even an empty
    // document, would be noticed.
    File()->SetProposalResults(QStringLiteral("kept"));
    File()->SetFileMeasures(QStringLiteral("{broken"));
    EXPECT_FALSE(StoreProposalResults(File()));
    EXPECT_EQ(File()->ProposalResults().ValueOrDefault(), QStringLiteral("kept"));
    EXPECT_FALSE(StoreProposalResults(nullptr));
}

TEST_F(ProposalProjectionsTest, UniqueItemsPostProcessedForDisplayAndForOneArea) {
    AddItem(kitchen, QStringLiteral("Lamp"), kLampHash, 4);
    AddItem(hall, QStringLiteral("Lamp"), kLampHash, 2);
    Measure* m = NewMeasure(measures, QStringLiteral("m1"));
    // All 4 of the Kitchen's lamps go, while the 2 in the Hall have no target. They are the ones
    // the display step has to account for.
    Transform(*m, QStringLiteral("t1"), QStringLiteral("exchange"), kLampHash, {{kKitchen, 4}}, QStringLiteral("LED"));
    NewProposal(proposals, QStringLiteral("p1"), {QStringLiteral("m1")});
    Calculate(QStringLiteral("p1"));
    const auto items = engine.GetUniqueViewItemData(false);
    ASSERT_NE(engine.GetUniqueVIDItemsForTransformationAndHash(*items, QStringLiteral("t1")), nullptr);
    // Both post-processing steps change the list in place, so the order counts: the area step
    // further down works on what this one leaves.
    engine.PostProcessUniqueViewItemDataForDisplay(*items);
    // The Hall, where the lamps stay, becomes an unchanged item of the file's lamps.
    ASSERT_EQ(items->items.size(), 3u);
    const TUniqueVIDItem& stays = *items->items[2];
    EXPECT_EQ(stays.item->itemType, TProposalViewItemType::original);
    EXPECT_EQ(stays.item->title, QStringLiteral("Lamp"));
    // The item counts the lamps of the whole file, 4 + 2 = 6, whereas its only occurrence counts
    // the 2 that stay in the Hall.
    EXPECT_EQ(stays.item->itemCount, 6);
    ASSERT_EQ(stays.occurences.size(), 1u);
    EXPECT_EQ(stays.occurences[0]->areaID, kHall);
    EXPECT_EQ(stays.occurences[0]->count, 2);

    // Narrowing to the Kitchen takes the Hall's item out of the list, so everything about "stays"
    // has to be checked before this call.
    engine.PostProcessUniqueViewItemDataForAreaMeasure(*items, kKitchen);
    ASSERT_EQ(items->items.size(), 1u);
    EXPECT_EQ(items->items[0]->item->title, QStringLiteral("LED"));
    EXPECT_EQ(items->items[0]->occurences.size(), 1u);
}

// ---- energy aggregation ------------------------------------------------------------------------

TEST(AggregatedEnergyEntriesTest, SavingsConvertedToTheTargetUnit) {
    struct Case {
        const char* type;
        double original;
        double proposal;
        const char* target;
        double savings;
        const char* used;
    };
    // A unit of electricity is a kWh of 3412.1416416 BTU and one of natural gas is 100000 BTU: (3
    // - 1) x 100000 = 200000 BTU, or about 58.6 kWh. Upper and lower case make no difference in
    // type or target. Other types save 0, and an unknown target falls back to kWh.
    const Case cases[] = {
        {"electricity", 10, 4, "BTU", 6 * 3412.1416416, "BTU"},
        {"Electricity", 10, 4, "kWh", 6, "kWh"},
        {"natural_gas", 3, 1, "kWh", 200000 / 3412.1416416, "kWh"},
        {"natural_gas", 3, 1, "btu", 200000, "BTU"},
        {"oil", 3, 1, "btu", 0, "BTU"},
        {"water", 3, 1, "anything", 0, "kWh"},
    };
    for (const Case& c : cases) {
        TAggregatedEnergyEntries entries;
        auto entry = std::make_unique<TAggregatedEnergyEntry>();
        entry->energyOriginal = c.original;
        entry->energyProposal = c.proposal;
        entries.items[QString::fromLatin1(c.type)] = std::move(entry);
        QString used;
        // The unit actually used comes back through the second argument, in its standard spelling,
        // so "btu" is answered as "BTU".
        EXPECT_DOUBLE_EQ(entries.GetKWhSavingsPerYear(QString::fromLatin1(c.target), used), c.savings) << c.type;
        EXPECT_EQ(used, QString::fromLatin1(c.used));
    }
}

TEST(AggregatedEnergyEntriesTest, CostsSavingsAndControlSavings) {
    TAggregatedEnergyEntries entries;
    // The two entries share all prices and energies and differ only in control factors and in
    // whether the energy cost is known, so each result below can be traced to one of these.
    const auto add = [&](const char* type, double factorOriginal, double factorProposal, bool costKnown) {
        auto entry = std::make_unique<TAggregatedEnergyEntry>();
        entry->laborPrice = 1;
        entry->materiaPrice = 2;
        entry->maintananceCost = 3;
        entry->energyOriginal = 10;
        entry->energyProposal = 6;
        entry->costPerEnergyUnit = 0.5;
        entry->costPerEnergyUnitAvailable = costKnown;
        entry->controlEnergyValueFactorOriginal = factorOriginal;
        entry->controlEnergyValueFactorProposal = factorProposal;
        entries.items[QString::fromLatin1(type)] = std::move(entry);
    };
    add("Electricity", 1, 0.75, true);
    add("Gas", 1, 1, false);
    // Labour, material and maintenance of both entries, 2 x (1 + 2 + 3) = 12. The energy itself is
    // not part of it.
    EXPECT_EQ(entries.GetCostPerYear(), 12.0);
    // Electricity saves (10 - 6) x 0.5 = 2. Gas has the same numbers but no known cost per unit,
    // so it adds nothing.
    EXPECT_EQ(entries.GetEnergySavingsPerYear(), 2.0);
    // The three start at values opposite to the expected ones, which proves that the call sets
    // each of them.
    bool single = false;
    double percentage = 0;
    bool overridden = true;
    EXPECT_TRUE(entries.HasControlSavings(single, percentage, overridden));
    EXPECT_TRUE(single);
    // The factor falls from 1 to 0.75, a saving of 25 %. Gas keeps its factor of 1, so this is the
    // single entry with control savings.
    EXPECT_EQ(percentage, 25.0);
    EXPECT_FALSE(overridden);
    // Without Electricity only the unchanged factors of Gas remain, and they amount to no savings.
    entries.items.erase(QStringLiteral("Electricity"));
    EXPECT_FALSE(entries.HasControlSavings(single, percentage, overridden));
    // An override counts as control savings even with equal factors, but not as a single
    // percentage.
    entries.items[QStringLiteral("Gas")]->isOverridden = true;
    EXPECT_TRUE(entries.HasControlSavings(single, percentage, overridden));
    EXPECT_TRUE(overridden);
    EXPECT_FALSE(single);
}

// ---- golden document -------------------------------------------------------------------------------

using ProposalResultsGolden = GoldenProposalFixture;

// The results document of every proposal of the golden file, byte for byte as before.
TEST_F(ProposalResultsGolden, TheResultsDocumentIsUnchanged) {
    ASSERT_TRUE(StoreProposalResults(File()));
    QHash<QString, QString> names;
    // The golden file is compared with what Normalized returns and not with the stored text
    // itself, so a difference that Normalized evens out does not show here.
    testsupport::ExpectGolden(GoldenFolder(), QStringLiteral("ProposalResults.json"),
                              Normalized(File()->ProposalResults().ValueOrDefault(), names));
}

}  // namespace
