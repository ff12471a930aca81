#include "engine/proposal/StoredDocumentForm.h"

#include "platform/json/Json.h"
#include "platform/json/JsonParser.h"

#include <cstdint>
#include <memory>

namespace {

bool SameNumber(const json::Number& a, const json::Number& b) {
    if (a.Latin1Text() == b.Latin1Text()) return true;
    int64_t x = 0;
    int64_t y = 0;
    if (a.ToInt64(x) && b.ToInt64(y)) return x == y;
    double u = 0;
    double v = 0;
    return a.ToDouble(u) && b.ToDouble(v) && u == v;
}

bool SameNode(const json::Node& a, const json::Node& b);

bool SameObject(const json::Object& a, const json::Object& b) {
    if (a.Count() != b.Count()) return false;
    bool inOrder = true;
    for (int i = 0, n = a.Count(); i < n; ++i) {
        const json::Node* other = nullptr;
        if (a.Name(i) == b.Name(i)) {
            other = b.ValueAt(i);
        } else {
            inOrder = false;
            other = b.Find(a.Name(i));
        }
        if (!other || !SameNode(*a.ValueAt(i), *other)) return false;
    }
    // Members in another order: every name of the other one is found here too.
    if (!inOrder)
        for (int i = 0, n = b.Count(); i < n; ++i)
            if (!a.Find(b.Name(i))) return false;
    return true;
}

bool SameNode(const json::Node& a, const json::Node& b) {
    if (a.Type() != b.Type()) return false;
    switch (a.Type()) {
        case json::NodeType::Null:
        case json::NodeType::False:
        case json::NodeType::True:
            return true;
        case json::NodeType::Number:
            return SameNumber(*a.AsNumber(), *b.AsNumber());
        case json::NodeType::String:
            return a.AsString()->Value() == b.AsString()->Value();
        case json::NodeType::Object:
            return SameObject(*a.AsObject(), *b.AsObject());
        case json::NodeType::Array: {
            const json::Array& x = *a.AsArray();
            const json::Array& y = *b.AsArray();
            if (x.Count() != y.Count()) return false;
            for (int i = 0, n = x.Count(); i < n; ++i)
                if (!SameNode(*x.At(i), *y.At(i))) return false;
            return true;
        }
    }
    return false;
}

}  // namespace

bool SameJsonContent(QStringView a, QStringView b) {
    if (a == b) return true;
    try {
        const std::unique_ptr<json::Node> x = json::Parse(a);
        const std::unique_ptr<json::Node> y = json::Parse(b);
        return x && y && SameNode(*x, *y);
    } catch (const json::EJsonException&) {
        return false;
    }
}

bool TStoredDocumentForm::Keeps(const rtl::Nullable<QString>& stored, const QString& written) {
    if (!stored.HasValue()) return false;
    const QString& text = stored.Value();
    if (text == written) return true;
    // A text known to hold what this program wrote before: another written text is
    // other content, as the program writes one content in one form.
    if (known && text == knownStored) return written == knownWritten;
    if (!SameJsonContent(text, written)) return false;
    knownStored = text;
    knownWritten = written;
    known = true;
    return true;
}

void TStoredDocumentForm::Stored(const QString& written) {
    knownStored = written;
    knownWritten = written;
    known = true;
}
