#pragma once
// What the measures engine's source files share: fresh identifiers, deep copies of
// document parts (written as JSON and read back, as stored documents are) and the
// new item of a transformation read from its transport text.

#include "casefile/ObjectDetails.h"
#include "platform/json/JsonBinding.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TransformationV1;
class TIBF_AreaItem;
namespace rtl {
class TObject;
}
namespace meta {
class ClassInfo;
class PropertyInfo;
}

namespace proposal_detail {

// A fresh identifier: 38-character GUID text, braces and upper-case digits.
QString NewIDText();

// A deep copy of a document part; null for none.
template <class T>
std::unique_ptr<T> CopyByJson(const T* object) {
    if (!object) return nullptr;
    const std::unique_ptr<json::Node> value = json::ObjectToJsonValue(object);
    return json::JsonToObject<T>(*value);
}

// The area item of a transport text, owned by the caller; null for empty text and
// for text that reads to no item (logged, naming `operation`). Read from the
// decoded texts kept for the application (DecodedAreaItems.h).
std::unique_ptr<TIBF_AreaItem> ReadTransportItem(const QString& text, const char* operation);
// The same, to be read only: the item kept for the text, shared with every other
// reader of it.
std::shared_ptr<const TIBF_AreaItem> ViewTransportItem(const QString& text, const char* operation);

// A target counts as deleted through its isDeleted mark; a transformation whose
// first target is deleted counts as deleted.
bool IsFirstTargetDeleted(const TransformationV1* transformation);

// The detail values of an object (its object-detail properties' texts), for the
// detail lines of view items.
QStringList ObjectDetailValues(const rtl::TObject* object);

// The same for many objects in one call (ObjectDetails.h).
using ::DetailValuesOfObjects;

// The nearest integer, halves to the even one (2.5 gives 2, 3.5 gives 4); held at
// the bounds of a 32-bit integer, and 0 for a value that is not a number.
int32_t RoundHalfEven(double value);

}  // namespace proposal_detail
