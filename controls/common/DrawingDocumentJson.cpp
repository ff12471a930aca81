/*
 * Turns the stored drawing text into a document that is never null, and back into text. The flag
 * set by the reading must be passed on to the storing, which uses it to choose between the old
 * text and new JSON.
 */
#include "controls/common/DrawingDocumentJson.h"

#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "documents/DrawingDocument.h"

#include <algorithm>

std::unique_ptr<TDrawingDTOs> DrawingDocumentFromJson(const QString& text, bool* readable) {
    if (readable) *readable = true;
    try {
        if (std::unique_ptr<TDrawingDTOs> document = json::JsonToObject<TDrawingDTOs>(text)) return document;
        return std::make_unique<TDrawingDTOs>();
    } catch (const json::EJsonException& e) {
        LogFormat(ltExcept, "Drawings: the stored drawing document is not readable (%s); it is kept as stored",
                  {e.Message()});
    }
    if (readable) *readable = false;
    return std::make_unique<TDrawingDTOs>();
}

QString DrawingDocumentToJson(const TDrawingDTOs& document) { return json::ObjectToJsonString(&document); }

QString DrawingDocumentTextToStore(const QString& storedText, bool storedReadable, const TDrawingDTOs& document) {
    const bool drawn = std::any_of(document.drawings.begin(), document.drawings.end(), [](const TDrawingDTO* d) {
        return d && (d->data.Count() > 0 || d->areaLinks.Count() > 0);
    });
    // Only unreadable text is held back: a readable one is rewritten even when every drawing has
    // been emptied, so erasing is stored too.
    if (!storedReadable && !drawn) return storedText;
    return DrawingDocumentToJson(document);
}
