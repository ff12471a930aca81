#pragma once
// The expression engine: evaluates the programs' expression trees against a project
// file, and runs the programs' rule sets on item events, writing their results into
// the items.
//
// Expressions see the file only through named variables (names matched exactly),
// copied out of the business objects into variable sets before evaluating: one set
// each for the file, the client, building and project information and the user, one
// per area and per area item, and two current sets (area and item) the evaluator
// consults first and last. Errors travel as rdtError results, never as exceptions.
//
// Rule runs (CalculateExpressions) and the hooks the screens call on item events:
// the hooks select the rule sets of the object, run each set switched on for the
// event and report which properties changed. A hook never raises: a failure in one
// rule set is logged and the next one runs. An engine a hook makes is finished
// (Finish) before it goes; an engine a screen keeps is finished by the screen.
//
// Guided-audit steps (AuditScripts.cpp): the audit screen runs every step's
// HandleState on one engine (BeginAuditScriptProcessing, ProcessAuditStepObject
// per step, EndAuditScriptProcessing, Finish); a button runs its procedure on an
// engine of its own and returns what the script asked the screens to open.

#include "engine/expression/ExpressionResult.h"
#include "engine/expression/LookupTables.h"
#include "engine/expression/ScriptHost.h"
#include "engine/expression/VariableSet.h"
#include "platform/rtl/Guid.h"

#include <QHash>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class AuditScriptExpression;
class Expression;
class Expressions;
class JSONAuditScriptData;
class JSONAuditScriptDataArray;
class JSONAuditStepStateData;
class JSONProgramExpressions;
class Operand;
class TAreaItemClassMappingAccessor;
class TBOBaseObject;
class TDataAccessorUser;
class TIBF_Area;
class TIBF_File;
class TIBF_ToDo;
class TransformationV1;
namespace rtl {
class TObject;
}

class TExpressionEngine {
public:
    TExpressionEngine();
    // Frees what the engine owns; stores nothing and raises nothing (see Finish).
    ~TExpressionEngine();
    TExpressionEngine(const TExpressionEngine&) = delete;
    TExpressionEngine& operator=(const TExpressionEngine&) = delete;

    // Trees nested deeper than this (or holding a cycle) evaluate to an error.
    static constexpr int MaxExpressionDepth = 256;

    // ---- evaluation ----------------------------------------------------------------------

    // Makes the prepared sets of the area and the item (found by their identifiers;
    // none or an object not prepared leaves the set absent) the current sets, then
    // evaluates. The set found for an object is remembered by the object until the
    // sets are prepared again: the objects evaluated stay alive and keep their
    // identifiers meanwhile.
    TResult CalculateExpression(const Expression* ex, const rtl::TObject* theArea, const rtl::TObject* theAreaItem);
    // Empties the per-object sets, evaluates with fresh sets built for the area and
    // the item, then drops them; the file-level sets stay as prepared.
    TResult CalculateExpressionLocalData(const Expression* ex, const TIBF_Area* theArea, const TBOBaseObject* theAreaItem);
    // Evaluates with the current sets as they are.
    TResult Evaluate(const Expression* ex);
    // Readable text of a tree: "true" for none; operand 1, the operator and operand 2
    // separated by blanks (operand 3 is never shown).
    QString ExpressionToString(const Expression* ex) const;
    // Numbers in the general 15-digit format of the device, "true"/"false", the text,
    // the error text.
    static QString ResultToString(const TResult& res);

    // ---- variables -----------------------------------------------------------------------

    // Fills the file-level sets: the file, its information parts, the user; picks the
    // program's lookup tables.
    void SetupFileData(TIBF_File* theFile);
    // SetupFileData, then a set per area and per item not deleted.
    void SetupCompleteData(TIBF_File* theFile);
    // SetupCompleteData with each area's and item's set made when it is first asked
    // for (by an evaluation or AreaSetOf/ItemSetOf), from the object as it is then:
    // for a caller that evaluates at once, over a file it does not change meanwhile,
    // and reaches only some of its objects. The objects must live until their sets
    // are made or the sets are emptied. Duplicate identifiers are reported here, as
    // SetupCompleteData reports them, whether a condition reaches them or not.
    void SetupCompleteDataOnDemand(TIBF_File* theFile);
    // Empties the per-object sets, SetupFileData, then the sets of the area and the
    // item only (deleted or not).
    void SetupSpecificBOItemData(TIBF_File* theFile, const TBOBaseObject* theItem, const TIBF_Area* theArea);
    // The file's building type, ZIP, modification time and utilities.
    void SetupMinimalFileData(TIBF_File* theFile);

    const TVariableSet& FileData() const { return fileData; }
    const TVariableSet& ClientInfoData() const { return clientInfoData; }
    const TVariableSet& BuildingInfoData() const { return buildingInfoData; }
    const TVariableSet& ProjectInfoData() const { return projectInfoData; }
    const TVariableSet& UserData() const { return userData; }
    // The prepared set of an object (by its identifier), or null; made now when it
    // was prepared on demand.
    const TVariableSet* AreaSetOf(const rtl::TObject* area);
    const TVariableSet* ItemSetOf(const rtl::TObject* item);
    // The current sets, or null.
    const TVariableSet* CurrentAreaData() const { return areaData; }
    const TVariableSet* CurrentItemData() const { return areaItemData; }
    const TProgramLookupTables* LookupTables() const { return programLookupTables; }
    TIBF_File* FileRef() const { return FFileRef; }

    // ---- item rule runs ------------------------------------------------------------------

    // The rule sets of the object (client, building or project information, else an
    // area item) from the file's program, or from the object's own expression texts;
    // owned by the caller, never null.
    static std::unique_ptr<JSONProgramExpressions> GetItemSEpressions(const TBOBaseObject* theObject,
                                                                       const TIBF_File* theFile);

    // One rule set on one item: the result text (empty when the set does not apply,
    // the item is deleted or `setupOnly`), results written into the item when the set
    // says so, the changed properties in `modifiedRTTIProperties` (emptied first).
    // Raises what fails (a result that does not convert, a property that cannot be
    // written); results written before stay written.
    QString CalculateExpressions(const Expressions& exs, TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                 TBOBaseObject* existingItem, TModifiedProperties& modifiedRTTIProperties,
                                 const TransformationV1* transformation, const QString& measureID, bool isDeleting,
                                 bool isQueryComplete, const QString& changedProperty, bool setupOnly,
                                 bool doNotUpdateData);

    // Hooks; each returns the properties its runs changed. The screens call them
    // through the application's item hooks (ItemHooks.h), which a test can replace.
    static TModifiedProperties HandleOnItemAdd(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                               TBOBaseObject* existingItem, const TransformationV1* transformation,
                                               const QString& measureID);
    static TModifiedProperties HandleOnItemInfoOpen(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                    TBOBaseObject* existingItem, const TransformationV1* transformation,
                                                    const QString& measureID);
    static TModifiedProperties HandleOnItemInfoClose(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                                     TBOBaseObject* existingItem, const TransformationV1* transformation,
                                                     const QString& measureID);
    static TModifiedProperties HandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea,
                                                              TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                              const TransformationV1* transformation,
                                                              const QString& measureID, const QString& changedProperty);
    static TModifiedProperties HandleOnProposalCalculation(TIBF_File* theFile, TIBF_Area* theArea,
                                                           TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                           const TransformationV1* transformation,
                                                           const QString& measureID);
    // Runs with "Internal.IsDeleting" true.
    static TModifiedProperties HandleOnBeforeItemDeleting(TIBF_File* theFile, TIBF_Area* theArea,
                                                          TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                          const TransformationV1* transformation,
                                                          const QString& measureID);
    // True unless a rule set answers false (true without item or rule sets).
    static bool HandleOnIsCompleteQuery(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                        TBOBaseObject* existingItem, const TransformationV1* transformation,
                                        const QString& measureID);

    // A detail screen's pair: once when it opens (data prepared, nothing evaluated),
    // then after each edit with the property's logical name and new value, on the
    // same engine.
    void SetupHandleOnItemInfoPropertyChange(TIBF_File* theFile, TIBF_Area* theArea, TBOBaseObject* theItem,
                                             TBOBaseObject* existingItem, const TransformationV1* transformation,
                                             const QString& measureID);
    TModifiedProperties HandleOnItemInfoPropertyChangeNoCF(TIBF_File* theFile, TIBF_Area* theArea,
                                                           TBOBaseObject* theItem, TBOBaseObject* existingItem,
                                                           const TransformationV1* transformation,
                                                           const QString& measureID, const QString& changedProperty,
                                                           const rtl::Variant& changedValue);

    // Ends the engine's work on its file: the dynamic UI configuration as scripts left
    // it goes into the file's state row (when the file has one) and the settings row
    // is saved. Raises what the store raises.
    void Finish();

    // The flags of a rule set's events.
    static bool IsEvaluateOnAddToArea(const Expressions& exs);
    static bool IsEvaluateOnItemInfoButton(const Expressions& exs);
    static bool IsEvaluateOnProposalCalculation(const Expressions& exs);
    static bool IsEvaluateOnItemInfoClose(const Expressions& exs);
    static bool IsEvaluateOnItemInfoopen(const Expressions& exs);
    static bool IsEvaluateOnItemInfoPropertyChange(const Expressions& exs);
    static bool IsEvaluateOnBeforeItemDeleting(const Expressions& exs);
    static bool IsEvaluateOnIsCompleteQuery(const Expressions& exs);

    // The engine's script host, made on first call (null without a factory).
    IScriptHost* ScriptHost();

    // ---- guided-audit steps ----------------------------------------------------------------

    // Sets up the file's variables and the script host for a run of steps.
    void BeginAuditScriptProcessing(TIBF_File* theFile);
    // Runs the step's HandleState and stores the state it leaves: a to-do step's in
    // the to-do, a program step's in the file's audit data. Failures are logged.
    void ProcessAuditStepObject(TIBF_ToDo* auditStepItem);
    void ProcessAuditStepObject(const AuditScriptExpression* auScript);
    // Stores the script global properties into the file.
    void EndAuditScriptProcessing();
    // The buttons of a step (the to-do's when given, else the program step): run the
    // procedure on an engine of their own; true when the script left an open request,
    // which `openAction` receives (no request otherwise).
    static bool HandleAuditScriptOnClicked(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                           const AuditScriptExpression* auScript, TDataAccessorOpenAction& openAction);
    static bool HandleAuditScriptOnClickedLeft(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                               const AuditScriptExpression* auScript,
                                               TDataAccessorOpenAction& openAction);
    static bool HandleAuditScriptOnClickedInfo(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                               const AuditScriptExpression* auScript,
                                               TDataAccessorOpenAction& openAction);
    // The truth value of a to-do step's EvaluateStates; false when it has none.
    static bool HandleAuditScriptEvaluateStates(TIBF_File* theFile, TIBF_ToDo* auditStepItem);
    // Prepares the engine for one step: variables, host, the step's script and "State".
    void SetupEngineForAuditScript(TIBF_File* theFile, TIBF_ToDo* auditStepItem);
    void SetupEngineForAuditScript(TIBF_File* theFile, const AuditScriptExpression* auScript);

    // The step being run (for the data-access object): a to-do, or a program step
    // with its entry of the file's audit data; null otherwise.
    TIBF_ToDo* AuditStepItem() const { return FAuditStepItemRef; }
    const AuditScriptExpression* AuditScriptStep() const { return FAuditScriptExpressionRef; }
    JSONAuditScriptData* ProgramStepData() const { return fullStateProgamBased; }
    JSONAuditStepStateData* AuditState() const { return State; }

private:
    friend class TDataAccessor;
    friend class TProgramScriptHost;
    struct HookCall;
    struct SelectedRules;
    using EventFlag = bool (*)(const Expressions&);

    // Evaluation. An operator that tries an operand as several types resolves it once:
    // only a literal's value depends on the type wanted (a variable is returned as
    // stored, a nested tree has no side effects), so a tree below "==", "<>" or "="
    // is evaluated once, not once per try.
    struct ResolvedOperand {
        const QString* literal = nullptr;  // the literal text, or null for any other operand
        TResult value;                     // the value of any other operand
    };
    TResult EvaluateNode(const Expression* ex);
    TResult FetchOperand(const Expression* ex, int index, TResultDatatype wanted);
    ResolvedOperand Resolve(const Expression* ex, int index);
    static const Operand* OperandOf(const Expression* ex, int index);
    static TResult As(const ResolvedOperand& operand, TResultDatatype wanted);
    static TResult LiteralAs(const QString& literal, TResultDatatype wanted);
    TResult LookUpVariable(const QString& name) const;
    QString NodeText(const Expression* ex, int depth) const;
    QString OperandText(const Operand* op, int depth) const;
    TResult OpAnd(const Expression* ex);
    TResult OpOr(const Expression* ex);
    TResult OpNot(const Expression* ex);
    TResult OpEquals(const Expression* ex);
    TResult OpNotEqual(const Expression* ex);
    TResult OpGreater(const Expression* ex);
    TResult OpLess(const Expression* ex);
    TResult OpGreaterOrEqual(const Expression* ex);
    TResult OpLessOrEqual(const Expression* ex);
    TResult OpAdd(const Expression* ex);
    TResult OpSubtract(const Expression* ex);
    TResult OpMultiply(const Expression* ex);
    TResult OpDivide(const Expression* ex);
    TResult OpSqrt(const Expression* ex);
    TResult OpPower(const Expression* ex);
    TResult OpAssign(const Expression* ex);
    TResult OpChoose(const Expression* ex);
    TResult OpLookup1(const Expression* ex);
    TResult OpLookup2(const Expression* ex);
    template <class Combine>
    TResult Arithmetic(const Expression* ex, Combine combine, const char* errorText);
    template <class Compare>
    TResult Comparison(const Expression* ex, Compare compare, const char* errorText);
    using OperatorBody = TResult (TExpressionEngine::*)(const Expression*);
    static const QHash<QString, OperatorBody>& Operators();

    // Variables. Objects are known by their identifier (the ID field; the empty GUID,
    // and empty text, for an object without one).
    static rtl::TGUID IdentifierOf(const rtl::TObject* object);
    static QString IdentifierText(const rtl::TObject* object);
    // Tells the user of a variable (or object) met twice in a set; the first stays.
    void ReportDuplicate(const QString& name);
    void AddVariable(TVariableSet& set, const QString& name, const TResult& value);
    void MappedCopy(const TBOBaseObject* object, TVariableSet& target, const QString& prefix);
    void ItemCopy(const TBOBaseObject* item, TVariableSet& target, const QString& prefix);
    void AreaCopy(const TIBF_Area* area, TVariableSet& target);
    void ClearObjectSets();
    // Every area and item of the file pending under its identifier (deleted items are
    // passed over when their identifier's set is made); then the duplicates reported.
    void RegisterCompleteData(TIBF_File* theFile);
    // The set of the identifier, made now from the first of its objects when it is
    // still pending (the others are duplicates); null for none.
    TVariableSet* AreaSetFor(const rtl::TGUID& id);
    TVariableSet* ItemSetFor(const rtl::TGUID& id);
    void EnsureUser();
    void PickLookupTables(const TIBF_File* theFile);

    // Rule runs.
    void FillRunItemData(TBOBaseObject* theItem, TBOBaseObject* existingItem, const TransformationV1* transformation,
                         const QString& measureID, bool isDeleting, bool& itemDeleted);
    // Results written into the item through its class mapping (looked up once per run).
    void WriteResult(TBOBaseObject* theItem, const TAreaItemClassMappingAccessor& mapping, const QString& target,
                     const TResult& value, TModifiedProperties& modified);
    void WriteScriptResult(TBOBaseObject* theItem, const TAreaItemClassMappingAccessor& mapping, const QString& target,
                           const rtl::Variant& value, TModifiedProperties& modified);
    void StoreGlobalProperties();
    void StoreAuditData();
    void HandleAuditScriptState();
    void ReleaseAuditState();
    void BindState(std::unique_ptr<JSONAuditStepStateData> own, JSONAuditStepStateData* within);
    static bool HandleAuditButton(const char* procedure, const char* logName, TIBF_File* theFile,
                                  TIBF_ToDo* auditStepItem, const AuditScriptExpression* auScript,
                                  TDataAccessorOpenAction& openAction);
    static TModifiedProperties RunHook(const HookCall& call, bool* completeAnswer);
    TModifiedProperties RunRuleSets(const HookCall& call, bool* completeAnswer);
    // The rule sets GetItemSEpressions answers, for a run: the program's rules are read
    // once per program and text and shared by the runs.
    static SelectedRules SelectRules(const TBOBaseObject* theObject, const TIBF_File* theFile);

    // Sets of the file and its parts.
    TVariableSet fileData;
    TVariableSet buildingInfoData;
    TVariableSet clientInfoData;
    TVariableSet projectInfoData;
    TVariableSet userData;
    // Current sets: into areasData/areaItemsData, or scratch and own sets below.
    TVariableSet* areaData = nullptr;
    TVariableSet* areaItemData = nullptr;
    // The set of one identifier: made, or pending with the objects that carry the
    // identifier, in file order, until it is first asked for.
    struct PreparedSet {
        std::unique_ptr<TVariableSet> set;
        std::vector<const TBOBaseObject*> pending;
    };
    std::unordered_map<rtl::TGUID, PreparedSet> areasData;
    std::unordered_map<rtl::TGUID, PreparedSet> areaItemsData;
    // The sets evaluations found for objects, by object: a qualification evaluates
    // the same items again and again. Emptied with the sets.
    QHash<const rtl::TObject*, TVariableSet*> areaSetByObject;
    QHash<const rtl::TObject*, TVariableSet*> itemSetByObject;
    std::unique_ptr<TVariableSet> FOwnItemData;  // the item set of rule runs
    const TProgramLookupTables* programLookupTables = nullptr;
    QString identifierForDuplicatesNotAllowedException;
    bool isFileDataImported = false;
    bool isCompleteFileDataImported = false;
    bool isMinimalFileDataImported = false;
    TIBF_File* FFileRef = nullptr;
    std::unique_ptr<TDataAccessorUser> user;
    std::unique_ptr<IScriptHost> FScriptHost;
    bool FScriptHostMade = false;
    // Nesting of the evaluation under way, and whether its depth error was logged.
    int FDepth = 0;
    bool FDepthLogged = false;

    // The audit step being run. State is the engine's own (to-do steps) or points
    // into States (program steps, with fullStateProgamBased its entry).
    JSONAuditStepStateData* State = nullptr;
    std::unique_ptr<JSONAuditStepStateData> FOwnState;
    JSONAuditScriptData* fullStateProgamBased = nullptr;
    std::unique_ptr<JSONAuditScriptDataArray> States;
    TIBF_ToDo* FAuditStepItemRef = nullptr;
    const AuditScriptExpression* FAuditScriptExpressionRef = nullptr;
    // The program step converted from a to-do while a button runs it.
    std::unique_ptr<AuditScriptExpression> FOwnAuditScript;
};
