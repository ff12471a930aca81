// Start-up of the application program to its first screen, each run a fresh process:
// with an empty documents folder (the first run: the database is built, the settings
// created, the welcome screen presented) and with a database of 50 and of 200 project
// files of 2,000 area items each under a signed-in account (the anchor's graph read,
// the class mappings initialised, every file rehashed, the first screen presented).
// The program runs without a Secret Service (its session bus address names none), as
// on a desktop without a keyring, whatever the machine has: the account's password
// was not kept, so the first screen of a signed-in account is the account screen over
// the project list, which asks for it (the benchmark never reaches a keyring).
// The time is what the program reports once the first screen is in front, from its
// first line of main, including the one second the splash waits before the start-up;
// "startup_ms" is the start-up itself (settings, first screen, rehash, caches) and
// "peak_MB" the process's peak resident memory.
//
// The floor beside it, also in a fresh process each time: plain sqlite3 code reading
// the rows the start-up reads (every file, area, item and control link row, all
// columns, kept in memory as a plain reader keeps them) and updating in one
// transaction the rows a start-up's forced hash update stamps (each current item's
// modification date, each area's and file's date and history), timed from opening
// the database to the commit.
//
// The repetitions of all benchmarks are interleaved, so a change of the machine's
// load falls on every side. The closing lines give the medians, the load average,
// and the three comparisons: the work of a start with 50 files beyond the empty
// start over the floor, the time per file with 200 files over that with 50, and
// the program's peak memory over the plain reader's for the same rows; then the
// size of one area item object, the bulk of the loaded graph.
//
// The stores are built once per model and kept in the data folder (see
// bench/support/BenchStores.h), then started once, so each measured start finds the
// store as a device has it after a start (its hashes stored); every run works on a
// fresh copy.
//
// Internal modes: --floor=PATH (one floor measurement on that database) and
// --build=DIR --files=N (one store).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ChildProcess.h"
#include "bench/support/RatioReporter.h"
#include "tests/support/StoredFileBuilder.h"
#include "model/ClassMappings.h"
#include "model/LocalDatabase.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/MainThread.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAreasPerFile = 20;
constexpr int kItemsPerArea = 100;
constexpr int kRepetitions = 5;
constexpr int kLargeRepetitions = 3;

QString StoreFile(const QString& documents) { return documents + QStringLiteral("/TAVO/KelvaneOne.sdb"); }

// The documents folder of a signed-in account with `files` files of 2,000 items (20
// areas of 100), whose class has a mapping so that its items hash.
void BuildStore(const QString& documents, int files) {
    QDir(documents).removeRecursively();
    QDir().mkpath(documents);
    const testsupport::DocumentsStore store(documents);
    TKOApplication& app = store.Application();
    TKelvaneObjectManager& manager = *app.Database()->ObjectManager();

    auto* module = new TIBF_AreaItemClassMappingModule();
    module->SetMappingModule(QStringLiteral("Lighting"));
    auto* mapping = new TIBF_AreaItemClassMapping();
    mapping->SetClassIdentifier(QStringLiteral("Lighting"));
    for (int slot = 1; slot <= 3; ++slot) {
        auto* property = new TIBF_MappingProperty();
        property->SetName(QStringLiteral("Value%1").arg(slot));
        property->SetColumnName(QStringLiteral("F%1").arg(slot));
        property->SetDataType(QStringLiteral("double"));
        mapping->Properties()->Add(property);
    }
    module->ClassMappings()->Add(mapping);
    manager.Save(module);
    manager.Flush();

    TStartupObject& startup = app.StartupObject();
    startup.CreateInitialSettings();
    TKOSettings* settings = startup.Settings();
    settings->SetIsUserAndPasswordCorrect(true);
    settings->SyncState()->SetIsFirstSyncDone(true);
    settings->SetUserID(QStringLiteral("{0000000A-0000-0000-0000-000000000001}"));
    settings->SetFullName(QStringLiteral("Bench Auditor"));
    startup.CheckAnchorObject();
    app.SaveAnchor();

    TIBF_UserExtension* anchor = startup.AnchorObject();
    for (int f = 0; f < files; ++f) {
        auto* file = new TIBF_File();
        file->SetFileType(TEnumFileType::SiteAssessmentData);
        file->SetFileState(TEnumFileState::InProgress);
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1,"fileType":"SiteAssessmentData"}]})"));
        for (int a = 0; a < kAreasPerFile; ++a) {
            auto* area = new TIBF_Area();
            area->SetName(QStringLiteral("Area %1").arg(a));
            area->Set_File(file);
            file->Areas()->Add(area);
            for (int i = 0; i < kItemsPerArea; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetName(QStringLiteral("Item %1").arg(i % 40));  // groups of equal items
                item->SetClassIdentifier(QStringLiteral("Lighting"));
                item->SetF1(double(i % 7) * 10.0);
                item->SetF2(a);
                item->SetArea(area);
                area->AreaItems()->Add(item);
            }
        }
        // The new file through the anchor's list, and its state through the settings,
        // each written by a flush of what changed (the store is built in linear time).
        anchor->TransferFiles()->Add(file);
        manager.Flush(std::vector<rtl::TObject*>{anchor});
        auto* state = new TKOFileState();
        state->SetFileOid(file->ID);
        state->SetMarkedAsDone(false);
        state->SetIsNewAndLocal(false);
        settings->FileStates()->Add(state);
        manager.Flush(std::vector<rtl::TObject*>{settings});
    }
}

QString ProgramPath() { return QStringLiteral(KELVANE_APP_PROGRAM); }

// Starts the program on the folder until its first screen.
struct ProgramRun {
    QString screen;
    double totalMs = 0;
    double startupMs = 0;
    double peakMb = 0;
    double cpuSeconds = 0;
    QString error;
};

// The session bus address the program is started with: one that cannot exist, so that
// no Secret Service answers.
constexpr const char* kNoSessionBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus";

ProgramRun StartProgram(const QString& documents) {
    const benchsupport::ChildResult child =
        benchsupport::RunChild(ProgramPath().toStdString(),
                               {"--documents", documents.toStdString(), "--quit-when-ready"},
                               {"QT_QPA_PLATFORM=offscreen", kNoSessionBus});
    ProgramRun run;
    if (child.exitCode != 0) {
        run.error = QStringLiteral("the program ended with %1").arg(child.exitCode);
        return run;
    }
    static const QRegularExpression line(QStringLiteral("First screen: (\\w+) after (\\d+) ms \\(start-up (\\d+) ms\\)"));
    const QRegularExpressionMatch m = line.match(QString::fromStdString(child.output));
    if (!m.hasMatch()) {
        run.error = QStringLiteral("no first screen reported");
        return run;
    }
    run.screen = m.captured(1);
    run.totalMs = m.captured(2).toDouble();
    run.startupMs = m.captured(3).toDouble();
    run.peakMb = double(child.maxRssKb) / 1024.0;
    run.cpuSeconds = child.cpuSeconds;
    return run;
}

// Builds the store of `files` files in `folder` and starts the program on it once, so
// that the measured starts find the hashes stored; the exit status.
int BuildStartedStore(const QString& folder, int files) {
    BuildStore(folder, files);
    QTemporaryDir scratch;
    QDir().mkpath(scratch.path() + QStringLiteral("/TAVO"));
    QFile::copy(StoreFile(folder), StoreFile(scratch.path()));
    const ProgramRun first = StartProgram(scratch.path());
    if (!first.error.isEmpty()) {
        std::fprintf(stderr, "bench_app: the first start failed: %s\n", qPrintable(first.error));
        return 1;
    }
    QFile::remove(StoreFile(folder));
    return QFile::copy(StoreFile(scratch.path()), StoreFile(folder)) ? 0 : 1;
}

benchsupport::BenchStores* g_stores = nullptr;

// The store of `files` files, built and started once, kept in the data folder.
QString StoreTemplate(int files) {
    const std::optional<QString> folder =
        g_stores->Built(QStringLiteral("Startup%1x2000").arg(files), {QStringLiteral("--files=%1").arg(files)});
    if (!folder) std::exit(1);
    return *folder;
}

// A fresh documents folder holding a copy of the store (none: empty).
std::unique_ptr<QTemporaryDir> FreshDocuments(const QString& storeTemplate) {
    if (storeTemplate.isEmpty()) return std::make_unique<QTemporaryDir>();
    std::unique_ptr<QTemporaryDir> folder = g_stores->FreshCopy(storeTemplate);
    if (!folder) std::exit(1);
    return folder;
}

void MeasureStart(benchmark::State& state, const QString& storeTemplate, const QString& expectedScreen) {
    double startupMs = 0;
    double peakMb = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<QTemporaryDir> folder = FreshDocuments(storeTemplate);
        state.ResumeTiming();
        const ProgramRun run = StartProgram(folder->path());
        if (!run.error.isEmpty() || run.screen != expectedScreen) {
            state.SkipWithError(qPrintable(run.error.isEmpty() ? QStringLiteral("first screen ") + run.screen : run.error));
            return;
        }
        state.SetIterationTime(run.totalMs / 1000.0);
        startupMs += run.startupMs;
        peakMb += run.peakMb;
        cpuSeconds += run.cpuSeconds;
    }
    state.counters["startup_ms"] = benchmark::Counter(startupMs, benchmark::Counter::kAvgIterations);
    state.counters["peak_MB"] = benchmark::Counter(peakMb, benchmark::Counter::kAvgIterations);
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

// ---- the floor --------------------------------------------------------------------

// A row as code written directly on sqlite3 would hold it: every column's value.
struct RawRow {
    std::vector<QString> texts;
    std::vector<double> reals;
    std::vector<int64_t> integers;
};

void ReadRow(sqlite3_stmt* stmt, RawRow& row) {
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_TEXT:
                row.texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                      sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_FLOAT: row.reals.push_back(sqlite3_column_double(stmt, c)); break;
            case SQLITE_INTEGER: row.integers.push_back(sqlite3_column_int64(stmt, c)); break;
            default: break;
        }
    }
}

// Rows of a query, bound to `key` unless it is empty; the first column of each is its id.
std::vector<RawRow> ReadRows(sqlite3_stmt* stmt, const QByteArray& key) {
    if (!key.isEmpty()) sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    std::vector<RawRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.emplace_back();
        ReadRow(stmt, rows.back());
    }
    sqlite3_reset(stmt);
    return rows;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_app: %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return stmt;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_app: %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The column's position among the texts of a row read by ReadRow: the row's text
// columns come in column order.
int TextIndex(sqlite3* db, const char* table, const char* column) {
    sqlite3_stmt* stmt = Prepare(db, QStringLiteral("SELECT * FROM \"%1\" LIMIT 1").arg(QLatin1String(table)).toUtf8());
    int index = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        int texts = 0;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) != SQLITE_TEXT) continue;
            if (qstrcmp(sqlite3_column_name(stmt, c), column) == 0) index = texts;
            ++texts;
        }
    }
    sqlite3_finalize(stmt);
    return index;
}

// One floor measurement: the milliseconds from opening the store to the commit.
int RunFloor(const QString& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_app: cannot open %s\n", qPrintable(path));
        return 1;
    }
    const int fileHistory = TextIndex(db, "IBF_FILE", "HISTORY");
    const int areaHistory = TextIndex(db, "IBF_AREA", "HISTORY");
    Exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt* fileStmt = Prepare(db, "SELECT * FROM IBF_FILE ORDER BY rowid");
    sqlite3_stmt* areaStmt = Prepare(db, "SELECT * FROM IBF_AREA WHERE IBF_Area_File_ID = ? ORDER BY rowid");
    sqlite3_stmt* itemStmt = Prepare(db, "SELECT * FROM IBF_AREA_ITEM WHERE IBF_AreaItem_Area_ID = ? ORDER BY rowid");
    sqlite3_stmt* linkStmt = Prepare(db, "SELECT * FROM IBF_CONTROL_AREA_ITEM ORDER BY rowid");
    struct Area {
        RawRow row;
        std::vector<RawRow> items;
    };
    struct File {
        RawRow row;
        std::vector<Area> areas;
    };
    auto files = std::make_unique<std::vector<File>>();
    for (RawRow& row : ReadRows(fileStmt, QByteArray())) files->push_back({std::move(row), {}});
    int64_t items = 0;
    for (File& file : *files) {
        for (RawRow& row : ReadRows(areaStmt, file.row.texts.front().toUtf8())) file.areas.push_back({std::move(row), {}});
        for (Area& area : file.areas) {
            area.items = ReadRows(itemStmt, area.row.texts.front().toUtf8());
            items += int64_t(area.items.size());
        }
    }
    const std::vector<RawRow> links = ReadRows(linkStmt, QByteArray());

    // The stamps of the forced hash update: each item's date; each area's and file's
    // date and history (the history text as read, a new text of the same length).
    sqlite3_stmt* stampItem = Prepare(db, "UPDATE IBF_AREA_ITEM SET LAST_MODIFIED_DATE = ? WHERE IBF_AreaItem_ID = ?");
    sqlite3_stmt* stampArea =
        Prepare(db, "UPDATE IBF_AREA SET LAST_MODIFIED_DATE = ?, HISTORY = ? WHERE IBF_Area_ID = ?");
    sqlite3_stmt* stampFile =
        Prepare(db, "UPDATE IBF_FILE SET LAST_MODIFIED_DATE = ?, HISTORY = ? WHERE IBF_File_ID = ?");
    const double now = 46000.5;
    auto stamp = [&](sqlite3_stmt* stmt, const RawRow& row, int history) {
        sqlite3_bind_double(stmt, 1, now);
        int index = 2;
        if (history >= 0) {
            const QByteArray text = history < int(row.texts.size()) ? row.texts[size_t(history)].toUtf8() : QByteArray();
            sqlite3_bind_text(stmt, index++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        const QByteArray id = row.texts.front().toUtf8();
        sqlite3_bind_text(stmt, index, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE) std::fprintf(stderr, "bench_app: %s\n", sqlite3_errmsg(db));
        sqlite3_reset(stmt);
    };
    for (const File& file : *files) {
        for (const Area& area : file.areas) {
            for (const RawRow& item : area.items) stamp(stampItem, item, -1);
            stamp(stampArea, area.row, areaHistory);
        }
        stamp(stampFile, file.row, fileHistory);
    }
    Exec(db, "COMMIT");
    for (sqlite3_stmt* stmt : {fileStmt, areaStmt, itemStmt, linkStmt, stampItem, stampArea, stampFile})
        sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("floor %.1f ms, %lld items, %zu links\n", ms, static_cast<long long>(items), links.size());
    return 0;
}

std::string g_self;

void MeasureFloor(benchmark::State& state, const QString& storeTemplate) {
    double peakMb = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::unique_ptr<QTemporaryDir> folder = FreshDocuments(storeTemplate);
        state.ResumeTiming();
        const benchsupport::ChildResult child =
            benchsupport::RunChild(g_self, {"--floor=" + StoreFile(folder->path()).toStdString()});
        static const QRegularExpression line(QStringLiteral("floor ([0-9.]+) ms"));
        const QRegularExpressionMatch m = line.match(QString::fromStdString(child.output));
        if (child.exitCode != 0 || !m.hasMatch()) {
            state.SkipWithError("the floor measurement failed");
            return;
        }
        state.SetIterationTime(m.captured(1).toDouble() / 1000.0);
        peakMb += double(child.maxRssKb) / 1024.0;
        cpuSeconds += child.cpuSeconds;
    }
    state.counters["peak_MB"] = benchmark::Counter(peakMb, benchmark::Counter::kAvgIterations);
    state.counters["cpu_s"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

// Peak memory and processor time of each run, kept next to the reporter's times.
std::map<std::string, std::vector<double>> g_peaks;
std::map<std::string, std::vector<double>> g_cpu;

class StartupReporter : public benchsupport::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto peak = run.counters.find("peak_MB");
            if (peak != run.counters.end()) g_peaks[run.run_name.function_name].push_back(peak->second.value);
            const auto cpu = run.counters.find("cpu_s");
            if (cpu != run.counters.end()) g_cpu[run.run_name.function_name].push_back(cpu->second.value);
        }
    }
};

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Start_EmptyDocuments(benchmark::State& state) { MeasureStart(state, QString(), QStringLiteral("Welcome")); }
// A signed-in account whose password was not kept: the account screen over the list.
void BM_Start_50Files(benchmark::State& state) { MeasureStart(state, StoreTemplate(50), QStringLiteral("Account")); }
void BM_Start_200Files(benchmark::State& state) { MeasureStart(state, StoreTemplate(200), QStringLiteral("Account")); }
void BM_Floor_50Files(benchmark::State& state) { MeasureFloor(state, StoreTemplate(50)); }
void BM_Floor_200Files(benchmark::State& state) { MeasureFloor(state, StoreTemplate(200)); }

#define START_BENCHMARK(name, repetitions) \
    BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions)
START_BENCHMARK(BM_Start_EmptyDocuments, kRepetitions);
START_BENCHMARK(BM_Start_50Files, kRepetitions);
START_BENCHMARK(BM_Floor_50Files, kRepetitions);
START_BENCHMARK(BM_Start_200Files, kLargeRepetitions);
START_BENCHMARK(BM_Floor_200Files, kLargeRepetitions);

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--floor=", 8) == 0) return RunFloor(QString::fromLocal8Bit(argv[i] + 8));
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--build=", 8) == 0) {
            QCoreApplication application(argc, argv);
            rtl::MainThread::Initialize();
            WarmUpRtti();
            const int files = benchsupport::Option(QCoreApplication::arguments(), QStringLiteral("files"))
                                  .value_or(QStringLiteral("50"))
                                  .toInt();
            return BuildStartedStore(QString::fromLocal8Bit(argv[i] + 8), files);
        }
    // Children are started by a process forked now, while this one is small, so that
    // each reports its own peak memory.
    benchsupport::Spawner::Instance().Start();
    QCoreApplication application(argc, argv);
    rtl::MainThread::Initialize();
    g_self = QCoreApplication::applicationFilePath().toStdString();
    WarmUpRtti();
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    benchsupport::BenchStores stores("bench_app", {});
    g_stores = &stores;
    // The stores are made before any measurement.
    StoreTemplate(50);
    StoreTemplate(200);
    const double loadBefore = LoadAverage();
    StartupReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double loadAfter = LoadAverage();

    std::printf("\nmedians (load average %.1f before, %.1f after)\n", loadBefore, loadAfter);
    for (const char* name : {"BM_Start_EmptyDocuments", "BM_Start_50Files", "BM_Floor_50Files", "BM_Start_200Files",
                             "BM_Floor_200Files"})
        if (const auto s = reporter.Seconds(name))
            std::printf("%s: %.0f ms (processor %.0f ms), peak %.0f MB\n", name, *s * 1e3, Median(g_cpu[name]) * 1e3,
                        Median(g_peaks[name]));
    // The comparisons by wall time and by processor time (the second less moved by
    // the machine's load).
    struct Side {
        const char* label;
        std::optional<double> empty, start50, floor50, start200;
    };
    auto cpu = [](const char* name) -> std::optional<double> {
        const auto it = g_cpu.find(name);
        if (it == g_cpu.end() || it->second.empty()) return std::nullopt;
        return Median(it->second);
    };
    for (const Side& side : {Side{"wall", reporter.Seconds("BM_Start_EmptyDocuments"), reporter.Seconds("BM_Start_50Files"),
                                  reporter.Seconds("BM_Floor_50Files"), reporter.Seconds("BM_Start_200Files")},
                             Side{"processor", cpu("BM_Start_EmptyDocuments"), cpu("BM_Start_50Files"),
                                  cpu("BM_Floor_50Files"), cpu("BM_Start_200Files")}}) {
        if (side.empty && side.start50 && side.floor50)
            std::printf("%s: start with 50 files beyond the empty start %.0f ms, floor %.0f ms: ratio %.2f (goal 2)\n",
                        side.label, (*side.start50 - *side.empty) * 1e3, *side.floor50 * 1e3,
                        (*side.start50 - *side.empty) / *side.floor50);
        if (side.empty && side.start50 && side.start200) {
            const double per50 = (*side.start50 - *side.empty) / 50, per200 = (*side.start200 - *side.empty) / 200;
            std::printf("%s: per file %.1f ms with 200 files, %.1f ms with 50: ratio %.2f (goal 1.2)\n", side.label,
                        per200 * 1e3, per50 * 1e3, per200 / per50);
        }
    }
    const double peakProgram = Median(g_peaks["BM_Start_50Files"]), peakReader = Median(g_peaks["BM_Floor_50Files"]);
    if (peakReader > 0)
        std::printf("peak memory with 50 files: program %.0f MB, plain reader %.0f MB: ratio %.2f (goal 3)\n",
                    peakProgram, peakReader, peakProgram / peakReader);
    // The items are most of the graph: the size of one, without the slots it holds apart.
    std::printf("item object: %zu bytes\n", sizeof(TIBF_AreaItem));
    benchmark::Shutdown();
    return 0;
}
