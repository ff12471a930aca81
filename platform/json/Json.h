#pragma once
// The JSON document model every stored and exchanged document goes through.
// It keeps what the text says, not just what it means:
//  - object pairs stay in the order they were added or parsed, duplicate names
//    included (Find gives the first);
//  - a number keeps its exact text ("7" and "7.0" stay different, "1E15" stays);
//  - strings are QString (UTF-16), so lengths and indexes match the stored text.
// A node belongs to at most one parent; a parent frees its children with itself.

#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// Errors of this layer: a wrong use of the model, a value that cannot be converted.
class EJsonException : public rtl::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EJsonException"); }
};

enum class NodeType : uint8_t { Null, False, True, Number, String, Object, Array };

namespace detail {

// The memory of nodes and of their pair and element lists. While a NodeArenaScope
// is open on the thread (the parser opens one per document), it comes from that
// document's arena: a few large blocks instead of one heap block per node, freed
// together once the last node of the document is gone. Otherwise it comes from the
// heap. Each block remembers where it came from, so a node may leave its document
// (TakeFromParent, Remove) and outlive it, and a list parsed into an arena may grow
// on the heap later.
void* AllocateNodeMemory(size_t size);
void FreeNodeMemory(void* memory) noexcept;

// Opens an arena for the nodes made on this thread until the scope closes; the
// arena lives on while any of its nodes does. `expectedBytes` sizes its first block.
class NodeArenaScope {
public:
    explicit NodeArenaScope(size_t expectedBytes);
    ~NodeArenaScope();
    NodeArenaScope(const NodeArenaScope&) = delete;
    NodeArenaScope& operator=(const NodeArenaScope&) = delete;

private:
    void* m_arena;
    void* m_previous;
};

template <class T>
struct NodeAllocator {
    using value_type = T;
    NodeAllocator() noexcept = default;
    template <class U>
    NodeAllocator(const NodeAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        static_assert(alignof(T) <= alignof(void*), "node memory is aligned for pointers");
        return static_cast<T*>(AllocateNodeMemory(n * sizeof(T)));
    }
    void deallocate(T* p, size_t) noexcept { FreeNodeMemory(p); }
    template <class U>
    bool operator==(const NodeAllocator<U>&) const noexcept { return true; }
};

}  // namespace detail

class Object;
class Array;
class String;
class Number;

class Node {
public:
    virtual ~Node() = default;
    static void* operator new(size_t size) { return detail::AllocateNodeMemory(size); }
    static void operator delete(void* memory) noexcept { detail::FreeNodeMemory(memory); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeType Type() const { return m_type; }
    bool IsNull() const { return m_type == NodeType::Null; }
    bool IsBoolean() const { return m_type == NodeType::True || m_type == NodeType::False; }
    bool IsTrue() const { return m_type == NodeType::True; }
    bool IsNumber() const { return m_type == NodeType::Number; }
    bool IsString() const { return m_type == NodeType::String; }
    bool IsObject() const { return m_type == NodeType::Object; }
    bool IsArray() const { return m_type == NodeType::Array; }

    // Checked downcasts: nullptr when the node is of another type.
    Object* AsObject();
    const Object* AsObject() const;
    Array* AsArray();
    const Array* AsArray() const;
    const String* AsString() const;
    const Number* AsNumber() const;

    // The value text: a string's text, a number's text, "true", "false", "null";
    // empty for objects and arrays.
    QString ValueText() const;

    // The object or array this node was added to, or nullptr for a root.
    Node* Parent() const { return m_parent; }
    // Removes the node from its parent and hands it over; a root is returned as is
    // only by its owner, so this raises for a node without a parent.
    std::unique_ptr<Node> TakeFromParent();

    // A deep copy without a parent.
    std::unique_ptr<Node> Clone() const;

protected:
    explicit Node(NodeType type) : m_type(type) {}
    void SetType(NodeType type) { m_type = type; }

private:
    friend class Object;
    friend class Array;
    Node* m_parent = nullptr;
    NodeType m_type;
};

class Null final : public Node {
public:
    Null() : Node(NodeType::Null) {}
};

class Boolean final : public Node {
public:
    explicit Boolean(bool value) : Node(value ? NodeType::True : NodeType::False) {}
    bool Value() const { return IsTrue(); }
};

class String final : public Node {
public:
    explicit String(QString value) : Node(NodeType::String), m_value(std::move(value)) {}
    const QString& Value() const { return m_value; }

private:
    QString m_value;
};

// A number holds the text of a JSON number token (RFC 8259 grammar) unchanged.
class Number final : public Node {
public:
    // Raises EJsonException when `text` is not a JSON number token.
    explicit Number(QStringView text);
    explicit Number(int64_t value);
    // For the parser: the text is known to be a valid token.
    struct Trusted {};
    Number(std::string text, Trusted) : Node(NodeType::Number), m_text(std::move(text)) {}

    QString Text() const { return QString::fromLatin1(m_text.data(), qsizetype(m_text.size())); }
    const std::string& Latin1Text() const { return m_text; }

    // True when the text is a whole number that fits a signed 64-bit integer.
    bool IsInt64() const;
    bool ToInt64(int64_t& out) const;
    // The value as a double; false when it is too large for a double (a value too
    // small gives zero of the right sign).
    bool ToDouble(double& out) const;

private:
    std::string m_text;
};

class Object final : public Node {
public:
    struct Pair {
        QString name;
        std::unique_ptr<Node> value;
    };

    Object() : Node(NodeType::Object) {}

    int Count() const { return int(m_pairs.size()); }
    // Index checks raise rtl::EArgumentException "Argument out of range".
    const QString& Name(int index) const;
    Node* ValueAt(int index) const;
    // The value of the first pair with exactly this name (case-sensitive), or nullptr.
    Node* Find(QStringView name) const;
    // Appends a pair; an existing pair of the same name stays. Returns the value.
    Node* Add(QString name, std::unique_ptr<Node> value);
    std::unique_ptr<Node> Remove(int index);
    void Reserve(int count) { m_pairs.reserve(size_t(count)); }

    using PairList = std::vector<Pair, detail::NodeAllocator<Pair>>;
    const PairList& Pairs() const { return m_pairs; }

private:
    friend class Node;
    PairList m_pairs;
};

class Array final : public Node {
public:
    Array() : Node(NodeType::Array) {}

    int Count() const { return int(m_items.size()); }
    Node* At(int index) const;  // raises rtl::EArgumentException "Argument out of range"
    Node* Add(std::unique_ptr<Node> value);
    std::unique_ptr<Node> Remove(int index);
    void Reserve(int count) { m_items.reserve(size_t(count)); }

    using ItemList = std::vector<std::unique_ptr<Node>, detail::NodeAllocator<std::unique_ptr<Node>>>;
    const ItemList& Items() const { return m_items; }

private:
    friend class Node;
    ItemList m_items;
};

// True when `text` is a JSON number token: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsNumberText(std::string_view text);
bool IsNumberText(QStringView text);

}  // namespace json
