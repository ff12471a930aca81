#pragma once
// Object-to-JSON and JSON-to-object conversion of reflected objects, driven by
// the reflection registry (platform/meta): no class writes or reads itself.
//
// The JSON-model convention every stored document follows (JsonModelSettings):
//  - every field of the object's class is written, its own fields first, then
//    those of its parent and so on, each class's in declaration order (the order
//    of meta::ClassInfo::Fields); properties are not looked at;
//  - the key is the field's JSON name attribute exactly as written, else the field
//    name less a leading "F" with the first letter lowered (FieldInfo::JsonKey);
//  - strings, numbers (integers in decimal, floats in the general 15-digit form with
//    ".0" added when there is neither "." nor an exponent) and Booleans as such;
//    enumerations as the name of their value; GUIDs in their 38-character form;
//    date-times as "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ" from the stored value,
//    without zone conversion; bytes as an array of numbers; a nullable without
//    value, and a member holding no object, as null; lists as arrays;
//  - special values excluded: a field holding a float that is not finite (NaN,
//    infinities; also a date-time of that kind) is left out, since JSON cannot
//    express it. Inside an array such a value raises EConversionError.
//
// Reading (always the JSON-model convention) is strict: the value must be a JSON
// object; keys are matched exactly and case-sensitively, unknown keys are ignored,
// the first of two equal keys wins; a missing key leaves the field as it is (its
// default in a new object); null leaves a value field as it is, makes a nullable
// null, an object member hold no object and a list empty. A number member also
// takes number text in a string ("7.5", "1E3"), read with the invariant number
// format, under the same rules as a JSON number (a whole number for integers, in
// range); any other string, the empty one included, does not fit. A value of the
// wrong JSON type, out of range, or an unknown enumeration name raises EConversionError
// naming the member's path ("stages[2].stageID"). A nested object is created as
// the member's declared class and filled the same way; the object it replaces is
// freed by its owner. A list that holds references it does not own (TList of a
// class) is written but never filled from JSON: its objects would have no owner.

#include "platform/json/Json.h"
#include "platform/json/JsonConverter.h"
#include "platform/meta/Registry.h"
#include "platform/rtl/Object.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <typeinfo>

namespace json {

// A document that does not fit the object model, or a model value that has no
// JSON form. The message names the class and the member's path.
class EConversionError : public EJsonException {
public:
    using EJsonException::EJsonException;
    QString ClassName() const override { return QStringLiteral("EConversionError"); }
};

// The marshaller settings of the JSON-model convention: dates taken as UTC (no
// zone conversion), ISO 8601, bytes as arrays, camel-case names, special values
// excluded.
MarshalSettings JsonModelSettings();

// The walk that reports `object` (its fields, recursively) to a converter with
// the converter's settings. A null object is reported as null. The object must
// outlive the walk.
ObjectWalk ObjectFieldsWalk(const rtl::TObject* object);

// ---- writing by the JSON-model convention -------------------------------------

// A new JSON value owned by the caller: the object, or null for no object.
std::unique_ptr<Node> ObjectToJsonValue(const rtl::TObject* object);
// Its compact text ("null" for no object).
QString ObjectToJsonString(const rtl::TObject* object);
// The same text written as the object's members are walked, without the value tree
// in between, into room for `expectedLength` characters taken at once (a document
// written again is about as long as its stored text).
QString ObjectToJsonString(const rtl::TObject* object, qsizetype expectedLength);
// The same text written into `text`, whose buffer is reused when nothing else holds
// it and its room fits `expectedLength` (a caller writing the same document again and
// again hands in the text it replaced last time); otherwise into fresh room.
void ObjectToJsonString(const rtl::TObject* object, qsizetype expectedLength, QString& text);
// The UTF-8 bytes of ObjectToJsonString, written as the object's members are walked
// straight into room for `expectedBytes` taken at once (a caller that knows the
// length of the text, such as a request body's writer, writes it without a copy).
QByteArray ObjectToJsonUtf8(const rtl::TObject* object, qsizetype expectedBytes);

// ---- reading by the JSON-model convention -------------------------------------

// Fills `target` (of a registered class) from a JSON object; keys that are
// missing leave its fields as they are. Raises EConversionError when `value` is
// not an object or does not fit. On an error the object may be partly filled.
void JsonToObject(const Node& value, rtl::TObject* target);

// A new object of `cls` read from `value`; nullptr when `value` is null. Raises
// EConversionError for a value other than an object (and null), for a class that
// cannot be created, and for a value that does not fit (nothing is returned then).
std::unique_ptr<rtl::TObject> JsonToNewObject(const Node& value, const meta::ClassInfo* cls);

// The same from text: nullptr when the text is empty, blank or the JSON literal
// null (so the caller applies its own rule for "no document"); EJsonParseError
// for text that is not JSON.
std::unique_ptr<rtl::TObject> JsonTextToNewObject(QStringView text, const meta::ClassInfo* cls);

// The registered class of T; raises EConversionError when T is not registered.
const meta::ClassInfo* RegisteredClass(const std::type_info& type);

template <class T>
std::unique_ptr<T> JsonToObject(const Node& value) {
    return std::unique_ptr<T>(static_cast<T*>(JsonToNewObject(value, RegisteredClass(typeid(T))).release()));
}

template <class T>
std::unique_ptr<T> JsonToObject(QStringView text) {
    return std::unique_ptr<T>(static_cast<T*>(JsonTextToNewObject(text, RegisteredClass(typeid(T))).release()));
}

}  // namespace json
