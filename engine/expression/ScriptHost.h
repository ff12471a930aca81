#pragma once
// The script host of an expression engine: what the item rule runs need of it. The
// host runs the program's item scripts against a project file, with the data-access
// object the scripts know as "TAVO", the file's dynamic UI configuration and its
// script global properties. An engine makes its host on first need through the
// installed factory and keeps it for its life; without a factory the engine has no
// host and its script rules do not run (each run logs it).

#include "platform/meta/Types.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class GlobalProperties;
class JSONDynamicUIConfiguration;
class ScriptExpression;
class TBOBaseObject;
class TExpressionEngine;
class TIBF_File;

// The run-time properties of an item that a run changed, in the order written
// (a property may appear more than once).
using TModifiedProperties = std::vector<const meta::PropertyInfo*>;

class IScriptHost {
public:
    virtual ~IScriptHost() = default;

    // Prepares the host for the file (null allowed) on the first call: the objects,
    // classes and constants scripts see, the file's dynamic UI configuration and
    // global properties. Later calls keep what scripts changed.
    virtual void Prepare(TIBF_File* file) = 0;
    // The item the data-access object works on (it takes the item's dynamic
    // visibilities) and the list where it records the properties scripts change.
    // Null gives the current item back its visibilities as scripts changed them and
    // clears both.
    virtual void SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified) = 0;
    // Runs the rule's Calculate with the changed property's name (empty: null) and
    // returns its value; the empty value for an empty script. Script errors are
    // logged by the host and give the empty value.
    virtual rtl::Variant RunScriptRule(const ScriptExpression& rule, const QString& changedProperty) = 0;
    // Runs the rule's IsComplete when the script has one: true with `isComplete` set;
    // false when it provides none.
    virtual bool RunIsComplete(const ScriptExpression& rule, bool& isComplete) = 0;
    // The script global properties as scripts left them; null before preparation.
    virtual GlobalProperties* GlobalScriptProperties() = 0;
    // The dynamic UI configuration as scripts left it; null before preparation.
    virtual JSONDynamicUIConfiguration* DynamicUIConfiguration() = 0;
};

// Makes the host of an engine (null: none).
using TScriptHostFactory = std::function<std::unique_ptr<IScriptHost>(TExpressionEngine& engine)>;

// The factory engines make their hosts with; returns the one it replaces.
TScriptHostFactory SetScriptHostFactory(TScriptHostFactory factory);
TScriptHostFactory ScriptHostFactory();

// Installs a factory for a scope and restores the previous one (tests).
class ScriptHostFactoryScope {
public:
    explicit ScriptHostFactoryScope(TScriptHostFactory factory) : m_previous(SetScriptHostFactory(std::move(factory))) {}
    ~ScriptHostFactoryScope() { SetScriptHostFactory(std::move(m_previous)); }
    ScriptHostFactoryScope(const ScriptHostFactoryScope&) = delete;
    ScriptHostFactoryScope& operator=(const ScriptHostFactoryScope&) = delete;

private:
    TScriptHostFactory m_previous;
};
