// The proposal results document: keys and their spellings, the one computed value
// and the list that does not own its projections.

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "documents/ProposalResults.h"
#include "documents/DocumentsRegistration.h"
#include "documents/UserModel.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"
#include "tests/support/HeapBytes.h"

#include <gtest/gtest.h>

namespace {

// Pins the JSON text of the proposal results classes and who owns the projections inside an
// AllProposalResults. The suite registers the document types once. Write then turns an object into
// text, and FilledProjections supplies projections with contents. Two tests follow ownership in
// opposite directions: one puts caller-owned projections into a list and lets the list die first,
// the other reads text and finds the same objects in the result and in a second list passed by the
// caller.
class ProposalResults : public ::testing::Test {
protected:
    // GoogleTest runs this once, before the first test of the suite. FilledProjections looks its
    // class up by typeid, so registration has to come before any test body.
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    static QString Write(const rtl::TObject* object) { return json::ObjectToJsonString(object); }

    // The filled object arrives under a base type, so release() gives up that owner and the new
    // unique_ptr takes the pointer in the same expression. The static_cast is unchecked: the type
    // in typeid and the type cast to must stay the same.
    static std::unique_ptr<ProposalResultProjections> FilledProjections() {
        const meta::ClassInfo* cls = json::RegisteredClass(typeid(ProposalResultProjections));
        return std::unique_ptr<ProposalResultProjections>(
            static_cast<ProposalResultProjections*>(jsontest::MakeFilledInstance(cls).release()));
    }
};

TEST_F(ProposalResults, EveryClassRoundTrips) {
    ExpectUnitRoundTrips(u"UMeasureResultDTOs.", {"AllProposalResults", "ProposalResultProjections",
                                                  "ProposalResultProjectionToUniqueItem", "ProposalClientInfo"});
}

TEST_F(ProposalResults, KeysInOrderWithTheDocumentsSpellings) {
    // Pairs a freshly constructed object with the exact text it must write.
    struct Case {
        std::unique_ptr<rtl::TObject> object;
        const char* json;
    };
    // Nothing is assigned to these objects, so the texts also fix how unset values look: lists as
    // [], nested objects as null, strings as "", doubles as 0.0 and integers such as count as 0.
    // Keys like proposalTotalAdditonalCosts, occurences and recommenedNote belong to the format;
    // respelling one changes the text and fails the comparison.
    Case cases[] = {
        {std::make_unique<ProposalResultProjections>(),
         R"({"proposalID":"","proposalName":"","proposalDescription":"","uniqueItemProjections":[],)"
         R"("areaProjections":[],"fileProjection":null,"usedButMissingUtilities":[],"clientInfo":null,)"
         R"("buildingInfo":null,"fileID":"","additionalCostItems":[],"additionalSavingsItems":[],"lastChanged":"",)"
         R"("lastChangedUserOID":"","userData":null,"fileHash":""})"},
        {std::make_unique<ProposalResultProjectionToFile>(),
         R"({"totalItemCost":null,"totalInstallationCost":null,"incentiveAmount":null,"proposalIncentiveAmount":null,)"
         R"("proposalFundingSourceIncentiveAmount":null,"proposalTotalAdditonalCosts":null,"savingsPerYear":0.0,)"
         R"("simplePaybackYears":0.0,"SIR":0.0,"NPV":0.0,"savingsPerYearNonPeak":[],"energyReductionPerYearNonPeak":[],)"
         R"("energySavingsOfControlsPerYearNonPeak":[],"energyCostSavingsOfControlsPerYearNonPeak":[],)"
         R"("savingsPerYearInPeak":[],"energyReductionPerYearInPeak":[],"energySavingsOfControlsPerYearInPeak":[],)"
         R"("energyCostSavingsOfControlsPerYearInPeak":[]})"},
        {std::make_unique<ProposalCostItem>(), R"({"netCost":0.0,"margin":0.0,"totalCost":0.0})"},
        {std::make_unique<ProposalResultProjectionToFileEnergyKeyValuePair>(), R"({"energyType":"","value":0.0})"},
        {std::make_unique<ProposalResultProjectionToUniqueItem>(),
         R"({"name":"","measureID":"","classIdentifier":"","count":0,"originalName":"","originalMeasureID":"",)"
         R"("originalCount":0,"materialCost":0.0,"installationCost":0.0,"totalCost":0.0,"materialPrice":0.0,)"
         R"("installationPrice":0.0,"totalPrice":0.0,"taxMaterial":0.0,"taxInstallation":0.0,)"
         R"("energySavingsAndCostPerYear":[],"simplePaybackYears":0.0,"useDeemedSavings":false,)"
         R"("hasExistingItem":false,"hasRecommendedItem":false,"isAssociatedItem":false,"occurences":[],)"
         R"("existingNote":"","existingPhotos":[],"recommenedNote":"","recommendedMeasureID":"",)"
         R"("recommendedTransformationID":"","associatedMeasureID":"","associatedTransformationID":""})"},
        {std::make_unique<ProposalResultProjectionUniqueItemEnergySavings>(),
         R"({"energyType":"","energySavingsPerYear":0.0,"energySavingsPerYearInPeak":0.0,)"
         R"("energyCostSavingsPerYear":0.0,"energyCostSavingsPerYearInPeak":0.0,)"
         R"("originalEnergyConsumptionPerYear":0.0,"originalEnergyConsumptionPerYearInPeak":0.0,)"
         R"("deemedSavingsPerYear":0.0})"},
        {std::make_unique<ProposalResultProjectionToUniqueItemOccurence>(),
         R"({"area":"","areaCompareId":"","existingCount":0,"recommendedCount":0,"operatingSchedule":0.0,)"
         R"("operatingScheduleInPeak":0.0,"availableIndicator":0,"installationDateTime":""})"},
        {std::make_unique<ProposalResultProjectionToUniqueItemPhotoURI>(), R"({"text":"","uri":""})"},
        {std::make_unique<ProposalResultCostItem>(), R"({"name":"","value":0.0})"},
        {std::make_unique<ProposalClientInfo>(),
         R"({"Company":"","FirstName":"","LastName":"","StreetAddress1":"","StreetAddress2":"","SuiteOrUnit":"",)"
         R"("City":"","State":"","Zip":""})"},
        {std::make_unique<ProposalBuildingInfo>(), R"({"BuildingType":"","BuildingStatus":""})"},
        {std::make_unique<AllProposalResults>(), R"({"items":[]})"},
    };
    // EXPECT rather than ASSERT lets the remaining classes be compared after one mismatch.
    for (const Case& c : cases) EXPECT_EQ(Write(c.object.get()), QString::fromUtf8(c.json));
}

TEST_F(ProposalResults, TotalCostSavingsPerYearSumsTheEnergyEntries) {
    ProposalResultProjectionToUniqueItem item;
    // With no energy entries the sum is zero.
    EXPECT_EQ(item.GetTotalCostSavingsPerYear(), 0.0);
    // 12.5 - 2.25 + 0.5 = 10.75. A negative saving lowers the total, and these values are exact in
    // binary, so the result can be compared without a tolerance.
    for (double saving : {12.5, -2.25, 0.5}) {
        auto* entry = new ProposalResultProjectionUniqueItemEnergySavings();
        entry->energyCostSavingsPerYear = saving;
        // If this field were summed too, the three entries would add 3000 and the result would be
        // 3010.75.
        entry->energySavingsPerYear = 1000;  // not a cost
        item.energySavingsAndCostPerYear.Add(entry);
    }
    EXPECT_EQ(item.GetTotalCostSavingsPerYear(), 10.75);
}

// Destroying the results list leaves its projections alive; whoever put them in frees them.
TEST_F(ProposalResults, AllProposalResultsDoesNotOwnItsProjections) {
    std::unique_ptr<ProposalResultProjections> first = FilledProjections();
    std::unique_ptr<ProposalResultProjections> second = FilledProjections();
    // Taken before the list exists, as the reference for the check after the list is destroyed.
    const QString firstText = Write(first.get());
    QString text;
    {
        // The inner block ends the list's life while first and second still hold their objects.
        // The text has to be taken inside it, because results cannot be written afterwards.
        AllProposalResults results;
        results.items.Add(first.get());
        results.items.Add(second.get());
        text = Write(&results);
    }
    // Still alive: reading them after the list is gone is sound (AddressSanitizer
    // would report a use after free), and freeing them here is the only free.
    EXPECT_EQ(Write(first.get()), firstText);
    // The expected text is put together from the separately written projections, so an element
    // must look the same inside the list as on its own, joined by a comma without spaces.
    EXPECT_EQ(text, QStringLiteral("{\"items\":[") + firstText + QLatin1Char(',') + Write(second.get()) +
                        QStringLiteral("]}"));
    // Measured right before the two resets, so the strings built above do not count as memory
    // given back.
    const int64_t before = testsupport::HeapBytesInUse();
    first.reset();
    second.reset();
    EXPECT_LT(testsupport::HeapBytesInUse(), before);
}

TEST_F(ProposalResults, ReadingTheDocumentHandsTheProjectionsToTheCaller) {
    std::unique_ptr<ProposalResultProjections> first = FilledProjections();
    auto second = std::make_unique<ProposalResultProjections>();
    second->proposalID = QStringLiteral("p2");
    // Declared after first and second, so it is destroyed before the objects it points to.
    AllProposalResults written;
    written.items.Add(first.get());
    written.items.Add(second.get());
    const QString text = Write(&written);

    // Declared before read and therefore destroyed after it, which keeps the pointers in
    // read->items valid for as long as read exists.
    meta::TObjectList<ProposalResultProjections> owner;
    const std::unique_ptr<AllProposalResults> read = AllProposalResults::FromJSONString(text, owner);
    ASSERT_EQ(read->items.Count(), 2);
    ASSERT_EQ(owner.Count(), 2);
    // Compares addresses, not contents: both lists must hold the very same objects, in the same
    // order.
    EXPECT_EQ(read->items[0], owner[0]);
    EXPECT_EQ(read->items[1], owner[1]);
    // CompareObjects returns a list of differences, so empty means equal; the streamed part prints
    // them when the check fails.
    EXPECT_TRUE(jsontest::CompareObjects(first.get(), read->items[0]).isEmpty())
        << jsontest::CompareObjects(first.get(), read->items[0]).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read->items[1]->proposalID, QStringLiteral("p2"));
    EXPECT_EQ(Write(read.get()), text);

    // No document: an empty list; a document that is not an object: the JSON
    // layer's error, and the caller's list stays as it was.
    struct Case {
        const char16_t* text;
        bool raises;
    };
    // The last array cases start with a valid {} and fail on the second element, 7 or a numeric
    // fileID. The first element has been passed by then, yet it must not show up in the caller's
    // list.
    const Case cases[] = {
        {u"", false}, {u"null", false}, {u"{}", false}, {u"{\"items\":null}", false}, {u"{\"items\":[]}", false},
        {u"[]", true}, {u"{\"items\":{}}", true}, {u"{\"items\":[{},7]}", true}, {u"{\"items\":[{},{\"fileID\":1}]}", true},
        {u"{", true},
    };
    for (const Case& c : cases) {
        const QString caseText = QString::fromUtf16(c.text);
        SCOPED_TRACE(caseText.toStdString());
        if (c.raises) {
            // Names the common exception type, so the table does not separate malformed text such
            // as { from well-formed text of the wrong shape such as [].
            EXPECT_THROW(AllProposalResults::FromJSONString(caseText, owner), json::EJsonException);
        } else {
            EXPECT_EQ(AllProposalResults::FromJSONString(caseText, owner)->items.Count(), 0);
        }
        // The same owner serves all cases, so it must still hold just the two projections read at
        // the start, after successes and failures alike.
        EXPECT_EQ(owner.Count(), 2);
    }
}

}  // namespace
