// Dynamic visibility, dynamic UI configuration, audit step state and energy
// reduction override documents; the visibility converter of the entities.

#include "model/PortalKF.BuildingFoundation.Info.h"
#include "model/PortalKF.BuildingFoundation.h"
#include "platform/json/JsonParser.h"
#include "serialization/DynamicVisibilitiesConverter.h"
#include "serialization/OverrideEnergyReductionSerDes.h"
#include "serialization/SerializationRegistration.h"
#include "serialization/UJSONAuditStepStateData.h"
#include "serialization/UJSONDynamicUIConfiguration.h"
#include "serialization/UJSONDynamicVisibility.h"
#include "tests/serialization/ModelDocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ScriptStateDocuments : public ::testing::Test {
protected:
    // Static, so gtest runs it once before the first test of the suite; the conversions below rely
    // on the registered types.
    static void SetUpTestSuite() { RegisterSerializationTypes(); }
};

// ---- dynamic visibility ------------------------------------------------------------------

TEST_F(ScriptStateDocuments, VisibilityOfPropertiesWithoutEntries) {
    JSONDynamicVisibilities doc;
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("Watts")));
    // Colour 0 stands for no colour, so neither getter can tell a missing entry from one holding
    // the defaults; HasItem can.
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("Watts")), 0u);
    EXPECT_FALSE(doc.HasItem(QStringLiteral("Watts")));

    // A colour alone keeps the field visible.
    doc.AddOrModifyColor(QStringLiteral("Watts"), 0xFFFF0000u);
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("Watts")));
    // Set as "Watts" and read as "WATTS": both calls lower the name to "watts" before looking.
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("WATTS")), 0xFFFF0000u);
    // Visibility alone sets no colour.
    doc.AddOrModify(QStringLiteral("Count"), false);
    EXPECT_EQ(doc.GetBackgroundColor(QStringLiteral("Count")), 0u);
    EXPECT_FALSE(doc.IsVisible(QStringLiteral("Count")));
    // Entries are written in the order they were added. The colour goes out as an unsigned number:
    // 0xFFFF0000 is 4294901760, where a signed 32-bit value would show as -65536.
    EXPECT_EQ(json::ObjectToJsonString(&doc),
              QStringLiteral(R"({"items":[{"mappedPropertyName":"watts","isVisible":true,"backgroundColor":4294901760},)"
                             R"({"mappedPropertyName":"count","isVisible":false,"backgroundColor":0}]})"));
}

TEST_F(ScriptStateDocuments, VisibilityNamesCompareInLowerCase) {
    JSONDynamicVisibilities doc;
    doc.AddOrModify(QStringLiteral("LampWatts"), false);
    EXPECT_FALSE(doc.IsVisible(QStringLiteral("LAMPWATTS")));
    EXPECT_TRUE(doc.HasItem(QStringLiteral("lampwatts")));
    ASSERT_EQ(doc.items.Count(), 1);
    // The lowered name is what gets stored, so the original casing is lost in the written document
    // as well.
    EXPECT_EQ(doc.items[0]->mappedPropertyName, u"lampwatts");
    // "lampWATTS" lowers to the name already stored, so this call and the colour call below change
    // the one entry instead of adding to it, and the count stays 1.
    doc.AddOrModify(QStringLiteral("lampWATTS"), true);
    doc.AddOrModifyColor(QStringLiteral("LampWatts"), 7);
    EXPECT_EQ(doc.items.Count(), 1);
    EXPECT_TRUE(doc.IsVisible(QStringLiteral("LampWatts")));

    // Stored names are compared as stored: an upper-case stored name is not found.
    const auto stored = json::JsonToObject<JSONDynamicVisibilities>(QStringView(
        uR"({"items":[{"mappedPropertyName":"Watts","isVisible":false}]})"));
    // Only the name asked for is lowered. "watts" does not match the stored "Watts", so the field
    // counts as having no entry and is visible in spite of the stored false.
    EXPECT_TRUE(stored->IsVisible(QStringLiteral("Watts")));
    EXPECT_FALSE(stored->HasItem(QStringLiteral("Watts")));
}

// Reading takes the first entry of a name, changing the last.
TEST_F(ScriptStateDocuments, DuplicateVisibilityEntries) {
    const auto doc = json::JsonToObject<JSONDynamicVisibilities>(QStringView(
        uR"({"items":[{"mappedPropertyName":"w","isVisible":false,"backgroundColor":1},)"
        uR"({"mappedPropertyName":"w","isVisible":true,"backgroundColor":2}]})"));
    // Entry 0 says hidden with colour 1, entry 1 says visible with colour 2; the answers come from
    // entry 0.
    EXPECT_FALSE(doc->IsVisible(QStringLiteral("W")));
    EXPECT_EQ(doc->GetBackgroundColor(QStringLiteral("w")), 1u);
    // Entry 1 goes from true to false and from colour 2 to 3, while entry 0 keeps colour 1. The
    // duplicates are not merged, so a reader still gets the values of entry 0 after the change.
    doc->AddOrModify(QStringLiteral("w"), false);
    doc->AddOrModifyColor(QStringLiteral("w"), 3);
    EXPECT_EQ(doc->items.Count(), 2);
    EXPECT_FALSE(doc->items[1]->isVisible);
    EXPECT_EQ(doc->items[1]->backgroundColor, 3u);
    EXPECT_EQ(doc->items[0]->backgroundColor, 1u);
}

// The entities read and write their DynamicVisibility columns through the converter.
TEST_F(ScriptStateDocuments, EntitiesConvertThroughTheInstalledConverter) {
    // Has to come before the first GetDynamicVisibilities, as the entities do their conversion
    // through what is installed here.
    InstallDynamicVisibilitiesConverter();
    TIBF_AreaItem item;
    TIBF_ClientInfo client;
    for (TBOBaseObject* object : std::initializer_list<TBOBaseObject*>{&item, &client}) {
        // Each call makes a new document that the caller must free. An entity with nothing stored
        // gives an empty document, not null, so the result can be used at once.
        std::unique_ptr<JSONDynamicVisibilities> empty(object->GetDynamicVisibilities());
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->items.IsEmpty());

        empty->AddOrModify(QStringLiteral("Watts"), false);
        // The entity keeps the document as text, so the test still owns the object, and later
        // changes to it would not reach the entity without another Set.
        object->SetDynamicVisibilities(empty.get());
        std::unique_ptr<JSONDynamicVisibilities> read(object->GetDynamicVisibilities());
        EXPECT_FALSE(read->IsVisible(QStringLiteral("watts")));
        // Compared as text, which covers names, flags, colours and their order in one go.
        EXPECT_EQ(json::ObjectToJsonString(read.get()), json::ObjectToJsonString(empty.get()));
    }
    EXPECT_EQ(item.DynamicVisibility().Value(),
              QStringLiteral(R"({"items":[{"mappedPropertyName":"watts","isVisible":false,"backgroundColor":0}]})"));

    // The text "null" gives an empty document; other text must be a document.
    item.SetDynamicVisibility(QStringLiteral("null"));
    std::unique_ptr<JSONDynamicVisibilities> fromNull(item.GetDynamicVisibilities());
    ASSERT_TRUE(fromNull);
    EXPECT_TRUE(fromNull->items.IsEmpty());
    // Cut off in the middle, this is no JSON at all and fails in the parser. The "[]" further down
    // parses well but is an array where an object is needed, so it fails one step later with the
    // other exception.
    item.SetDynamicVisibility(QStringLiteral("{\"items\":"));
    // The unique_ptr takes over the result should the call return instead of throwing, so a
    // failing test does not leak it.
    EXPECT_THROW(std::unique_ptr<JSONDynamicVisibilities>(item.GetDynamicVisibilities()), json::EJsonParseError);
    item.SetDynamicVisibility(QStringLiteral("[]"));
    EXPECT_THROW(std::unique_ptr<JSONDynamicVisibilities>(item.GetDynamicVisibilities()), json::EConversionError);
}

// ---- dynamic UI configuration ----------------------------------------------------------------

TEST_F(ScriptStateDocuments, UIConfigurationDefaultsOnlyForNoStoredText) {
    // Both texts stand for nothing stored and skip the conversion; the streamed `text` says which
    // of the two failed.
    for (const char* text : {"", "null"}) {
        const auto configuration = JSONDynamicUIConfiguration::FromJSONString(QString::fromLatin1(text));
        ASSERT_TRUE(configuration) << text;
        EXPECT_TRUE(configuration->isEnabledPhotoButton);
        EXPECT_TRUE(configuration->isFileUploadButtonDisabled);
        EXPECT_FALSE(configuration->isFileUploadButtonEnabled || configuration->isAdvancedRegionCollapsed ||
                     configuration->isShowExistingOnly || configuration->isHideAlreadyUsedItems ||
                     configuration->isBtnAddUtilityVisible || configuration->skipUpdateValueLists);
    }
    // Converted text gets no defaults.
    const auto fromObject = JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("{}"));
    // Both flags were true for "" and "null". With "{}" they are false, as in a newly constructed
    // object, so the defaults come from FromJSONString and not from the constructor.
    EXPECT_FALSE(fromObject->isEnabledPhotoButton || fromObject->isFileUploadButtonDisabled);
    EXPECT_EQ(JSONDynamicUIConfiguration::ToJSONString(fromObject.get()),
              JSONDynamicUIConfiguration::ToJSONString(std::make_unique<JSONDynamicUIConfiguration>().get()));

    // The text is compared exactly, without trimming or folding case. "NULL" is not a JSON literal
    // and two blanks hold no value, so both fail in the parser; " null" parses to a JSON null,
    // which is not an object, and fails in the conversion.
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("NULL")), json::EJsonParseError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("  ")), json::EJsonParseError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral(" null")), json::EConversionError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("[]")), json::EConversionError);
    // A string is not turned into a boolean: a wrong type throws rather than leaving the field
    // false.
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("{\"isShowExistingOnly\":\"yes\"}")),
                 json::EConversionError);
}

TEST_F(ScriptStateDocuments, UIConfigurationKeys) {
    // The lists are compared in order, so a new key belongs at the place where it is written, not
    // just anywhere in the list. "bSkipUpdateValueLists" is the key of the member
    // skipUpdateValueLists.
    const QStringList sync = {"skipGetPhotos", "skipGetUser", "skipGetDefinitions", "skipGetValueListItems",
                              "skipGetAreaItems", "skipGetPrograms", "skipGetFiles", "skipGetSpecificFile",
                              "skipUpdateAreaItems", "bSkipUpdateValueLists", "skipPostFiles", "skipPostCurrentFile",
                              "skipPostPhotos", "skipPostCurrentFilePhotos", "skipPostDownloadActivities",
                              "skipPostUploadActivities", "skipGetMissingLogos", "skipUpdateUser", "skipSendEmail"};
    QStringList screen = {
        "isFileUploadButtonEnabled", "isNotesAndMeasuresDisabled", "isMarkAsDoneHidden", "isBuildingInfoDisabled",
        "isClientInfoDisabled", "isAssessmentDateDisabled", "isProposalsDisabled", "isReadNotesDisabled",
        "isDirectionsDisabled", "isAllocationListDisabled", "isProgramListDisabled", "isClientAddressDisabled",
        "isAddToDoButtonEnabled", "isDrawingsDisabled", "isDrawingsEnabled", "isProjectInfoButtonEnabled",
        "isFileUploadButtonDisabled", "isFileDoneButtonDisabled", "isFileDoneButtonHidden", "isEnabledPhotoButton",
        "isAdvancedRegionCollapsed", "isShowExistingOnly", "isHideAlreadyUsedItems",
        "isAddAreaNameToAreaItemNameDisabled", "isAddItemRecommendButtonDisabled", "isMenuItemRecommendedInfoHidden",
        "isMenuItemRecommendedChangeOperatingScheduleHidden", "isMenuItemRecommendedRemoveHidden",
        "isItemInfoRecommendButtonDisabled", "recommendationMeasureButtonText",
        "isItemInfoAdditionalRecommendationButtonDisabled", "additionalMeasureButtonText", "showSyncGetPhotosButton",
        "syncGetPhotosButtonText", "showSyncFilesButton", "syncGetFilesButtonText", "isAddItemCountButtonBypassed",
        "isProposalEditUtilitiesHidden", "isProposalCostSavingTabHidden", "isProposalItemTabSimple",
        "isProposalOtherTabHidden", "isProposalItemCostTabHidden", "proposalCostSavingTabText", "proposalOtherTabText",
        "proposalItemCostTabText"};
    // Gives SingleEmailBody_Line_1_Text to SingleEmailBody_Line_5_Text, then the same five for
    // MultipleEmailBody; the two groups are written one after the other, not in pairs.
    for (int i = 1; i <= 5; ++i) screen << QStringLiteral("SingleEmailBody_Line_%1_Text").arg(i);
    for (int i = 1; i <= 5; ++i) screen << QStringLiteral("MultipleEmailBody_Line_%1_Text").arg(i);
    screen << QStringList{"isAddDeleteProposalHeaderHidden", "isAddItemBackButtonHidden", "isExistingItemCountButtonHidden",
                          "isAddItemAreaBurgerButtonHidden", "isAddItemAreaComboDisabled", "isHideAddItemSearch",
                          "isBtnAddUtilityVisible", "isEnabledPhotoButtonAreaItem"};
    EXPECT_EQ(WrittenKeys("JSONDynamicUIConfiguration"), sync + screen);

    const auto configuration = JSONDynamicUIConfiguration::FromJSONString(
        QStringLiteral(R"({"bSkipUpdateValueLists":true,"skipUpdateValueLists":false,"syncGetFilesButtonText":"Files",)"
                       R"("MultipleEmailBody_Line_5_Text":"Regards","isBtnAddUtilityVisible":true})"));
    // The text holds the key with the leading b as true and, after it, the bare member name as
    // false. The result is true, so the bare name is passed over without an error.
    EXPECT_TRUE(configuration->skipUpdateValueLists);
    EXPECT_EQ(configuration->syncGetFilesButtonText, u"Files");
    EXPECT_EQ(configuration->MultipleEmailBody_Line_5_Text, u"Regards");
    EXPECT_TRUE(configuration->isBtnAddUtilityVisible);
    // Missing from the text, so false: a document with some keys is not filled up with the
    // defaults for the others.
    EXPECT_FALSE(configuration->isEnabledPhotoButton);
}

// ---- audit step state --------------------------------------------------------------------------

TEST_F(ScriptStateDocuments, AuditStepStateDefaultsForEmptyTextOnly) {
    // A null QString counts as empty text here and gets the defaults.
    const auto state = JSONAuditStepStateData::FromJSONString(QString());
    ASSERT_TRUE(state);
    // Pins each default along with the key order, so a changed default or a moved field shows up
    // here.
    EXPECT_EQ(JSONAuditStepStateData::ToJSONString(state.get()),
              QStringLiteral(R"({"isCompleted":false,"isEnabled":false,"isVisible":true,"isLeftButtonVisible":false,)"
                             R"("isRightButtonVisible":true,"isInfoButtonVisible":true,"leftButtonText":"",)"
                             R"("rightButtonText":"Open...","infoButtonText":"Info...","leftButtonGlyph":"H",)"
                             R"("rightButtonGlyph":"H","infoButtonGlyph":"q"})"));
    // "null" gives no state, where the UI configuration gives the defaults.
    EXPECT_EQ(JSONAuditStepStateData::FromJSONString(QStringLiteral("null")), nullptr);
    // The result of the state reader has to be checked for null before use, even when no exception
    // was thrown.
    EXPECT_TRUE(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("null")));

    const auto converted = JSONAuditStepStateData::FromJSONString(QStringLiteral(R"({"isCompleted":true})"));
    EXPECT_TRUE(converted->isCompleted);
    // Both are true in the defaults above but false here, and the button text is empty instead of
    // "Open...". A stored state therefore has to carry each value that should differ from false or
    // empty.
    EXPECT_FALSE(converted->isVisible || converted->isRightButtonVisible);
    EXPECT_TRUE(converted->rightButtonText.isEmpty());
    // Well-formed, but an array instead of an object, hence the conversion error; the lone brace
    // below does not get past the parser.
    EXPECT_THROW(JSONAuditStepStateData::FromJSONString(QStringLiteral("[true]")), json::EConversionError);
    EXPECT_THROW(JSONAuditStepStateData::FromJSONString(QStringLiteral("{")), json::EJsonParseError);
}

// ---- energy reduction overrides -------------------------------------------------------------------

TEST_F(ScriptStateDocuments, EnergyReductionOverrides) {
    for (const char* text : {"", "null"}) {
        const auto empty = TOverrideEnergyReductionSerDes::FromString(QString::fromLatin1(text));
        ASSERT_TRUE(empty) << text;
        // Empty text does not come back as empty text: once read and written it is a document with
        // an empty list.
        EXPECT_EQ(TOverrideEnergyReductionSerDes::ToString(empty.get()), u"{\"overrides\":[]}");
    }
    const QString stored = QStringLiteral(R"({"overrides":[{"tag":"LIGHTING","value":0.35},{"tag":"HVAC","value":12.0}]})");
    const auto overrides = TOverrideEnergyReductionSerDes::FromString(stored);
    ASSERT_EQ(overrides->overrides.Count(), 2);
    EXPECT_EQ(overrides->overrides[0]->tag, u"LIGHTING");
    // Exact comparison of doubles works because the text and the literal both become the double
    // nearest to 0.35.
    EXPECT_EQ(overrides->overrides[0]->value, 0.35);
    // Compared character by character, so the whole number must be written as 12.0; a writer that
    // shortened it to 12 would fail here.
    EXPECT_EQ(TOverrideEnergyReductionSerDes::ToString(overrides.get()), stored);
    // Same rule as for the UI configuration: only the exact text "null" is taken as nothing
    // stored. "Null" fails in the parser, while " null " with its blanks parses to a JSON null and
    // fails in the conversion.
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral("Null")), json::EJsonParseError);
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral("[]")), json::EConversionError);
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral(" null ")), json::EConversionError);
}

// The tests above pin chosen values; this one hands whole units by name to the shared round-trip
// check, so a new unit of such documents has to be added to the list to be covered.
TEST_F(ScriptStateDocuments, EveryDocumentClassRoundTrips) {
    ExpectUnitsRoundTrip({u"UJSONDynamicVisibility.", u"UJSONDynamicUIConfiguration.", u"UJSONAuditStepStateData.",
                          u"OverrideEnergyReductionDTOs."});
}

}  // namespace
