// The program model, the user profile, program logos and lookup tables.

#include "platform/json/Json.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "documents/ExpressionDocuments.h"
#include "documents/ProgramLogos.h"
#include "documents/ProgramLookupTables.h"
#include "documents/ProgramModel.h"
#include "documents/DocumentsRegistration.h"
#include "documents/UserModel.h"
#include "tests/platform/json/support/JsonModelRoundTrip.h"
#include "tests/documents/support/DocumentTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Pins down the JSON of the program model and its neighbours from both sides: the keys each class
// writes, and the fields a server text fills in. Reading goes from literal text to an owned object
// tree whose fields are checked one by one; written results are checked as key lists, as text or
// by comparing two trees. The types must be registered before any of this runs.
class ProgramModel : public ::testing::Test {
protected:
    // Runs once for the suite. The key check and the round trip find classes by textual names, so
    // the registration has to be done by then.
    static void SetUpTestSuite() { RegisterDocumentsTypes(); }
};

// The keys as the server spells them, capitals included, in declaration order.
TEST_F(ProgramModel, KeysAsTheServerSpellsThem) {
    // The expected list is put together in pieces because the numbered expression keys sit in the
    // middle of it, and the comparison covers order as well as spelling.
    QStringList program = {"title", "description", "permissions", "valueListValues", "valueListOverrideManualEntries",
                           "measures", "isMultiFamily", "fundingSources", "reports", "classIdentifiers",
                           "signableDocuments", "useFundingSourceFilteringForExistingItems", "IsMultiInstallerMode",
                           "UsesRecommendations", "AllowedActionList", "ProgramOptions", "EnergySavingParameters",
                           "BuildingInfoClassIDForNewFiles"};
    // Adds the five keys ending in 1 to 5 between the building class ID and the client class ID.
    // The numbering starts at 1, not 0.
    for (int i = 1; i <= 5; ++i) program << QStringLiteral("SExpressionsBuildingInfoForNewFiles%1").arg(i);
    program << "ClientInfoClassIDForNewFiles";
    for (int i = 1; i <= 5; ++i) program << QStringLiteral("SExpressionsClientInfoForNewFiles%1").arg(i);
    program << QStringList{"FilterColumn", "TaxInstallation", "TaxMaterial", "TaxInstallationExpression",
                           "TaxMaterialExpression", "BuildingInfoFlags", "ProgramLookupTables",
                           "IsHideOperatingScheduleFunctionality", "Logos", "AuditScriptItems", "ClientInfoScripts",
                           "BuildingInfoScripts", "AreaItemScripts", "ProjectInfoScripts"};
    // Casing is mixed even within one class, such as ValueListTypeName next to value, so keys
    // can't be derived by a naming rule. The funding classes resemble those of the proposal
    // documents but are not interchangeable: this FundingSource has an id and no
    // defaultIncentivePercentage, and the cost class places measurePriority and BudgetTypeID
    // before measureClassification.
    const std::pair<const char*, QStringList> cases[] = {
        {"TKVEModel_Program", program},
        {"TKVEModel_ProgramPermissions", {"moduleNames", "areaItemTypes", "areaItemProperties"}},
        {"TKVEModel_ProgramAreaItemProperty", {"typeName", "propertyName", "validator"}},
        {"AreaItemPropertyValidator", {"validateOnExisting", "validateOnRecommended", "validator"}},
        {"TKVEModel_ValueListValues", {"items"}},
        {"TKVEModel_ValueListValue", {"ValueListTypeName", "Values"}},
        {"TKVEModel_ValueListOverrideManualEntries", {"items"}},
        {"TKVEModel_ValueListOverrideManualEntry", {"ValueListTypeName", "value"}},
        {"TKVEModel_TFundingSources", {"fundingSources"}},
        {"TKVEModel_FundingSource", {"id", "name", "costItems"}},
        {"TKVEModel_FundingSourceCost",
         {"id", "catalogItemID", "productCode", "materialPrice", "materialTaxPercentage", "installationPrice",
          "installationTaxPercentage", "measureCode", "measureTypeCode", "subProgramCode", "measureReportGroup",
          "measureMaxPrice", "measureMaxCost", "measureMaxCostUnit", "measureMaxCostUnitQty", "measurePriority",
          "BudgetTypeID", "measureClassification", "measureReimbursementCode", "measureUtilityRebate",
          "measurePreCondition", "measurePostCondition", "measureDeemedSavingsValue", "measureDeemedSavingsUnits",
          "incentive", "applicability"}},
        {"TKVEModel_ProgramReports", {"reports"}},
        {"TKVEModel_ProgramReport", {"id", "title", "content"}},
        {"TKVEModel_ClassIdentifiers", {"items"}},
        {"TKVEModel_ProgramOptions", {"items"}},
        {"TKVEModel_SignableDocuments", {"documents"}},
        {"TKVEModel_SignableDocument", {"id", "title", "docType", "content", "isRequired"}},
        {"JSONProgramLogos", {"items"}},
        {"JSONProgramLogo", {"utilityName", "logoFilename"}},
        {"JSONProgramLookupTables", {"simpleTables", "dualTables"}},
        {"JSONProgramLookupTableSimple", {"name", "items"}},
        {"JSONProgramLookupTableSimpleItem", {"key", "value"}},
        {"JSONProgramLookupTableDual", {"name", "items"}},
        {"JSONProgramLookupTableDualItem", {"keyPrimary", "keySecondary", "value"}},
        {"TKVEModel_User",
         {"userName", "fullName", "address", "zip", "email", "phone1", "phone2", "fax", "organization", "city", "state",
          "organizationID", "role", "appContainer", "ExternalSystemUserID", "ExternalSystemUserPWD", "id"}},
    };
    // The class name is added to the message because the key lists alone would not tell which row
    // failed.
    for (const auto& [name, keys] : cases) EXPECT_EQ(WrittenKeys(name), keys) << name;
}

TEST_F(ProgramModel, ReadsAProgramAsTheServerSendsIt) {
    // A server text with line breaks and indentation, leaving out many members. The last two
    // members repeat known names in a different case, placed after the real ones so that a reader
    // ignoring case would overwrite the correct values.
    const QString text = QStringLiteral(R"({
        "title": "Home Energy 2024", "description": "Residential",
        "permissions": {"moduleNames": ["Proposals"], "areaItemTypes": ["Lamp"],
            "areaItemProperties": [
                {"typeName": "Lamp", "propertyName": "Watts",
                 "validator": {"validateOnExisting": true, "validateOnRecommended": false,
                     "validator": {"_operator": ">", "_operand1": {"_type": "variable", "_variable": "Watts"},
                                   "_operand2": {"_type": "literal", "_literal": "0"}}}},
                {"typeName": "Lamp", "propertyName": "Count"}]},
        "valueListValues": {"items": [{"ValueListTypeName": "Colors", "Values": ["Red", "Blue"]}]},
        "valueListOverrideManualEntries": {"items": [{"ValueListTypeName": "Colors", "value": true}]},
        "isMultiFamily": true,
        "fundingSources": {"fundingSources": [{"id": "f1", "name": "Utility", "costItems": [
            {"id": "c1", "materialPrice": 12.5, "materialTaxPercentage": "7.5", "BudgetTypeID": "B-1",
             "measurePriority": true, "incentive": {"_operator": "*"}}]}]},
        "reports": {"reports": [{"id": "r1", "title": "Summary", "content": "<h1>{{title}}</h1>"}]},
        "classIdentifiers": {"items": ["Lamp", "Boiler"]},
        "signableDocuments": {"documents": [{"id": "d1", "title": "Consent", "docType": "pdf", "isRequired": true}]},
        "IsMultiInstallerMode": true, "UsesRecommendations": true, "AllowedActionList": "a;b",
        "ProgramOptions": {"items": ["opt"]}, "SExpressionsClientInfoForNewFiles3": "{}",
        "FilterColumn": "ClientInfo.Zip", "TaxInstallation": 0.0625, "TaxMaterial": 7,
        "ProgramLookupTables": "{\"simpleTables\":[]}", "IsHideOperatingScheduleFunctionality": true,
        "Logos": {"items": [{"utilityName": "Power Co", "logoFilename": "power.png"}]},
        "AuditScriptItems": {"scripts": [{"order": 2, "scriptID": "s1", "title": "Walk"}]},
        "AreaItemScripts": {"items": [{"classIdentifier": "Lamp", "_scriptExpressions": [{"version": "3", "script": "begin end."}]}]},
        "isMultiInstallerMode": false, "filterColumn": "ignored: keys are exact"
    })");
    const auto program = json::JsonToObject<TKVEModel_Program>(QStringView(text));
    ASSERT_TRUE(program);
    EXPECT_EQ(program->title, u"Home Energy 2024");
    ASSERT_TRUE(program->permissions);
    ASSERT_EQ(program->permissions->areaItemProperties.Count(), 2);
    const TKVEModel_ProgramAreaItemProperty* watts = program->permissions->areaItemProperties[0];
    // Two levels share the name validator: the outer object holds the two flags, the inner one is
    // the expression tree. Both are checked before the lines below go through them.
    ASSERT_TRUE(watts->validator && watts->validator->validator);
    EXPECT_TRUE(watts->validator->validateOnExisting);
    EXPECT_EQ(watts->validator->validator->_operator, u">");
    // The literal operand is kept as the text "0", not as a number.
    EXPECT_EQ(watts->validator->validator->_operand2->_literal, u"0");
    // The second property was sent without a validator, so its pointer is null and code walking
    // this list has to allow for that.
    EXPECT_FALSE(program->permissions->areaItemProperties[1]->validator);
    EXPECT_EQ(program->valueListValues->items[0]->ValueListTypeName, u"Colors");
    EXPECT_EQ(program->valueListValues->items[0]->Values.Items(), std::vector<QString>({"Red", "Blue"}));
    EXPECT_TRUE(program->valueListOverrideManualEntries->items[0]->value);
    const TKVEModel_FundingSourceCost* cost = program->fundingSources->fundingSources[0]->costItems[0];
    EXPECT_EQ(cost->materialPrice, 12.5);
    // The tax percentage is a text field here, though the price beside it is a number. The cost
    // class of the proposal documents holds the same percentage as a number, so copying between
    // them needs a conversion.
    EXPECT_EQ(cost->materialTaxPercentage, u"7.5");
    EXPECT_EQ(cost->BudgetTypeID, u"B-1");
    EXPECT_TRUE(cost->measurePriority);
    // An expression with nothing but an operator is accepted; the reader does not ask for
    // operands.
    EXPECT_EQ(cost->incentive->_operator, u"*");
    EXPECT_FALSE(cost->applicability);
    EXPECT_EQ(program->reports->reports[0]->content, u"<h1>{{title}}</h1>");
    EXPECT_EQ(program->classIdentifiers->items.Count(), 2);
    EXPECT_TRUE(program->signableDocuments->documents[0]->isRequired);
    // Stays true although isMultiInstallerMode, with a small first letter, follows with false.
    EXPECT_TRUE(program->IsMultiInstallerMode);
    EXPECT_TRUE(program->UsesRecommendations);
    EXPECT_EQ(program->ProgramOptions->items[0], u"opt");
    // The expression fields hold JSON as plain text. The braces arrive as a two-character string
    // and are not parsed into an object.
    EXPECT_EQ(program->SExpressionsClientInfoForNewFiles3, u"{}");
    // The later filterColumn member must not replace this value.
    EXPECT_EQ(program->FilterColumn, u"ClientInfo.Zip");
    // 0.0625 is 1/16 and has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(program->TaxInstallation, 0.0625);
    // Sent as the integer 7, which a floating point field accepts.
    EXPECT_EQ(program->TaxMaterial, 7.0);
    // The tables arrive as a JSON document inside a string: one level of escaping is removed, the
    // rest stays text. Getting table objects out of it takes a second parse, into a type like the
    // one read in the next test.
    EXPECT_EQ(program->ProgramLookupTables, u"{\"simpleTables\":[]}");
    EXPECT_TRUE(program->IsHideOperatingScheduleFunctionality);
    EXPECT_EQ(program->Logos->items[0]->logoFilename, u"power.png");
    EXPECT_EQ(program->AuditScriptItems->scripts[0]->order, 2);
    EXPECT_EQ(program->AreaItemScripts->items[0]->_scriptExpressions[0]->script, u"begin end.");
    // Members the server left out: no object, defaults.
    EXPECT_FALSE(program->measures || program->ClientInfoScripts || program->BuildingInfoScripts ||
                 program->ProjectInfoScripts);
    // Members that were not sent keep the values of a new object: false for flags, empty for
    // texts.
    EXPECT_FALSE(program->useFundingSourceFilteringForExistingItems);
    EXPECT_TRUE(program->BuildingInfoClassIDForNewFiles.isEmpty());

    // Written back and read again: the same program.
    const auto again = json::JsonToObject<TKVEModel_Program>(json::ObjectToJsonString(program.get()));
    // CompareObjects returns a list of differences, so an empty list means equal. This also covers
    // fields that have no check of their own above.
    EXPECT_EQ(jsontest::CompareObjects(program.get(), again.get()), QStringList());
}

TEST_F(ProgramModel, ReadsTheUserProfileLogosAndLookupTables) {
    const auto user = json::JsonToObject<TKVEModel_User>(QStringView(
        u"{\"userName\":\"jo\",\"ExternalSystemUserID\":\"ext-1\",\"ExternalSystemUserPWD\":\"pw\",\"id\":\"U1\",\"state\":\"NY\"}"));
    EXPECT_EQ(user->userName, u"jo");
    EXPECT_EQ(user->ExternalSystemUserID, u"ext-1");
    EXPECT_EQ(user->ExternalSystemUserPWD, u"pw");
    EXPECT_EQ(user->state, u"NY");
    EXPECT_EQ(user->id, u"U1");

    // A simple table finds a value by one key, a dual table by a primary and a secondary key.
    // Values are text in both, so 1.5 is not turned into a number.
    const auto tables = json::JsonToObject<JSONProgramLookupTables>(QStringView(
        uR"({"simpleTables":[{"name":"Rates","items":[{"key":"A","value":"1.5"}]}],)"
        uR"("dualTables":[{"name":"Grid","items":[{"keyPrimary":"x","keySecondary":"y","value":"z"}]}]})"));
    EXPECT_EQ(tables->simpleTables[0]->items[0]->value, u"1.5");
    EXPECT_EQ(tables->dualTables[0]->items[0]->keySecondary, u"y");

    const auto logos = json::JsonToObject<JSONProgramLogos>(QStringView(u"{\"items\":[{\"utilityName\":\"U\",\"logoFilename\":\"u.png\"}]}"));
    EXPECT_EQ(logos->items[0]->utilityName, u"U");
}

TEST_F(ProgramModel, CloneOfAValidator) {
    // Cloning null gives null, so an optional validator can be cloned without a check beforehand.
    EXPECT_EQ(AreaItemPropertyValidator::Clone(nullptr), nullptr);

    AreaItemPropertyValidator bare;
    // Just one of the two flags is set, so a clone that mixed them up or dropped one would be
    // noticed.
    bare.validateOnRecommended = true;
    const auto bareCopy = AreaItemPropertyValidator::Clone(&bare);
    ASSERT_TRUE(bareCopy);
    EXPECT_FALSE(bareCopy->validateOnExisting);
    EXPECT_TRUE(bareCopy->validateOnRecommended);
    // A missing expression stays missing; the clone does not put an empty one in its place.
    EXPECT_FALSE(bareCopy->validator);

    // The tree reads (W > 5) and true: the first operand wraps a nested expression, so the clone
    // has to go down more than one level. validateOnRecommended is left out and therefore false.
    const auto source = json::JsonToObject<AreaItemPropertyValidator>(QStringView(
        uR"({"validateOnExisting":true,"validator":{"_operator":"and","resultStoragePropertyName":"ok",)"
        uR"("_operand1":{"_type":"expression","_expression":{"_operator":">","_operand1":{"_type":"variable","_variable":"W"},)"
        uR"("_operand2":{"_type":"literal","_literal":"5"}}},"_operand2":{"_type":"literal","_literal":"true"}}})"));
    const auto copy = AreaItemPropertyValidator::Clone(source.get());
    // Equal content alone would also hold for a clone that shared its nodes with the source, hence
    // the address checks that follow.
    EXPECT_EQ(jsontest::CompareObjects(source.get(), copy.get()), QStringList());
    // A deep copy: no node is shared, so the copy outlives its source unchanged.
    EXPECT_NE(copy->validator.get(), source->validator.get());
    EXPECT_NE(copy->validator->_operand1->_expression.get(), source->validator->_operand1->_expression.get());
    // The text is taken before the source is touched, to serve as the reference for the final
    // comparison.
    const QString copied = json::ObjectToJsonString(copy.get());
    // Changes a node two levels down. A clone that copied just the top expression would now show <
    // instead of >.
    source->validator->_operand1->_expression->_operator = QStringLiteral("<");
    // Frees the source's whole expression tree, so a node still shared with the copy would be gone
    // by the time the copy is written again.
    source->validator.reset();
    EXPECT_EQ(json::ObjectToJsonString(copy.get()), copied);
}

TEST_F(ProgramModel, EveryDocumentClassRoundTrips) {
    // Selects classes by unit prefix instead of naming them one by one, unlike the key table
    // above, which lists each class by hand.
    ExpectUnitsRoundTrip(
        {u"KVEModel_Program.", u"KVEModel_User.", u"UJSONModelProgramLogos.", u"UJSONModelProgramTableLookup."});
}

}  // namespace
