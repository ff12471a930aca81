// Parse, write and stage operations of the history and configuration documents.

#include "documents/HistoryDocuments.h"

#include "model/ApplicationServices.h"
#include "model/ProjectFile.h"
#include "platform/json/Json.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/meta/Registry.h"
#include "platform/meta/Types.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "documents/InstallationDocuments.h"

#include <cmath>

namespace {

QString NewIdText() { return rtl::TGUID::NewGuid().ToString(); }

// Empty text: no document yet, so a new empty one; otherwise the conversion, which
// gives none for "null" or blanks and raises for text that is not a JSON object.
template <class T>
std::unique_ptr<T> ParseCollection(const QString& text) {
    if (text.isEmpty()) return std::make_unique<T>();
    return json::JsonToObject<T>(QStringView(text));
}

// The name of a file type stored as its number (as some writers store an
// enumeration). A number that is no whole value of the enumeration raises.
QString FileTypeNameOf(const json::Number& number) {
    const meta::TypeInfo* type = meta::FindTypeBySimpleName(u"TEnumFileType");
    const int count = type ? int(type->EnumNames().size()) : 0;
    double value = 0;
    if (!number.ToDouble(value) || value != std::trunc(value) || value < 0 || value >= count)
        throw json::EConversionError(QStringLiteral("JSONModel_FileConfigItem.fileType: %1 is no value of TEnumFileType "
                                                    "(a name, or a number from 0 to %2)")
                                         .arg(number.Text())
                                         .arg(count - 1));
    return type->EnumNames()[int(value)];
}

// A stage entry with a numeric fileType given its name instead; other members as stored.
std::unique_ptr<json::Node> StageWithFileTypeName(const json::Node& stage) {
    const json::Object* object = stage.AsObject();
    if (!object) return stage.Clone();
    auto copy = std::make_unique<json::Object>();
    copy->Reserve(object->Count());
    for (const json::Object::Pair& pair : object->Pairs()) {
        if (pair.name == QLatin1String("fileType") && pair.value->IsNumber())
            copy->Add(pair.name, std::make_unique<json::String>(FileTypeNameOf(*pair.value->AsNumber())));
        else
            copy->Add(pair.name, pair.value->Clone());
    }
    return copy;
}

// The configuration document with every stage's numeric fileType read as its name,
// so the document reads as if it had been stored with names.
std::unique_ptr<json::Node> WithFileTypeNames(const json::Node& root) {
    const json::Object* object = root.AsObject();
    if (!object) return root.Clone();
    auto copy = std::make_unique<json::Object>();
    copy->Reserve(object->Count());
    for (const json::Object::Pair& pair : object->Pairs()) {
        const json::Array* stages = pair.name == QLatin1String("stages") ? pair.value->AsArray() : nullptr;
        if (!stages) {
            copy->Add(pair.name, pair.value->Clone());
            continue;
        }
        auto converted = std::make_unique<json::Array>();
        converted->Reserve(stages->Count());
        for (const std::unique_ptr<json::Node>& stage : stages->Items()) converted->Add(StageWithFileTypeName(*stage));
        copy->Add(pair.name, std::move(converted));
    }
    return copy;
}

template <class Stage>
Stage* FindStage(const meta::TObjectList<Stage>& stages, int32_t stageID) {
    for (Stage* stage : stages) {
        if (stage && stage->stageID == stageID) return stage;
    }
    return nullptr;
}

template <class Stage>
Stage* LastStage(const meta::TObjectList<Stage>& stages) {
    return stages.IsEmpty() ? nullptr : stages.Last();
}

// A new entry with its identifier and stage, appended to the end of `stages`.
template <class Stage>
Stage* AppendStage(meta::TObjectList<Stage>& stages, int32_t stageID, std::unique_ptr<Stage> stage) {
    stage->id = NewIdText();
    stage->stageID = stageID;
    Stage* result = stage.get();
    stages.Add(stage.release());
    return result;
}

// A document's compact text, written as its members are walked (no value tree in
// between), into room for the length expected: a document written back is about as
// long as the text it was read from, and one written afresh starts small.
QString DocumentText(const rtl::TObject* document, qsizetype expectedLength) {
    return json::ObjectToJsonString(document, expectedLength > 0 ? expectedLength + 64 : 0);
}

// The initial state of an area item's new stage, from the type of the file open in
// the application. Without an open file there is no type to go by.
JSONModel_AreaItemHistoryItemState InitialItemState() {
    const IApplicationServices* app = Application();
    const TIBF_File* file = app ? app->CurrentFile() : nullptr;
    if (!file)
        throw rtl::Exception(
            QStringLiteral("A new stage of an area item's history needs an open project file: its state follows the file's type"));
    switch (file->FileType()) {
    case TEnumFileType::SiteAssessmentData:
    case TEnumFileType::ConsolidatedSiteAssessmentData:
    case TEnumFileType::SiteAssessmentDataNoTransformations:
        return JSONModel_AreaItemHistoryItemState::hisAssessed;
    case TEnumFileType::InstallationData:
    case TEnumFileType::InstallationDataNoTransformations:
        return JSONModel_AreaItemHistoryItemState::hisNotInstalled;
    case TEnumFileType::VerificationData:
    case TEnumFileType::VerificationDataNoTransformations:
        return JSONModel_AreaItemHistoryItemState::hisNotInspected;
    case TEnumFileType::CallbackNoTransformations:
        return JSONModel_AreaItemHistoryItemState::hisNotInstalledCallback;
    default:
        return JSONModel_AreaItemHistoryItemState::hisUnchanged;
    }
}

}  // namespace

// ---- file history -----------------------------------------------------------------

std::unique_ptr<JSONModel_FileHistoryItems> JSONModel_FileHistoryItems::FromString(const QString& text) {
    return ParseCollection<JSONModel_FileHistoryItems>(text);
}

QString JSONModel_FileHistoryItems::ToString(const JSONModel_FileHistoryItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}

JSONModel_FileHistoryItem* JSONModel_FileHistoryItems::GetEnsuredStage(int32_t stageID) {
    if (JSONModel_FileHistoryItem* found = FindStage(stages, stageID)) return found;
    auto stage = std::make_unique<JSONModel_FileHistoryItem>();
    stage->lastChanged = rtl::Now();
    stage->userID = CurrentUserID();
    stage->fullName = CurrentUserFullname();
    stage->lostMaterial = std::make_unique<JSONModel_LostMaterials>();
    return AppendStage(stages, stageID, std::move(stage));
}

JSONModel_FileHistoryItem* JSONModel_FileHistoryItems::GetLast() const { return LastStage(stages); }

// ---- file configuration -----------------------------------------------------------

// A stage's fileType is read as the enumeration's name (any letter case) or as its
// number; any other value raises, as any other value that does not fit does.
std::unique_ptr<JSONModel_FileConfigItems> JSONModel_FileConfigItems::FromString(const QString& text) {
    if (text.isEmpty()) return std::make_unique<JSONModel_FileConfigItems>();
    if (text.trimmed().isEmpty()) return nullptr;
    const std::unique_ptr<json::Node> stored = json::Parse(text);
    return json::JsonToObject<JSONModel_FileConfigItems>(*WithFileTypeNames(*stored));
}

QString JSONModel_FileConfigItems::ToString(const JSONModel_FileConfigItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}

JSONModel_FileConfigItem* JSONModel_FileConfigItems::GetEnsuredStage(int32_t stageID) {
    if (JSONModel_FileConfigItem* found = FindStage(stages, stageID)) return found;
    auto stage = std::make_unique<JSONModel_FileConfigItem>();
    stage->additionalMaterials = std::make_unique<JSONModel_AdditionalMaterials>();
    return AppendStage(stages, stageID, std::move(stage));
}

JSONModel_FileConfigItem* JSONModel_FileConfigItems::GetLast() const { return LastStage(stages); }

int32_t JSONModel_FileConfigItems::GetLastStageID() const {
    const JSONModel_FileConfigItem* last = GetLast();
    return last ? last->stageID : 0;
}

// ---- area history and configuration -------------------------------------------------

std::unique_ptr<JSONModel_AreaHistoryItems> JSONModel_AreaHistoryItems::FromString(const QString& text) {
    return ParseCollection<JSONModel_AreaHistoryItems>(text);
}

QString JSONModel_AreaHistoryItems::ToString(const JSONModel_AreaHistoryItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}

JSONModel_AreaHistoryItem* JSONModel_AreaHistoryItems::GetEnsuredStage(int32_t stageID) {
    if (JSONModel_AreaHistoryItem* found = FindStage(stages, stageID)) return found;
    auto stage = std::make_unique<JSONModel_AreaHistoryItem>();
    stage->userID = CurrentUserID();
    stage->fullName = CurrentUserFullname();
    stage->lastChanged = rtl::Now();
    return AppendStage(stages, stageID, std::move(stage));
}

std::unique_ptr<JSONModel_AreaConfigItems> JSONModel_AreaConfigItems::FromString(const QString& text) {
    return ParseCollection<JSONModel_AreaConfigItems>(text);
}

QString JSONModel_AreaConfigItems::ToString(const JSONModel_AreaConfigItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}

JSONModel_AreaConfigItem* JSONModel_AreaConfigItems::GetEnsuredStage(int32_t stageID) {
    if (JSONModel_AreaConfigItem* found = FindStage(stages, stageID)) return found;
    return AppendStage(stages, stageID, std::make_unique<JSONModel_AreaConfigItem>());
}

JSONModel_AreaConfigItem* JSONModel_AreaConfigItems::GetLast() const { return LastStage(stages); }

// ---- area-item history and configuration ---------------------------------------------

std::unique_ptr<JSONModel_AreaItemHistoryItems> JSONModel_AreaItemHistoryItems::FromString(const QString& text) {
    return ParseCollection<JSONModel_AreaItemHistoryItems>(text);
}

QString JSONModel_AreaItemHistoryItems::ToString(const JSONModel_AreaItemHistoryItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}

JSONModel_AreaItemHistoryStage* JSONModel_AreaItemHistoryItems::GetEnsuredStage(int32_t stageID) {
    if (JSONModel_AreaItemHistoryStage* found = FindStage(stages, stageID)) return found;
    auto stage = std::make_unique<JSONModel_AreaItemHistoryStage>();
    stage->state = InitialItemState();
    stage->userID = CurrentUserID();
    stage->fullName = CurrentUserFullname();
    return AppendStage(stages, stageID, std::move(stage));
}

int32_t JSONModel_AreaItemHistoryItems::GetLastStageID() const {
    const JSONModel_AreaItemHistoryStage* last = LastStage(stages);
    return last ? last->stageID : 0;
}

bool JSONModel_AreaItemHistoryItems::IsStageAvailable(int32_t stageID) const {
    return FindStage(stages, stageID) != nullptr;
}

void JSONModel_AreaItemHistoryItems::AddPropertyChange(int32_t stageID, const QString& propertyName,
                                                       const QString& oldValue, const QString& newValue) {
    GetEnsuredStage(stageID)->AddPropertyChange(propertyName, oldValue, newValue);
}

// One entry per property name and stage: a later change replaces the whole entry's
// values, the old value included. The user is the signed-in one, empty without one.
void JSONModel_AreaItemHistoryStage::AddPropertyChange(const QString& propertyName, const QString& oldValue,
                                                       const QString& newValue) {
    for (JSONModel_PropertyChangeItem* item : propertyChangeItems) {
        if (item && item->propertyName == propertyName) {
            item->oldPropertyValue = oldValue;
            item->newPropertyValue = newValue;
            item->lastChange = rtl::Now();
            item->userID = CurrentUserID();
            return;
        }
    }
    auto item = std::make_unique<JSONModel_PropertyChangeItem>();
    item->id = NewIdText();
    item->userID = CurrentUserID();
    item->lastChange = rtl::Now();
    item->propertyName = propertyName;
    item->oldPropertyValue = oldValue;
    item->newPropertyValue = newValue;
    propertyChangeItems.Add(item.release());
}

std::unique_ptr<JSONModel_AreaItemConfigItems> JSONModel_AreaItemConfigItems::FromString(const QString& text) {
    return ParseCollection<JSONModel_AreaItemConfigItems>(text);
}

QString JSONModel_AreaItemConfigItems::ToString(const JSONModel_AreaItemConfigItems* items, qsizetype expectedLength) {
    return DocumentText(items, expectedLength);
}
