// Dynamic UI configuration, audit step state and energy reduction override
// documents (the dynamic visibility document is the model's).

#include "platform/json/JsonParser.h"
#include "documents/AuditStepState.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/EnergyReductionOverrideText.h"
#include "documents/DocumentsRegistration.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Fixes how three stored documents are read from text and written back: the UI configuration, the
// audit step state and the energy reduction overrides. Their FromJSONString or FromString treats
// certain exact texts as nothing stored and gives other text to the JSON layer, and the tests mark
// where that border runs for each document. They also separate text that does not parse
// (EJsonParseError) from text that parses but does not fit the class (EConversionError). Types are
// registered once for the suite, before any conversion.
class ScriptStateDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

// ---- dynamic UI configuration ----------------------------------------------------------------

TEST_F(ScriptStateDocuments, UIConfigurationDefaultsOnlyForNoStoredText) {
    // Both texts must yield an object with the preset values, not a null pointer; the ASSERT stops
    // before the flags are read through an empty one.
    for (const char* text : {"", "null"}) {
        const auto configuration = JSONDynamicUIConfiguration::FromJSONString(QString::fromLatin1(text));
        ASSERT_TRUE(configuration) << text;
        EXPECT_TRUE(configuration->isEnabledPhotoButton);
        // The Disabled and Enabled flags for the upload button are separate fields. The preset
        // turns on the first and leaves the second off, so neither can be derived from the other.
        EXPECT_TRUE(configuration->isFileUploadButtonDisabled);
        EXPECT_FALSE(configuration->isFileUploadButtonEnabled || configuration->isAdvancedRegionCollapsed ||
                     configuration->isShowExistingOnly || configuration->isHideAlreadyUsedItems ||
                     configuration->isBtnAddUtilityVisible || configuration->skipUpdateValueLists);
    }
    // Converted text gets no defaults.
    const auto fromObject = JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("{}"));
    // An empty object counts as stored text, so even the two flags that are preset to true stay
    // false.
    EXPECT_FALSE(fromObject->isEnabledPhotoButton || fromObject->isFileUploadButtonDisabled);
    // Comparing the written texts extends the check to every key: {} must give the same as a
    // plainly constructed configuration. The presets therefore come from FromJSONString and not
    // from the constructor.
    EXPECT_EQ(JSONDynamicUIConfiguration::ToJSONString(fromObject.get()),
              JSONDynamicUIConfiguration::ToJSONString(std::make_unique<JSONDynamicUIConfiguration>().get()));

    // The shortcut compares the text exactly. NULL and blanks reach the parser and fail there,
    // while " null" with its leading space parses to a null value and fails only on conversion to
    // an object.
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("NULL")), json::EJsonParseError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("  ")), json::EJsonParseError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral(" null")), json::EConversionError);
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("[]")), json::EConversionError);
    // A string is not converted to a boolean, so one wrong member rejects the whole text.
    EXPECT_THROW(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("{\"isShowExistingOnly\":\"yes\"}")),
                 json::EConversionError);
}

TEST_F(ScriptStateDocuments, UIConfigurationKeys) {
    // These keys are written before the screen keys. bSkipUpdateValueLists is the key of the field
    // skipUpdateValueLists; the other names carry no such prefix.
    const QStringList sync = {"skipGetPhotos", "skipGetUser", "skipGetDefinitions", "skipGetValueListItems",
                              "skipGetAreaItems", "skipGetPrograms", "skipGetFiles", "skipGetSpecificFile",
                              "skipUpdateAreaItems", "bSkipUpdateValueLists", "skipPostFiles", "skipPostCurrentFile",
                              "skipPostPhotos", "skipPostCurrentFilePhotos", "skipPostDownloadActivities",
                              "skipPostUploadActivities", "skipGetMissingLogos", "skipUpdateUser", "skipSendEmail"};
    // Not const, because the numbered e-mail keys and the closing group are appended below in
    // written order.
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
    // Gives SingleEmailBody_Line_1_Text to SingleEmailBody_Line_5_Text. Two separate loops keep
    // all Single keys ahead of the Multiple ones; one joint loop would interleave them and break
    // the order.
    for (int i = 1; i <= 5; ++i) screen << QStringLiteral("SingleEmailBody_Line_%1_Text").arg(i);
    for (int i = 1; i <= 5; ++i) screen << QStringLiteral("MultipleEmailBody_Line_%1_Text").arg(i);
    screen << QStringList{"isAddDeleteProposalHeaderHidden", "isAddItemBackButtonHidden", "isExistingItemCountButtonHidden",
                          "isAddItemAreaBurgerButtonHidden", "isAddItemAreaComboDisabled", "isHideAddItemSearch",
                          "isBtnAddUtilityVisible", "isEnabledPhotoButtonAreaItem"};
    // QStringList equality depends on position, so a key added to the class must be added here at
    // the same place.
    EXPECT_EQ(WrittenKeys("JSONDynamicUIConfiguration"), sync + screen);

    // Holds both the key and the bare field name with opposite values. The field ends up true, so
    // the later skipUpdateValueLists:false is not taken as its value.
    const auto configuration = JSONDynamicUIConfiguration::FromJSONString(
        QStringLiteral(R"({"bSkipUpdateValueLists":true,"skipUpdateValueLists":false,"syncGetFilesButtonText":"Files",)"
                       R"("MultipleEmailBody_Line_5_Text":"Regards","isBtnAddUtilityVisible":true})"));
    EXPECT_TRUE(configuration->skipUpdateValueLists);
    EXPECT_EQ(configuration->syncGetFilesButtonText, u"Files");
    EXPECT_EQ(configuration->MultipleEmailBody_Line_5_Text, u"Regards");
    EXPECT_TRUE(configuration->isBtnAddUtilityVisible);
    // The key is absent from this text, so the flag is false although the preset for missing text
    // is true.
    EXPECT_FALSE(configuration->isEnabledPhotoButton);
}

// ---- audit step state --------------------------------------------------------------------------

TEST_F(ScriptStateDocuments, AuditStepStateDefaultsForEmptyTextOnly) {
    const auto state = JSONAuditStepStateData::FromJSONString(QString());
    ASSERT_TRUE(state);
    // Writing the state shows all twelve values at once, including those that differ from false or
    // empty: three visibility flags, two button texts and three glyphs.
    EXPECT_EQ(JSONAuditStepStateData::ToJSONString(state.get()),
              QStringLiteral(R"({"isCompleted":false,"isEnabled":false,"isVisible":true,"isLeftButtonVisible":false,)"
                             R"("isRightButtonVisible":true,"isInfoButtonVisible":true,"leftButtonText":"",)"
                             R"("rightButtonText":"Open...","infoButtonText":"Info...","leftButtonGlyph":"H",)"
                             R"("rightButtonGlyph":"H","infoButtonGlyph":"q"})"));
    // "null" gives no state, where the UI configuration gives the defaults.
    EXPECT_EQ(JSONAuditStepStateData::FromJSONString(QStringLiteral("null")), nullptr);
    EXPECT_TRUE(JSONDynamicUIConfiguration::FromJSONString(QStringLiteral("null")));

    // Presets are not merged into stored text: isVisible and the right button's flag and text are
    // absent here and come out false and empty, not true and "Open...".
    const auto converted = JSONAuditStepStateData::FromJSONString(QStringLiteral(R"({"isCompleted":true})"));
    EXPECT_TRUE(converted->isCompleted);
    EXPECT_FALSE(converted->isVisible || converted->isRightButtonVisible);
    EXPECT_TRUE(converted->rightButtonText.isEmpty());
    EXPECT_THROW(JSONAuditStepStateData::FromJSONString(QStringLiteral("[true]")), json::EConversionError);
    EXPECT_THROW(JSONAuditStepStateData::FromJSONString(QStringLiteral("{")), json::EJsonParseError);
}

// ---- energy reduction overrides -------------------------------------------------------------------

TEST_F(ScriptStateDocuments, EnergyReductionOverrides) {
    for (const char* text : {"", "null"}) {
        const auto empty = TOverrideEnergyReductionSerDes::FromString(QString::fromLatin1(text));
        ASSERT_TRUE(empty) << text;
        // Reading no text and writing the result does not give the input back; it gives an object
        // with an empty list.
        EXPECT_EQ(TOverrideEnergyReductionSerDes::ToString(empty.get()), u"{\"overrides\":[]}");
    }
    // Written in the writer's own form, with no spaces and with 12.0 rather than 12, because the
    // check below compares the text character by character.
    const QString stored = QStringLiteral(R"({"overrides":[{"tag":"LIGHTING","value":0.35},{"tag":"HVAC","value":12.0}]})");
    const auto overrides = TOverrideEnergyReductionSerDes::FromString(stored);
    ASSERT_EQ(overrides->overrides.Count(), 2);
    EXPECT_EQ(overrides->overrides[0]->tag, u"LIGHTING");
    // Exact comparison works because the JSON number and the C++ literal are the same decimal and
    // round to the same double.
    EXPECT_EQ(overrides->overrides[0]->value, 0.35);
    EXPECT_EQ(TOverrideEnergyReductionSerDes::ToString(overrides.get()), stored);
    // As with the UI configuration, only the exact lower-case word is the shortcut: Null fails in
    // the parser, and null between spaces parses but is no object.
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral("Null")), json::EJsonParseError);
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral("[]")), json::EConversionError);
    EXPECT_THROW(TOverrideEnergyReductionSerDes::FromString(QStringLiteral(" null ")), json::EConversionError);
}

TEST_F(ScriptStateDocuments, EveryDocumentClassRoundTrips) {
    // The only check in this suite that names UJSONDynamicVisibility; the other three also have
    // tests of their own above.
    ExpectUnitsRoundTrip({u"UJSONDynamicVisibility.", u"UJSONDynamicUIConfiguration.", u"UJSONAuditStepStateData.",
                          u"OverrideEnergyReductionDTOs."});
}

}  // namespace
