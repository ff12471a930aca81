#pragma once
// The script host of the programs' item and guided-audit scripts: our interpreter
// (platform/script) prepared once per engine with what scripts may use.
//
// What scripts see: the objects "TAVO" (the data-access object), "DynamicUIConfiguration"
// (the file's dynamic UI configuration), "Utilities" (the file's utilities), "User"
// (the signed-in user's profile) and, in audit steps, "State"; the classes of these
// objects, of bulk results, PDF annotations, audit-step states and string lists;
// the script constants (ScriptConstants.h). Scripts may create only string lists,
// the helper classes and those JSON documents; the data-access object, entities and
// settings reach them only from the host. The library has no routines that reach
// files, OLE objects, the machine or the interpreter.
//
// Every call runs under the interpreter's step budget and deadline. Compile and
// run-time errors are logged as one block: "Scripter error => <message> in line
// <l>, col <c>:", the offending line, "In script:" and the numbered script lines
// (type ltScriptCode); the failed call gives the empty value and nothing raises.

#include "engine/expression/DataAccessor.h"
#include "engine/expression/ScriptHost.h"

#include <memory>

namespace script {
class Interpreter;
struct ScriptError;
}  // namespace script
class TDataAccessorUtilities;

class TProgramScriptHost final : public IScriptHost, private IDataAccessorHost {
public:
    explicit TProgramScriptHost(TExpressionEngine& engine);
    ~TProgramScriptHost() override;
    TProgramScriptHost(const TProgramScriptHost&) = delete;
    TProgramScriptHost& operator=(const TProgramScriptHost&) = delete;

    void Prepare(TIBF_File* file) override;
    void SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified) override;
    rtl::Variant RunScriptRule(const ScriptExpression& rule, const QString& changedProperty) override;
    bool RunIsComplete(const ScriptExpression& rule, bool& isComplete) override;
    // Null when the file's text did not read: scripts then work on an empty store
    // (the defaults), and the file keeps its text.
    GlobalProperties* GlobalScriptProperties() override;
    JSONDynamicUIConfiguration* DynamicUIConfiguration() override;

    void LoadScript(const QString& text) override;
    void SetStateObject(JSONAuditStepStateData* state) override;
    bool HasRoutine(const QString& name) override;
    rtl::Variant CallRoutine(const QString& name) override;
    TDataAccessorOpenAction OpenAction() const override;

    // The data-access object (null before preparation).
    TDataAccessor* Accessor() const { return accessor.get(); }

private:
    GlobalProperties* GlobalPropertiesStore() override { return FGlobalScriptProperties.get(); }
    void ClearGlobalProperties() override;
    TDataAccessorUtilities* UtilitiesList() override { return utilities.get(); }

    void LogScriptError(const script::ScriptError& error) const;

    TExpressionEngine& engine;
    std::unique_ptr<script::Interpreter> scripter;
    std::unique_ptr<TDataAccessor> accessor;
    std::unique_ptr<JSONDynamicUIConfiguration> dynamicUIConfiguration;
    std::unique_ptr<GlobalProperties> FGlobalScriptProperties;
    std::unique_ptr<TDataAccessorUtilities> utilities;
    bool globalsReadable = false;
    bool configurationReadable = false;
};
