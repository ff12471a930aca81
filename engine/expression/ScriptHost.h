#pragma once
// The script host of an expression engine: what the item rule runs and the
// guided-audit steps need of it. The host runs the program's scripts against a
// project file, with the data-access object the scripts know as "TAVO", the file's
// dynamic UI configuration and its script global properties. An engine makes its
// host on first need through the installed factory and keeps it for its life. The
// factory starts as the program script host's (ProgramScriptHost.h); without a
// factory the engine has no host and its script rules do not run (each run logs it).

#include "platform/meta/Types.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GlobalProperties;
class JSONAuditStepStateData;
class JSONDynamicUIConfiguration;
class ScriptExpression;
class TBOBaseObject;
class TExpressionEngine;
class TIBF_File;

// The run-time properties of an item that a run changed, in the order written
// (a property may appear more than once).
using TModifiedProperties = std::vector<const meta::PropertyInfo*>;

// What a guided-audit script asks the screens to open when it ends (the data-access
// object's open request); the audit screen gets it from the button handlers.
enum class TDataAccessorOpenItemType : uint8_t {
    daotNone,
    daotDocument,
    daotAreaItem,
    daotArea,
    daotClientInfo,
    daotBuildingInfo,
    daotDocuments,
    daotReports,
    daotProposals,
    daotReport,
    daotInfo,
    daotDrawings,
    daotProjectInfo,
    daotUtility,
    daotInpsectionRating,
    daotItemView,
};

struct TDataAccessorOpenAction {
    TDataAccessorOpenItemType openItemType = TDataAccessorOpenItemType::daotNone;
    QString openItemName;
    QString openItemID;
    QString openItemAreaID;
};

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

    // ---- guided-audit steps: a host that runs none keeps these defaults ----
    // Drops the program and loads a script text for the calls below.
    virtual void LoadScript(const QString& text) { (void)text; }
    // The object scripts know as "State"; null unbinds it.
    virtual void SetStateObject(JSONAuditStepStateData* state) { (void)state; }
    // Compiles the loaded script (compile errors are logged); whether it declares the routine.
    virtual bool HasRoutine(const QString& name) {
        (void)name;
        return false;
    }
    // Calls a routine of the loaded script without arguments; its value, the empty
    // value when it fails (the failure is logged).
    virtual rtl::Variant CallRoutine(const QString& name) {
        (void)name;
        return {};
    }
    // The open request scripts have left.
    virtual TDataAccessorOpenAction OpenAction() const { return {}; }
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
