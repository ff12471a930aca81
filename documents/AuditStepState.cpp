/*
 * Converts a step's state to and from JSON text and supplies the state used when nothing is
 * stored.
 */
#include "documents/AuditStepState.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"

QString JSONAuditStepStateData::ToJSONString(const JSONAuditStepStateData* state) {
    return json::ObjectToJsonString(state);
}

// Assigns each default explicitly, so a fresh step is visible but neither enabled nor completed.
std::unique_ptr<JSONAuditStepStateData> JSONAuditStepStateData::CreateDefault() {
    auto state = std::make_unique<JSONAuditStepStateData>();
    state->isCompleted = false;
    state->isEnabled = false;
    state->isVisible = true;
    state->isLeftButtonVisible = false;
    state->isRightButtonVisible = true;
    state->isInfoButtonVisible = true;
    state->leftButtonText = QString();
    state->rightButtonText = QStringLiteral("Open...");
    state->infoButtonText = QStringLiteral("Info...");
    state->leftButtonGlyph = QStringLiteral("H");
    state->rightButtonGlyph = QStringLiteral("H");
    state->infoButtonGlyph = QStringLiteral("q");
    return state;
}

// Empty text: the defaults; the text "null": no state; other text as stored.
std::unique_ptr<JSONAuditStepStateData> JSONAuditStepStateData::FromJSONString(const QString& text) {
    // Tested before parsing, since an empty text is not a JSON document.
    if (text.isEmpty()) return CreateDefault();
    // CreateDefault plays no part here, so its button texts are not merged into a stored state.
    return json::JsonToObject<JSONAuditStepStateData>(*json::Parse(text));
}
