/*
 * Keeps one factory per screen number; registering a number again replaces its factory.
 */
#include "app/ScreenRegistry.h"

TScreenFrame::TScreenFrame(ui::Component* owner) : ui::Layout(owner) { SetAlign(ui::AlignLayout::Client); }

void TScreenRegistry::Register(TViewEnum view, TScreenFactory factory) { m_factories[view] = std::move(factory); }

const TScreenFactory* TScreenRegistry::Find(TViewEnum view) const {
    auto it = m_factories.find(view);
    // The pointer leads into the map and stays valid when other screens are registered.
    return it == m_factories.end() ? nullptr : &it->second;
}
