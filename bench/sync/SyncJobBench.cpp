// A synchronisation of 200 project files of 500 area items each against a server on
// loopback: the job downloads the assigned files (reads and stores them), then
// uploads them all as done and modified (writes and sends them) and removes them
// from the device. The job's own timings split each run into network (waiting for the
// server), JSON (writing and reading object-graph JSON) and store (the local
// database), reported as counters in seconds per run.
//
// The download alone, each run a fresh process (the store and the object manager
// carry state from one file to the next), with its sides measured in the same
// process around it:
// - reading a reply (the client's parse and the read into objects, the tree's
//   teardown included) against a parse alone of the same reply text, timed before
//   and after the download;
// - the store's work for a file (finding, inserting, the file state and settings
//   row, the commit) against plain sqlite3 inserts of the rows the download added,
//   into an empty store of the same schema, one transaction for each file's share
//   of every table's rows;
// - the time per file (network, JSON and store) over the last 50 files against the
//   first 50.
// The closing lines give the medians over the runs, the ratios and the load average.
//
// Internal mode: --download-child (one download run; prints its figures).

#include "model/ProjectFile.h"
#include "model/Settings.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/log/WorkerThread.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "casefile/FileStates.h"
#include "sync/ServerConnection.h"
#include "sync/SyncJob.h"
#include "sync/SyncRegistration.h"
#include "tests/sync/support/SyncTestApplication.h"
#include "bench/support/ChildProcess.h"
#include "bench/support/RatioReporter.h"
#include "platform/json/JsonParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 200;
constexpr int kAreas = 5;
constexpr int kItemsPerArea = 100;

// The identity of file `n` and of everything in it: the template's marker replaced.
const QByteArray kMarker = "FFFFFFFF-";
QByteArray Marker(int n) { return QByteArray::number(n + 1, 16).rightJustified(8, '0').toUpper() + '-'; }
QString FileID(int n) { return QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(QString::fromLatin1(Marker(n).chopped(1))); }

// The object-graph text of a file of 500 items whose identities all carry the marker.
QByteArray TemplateText() {
    testsupport::FileSeed seed(QStringLiteral("{FFFFFFFF-0000-4000-8000-000000000000}"), QStringLiteral("Bench Co"),
                               testsupport::FileSeed::Mark::Unchanged, TEnumFileType::SiteAssessmentData, kAreas, kItemsPerArea);
    TIBF_File* file = testsupport::BuildFileGraph(seed);
    int serial = 0;
    auto id = [&serial] { return rtl::TGUID::FromString(QStringLiteral("{FFFFFFFF-0000-4000-8000-%1}").arg(++serial, 12, 10, QLatin1Char('0'))); };
    file->ClientInfo()->ID = id();
    for (TIBF_Area* area : *file->Areas()) {
        area->ID = id();
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            item->ID = id();
            item->SetS100_1(QStringLiteral("T8 fluorescent, 4 ft"));
            item->SetF1(32.5);
            item->SetOperating_Schedule(3120.0);
        }
    }
    const QByteArray text = TKelvaneJsonSerializer().ToJson(file).toUtf8();
    testsupport::FreeGraph(file);
    return text;
}

// The server: tokens, the assigned files, each file's text, and uploads taken and dropped.
class BenchServer {
public:
    BenchServer() : m_template(TemplateText()) {
        m_server = std::make_unique<net::HttpServer>([this](const net::HttpServerRequest& request, net::HttpServerReply& reply) {
            Answer(request, reply);
        });
        m_port = m_server->Listen();
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    qint64 TemplateBytes() const { return m_template.size(); }
    // The reply to the request of file `n`.
    QByteArray FileReply(int n) const {
        QByteArray text = m_template;
        return text.replace(kMarker, Marker(n));
    }
    qint64 UploadedBytes() const { return m_uploaded.load(); }

private:
    void Answer(const net::HttpServerRequest& request, net::HttpServerReply& reply) {
        reply.contentType = "application/json";
        const QString route = request.path.mid(request.path.indexOf(QLatin1String("/kve/v1/")) + 8);
        if (route == QLatin1String("Tokens/Token")) {
            reply.body = request.method == "POST" ? R"({"token":"benchtoken","userID":"u1","fullName":"Bench","BearerToken":"benchbearer"})" : "";
        } else if (route == QLatin1String("Files/AssignedFiles")) {
            QByteArray list = "[";
            for (int n = 0; n < kFiles; ++n)
                list += (n ? "," : "") + QStringLiteral(R"({"id":"%1","fileInfo":{"fileType":"SiteAssessmentData"},"clientInfo":{"company":"Bench Co"}})")
                                             .arg(FileID(n))
                                             .toUtf8();
            reply.body = list + "]";
        } else if (route == QLatin1String("Files/File")) {
            const QString id = request.QueryValue(QStringLiteral("id"));
            QByteArray text = m_template;
            reply.body = text.replace(kMarker, id.mid(1, 9).toLatin1());
        } else if (route == QLatin1String("Files/PostOrPutFile")) {
            m_uploaded += request.body.size();
            reply.body = "{\"ID\":\"" + request.QueryValue(QStringLiteral("id")).toUtf8() + "\"}";
        } else {
            reply.body = "";
        }
    }

    QByteArray m_template;
    std::atomic<qint64> m_uploaded{0};
    std::unique_ptr<net::HttpServer> m_server;
    int m_port = 0;
};

BenchServer& Server() {
    static BenchServer server;
    return server;
}

// Runs the stage list to its end from the main thread; the job's timings go into `sum`.
bool RunJob(testsupport::SyncTestApplication& app, const std::vector<TKVESyncStage>& stages, TKVESyncTimings& sum) {
    auto* job = new TKVESyncThread(Server().Address(), QStringLiteral("bench"), QStringLiteral("secret"), &app);
    bool done = false;
    bool completed = false;
    job->OnDone = [&](rtl::TObject* sender) {
        auto* j = static_cast<TKVESyncThread*>(sender);
        completed = j->Outcome() == TKVEJobOutcome::Completed;
        sum.network += j->Timings().network;
        sum.json += j->Timings().json;
        sum.store += j->Timings().store;
        sum.files.insert(sum.files.end(), j->Timings().files.begin(), j->Timings().files.end());
        done = true;
        delete j;
    };
    job->SetStages(stages);
    job->Execute();
    while (!done || TWorkerThread::RunningCount() > 0) rtl::MainThread::CheckSynchronize(10);
    return completed;
}

void BM_SyncTwoHundredFiles(benchmark::State& state) {
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    testsupport::SyncTestApplication app;
    TKVESyncTimings sum;
    for (auto _ : state) {
        // Down: 200 files read and stored; then each marked done and modified, and up:
        // written, sent and removed from the device (a file not done would stay for
        // the next download).
        if (!RunJob(app, {kvessConnect, kvessGetFiles, kvessDisConnect}, sum)) state.SkipWithError("the download failed");
        state.PauseTiming();
        {
            auto lock = app.Lock();
            for (TIBF_File* file : app.LocalFiles()) {
                if (TKOFileState* fileState = GetFileState(file)) fileState->SetMarkedAsDone(true);
                SetFileModified(file);
            }
            SaveSettingsRow();
        }
        state.ResumeTiming();
        if (!RunJob(app, {kvessConnect, kvessPostFiles, kvessDisConnect}, sum)) state.SkipWithError("the upload failed");
        if (!app.LocalFiles().isEmpty()) state.SkipWithError("files were left on the device");
    }
    const double runs = double(state.iterations());
    auto seconds = [runs](std::chrono::nanoseconds ns) { return std::chrono::duration<double>(ns).count() / runs; };
    state.counters["network_s"] = seconds(sum.network);
    state.counters["json_s"] = seconds(sum.json);
    state.counters["store_s"] = seconds(sum.store);
    state.counters["file_MB"] = double(Server().TemplateBytes()) / (1024.0 * 1024.0);
}

// ---- the download's sides, in a fresh process -----------------------------------------

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The mean time of a parse alone (with the tree's teardown) of the reply text.
double ParseSeconds(const QString& text, int runs) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<json::Node> document = json::Parse(text);
        benchmark::DoNotOptimize(document.get());
    }
    return Seconds(Clock::now() - start) / runs;
}

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    std::fprintf(stderr, "bench_sync: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

sqlite3_stmt* Prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) Fail(db, qPrintable(sql));
    return stmt;
}

QString StorePath(const QString& documents) {
    const QDir folder(documents + QStringLiteral("/TAVO"));
    const QStringList stores = folder.entryList({QStringLiteral("*.sdb")}, QDir::Files);
    if (stores.isEmpty()) Fail(nullptr, "no store in the documents folder");
    return folder.filePath(stores.first());
}

// Each table's highest rowid.
std::map<QString, int64_t> LastRowids(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail(db, "open");
    std::map<QString, int64_t> last;
    sqlite3_stmt* tables = Prepare(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
        sqlite3_stmt* max = Prepare(db, QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM \"%1\"").arg(table));
        if (sqlite3_step(max) == SQLITE_ROW) last[table] = sqlite3_column_int64(max, 0);
        sqlite3_finalize(max);
    }
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return last;
}

// The floor of the store's work: the rows the download added (those after `before`
// in each table) inserted by plain sqlite3 code into an empty store of the same
// schema, in `files` transactions each holding one file's share of every table's
// rows; the mean time per transaction, prepared statements and values ready.
double PlainInsertSeconds(const QString& path, const std::map<QString, int64_t>& before, int files, const QString& scratch,
                          int64_t& rowCount) {
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail(source, "open");
    const QString target = scratch + QStringLiteral("/floor.sdb");
    QFile::remove(target);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        Fail(db, "create");
    // Without the foreign-key checks (the shares of the tables need not split at the
    // same file): a floor a little lower than the store's own work.
    Exec(db, "PRAGMA foreign_keys = OFF");
    struct Table {
        sqlite3_stmt* insert = nullptr;
        int columns = 0;
        std::vector<std::vector<sqlite3_value*>> rows;
    };
    std::vector<Table> tables;
    sqlite3_stmt* schema = Prepare(source, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND "
                                                          "name NOT LIKE 'sqlite_%' ORDER BY type DESC"));
    std::vector<QString> names;
    while (sqlite3_step(schema) == SQLITE_ROW) {
        Exec(db, reinterpret_cast<const char*>(sqlite3_column_text(schema, 2)));
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)), "table") == 0)
            names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(schema, 1))));
    }
    sqlite3_finalize(schema);
    rowCount = 0;
    for (const QString& name : names) {
        const auto it = before.find(name);
        const int64_t after = it == before.end() ? 0 : it->second;
        sqlite3_stmt* select = Prepare(source, QStringLiteral("SELECT * FROM \"%1\" WHERE rowid > %2 ORDER BY rowid").arg(name).arg(after));
        Table table;
        table.columns = sqlite3_column_count(select);
        while (sqlite3_step(select) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            for (int c = 0; c < table.columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(select, c)));
            table.rows.push_back(std::move(row));
        }
        sqlite3_finalize(select);
        if (table.rows.empty()) continue;
        rowCount += int64_t(table.rows.size());
        QString sql = QStringLiteral("INSERT INTO \"%1\" VALUES (").arg(name);
        for (int c = 0; c < table.columns; ++c) sql += c ? QStringLiteral(", ?") : QStringLiteral("?");
        table.insert = Prepare(db, sql + QLatin1Char(')'));
        tables.push_back(std::move(table));
    }
    sqlite3_close(source);

    const Clock::time_point start = Clock::now();
    for (int f = 0; f < files; ++f) {
        Exec(db, "BEGIN");
        for (Table& table : tables) {
            const size_t n = table.rows.size();
            for (size_t r = n * size_t(f) / size_t(files); r < n * size_t(f + 1) / size_t(files); ++r) {
                for (int c = 0; c < table.columns; ++c) sqlite3_bind_value(table.insert, c + 1, table.rows[r][size_t(c)]);
                if (sqlite3_step(table.insert) != SQLITE_DONE) Fail(db, "insert");
                sqlite3_reset(table.insert);
            }
        }
        Exec(db, "COMMIT");
    }
    const double seconds = Seconds(Clock::now() - start) / files;
    for (Table& table : tables) {
        sqlite3_finalize(table.insert);
        for (auto& row : table.rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
    }
    sqlite3_close(db);
    return seconds;
}

// One download of the 200 files into an empty store, with its sides; prints one line
// of "name=value" figures (seconds).
int RunDownloadChild() {
    QTemporaryDir documents;
    QTemporaryDir scratch;
    rtl::SetDocumentsPath(documents.path());
    const QString reply = QString::fromUtf8(Server().FileReply(0));
    constexpr int kParses = 20;
    double parse = ParseSeconds(reply, kParses);
    TKVESyncTimings timings;
    std::map<QString, int64_t> before;
    double wall = 0;
    {
        testsupport::SyncTestApplication app;
        before = LastRowids(StorePath(documents.path()));
        const Clock::time_point start = Clock::now();
        if (!RunJob(app, {kvessConnect, kvessGetFiles, kvessDisConnect}, timings)) Fail(nullptr, "the download failed");
        wall = Seconds(Clock::now() - start);
        if (app.LocalFiles().size() != kFiles) Fail(nullptr, "files are missing after the download");
    }
    parse = (parse + ParseSeconds(reply, kParses)) / 2;
    int64_t rows = 0;
    const double floor = PlainInsertSeconds(StorePath(documents.path()), before, kFiles, scratch.path(), rows);

    const auto& files = timings.files;
    if (files.size() != size_t(kFiles)) Fail(nullptr, "the job did not time every file");
    double json = 0, store = 0;
    // The first and last 50 files: all three parts, then JSON and store alone.
    double first[3] = {}, last[3] = {};
    for (size_t i = 0; i < files.size(); ++i) {
        json += Seconds(files[i].json);
        store += Seconds(files[i].store);
        const double parts[3] = {Seconds(files[i].network + files[i].json + files[i].store), Seconds(files[i].json),
                                 Seconds(files[i].store)};
        for (int p = 0; p < 3; ++p) {
            if (i < 50) first[p] += parts[p] / 50;
            if (i >= files.size() - 50) last[p] += parts[p] / 50;
        }
    }
    std::printf("download_s=%.6f read_s=%.6f parse_s=%.6f store_s=%.6f floor_s=%.6f first50_s=%.6f last50_s=%.6f "
                "first50_json_s=%.6f last50_json_s=%.6f first50_store_s=%.6f last50_store_s=%.6f rows=%lld\n",
                wall, json / kFiles, parse, store / kFiles, floor, first[0], last[0], first[1], last[1], first[2], last[2],
                static_cast<long long>(rows));
    return 0;
}

// The figures of the download runs, by name, one value per run.
std::map<std::string, std::vector<double>> g_figures;
std::string g_self;

void BM_DownloadTwoHundredFiles(benchmark::State& state) {
    for (auto _ : state) {
        const benchsupport::ChildResult run = benchsupport::RunChild(g_self, {"--download-child"});
        if (run.exitCode != 0) {
            state.SkipWithError("the download run failed");
            return;
        }
        std::istringstream figures(run.output);
        std::string pair;
        double wall = 0;
        while (figures >> pair) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) continue;
            const double value = std::atof(pair.c_str() + eq + 1);
            g_figures[pair.substr(0, eq)].push_back(value);
            if (pair.compare(0, eq, "download_s") == 0) wall = value;
        }
        state.SetIterationTime(wall);
    }
}

BENCHMARK(BM_SyncTwoHundredFiles)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_DownloadTwoHundredFiles)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5);

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool child = false;
    for (int i = 1; i < argc; ++i) child = child || qstrcmp(argv[i], "--download-child") == 0;
    if (!child) benchsupport::Spawner::Instance().Start();
    QCoreApplication application(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    RegisterSyncTypes();
    if (child) return RunDownloadChild();
    g_self = QCoreApplication::applicationFilePath().toStdString();
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    std::printf("%d files of %d items, %.1f MB of object-graph JSON each\n", kFiles, kAreas * kItemsPerArea,
                double(Server().TemplateBytes()) / (1024.0 * 1024.0));
    const double loadBefore = LoadAverage();
    benchmark::RunSpecifiedBenchmarks();
    const double loadAfter = LoadAverage();
    if (!g_figures.empty()) {
        auto m = [](const char* name) { return Median(g_figures[name]); };
        std::printf("\ndownload, medians of %zu fresh processes (load average %.1f before, %.1f after)\n",
                    g_figures["download_s"].size(), loadBefore, loadAfter);
        std::printf("download of %d files: %.2f s, %.0f rows added\n", kFiles, m("download_s"), m("rows"));
        std::printf("per file: read %.2f ms, parse alone %.2f ms: ratio %.2f (goal 1.75)\n", m("read_s") * 1e3,
                    m("parse_s") * 1e3, m("read_s") / m("parse_s"));
        std::printf("per file: store %.2f ms, plain inserts %.2f ms: ratio %.2f (goal 2)\n", m("store_s") * 1e3,
                    m("floor_s") * 1e3, m("store_s") / m("floor_s"));
        std::printf("per file: last 50 files %.2f ms, first 50 %.2f ms: ratio %.2f (goal 1.2)\n", m("last50_s") * 1e3,
                    m("first50_s") * 1e3, m("last50_s") / m("first50_s"));
        std::printf("  of which JSON %.2f ms against %.2f ms, store %.2f ms against %.2f ms\n", m("last50_json_s") * 1e3,
                    m("first50_json_s") * 1e3, m("last50_store_s") * 1e3, m("first50_store_s") * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
