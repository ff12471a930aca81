// Guided-audit scripts: the steps of a file's audit, each with a script whose
// HandleState sets the step's state and whose button procedures may ask the
// screens to open something. A to-do step keeps its state in the to-do; a program
// step keeps it in the file's audit data, next to its detail and HTML texts.

#include "engine/expression/ExpressionEngine.h"

#include "engine/expression/DataAccessorSupport.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "documents/AuditStepState.h"
#include "documents/ExpressionDocuments.h"

namespace {

// A to-do's script can run: the to-do is an audit step (or says nothing) and its
// script text is neither empty nor "null".
bool HasUsableScript(const TIBF_ToDo* todo) {
    // An unset IsAuditStep counts as true, so it takes an explicit false to rule a to-do out. The
    // null test comes first because everything after it reads the to-do.
    if (!todo || !todo->IsAuditStep().ValueOrDefault(true)) return false;
    const QString text = todo->AuditStepScript().ValueOrDefault();
    // The comparison ignores ASCII case, so "NULL" is refused just like "null". HandleAuditButton
    // and HandleAuditScriptEvaluateStates rely on this test to report a missing script instead of
    // trying to read one.
    return !text.isEmpty() && rtl::AsciiLowerCase(text) != QLatin1String("null");
}

// The step script a to-do carries; raises when its text does not read, none for "null".
std::unique_ptr<AuditScriptExpression> ReadStepScript(const TIBF_ToDo* todo) {
    // The view is built inside the call on purpose: a temporary string lives until the end of the
    // full expression, whereas a view kept in a variable could outlive its text.
    return json::JsonToObject<AuditScriptExpression>(QStringView(todo->AuditStepScript().ValueOrDefault()));
}

// Called after HandleState has returned and the state was stored, so the log shows what the script
// left behind and not what it started with. The caller must have a state bound, as the reference
// cannot be null.
void LogState(const JSONAuditStepStateData& state) {
    LogMessage(ltScriptState, QStringLiteral("TExpressionEngine.HandleAuditScriptState: state object: "));
    LogMessage(ltScriptState, QStringLiteral("State.isCompleted = ") + TruthText(state.isCompleted));
    LogMessage(ltScriptState, QStringLiteral("State.isEnabled = ") + TruthText(state.isEnabled));
    LogMessage(ltScriptState, QStringLiteral("State.isVisible = ") + TruthText(state.isVisible));
    LogMessage(ltScriptState, QStringLiteral("State.isLeftButtonVisible = ") + TruthText(state.isLeftButtonVisible));
    LogMessage(ltScriptState, QStringLiteral("State.isRightButtonVisible = ") + TruthText(state.isRightButtonVisible));
    LogMessage(ltScriptState, QStringLiteral("State.leftButtonText = ") + state.leftButtonText);
    LogMessage(ltScriptState, QStringLiteral("State.rightButtonText = ") + state.rightButtonText);
    LogMessage(ltScriptState, QStringLiteral("State.leftButtonGlyph = ") + state.leftButtonGlyph);
    LogMessage(ltScriptState, QStringLiteral("State.rightButtonGlyph = ") + state.rightButtonGlyph);
}

// A to-do's stored state; the default state for no text (and for "null").
std::unique_ptr<JSONAuditStepStateData> ReadTodoState(const TIBF_ToDo* todo) {
    std::unique_ptr<JSONAuditStepStateData> state =
        JSONAuditStepStateData::FromJSONString(todo->AuditStepStateData().ValueOrDefault());
    // A missing state is replaced by the default one, so callers can bind and dereference the
    // result without a null test. The std::move is needed because a conditional expression does
    // not move a named unique_ptr by itself.
    return state ? std::move(state) : JSONAuditStepStateData::CreateDefault();
}

// Finishes a button's engine (its dynamic UI configuration stored); a failure of
// the store is logged and does not undo what the step did.
void FinishEngine(TExpressionEngine& engine, const QString& name, const QString& data) {
    // The failure is caught here and not in the caller, because the caller's handler would return
    // false. With its own handler, a button that asked for something to be opened still reports
    // true when Finish fails.
    try {
        engine.Finish();
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, name + QStringLiteral(" failed: %s on data: %s"), {FailureText(e), data});
    }
}

// The file's audit data; an empty array for no text (and for "null").
std::unique_ptr<JSONAuditScriptDataArray> ReadAuditData(const TIBF_File* file) {
    std::unique_ptr<JSONAuditScriptDataArray> data =
        JSONAuditScriptDataArray::FromJSONString(file->AuditScriptData().ValueOrDefault());
    // Falling back to an empty array lets callers ask the result for a step's entry straight away,
    // also for a file whose audit was never started.
    return data ? std::move(data) : std::make_unique<JSONAuditScriptDataArray>();
}

}  // namespace

// Binds the state a script works on in one of two ways: `own` hands the object to the engine
// (to-do steps), `within` points into the States document, which keeps ownership (program steps).
// If both are given, `own` wins. Passing null for `own` also frees a state owned from an earlier
// step. The host gets the same pointer as State, so the script and the code that stores the result
// afterwards work on one object.
void TExpressionEngine::BindState(std::unique_ptr<JSONAuditStepStateData> own, JSONAuditStepStateData* within) {
    FOwnState = std::move(own);
    State = FOwnState ? FOwnState.get() : within;
    if (IScriptHost* host = ScriptHost()) host->SetStateObject(State);
}

// Unbinds and frees the state of the current step. Changes still held in States are lost here, so
// StoreAuditData has to run first. Calling it twice is fine: HandleAuditScriptState releases at
// its end and ProcessAuditStepObject releases again, finding only null pointers.
void TExpressionEngine::ReleaseAuditState() {
    // The host lets go first, since it holds a plain pointer to an object that is freed a few
    // lines below.
    if (FScriptHost) FScriptHost->SetStateObject(nullptr);
    State = nullptr;
    FOwnState.reset();
    fullStateProgamBased = nullptr;
    States.reset();
}

// Writes the whole audit data document back, not just the entry of the current step. For a to-do
// step States is null and the call does nothing.
void TExpressionEngine::StoreAuditData() {
    if (FFileRef && States) FFileRef->SetAuditScriptData(States->ToJSONString());
}

// ---- a run of all steps -------------------------------------------------------------------

void TExpressionEngine::BeginAuditScriptProcessing(TIBF_File* theFile) {
    // Starts a run: the file's data is set up and the host prepared once, after which each
    // ProcessAuditStepObject call only loads its own script. The file reference must stay set for
    // the run, because program steps read and write their audit data through it.
    // EndAuditScriptProcessing closes the run.
    FFileRef = theFile;
    SetupFileData(theFile);
    SetupMinimalFileData(theFile);
    if (IScriptHost* host = ScriptHost()) {
        host->Prepare(theFile);
        host->LoadScript(QString());
    }
}

// A run of steps takes every to-do with a script text, whatever its IsAuditStep says
// (the caller chose the steps); a text that holds no script document is a failure
// of that step, logged like any other.
void TExpressionEngine::ProcessAuditStepObject(TIBF_ToDo* auditStepItem) {
    // A to-do without script text is skipped without a log entry. The text "null" is not empty, so
    // it passes here and ends in the exception below.
    if (!auditStepItem || auditStepItem->AuditStepScript().ValueOrDefault().isEmpty()) return;
    try {
        // HandleAuditScriptState picks the kind of step by looking at these two references, the
        // to-do first, so setting one goes together with clearing the other.
        FAuditStepItemRef = auditStepItem;
        FAuditScriptExpressionRef = nullptr;
        const std::unique_ptr<AuditScriptExpression> step = ReadStepScript(auditStepItem);
        if (!step)
            throw rtl::Exception(QStringLiteral("the audit step script of \"%1\" holds no script document")
                                     .arg(auditStepItem->AuditStepTitle().ValueOrDefault()));
        LogFormat(ltScriptInfo, QStringLiteral("Execute script version: %s"), {step->version});
        // The script has to be loaded before the state is handled, because HandleAuditScriptState
        // asks the host whether the loaded script has a HandleState routine.
        if (IScriptHost* host = ScriptHost()) host->LoadScript(step->script);
        HandleAuditScriptState();
    } catch (const std::exception& e) {
        // The exception stops at this step, so the caller's loop goes on with the next one.
        LogFormat(ltScriptError, QStringLiteral("TExpressionEngine.ProcessAuditStepObject Exception: %s"),
                  {FailureText(e)});
    }
    // Runs after success and failure alike, so no state or reference of this step is left for the
    // next one.
    ReleaseAuditState();
    FAuditStepItemRef = nullptr;
}

// The program-step counterpart. The step object is borrowed, not copied: it must live until the
// call returns, when the reference to it is cleared again.
void TExpressionEngine::ProcessAuditStepObject(const AuditScriptExpression* auScript) {
    if (!auScript || auScript->script.isEmpty()) return;
    try {
        FAuditStepItemRef = nullptr;
        FAuditScriptExpressionRef = auScript;
        LogFormat(ltScriptInfo, QStringLiteral("Execute script version: %s"), {auScript->version});
        if (IScriptHost* host = ScriptHost()) host->LoadScript(auScript->script);
        HandleAuditScriptState();
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, QStringLiteral("TExpressionEngine.ProcessAuditStepObject Exception: %s"),
                  {FailureText(e)});
    }
    ReleaseAuditState();
    FAuditScriptExpressionRef = nullptr;
}

// Handles one step of a run: binds its state, calls HandleState, stores the changed state and
// releases it. Exceptions are logged here and not passed on, so the handler in
// ProcessAuditStepObject deals with what fails before this call, such as reading the step script.
void TExpressionEngine::HandleAuditScriptState() {
    const QString notImplemented =
        QStringLiteral("TExpressionEngine.HandleAuditScriptState failed: procedure HandleState is not implemented");
    // Declared outside the try block so that the handler can name the step; it is still empty when
    // the failure came before the title was read.
    QString title;
    try {
        IScriptHost* host = ScriptHost();
        if (TIBF_ToDo* todo = FAuditStepItemRef) {
            title = todo->AuditStepTitle().ValueOrDefault();
            BindState(ReadTodoState(todo), nullptr);
            if (host && host->HasRoutine(QStringLiteral("HandleState"))) {
                host->CallRoutine(QStringLiteral("HandleState"));
                // Stored only after the call has returned. An exception leaving CallRoutine skips
                // this line, and the to-do keeps the state text it had.
                todo->SetAuditStepStateData(JSONAuditStepStateData::ToJSONString(State));
                LogState(*State);
            } else {
                LogMessage(ltScriptError, notImplemented);
            }
        } else if (const AuditScriptExpression* step = FAuditScriptExpressionRef) {
            title = step->title;
            // Without a file there is no audit data to read or store. Nothing has been bound at
            // this point, and ProcessAuditStepObject still releases after the return.
            if (!FFileRef) return;
            // Read again for each program step, so a step sees what the steps before it in the
            // same run have stored in the file.
            States = ReadAuditData(FFileRef);
            fullStateProgamBased = States->GetEnsuredData(step->scriptID, step->order);
            // The state stays part of the States document, so the script's changes land in the
            // text that StoreAuditData writes.
            BindState(nullptr, fullStateProgamBased->stateData.get());
            if (host && host->HasRoutine(QStringLiteral("HandleState"))) {
                host->CallRoutine(QStringLiteral("HandleState"));
                StoreAuditData();
                LogState(*State);
            } else {
                LogMessage(ltScriptError, notImplemented);
            }
        }
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, QStringLiteral("TExpressionEngine.HandleAuditScriptState failed: %s on step: %s"),
                  {FailureText(e), title});
    }
    ReleaseAuditState();
}

// Global properties are stored once, after the last step of a run; the button handlers store them
// right after their single routine.
void TExpressionEngine::EndAuditScriptProcessing() { StoreGlobalProperties(); }

// ---- one step on an engine of its own -----------------------------------------------------

void TExpressionEngine::SetupEngineForAuditScript(TIBF_File* theFile, TIBF_ToDo* auditStepItem) {
    // Read before any field is changed: a script text that does not read raises from here with the
    // engine still as it was.
    const std::unique_ptr<AuditScriptExpression> step = auditStepItem ? ReadStepScript(auditStepItem) : nullptr;
    FFileRef = theFile;
    FAuditStepItemRef = auditStepItem;
    FAuditScriptExpressionRef = nullptr;
    SetupFileData(theFile);
    SetupMinimalFileData(theFile);
    IScriptHost* host = ScriptHost();
    if (host) {
        host->Prepare(theFile);
        host->LoadScript(step ? step->script : QString());
    }
    // Drops whatever an earlier setup left bound. The state bound next stays bound when this
    // method returns, so the caller runs its routine and then calls ReleaseAuditState itself.
    ReleaseAuditState();
    if (auditStepItem) BindState(ReadTodoState(auditStepItem), nullptr);
}

// Same setup for a program step. The engine keeps a pointer to `auScript`, which must therefore
// outlive its use by the engine.
void TExpressionEngine::SetupEngineForAuditScript(TIBF_File* theFile, const AuditScriptExpression* auScript) {
    FFileRef = theFile;
    FAuditStepItemRef = nullptr;
    FAuditScriptExpressionRef = auScript;
    SetupFileData(theFile);
    SetupMinimalFileData(theFile);
    if (IScriptHost* host = ScriptHost()) {
        host->Prepare(theFile);
        host->LoadScript(auScript ? auScript->script : QString());
    }
    ReleaseAuditState();
    // With either one missing the engine is set up without a state, and a later StoreAuditData has
    // nothing to write.
    if (!theFile || !auScript) return;
    States = ReadAuditData(theFile);
    fullStateProgamBased = States->GetEnsuredData(auScript->scriptID, auScript->order);
    BindState(nullptr, fullStateProgamBased->stateData.get());
}

// The common path of the three button handlers: find the step, run one routine on an engine made
// for this click, store the results and pass on what the script asked to open. The result is true
// only if the routine ran and requested an open action; a missing step, another file type and a
// failure all give false.
bool TExpressionEngine::HandleAuditButton(const char* procedure, const char* logName, TIBF_File* theFile,
                                          TIBF_ToDo* auditStepItem, const AuditScriptExpression* auScript,
                                          TDataAccessorOpenAction& openAction) {
    const QString name = QString::fromLatin1(logName);
    const QString routine = QString::fromLatin1(procedure);
    // Reset before anything can fail, so the caller does not see a request from an earlier click.
    openAction = TDataAccessorOpenAction();
    QString data;
    try {
        if (!theFile) {
            LogMessage(ltScriptError, name + QStringLiteral(" file not assigned"));
            return false;
        }
        // Owns a step read from a to-do, while `step` merely points to it or to the caller's
        // object. Being declared before the engine, it is destroyed after it.
        std::unique_ptr<AuditScriptExpression> converted;
        const AuditScriptExpression* step = auScript;
        // The to-do takes precedence when both are given: if its script is unusable, `step`
        // becomes null and the call ends with the message below, even with `auScript` set.
        if (auditStepItem) {
            data = auditStepItem->AuditStepScript().ValueOrDefault();
            if (HasUsableScript(auditStepItem)) converted = ReadStepScript(auditStepItem);
            step = converted.get();
        } else if (auScript) {
            // A program step comes as an object, so its JSON text is made just for the failure
            // messages.
            data = json::ObjectToJsonString(auScript);
        }
        if (!step) {
            LogMessage(ltScriptError, name + QStringLiteral(" no auditstep item or no script"));
            return false;
        }
        if (!step->AppliesToFileType(theFile->FileType())) return false;

        // A separate engine keeps the click apart from the state and references held by this one.
        // Its setup reads the to-do's script again; `converted` serves the checks above.
        TExpressionEngine engine;
        if (auditStepItem)
            engine.SetupEngineForAuditScript(theFile, auditStepItem);
        else
            engine.SetupEngineForAuditScript(theFile, auScript);
        bool requested = false;
        IScriptHost* host = engine.ScriptHost();
        if (host && host->HasRoutine(routine)) {
            host->CallRoutine(routine);
            // Both stores must come before ReleaseAuditState, which discards the States document.
            // For a to-do step StoreAuditData finds no States and writes nothing.
            engine.StoreGlobalProperties();
            engine.StoreAuditData();
            openAction = host->OpenAction();
            // A routine that only changes data leaves the type at daotNone, so the call returns
            // false although the script ran.
            requested = openAction.openItemType != TDataAccessorOpenItemType::daotNone;
        } else {
            LogMessage(ltScriptError, name + QStringLiteral(" failed: procedure ") + routine +
                                          QStringLiteral(" is not implemented"));
        }
        engine.ReleaseAuditState();
        FinishEngine(engine, name, data);
        return requested;
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, name + QStringLiteral(" failed: %s on data: %s"), {FailureText(e), data});
    }
    return false;
}

// The three handlers differ only in the routine they call, here HandleClicked, and in the name
// that starts their log messages.
bool TExpressionEngine::HandleAuditScriptOnClicked(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                                   const AuditScriptExpression* auScript,
                                                   TDataAccessorOpenAction& openAction) {
    return HandleAuditButton("HandleClicked", "TExpressionEngine.HandleAuditScriptOnClicked", theFile, auditStepItem,
                             auScript, openAction);
}

bool TExpressionEngine::HandleAuditScriptOnClickedLeft(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                                       const AuditScriptExpression* auScript,
                                                       TDataAccessorOpenAction& openAction) {
    return HandleAuditButton("HandleClickedLeft", "TExpressionEngine.HandleAuditScriptOnClickedLeft", theFile,
                             auditStepItem, auScript, openAction);
}

bool TExpressionEngine::HandleAuditScriptOnClickedInfo(TIBF_File* theFile, TIBF_ToDo* auditStepItem,
                                                       const AuditScriptExpression* auScript,
                                                       TDataAccessorOpenAction& openAction) {
    return HandleAuditButton("HandleClickedInfo", "TExpressionEngine.HandleAuditScriptOnClickedInfo", theFile,
                             auditStepItem, auScript, openAction);
}

// Asks the script's EvaluateStates function for a yes or no. False can also mean a missing step,
// another file type, a missing function or a failure. This method does not write the step's state
// back, so changes the function makes to it end with ReleaseAuditState; global properties are
// stored.
bool TExpressionEngine::HandleAuditScriptEvaluateStates(TIBF_File* theFile, TIBF_ToDo* auditStepItem) {
    const QString name = QStringLiteral("TExpressionEngine.HandleAuditScriptEvaluateStates");
    if (!theFile || !auditStepItem) {
        LogMessage(ltScriptError, name + QStringLiteral(" file or auditStepItem not assigned"));
        return false;
    }
    const QString data = auditStepItem->AuditStepScript().ValueOrDefault();
    try {
        const std::unique_ptr<AuditScriptExpression> step =
            HasUsableScript(auditStepItem) ? ReadStepScript(auditStepItem) : nullptr;
        if (!step) {
            LogMessage(ltScriptError, name + QStringLiteral(" no auditstep item or no script"));
            return false;
        }
        if (!step->AppliesToFileType(theFile->FileType())) return false;
        TExpressionEngine engine;
        engine.SetupEngineForAuditScript(theFile, auditStepItem);
        bool result = false;
        IScriptHost* host = engine.ScriptHost();
        if (host && host->HasRoutine(QStringLiteral("EvaluateStates"))) {
            // A call that fails gives the empty value, which reads as false.
            result = host->CallRoutine(QStringLiteral("EvaluateStates")).AsBoolean();
            engine.StoreGlobalProperties();
        } else {
            LogMessage(ltScriptError, name + QStringLiteral(" failed: function EvaluateStates is not implemented"));
        }
        engine.ReleaseAuditState();
        // Comes after the result is known, so a failing Finish is logged and the answer of the
        // script still counts.
        FinishEngine(engine, name, data);
        return result;
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, name + QStringLiteral(" failed: %s on data: %s"), {FailureText(e), data});
    }
    return false;
}
