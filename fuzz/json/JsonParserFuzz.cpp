// libFuzzer target for the JSON parser (scripts/fuzz fuzz_json_parser [seconds]).
// For every input: the byte and text entry points agree; an accepted document is
// written, read back and written again to the same text; the adapters read every
// node without crashing; and acceptance agrees with nlohmann/json except where
// this parser is deliberately different (nesting limit, escaped lone surrogates,
// numbers beyond the range of a double kept as text, a leading byte-order mark;
// nlohmann also takes a NUL byte for the end of the text, so such inputs are not compared).

#include "platform/json/Json.h"
#include "platform/json/JsonNodeAdapters.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

void Visit(const std::shared_ptr<json::IJsonValue>& value) {
    try {
        (void)value->Text();
        (void)value->AsInteger();
    } catch (const rtl::Exception&) {
    }
    try {
        (void)value->AsFloat();
    } catch (const rtl::Exception&) {
    }
    switch (value->Kind()) {
    case json::JsonValueKind::Object: {
        auto object = value->AsObject();
        for (int i = 0; i < object->Count(); ++i) {
            (void)object->Find(object->Name(i));
            Visit(object->Value(i));
        }
        break;
    }
    case json::JsonValueKind::Array: {
        auto array = value->AsArray();
        for (int i = 0; i < array->Count(); ++i)
            Visit(array->Element(i));
        break;
    }
    default: break;
    }
}

bool HasSurrogateEscape(QByteArrayView bytes) {
    for (qsizetype i = 0; i + 2 < bytes.size(); ++i)
        if (bytes[i] == '\\' && bytes[i + 1] == 'u' && (bytes[i + 2] == 'd' || bytes[i + 2] == 'D'))
            return true;
    return false;
}

// A number too large for a double: kept as text here, refused by nlohmann.
bool HasHugeNumber(const json::Node& node) {
    if (const json::Number* number = node.AsNumber()) {
        double ignored;
        return !number->ToDouble(ignored);
    }
    if (const json::Object* object = node.AsObject()) {
        for (const auto& pair : object->Pairs())
            if (HasHugeNumber(*pair.value))
                return true;
    } else if (const json::Array* array = node.AsArray()) {
        for (const auto& item : array->Items())
            if (HasHugeNumber(*item))
                return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<json::Node> root;
    QString reason;
    try {
        root = json::ParseUtf8(bytes);
    } catch (const json::EJsonParseError& e) {
        reason = e.Reason();
    }

    if (!bytes.contains('\0')) {
        const bool theirs = nlohmann::json::accept(bytes.begin(), bytes.end());
        if (root && !theirs)
            Check(HasSurrogateEscape(bytes) || HasHugeNumber(*root));
        if (!root && theirs)
            Check(reason.contains(QLatin1String("nested deeper")) || bytes.startsWith("\xEF\xBB\xBF"));
    }

    // Valid UTF-8 reads the same through the text entry point.
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() == bytes) {
        std::unique_ptr<json::Node> fromText;
        try {
            fromText = json::Parse(text);
        } catch (const json::EJsonParseError&) {
        }
        Check(bool(fromText) == bool(root));
        if (root)
            Check(json::ToJson(*fromText) == json::ToJson(*root));
    }

    if (!root)
        return 0;
    const QByteArray written = json::ToJsonUtf8(*root);
    Check(QString::fromUtf8(written) == json::ToJson(*root));
    auto again = json::ParseUtf8(written);
    Check(json::ToJsonUtf8(*again) == written);
    Visit(std::make_shared<json::TJsonValueWrapper>(root.get()));
    return 0;
}
