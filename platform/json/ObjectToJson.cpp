#include "platform/json/ObjectToJson.h"

#include "platform/json/JsonBinding.h"
#include "platform/json/JsonWriter.h"
#include "platform/json/internal/JsonTextOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>

namespace json {

void TNonFiniteNumberConverter::OnNumber(const QString& Data) {
    if (IsNumberText(QStringView(Data))) {
        auto number = std::make_unique<Number>(QStringView(Data));
        double value = 0;
        if (number->ToDouble(value)) {
            SetCurrentValue(std::move(number));
            return;
        }
    }
    if (FErrorHandling == TNonFiniteNumberPolicy::As999999999)
        SetCurrentValue(std::make_unique<Number>(int64_t(999999999)));
    else
        SetCurrentValue(std::make_unique<Null>());
}

namespace {

void Clean(Object& object, bool emptyStrings, bool emptyArrays) {
    for (int i = object.Count() - 1; i >= 0; --i) {
        Node* value = object.ValueAt(i);
        if (Object* inner = value->AsObject()) {
            Clean(*inner, emptyStrings, emptyArrays);
        } else if (Array* array = value->AsArray()) {
            if (emptyArrays && array->Count() == 0) {
                object.Remove(i);
            } else {
                for (const auto& item : array->Items())
                    if (Object* element = item->AsObject())
                        Clean(*element, emptyStrings, emptyArrays);
            }
        } else if (emptyStrings && value->IsString() && value->AsString()->Value().isEmpty()) {
            object.Remove(i);
        }
    }
}

// Writes the structure, names, strings, integers, Booleans and nulls of the events as
// compact JSON text as they arrive; the subclasses write numbers given as text, floats
// and embedded values. The walks report well-formed events; they are not checked again.
template <class Container, class CharT>
class CompactTextConverter : public Converter {
public:
    void OnStartObject() override { Open(CharT('{')); }
    void OnEndObject() override { Close(CharT('}')); }
    void OnStartArray() override { Open(CharT('[')); }
    void OnEndArray() override { Close(CharT(']')); }
    void OnFieldName(const QString& name) override {
        Separate();
        Quoted(name);
        m_out.Put(CharT(':'));
        m_separate = false;
    }
    void OnFieldText(const QString& name, const QByteArray& utf8Text) override {
        if constexpr (std::is_same_v<CharT, char>) {
            Separate();
            m_out.PutAscii(utf8Text.constData(), size_t(utf8Text.size()));
            m_separate = false;
        } else {
            OnFieldName(name);
        }
    }
    void OnString(const QString& value) override {
        Separate();
        Quoted(value);
        m_separate = true;
    }
    void OnInteger(int64_t value) override {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Literal(digits, size_t(end - digits));
    }
    void OnBoolean(bool value) override { value ? Literal("true", 4) : Literal("false", 5); }
    void OnNull() override { Literal("null", 4); }

    // Cuts the target to the text; "null" when no value was reported.
    void Finish() {
        if (m_out.Length() == 0) m_out.PutAscii("null", 4);
        m_out.Finish();
    }
    void Reserve(size_t total) { m_out.ReserveTotal(total); }

protected:
    explicit CompactTextConverter(Container& target) : m_out(target) {}

    void Separate() {
        if (m_separate) m_out.Put(CharT(','));
    }
    void Open(CharT c) {
        Separate();
        m_out.Put(c);
        m_separate = false;
    }
    void Close(CharT c) {
        m_out.Put(c);
        m_separate = true;
    }
    void Literal(const char* text, size_t length) {
        Separate();
        m_out.PutAscii(text, length);
        m_separate = true;
    }
    void Run(const QString& text) {
        static_assert(std::is_same_v<CharT, char16_t>, "a UTF-16 run goes into UTF-16 text only");
        Separate();
        m_out.PutRun(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()));
        m_separate = true;
    }
    // As TNonFiniteNumberConverter decides: a number token that reads as a finite double
    // keeps its text, anything else takes the policy's value.
    void NumberByPolicy(const QString& Data, TNonFiniteNumberPolicy policy) {
        if (IsNumberText(QStringView(Data))) {
            const Number number{QStringView(Data)};
            double value = 0;
            if (number.ToDouble(value)) return Literal(number.Latin1Text().data(), number.Latin1Text().size());
        }
        if (policy == TNonFiniteNumberPolicy::As999999999) return Literal("999999999", 9);
        Literal("null", 4);
    }
    void Quoted(const QString& text) {
        detail::WriteString<Out, CharT>(m_out, reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()));
    }

    using Out = detail::TextOutput<Container, CharT>;
    Out m_out;
    bool m_separate = false;
};

// Compact UTF-8 text, numbers that are not finite by the policy: the bytes of the tree
// TNonFiniteNumberConverter builds, dumped (JsonWriter.h), without the tree.
class TNonFiniteNumberTextConverter final : public CompactTextConverter<QByteArray, char> {
public:
    TNonFiniteNumberTextConverter(QByteArray& target, TNonFiniteNumberPolicy errorHandling)
        : CompactTextConverter(target), m_errorHandling(errorHandling) {}

    void OnNumber(const QString& Data) override { NumberByPolicy(Data, m_errorHandling); }
    // The text OnNumber would take, without reading it back: a finite float's
    // marshaller text ("0.0" for zero). Only a float near the largest double may round
    // to a text that reads as infinite: that one is checked.
    void OnFloat(double value) override {
        if (value == 0.0) return Literal("0.0", 3);
        if (!std::isfinite(value) || std::fabs(value) > 1e300) return OnNumber(MarshalFloatText(value));
        const QByteArray text = MarshalFloatText(value).toLatin1();
        Literal(text.constData(), size_t(text.size()));
    }
    void OnJsonValue(const Node& value) override {
        const QByteArray text = ToJsonUtf8(value);
        Literal(text.constData(), size_t(text.size()));
    }

private:
    TNonFiniteNumberPolicy m_errorHandling;
};

// The same events written as compact UTF-16 text: character for character the dump of
// the tree the plain Converter builds (without a policy) or TNonFiniteNumberConverter
// (with one), without the tree.
class Utf16TextConverter final : public CompactTextConverter<QString, char16_t> {
public:
    explicit Utf16TextConverter(QString& target, std::optional<TNonFiniteNumberPolicy> policy = std::nullopt)
        : CompactTextConverter(target), m_policy(policy) {}

    // As the tree's number node: a text that is no JSON number raises, any other is
    // written as given. With a policy: a number token that reads as a finite double
    // keeps its text, anything else takes the policy's value.
    void OnNumber(const QString& Data) override {
        if (!m_policy) {
            const Number number{QStringView(Data)};
            return Literal(number.Latin1Text().data(), number.Latin1Text().size());
        }
        NumberByPolicy(Data, *m_policy);
    }
    // A finite float's marshaller text ("0.0" for zero) is a number token; only one
    // near the largest double may round to a text that reads as infinite.
    void OnFloat(double value) override {
        if (value == 0.0 && !std::signbit(value)) return Literal("0.0", 3);
        if (!m_policy || !std::isfinite(value) || std::fabs(value) > 1e300) return OnNumber(MarshalFloatText(value));
        Run(MarshalFloatText(value));
    }
    void OnJsonValue(const Node& value) override {
        Run(ToJson(value));
    }

private:
    std::optional<TNonFiniteNumberPolicy> m_policy;
};

// The same events written as compact UTF-8 text without a policy: byte for byte the
// UTF-8 form of the tree the plain Converter builds, without the tree.
class Utf8TextConverter final : public CompactTextConverter<QByteArray, char> {
public:
    explicit Utf8TextConverter(QByteArray& target) : CompactTextConverter(target) {}

    // As the tree's number node: a text that is no JSON number raises.
    void OnNumber(const QString& Data) override {
        const Number number{QStringView(Data)};
        Literal(number.Latin1Text().data(), number.Latin1Text().size());
    }
    void OnFloat(double value) override {
        if (value == 0.0 && !std::signbit(value)) return Literal("0.0", 3);
        OnNumber(MarshalFloatText(value));
    }
    void OnJsonValue(const Node& value) override {
        const QByteArray text = ToJsonUtf8(value);
        Literal(text.constData(), size_t(text.size()));
    }
};

}  // namespace

std::unique_ptr<Node> TObjectToJson::ObjectToJsonValue(const ObjectWalk& AObject, TJsonOptions AOptions,
                                                       TNonFiniteNumberPolicy errorHandling) {
    TNonFiniteNumberConverter converter(errorHandling);
    if (AObject)
        AObject(converter, MarshalSettingsFor(AOptions));
    std::unique_ptr<Node> value = converter.TakeResult();
    if (!value)
        value = std::make_unique<Null>();  // nothing to convert
    const bool emptyStrings = AOptions.Contains(joIgnoreEmptyStrings);
    const bool emptyArrays = AOptions.Contains(joIgnoreEmptyArrays);
    if (Object* object = value->AsObject(); object && (emptyStrings || emptyArrays))
        Clean(*object, emptyStrings, emptyArrays);
    return value;
}

std::unique_ptr<Node> TObjectToJson::ObjectToJsonValue(const rtl::TObject* AObject, TJsonOptions AOptions,
                                                       TNonFiniteNumberPolicy errorHandling) {
    return ObjectToJsonValue(ObjectFieldsWalk(AObject), AOptions, errorHandling);
}

QString TObjectToJson::ObjectToJsonString(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                          TJsonOptions AOptions) {
    return ToJson(*ObjectToJsonValue(AObject, AOptions, errorHandling));
}

QString TObjectToJson::ObjectToJsonString(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                          TJsonOptions AOptions) {
    return ToJson(*ObjectToJsonValue(AObject, AOptions, errorHandling));
}

QByteArray TObjectToJson::ObjectToJsonUtf8(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                           qsizetype expectedBytes, TJsonOptions AOptions) {
    if (AOptions.Contains(joIgnoreEmptyStrings) || AOptions.Contains(joIgnoreEmptyArrays))
        return ToJsonUtf8(*ObjectToJsonValue(AObject, AOptions, errorHandling));
    QByteArray text;
    TNonFiniteNumberTextConverter converter(text, errorHandling);
    if (expectedBytes > 0) converter.Reserve(size_t(expectedBytes));
    if (AObject) AObject(converter, MarshalSettingsFor(AOptions));
    converter.Finish();
    return text;
}

QString TObjectToJson::ObjectToJsonText(const ObjectWalk& AObject, TNonFiniteNumberPolicy errorHandling,
                                        qsizetype expectedLength, TJsonOptions AOptions) {
    if (AOptions.Contains(joIgnoreEmptyStrings) || AOptions.Contains(joIgnoreEmptyArrays))
        return ToJson(*ObjectToJsonValue(AObject, AOptions, errorHandling), expectedLength);
    QString text;
    Utf16TextConverter converter(text, errorHandling);
    converter.Reserve(size_t(std::max<qsizetype>(expectedLength, 256)));
    if (AObject) AObject(converter, MarshalSettingsFor(AOptions));
    converter.Finish();
    return text;
}

QString TObjectToJson::ObjectToJsonText(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                        qsizetype expectedLength, TJsonOptions AOptions) {
    return ObjectToJsonText(ObjectFieldsWalk(AObject), errorHandling, expectedLength, AOptions);
}

QString ObjectToJsonString(const rtl::TObject* object, qsizetype expectedLength) {
    QString text;
    ObjectToJsonString(object, expectedLength, text);
    return text;
}

void ObjectToJsonString(const rtl::TObject* object, qsizetype expectedLength, QString& text) {
    const qsizetype room = std::max<qsizetype>(expectedLength, 256);
    // A shared buffer would be copied before it is written, and one far larger than
    // the text would stay with the text: both are dropped for fresh room. "Far larger"
    // is beyond what a fresh write can come to (room rounded up by the allocator, then
    // doubled once when the text outgrows it): four times the room.
    if (!text.isDetached() || text.capacity() < room || text.capacity() / 4 > room) text = QString();
    Utf16TextConverter converter(text);
    converter.Reserve(size_t(room));
    ObjectFieldsWalk(object)(converter, JsonModelSettings());
    converter.Finish();
}

QByteArray ObjectToJsonUtf8(const rtl::TObject* object, qsizetype expectedBytes) {
    QByteArray text;
    Utf8TextConverter converter(text);
    converter.Reserve(size_t(std::max<qsizetype>(expectedBytes, 256)));
    ObjectFieldsWalk(object)(converter, JsonModelSettings());
    converter.Finish();
    return text;
}

QByteArray TObjectToJson::ObjectToJsonUtf8(const rtl::TObject* AObject, TNonFiniteNumberPolicy errorHandling,
                                           qsizetype expectedBytes, TJsonOptions AOptions) {
    return ObjectToJsonUtf8(ObjectFieldsWalk(AObject), errorHandling, expectedBytes, AOptions);
}

}  // namespace json
