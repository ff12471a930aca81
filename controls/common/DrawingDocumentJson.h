#pragma once
// The drawing document as the project file keeps it: JSON text in FileDrawings,
// written and read by the JSON-model convention (platform/json). A stored text that
// is not a drawing document is never lost by opening it: it reads as an empty
// document (logged), and the stored text stays until a drawing with a shape or an
// area link is saved in its place.

#include <QString>
#include <memory>

class TDrawingDTOs;

// The document of `text`: empty text and "null" give an empty document; text that
// is not JSON or does not fit the document is logged and gives an empty document
// with `readable` set to false (true otherwise).
std::unique_ptr<TDrawingDTOs> DrawingDocumentFromJson(const QString& text, bool* readable = nullptr);
QString DrawingDocumentToJson(const TDrawingDTOs& document);
// What to store for `document`, read from `storedText` (`storedReadable` as the
// reading reported): its JSON text, unless the stored text was not readable and no
// drawing of the document holds a shape or an area link; then the stored text.
QString DrawingDocumentTextToStore(const QString& storedText, bool storedReadable, const TDrawingDTOs& document);
