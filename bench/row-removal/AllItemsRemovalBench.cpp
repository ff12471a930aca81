// Removing an existing item that occurs in many areas, from the "More..." menu of its
// row in the item list's all-items tab, on a real store: a site assessment file of N
// areas (100 and 1,000), each holding a copy of the item and items of their own (four,
// or nineteen for a file of 20,000 items), with one measure replacing the item in
// every area and one measure per area replacing one of the area's own items.
// - entering the screen is done first and timed apart;
// - the removal is the work after the confirmation is answered: the occurrences taken
//   out of the measures, the measures written into the file, each copy removed (its
//   history written and the store saved), the last save and the list rebuilt. It costs
//   200 ms at most in the file of 5,000 items and 400 ms in the file of 20,000.
// - the store's floor for the same work, in the same process after the removal: the
//   documents the removal rewrote written once from the engine's objects, and plain
//   SQLite updates of the rows it changed (found by comparing every table before and
//   after it) from their old values to their new ones, in one transaction. The driver
//   prints the removal's ratio to it.
// Each measurement runs in a fresh process on a fresh copy of the built folder (the
// removal changes the store); the files take turns. The driver prints the medians
// (one removal per process: the first tap is the only one), the time per area at 100
// and 1,000 areas and their ratio.
//
//   bench_all_items_removal [--files=100:500,1000:5000,1000:20000] [--repetitions=5]
//                           [--folder=DIR] [--taps=FILE]
//
// --files lists the files as areas:items. The built folders are kept in the data
// folder (see bench/support/BenchStores.h).
//
// Internal modes: --build=DIR --areas=N --items=M (one documents folder) and
// --measure --documents=DIR (one measurement, one result line).

#include "app/ApplicationObject.h"
#include "model/LocalDatabase.h"
#include "platform/json/JsonBinding.h"
#include "platform/orm/SQLite.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/BenchStores.h"
#include "bench/support/ItemListScreen.h"
#include "bench/support/PerfWindow.h"
#include "bench/support/ResultChild.h"
#include "bench/support/ScreenBenchProcess.h"
#include "bench/support/TapFigures.h"
#include "casefile/StageHelpers.h"
#include "controls/listview/ListView.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "screens/items/ItemListController.h"
#include "screens/items/ItemListView.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

const QString kSharedHash = QStringLiteral("H-SHARED");
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- building a documents folder ------------------------------------------------------

int Build(const QString& folder, int areas, int items) {
    const int ownItemsPerArea = items / areas - 1;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    testsupport::StoreSignedInUser(app);
    testsupport::StoredFileBuilder files(app);
    testsupport::ProgramSwitches switches;
    switches.UsesRecommendations = true;
    TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {}, switches);
    testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
    builder.Kind(TEnumFileType::SiteAssessmentData).Program(program).Stage(1);
    for (int a = 0; a < areas; ++a) builder.Area(QStringLiteral("Area %1").arg(a + 1), 1 + ownItemsPerArea);
    testsupport::StoredFile file = builder.Save();
    const int perArea = 1 + ownItemsPerArea;
    for (size_t i = 0; i < file.items.size(); ++i) {
        if (i % perArea == 0)
            itemlisttest::SetItem(file.items[i], QStringLiteral("T8 lamp"), kSharedHash, 2);
        else
            itemlisttest::SetItem(file.items[i], QStringLiteral("Item %1").arg(i), QStringLiteral("H-%1").arg(i), 1);
    }
    itemlisttest::EditMeasures(file.file, [&](TMeasures& measures, Proposals&) {
        Measure* shared = NewMeasure(measures, QStringLiteral("M-SHARED"), QStringLiteral("Collection"));
        TransformationV1* kit = itemlisttest::Exchange(*shared, QStringLiteral("T-SHARED"), kSharedHash,
                                                       QStringLiteral("LED lamp kit"), {});
        for (int a = 0; a < areas; ++a) {
            const QString area = itemlisttest::AreaID(file.areas[size_t(a)]);
            auto* target = new AreaTarget();
            target->areaCompareID = area;
            target->count = 2;
            kit->actionV1->targets.Add(target);
            Measure* own = NewMeasure(measures, QStringLiteral("M-%1").arg(a), QStringLiteral("Collection"));
            itemlisttest::Exchange(*own, QStringLiteral("T-%1").arg(a), QStringLiteral("H-%1").arg(a * perArea + 1),
                                   QStringLiteral("LED retrofit %1").arg(a), {{area, 1}});
        }
    });
    itemlisttest::Store(app);
    return 0;
}

// ---- the store's floor ------------------------------------------------------------------------

// One stored value as SQLite gives it.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 whole = 0;
    double real = 0;
    QByteArray bytes;
    bool operator==(const Cell& o) const {
        return type == o.type && whole == o.whole && (real == o.real || (real != real && o.real != o.real)) &&
               bytes == o.bytes;
    }
};

struct Table {
    QByteArray name;
    std::vector<QByteArray> columns;
    std::unordered_map<sqlite3_int64, std::vector<Cell>> rows;  // by rowid
};

QByteArray Quoted(const QByteArray& name) { return '"' + QByteArray(name).replace('"', "\"\"") + '"'; }

// Every row of every table of the store.
std::vector<Table> Snapshot(sqlite3* db) {
    std::vector<Table> tables;
    sqlite3_stmt* names = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                       &names, nullptr);
    while (sqlite3_step(names) == SQLITE_ROW)
        tables.push_back({reinterpret_cast<const char*>(sqlite3_column_text(names, 0)), {}, {}});
    sqlite3_finalize(names);
    for (Table& t : tables) {
        sqlite3_stmt* st = nullptr;
        const QByteArray select = "SELECT rowid, * FROM " + Quoted(t.name);
        if (sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            continue;
        }
        const int n = sqlite3_column_count(st);
        for (int c = 1; c < n; ++c) t.columns.emplace_back(sqlite3_column_name(st, c));
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<Cell> row(size_t(n - 1));
            for (int c = 1; c < n; ++c) {
                Cell& cell = row[size_t(c - 1)];
                cell.type = sqlite3_column_type(st, c);
                if (cell.type == SQLITE_INTEGER) {
                    cell.whole = sqlite3_column_int64(st, c);
                } else if (cell.type == SQLITE_FLOAT) {
                    cell.real = sqlite3_column_double(st, c);
                } else if (cell.type != SQLITE_NULL) {
                    const void* data = sqlite3_column_blob(st, c);
                    cell.bytes = QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(st, c));
                }
            }
            t.rows.emplace(sqlite3_column_int64(st, 0), std::move(row));
        }
        sqlite3_finalize(st);
    }
    return tables;
}

// A row the removal changed or added: its changed columns with their old values (none
// for an added row) and their new ones.
struct ChangedRow {
    const Table* table;
    sqlite3_int64 rowid;
    bool added = false;
    std::vector<size_t> columns;
    std::vector<const Cell*> olds;
    std::vector<const Cell*> values;
};

std::vector<ChangedRow> ChangedRows(const std::vector<Table>& before, const std::vector<Table>& after) {
    std::vector<ChangedRow> changed;
    for (const Table& now : after) {
        const auto was = std::find_if(before.begin(), before.end(), [&](const Table& t) { return t.name == now.name; });
        for (const auto& [rowid, row] : now.rows) {
            const std::vector<Cell>* old = nullptr;
            if (was != before.end())
                if (const auto it = was->rows.find(rowid); it != was->rows.end()) old = &it->second;
            ChangedRow c{&now, rowid, old == nullptr, {}, {}, {}};
            for (size_t i = 0; i < row.size(); ++i)
                if (!old || !((*old)[i] == row[i])) {
                    c.columns.push_back(i);
                    c.olds.push_back(old ? &(*old)[i] : nullptr);
                    c.values.push_back(&row[i]);
                }
            if (!c.columns.empty()) changed.push_back(std::move(c));
        }
    }
    return changed;
}

void Bind(sqlite3_stmt* st, int index, const Cell& cell) {
    switch (cell.type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, index, cell.whole); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, index, cell.real); break;
        case SQLITE_TEXT:
            sqlite3_bind_text(st, index, cell.bytes.constData(), int(cell.bytes.size()), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(st, index, cell.bytes.constData(), int(cell.bytes.size()), SQLITE_STATIC);
            break;
        default: sqlite3_bind_null(st, index); break;
    }
}

// Statements prepared once per text.
class Statements {
public:
    explicit Statements(sqlite3* db) : m_db(db) {}
    ~Statements() {
        for (auto& [sql, st] : m_statements) sqlite3_finalize(st);
    }
    sqlite3_stmt* Get(const QByteArray& sql) {
        sqlite3_stmt*& st = m_statements[sql];
        if (!st && sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
        return st;
    }

private:
    sqlite3* m_db;
    std::map<QByteArray, sqlite3_stmt*> m_statements;
};

// Writes one changed row as it was before the removal (`after` false: an added row is
// deleted) or as the removal left it (`after` true); false when its statement could
// not be prepared.
bool WriteRow(Statements& statements, const ChangedRow& row, bool after) {
    QByteArray sql;
    if (row.added && !after) {
        sql = "DELETE FROM " + Quoted(row.table->name) + " WHERE rowid = ?";
    } else if (row.added) {
        sql = "INSERT INTO " + Quoted(row.table->name) + " (rowid";
        for (size_t k = 0; k < row.columns.size(); ++k) sql += ", " + Quoted(row.table->columns[row.columns[k]]);
        sql += ") VALUES (?" + QByteArray(", ?").repeated(int(row.columns.size())) + ")";
    } else {
        sql = "UPDATE " + Quoted(row.table->name) + " SET ";
        for (size_t k = 0; k < row.columns.size(); ++k)
            sql += (k ? ", " : "") + Quoted(row.table->columns[row.columns[k]]) + " = ?";
        sql += " WHERE rowid = ?";
    }
    sqlite3_stmt* st = statements.Get(sql);
    if (!st) return false;
    int index = 1;
    if (row.added) sqlite3_bind_int64(st, index++, row.rowid);
    if (after || !row.added)
        for (size_t k = 0; k < row.columns.size(); ++k) Bind(st, index++, after ? *row.values[k] : *row.olds[k]);
    if (!row.added) sqlite3_bind_int64(st, index, row.rowid);
    sqlite3_step(st);
    sqlite3_reset(st);
    return true;
}

struct Floor {
    double seconds = 0;
    double documentSeconds = 0;  // of which writing the documents
    int rows = 0;       // rows written
    int documents = 0;  // documents written
};

// The least the store does for the removal. The changed rows are first put back as they
// were before it (not timed): a row rewritten with the value it holds leaves its pages
// as they are, so the floor starts from the stored state the removal started from. Then
// the rewritten documents are written once from the engine's objects (into room of
// their length, as the engine writes them), and each changed row is written with its
// new values by a plain statement (prepared once per table and set of columns), in one
// transaction.
Floor StoreFloor(sqlite3* db, const std::vector<ChangedRow>& rows, const TMeasuresEngine& engine) {
    std::vector<std::pair<const rtl::TObject*, qsizetype>> documents;  // with their stored length
    for (const ChangedRow& row : rows)
        for (size_t k = 0; k < row.columns.size(); ++k) {
            const QByteArray& column = row.table->columns[row.columns[k]];
            const qsizetype length = row.values[k]->bytes.size() + 64;
            if (column == "FILE_MEASURES") documents.emplace_back(engine.GetMeasures(), length);
            if (column == "FILE_PROPOSALS") documents.emplace_back(engine.GetProposals(), length);
        }
    Statements statements(db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const ChangedRow& row : rows) WriteRow(statements, row, false);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    Floor floor;
    std::vector<QString> texts(documents.size());
    const Clock::time_point start = Clock::now();
    for (size_t d = 0; d < documents.size(); ++d) {
        json::ObjectToJsonString(documents[d].first, documents[d].second, texts[d]);
        ++floor.documents;
    }
    floor.documentSeconds = SecondsSince(start);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const ChangedRow& row : rows) {
        if (WriteRow(statements, row, true)) ++floor.rows;
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    floor.seconds = SecondsSince(start);
    return floor;
}

// ---- one measurement ------------------------------------------------------------------------

struct Result {
    double enter = 0;
    double removal = 0;
    double removalCpu = 0;     // the main thread's processor time of the removal
    double removalSystem = 0;  // of which in the kernel
    int removed = 0;  // copies no longer in the file's stage
    Floor floor;      // the store's floor for the same work
};

Result MeasureRemoval(const QString& folder) {
    Result r;
    rtl::SetDocumentsPath(folder);
    TKOApplication app;
    app.OpenDatabase();
    ui::Form form;
    TListViewDisplay* screen = benchsupport::PreparedItemListScreen(form, app);
    TControllerListViewDisplay& controller = screen->ListController();
    app.StartupObject().ReloadSettings();
    app.StartupObject().CheckAnchorObject();
    TIBF_File* file = (*app.StartupObject().AnchorObject()->TransferFiles())[0];
    app.SetCurrentFile(file);

    const Clock::time_point enterStart = Clock::now();
    controller.BeforeEnterView();
    controller.AfterEnterView();
    r.enter = SecondsSince(enterStart);

    // The shared item's row selected, "Remove" chosen, the question answered OK.
    listview::TKOListView& list = *screen->lvAllItems;
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Items().GetItem(i)->Text() == QLatin1String("T8 lamp")) list.SetItemIndex(i);
    if (!list.Selected()) {
        std::fprintf(stderr, "bench_all_items_removal: no row of the shared item\n");
        return r;
    }
    if (qEnvironmentVariableIsSet("ALL_ITEMS_REMOVAL_BENCH_PARTS")) {
        // The removal's steps one by one, as the screen makes them.
        TMeasuresEngine& engine = *controller.measureEngine;
        QStringList areas;
        for (TIBF_Area* area : *file->Areas()) areas << itemlisttest::AreaID(area);
        // Wall and processor time of each step.
        struct Step {
            double wall = 0, cpu = 0;
        };
        const auto timed = [](const auto& work) {
            const double cpu = benchsupport::ThreadCpuSeconds();
            const Clock::time_point t = Clock::now();
            work();
            return Step{SecondsSince(t), benchsupport::ThreadCpuSeconds() - cpu};
        };
        const Step occurrences = timed([&] { engine.RemoveOccurencesForHashInAllTransformations(kSharedHash, areas); });
        const Step measures = timed([&] { engine.UpdateFile(); });
        TAreaItemStageTest inStage(file->FileType(), GetFileStageID(file));
        std::vector<TIBF_AreaItem*> copies;
        for (TIBF_Area* area : *file->Areas())
            for (TIBF_AreaItem* item : *area->AreaItems())
                if (item->AreaItemHashID() == kSharedHash && inStage.Contains(item)) copies.push_back(item);
        const Step removed = timed([&] { app.RemoveAreaItems(file, copies); });
        const Step refreshed = timed([&] {
            const benchsupport::PerfWindow profiled;
            controller.RefreshFileItemsForHash(kSharedHash, areas);
        });
        std::fprintf(stderr,
                     "occurrences %.1f/%.1f, measures into the file %.1f/%.1f, copies removed and saved %.1f/%.1f, "
                     "lists refilled %.1f/%.1f ms (wall/processor)\n",
                     occurrences.wall * 1e3, occurrences.cpu * 1e3, measures.wall * 1e3, measures.cpu * 1e3,
                     removed.wall * 1e3, removed.cpu * 1e3, refreshed.wall * 1e3, refreshed.cpu * 1e3);
        r.removed = int(copies.size());
        return r;
    }
    sqlite3* db = app.Database()->SQLiteAdapter()->Handle();
    const std::vector<Table> before = Snapshot(db);
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope dialogScope(dialogs);
    dialogs.Script({ui::mrOk});
    controller.DoAllItemsRemoveItem(nullptr);
    // The answer comes in a later turn of the main thread: the removal runs there.
    {
        const benchsupport::PerfWindow profiled;
        const double cpuStart = benchsupport::ThreadCpuSeconds();
        const double systemStart = benchsupport::ThreadSystemSeconds();
        const Clock::time_point removalStart = Clock::now();
        rtl::MainThread::CheckSynchronize();
        r.removal = SecondsSince(removalStart);
        r.removalCpu = benchsupport::ThreadCpuSeconds() - cpuStart;
        r.removalSystem = benchsupport::ThreadSystemSeconds() - systemStart;
    }

    TAreaItemStageTest inStage(file->FileType(), GetFileStageID(file));
    for (TIBF_Area* area : *file->Areas())
        for (TIBF_AreaItem* item : *area->AreaItems())
            if (item->AreaItemHashID() == kSharedHash && !inStage.Contains(item)) ++r.removed;
    const std::vector<Table> after = Snapshot(db);
    r.floor = StoreFloor(db, ChangedRows(before, after), *controller.measureEngine);
    controller.BeforeLeaveView();
    controller.AfterLeaveView();
    return r;
}

// ---- the driver ------------------------------------------------------------------------------

std::optional<Result> RunChild(const QStringList& arguments) {
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_all_items_removal", arguments, 9);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Result r;
    r.enter = f[0].toDouble();
    r.removal = f[1].toDouble();
    r.removed = f[2].toInt();
    r.removalCpu = f[3].toDouble();
    r.floor.seconds = f[4].toDouble();
    r.floor.rows = f[5].toInt();
    r.floor.documents = f[6].toInt();
    r.floor.documentSeconds = f[7].toDouble();
    r.removalSystem = f[8].toDouble();
    return r;
}

// The budget of the removal: 200 ms in the file of 5,000 items, 400 ms in the file
// of 20,000; none for the small file.
double BudgetSeconds(int items) { return items >= 20000 ? 0.4 : items >= 5000 ? 0.2 : 0; }

struct FileSize {
    int areas;
    int items;
    QString Label() const { return QStringLiteral("%1 areas, %2 items").arg(areas).arg(items); }
};

int Drive(const QStringList& args, const std::vector<FileSize>& files, int repetitions) {
    benchsupport::BenchStores stores("bench_all_items_removal", args);
    benchsupport::TapTable table("bench_all_items_removal", args);
    std::vector<QString> built;
    for (const FileSize& f : files) {
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("areas-%1-items-%2").arg(f.areas).arg(f.items),
                         {QStringLiteral("--areas=%1").arg(f.areas), QStringLiteral("--items=%1").arg(f.items)});
        if (!folder) return 1;
        built.push_back(*folder);
    }
    std::vector<int> removed(files.size(), 0);
    std::vector<Floor> floors(files.size());
    std::vector<std::vector<double>> floorSeconds(files.size());
    std::vector<std::vector<double>> documentSeconds(files.size());
    std::vector<std::vector<double>> cpuSeconds(files.size());
    std::vector<std::vector<double>> beyondFloor(files.size());  // removal less floor, per process
    std::vector<std::vector<double>> systemSeconds(files.size());
    for (int r = 0; r < repetitions; ++r) {
        for (size_t s = 0; s < files.size(); ++s) {
            const std::unique_ptr<QTemporaryDir> copy = stores.FreshCopy(built[s]);
            if (!copy) return 1;
            const std::optional<Result> m =
                RunChild({QStringLiteral("--measure"), QStringLiteral("--documents=") + copy->path()});
            if (!m) return 1;
            std::fprintf(stderr,
                         "  %-24s #%d: enter %.1f ms, removal %.1f ms (processor %.1f ms, of which system %.1f ms), "
                         "%d copies removed; store floor %.1f ms (%d rows, %d documents)\n",
                         qPrintable(files[s].Label()), r + 1, m->enter * 1e3, m->removal * 1e3, m->removalCpu * 1e3,
                         m->removalSystem * 1e3, m->removed, m->floor.seconds * 1e3, m->floor.rows, m->floor.documents);
            floors[s] = m->floor;
            floorSeconds[s].push_back(m->floor.seconds);
            documentSeconds[s].push_back(m->floor.documentSeconds);
            cpuSeconds[s].push_back(m->removalCpu);
            systemSeconds[s].push_back(m->removalSystem);
            beyondFloor[s].push_back(m->removal - m->floor.seconds);
            table.Add(QStringLiteral("entering the all-items tab"), files[s].Label(), 0,
                      benchsupport::TapsOf({m->enter}));
            table.Add(QStringLiteral("removal of the item in every area"), files[s].Label(),
                      BudgetSeconds(files[s].items), benchsupport::TapsOf({m->removal}));
            removed[s] = m->removed;
        }
    }
    std::printf("\nbench_all_items_removal: %d fresh processes per file, the files taking turns; the removal after\n"
                "the confirmation (measures, copies, saves, the list rebuilt), one per process\n",
                repetitions);
    table.Print();
    for (size_t s = 0; s < files.size(); ++s)
        std::printf("%s: %d copies removed\n", qPrintable(files[s].Label()), removed[s]);
    // Where the removal's time goes: its processor time, and the part of it in the kernel.
    for (size_t s = 0; s < files.size(); ++s)
        std::printf("%s: the removal's processor time %.1f ms, of which system %.1f ms (medians)\n",
                    qPrintable(files[s].Label()), Median(cpuSeconds[s]) * 1e3, Median(systemSeconds[s]) * 1e3);
    // The removal against the store's floor for the same rows and documents.
    for (size_t s = 0; s < files.size(); ++s) {
        const auto removal = table.Medians(QStringLiteral("removal of the item in every area"), files[s].Label());
        const double floor = Median(floorSeconds[s]);
        if (removal && floor > 0)
            std::printf("%s: the store's floor %.1f ms (%d documents written in %.1f ms, %d rows updated); the "
                        "removal takes %.2f times it (aim: 3), %.1f ms beyond it\n",
                        qPrintable(files[s].Label()), floor * 1e3, floors[s].documents,
                        Median(documentSeconds[s]) * 1e3, floors[s].rows, removal->second / floor,
                        Median(beyondFloor[s]) * 1e3);
    }
    // Time per area at the fewest and the most areas with as many items per area.
    for (size_t a = 0; a < files.size(); ++a)
        for (size_t b = 0; b < files.size(); ++b) {
            if (files[a].areas >= files[b].areas || files[a].items / files[a].areas != files[b].items / files[b].areas)
                continue;
            const auto small = table.Medians(QStringLiteral("removal of the item in every area"), files[a].Label());
            const auto large = table.Medians(QStringLiteral("removal of the item in every area"), files[b].Label());
            if (small && large)
                std::printf("Removal: time per area at %d areas is %.2f times the time per area at %d areas (flat: 1)\n",
                            files[b].areas, (large->second / files[b].areas) / (small->second / files[a].areas),
                            files[a].areas);
        }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--measure"))) {
        const auto documents = Option(args, QStringLiteral("documents"));
        if (!documents) return 2;
        // No log file here, and no console: the log's lines cost what writing a file costs.
        logging::SetDebugOutputSink([](const QString&) {});
        WarmUpRtti();
        const Result r = MeasureRemoval(*documents);
        std::printf("RESULT %.9f %.9f %d %.9f %.9f %d %d %.9f %.9f\n", r.enter, r.removal, r.removed, r.removalCpu,
                    r.floor.seconds, r.floor.rows, r.floor.documents, r.floor.documentSeconds, r.removalSystem);
        return 0;
    }
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        WarmUpRtti();
        const int areas = Option(args, QStringLiteral("areas")).value_or(QStringLiteral("100")).toInt();
        const int items = Option(args, QStringLiteral("items")).value_or(QString::number(areas * 5)).toInt();
        if (areas <= 0 || items < areas * 2) return 2;
        return Build(*folder, areas, items);
    }
    std::vector<FileSize> files;
    for (const QString& f : Option(args, QStringLiteral("files"))
                                .value_or(QStringLiteral("100:500,1000:5000,1000:20000"))
                                .split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = f.split(QLatin1Char(':'));
        const FileSize size{parts.value(0).toInt(), parts.value(1).toInt()};
        if (size.areas <= 0 || size.items < size.areas * 2) {
            std::fprintf(stderr, "usage: bench_all_items_removal [--files=AREAS:ITEMS,...] [--repetitions=N] "
                                 "[--folder=DIR] [--taps=FILE]\n");
            return 2;
        }
        files.push_back(size);
    }
    const int repetitions = Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt();
    WarmUpRtti();
    return Drive(args, files, repetitions);
}
