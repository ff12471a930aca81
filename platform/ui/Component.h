#pragma once
// The root of the control tree's objects. A component belongs to its owner, which
// frees it (after the components created later, first); freeing a component first
// removes it from its owner. A component carries a name, an integer tag and a tag
// object (not owned), and answers its class name at run time.

#include "platform/rtl/Object.h"

#include <QString>
#include <functional>
#include <vector>

namespace ui {

// An event that only tells who raised it.
using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

class Component : public rtl::TObject {
public:
    // With an owner, the owner frees the component; without one, the creator does.
    explicit Component(Component* owner = nullptr);
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Component* Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    Component* Components(int index) const { return m_components.at(size_t(index)); }
    // Moves the component to another owner (or to none).
    void SetOwner(Component* owner);
    // The owned component of that name (case ignored), or null.
    Component* FindComponent(const QString& name) const;

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    rtl::TObject* TagObject() const { return m_tagObject; }
    void SetTagObject(rtl::TObject* object) { m_tagObject = object; }

    // The class name as the screens compare it ("TToolHeaderSimple").
    virtual QString ClassName() const { return QStringLiteral("TComponent"); }

private:
    Component* m_owner = nullptr;
    std::vector<Component*> m_components;  // owned
    QString m_name;
    int m_tag = 0;
    rtl::TObject* m_tagObject = nullptr;
};

}  // namespace ui
