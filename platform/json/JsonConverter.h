#pragma once
// Object-to-JSON conversion: the marshaller walks an object's members and reports
// them as events to a Converter, which builds the JSON value tree. The walk over
// reflected model classes supplies the events; everything a walk needs to know
// about the caller's options is in MarshalSettings.

#include "platform/json/Json.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace json {

// The conversion options callers pass (a set).
enum TJsonOption {
    joIgnoreEmptyStrings,
    joIgnoreEmptyArrays,
    joDateIsUTC,
    joDateFormatUnix,
    joDateFormatISO8601,
    joDateFormatMongo,
    joDateFormatParse,
    joBytesFormatArray,
    joBytesFormatBase64,
    joIndentCaseCamel,
    joIndentCaseLower,
    joIndentCaseUpper,
    joIndentCasePreserve,
};

class TJsonOptions {
public:
    TJsonOptions() = default;
    TJsonOptions(std::initializer_list<TJsonOption> options) {
        for (TJsonOption option : options)
            m_bits |= 1u << option;
    }
    bool Contains(TJsonOption option) const { return (m_bits >> option) & 1u; }
    TJsonOptions& operator<<(TJsonOption option) {
        m_bits |= 1u << option;
        return *this;
    }

private:
    uint32_t m_bits = 0;
};

enum class DateFormat { ISO8601, Unix, Mongo, Parse };
enum class BytesFormat { Array, Base64 };
enum class IdentCase { Camel, Lower, Upper, Preserve };

// How the marshaller writes dates, bytes and member names, and whether it leaves
// out members holding special values (floats that are not finite).
struct MarshalSettings {
    bool DateIsUTC = false;
    DateFormat Dates = DateFormat::ISO8601;
    BytesFormat Bytes = BytesFormat::Array;
    IdentCase Case = IdentCase::Camel;
    bool ExcludeSpecialValues = false;
};

// Dates as UTC with joDateIsUTC; date format Unix, else Mongo, else Parse, else
// ISO 8601; bytes Base64 or else arrays; names lower, else upper, else preserved,
// else camel case. Options that choose members are not looked at here, so special
// values are not excluded (they reach OnNumber as "NAN", "INF", "-INF").
MarshalSettings MarshalSettingsFor(TJsonOptions options);

// The marshaller's number texts: integers in decimal; floating values in the
// general 15-digit form with "." and ".0" appended when the text has neither a
// "." nor an exponent ("2.0", "0.1", "1E15"); NaN and the infinities as "NAN",
// "INF" and "-INF".
QString MarshalIntegerText(int64_t value);
QString MarshalFloatText(double value);

// Receives the marshaller's events and builds the value tree. Events out of
// order (a value in an object without a member name, an unbalanced end, a
// second root) raise EJsonException.
class Converter {
public:
    Converter() = default;
    virtual ~Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The events; a converter that writes text as they arrive overrides them all.
    virtual void OnStartObject();
    virtual void OnEndObject();
    virtual void OnStartArray();
    virtual void OnEndArray();
    virtual void OnFieldName(const QString& name);
    // The same event with the name's UTF-8 JSON text as well (quoted, escaped, then the
    // colon), prepared once per member by a walk that writes the same names again and
    // again: a converter that writes UTF-8 text copies it, the others take the name.
    virtual void OnFieldText(const QString& name, const QByteArray& utf8Text) {
        (void)utf8Text;
        OnFieldName(name);
    }
    virtual void OnString(const QString& value);
    // The text of an integer or floating value. This converter accepts JSON
    // number texts only (EJsonException otherwise).
    virtual void OnNumber(const QString& Data);
    virtual void OnBoolean(bool value);
    virtual void OnNull();
    // A member that holds a JSON value itself: written as that JSON (a copy).
    virtual void OnJsonValue(const Node& value);

    virtual void OnInteger(int64_t value) { OnNumber(MarshalIntegerText(value)); }
    virtual void OnFloat(double value) { OnNumber(MarshalFloatText(value)); }

    // The finished value; nullptr when no value was reported.
    std::unique_ptr<Node> TakeResult();

protected:
    // Places a value where the events say: as the root, as the next element of
    // the open array, or under the pending member name of the open object.
    Node* SetCurrentValue(std::unique_ptr<Node> value);

private:
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_open;  // objects and arrays started and not yet ended
    QString m_pendingName;
    bool m_hasPendingName = false;
};

// What a marshaller reports for one object: it calls the converter's events for
// the whole value (an object with its members, typically).
using ObjectWalk = std::function<void(Converter& converter, const MarshalSettings& settings)>;

}  // namespace json
