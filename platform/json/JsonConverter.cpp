/*
 * Builds a tree of JSON nodes from a stream of start, end, name and value events, and holds
 * helpers that pick marshalling settings and format numbers. Events that carry a value go through
 * SetCurrentValue, which hangs the node in the innermost open container or makes it the root.
 * Inside an object, a member name must precede each value. TakeResult hands the tree over once
 * every container is closed.
 */
#include "platform/json/JsonConverter.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace json {

MarshalSettings MarshalSettingsFor(TJsonOptions options) {
    MarshalSettings settings;
    settings.DateIsUTC = options.Contains(joDateIsUTC);
    // The first match wins: with both the Unix and Mongo flags set, dates are written as Unix.
    if (options.Contains(joDateFormatUnix))
        settings.Dates = DateFormat::Unix;
    else if (options.Contains(joDateFormatMongo))
        settings.Dates = DateFormat::Mongo;
    else if (options.Contains(joDateFormatParse))
        settings.Dates = DateFormat::Parse;
    else
        settings.Dates = DateFormat::ISO8601;
    settings.Bytes = options.Contains(joBytesFormatBase64) ? BytesFormat::Base64 : BytesFormat::Array;
    if (options.Contains(joIndentCaseLower))
        settings.Case = IdentCase::Lower;
    else if (options.Contains(joIndentCaseUpper))
        settings.Case = IdentCase::Upper;
    else if (options.Contains(joIndentCasePreserve))
        settings.Case = IdentCase::Preserve;
    else
        settings.Case = IdentCase::Camel;
    return settings;
}

QString MarshalIntegerText(int64_t value) { return QString::number(value); }

QString MarshalFloatText(double value) {
    QString text = rtl::FloatToStrGeneral(value, 15, rtl::InvariantFormatSettings());
    // A whole value keeps a float's look: 3 gives "3.0", while "2.5" and "1E20" stay unchanged.
    // The finite check keeps the suffix off infinities and NaN.
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('E')))
        text += QLatin1String(".0");
    return text;
}

// The returned pointer is non-owning; the start events push it on m_open so that later values land
// inside that node.
Node* Converter::SetCurrentValue(std::unique_ptr<Node> value) {
    if (m_open.empty()) {
        if (m_root)
            throw EJsonException(QStringLiteral("The converter already holds a complete value"));
        m_root = std::move(value);
        return m_root.get();
    }
    Node* top = m_open.back();
    if (Object* object = top->AsObject()) {
        if (!m_hasPendingName)
            throw EJsonException(QStringLiteral("A value inside an object needs a member name first"));
        // Clearing the flag lets the next OnFieldName pass.
        m_hasPendingName = false;
        return object->Add(std::move(m_pendingName), std::move(value));
    }
    // Only the two start events push here, so a container that is not an object is an array.
    return top->AsArray()->Add(std::move(value));
}

void Converter::OnStartObject() { m_open.push_back(SetCurrentValue(std::make_unique<Object>())); }

void Converter::OnEndObject() {
    if (m_open.empty() || !m_open.back()->IsObject() || m_hasPendingName)
        throw EJsonException(QStringLiteral("An object ends where none is open or a member has no value"));
    m_open.pop_back();
}

void Converter::OnStartArray() { m_open.push_back(SetCurrentValue(std::make_unique<Array>())); }

void Converter::OnEndArray() {
    if (m_open.empty() || !m_open.back()->IsArray())
        throw EJsonException(QStringLiteral("An array ends where none is open"));
    m_open.pop_back();
}

void Converter::OnFieldName(const QString& name) {
    if (m_open.empty() || !m_open.back()->IsObject() || m_hasPendingName)
        throw EJsonException(QStringLiteral("A member name outside an object or without a value"));
    m_pendingName = name;
    m_hasPendingName = true;
}

void Converter::OnString(const QString& value) { SetCurrentValue(std::make_unique<String>(value)); }

void Converter::OnNumber(const QString& Data) { SetCurrentValue(std::make_unique<Number>(QStringView(Data))); }

void Converter::OnBoolean(bool value) { SetCurrentValue(std::make_unique<Boolean>(value)); }

void Converter::OnNull() { SetCurrentValue(std::make_unique<Null>()); }

// The tree owns a copy, so the caller keeps its node.
void Converter::OnJsonValue(const Node& value) { SetCurrentValue(value.Clone()); }

std::unique_ptr<Node> Converter::TakeResult() {
    if (!m_open.empty())
        throw EJsonException(QStringLiteral("The converter's value is not complete"));
    // The move empties m_root, so the converter can then take a new value; without any events the
    // result is null.
    return std::move(m_root);
}

}  // namespace json
