/*
 * Converts a PDF annotation to and from JSON text; empty text or exactly "null" gives a null
 * pointer, not an error.
 */
#include "serialization/UJSONPDFAnnotations.h"

#include "serialization/JsonModelText.h"

QString TJSONPDFAnnotation::ToJSONString() const { return json::ObjectToJsonString(this); }

std::unique_ptr<TJSONPDFAnnotation> TJSONPDFAnnotation::FromJSONString(const QString& text) {
    if (text.isEmpty() || text == QLatin1String("null")) return nullptr;
    return serialization::ReadJsonObjectText<TJSONPDFAnnotation>(text);
}
