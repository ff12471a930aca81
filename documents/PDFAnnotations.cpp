/*
 * Converts a PDF annotation to and from JSON text, where empty text or exactly null means no
 * annotation.
 */
#include "documents/PDFAnnotations.h"

#include "platform/json/JsonObjectText.h"

QString TJSONPDFAnnotation::ToJSONString() const { return json::ObjectToJsonString(this); }

std::unique_ptr<TJSONPDFAnnotation> TJSONPDFAnnotation::FromJSONString(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("null")) return nullptr;
    return json::ReadJsonObjectText<TJSONPDFAnnotation>(text);
}
