/*
 * Converts a project file's signable documents between their stored JSON text and objects. A
 * caller reads the list, changes it and hands it back to be written, which replaces the whole
 * text; nothing is kept here between the calls. A single document is copied by way of the same
 * JSON, so a copy carries just what the JSON binding covers.
 */
#include "screens/documents/SignableDocumentList.h"

#include "documents/SignableDocuments.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"
#include "platform/meta/Value.h"
#include "platform/rtl/Exception.h"

namespace documentlist {

std::unique_ptr<TSignableDocuments> Read(const TIBF_File* file) {
    if (!file) return nullptr;
    const QString text = file->SignableDocuments().ValueOrDefault();
    if (text.trimmed().isEmpty()) return std::make_unique<TSignableDocuments>();
    try {
        if (auto documents = json::JsonToObject<TSignableDocuments>(QStringView(text))) return documents;
    } catch (const std::exception& e) {
        LogMessage(ltExcept, QStringLiteral("Documents of file %1 cannot be read: %2").arg(file->ID.ToString(), rtl::MessageOf(e)));
        return nullptr;
    }
    LogMessage(ltExcept, QStringLiteral("Documents of file %1 cannot be read").arg(file->ID.ToString()));
    return nullptr;
}

void Write(TIBF_File* file, const TSignableDocuments& documents) {
    if (!file) return;
    const QString text = json::ObjectToJsonString(&documents);
    // Into the field itself, without the setter's change report; the store writes the
    // column at the next save as it differs from what was read.
    const meta::ClassInfo* type = meta::ClassOf(file);
    const meta::FieldInfo* field = type ? type->FindField(u"FSignableDocuments") : nullptr;
    // The setter is the fallback when the field is not found by name or cannot be written: the
    // text is still stored, but with the setter's change report.
    if (field && field->CanWrite()) field->SetValue(file, meta::TValue(rtl::Nullable<QString>(text)));
    else file->SetSignableDocuments(text);
}

std::unique_ptr<TSignableDocument> Copy(const TSignableDocument& document) {
    auto copy = json::JsonToObject<TSignableDocument>(QStringView(json::ObjectToJsonString(&document)));
    return copy ? std::move(copy) : std::make_unique<TSignableDocument>();
}

}  // namespace documentlist
