// The measures and proposals documents, transformation groups, funding sources and
// report templates: keys, reading rules, defaults and ownership.

#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "documents/MeasuresAndProposals.h"
#include "documents/ProposalDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"
#include "tests/support/FakeApplication.h"
#include "tests/support/HeapBytes.h"

#include <gtest/gtest.h>

namespace {

// Checks the reading and writing of the two stored documents against literal JSON, down to key
// order and number format, and then the layers built on them: supplied defaults, storing into a
// file object and release of memory. The readers turn text into an owned object tree, the writers
// turn a tree back into text, and most tests compare one end of that path with the other.
// Everything relies on the document types being registered first.
class MeasuresAndProposals : public ::testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test, not before each one. The tests look
    // classes up by name or by type, so registration has to come before them.
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }

    // Takes the base class pointer, so the keys written follow from the object's class at run time
    // and a single table can mix unrelated classes. The caller keeps ownership.
    static QString Write(const rtl::TObject* object) { return json::ObjectToJsonString(object); }
};

TEST_F(MeasuresAndProposals, EveryClassRoundTrips) {
    // Class names are passed as text, so the compiler won't notice when a class is renamed; this
    // list has to be kept in step by hand.
    ExpectUnitRoundTrips(u"ProposalDTOs.",
                         {"TMeasures", "Measure", "FilterPropertyItemRange", "AutomaticAreaItemAccessory", "Proposals",
                          "TransformationGroups", "TFundingSources", "FundingSourceCost", "ProgramReports"},
                         4);
}

// The stored texts of FileMeasures and FileProposals, as the engine reads them.
TEST_F(MeasuresAndProposals, ReadingStoredTexts) {
    struct Case {
        // Nullable keeps a missing value apart from an empty string. Both occur as rows below, and
        // both must read as an empty document.
        rtl::Nullable<QString> text;
        int items;         // measures read; -1: the JSON layer's error
    };
    // Each text goes through both readers. Missing, empty, blank and null texts count as an empty
    // document, while a text that is present but malformed or of the wrong shape must throw. The
    // row with two items shows that an item without members still counts and that an unknown
    // member is skipped. In the last row the number 5 is refused for the text field id instead of
    // being converted.
    const Case cases[] = {
        {rtl::Nullable<QString>(), 0},
        {QString(), 0},
        {QStringLiteral("null"), 0},
        {QStringLiteral("   "), 0},                 // white space only: no document stored
        {QStringLiteral(" null\r\n"), 0},
        {QStringLiteral("{}"), 0},
        {QStringLiteral("{\"items\":null}"), 0},
        {QStringLiteral("{\"items\":[{},{\"id\":\"x\"}],\"unknown\":1}"), 2},
        {QStringLiteral("NULL"), -1},
        {QStringLiteral("\u00A0"), -1},              // not JSON white space
        {QStringLiteral("[]"), -1},
        {QStringLiteral("\"text\""), -1},
        {QStringLiteral("{\"items\":"), -1},
        {QStringLiteral("{\"items\":{}}"), -1},
        {QStringLiteral("{\"items\":[{\"id\":5}]}"), -1},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message. HasValue is asked first because the first row has no
        // value to print.
        SCOPED_TRACE(c.text.HasValue() ? c.text.Value().toStdString() : std::string("(no value)"));
        // A negative count marks a text that must be refused. There is no document to count
        // afterwards, so the loop goes on to the next row.
        if (c.items < 0) {
            EXPECT_THROW(ReadMeasuresDocument(c.text), json::EJsonException);
            EXPECT_THROW(ReadProposalsDocument(c.text), json::EJsonException);
            continue;
        }
        // The readers return an object even when there was no text, so callers get an empty list
        // rather than a null pointer. The assertion stops the test before a null result could be
        // dereferenced.
        const std::unique_ptr<TMeasures> measures = ReadMeasuresDocument(c.text);
        ASSERT_TRUE(measures);
        EXPECT_EQ(measures->items.Count(), c.items);
        // The same expected count serves both documents because the rows use just the members they
        // have in common, items and id.
        const std::unique_ptr<Proposals> proposals = ReadProposalsDocument(c.text);
        ASSERT_TRUE(proposals);
        EXPECT_EQ(proposals->items.Count(), c.items);
    }
    // An empty document is written as such, not as empty text.
    EXPECT_EQ(WriteMeasuresDocument(ReadMeasuresDocument(QStringLiteral("null")).get()), QStringLiteral("{\"items\":[]}"));
    // Reading and writing is therefore not the identity for blank input: an empty text comes back
    // as a document with an empty list. The temporary owner lives until the end of the full
    // expression, so the raw pointer is valid during the write.
    EXPECT_EQ(WriteProposalsDocument(ReadProposalsDocument(QString()).get()), QStringLiteral("{\"items\":[]}"));
    // A null document is different from an empty one: it gives empty text, which the readers
    // accept again as an empty document.
    EXPECT_EQ(WriteMeasuresDocument(nullptr), QString());
    EXPECT_EQ(WriteProposalsDocument(nullptr), QString());
}

// Compares the complete text of freshly constructed objects, so a changed default, a missing key
// or a reordered field shows up. Unset child objects appear as null, lists as [], floating point
// numbers as 0.0 and integers as 0.
TEST_F(MeasuresAndProposals, NewObjectsWriteEveryKeyInOrder) {
    struct Case {
        // Owning through the base class lets one array hold all the classes; destroying the rows
        // relies on the base class having a virtual destructor.
        std::unique_ptr<rtl::TObject> object;
        const char* json;
    };
    // A plain array is initialised in place. A std::vector built from a braced list would have to
    // copy the rows, which unique_ptr forbids. Some keys differ from the C++ field names: the
    // field scopeMeasureIDs is written as scopeMeasureID, and classIdentifier as areaItemType.
    Case cases[] = {
        {std::make_unique<Measure>(),
         R"({"id":"","templateMeasureID":"","collectorMeasureID":"","programID":"","title":"","description":"",)"
         R"("preCondition":"","postCondition":"","uniqueMeasureCode":"","userRemark":"","measureType":"",)"
         R"("preConditionParseTree":null,"postConditionParseTree":null,"preConditionScope":"","postConditionScope":"",)"
         R"("areaItemClassHandling":null,"scopeHandling":null,"controlPlacement":"","isSingleAreaMeasure":false,)"
         R"("singleAreaID":"","lockMeasureKeyAspects":false,"scopeMeasureID":[],"transformations":[],)"
         R"("manualIncentives":[],"calculatedIncentives":[],"lifeTimeInYears":0.0,"automaticAreaItems":[],"usage":"",)"
         R"("preConditionDataRequirements":[]})"},
        {std::make_unique<TransformationV1>(),
         R"({"id":"","operation":"","filter":null,"actionV1":null,"optionalDeinstallationCost":0.0,"userID":""})"},
        {std::make_unique<Filter>(),
         R"({"areaItemType":"","filterMode":"","filterHash":"","transformationID":"","propertiesV1":null})"},
        {std::make_unique<FilterPropertiesV1>(), R"({"combineOperator":"","items":[]})"},
        {std::make_unique<FilterPropertyItem>(),
         R"({"matchOperator":"","invert":false,"name":"","type":"","regexes":[],"ranges":[]})"},
        {std::make_unique<FilterPropertyItemRange>(), R"({"from":"","to":""})"},
        {std::make_unique<TransformationActionV1>(),
         R"({"jsonObject":"","isControl":false,"isNetworkControl":false,"networkControlLocation":"",)"
         R"("networkControlCount":0,"unitInstallationCost":0.0,"unitItemCost":0.0,"unitInstallationPrice":0.0,)"
         R"("unitItemPrice":0.0,"unitMaintenanceItemCost":0.0,"unitMaintenanceLaborCost":0.0,)"
         R"("unitMaintenanceOtherCost":0.0,"unitMaterialTax":0.0,"unitInstallationTax":0.0,"incentive":null,)"
         R"("selectedFundingSourceName":"","estimatedUnitLifetimeYears":0.0,"note":"","targets":[]})"},
        {std::make_unique<AreaTarget>(),
         R"({"areaCompareID":"","count":0,"usedInProposal":false,"controlTargets":[],"availableIndicator":0,)"
         R"("inspectionState":"","inspectionDate":"","monitorInspectionState":"","monitorInspectionDate":"",)"
         R"("installationDateTime":"","isOperatingScheduleChanged":false,"newOperatingSchedule":0.0,)"
         R"("newOperatingScheduleInPeak":0.0,"timeRecords":[],"isDeleted":false,"isReadOnly":false})"},
        {std::make_unique<ControlTarget>(), R"({"controlSavingsPercentage":0.0,"areaCompareID":"","filter":null})"},
        {std::make_unique<ManualIncentive>(),
         R"({"id":"","title":"","comment":"","amount":0.0,"lockKeyAspects":false})"},
        {std::make_unique<CalculatedIncentive>(),
         R"({"id":"","title":"","comment":"","amountExpression":null,"lockKeyAspects":false})"},
        {std::make_unique<AutomaticAreaItemReplacement>(),
         R"({"id":"","choiceConditionParseTree":null,"jsonObject":"","accessories":[],"unitInstallationCost":0.0,)"
         R"("unitItemCost":0.0,"incentive":null,"estimatedUnitLifetimeYears":0.0,"arrayIndex":0})"},
        {std::make_unique<AutomaticAreaItemAccessory>(), R"({"id":"","count":0,"jsonObject":""})"},
        {std::make_unique<MeasureAreaItemClassHandling>(), R"({"allowAreaItems":false,"allowControls":false})"},
        {std::make_unique<MeasureScopeHandling>(),
         R"({"allowExistingItems":false,"allowItemsFromMultipleMeasures":false})"},
        {std::make_unique<Proposal>(),
         R"({"id":"","title":"","assumptions":"","additionalCosts":[],"additionalProposalIncentives":[],)"
         R"("selectedFundingSourceName":"","fundingSourceIncentivePercentage":0.0,"measureIDs":[],)"
         R"("classIdentifierFilter":"","lastChanged":"","lastChangedUserOID":""})"},
        {std::make_unique<AdditionalCostItem>(), R"({"id":"","title":"","cost":0.0,"marginPercent":0.0})"},
        {std::make_unique<TransformationGroup>(),
         R"({"id":"","name":"","description":"","chosen":false,"transformationsV1":[],)"
         R"("controlEnergyReductionOverride":null})"},
        {std::make_unique<FundingSource>(), R"({"name":"","costItems":[],"defaultIncentivePercentage":0.0})"},
        {std::make_unique<FundingSourceCost>(),
         R"({"id":"","catalogItemID":"","productCode":"","materialPrice":0.0,"materialTaxPercentage":0.0,)"
         R"("installationPrice":0.0,"installationTaxPercentage":0.0,"measureCode":"","measureTypeCode":"",)"
         R"("subProgramCode":"","measureReportGroup":"","measureMaxPrice":0.0,"measureMaxCost":0.0,)"
         R"("measureMaxCostUnit":"","measureMaxCostUnitQty":0.0,"measureClassification":"",)"
         R"("measureReimbursementCode":"","measurePriority":false,"BudgetTypeID":"","measureUtilityRebate":"",)"
         R"("measurePreCondition":"","measurePostCondition":"","measureDeemedSavingsValue":"",)"
         R"("measureDeemedSavingsUnits":"","incentive":null,"applicability":null})"},
        {std::make_unique<TFundingSources>(), R"({"fundingSources":[]})"},
        {std::make_unique<TransformationGroups>(), R"({"items":[]})"},
        {std::make_unique<ProgramReports>(), R"({"reports":[]})"},
        {std::make_unique<ProgramReport>(), R"({"id":"","title":"","content":""})"},
    };
    // EXPECT rather than ASSERT, so one class with a changed layout does not hide differences in
    // the rows after it.
    for (const Case& c : cases) EXPECT_EQ(Write(c.object.get()), QString::fromUtf8(c.json));
}

// Keys that look right but are not the document's: only the listed spellings count.
TEST_F(MeasuresAndProposals, OnlyTheDocumentsKeySpellingsAreRead) {
    // The first measure uses C++ field names as keys (scopeMeasureIDs, classIdentifier, _type,
    // _to), the second uses the document's spellings for two of the same fields. Reading both from
    // one text shows that the spelling alone decides whether the value arrives.
    const auto measures = ReadMeasuresDocument(QStringLiteral(
        R"({"items":[{"id":"m1","scopeMeasureIDs":["a"],"transformations":[{"id":"t1","filter":)"
        R"({"classIdentifier":"Lamp","filterMode":"hash","propertiesV1":{"items":[{"_type":"x","type":"text",)"
        R"("ranges":[{"from":"1","_to":"5","to":"9"}]}]}},"actionV1":null}]},)"
        R"({"id":"m2","scopeMeasureID":["m1"],"transformations":[{"filter":{"areaItemType":"Lamp"}}]}]})"));
    ASSERT_EQ(measures->items.Count(), 2);
    const Measure* m1 = measures->items[0];
    EXPECT_TRUE(m1->scopeMeasureIDs.IsEmpty());
    ASSERT_EQ(m1->transformations.Count(), 1);
    const TransformationV1* t1 = m1->transformations[0];
    // The misspelled key is dropped without an error, and filterMode right beside it is still
    // read.
    EXPECT_EQ(t1->filter->classIdentifier, QString());
    EXPECT_EQ(t1->filter->filterMode, QStringLiteral("hash"));
    const FilterPropertyItem* item = t1->filter->propertiesV1->items[0];
    // The item carries both spellings, "_type":"x" and "type":"text". The field must hold text,
    // the value under the document's key.
    EXPECT_EQ(item->_type, QStringLiteral("text"));
    EXPECT_EQ(item->ranges[0]->from, QStringLiteral("1"));
    // Likewise "_to":"5" is ignored and "to":"9" is taken, so the range runs from 1 to 9.
    EXPECT_EQ(item->ranges[0]->_to, QStringLiteral("9"));
    // An explicit null yields a null pointer, not an empty action object, so code using actionV1
    // has to check it.
    EXPECT_EQ(t1->actionV1, nullptr);
    const Measure* m2 = measures->items[1];
    EXPECT_EQ(m2->scopeMeasureIDs.Items(), std::vector<QString>{QStringLiteral("m1")});
    EXPECT_EQ(m2->transformations[0]->filter->classIdentifier, QStringLiteral("Lamp"));

    // Written back with the document's spellings; a null action stays null.
    const QString text = WriteMeasuresDocument(measures.get());
    // The output is parsed again so that a key can be checked in the exact object it belongs to; a
    // text search could hit another measure. The raw pointers taken below point into this tree and
    // are valid as long as doc lives.
    const auto doc = json::Parse(text);
    const json::Object* first = doc->AsObject()->Find(u"items")->AsArray()->At(0)->AsObject();
    // This measure's list is empty, since its misspelled key was ignored, yet the key is still
    // written. Find returns null for a key that is absent.
    EXPECT_TRUE(first->Find(u"scopeMeasureID") && !first->Find(u"scopeMeasureIDs"));
    const json::Object* t = first->Find(u"transformations")->AsArray()->At(0)->AsObject();
    // Find must return a node here: the null action is written as a null member, not left out.
    EXPECT_TRUE(t->Find(u"actionV1")->IsNull());
    EXPECT_TRUE(t->Find(u"filter")->AsObject()->Find(u"areaItemType"));
    EXPECT_FALSE(t->Find(u"filter")->AsObject()->Find(u"classIdentifier"));
    // The closing brace right after "to":"9" also proves that no _to member is written at the end
    // of the range.
    EXPECT_TRUE(text.contains(QStringLiteral(R"("ranges":[{"from":"1","to":"9"}])")));
    EXPECT_TRUE(text.contains(QStringLiteral(R"("type":"text")")));
}

TEST_F(MeasuresAndProposals, MissingHandlingRecordsAreSuppliedAndWritten) {
    // The second measure has the opposite of each supplied default in all four flags, so
    // overwriting an existing record would change a checked value.
    const auto measures = ReadMeasuresDocument(QStringLiteral(
        R"({"items":[{"id":"bare"},{"id":"set","areaItemClassHandling":{"allowAreaItems":false,"allowControls":true},)"
        R"("scopeHandling":{"allowExistingItems":false,"allowItemsFromMultipleMeasures":true}}]})"));
    // Reading alone leaves a missing record null; this separate call fills it. The supplied
    // records differ from newly constructed ones, whose flags are all false: allowAreaItems and
    // allowExistingItems become true.
    for (Measure* measure : measures->items) measure->SupplyDefaultHandling();

    const Measure* bare = measures->items[0];
    ASSERT_TRUE(bare->scopeHandling && bare->areaItemClassHandling);
    EXPECT_TRUE(bare->scopeHandling->allowExistingItems);
    EXPECT_FALSE(bare->scopeHandling->allowItemsFromMultipleMeasures);
    EXPECT_TRUE(bare->areaItemClassHandling->allowAreaItems);
    EXPECT_FALSE(bare->areaItemClassHandling->allowControls);
    const Measure* set = measures->items[1];
    EXPECT_FALSE(set->scopeHandling->allowExistingItems);
    EXPECT_TRUE(set->scopeHandling->allowItemsFromMultipleMeasures);
    EXPECT_FALSE(set->areaItemClassHandling->allowAreaItems);
    EXPECT_TRUE(set->areaItemClassHandling->allowControls);

    const QString text = WriteMeasuresDocument(measures.get());
    // Supplied records are written like stored ones, so saving after this call makes the defaults
    // part of the document. The match can only come from the first measure, as the second holds
    // the opposite flags.
    EXPECT_TRUE(text.contains(QStringLiteral(
        R"("areaItemClassHandling":{"allowAreaItems":true,"allowControls":false},)"
        R"("scopeHandling":{"allowExistingItems":true,"allowItemsFromMultipleMeasures":false})")));
}

TEST_F(MeasuresAndProposals, ProposalsDocumentReadsAndWritesBackUnchanged) {
    // The text is laid out just as the writer produces it, with no white space, keys in
    // declaration order and whole amounts as 10.0 and 50.0, because the last check compares it
    // character by character.
    const QString text = QStringLiteral(
        R"({"items":[{"id":"{0A5E1F6C-3C9B-4D5E-9F00-1A2B3C4D5E6F}","title":"Lighting \"A\"","assumptions":"5 years",)"
        R"("additionalCosts":[{"id":"c1","title":"Lift","cost":120.5,"marginPercent":10.0}],)"
        R"("additionalProposalIncentives":[{"id":"i1","title":"Bonus","comment":"","amount":50.0,"lockKeyAspects":true}],)"
        R"("selectedFundingSourceName":"Utility, Inc.","fundingSourceIncentivePercentage":12.5,)"
        R"("measureIDs":["m2","m1"],"classIdentifierFilter":"Lamp,Fixture","lastChanged":"2024-01-02T03:04:05.006Z",)"
        R"("lastChangedUserOID":"u1"}]})");
    const auto proposals = ReadProposalsDocument(text);
    ASSERT_EQ(proposals->items.Count(), 1);
    const Proposal* p = proposals->items[0];
    EXPECT_EQ(p->title, QStringLiteral("Lighting \"A\""));
    EXPECT_EQ(p->additionalCosts[0]->cost, 120.5);
    EXPECT_TRUE(p->additionalProposalIncentives[0]->lockKeyAspects);
    // The IDs are deliberately out of alphabetical order: the list must keep the order of the
    // document and not sort it.
    EXPECT_EQ(p->measureIDs.Items(), std::vector<QString>({QStringLiteral("m2"), QStringLiteral("m1")}));
    // The time stamp is held as text, so its milliseconds and the trailing Z survive unchanged.
    EXPECT_EQ(p->lastChanged, QStringLiteral("2024-01-02T03:04:05.006Z"));
    EXPECT_EQ(WriteProposalsDocument(proposals.get()), text);
}

TEST_F(MeasuresAndProposals, StoringSetsBothTextsThroughTheSetters) {
    FakeApplication app;
    // Declared after app, so it is destroyed first and does not outlive the object it was given.
    ApplicationScope scope(&app);
    TIBF_File file;
    // The later count depends on this starting point: going from no value to an empty text counts
    // as a change.
    ASSERT_FALSE(file.FileMeasures().HasValue());

    // Null documents are written as empty text, so both fields end up with a value that happens to
    // be empty.
    StoreProposalDocuments(&file, nullptr, nullptr);
    ASSERT_TRUE(file.FileMeasures().HasValue() && file.FileProposals().HasValue());
    EXPECT_EQ(file.FileMeasures().Value(), QString());
    EXPECT_EQ(file.FileProposals().Value(), QString());
    EXPECT_EQ(app.markCalls, 2);  // from no value to a value: both changes reported

    const auto measures = ReadMeasuresDocument(QStringLiteral(R"({"items":[{"id":"m"}]})"));
    // The stored empty text reads as an empty document, not as null, which is why the proposals
    // text becomes {"items":[]} below.
    const auto proposals = ReadProposalsDocument(file.FileProposals());
    StoreProposalDocuments(&file, measures.get(), proposals.get());
    EXPECT_EQ(file.FileMeasures().Value(), WriteMeasuresDocument(measures.get()));
    EXPECT_EQ(file.FileProposals().Value(), QStringLiteral("{\"items\":[]}"));
    // The count runs on from 2. Both texts differ from the empty ones stored before, so each
    // setter reports once more: 2 + 2 = 4.
    EXPECT_EQ(app.markCalls, 4);
    EXPECT_EQ(ReadMeasuresDocument(file.FileMeasures())->items[0]->id, QStringLiteral("m"));

    StoreProposalDocuments(nullptr, measures.get(), proposals.get());  // nothing to store into
}

// A measure owns its whole tree: destroying it gives back every byte the tree took.
TEST_F(MeasuresAndProposals, DestroyingAMeasureFreesItsTree) {
    const meta::ClassInfo* cls = json::RegisteredClass(typeid(Measure));
    const QString text = jsontest::RoundTrip(cls, 5).text;
    // These three checks guard the test itself. If the generated text did not reach the nested
    // lists and the expression operands, the byte comparison would pass without covering them.
    ASSERT_TRUE(text.contains(QStringLiteral("\"timeRecords\":[{")));
    ASSERT_TRUE(text.contains(QStringLiteral("\"controlTargets\":[{")));
    ASSERT_TRUE(text.contains(QStringLiteral("\"_operand1\":{")));
    // A first cycle warms up what stays allocated for good (caches of the layers).
    json::JsonToObject<Measure>(QStringView(text)).reset();
    // Parsed before the first reading of the heap, so the node tree is part of both readings and
    // cancels out.
    const std::unique_ptr<json::Node> value = json::Parse(text);
    const int64_t before = testsupport::HeapBytesInUse();
    // Reads from the parsed nodes rather than the text, which keeps parser allocations out of the
    // measured span.
    std::unique_ptr<Measure> measure = json::JsonToObject<Measure>(*value);
    ASSERT_EQ(measure->transformations.Count(), 2);
    ASSERT_TRUE(measure->transformations[0]->actionV1->targets[1]->timeRecords[1]);
    // Shows that the counter does register the tree; with a counter that stood still, the equality
    // below would prove nothing.
    EXPECT_GT(testsupport::HeapBytesInUse(), before);
    measure.reset();
    // The match is exact, without tolerance, so a single child left behind by a destructor fails
    // the test.
    EXPECT_EQ(testsupport::HeapBytesInUse(), before);
}

}  // namespace
