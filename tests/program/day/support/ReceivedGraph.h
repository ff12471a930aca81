#pragma once
// Reading what the fake server received: members of the uploaded object graph, the
// JSON documents its entities carry as text, and the PDFs among the documents.

#include "platform/json/Json.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

namespace daytest {

// A member's value as text (empty for a missing or null member), and as a number.
QString MemberText(const json::Object* object, const char16_t* name);
double MemberNumber(const json::Object* object, const char16_t* name);
// The entity of that type anywhere in the graph whose `member` is `value`, or null
// (back references are not followed).
const json::Object* EntityWith(const json::Node& graph, const QString& typeName, const char16_t* member, const QString& value);
// A member holding a JSON document as text, parsed (an empty object when empty).
std::unique_ptr<json::Node> Document(const json::Object* entity, const char16_t* member);
// An array member of an object node, or null.
const json::Array* ArrayOf(const json::Node* node, const char16_t* member);
// The objects of an array member whose `key` is `value`.
std::vector<const json::Object*> ElementsWith(const json::Node* node, const char16_t* member, const char16_t* key,
                                             const QString& value);
// The `lastChanged` of the stage `stageID` in a file entity's History document (empty
// when the history has no such stage).
QString StageLastChanged(const json::Object* file, int stageID);
// The targets of every transformation of a measures document whose area is `areaCompareID`,
// each with its action.
struct TargetOfAction {
    const json::Object* measure = nullptr;
    const json::Object* action = nullptr;
    const json::Object* target = nullptr;
};
std::vector<TargetOfAction> TargetsIn(const json::Node& measures, const QString& areaCompareID);

// The number of pages of a PDF's bytes as the PDF layer reads them (0: unreadable), and
// what pdftotext reads from them.
int PdfPages(const QByteArray& bytes);
QString PdfText(const QByteArray& bytes);
// A page of a PDF's bytes rendered by the PDF layer at `scale` (null: unreadable).
QImage PdfPageImage(const QByteArray& bytes, int page, double scale);
QByteArray ReadFile(const QString& path);

}  // namespace daytest
