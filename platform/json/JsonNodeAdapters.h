#pragma once
// The abstract JSON interfaces that the object-graph writer and reader work on,
// and the adapters that put the document model of Json.h behind them.
//
// Ownership: an adapter holds a node (`FValue`) but never frees it when the
// adapter goes away; only Release frees the node (with everything inside it).
// A node added to an object or array belongs to that parent from then on.
// Adapters are shared (reference counted) and may hold the same node at once.
//
// Two adapter sets differ only in the integer operation: the strict set
// (TJsonStrict..., made by TJsonNodeFactory; the object-graph writer's) reads the
// number text as a 64-bit integer, the truncating set (TJson...; the object-graph
// reader's) truncates a decimal text toward zero first.

#include "platform/json/Json.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace json {

// Value kinds as the adapters report them; the numbers appear in log lines.
enum class JsonValueKind : int { String = 0, Integer = 1, Float = 2, Object = 3, Array = 4, Boolean = 5, Null = 6 };

class IJsonObject;
class IJsonArray;

// What the adapters report of a node, for readers that walk nodes themselves.
// The kind of a node: a number is an Integer when its text is a whole number in the
// signed 64-bit range, else a Float.
JsonValueKind KindOf(const Node& node);
// A number node's text as a signed 64-bit integer; rtl::EConvertError "'<text>' is
// not a valid integer value" otherwise (the text of a node that is no number is its
// JSON text).
int64_t StrictIntegerOf(const Node& node);
// The same, but a number with a decimal point is truncated toward zero first
// (rtl::EInvalidOp beyond the 64-bit range).
int64_t TruncatedIntegerOf(const Node& node);
// A number node's value; rtl::EConvertError "'<text>' is not a valid floating point
// value" for a node that is no finite number.
double FloatOf(const Node& node);


class IJsonValue {
public:
    virtual ~IJsonValue() = default;
    virtual JsonValueKind Kind() const = 0;
    // A string's text, a number's text, "true", "false" or "null"; "" for objects and arrays.
    virtual QString Text() const = 0;
    virtual bool AsBoolean() const = 0;  // true only for the true node
    // Adapters over the same node; the node's type is checked when they are used.
    virtual std::shared_ptr<IJsonObject> AsObject() const = 0;
    virtual std::shared_ptr<IJsonArray> AsArray() const = 0;
    virtual int64_t AsInteger() const = 0;  // rtl::EConvertError when the text is no integer
    virtual double AsFloat() const = 0;     // rtl::EConvertError for a node that is no finite number
    virtual Node* JsonNode() const = 0;      // the held node; nullptr after Release
    virtual QString JsonText() const = 0;    // compact JSON text of the node
    // Frees the held node and everything inside it (taking it out of its parent
    // first, if it has one) and forgets it.
    virtual void Release() = 0;
};

class IJsonArray : public virtual IJsonValue {
public:
    // Appends the value's node, which belongs to the array from then on.
    virtual void Add(const std::shared_ptr<IJsonValue>& value) = 0;
    // rtl::EArgumentException "Argument out of range" for an index outside 0..Count-1.
    virtual std::shared_ptr<IJsonValue> Element(int index) const = 0;
    virtual int Count() const = 0;
};

class IJsonObject : public virtual IJsonValue {
public:
    // Appends a pair (an existing pair of that name stays); the node belongs to the object.
    virtual void Add(const QString& name, const std::shared_ptr<IJsonValue>& value) = 0;
    // The value of the first pair with exactly this name, or nullptr.
    virtual std::shared_ptr<IJsonValue> Find(const QString& name) const = 0;
    virtual QString Name(int index) const = 0;
    virtual std::shared_ptr<IJsonValue> Value(int index) const = 0;
    virtual int Count() const = 0;
};

class IJsonFactory {
public:
    virtual ~IJsonFactory() = default;
    virtual std::shared_ptr<IJsonValue> MakeTrue() const = 0;
    virtual std::shared_ptr<IJsonValue> MakeFalse() const = 0;
    virtual std::shared_ptr<IJsonValue> MakeNull() const = 0;
    virtual std::shared_ptr<IJsonObject> MakeObject() const = 0;
    virtual std::shared_ptr<IJsonArray> MakeArray() const = 0;
    // The number rule: whole values below 1E15 as integers ("42", not "42.0"),
    // others in the general 15-digit form ("2.5", "1E15", "5E-6"); NaN and the
    // infinities raise rtl::EInvalidOp and make no node.
    virtual std::shared_ptr<IJsonValue> MakeNumber(double value) const = 0;
    virtual std::shared_ptr<IJsonValue> MakeString(const QString& value) const = 0;
};

// ---- shared implementation of both adapter sets ------------------------------

namespace detail {

class TJsonNodeWrapperBase : public virtual IJsonValue {
public:
    JsonValueKind Kind() const override;
    QString Text() const override;
    bool AsBoolean() const override;
    std::shared_ptr<IJsonObject> AsObject() const override;
    std::shared_ptr<IJsonArray> AsArray() const override;
    double AsFloat() const override;
    Node* JsonNode() const override { return FValue; }
    QString JsonText() const override;
    void Release() override;

protected:
    explicit TJsonNodeWrapperBase(Node* node) : FValue(node) {}

    // Adapters of the same set over another node.
    virtual std::shared_ptr<IJsonValue> WrapValue(Node* node) const = 0;
    virtual std::shared_ptr<IJsonObject> WrapObject(Node* node) const = 0;
    virtual std::shared_ptr<IJsonArray> WrapArray(Node* node) const = 0;

    Node* Held() const;          // raises when the node was released
    Object* HeldObject() const;  // raises when the node is no object
    Array* HeldArray() const;    // raises when the node is no array
    int64_t StrictInteger() const;
    int64_t TruncatingInteger() const;
    void AddToArray(const std::shared_ptr<IJsonValue>& value);
    std::shared_ptr<IJsonValue> ArrayElement(int index) const;
    int ArrayCount() const;
    void AddToObject(const QString& name, const std::shared_ptr<IJsonValue>& value);
    std::shared_ptr<IJsonValue> ObjectFind(const QString& name) const;
    QString ObjectName(int index) const;
    std::shared_ptr<IJsonValue> ObjectValue(int index) const;
    int ObjectCount() const;

    Node* FValue;
};

}  // namespace detail

// ---- the strict set --------------------------------------------------------------

class TJsonStrictValueWrapper : public detail::TJsonNodeWrapperBase {
public:
    explicit TJsonStrictValueWrapper(Node* node) : TJsonNodeWrapperBase(node) {}
    int64_t AsInteger() const override { return StrictInteger(); }

protected:
    std::shared_ptr<IJsonValue> WrapValue(Node* node) const override;
    std::shared_ptr<IJsonObject> WrapObject(Node* node) const override;
    std::shared_ptr<IJsonArray> WrapArray(Node* node) const override;
};

class TJsonStrictArrayWrapper : public TJsonStrictValueWrapper, public IJsonArray {
public:
    explicit TJsonStrictArrayWrapper(Node* node) : TJsonStrictValueWrapper(node) {}
    void Add(const std::shared_ptr<IJsonValue>& value) override { AddToArray(value); }
    std::shared_ptr<IJsonValue> Element(int index) const override { return ArrayElement(index); }
    int Count() const override { return ArrayCount(); }
};

class TJsonStrictObjectWrapper : public TJsonStrictValueWrapper, public IJsonObject {
public:
    explicit TJsonStrictObjectWrapper(Node* node) : TJsonStrictValueWrapper(node) {}
    void Add(const QString& name, const std::shared_ptr<IJsonValue>& value) override { AddToObject(name, value); }
    std::shared_ptr<IJsonValue> Find(const QString& name) const override { return ObjectFind(name); }
    QString Name(int index) const override { return ObjectName(index); }
    std::shared_ptr<IJsonValue> Value(int index) const override { return ObjectValue(index); }
    int Count() const override { return ObjectCount(); }
};

// Stateless; every operation makes a new node held by a new adapter of the strict set.
class TJsonNodeFactory : public IJsonFactory {
public:
    std::shared_ptr<IJsonValue> MakeTrue() const override;
    std::shared_ptr<IJsonValue> MakeFalse() const override;
    std::shared_ptr<IJsonValue> MakeNull() const override;
    std::shared_ptr<IJsonObject> MakeObject() const override;
    std::shared_ptr<IJsonArray> MakeArray() const override;
    std::shared_ptr<IJsonValue> MakeNumber(double value) const override;
    std::shared_ptr<IJsonValue> MakeString(const QString& value) const override;
};

// ---- the truncating set ----------------------------------------------------------

class TJsonValueWrapper : public detail::TJsonNodeWrapperBase {
public:
    explicit TJsonValueWrapper(Node* node) : TJsonNodeWrapperBase(node) {}
    int64_t AsInteger() const override { return TruncatingInteger(); }

protected:
    std::shared_ptr<IJsonValue> WrapValue(Node* node) const override;
    std::shared_ptr<IJsonObject> WrapObject(Node* node) const override;
    std::shared_ptr<IJsonArray> WrapArray(Node* node) const override;
};

class TJsonArrayWrapper : public TJsonValueWrapper, public IJsonArray {
public:
    explicit TJsonArrayWrapper(Node* node) : TJsonValueWrapper(node) {}
    void Add(const std::shared_ptr<IJsonValue>& value) override { AddToArray(value); }
    std::shared_ptr<IJsonValue> Element(int index) const override { return ArrayElement(index); }
    int Count() const override { return ArrayCount(); }
};

class TJsonObjectWrapper : public TJsonValueWrapper, public IJsonObject {
public:
    explicit TJsonObjectWrapper(Node* node) : TJsonValueWrapper(node) {}
    void Add(const QString& name, const std::shared_ptr<IJsonValue>& value) override { AddToObject(name, value); }
    std::shared_ptr<IJsonValue> Find(const QString& name) const override { return ObjectFind(name); }
    QString Name(int index) const override { return ObjectName(index); }
    std::shared_ptr<IJsonValue> Value(int index) const override { return ObjectValue(index); }
    int Count() const override { return ObjectCount(); }
};

}  // namespace json
