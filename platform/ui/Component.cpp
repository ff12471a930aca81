/*
 * Maintains the ownership tree: SetOwner keeps the owner pointer and the owner's list in step, and
 * the destructor frees what is still owned.
 */
#include "platform/ui/Component.h"

#include <algorithm>

namespace ui {

Component::Component(Component* owner) { SetOwner(owner); }

Component::~Component() {
    // The newest first, as the original frees its components.
    while (!m_components.empty()) {
        Component* c = m_components.back();
        m_components.pop_back();
        // With the link already cut, the child's own SetOwner(nullptr) returns at once.
        c->m_owner = nullptr;
        delete c;
    }
    SetOwner(nullptr);
}

void Component::SetOwner(Component* owner) {
    if (owner == m_owner) return;
    if (m_owner) {
        auto& list = m_owner->m_components;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_owner = owner;
    if (m_owner) m_owner->m_components.push_back(this);
}

Component* Component::FindComponent(const QString& name) const {
    // Unnamed components have empty names, so an empty search would match one. Only direct
    // children are searched.
    if (name.isEmpty()) return nullptr;
    for (Component* c : m_components)
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

}  // namespace ui
