#pragma once
// Custom attributes: objects attached to classes, fields, properties, methods and
// types in the registry, in declaration order. A lookup by attribute class also
// matches attributes of classes derived from it.

#include <QString>
#include <vector>

namespace meta {

// Root of every attribute class.
class TCustomAttribute {
public:
    TCustomAttribute() = default;
    TCustomAttribute(const TCustomAttribute&) = delete;
    TCustomAttribute& operator=(const TCustomAttribute&) = delete;
    virtual ~TCustomAttribute() = default;
};

// Attributes of one element, in declaration order; the registry owns them.
using AttributeList = std::vector<const TCustomAttribute*>;

// The attributes of `list` whose class is A or derives from it, in order.
template <class A>
std::vector<const A*> AttributesOf(const AttributeList& list) {
    std::vector<const A*> result;
    for (const TCustomAttribute* a : list) {
        if (const A* typed = dynamic_cast<const A*>(a)) result.push_back(typed);
    }
    return result;
}

// The first attribute of `list` whose class is A or derives from it, or null.
template <class A>
const A* FirstAttributeOf(const AttributeList& list) {
    for (const TCustomAttribute* a : list) {
        if (const A* typed = dynamic_cast<const A*>(a)) return typed;
    }
    return nullptr;
}

template <class A>
bool HasAttribute(const AttributeList& list) {
    return FirstAttributeOf<A>(list) != nullptr;
}

// The key of a field in JSON documents, when it differs from the default (the
// field name less a leading "F", first letter lowered).
class JSONNameAttribute : public TCustomAttribute {
public:
    explicit JSONNameAttribute(QString name) : name(std::move(name)) {}
    const QString name;
};

}  // namespace meta
