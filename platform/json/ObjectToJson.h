#pragma once
// Object-to-JSON conversion for documents that may hold numbers that are not
// finite: JSON has no text for NaN or the infinities, so such a number is written
// as null or as 999999999, as the caller chooses. Everything else is written as
// the plain object-to-JSON conversion writes it.

#include "platform/json/Json.h"
#include "platform/json/JsonConverter.h"
#include "platform/rtl/Object.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace json {

// What a number that is not finite becomes.
enum class TNonFiniteNumberPolicy : int {
    AsNull = 0,       // null
    As999999999 = 1,  // the number 999999999 (nine digits)
};

class TNonFiniteNumberConverter : public Converter {
public:
    explicit TNonFiniteNumberConverter(TNonFiniteNumberPolicy errorHandling) : FErrorHandling(errorHandling) {}
    // The text of a finite number becomes a number with exactly that text; any
    // other text ("NAN", "INF", "-INF", ...) becomes null or 999999999.
    void OnNumber(const QString& Data) override;

private:
    TNonFiniteNumberPolicy FErrorHandling;
};

// The options when a caller gives none: dates written from the stored value
// without zone conversion, as every date-time in this system's JSON is.
inline TJsonOptions DefaultObjectToJsonOptions() { return {joDateIsUTC, joDateFormatISO8601}; }

class TObjectToJson {
public:
    // A new value owned by the caller. With joIgnoreEmptyStrings or
    // joIgnoreEmptyArrays an object result is cleaned of empty strings or empty
    // arrays (in objects nested in it and in the objects inside its arrays).
    static std::unique_ptr<Node> ObjectToJsonValue(const ObjectWalk& AObject, TJsonOptions AOptions,
                                                   TNonFiniteNumberPolicy errorHandling);
    // A reflected object, its fields named and written as the JSON-model binding
    // does (platform/json/JsonBinding.h) but with the marshaller settings of
    // AOptions and without leaving out special values: they take the policy.
    // A null object gives null.
    static std::unique_ptr<Node> ObjectToJsonValue(const rtl::TObject* AObject, TJsonOptions AOptions,
                                                   TNonFiniteNumberPolicy errorHandling);
    // The compact JSON text of ObjectToJsonValue (note: policy before options).
    static QString ObjectToJsonString(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                      TJsonOptions AOptions = DefaultObjectToJsonOptions());
    static QString ObjectToJsonString(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                      TJsonOptions AOptions = DefaultObjectToJsonOptions());
    // The UTF-8 bytes of ObjectToJsonString, written as the walk goes, without building
    // the value tree, into a buffer that has room for `expectedBytes` from the start (a
    // size known about beforehand, say from the previous text of the same kind, so that
    // the text is written once and not grown by copies). The options that clean empty
    // strings or arrays need the tree: with them the tree's text is returned.
    static QByteArray ObjectToJsonUtf8(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                       qsizetype expectedBytes = 0,
                                       TJsonOptions AOptions = DefaultObjectToJsonOptions());
    static QByteArray ObjectToJsonUtf8(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                       qsizetype expectedBytes = 0,
                                       TJsonOptions AOptions = DefaultObjectToJsonOptions());
    // ObjectToJsonString written as the walk goes, without the value tree, into room
    // for `expectedLength` characters taken at once (the options that clean need the
    // tree: with them the tree's text is returned).
    static QString ObjectToJsonText(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                    qsizetype expectedLength, TJsonOptions AOptions = DefaultObjectToJsonOptions());
    static QString ObjectToJsonText(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                    qsizetype expectedLength, TJsonOptions AOptions = DefaultObjectToJsonOptions());
};

}  // namespace json
