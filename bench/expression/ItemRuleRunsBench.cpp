// The rules of a program on 10,000 area items of one file: each item runs one rule
// set of ten expression rules (variables, arithmetic, comparisons, choices, a lookup
// table) whose results are written into the item. Reported apart: the engine's
// set-up per file (file, information parts, user, minimal variables), the rule run
// per item on an engine already set up, and the hook per item, which makes an engine,
// selects the rules from the program's text and sets up the file on every call.
// Script rules through the program script host: the host's preparation per engine,
// a script rule run per item on a prepared engine, and the hook per item, which
// prepares a host on every call.
//
// By default each benchmark is measured in fresh processes (a hook keeps what it
// learnt of a program for the calls after it, so each side starts from a new
// process), interleaved, and the program prints the medians per item with the
// ratio of the hook to the rule run on a prepared engine (the goal: at most 2).
//
//   bench_item_rule_runs [--repetitions=5] [--in-process]

#include "bench/support/FreshProcesses.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ExpressionRegistration.h"
#include "model/ApplicationServices.h"
#include "model/ClassMappings.h"
#include "model/FileInfo.h"
#include "model/LocalDatabase.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonBinding.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "documents/ExpressionDocuments.h"
#include "documents/DocumentsRegistration.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Times expression and script rules on prebuilt area items and prints the cost per item. A lazily
// built fixture supplies the stub application, the database with the class mapping, the programs
// with their rule text and the items, and the benchmarks that need this data share it. A run takes
// one of three paths from main: a fresh child process, all benchmarks in this process, or a driver
// that collects medians from children. The printed figures divide the time of one benchmark
// iteration by the number of items it covers, so the loop bounds and the divisors in InProcess and
// Drive must stay the same.
constexpr int kItems = 10000;
constexpr int kItemsPerArea = 10;
// The hook and script loops cover only the first 1,000 items, that is the first 100 areas, while
// the expression rule run covers all 10,000. Each time therefore needs its own divisor.
constexpr int kHookItems = 1000;

// Answers every program ID with the same tables, so the programs in the fixture need no particular
// ID for their lookups.
class LookupTables : public IProgramLookupTablesCache {
public:
    const TProgramLookupTables* FindProgramLookupTables(const rtl::TGUID&) const override { return &tables; }
    TProgramLookupTables tables;
};

// The application as far as the engine asks it: no user, no current file.
class BenchApplication : public IApplicationServices {
public:
    bool isSynchronizing() const override { return false; }
    bool isDeserializing() const override { return false; }
    void SetDeserializing(bool) override {}
    TIBF_File* CurrentFile() const override { return nullptr; }
    TKOSettings* SettingsObject() const override { return nullptr; }
    orm::TObjectManager* ObjectManager() const override { return nullptr; }
    void MarkCurrentFileAsChanged() override {}
    void UpdateHash(rtl::TObject*, bool, bool) override {}
    void RemoveAreaItem(TIBF_AreaItem*) override {}
    void SaveAnchor() override {}
    QString GetUserID() const override { return QString(); }
    QString GetUserFullname() const override { return QString(); }
    int32_t GetLastFileStageID() const override { return 0; }
    IProgramReportsCache* ProgramReportsCache() const override { return nullptr; }
    IProgramFundingSourcesCache* ProgramFundingSourcesCache() const override { return nullptr; }
    // The one service here that returns something usable: the table rule reads its factors through
    // it.
    IProgramLookupTablesCache* ProgramLookupTablesCache() const override { return &lookupTables; }
    TAreaItemPermissions* Permissions() const override { return nullptr; }
    void ShowMessage(const QString&) override {}
    // Mutable because the const getter above hands out a non-const pointer to it. The fixture
    // fills it before any rule runs.
    mutable LookupTables lookupTables;
};

// One rule set with ten expressions. Variables and result names are property names from the
// fixture's class mapping, so renaming a property there means changing this text too. No
// expression reads a mapped property that another one writes, so repeated passes over the same
// items start from the same mapped inputs.
const char* kRules = R"({"items":[{"evaluateOnAddToArea":true,"evaluateOnFTSiteAssessmentData":true,
  "classIdentifier":"Lamp","isExisting":true,"isStoreResultInItem":true,"_expressions":[
  {"_operator":"*","_operand1":{"_type":"variable","_variable":"Watts"},"_operand2":{"_type":"variable","_variable":"Count"},"resultStoragePropertyName":"Load"},
  {"_operator":"/","_operand1":{"_type":"expression","_expression":{"_operator":"*","_operand1":{"_type":"variable","_variable":"Watts"},"_operand2":{"_type":"variable","_variable":"Hours"}}},"_operand2":{"_type":"literal","_literal":"1000"},"resultStoragePropertyName":"Energy"},
  {"_operator":">","_operand1":{"_type":"variable","_variable":"Watts"},"_operand2":{"_type":"literal","_literal":"40"},"resultStoragePropertyName":"High"},
  {"_operator":"?","_operand1":{"_type":"expression","_expression":{"_operator":"==","_operand1":{"_type":"variable","_variable":"Kind"},"_operand2":{"_type":"literal","_literal":"t8"}}},"_operand2":{"_type":"literal","_literal":"Fluorescent"},"_operand3":{"_type":"literal","_literal":"Other"},"resultStoragePropertyName":"Family"},
  {"_operator":"tl1","_operand1":{"_type":"literal","_literal":"Factors"},"_operand2":{"_type":"variable","_variable":"Kind"},"resultStoragePropertyName":"Factor"},
  {"_operator":"and","_operand1":{"_type":"variable","_variable":"IsOn"},"_operand2":{"_type":"expression","_expression":{"_operator":"<=","_operand1":{"_type":"variable","_variable":"Count"},"_operand2":{"_type":"literal","_literal":"12"}}},"resultStoragePropertyName":"Valid"},
  {"_operator":"sqrt","_operand1":{"_type":"variable","_variable":"Hours"},"resultStoragePropertyName":"Root"},
  {"_operator":"^","_operand1":{"_type":"variable","_variable":"Count"},"_operand2":{"_type":"literal","_literal":"2"},"resultStoragePropertyName":"Square"},
  {"_operator":"-","_operand1":{"_type":"variable","_variable":"Hours"},"_operand2":{"_type":"variable","_variable":"File.ClientInfo.Rebate"},"resultStoragePropertyName":"Net"},
  {"_operator":"=","_operand1":{"_type":"variable","_variable":"Internal.AreaItemHashID"},"resultStoragePropertyName":"Copy"}
  ]}]})";

// One script rule: a product of two of the item's variables through TAVO.
const char* kScriptRules = R"({"items":[{"evaluateOnAddToArea":true,"evaluateOnFTSiteAssessmentData":true,
  "classIdentifier":"Lamp","isExisting":true,"isStoreResultInItem":true,"_scriptExpressions":[
  {"version":"1","resultStoragePropertyName":"Load","script":"function Calculate(p);\nbegin\n  Result := TAVO.GetProperty('Watts') * TAVO.GetProperty('Count');\n  if TAVO.GetProperty('IsOn') then TAVO.SetProperty('Family', 'on');\nend;\n"}
  ]}]})";

// Owns every object the rules touch; files, areas and items refer to one another through raw
// pointers. Members are destroyed in reverse order of declaration, so the temporary folder and the
// application stub, declared first, go last.
struct Fixture {
    QTemporaryDir documents;
    BenchApplication app;
    std::unique_ptr<TLocalDatabase> db;
    std::unique_ptr<TIBF_File> file;
    // Files hold raw pointers to their program and client, so these must live until the files are
    // gone. The destructor resets both files by hand before the members are destroyed.
    std::unique_ptr<TIBF_Program> program;
    std::unique_ptr<TIBF_ClientInfo> client;
    std::vector<std::unique_ptr<TIBF_Area>> areas;
    std::vector<std::unique_ptr<TIBF_AreaItem>> items;
    std::unique_ptr<JSONProgramExpressions> rules;
    std::unique_ptr<JSONProgramExpressions> scriptRules;
    std::unique_ptr<TIBF_Program> scriptProgram;
    std::unique_ptr<TIBF_File> scriptFile;

    Fixture() {
        // The path and the application are set before the database is made, so whatever it puts
        // under the documents path lands in the temporary folder.
        rtl::SetDocumentsPath(documents.path());
        SetApplication(&app);
        db = std::make_unique<TLocalDatabase>();
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QStringLiteral("Lamp"));
        mapping->SetTargetType(QStringLiteral("IBF_AreaItem"));
        // Property name, column and data type. Rules use the name and the item setters below use
        // the column: Watts is F1, so SetF1 supplies Watts. The first five are the rules' inputs,
        // the next ten their results, and the last five are named by no rule and only make the
        // mapping larger.
        const char* columns[][3] = {
            {"Watts", "F1", "double"}, {"Count", "I1", "int32"}, {"Hours", "F2", "double"}, {"Kind", "S100_1", "string"},
            {"IsOn", "B1", "boolean"}, {"Load", "F3", "double"}, {"Energy", "F4", "double"}, {"High", "B2", "boolean"},
            {"Family", "S100_2", "string"}, {"Factor", "S100_3", "string"}, {"Valid", "B3", "boolean"},
            {"Root", "F5", "double"}, {"Square", "I2", "int32"}, {"Net", "F6", "double"}, {"Copy", "S100_4", "string"},
            {"Brand", "S100_5", "string"}, {"Model", "S100_6", "string"}, {"Lumens", "F7", "double"},
            {"Ballast", "S100_7", "string"}, {"Mounting", "S100_8", "string"}};
        for (const auto& c : columns) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(QString::fromLatin1(c[0]));
            property->SetColumnName(QString::fromLatin1(c[1]));
            property->SetDataType(QString::fromLatin1(c[2]));
            mapping->Properties()->Add(property);
        }
        module->ClassMappings()->Add(mapping);
        // Gives the client information a property of its own, Rebate on column F1, which the rule
        // for Net reaches as File.ClientInfo.Rebate.
        auto* clientMapping = new TIBF_AreaItemClassMapping();
        clientMapping->SetClassIdentifier(QStringLiteral("ClientMap"));
        clientMapping->SetTargetType(QStringLiteral("IBF_ClientInfo"));
        auto* rebate = new TIBF_MappingProperty();
        rebate->SetName(QStringLiteral("Rebate"));
        rebate->SetColumnName(QStringLiteral("F1"));
        rebate->SetDataType(QStringLiteral("double"));
        clientMapping->Properties()->Add(rebate);
        module->ClassMappings()->Add(clientMapping);
        db->ObjectManager()->Save(module);
        // Both mapping caches are filled from the object manager, so the module has to be saved
        // before this point.
        ValueListClassMappings().Initialize(*db->ObjectManager());
        AreaItemClassMappings().Initialize(*db->ObjectManager());

        // The keys are in lower case, although the rule asks for "Factors" and the items hold "T8"
        // and "LED".
        TLookupTable factors;
        factors.insert(QStringLiteral("t8"), QStringLiteral("0.88"));
        factors.insert(QStringLiteral("led"), QStringLiteral("0.5"));
        app.lookupTables.tables.insert(QStringLiteral("factors"), factors);

        program = std::make_unique<TIBF_Program>();
        // The same rule text is used twice: as the program's text, from which the hook selects its
        // rules, and parsed once into rules for the runs on a prepared engine. Both sides must
        // keep the same text for their ratio to mean anything.
        program->SetAreaItemScripts(QString::fromLatin1(kRules));
        rules = JSONProgramExpressions::FromJSONString(QString::fromLatin1(kRules));
        scriptRules = JSONProgramExpressions::FromJSONString(QString::fromLatin1(kScriptRules));
        scriptProgram = std::make_unique<TIBF_Program>();
        scriptProgram->SetAreaItemScripts(QString::fromLatin1(kScriptRules));
        file = std::make_unique<TIBF_File>();
        file->SetFileType(TEnumFileType::SiteAssessmentData);
        file->Set_Program(program.get());
        client = std::make_unique<TIBF_ClientInfo>();
        client->SetClassIdentifier(QStringLiteral("ClientMap"));
        // Rebate is 100 for the whole file, so an item with 2001 hours has a Net of 1901.
        client->SetF1(100.0);
        file->SetClientInfo(client.get());
        // The script file has its own program but gets no areas and no client. The script
        // benchmarks pass it together with the items and areas built for the other file.
        scriptFile = std::make_unique<TIBF_File>();
        scriptFile->SetFileType(TEnumFileType::SiteAssessmentData);
        scriptFile->Set_Program(scriptProgram.get());
        TIBF_Area* area = nullptr;
        for (int i = 0; i < kItems; ++i) {
            // Starts a new area at items 0, 10, 20 and so on, which gives 1,000 areas. Item 0
            // meets the condition, so area is set before it is first used.
            if (i % kItemsPerArea == 0) {
                areas.push_back(std::make_unique<TIBF_Area>());
                area = areas.back().get();
                area->Set_File(file.get());
                file->Areas()->Add(area);
            }
            auto item = std::make_unique<TIBF_AreaItem>();
            item->ID = rtl::TGUID::NewGuid();
            item->SetClassIdentifier(QStringLiteral("Lamp"));
            // The index as 32 hexadecimal digits padded with zeros, so each item has a different
            // hash: item 255 ends in "ff" after thirty zeros.
            item->SetAreaItemHashID(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')));
            // The values vary with the index so that the rules meet different inputs. Item 1 has
            // 21 watts, a count of 2, 2001 hours, kind "T8" and is on: Load is 42, Energy 42.021,
            // High false, Valid true and Square 4. Item 12 has a count of 13, above the limit of
            // 12, so its Valid is false.
            item->SetF1(20.0 + i % 50);
            item->SetI1(1 + i % 16);
            item->SetF2(2000.0 + i % 3000);
            item->SetS100_1(i % 3 ? QStringLiteral("T8") : QStringLiteral("LED"));
            item->SetB1(i % 5 != 0);
            item->SetS100_5(QStringLiteral("Brand"));
            item->SetArea(area);
            area->AreaItems()->Add(item.get());
            items.push_back(std::move(item));
        }
    }
    // Takes the objects down from the items upwards, then the database while its folder still
    // exists. The application pointer is cleared last, so the stub is still registered while the
    // others are destroyed; it must not stay registered once the stub itself is gone.
    ~Fixture() {
        items.clear();
        areas.clear();
        file.reset();
        scriptFile.reset();
        db.reset();
        SetApplication(nullptr);
    }
};

std::unique_ptr<Fixture> g_fixture;
// Builds the fixture on the first call. Each benchmark calls this ahead of its timing loop, so the
// building is not measured, and Drive, which does not call it, does not pay for it.
Fixture& TheFixture() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The engine is made and destroyed inside the loop, so its construction and destruction count
// towards the set-up time.
void BM_EngineSetUpPerFile(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        TExpressionEngine engine;
        engine.SetupFileData(f.file.get());
        engine.SetupMinimalFileData(f.file.get());
        benchmark::DoNotOptimize(engine.FileData().size());
    }
}
// The unit only changes the console table; the recorded seconds do not depend on it. InProcess and
// Drive find results by the bare function name, so adding an argument or a fixed iteration count
// here would extend the name and the lookup would miss it.
BENCHMARK(BM_EngineSetUpPerFile)->Unit(benchmark::kMicrosecond);

void BM_RuleRunPerItem(benchmark::State& state) {
    Fixture& f = TheFixture();
    TExpressionEngine engine;
    TModifiedProperties modified;
    // The rule text holds a single set, so index 0 is the whole of it.
    const Expressions& exs = *f.rules->items[0];
    // The first run sets the file up; it stays out of the per-item time.
    engine.CalculateExpressions(exs, f.file.get(), nullptr, f.items[0].get(), nullptr, modified, nullptr, QString(),
                                false, false, QString(), false, false);
    for (auto _ : state) {
        // One iteration is a full pass over the 10,000 items with the same engine, so an iteration
        // of 50 ms means 5 us per item.
        for (const auto& item : f.items)
            engine.CalculateExpressions(exs, f.file.get(), item->Area(), item.get(), nullptr, modified, nullptr,
                                        QString(), false, false, QString(), false, false);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.items.size()));
}
BENCHMARK(BM_RuleRunPerItem)->Unit(benchmark::kMillisecond);

// The hook is static and receives no engine or parsed rules, only the file and the item. What it
// does to get from the program's text to the results is therefore inside the measured time.
void BM_HookPerItem(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kHookItems; ++i) {
            TIBF_AreaItem* item = f.items[size_t(i)].get();
            benchmark::DoNotOptimize(
                TExpressionEngine::HandleOnItemAdd(f.file.get(), item->Area(), item, nullptr, nullptr, QString()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kHookItems);
}
BENCHMARK(BM_HookPerItem)->Unit(benchmark::kMillisecond);

// Measures preparation on a new engine each time, without running a script. Reading the global
// properties afterwards keeps the result in use.
void BM_ScriptHostPreparation(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        TExpressionEngine engine;
        engine.ScriptHost()->Prepare(f.scriptFile.get());
        benchmark::DoNotOptimize(engine.ScriptHost()->GlobalScriptProperties());
    }
}
BENCHMARK(BM_ScriptHostPreparation)->Unit(benchmark::kMicrosecond);

// The script counterpart of the prepared rule run, but over 1,000 items. For item 1 the script
// stores 42 in Load and, as the item is on, "on" in Family; item 0 is off, so its Family is not
// written.
void BM_ScriptRulePerItem(benchmark::State& state) {
    Fixture& f = TheFixture();
    TExpressionEngine engine;
    TModifiedProperties modified;
    const Expressions& exs = *f.scriptRules->items[0];
    // An untimed run on the engine used below, so that the first use of the script file stays out
    // of the per-item time.
    engine.CalculateExpressions(exs, f.scriptFile.get(), nullptr, f.items[0].get(), nullptr, modified, nullptr,
                                QString(), false, false, QString(), false, false);
    for (auto _ : state) {
        for (int i = 0; i < kHookItems; ++i) {
            TIBF_AreaItem* item = f.items[size_t(i)].get();
            engine.CalculateExpressions(exs, f.scriptFile.get(), item->Area(), item, nullptr, modified, nullptr,
                                        QString(), false, false, QString(), false, false);
        }
    }
    state.SetItemsProcessed(state.iterations() * kHookItems);
}
BENCHMARK(BM_ScriptRulePerItem)->Unit(benchmark::kMillisecond);

// Differs from the expression hook only in the file it passes, whose program carries the script
// rule instead of the ten expressions.
void BM_ScriptHookPerItem(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int i = 0; i < kHookItems; ++i) {
            TIBF_AreaItem* item = f.items[size_t(i)].get();
            benchmark::DoNotOptimize(
                TExpressionEngine::HandleOnItemAdd(f.scriptFile.get(), item->Area(), item, nullptr, nullptr, QString()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kHookItems);
}
BENCHMARK(BM_ScriptHookPerItem)->Unit(benchmark::kMillisecond);

// Prints the usual console table and also notes the seconds per iteration of each benchmark, for
// the summary lines that InProcess prints.
class NoteReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Aggregate rows such as means, failed runs and runs without iterations are left out,
        // which also avoids a division by zero. If a benchmark is repeated under one name, the
        // last repetition overwrites the earlier ones.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }
    std::map<std::string, double> seconds;
};

// Runs the benchmarks here, one after another, so a hook may profit from what earlier benchmarks
// left behind in the process. Drive avoids that by using fresh processes.
int InProcess(int argc, char** argv) {
    std::vector<char*> args = benchsupport::BenchmarkArguments(argc, argv);
    // Initialize removes the flags it knows and lowers the count, so whatever remains after the
    // program name is unknown and ends the run with status 1.
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    NoteReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out has no entry and reads as 0. The two summary lines below
    // are therefore printed only if their rule run was measured; another figure in such a line
    // shows 0 if its own benchmark did not run.
    const auto at = [&](const char* name) {
        const auto it = reporter.seconds.find(name);
        return it == reporter.seconds.end() ? 0.0 : it->second;
    };
    if (at("BM_RuleRunPerItem") > 0)
        std::printf("Rule run: %.2f us per item (10 rules, results written); set-up per file: %.1f us; "
                    "hook with its own engine: %.2f us per item\n",
                    at("BM_RuleRunPerItem") / kItems * 1e6, at("BM_EngineSetUpPerFile") * 1e6,
                    at("BM_HookPerItem") / kHookItems * 1e6);
    if (at("BM_ScriptRulePerItem") > 0)
        std::printf("Script rule: %.2f us per item on a prepared engine; host preparation: %.1f us; "
                    "hook with its own engine and host: %.2f us per item\n",
                    at("BM_ScriptRulePerItem") / kHookItems * 1e6, at("BM_ScriptHostPreparation") * 1e6,
                    at("BM_ScriptHookPerItem") / kHookItems * 1e6);
    benchmark::Shutdown();
    return 0;
}

// Lets the driver measure each named benchmark in fresh processes, then prints the table from its
// medians. The names must match the registered functions. The exit status reports only whether the
// measuring worked; missing the goal does not change it.
int Drive(const benchsupport::GrowthOptions& options) {
    benchsupport::FreshProcessDriver driver({"BM_RuleRunPerItem", "BM_HookPerItem", "BM_EngineSetUpPerFile",
                                             "BM_ScriptRulePerItem", "BM_ScriptHookPerItem", "BM_ScriptHostPreparation"},
                                            options.repetitions, options.passOn);
    if (!driver.Run()) return 1;
    // Turns seconds per iteration into microseconds per item, with 0 for a benchmark without a
    // result. A hook iteration of 0.012 s over 1,000 items gives 12 us, and a rule pass of 0.08 s
    // over 10,000 items gives 8 us, a ratio of 1.5 and within the goal.
    const auto us = [&](const char* name, int items) { return driver.Seconds(name).value_or(0) / items * 1e6; };
    std::printf("\nMedians of %d fresh processes per benchmark (us per item)\n", driver.Repetitions());
    std::printf("%-34s | %10s | %10s | %7s\n", "", "hook", "prepared", "ratio");
    const double hook = us("BM_HookPerItem", kHookItems);
    const double run = us("BM_RuleRunPerItem", kItems);
    // The ratio is computed only for a positive prepared time. Without one it is printed as 0 and
    // the line still carries the over-the-goal mark.
    std::printf("%-34s | %10.2f | %10.2f | %7.2f%s\n", "expression rules (goal: at most 2)", hook, run,
                run > 0 ? hook / run : 0, run > 0 && hook / run <= 2 ? "" : "  (over the goal)");
    const double scriptHook = us("BM_ScriptHookPerItem", kHookItems);
    const double scriptRun = us("BM_ScriptRulePerItem", kHookItems);
    std::printf("%-34s | %10.2f | %10.2f | %7.2f\n", "script rule", scriptHook, scriptRun,
                scriptRun > 0 ? scriptHook / scriptRun : 0);
    // The item count is 1 because an iteration of these two benchmarks is a single set-up or
    // preparation.
    std::printf("Engine set-up per file: %.1f us; script host preparation: %.1f us\n",
                us("BM_EngineSetUpPerFile", 1), us("BM_ScriptHostPreparation", 1));
    driver.PrintLoad();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    logging::SetDebugOutputSink([](const QString&) {});  // the hooks log every result
    // The types are registered before any benchmark can build the fixture, which saves model
    // objects and parses the rule documents.
    RegisterModelTypes();
    RegisterDocumentsTypes();
    RegisterExpressionTypes();
    int status = 0;
    // Checked first, so that a process started as a child runs its benchmark and does not become a
    // driver starting children of its own.
    if (benchsupport::IsFreshChild(argc, argv)) {
        status = benchsupport::RunFreshChild(argc, argv);
    } else {
        const benchsupport::GrowthOptions options = benchsupport::ReadGrowthOptions(QCoreApplication::arguments(), {1});
        status = options.inProcess ? InProcess(argc, argv) : Drive(options);
    }
    // Frees the fixture while the Qt application object still exists. Left to static destruction,
    // it would be torn down after main had already destroyed that object.
    g_fixture.reset();
    return status;
}
