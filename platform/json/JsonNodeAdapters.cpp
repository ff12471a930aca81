/*
 * Puts raw document nodes behind the value, object and array interfaces. Most operations first
 * pass a guard that raises once the node is released or has the wrong type, then forward to the
 * node. Children come back through virtual wrap functions, so everything reached from one adapter
 * keeps that adapter's way of reading integers. The factory makes free root nodes that no parent
 * owns yet; each must later be added to a container or released, or it leaks.
 */
#include "platform/json/JsonNodeAdapters.h"

#include "platform/json/JsonNumberText.h"
#include "platform/json/JsonWriter.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace json {

namespace {

[[noreturn]] void ThrowNotInteger(const QString& text) {
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void ThrowNotFloat(const QString& text) {
    throw rtl::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

[[noreturn]] void ThrowInvalidOp() {
    throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
}


// Truncation toward zero into a signed 64-bit integer, as the run-time library's
// Trunc: a value outside the range (or not a number) is an invalid operation.
int64_t Trunc(double value) {
    const double t = std::trunc(value);
    // The test is negated so that NaN, for which both comparisons are false, also raises. The
    // upper bound is exclusive because 2^63 - 1 has no exact double: the nearest one is 2^63,
    // which no longer fits. -2^63 is exact and fits, so the lower bound is inclusive.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        ThrowInvalidOp();
    return int64_t(t);
}

}  // namespace

JsonValueKind KindOf(const Node& node) {
    switch (node.Type()) {
    case NodeType::Null: return JsonValueKind::Null;
    case NodeType::Number:
        return static_cast<const Number&>(node).IsInt64() ? JsonValueKind::Integer : JsonValueKind::Float;
    case NodeType::String: return JsonValueKind::String;
    case NodeType::True:
    case NodeType::False: return JsonValueKind::Boolean;
    case NodeType::Object: return JsonValueKind::Object;
    case NodeType::Array: return JsonValueKind::Array;
    }
    return JsonValueKind::Null;
}

int64_t StrictIntegerOf(const Node& node) {
    const Number* number = node.AsNumber();
    int64_t value = 0;
    // The null test comes first, so ToInt64 runs only on a number; the message then quotes the
    // number's own text, or the JSON text of another kind of node.
    if (!number || !number->ToInt64(value))
        ThrowNotInteger(number ? number->Text() : ToJson(node));
    return value;
}

int64_t TruncatedIntegerOf(const Node& node) {
    const Number* number = node.AsNumber();
    // Only a text with a point goes through a double: "-2.9" gives -2. A whole number stays on the
    // integer path, since a double would lose digits above 2^53 (9007199254740993 would become
    // 9007199254740992). A node that is no number also falls through, and the strict reading
    // raises for it.
    if (number && number->Latin1Text().find('.') != std::string::npos) {
        double value = 0;
        if (!number->ToDouble(value))
            ThrowNotFloat(number->Text());
        return Trunc(value);
    }
    return StrictIntegerOf(node);
}

double FloatOf(const Node& node) {
    const Number* number = node.AsNumber();
    double value = 0;
    if (!number || !number->ToDouble(value))
        ThrowNotFloat(number ? number->Text() : ToJson(node));
    return value;
}

// ---- shared part ------------------------------------------------------------------

namespace detail {

Node* TJsonNodeWrapperBase::Held() const {
    if (!FValue)
        throw EJsonException(QStringLiteral("The JSON value adapter holds no node (it was released)"));
    return FValue;
}

// AsObject wraps a node of whatever type, so a wrong type shows up here, at the first object
// operation. A released node is reported before the type is looked at.
Object* TJsonNodeWrapperBase::HeldObject() const {
    Object* object = Held()->AsObject();
    if (!object)
        throw EJsonException(QStringLiteral("The JSON value is not an object"));
    return object;
}

Array* TJsonNodeWrapperBase::HeldArray() const {
    Array* array = Held()->AsArray();
    if (!array)
        throw EJsonException(QStringLiteral("The JSON value is not an array"));
    return array;
}

// Unlike the reading operations, this does not raise after Release: a released adapter reports
// Null, the same as a real null node.
JsonValueKind TJsonNodeWrapperBase::Kind() const {
    if (!FValue)
        return JsonValueKind::Null;
    return KindOf(*FValue);
}

QString TJsonNodeWrapperBase::Text() const { return Held()->ValueText(); }

bool TJsonNodeWrapperBase::AsBoolean() const { return Held()->IsTrue(); }

std::shared_ptr<IJsonObject> TJsonNodeWrapperBase::AsObject() const { return WrapObject(Held()); }

std::shared_ptr<IJsonArray> TJsonNodeWrapperBase::AsArray() const { return WrapArray(Held()); }

double TJsonNodeWrapperBase::AsFloat() const { return FloatOf(*Held()); }

QString TJsonNodeWrapperBase::JsonText() const { return ToJson(*Held()); }

// A second call does nothing. Only this adapter forgets the node: others over the same node, or
// over nodes inside it, keep their old pointers and must not be used afterwards.
void TJsonNodeWrapperBase::Release() {
    if (!FValue)
        return;
    Node* node = FValue;
    FValue = nullptr;
    // A node with a parent is owned by it, so it has to be detached first; a plain delete would
    // leave the parent holding a freed child.
    if (node->Parent())
        node->TakeFromParent();  // the returned owner frees it here
    else
        delete node;
}

int64_t TJsonNodeWrapperBase::StrictInteger() const { return StrictIntegerOf(*Held()); }

int64_t TJsonNodeWrapperBase::TruncatingInteger() const { return TruncatedIntegerOf(*Held()); }

namespace {

// The node of `value` may join `container` only when it is a free root and not
// the container itself or one of its ancestors.
Node* Adoptable(const Node* container, const std::shared_ptr<IJsonValue>& value) {
    Node* node = value ? value->JsonNode() : nullptr;
    if (!node)
        throw EJsonException(QStringLiteral("A JSON value to add is missing"));
    // A node with a parent already has an owner, and a second one would free it twice. Past this
    // test the node is a root, so the walk below can match only the top of the container's own
    // tree, which would otherwise end up owning itself.
    if (node->Parent())
        throw EJsonException(QStringLiteral("The JSON value already belongs to an object or array"));
    for (const Node* n = container; n; n = n->Parent())
        if (n == node)
            throw EJsonException(QStringLiteral("A JSON value cannot be added inside itself"));
    return node;
}

}  // namespace

void TJsonNodeWrapperBase::AddToArray(const std::shared_ptr<IJsonValue>& value) {
    Array* array = HeldArray();
    // Ownership moves only after the checks pass; when they raise, the node still belongs to the
    // caller. The caller's adapter keeps pointing at the node after it joins the array.
    array->Add(std::unique_ptr<Node>(Adoptable(array, value)));
}

// Each call makes a new adapter, so two reads of one element share the node but not the adapter.
std::shared_ptr<IJsonValue> TJsonNodeWrapperBase::ArrayElement(int index) const {
    return WrapValue(HeldArray()->At(index));
}

int TJsonNodeWrapperBase::ArrayCount() const { return HeldArray()->Count(); }

void TJsonNodeWrapperBase::AddToObject(const QString& name, const std::shared_ptr<IJsonValue>& value) {
    Object* object = HeldObject();
    object->Add(name, std::unique_ptr<Node>(Adoptable(object, value)));
}

std::shared_ptr<IJsonValue> TJsonNodeWrapperBase::ObjectFind(const QString& name) const {
    Node* found = HeldObject()->Find(name);
    // A member holding JSON null is found and gives an adapter of kind Null; nullptr means that
    // the name is absent.
    return found ? WrapValue(found) : nullptr;
}

QString TJsonNodeWrapperBase::ObjectName(int index) const { return HeldObject()->Name(index); }

std::shared_ptr<IJsonValue> TJsonNodeWrapperBase::ObjectValue(int index) const {
    return WrapValue(HeldObject()->ValueAt(index));
}

int TJsonNodeWrapperBase::ObjectCount() const { return HeldObject()->Count(); }

}  // namespace detail

// ---- the strict set -----------------------------------------------------------------

std::shared_ptr<IJsonValue> TJsonStrictValueWrapper::WrapValue(Node* node) const {
    // The result is a plain value adapter even over an object or array; AsObject or AsArray gives
    // the one with the container operations.
    return std::make_shared<TJsonStrictValueWrapper>(node);
}
std::shared_ptr<IJsonObject> TJsonStrictValueWrapper::WrapObject(Node* node) const {
    return std::make_shared<TJsonStrictObjectWrapper>(node);
}
std::shared_ptr<IJsonArray> TJsonStrictValueWrapper::WrapArray(Node* node) const {
    return std::make_shared<TJsonStrictArrayWrapper>(node);
}

namespace {

template <class Wrapper, class N, class... Args>
std::shared_ptr<Wrapper> MakeWrapped(Args&&... args) {
    // The unique_ptr keeps the node until the adapter exists, so a failed allocation of the
    // adapter frees it.
    auto node = std::make_unique<N>(std::forward<Args>(args)...);
    auto wrapper = std::make_shared<Wrapper>(node.get());
    node.release();  // the adapter's user frees it: by adding it to a parent or by Release
    return wrapper;
}

}  // namespace

std::shared_ptr<IJsonValue> TJsonNodeFactory::MakeTrue() const {
    return MakeWrapped<TJsonStrictValueWrapper, Boolean>(true);
}
std::shared_ptr<IJsonValue> TJsonNodeFactory::MakeFalse() const {
    return MakeWrapped<TJsonStrictValueWrapper, Boolean>(false);
}
std::shared_ptr<IJsonValue> TJsonNodeFactory::MakeNull() const {
    return MakeWrapped<TJsonStrictValueWrapper, Null>();
}
std::shared_ptr<IJsonObject> TJsonNodeFactory::MakeObject() const {
    return MakeWrapped<TJsonStrictObjectWrapper, Object>();
}
std::shared_ptr<IJsonArray> TJsonNodeFactory::MakeArray() const {
    return MakeWrapped<TJsonStrictArrayWrapper, Array>();
}
std::shared_ptr<IJsonValue> TJsonNodeFactory::MakeString(const QString& value) const {
    return MakeWrapped<TJsonStrictValueWrapper, String>(value);
}

// The text is made before the node, so a failure leaves nothing to free. The length is passed on
// because the buffer has no terminator. 0.1 + 0.2 is stored as "0.3": fifteen digits are kept and
// trailing zeros dropped.
std::shared_ptr<IJsonValue> TJsonNodeFactory::MakeNumber(double value) const {
    char text[NumberTextCapacity];
    const size_t length = NumberText(value, text);  // NaN and the infinities fail here
    return MakeWrapped<TJsonStrictValueWrapper, Number>(std::string(text, length), Number::Trusted{});
}

// ---- the truncating set -------------------------------------------------------------

std::shared_ptr<IJsonValue> TJsonValueWrapper::WrapValue(Node* node) const {
    // Elements and members read through this set truncate as well: an element "2.9" reads as 2
    // here, while the strict set raises for it.
    return std::make_shared<TJsonValueWrapper>(node);
}
std::shared_ptr<IJsonObject> TJsonValueWrapper::WrapObject(Node* node) const {
    return std::make_shared<TJsonObjectWrapper>(node);
}
std::shared_ptr<IJsonArray> TJsonValueWrapper::WrapArray(Node* node) const {
    return std::make_shared<TJsonArrayWrapper>(node);
}

}  // namespace json
