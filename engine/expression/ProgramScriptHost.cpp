// The program script host: preparation of the interpreter, the error log block,
// the entry routines of item scripts and the calls of audit steps.

#include "engine/expression/ProgramScriptHost.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ScriptConstants.h"
#include "engine/expression/ScriptHelperClasses.h"
#include "model/ApplicationServices.h"
#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/log/Log.h"
#include "platform/meta/Registry.h"
#include "platform/script/Interpreter.h"
#include "platform/script/RegistryBinding.h"
#include "documents/AuditStepState.h"
#include "documents/DynamicUIConfiguration.h"
#include "documents/ExpressionDocuments.h"
#include "casefile/FileStates.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The classes scripts may create: string lists, the helper classes and the JSON
// documents handed to them. Everything else (the data-access object, entities,
// settings) reaches scripts only from the host.
bool MayCreate(const meta::ClassInfo* cls) {
    static const QSet<QString> creatable = {
        QStringLiteral("TKelvaneStringList"),        QStringLiteral("TDataAccessorUtility"),
        QStringLiteral("TDataAccessorUtilities"),    QStringLiteral("TDataAccessorUser"),
        QStringLiteral("TDataAccessorBulkResult"),   QStringLiteral("TDataAccessorBulkResultRow"),
        QStringLiteral("JSONDynamicUIConfiguration"), QStringLiteral("JSONAuditStepStateData"),
        QStringLiteral("TJSONPDFAnnotation"),
    };
    return cls && creatable.contains(cls->Name());
}

// The lines of a script text as a string list splits them (no empty line after a
// final line break).
QStringList ScriptLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

}  // namespace

TProgramScriptHost::TProgramScriptHost(TExpressionEngine& owner) : engine(owner) {}

TProgramScriptHost::~TProgramScriptHost() {
    // The program goes first: the objects it knows must outlive it.
    scripter.reset();
    accessor.reset();
}

void TProgramScriptHost::Prepare(TIBF_File* file) {
    if (scripter) return;
    scripter = std::make_unique<script::Interpreter>();
    IDataAccessorHost& self = *this;
    accessor = std::make_unique<TDataAccessor>(engine, self);

    // The file's dynamic UI configuration from its state row; the defaults without one.
    // A text that does not read is kept in the row: scripts work on the defaults, and
    // nothing is written back.
    QString configurationText;
    if (const TKOFileState* state = file ? GetFileState(file) : nullptr)
        configurationText = state->DynamicUIConfiguration().ValueOrDefault();
    try {
        dynamicUIConfiguration = JSONDynamicUIConfiguration::FromJSONString(configurationText);
        configurationReadable = true;
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, QStringLiteral("Script host: the file's dynamic UI configuration is not readable: %s"),
                  {FailureText(e)});
    }
    if (!dynamicUIConfiguration) dynamicUIConfiguration = JSONDynamicUIConfiguration::FromJSONString(QString());

    // The library has no routines that reach files, OLE objects, the machine or the
    // interpreter: scripts that name them do not compile.
    const script::CreationPolicy policy = MayCreate;
    for (const char* name : {"TDataAccessor", "JSONDynamicUIConfiguration", "JSONAuditStepStateData",
                             "TJSONPDFAnnotation", "TDataAccessorBulkResult"})
        script::DefineRegisteredClass(*scripter, QString::fromLatin1(name), policy);
    script::AddRegisteredObject(*scripter, QStringLiteral("TAVO"), accessor.get(), policy);
    script::AddRegisteredObject(*scripter, QStringLiteral("DynamicUIConfiguration"), dynamicUIConfiguration.get(),
                                policy);
    AddScriptConstants(*scripter);

    utilities = std::make_unique<TDataAccessorUtilities>();
    if (file) {
        for (TIBF_Utility* utility : *file->Utilities()) {
            if (!utility) continue;
            auto* entry = new TDataAccessorUtility();
            entry->Assign(utility);
            utilities->items()->Add(entry);
        }
    }
    script::AddRegisteredObject(*scripter, QStringLiteral("Utilities"), utilities.get(), policy);

    // The user's profile, with the organisation's identifier (which the variables
    // do not carry), also when the engine's data set-up made the profile before.
    engine.EnsureUser();
    const IApplicationServices* app = Application();
    const TKOSettings* settings = app ? app->SettingsObject() : nullptr;
    if (const TKOUserData* userData = settings ? settings->UserData() : nullptr)
        engine.user->SetorganizationID(userData->organizationID());
    script::AddRegisteredObject(*scripter, QStringLiteral("User"), engine.user.get(), policy);
    script::DefineRegisteredClass(*scripter, QStringLiteral("TKelvaneStringList"), policy);

    scripter->SetErrorHandler([this](const script::ScriptError& error) { LogScriptError(error); });

    // The script global properties; as with the configuration, a text that does not
    // read stays in the file.
    try {
        FGlobalScriptProperties = GlobalProperties::CreateFromString(file ? file->GlobalScriptProperties().ValueOrDefault()
                                                                          : QString());
        globalsReadable = true;
    } catch (const std::exception& e) {
        LogFormat(ltScriptError, QStringLiteral("Script host: the file's script global properties are not readable: %s"),
                  {FailureText(e)});
    }
    if (!FGlobalScriptProperties) FGlobalScriptProperties = std::make_unique<GlobalProperties>();
}

void TProgramScriptHost::LogScriptError(const script::ScriptError& error) const {
    const QStringList lines = ScriptLines(scripter ? scripter->Source() : QString());
    LogFormat(ltScriptError, QStringLiteral("Scripter error => %s in line %d, col %d:"),
              {error.Message, error.Line, error.Column});
    LogFormat(ltScriptError, QStringLiteral("%s"),
              {error.Line >= 1 && error.Line <= lines.size() ? lines.at(error.Line - 1) : QString()});
    LogMessage(ltScriptError, QStringLiteral("In script:"));
    for (qsizetype i = 0; i < lines.size(); ++i)
        LogFormat(ltScriptCode, QStringLiteral("%d: %s"), {static_cast<int>(i + 1), lines.at(i)});
}

GlobalProperties* TProgramScriptHost::GlobalScriptProperties() {
    return globalsReadable ? FGlobalScriptProperties.get() : nullptr;
}

JSONDynamicUIConfiguration* TProgramScriptHost::DynamicUIConfiguration() {
    return configurationReadable ? dynamicUIConfiguration.get() : nullptr;
}

void TProgramScriptHost::ClearGlobalProperties() { FGlobalScriptProperties = std::make_unique<GlobalProperties>(); }

void TProgramScriptHost::SetCurrentItem(TBOBaseObject* item, TModifiedProperties* modified) {
    if (accessor) accessor->SetCurrentItem(item, modified);
}

rtl::Variant TProgramScriptHost::RunScriptRule(const ScriptExpression& rule, const QString& changedProperty) {
    if (rule.script.isEmpty()) return rtl::Variant();
    if (!scripter) Prepare(engine.FileRef());
    LoadScript(rule.script);
    rtl::Variant argument = rtl::Variant::Null();
    if (!changedProperty.isEmpty()) {
        LogFormat(ltScriptInfo, QStringLiteral("Execute script version: %s, changedProperty is \"%s\""),
                  {rule.version, changedProperty});
        argument = rtl::Variant(changedProperty);
    } else {
        LogFormat(ltScriptInfo, QStringLiteral("Execute script version: %s, changedProperty is null"), {rule.version});
    }
    if (!scripter->HasRoutine(QStringLiteral("Calculate"))) return rtl::Variant();
    return scripter->Call(QStringLiteral("Calculate"), {argument});
}

bool TProgramScriptHost::RunIsComplete(const ScriptExpression& rule, bool& isComplete) {
    if (rule.script.isEmpty()) return false;
    if (!scripter) Prepare(engine.FileRef());
    LoadScript(rule.script);
    if (!scripter->HasRoutine(QStringLiteral("IsComplete"))) return false;
    LogFormat(ltScriptInfo, QStringLiteral("CalculateIsQueryCompleteExpression: Execute script version %s"),
              {rule.version});
    // A call that fails gives the empty value, which reads as false.
    isComplete = scripter->Call(QStringLiteral("IsComplete")).AsBoolean();
    return true;
}

void TProgramScriptHost::LoadScript(const QString& text) {
    if (!scripter) Prepare(engine.FileRef());
    scripter->Clear();
    scripter->SetSource(text);
}

void TProgramScriptHost::SetStateObject(JSONAuditStepStateData* state) {
    if (!scripter) Prepare(engine.FileRef());
    scripter->AddObject(QStringLiteral("State"), state);
}

bool TProgramScriptHost::HasRoutine(const QString& name) { return scripter && scripter->HasRoutine(name); }

rtl::Variant TProgramScriptHost::CallRoutine(const QString& name) {
    return scripter ? scripter->Call(name) : rtl::Variant();
}

TDataAccessorOpenAction TProgramScriptHost::OpenAction() const {
    return accessor ? accessor->OpenAction() : TDataAccessorOpenAction();
}
