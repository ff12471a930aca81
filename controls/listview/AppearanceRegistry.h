#pragma once
// The process-wide registry of row layouts: appearance objects classes with their
// display name, unit name and options (the kinds of rows they serve and the
// defaults they hold). Entries keep their registration order. Each default option
// is held by at most one class: registering a class with a default option takes it
// from the class that held it. The empty appearance is registered first, with an
// empty display name. Main thread only.

#include "controls/listview/ItemAppearances.h"

#include <QString>
#include <vector>

namespace listview {

enum class TRegisterAppearanceOption { Footer, Header, Item, ItemEdit, DefaultFooter, DefaultHeader, DefaultItem, DefaultItemEdit };
using TRegisterAppearanceOptions = TSet<TRegisterAppearanceOption>;

struct TRegisterAppearanceValue {
    QString Name;
    QString UnitName;
    TRegisterAppearanceOptions Options;
};

struct TRegisteredAppearance {
    QString Name;
    TItemAppearanceObjectsClass Value = nullptr;
    QString UnitName;
    TRegisterAppearanceOptions Options;
};

namespace registry {

void RegisterAppearance(TItemAppearanceObjectsClass factory, const QString& displayName, TRegisterAppearanceOptions options,
                        const QString& unitName = QString());
// Factories without a display name at the same index are skipped.
void RegisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories, const std::vector<QString>& displayNames,
                         TRegisterAppearanceOptions options, const QString& unitName = QString());
void UnregisterAppearance(TItemAppearanceObjectsClass factory);
void UnregisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories);
// In registration order; all entries for an empty filter, else those whose options
// meet it.
std::vector<TRegisteredAppearance> GetRegisteredAppearances(TRegisterAppearanceOptions filter = {});
// The class holding the default option, or null.
TItemAppearanceObjectsClass FindDefaultAppearance(TRegisterAppearanceOption option);
// The first class whose display name equals `name` (ASCII case ignored), or null.
TItemAppearanceObjectsClass FindByName(const QString& name);
// The class whose class name equals `name` (ASCII case ignored), or null.
TItemAppearanceObjectsClass FindByClassName(const QString& name);
// The registration of the class, or null.
const TRegisterAppearanceValue* Find(TItemAppearanceObjectsClass cls);

}  // namespace registry

}  // namespace listview
