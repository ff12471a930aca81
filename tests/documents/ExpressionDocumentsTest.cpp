// Expression trees, item and audit script documents, audit step data and global
// script properties.

#include "platform/json/JsonParser.h"
#include "documents/AuditStepState.h"
#include "documents/ExpressionDocuments.h"
#include "documents/DocumentsRegistration.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The types are registered once, before the first test of the suite, so the tests can read and
// write documents without doing it themselves.
class ExpressionDocuments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

// The tree says: if Watts > 40 then "high", else "low", with the result stored as "Level". The
// tests compare written text with this string character by character, so it has to stay without
// spaces, with its keys in the writer's order and with absent operands spelled as null.
const QString kTree = QStringLiteral(
    R"({"_operator":"?","_operand1":{"_type":"expression","_variable":"","_literal":"",)"
    R"("_expression":{"_operator":">","_operand1":{"_type":"variable","_variable":"Watts","_literal":"","_expression":null},)"
    R"("_operand2":{"_type":"literal","_variable":"","_literal":"40","_expression":null},"_operand3":null,)"
    R"("resultStoragePropertyName":""}},"_operand2":{"_type":"literal","_variable":"","_literal":"high","_expression":null},)"
    R"("_operand3":{"_type":"literal","_variable":"","_literal":"low","_expression":null},"resultStoragePropertyName":"Level"})");

TEST_F(ExpressionDocuments, ExpressionTreesKeepTheirUnderscoredKeys) {
    const auto tree = json::JsonToObject<Expression>(QStringView(kTree));
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->_operator, u"?");
    EXPECT_EQ(tree->resultStoragePropertyName, u"Level");
    // Stops the test before the lines below follow these pointers.
    ASSERT_TRUE(tree->_operand1 && tree->_operand1->_expression);
    EXPECT_EQ(tree->_operand1->_expression->_operand1->_variable, u"Watts");
    // A null in the text becomes an empty pointer, and the writer turns it back into null, which
    // the full comparison below depends on.
    EXPECT_FALSE(tree->_operand1->_expression->_operand3);
    EXPECT_EQ(tree->_operand3->_literal, u"low");
    EXPECT_EQ(json::ObjectToJsonString(tree.get()), kTree);

    // Keys without their underscore are not the members.
    const auto plain = json::JsonToObject<Expression>(QStringView(
        uR"({"operator":"+","operand1":{"type":"literal","literal":"1"},"resultStoragePropertyName":"R"})"));
    EXPECT_TRUE(plain->_operator.isEmpty());
    EXPECT_FALSE(plain->_operand1);
    EXPECT_EQ(plain->resultStoragePropertyName, u"R");
}

// Equal text alone would also hold for a copy that shares its nodes. The test therefore compares
// addresses at three depths (operand, nested expression, operand within that) and then changes the
// source.
TEST_F(ExpressionDocuments, CloneCopiesTheWholeTree) {
    EXPECT_EQ(Expression::Clone(nullptr), nullptr);
    EXPECT_EQ(Operand::Clone(nullptr), nullptr);

    const auto tree = json::JsonToObject<Expression>(QStringView(kTree));
    const auto copy = Expression::Clone(tree.get());
    EXPECT_EQ(json::ObjectToJsonString(copy.get()), kTree);
    EXPECT_NE(copy->_operand1.get(), tree->_operand1.get());
    EXPECT_NE(copy->_operand1->_expression.get(), tree->_operand1->_expression.get());
    EXPECT_NE(copy->_operand1->_expression->_operand2.get(), tree->_operand1->_expression->_operand2.get());
    EXPECT_FALSE(copy->_operand1->_expression->_operand3);

    // The copy does not depend on its source.
    tree->_operand1->_expression->_operand2->_literal = QStringLiteral("99");
    tree->_operand3.reset();
    EXPECT_EQ(json::ObjectToJsonString(copy.get()), kTree);

    // Cloning may start at an operand as well, and takes the expression nested below it along.
    const auto operand = Operand::Clone(copy->_operand1.get());
    EXPECT_EQ(json::ObjectToJsonString(operand.get()), json::ObjectToJsonString(copy->_operand1.get()));
}

// Each document through its own conversions.
TEST_F(ExpressionDocuments, StoredTextsOfEveryDocument) {
    // The reading function is a template argument because its name differs: GlobalProperties has
    // CreateFromString where the others have FromJSONString. The last argument is the text an
    // empty document is written as; its list is called "scripts" for the audit scripts and "items"
    // for the rest.
    const Codec codecs[] = {
        CodecOf<JSONProgramExpressions, &JSONProgramExpressions::FromJSONString>("program", R"({"items":[]})"),
        CodecOf<JSONAuditScripts, &JSONAuditScripts::FromJSONString>("audit scripts", R"({"scripts":[]})"),
        CodecOf<JSONAuditScriptDataArray, &JSONAuditScriptDataArray::FromJSONString>("audit data", R"({"items":[]})"),
        CodecOf<GlobalProperties, &GlobalProperties::CreateFromString>("global properties", R"({"items":[]})"),
    };
    for (const Codec& codec : codecs) {
        SCOPED_TRACE(codec.name);
        EXPECT_EQ(codec.readWrite(QString()), codec.emptyDocument);  // never none
        EXPECT_EQ(codec.readWrite(QStringLiteral("{}")), codec.emptyDocument);
        // Only the literal null means no document, and white space around it does not matter. An
        // empty text or an object without keys gives a document with an empty list.
        EXPECT_EQ(codec.readWrite(QStringLiteral("null")), std::nullopt);
        EXPECT_EQ(codec.readWrite(QStringLiteral(" null\r\n")), std::nullopt);
        // These are not JSON at all, so the parser rejects them. A single space is among them,
        // although the empty text is accepted, and so is "NULL", since the literal is
        // case-sensitive.
        for (const char* bad : {"NULL", " ", "{\"items\":[", "items"})
            EXPECT_THROW(codec.readWrite(QString::fromLatin1(bad)), json::EJsonParseError) << bad;
        // These parse, but have the wrong shape, and so fail one stage later with another
        // exception. The last one carries both list names, so that each of the four classes meets
        // a string where it expects its list.
        for (const char* bad : {"[]", "0", "{\"items\":\"x\",\"scripts\":\"x\"}"})
            EXPECT_THROW(codec.readWrite(QString::fromLatin1(bad)), json::EConversionError) << bad;
    }
}

TEST_F(ExpressionDocuments, ProgramScriptsAsTheServerSendsThem) {
    // From importBasicFileData to evaluateOnFTMonitorInspection the switches alternate between
    // true and false, so two neighbours exchanged in reading or writing would change the text.
    const QString text = QStringLiteral(
        R"({"items":[{"importBasicFileData":true,"importCompleteFileData":false,"isJSONResult":true,)"
        R"("isStoreResultInItem":false,"jsonResultPropertyName":"Result","evaluateOnAddToArea":true,)"
        R"("evaluateOnItemInfoButton":false,"evaluateOnItemInfoButtonText":"Check","evaluateOnItemInfoClose":true,)"
        R"("evaluateOnProposalCalculation":false,"evaluateOnItemInfoPropertyChange":true,"evaluateOnIsCompleteQuery":false,)"
        R"("evaluateOnBeforeItemDeleting":true,"evaluateOnItemInfoOpen":false,"evaluateOnFTSiteAssessmentData":true,)"
        R"("evaluateOnFTProposalData":false,"evaluateOnFTInstallationData":true,"evaluateOnFTVerificationData":false,)"
        R"("evaluateOnFTSiteAssessmentDataNoTransformations":true,"evaluateOnFTInstallationDataNoTransformations":false,)"
        R"("evaluateOnFTVerificationDataNoTransformations":true,"evaluateOnFTCallbackNoTransformations":false,)"
        R"("evaluateOnFTMonitorInspection":true,"classIdentifier":"Lamp","isExisting":true,)"
        R"("_expressions":[{"_operator":"+","_operand1":null,"_operand2":null,"_operand3":null,"resultStoragePropertyName":"A"}],)"
        R"("_scriptExpressions":[{"version":"1.2","script":"begin\n  Result := 1;\nend.","resultStoragePropertyName":"B"}]}]})");
    const auto doc = JSONProgramExpressions::FromJSONString(text);
    ASSERT_EQ(doc->items.Count(), 1);
    const Expressions* set = doc->items[0];
    EXPECT_EQ(set->classIdentifier, u"Lamp");
    EXPECT_EQ(set->_expressions[0]->resultStoragePropertyName, u"A");
    // In the raw literal above, \n is the two-character JSON escape; here it is a real line break.
    // Reading decodes it, and writing has to encode it again for the comparison below to hold.
    EXPECT_EQ(set->_scriptExpressions[0]->script, u"begin\n  Result := 1;\nend.");
    EXPECT_EQ(doc->ToJSONString(), text);

    // A single switch, evaluateOnFTProposalData, is true here, and the order is a number while the
    // version is a string.
    const QString audit = QStringLiteral(
        R"({"scripts":[{"version":"2","order":3,"evaluateOnFTSiteAssessmentData":false,"evaluateOnFTProposalData":true,)"
        R"("evaluateOnFTInstallationData":false,"evaluateOnFTVerificationData":false,)"
        R"("evaluateOnFTSiteAssessmentDataNoTransformations":false,"evaluateOnFTInstallationDataNoTransformations":false,)"
        R"("evaluateOnFTVerificationDataNoTransformations":false,"evaluateOnFTCallbackNoTransformations":false,)"
        R"("evaluateOnFTMonitorInspection":false,"script":"begin end.","title":"Walk through","scriptID":"S-1"}]})");
    const auto scripts = JSONAuditScripts::FromJSONString(audit);
    EXPECT_EQ(scripts->scripts[0]->order, 3);
    EXPECT_EQ(scripts->ToJSONString(), audit);
}

// Each switch admits exactly its file type; the consolidated and accepted types have none.
TEST_F(ExpressionDocuments, FileTypeSwitches) {
    using F = TEnumFileType;
    // Each switch is a pointer to member, so one loop can set them in turn. There are nine
    // switches for thirteen file types; the four left over are the three consolidated types and
    // the accepted proposal.
    const std::pair<bool Expressions::*, F> switches[] = {
        {&Expressions::evaluateOnFTSiteAssessmentData, F::SiteAssessmentData},
        {&Expressions::evaluateOnFTProposalData, F::ProposalData},
        {&Expressions::evaluateOnFTInstallationData, F::InstallationData},
        {&Expressions::evaluateOnFTVerificationData, F::VerificationData},
        {&Expressions::evaluateOnFTSiteAssessmentDataNoTransformations, F::SiteAssessmentDataNoTransformations},
        {&Expressions::evaluateOnFTInstallationDataNoTransformations, F::InstallationDataNoTransformations},
        {&Expressions::evaluateOnFTVerificationDataNoTransformations, F::VerificationDataNoTransformations},
        {&Expressions::evaluateOnFTCallbackNoTransformations, F::CallbackNoTransformations},
        {&Expressions::evaluateOnFTMonitorInspection, F::MonitorInspection},
    };
    // Written out by hand: a file type added to the enumeration is tested only once it is added
    // here as well.
    const F allTypes[] = {F::SiteAssessmentData, F::ConsolidatedSiteAssessmentData, F::ProposalData,
                          F::ConsolidatedProposalData, F::AcceptedProposalData, F::InstallationData,
                          F::ConsolidatedInstallationData, F::VerificationData, F::SiteAssessmentDataNoTransformations,
                          F::InstallationDataNoTransformations, F::VerificationDataNoTransformations,
                          F::CallbackNoTransformations, F::MonitorInspection};
    // A new set has its switches off and so applies to no file type.
    Expressions none;
    for (F type : allTypes) EXPECT_FALSE(none.AppliesToFileType(type)) << int(type);

    for (const auto& [member, admitted] : switches) {
        Expressions set;
        // Exactly one switch is on in each round, so a type admitted by the wrong switch shows up:
        // 9 switches times 13 types make 117 pairs, each asked of both classes.
        set.*member = true;
        // The audit step with the switch of the same key.
        const QString text = json::ObjectToJsonString(&set);
        const auto step = json::JsonToObject<AuditScriptExpression>(QStringView(text));
        for (F type : allTypes) {
            EXPECT_EQ(set.AppliesToFileType(type), type == admitted) << int(admitted) << " on " << int(type);
            EXPECT_EQ(step->AppliesToFileType(type), type == admitted) << int(admitted) << " on " << int(type);
        }
    }
}

// ---- audit step data ---------------------------------------------------------------------------

TEST_F(ExpressionDocuments, GetEnsuredDataAppendsADefaultStep) {
    const auto data = JSONAuditScriptDataArray::FromJSONString(QString());
    // The returned pointer is the entry in the list itself, not a copy, so what a caller changes
    // through it ends up in the document.
    JSONAuditScriptData* entry = data->GetEnsuredData(QStringLiteral("Step-1"), 4);
    ASSERT_EQ(data->items.Count(), 1);
    EXPECT_EQ(data->items[0], entry);
    // The order counts only when a step is created. Asking again with 9 finds the existing step
    // and leaves its 4 alone.
    EXPECT_EQ(data->GetEnsuredData(QStringLiteral("Step-1"), 9), entry);
    EXPECT_EQ(entry->order, 4);
    // The state part of the expected text is produced from an empty state document, so this
    // comparison follows that class when its members change. The three checks below pin the
    // defaults that matter.
    EXPECT_EQ(data->ToJSONString(),
              QStringLiteral(R"({"items":[{"order":4,"scriptID":"Step-1","detailText":"","html":"","stateData":)") +
                  JSONAuditStepStateData::ToJSONString(JSONAuditStepStateData::FromJSONString(QString()).get()) +
                  QStringLiteral("}]}"));
    EXPECT_TRUE(entry->stateData->isVisible);
    EXPECT_EQ(entry->stateData->rightButtonText, u"Open...");
    EXPECT_EQ(entry->stateData->infoButtonText, u"Info...");

    // Another letter case is another step.
    JSONAuditScriptData* other = data->GetEnsuredData(QStringLiteral("step-1"), 5);
    EXPECT_NE(other, entry);
    EXPECT_EQ(data->items.Count(), 2);
}

TEST_F(ExpressionDocuments, GetEnsuredDataOfStoredSteps) {
    // "A" occurs twice, and neither entry has a state; "B" has a state with only some of its keys.
    const auto data = JSONAuditScriptDataArray::FromJSONString(QStringLiteral(
        R"({"items":[{"order":1,"scriptID":"A","html":"<p>a</p>"},{"order":2,"scriptID":"B",)"
        R"("stateData":{"isCompleted":true,"rightButtonText":"Go"}},{"order":3,"scriptID":"A"}]})"));
    // A stored step without state gets one with everything false or empty.
    JSONAuditScriptData* a = data->GetEnsuredData(QStringLiteral("A"), 7);
    EXPECT_EQ(a, data->items[0]);
    EXPECT_EQ(a->order, 1);
    EXPECT_EQ(a->html, u"<p>a</p>");
    ASSERT_TRUE(a->stateData);
    // The filled-in state equals a plainly constructed one, not the one read from an empty text
    // that a new step gets with isVisible true and its button texts.
    EXPECT_EQ(JSONAuditStepStateData::ToJSONString(a->stateData.get()),
              JSONAuditStepStateData::ToJSONString(std::make_unique<JSONAuditStepStateData>().get()));
    // A stored state is kept as it is.
    JSONAuditScriptData* b = data->GetEnsuredData(QStringLiteral("B"), 7);
    EXPECT_TRUE(b->stateData->isCompleted);
    EXPECT_EQ(b->stateData->rightButtonText, u"Go");
    // Defaults of a new step are not merged into a stored state: isVisible is absent from the text
    // and stays false.
    EXPECT_FALSE(b->stateData->isVisible);
    EXPECT_EQ(data->items.Count(), 3);
    // The search ends at the first "A", so the second one is neither returned nor given a state.
    EXPECT_FALSE(data->items[2]->stateData);
}

// ---- global script properties --------------------------------------------------------------------

TEST_F(ExpressionDocuments, FindGlobalPropertyIgnoresCase) {
    // Two names differ only in case, so the order of the list decides between them.
    const auto properties = GlobalProperties::CreateFromString(QStringLiteral(
        R"({"items":[{"name":"color","value":"red"},{"name":"Color","value":"blue"},{"name":"Size","value":"L"}]})"));
    // A null value marks a name that must not be found; the empty name is one of them.
    const std::pair<const char*, const char*> cases[] = {
        {"COLOR", "red"}, {"color", "red"}, {"size", "L"}, {"SIZE", "L"}, {"colour", nullptr}, {"", nullptr}};
    for (const auto& [name, value] : cases) {
        const GlobalProperty* found = properties->FindGlobalProperty(QString::fromLatin1(name));
        if (!value) {
            EXPECT_EQ(found, nullptr) << name;
            continue;
        }
        ASSERT_TRUE(found) << name;
        EXPECT_EQ(found->value, QString::fromLatin1(value)) << name;
    }
    // Even an exact match further down does not win: "Color" gives items[0], named "color", and
    // not items[1]. As the address shows, the result points into the list.
    EXPECT_EQ(properties->FindGlobalProperty(QStringLiteral("Color")), properties->items[0]);
}

// The classes are chosen by their unit and not listed one by one, which is why classes of other
// tests come along.
TEST_F(ExpressionDocuments, EveryDocumentClassRoundTrips) {
    // The unit is shared with the measures and proposal classes; all of them are covered.
    ExpectUnitsRoundTrip({u"ProposalDTOs."});
}

}  // namespace
