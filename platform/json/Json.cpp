/*
 * Builds and edits the in-memory JSON tree and checks and converts number tokens. A parent owns
 * its children through its list, and each child points back to it; adding sets both sides and
 * removing clears both, so the two must change together. Numbers stay as text until a caller asks
 * for a value. Misuse raises before the tree is changed.
 */
#include "platform/json/Json.h"

#include <charconv>
#include <cmath>

namespace json {

namespace {

[[noreturn]] void ThrowOutOfRange() {
    throw rtl::EArgumentException(QStringLiteral("Argument out of range"));
}

// Runs before either Add changes anything. A value with a parent is already owned by that parent's
// list, so adopting it again would free it twice.
void CheckAdoptable(const Node* value) {
    if (!value)
        throw EJsonException(QStringLiteral("A JSON value to add is missing"));
    if (value->Parent())
        throw EJsonException(QStringLiteral("The JSON value already belongs to an object or array"));
}

// The character source is a parameter so that 8-bit and UTF-16 text share one scan. "-0.5e+3"
// passes; "1." fails because a digit must follow the point.
template <class CharAt>
bool ScanNumber(size_t size, CharAt at) {
    size_t i = 0;
    auto digit = [&](size_t k) { return k < size && at(k) >= '0' && at(k) <= '9'; };
    if (i < size && at(i) == '-')
        ++i;
    if (!digit(i))
        return false;
    // A leading zero stands alone: for "01" the scan stops at index 1 of 2 and the final length
    // test refuses it.
    if (at(i) == '0')
        ++i;
    else
        while (digit(i))
            ++i;
    if (i < size && at(i) == '.') {
        ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < size && (at(i) == 'e' || at(i) == 'E')) {
        ++i;
        if (i < size && (at(i) == '+' || at(i) == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == size;
}

// Rough decimal exponent of a number token whose conversion went out of range:
// negative means the value is tiny (it underflowed), otherwise it is huge.
bool IsUnderflow(std::string_view text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Counts integer digits from the first nonzero one, or subtracts the zeros right after the
    // point, then adds the written exponent. "0.001e-400" gives -2 - 400 = -402, tiny; "123e400"
    // gives 3 + 400 = 403, huge.
    long long exponent = 0;
    bool seenNonZero = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++exponent;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (seenNonZero)
                continue;
            if (text[i] == '0')
                --exponent;
            else
                seenNonZero = true;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        long long e = 0;
        // Digits stop counting once e reaches 100000000, so an exponent of any length stays below
        // 1000000000 and cannot overflow.
        for (; i < text.size(); ++i)
            if (e < 100000000)
                e = e * 10 + (text[i] - '0');
        exponent += negative ? -e : e;
    }
    return exponent < 0;
}

}  // namespace

bool IsNumberText(std::string_view text) {
    return ScanNumber(text.size(), [&](size_t k) { return text[k]; });
}

bool IsNumberText(QStringView text) {
    return ScanNumber(size_t(text.size()), [&](size_t k) { return text[qsizetype(k)].unicode(); });
}

// ---- Node -------------------------------------------------------------------

Object* Node::AsObject() { return IsObject() ? static_cast<Object*>(this) : nullptr; }
const Object* Node::AsObject() const { return IsObject() ? static_cast<const Object*>(this) : nullptr; }
Array* Node::AsArray() { return IsArray() ? static_cast<Array*>(this) : nullptr; }
const Array* Node::AsArray() const { return IsArray() ? static_cast<const Array*>(this) : nullptr; }
const String* Node::AsString() const { return IsString() ? static_cast<const String*>(this) : nullptr; }
const Number* Node::AsNumber() const { return IsNumber() ? static_cast<const Number*>(this) : nullptr; }

QString Node::ValueText() const {
    switch (m_type) {
    case NodeType::Null: return QStringLiteral("null");
    case NodeType::False: return QStringLiteral("false");
    case NodeType::True: return QStringLiteral("true");
    case NodeType::Number: return static_cast<const Number*>(this)->Text();
    case NodeType::String: return static_cast<const String*>(this)->Value();
    case NodeType::Object:
    case NodeType::Array: break;
    }
    return QString();
}

// Finds the node by its address, not by its content, so an equal sibling is not taken by mistake.
// Remove then clears the parent link and passes on ownership.
std::unique_ptr<Node> Node::TakeFromParent() {
    if (!m_parent)
        throw EJsonException(QStringLiteral("The JSON value has no parent to be taken from"));
    if (Object* object = m_parent->AsObject()) {
        for (int i = 0; i < object->Count(); ++i)
            if (object->m_pairs[size_t(i)].value.get() == this)
                return object->Remove(i);
    } else if (Array* array = m_parent->AsArray()) {
        for (int i = 0; i < array->Count(); ++i)
            if (array->m_items[size_t(i)].get() == this)
                return array->Remove(i);
    }
    throw EJsonException(QStringLiteral("The JSON value is not found in its parent"));
}

// Recurses through the children and rebuilds them with Add, which points each copy at its new
// parent and keeps pair order and duplicate names. The recursion goes as deep as the nesting.
std::unique_ptr<Node> Node::Clone() const {
    switch (m_type) {
    case NodeType::Null: return std::make_unique<Null>();
    case NodeType::False: return std::make_unique<Boolean>(false);
    case NodeType::True: return std::make_unique<Boolean>(true);
    case NodeType::Number:
        return std::make_unique<Number>(static_cast<const Number*>(this)->Latin1Text(), Number::Trusted{});
    case NodeType::String: return std::make_unique<String>(static_cast<const String*>(this)->Value());
    case NodeType::Object: {
        auto copy = std::make_unique<Object>();
        const auto& pairs = static_cast<const Object*>(this)->Pairs();
        copy->Reserve(int(pairs.size()));
        for (const auto& pair : pairs)
            copy->Add(pair.name, pair.value->Clone());
        return copy;
    }
    case NodeType::Array: {
        auto copy = std::make_unique<Array>();
        const auto& items = static_cast<const Array*>(this)->Items();
        copy->Reserve(int(items.size()));
        for (const auto& item : items)
            copy->Add(item->Clone());
        return copy;
    }
    }
    return std::make_unique<Null>();
}

// ---- Number -----------------------------------------------------------------

Number::Number(QStringView text) : Node(NodeType::Number) {
    if (!IsNumberText(text))
        throw EJsonException(QStringLiteral("'%1' is not a JSON number").arg(text));
    // The check above lets through ASCII characters alone, so the Latin-1 conversion loses
    // nothing.
    m_text = text.toLatin1().toStdString();
}

Number::Number(int64_t value) : Node(NodeType::Number), m_text(std::to_string(value)) {}

// The whole text must be consumed: "7.0" stops at the point and gives false, although out already
// holds 7. Callers must not use out after false.
bool Number::ToInt64(int64_t& out) const {
    const char* begin = m_text.data();
    const char* end = begin + m_text.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    return ec == std::errc() && ptr == end;
}

bool Number::IsInt64() const {
    int64_t ignored;
    return ToInt64(ignored);
}

bool Number::ToDouble(double& out) const {
    const char* begin = m_text.data();
    const char* end = begin + m_text.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    // from_chars reports the same error for too large and too small. "1e-400" counts 1 - 400 =
    // -399 and becomes zero, "-1e-400" negative zero, while "1e400" falls through and gives false.
    if (ec == std::errc::result_out_of_range && IsUnderflow(m_text)) {
        out = (m_text[0] == '-') ? -0.0 : 0.0;
        return true;
    }
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// ---- Object -----------------------------------------------------------------

const QString& Object::Name(int index) const {
    if (index < 0 || index >= Count())
        ThrowOutOfRange();
    return m_pairs[size_t(index)].name;
}

Node* Object::ValueAt(int index) const {
    if (index < 0 || index >= Count())
        ThrowOutOfRange();
    return m_pairs[size_t(index)].value.get();
}

// A linear scan, so the cost of each lookup grows with the number of pairs.
Node* Object::Find(QStringView name) const {
    for (const auto& pair : m_pairs)
        if (pair.name == name)
            return pair.value.get();
    return nullptr;
}

// The list holds pointers to nodes, so the returned pointer stays good when later additions move
// the pairs.
Node* Object::Add(QString name, std::unique_ptr<Node> value) {
    CheckAdoptable(value.get());
    value->m_parent = this;
    m_pairs.push_back(Pair{std::move(name), std::move(value)});
    return m_pairs.back().value.get();
}

std::unique_ptr<Node> Object::Remove(int index) {
    if (index < 0 || index >= Count())
        ThrowOutOfRange();
    // Moved out before the erase, which would otherwise destroy the value with its pair. Later
    // pairs shift down by one, so a loop that removes must not advance its index afterwards.
    std::unique_ptr<Node> value = std::move(m_pairs[size_t(index)].value);
    m_pairs.erase(m_pairs.begin() + index);
    value->m_parent = nullptr;
    return value;
}

// ---- Array ------------------------------------------------------------------

Node* Array::At(int index) const {
    if (index < 0 || index >= Count())
        ThrowOutOfRange();
    return m_items[size_t(index)].get();
}

Node* Array::Add(std::unique_ptr<Node> value) {
    CheckAdoptable(value.get());
    value->m_parent = this;
    m_items.push_back(std::move(value));
    return m_items.back().get();
}

// Works as Object::Remove does: the caller becomes the owner, the node can be added elsewhere, and
// later items move down one index.
std::unique_ptr<Node> Array::Remove(int index) {
    if (index < 0 || index >= Count())
        ThrowOutOfRange();
    std::unique_ptr<Node> value = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    value->m_parent = nullptr;
    return value;
}

}  // namespace json
