// Operations of the expression and script documents.

#include "documents/ExpressionDocuments.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/rtl/StrUtils.h"
#include "documents/AuditStepState.h"

namespace {

// Empty text: no document yet, a new empty one. Otherwise the text must be JSON:
// the literal null gives none, anything else but an object raises.
template <class T>
std::unique_ptr<T> ParseDocument(const QString& text) {
    if (text.isEmpty()) return std::make_unique<T>();
    return json::JsonToObject<T>(*json::Parse(text));
}

// The file-type switches of a rule set or audit step, each admitting one file type.
template <class T>
bool SwitchOfFileType(const T& switches, TEnumFileType fileType) {
    switch (fileType) {
    case TEnumFileType::SiteAssessmentData: return switches.evaluateOnFTSiteAssessmentData;
    case TEnumFileType::ProposalData: return switches.evaluateOnFTProposalData;
    case TEnumFileType::InstallationData: return switches.evaluateOnFTInstallationData;
    case TEnumFileType::VerificationData: return switches.evaluateOnFTVerificationData;
    case TEnumFileType::SiteAssessmentDataNoTransformations:
        return switches.evaluateOnFTSiteAssessmentDataNoTransformations;
    case TEnumFileType::InstallationDataNoTransformations:
        return switches.evaluateOnFTInstallationDataNoTransformations;
    case TEnumFileType::VerificationDataNoTransformations:
        return switches.evaluateOnFTVerificationDataNoTransformations;
    case TEnumFileType::CallbackNoTransformations: return switches.evaluateOnFTCallbackNoTransformations;
    case TEnumFileType::MonitorInspection: return switches.evaluateOnFTMonitorInspection;
    // A file type without a switch of its own is refused whatever the switches say: with all of
    // them on, ConsolidatedSiteAssessmentData still gives false.
    default: return false;
    }
}

}  // namespace

// ---- expression trees ---------------------------------------------------------------

std::unique_ptr<Expression> Expression::Clone(const Expression* orig) {
    // Copies the tree by mutual recursion with Operand::Clone: an expression clones its operands,
    // and an operand clones the expression nested in it. A null pointer ends each branch, so the
    // recursion goes as deep as the nesting. A member added to either class must be added to its
    // Clone too, or copies lose it.
    if (!orig) return nullptr;
    auto copy = std::make_unique<Expression>();
    copy->_operator = orig->_operator;
    // An operand that is absent stays null in the same position, so an expression with only
    // _operand1 set is copied with the other two still empty.
    copy->_operand1 = Operand::Clone(orig->_operand1.get());
    copy->_operand2 = Operand::Clone(orig->_operand2.get());
    copy->_operand3 = Operand::Clone(orig->_operand3.get());
    copy->resultStoragePropertyName = orig->resultStoragePropertyName;
    return copy;
}

std::unique_ptr<Operand> Operand::Clone(const Operand* orig) {
    if (!orig) return nullptr;
    auto copy = std::make_unique<Operand>();
    copy->_type = orig->_type;
    copy->_variable = orig->_variable;
    copy->_literal = orig->_literal;
    // Cloned whatever _type says, so the copy also keeps a nested expression that the type does
    // not select.
    copy->_expression = Expression::Clone(orig->_expression.get());
    return copy;
}

bool Expressions::AppliesToFileType(TEnumFileType fileType) const { return SwitchOfFileType(*this, fileType); }

bool AuditScriptExpression::AppliesToFileType(TEnumFileType fileType) const {
    return SwitchOfFileType(*this, fileType);
}

// ---- program scripts --------------------------------------------------------------------

std::unique_ptr<JSONProgramExpressions> JSONProgramExpressions::FromJSONString(const QString& text) {
    // Callers must check the result: empty text gives an object, but the text null gives a null
    // pointer.
    return ParseDocument<JSONProgramExpressions>(text);
}

QString JSONProgramExpressions::ToJSONString() const { return json::ObjectToJsonString(this); }

std::unique_ptr<JSONAuditScripts> JSONAuditScripts::FromJSONString(const QString& text) {
    return ParseDocument<JSONAuditScripts>(text);
}

QString JSONAuditScripts::ToJSONString() const { return json::ObjectToJsonString(this); }

// ---- audit step data of a file -------------------------------------------------------------

std::unique_ptr<JSONAuditScriptDataArray> JSONAuditScriptDataArray::FromJSONString(const QString& text) {
    return ParseDocument<JSONAuditScriptDataArray>(text);
}

QString JSONAuditScriptDataArray::ToJSONString() const { return json::ObjectToJsonString(this); }

// Finds the entry by exact, case-sensitive scriptID and creates it when there is none. The order
// argument counts only for a new entry: if the script is stored with order 3, a call with order 5
// returns it with 3 unchanged. The pointer refers to an entry held in items, so the caller must
// not delete it.
JSONAuditScriptData* JSONAuditScriptDataArray::GetEnsuredData(const QString& scriptID, int32_t order) {
    for (JSONAuditScriptData* data : items) {
        // Null entries are passed over, and of several entries with the same scriptID the first
        // one wins.
        if (!data || data->scriptID != scriptID) continue;
        // A stored entry without state gets one with everything false or empty.
        if (!data->stateData) data->stateData = std::make_unique<JSONAuditStepStateData>();
        return data;
    }
    auto data = std::make_unique<JSONAuditScriptData>();
    data->scriptID = scriptID;
    data->order = order;
    // Only entries created here start from CreateDefault; the repair of a stored entry above
    // builds its state directly, so a change to CreateDefault does not reach that path.
    data->stateData = JSONAuditStepStateData::CreateDefault();
    // Taken before release(), which leaves the unique_ptr empty.
    JSONAuditScriptData* result = data.get();
    items.Add(data.release());
    return result;
}

// ---- global script properties ----------------------------------------------------------------

std::unique_ptr<GlobalProperties> GlobalProperties::CreateFromString(const QString& text) {
    return ParseDocument<GlobalProperties>(text);
}

QString GlobalProperties::ToJSONString() const { return json::ObjectToJsonString(this); }

// Both names are lower-cased with rtl::AsciiLowerCase and then compared exactly, so "RoomCount"
// finds a property stored as "roomcount". The first match wins, null entries are skipped, and an
// unknown name gives null, which callers must check.
GlobalProperty* GlobalProperties::FindGlobalProperty(const QString& name) const {
    // Lower-cased once, ahead of the loop, since it is the same for each entry.
    const QString wanted = rtl::AsciiLowerCase(name);
    for (GlobalProperty* property : items) {
        if (property && rtl::AsciiLowerCase(property->name) == wanted) return property;
    }
    return nullptr;
}
