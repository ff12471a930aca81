// Global script properties: named texts that scripts keep in the file from one run
// to the next. Names keep the case they were first set with and are looked up
// without regard to case; values are stored as text.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/ExpressionDocuments.h"

namespace {

// The first entry of the name, logging when there is none.
GlobalProperty* Lookup(GlobalProperties* store, const QString& name) {
    // The name is folded with an ASCII-only lowering here and again on each stored name, so
    // "Budget" finds "BUDGET", while letters outside ASCII must match exactly. Every lookup in
    // these operations has to fold the same way, or a property could be set but not found.
    const QString wanted = rtl::AsciiLowerCase(name);
    // A null store counts as a miss, which lets the getters pass the host's store straight in
    // without a check of their own.
    if (store) {
        for (GlobalProperty* property : store->items)
            if (property && rtl::AsciiLowerCase(property->name) == wanted) return property;
    }
    // The log shows the lowered name, so it can differ from the spelling the script used.
    LogFormat(ltScriptInfo, QStringLiteral("Global Property not found in GlobalScriptProperties: \"%s\""), {wanted});
    return nullptr;
}

}  // namespace

// Overwrites the first entry of the name or appends a new one. The value is turned into text
// before the lookup, so a value that fails to convert leaves an existing entry untouched.
void TDataAccessor::GlobalPropertySet(const QString& name, const rtl::Variant& value) {
    GlobalProperties* store = host.GlobalPropertiesStore();
    if (!store) return;
    QString text;
    try {
        text = rtl::VarToStr(value);
    } catch (const std::exception& e) {
        // An array or an object has no text to keep.
        LogFormat(ltScriptError, QStringLiteral("Global Property %s not set: %s"), {name, FailureText(e)});
        return;
    }
    // The first set of a name also passes through the miss branch of the lookup, so its "not
    // found" line in the log is normal and comes just before the "Added" line.
    if (GlobalProperty* property = Lookup(store, name)) {
        // Only the value changes; the entry keeps the spelling it was created with, and the log
        // line shows that spelling.
        property->value = text;
        LogFormat(ltScriptInfo, QStringLiteral("Set Global Property %s:%s "), {property->name, text});
        return;
    }
    auto* property = new GlobalProperty();
    property->name = name;
    property->value = text;
    // The list takes the raw pointer, and nothing here frees it afterwards.
    store->items.Add(property);
    LogFormat(ltScriptInfo, QStringLiteral("Added Global Property %s:%s "), {name, text});
}

QString TDataAccessor::GlobalPropertyGetAsString(const QString& name) {
    // A missing name gives two log lines, an info line from the lookup and the error below, and
    // the script receives an empty text. That cannot be told from a stored empty text;
    // GlobalPropertyExists can tell them apart.
    if (const GlobalProperty* property = Lookup(host.GlobalPropertiesStore(), name)) return property->value;
    LogFormat(ltScriptError, QStringLiteral("Global Property %s does not exist"), {name});
    return QString();
}

// Converts the stored text at each read. A missing property and a text that is no number both give
// 0, and only the error text tells the two apart.
double TDataAccessor::GlobalPropertyGetAsNumber(const QString& name) {
    const GlobalProperty* property = Lookup(host.GlobalPropertiesStore(), name);
    if (!property) {
        LogFormat(ltScriptError, QStringLiteral("Global Property %s does not exist"), {name});
        return 0;
    }
    double number = 0;
    if (rtl::TryStrToFloat(property->value, number)) return number;
    LogFormat(ltScriptError, QStringLiteral("Global Property %s:%s does not convert to number"), {name, property->value});
    return 0;
}

bool TDataAccessor::GlobalPropertyGetAsBoolean(const QString& name) {
    const GlobalProperty* property = Lookup(host.GlobalPropertiesStore(), name);
    if (!property) {
        LogFormat(ltScriptError, QStringLiteral("Global Property %s does not exist"), {name});
        return false;
    }
    bool truth = false;
    // The out value is used only when the conversion succeeds; otherwise the answer is false, the
    // same as for a missing property.
    if (rtl::TryStrToBool(property->value, truth)) return truth;
    LogFormat(ltScriptError, QStringLiteral("Global Property %s:%s does not convert to boolean"),
              {name, property->value});
    return false;
}

// Repeats the search instead of calling the lookup helper, because a mere question should not
// write a "not found" line to the log.
bool TDataAccessor::GlobalPropertyExists(const QString& name) {
    const GlobalProperties* store = host.GlobalPropertiesStore();
    const QString wanted = rtl::AsciiLowerCase(name);
    if (store) {
        for (const GlobalProperty* property : store->items)
            if (property && rtl::AsciiLowerCase(property->name) == wanted) return true;
    }
    return false;
}

bool TDataAccessor::GlobalPropertyDelete(const QString& name) {
    GlobalProperties* store = host.GlobalPropertiesStore();
    if (!store) return false;
    const QString wanted = rtl::AsciiLowerCase(name);
    bool removed = false;
    // Walks from the end so that a deletion does not shift entries still to be visited. It goes on
    // after a hit, so duplicates go too: with matches at 1 and 3, index 3 is deleted first and 1
    // is still in place.
    for (int i = store->items.Count() - 1; i >= 0; --i) {
        const GlobalProperty* property = store->items[i];
        if (property && rtl::AsciiLowerCase(property->name) == wanted) {
            store->items.Delete(i);
            removed = true;
        }
    }
    return removed;
}

bool TDataAccessor::GlobalPropertyDeleteAll() {
    host.ClearGlobalProperties();
    // The answer is true even when there was nothing to clear.
    return true;
}

void TDataAccessor::GlobalPropertiesDump() {
    LogMessage(ltScriptInfo, QStringLiteral("List of global properties:"));
    // Without a store the dump consists of the heading alone.
    if (const GlobalProperties* store = host.GlobalPropertiesStore()) {
        for (const GlobalProperty* property : store->items)
            if (property) LogFormat(ltScriptInfo, QStringLiteral("%s : %s"), {property->name, property->value});
    }
}
