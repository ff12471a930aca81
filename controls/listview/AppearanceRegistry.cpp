/*
 * Keeps the row layout classes in one static vector and answers lookups by linear search over it.
 * Public functions reach the vector through Entries(), which runs the preset and application
 * registrations once, on first use. Classes are compared by the address of their class record, so
 * a class has at most one entry. There is no locking.
 */
#include "controls/listview/AppearanceRegistry.h"

#include "controls/listview/MultiDetailAppearance.h"
#include "controls/listview/Presets.h"

#include "platform/rtl/StrUtils.h"

#include <algorithm>

namespace listview::registry {

namespace {

struct TEntry {
    TItemAppearanceObjectsClass Class;
    TRegisterAppearanceValue Value;
};

// The registry in registration order, the empty appearance first.
std::vector<TEntry>& Storage() {
    static std::vector<TEntry> entries{{TKOEmptyItemObjects::StaticClass(), {QString(), QString(), {TRegisterAppearanceOption::Item}}}};
    return entries;
}

// The registry, with the presets and the application's layouts registered before its
// first use.
std::vector<TEntry>& Entries() {
    static bool presets = false;
    if (!presets) {
        // Set before the two calls, since a registration made inside them comes back through
        // Entries() and must get Storage() instead of starting the presets again.
        presets = true;
        RegisterPresetAppearances();
        RegisterApplicationAppearances();
    }
    return Storage();
}

// The options that at most one class may hold; the plain kinds such as Item can be shared by many.
const TRegisterAppearanceOptions DefaultOptions{TRegisterAppearanceOption::DefaultFooter, TRegisterAppearanceOption::DefaultHeader,
                                                TRegisterAppearanceOption::DefaultItem, TRegisterAppearanceOption::DefaultItemEdit};

}  // namespace

void RegisterAppearance(TItemAppearanceObjectsClass factory, const QString& displayName, TRegisterAppearanceOptions options,
                        const QString& unitName) {
    if (!factory) return;
    std::vector<TEntry>& entries = Entries();
    // The defaults asked for are first taken from every entry, the class's own old one included.
    // If A has {Item, DefaultItem} and B registers with the same set, A is left with {Item}.
    const TRegisterAppearanceOptions defaults = options & DefaultOptions;
    if (!defaults.Empty())
        for (TEntry& e : entries) e.Value.Options = e.Value.Options - defaults;
    const TRegisterAppearanceValue value{displayName, unitName, options};
    auto it = std::find_if(entries.begin(), entries.end(), [factory](const TEntry& e) { return e.Class == factory; });
    // A second registration replaces name, unit and options as a whole but keeps the entry's place
    // in the order.
    if (it != entries.end()) it->Value = value;
    else entries.push_back({factory, value});
}

void RegisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories, const std::vector<QString>& displayNames,
                         TRegisterAppearanceOptions options, const QString& unitName) {
    // Pairs are registered one after another with the same options, so with a default option the
    // last pair ends up holding it.
    for (size_t i = 0; i < factories.size() && i < displayNames.size(); ++i)
        RegisterAppearance(factories[i], displayNames[i], options, unitName);
}

// A default held by the class is not passed on: FindDefaultAppearance returns null for it until
// another class registers with it.
void UnregisterAppearance(TItemAppearanceObjectsClass factory) {
    std::vector<TEntry>& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(), [factory](const TEntry& e) { return e.Class == factory; }),
                  entries.end());
}

void UnregisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories) {
    for (TItemAppearanceObjectsClass f : factories) UnregisterAppearance(f);
}

std::vector<TRegisteredAppearance> GetRegisteredAppearances(TRegisterAppearanceOptions filter) {
    std::vector<TRegisteredAppearance> result;
    // One shared option is enough: a filter of {Item, ItemEdit} also returns an entry that has
    // only Item.
    for (const TEntry& e : Entries())
        if (filter.Empty() || e.Value.Options.Intersects(filter))
            result.push_back({e.Value.Name, e.Class, e.Value.UnitName, e.Value.Options});
    return result;
}

TItemAppearanceObjectsClass FindDefaultAppearance(TRegisterAppearanceOption option) {
    TItemAppearanceObjectsClass found = nullptr;
    // Runs to the end without stopping. A default has at most one holder, but for a plain kind
    // such as Item the last registered class would win.
    for (const TEntry& e : Entries())
        if (e.Value.Options.Contains(option)) found = e.Class;
    return found;
}

TItemAppearanceObjectsClass FindByName(const QString& name) {
    for (const TEntry& e : Entries())
        if (rtl::SameText(e.Value.Name, name)) return e.Class;
    return nullptr;
}

TItemAppearanceObjectsClass FindByClassName(const QString& name) {
    for (const TEntry& e : Entries())
        if (rtl::SameText(e.Class->ClassName(), name)) return e.Class;
    return nullptr;
}

// The pointer goes into the vector, so any later registration or removal may invalidate it. Read
// it at once and don't keep it.
const TRegisterAppearanceValue* Find(TItemAppearanceObjectsClass cls) {
    for (const TEntry& e : Entries())
        if (e.Class == cls) return &e.Value;
    return nullptr;
}

}  // namespace listview::registry
