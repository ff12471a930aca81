// Loading a project file through the object manager, every area's and item's lazy
// list read, against code reading the same rows directly with sqlite3 (the file row,
// its areas, each area's items, every column of every row).
//
// Each measurement runs in a fresh process, so that the time and the peak memory
// (max RSS) of one side at one size are its own: the driver starts this program
// again with --measure for every repetition, the two sides interleaved, and prints
// the medians with the ratios taken from them. The load and the teardown (freeing
// what was loaded) are timed on both sides.
//
//   bench_model [--items=2000,20000,100000] [--repetitions=5] [--folder=DIR]
//
// The databases (10 items per area) are built once per size and model and kept in
// the data folder (see bench/support/BenchStores.h); a database whose tables differ
// from the model's is built anew. Both sides only read it, so they read it where it
// was built.
//
// Internal modes: --build=DIR --items=N (one database in that folder) and
// --measure=orm|sql --database=PATH (one measurement, one result line).

#include "bench/support/BenchStores.h"
#include "bench/support/ResultChild.h"
#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using benchsupport::Median;
using benchsupport::Option;

// Sizes are worked out in whole areas of this many items: a request for 2005 items gives 2005 / 10
// = 200 areas and so 2000 items. BuildDatabase, the count check in Drive and the lower limit in
// main all rely on the same rounding.
constexpr int kItemsPerArea = 10;
using Clock = std::chrono::steady_clock;

// The steady clock never jumps when the system time is adjusted, so the difference cannot come out
// negative.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of this process so far: on a loaded machine the wall time
// also holds the waits for a core, the processor time does not.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds are summed apart and joined at the end: 1 s 700000 us of user time
    // with 0 s 600000 us of system time gives 1 + 1.3 = 2.3.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The value is a high-water mark that never falls during the life of the process, so reading it
// after the teardown still reports the peak reached by the load. Linux gives it in kilobytes,
// which the division by 1024 in MediansOf expects.
long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// ---- the database -----------------------------------------------------------------

void BuildDatabase(const QString& path, int items) {
    // The rows go into a file under a temporary name that is moved to its final name only once
    // complete, so an interrupted build leaves no half-filled database at the final path. A
    // leftover from such a build is removed first.
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    rtl::TGUID fileId;
    {
        // The block gives up the manager and the connection before the file is renamed below.
        auto connection = std::make_shared<orm::TSQLiteConnection>(building);
        orm::TDatabaseManager(connection).BuildDatabase();
        orm::TObjectManager manager(connection);
        auto* file = new TIBF_File();
        file->SetFileID(QStringLiteral("1024"));
        // At least one area is made even when a direct --build call asks for fewer than ten items:
        // 5 items gives one area holding 10, and 25 gives two areas holding 20.
        const int areas = std::max(1, items / kItemsPerArea);
        for (int a = 0; a < areas; ++a) {
            auto* area = new TIBF_Area();
            area->SetName(QStringLiteral("Area %1").arg(a));
            area->SetAreaType(QStringLiteral("Office"));
            area->SetWidth(10.0 + a % 7);
            area->SetDepth(8.0 + a % 5);
            area->Set_File(file);
            file->Areas()->Add(area);
            for (int i = 0; i < kItemsPerArea; ++i) {
                auto* item = new TIBF_AreaItem();
                item->SetName(QStringLiteral("Item %1.%2").arg(a).arg(i));
                item->SetClassIdentifier(QStringLiteral("LIGHTING_FIXTURE"));
                // The suffix is the item's running number in six hexadecimal digits, so each item
                // gets its own text: area 12, item 3 gives 123 and the ending 00007b. The numbers
                // stay distinct only while an area holds no more than ten items, because the
                // factor 10 is written out here.
                item->SetAreaItemHashID(
                    QStringLiteral("3F2504E04F8911D39A0C0305E8%1").arg(a * 10 + i, 6, 16, QLatin1Char('0')));
                item->SetItemCount(i + 1);
                item->SetLastModifiedDate(45000.0 + i / 1000.0);
                item->SetS100_1(QStringLiteral("T8 fluorescent"));
                item->SetS100_2(QStringLiteral("4 ft"));
                item->SetS100_3(QStringLiteral("Ceiling"));
                item->SetF1(32.0 + i);
                item->SetF2(0.5 * a);
                item->SetF3(2600.0);
                item->SetI1(i);
                item->SetI2(4);
                item->SetB1(i % 2 == 0);
                item->SetB2(true);
                item->SetArea(area);
                area->AreaItems()->Add(item);
            }
        }
        // Only the file is handed over; the areas and items are reached through the lists they
        // were added to above.
        manager.Save(file);
        fileId = file->ID;
    }
    // QFile::rename refuses to replace an existing file, so an older database has to go first.
    QFile::remove(path);
    if (!QFile::rename(building, path)) {
        std::fprintf(stderr, "bench_model: cannot move %s into place\n", qPrintable(building));
        std::exit(1);
    }
}

// ---- one measurement ----------------------------------------------------------------

struct Measurement {
    double load = 0;      // seconds
    double teardown = 0;  // seconds
    double cpu = 0;       // processor seconds of load and teardown
    long maxRssKb = 0;
    // Number of items the side walked over. It is set to 0 when the values read sum to nothing,
    // and Drive rejects a count that differs from the size it asked for.
    int64_t items = 0;
};

// Returns the key of the single file row that BuildDatabase stores, or an empty array if the table
// has no row. The bytes are copied out before the statement is finalized, because the text pointer
// belongs to the statement.
QByteArray FileKey(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT IBF_File_ID FROM IBF_FILE LIMIT 1", -1, &stmt, nullptr);
    QByteArray key;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        key = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
    sqlite3_finalize(stmt);
    return key;
}

sqlite3* OpenReadOnly(const QString& path) {
    sqlite3* handle = nullptr;
    // NOMUTEX drops SQLite's locking of the connection, which is enough here because one thread
    // uses the handle. A failed open ends the process, so callers get a usable handle or do not
    // continue.
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_model: cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return handle;
}

// The key is fetched through a separate handle and the connection object is made before the clocks
// start; creating the manager, finding the file and walking the lists are all inside the load
// time.
Measurement MeasureObjectManager(const QString& path) {
    rtl::TGUID fileId;
    {
        sqlite3* handle = OpenReadOnly(path);
        fileId = rtl::TGUID::FromString(QString::fromLatin1(FileKey(handle)));
        sqlite3_close(handle);
    }
    auto connection = std::make_shared<orm::TSQLiteConnection>(path);
    Measurement m;
    const double cpuStart = CpuSeconds();
    const Clock::time_point start = Clock::now();
    auto manager = std::make_unique<orm::TObjectManager>(connection);
    auto* file = manager->Find<TIBF_File>(fileId);
    int64_t sum = 0;
    for (TIBF_Area* area : *file->Areas()) {
        for (TIBF_AreaItem* item : *area->AreaItems()) {
            // Every item has values read from it, and the sum is used after the loop so that the
            // reads have a visible effect. The first item adds 9: eight characters of "Item 0.0"
            // and a count of 1.
            sum += item->Name().size() + item->ItemCount().Value();
            ++m.items;
        }
    }
    m.load = SecondsSince(start);
    if (sum == 0) m.items = 0;
    const Clock::time_point down = Clock::now();
    // Destroying the manager is the teardown being timed. The local connection pointer still holds
    // the connection at this point, so closing it is not part of the figure.
    manager.reset();
    m.teardown = SecondsSince(down);
    m.cpu = CpuSeconds() - cpuStart;
    m.maxRssKb = MaxRssKb();
    return m;
}

// A row as code written directly on sqlite3 would hold it: every column's value.
struct RawRow {
    // Values are grouped by kind, not by column, and a NULL leaves no entry, so an index into one
    // of these lists is not a column number. The first text of an area row can serve as its id
    // only because the id is the table's first column.
    std::vector<QString> texts;
    std::vector<double> reals;
    std::vector<int64_t> integers;
};

void ReadRow(sqlite3_stmt* stmt, RawRow& row) {
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        // The switch follows the type of the stored value in this row, since SQLite lets it differ
        // from the column's declared type.
        switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_TEXT:
                // The text is copied because SQLite's pointer is valid only until the next step,
                // reset or finalize of the statement.
                row.texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                      sqlite3_column_bytes(stmt, c)));
                break;
            case SQLITE_FLOAT: row.reals.push_back(sqlite3_column_double(stmt, c)); break;
            case SQLITE_INTEGER: row.integers.push_back(sqlite3_column_int64(stmt, c)); break;
            default: break;
        }
    }
}

// Runs a prepared one-parameter query for a key and returns all its rows. A step that fails ends
// the loop just as the end of the rows does; missing items then show up in Drive's count check.
std::vector<RawRow> ReadRows(sqlite3_stmt* stmt, const QByteArray& key) {
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key. The binding outlasts this call,
    // while the key passed for each area is a temporary that does not.
    sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    std::vector<RawRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.emplace_back();
        ReadRow(stmt, rows.back());
    }
    // Without the reset, binding the next area's key to the same statement would be refused.
    sqlite3_reset(stmt);
    return rows;
}

// Follows the access pattern of the lazy lists, with one item query per area: 2,000 items in 200
// areas take 202 queries. The statements are prepared once and reused, and preparing and
// finalizing them counts as load time.
Measurement MeasurePlainSql(const QString& path) {
    sqlite3* handle = OpenReadOnly(path);
    const QByteArray fileKey = FileKey(handle);
    Measurement m;
    const double cpuStart = CpuSeconds();
    const Clock::time_point start = Clock::now();
    sqlite3_stmt* fileStmt = nullptr;
    sqlite3_stmt* areaStmt = nullptr;
    sqlite3_stmt* itemStmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_FILE WHERE IBF_File_ID = ?", -1, &fileStmt, nullptr);
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_AREA WHERE IBF_Area_File_ID = ? ORDER BY rowid", -1, &areaStmt,
                       nullptr);
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_AREA_ITEM WHERE IBF_AreaItem_Area_ID = ? ORDER BY rowid", -1,
                       &itemStmt, nullptr);
    // The results sit behind pointers so that the teardown can free them at a chosen point between
    // two clock readings, rather than at the end of the function.
    auto file = std::make_unique<std::vector<RawRow>>(ReadRows(fileStmt, fileKey));
    auto areas = std::make_unique<std::vector<RawRow>>(ReadRows(areaStmt, fileKey));
    auto items = std::make_unique<std::vector<std::vector<RawRow>>>();
    items->reserve(areas->size());
    int64_t sum = 0;
    for (const RawRow& area : *areas) {
        items->push_back(ReadRows(itemStmt, area.texts.front().toUtf8()));  // the first column: the area's id
        for (const RawRow& item : items->back()) {
            // This counts values instead of adding them up, so it is not comparable with the
            // object manager's sum; it only has to be non-zero when rows were read.
            sum += item.texts.size() + item.integers.size();
            ++m.items;
        }
    }
    sqlite3_finalize(fileStmt);
    sqlite3_finalize(areaStmt);
    sqlite3_finalize(itemStmt);
    m.load = SecondsSince(start);
    if (sum == 0 || file->empty()) m.items = 0;
    const Clock::time_point down = Clock::now();
    items.reset();
    areas.reset();
    file.reset();
    m.teardown = SecondsSince(down);
    m.cpu = CpuSeconds() - cpuStart;
    m.maxRssKb = MaxRssKb();
    // Closed after the last reading, so that closing the database is left out on this side as
    // well.
    sqlite3_close(handle);
    return m;
}

// ---- the driver ---------------------------------------------------------------------

std::optional<Measurement> RunChild(const QStringList& arguments) {
    // The five fields are taken by position and must stay in the order in which main prints them
    // after RESULT.
    const std::optional<QList<QByteArray>> fields = benchsupport::RunResultChild("bench_model", arguments, 5);
    if (!fields) return std::nullopt;
    const QList<QByteArray>& f = *fields;
    Measurement m;
    m.load = f[0].toDouble();
    m.teardown = f[1].toDouble();
    m.cpu = f[2].toDouble();
    m.maxRssKb = f[3].toLong();
    m.items = f[4].toLongLong();
    return m;
}

// Times are in seconds until they are printed; only the memory is already converted, to megabytes.
struct Medians {
    double load, teardown, total, cpu, rssMb;
};

// Each figure gets its own median, so the total need not equal load plus teardown. Runs of (1, 5),
// (2, 1) and (3, 3) give medians 2 and 3, but their totals 6, 3 and 6 give 6.
Medians MediansOf(const std::vector<Measurement>& runs) {
    std::vector<double> load, teardown, total, cpu, rss;
    for (const Measurement& m : runs) {
        load.push_back(m.load);
        teardown.push_back(m.teardown);
        total.push_back(m.load + m.teardown);
        cpu.push_back(m.cpu);
        rss.push_back(m.maxRssKb / 1024.0);
    }
    return {Median(load), Median(teardown), Median(total), Median(cpu), Median(rss)};
}

// Used by both the build mode and the driver, so that the two agree on the file name inside a
// folder.
QString DatabaseIn(const QString& folder) { return QDir(folder).filePath(QStringLiteral("project-file.sdb")); }

// Gives up with exit code 1 at the first store, child or count that fails, without printing a
// table. Progress goes to stderr and the final table to stdout, so the table can be redirected
// alone.
int Drive(const QStringList& args, const std::vector<int>& sizes, int repetitions) {
    benchsupport::BenchStores stores("bench_model", args);
    struct Row {
        int items;
        Medians orm, sql;
    };
    std::vector<Row> rows;
    for (int items : sizes) {
        // The size is part of both the store's label and the build argument, so databases of
        // different sizes are kept apart.
        const std::optional<QString> folder =
            stores.Built(QStringLiteral("items-%1").arg(items), {QStringLiteral("--items=%1").arg(items)});
        if (!folder || !QFileInfo::exists(DatabaseIn(*folder))) return 1;
        const QString path = DatabaseIn(*folder);
        std::map<QString, std::vector<Measurement>> runs;
        for (int r = 0; r < repetitions; ++r) {
            // Interleaved, the first side alternating, so drift in the machine's load
            // falls on both sides alike.
            const QStringList order = r % 2 ? QStringList{QStringLiteral("sql"), QStringLiteral("orm")}
                                            : QStringList{QStringLiteral("orm"), QStringLiteral("sql")};
            for (const QString& side : order) {
                std::optional<Measurement> m =
                    RunChild({QStringLiteral("--measure=") + side, QStringLiteral("--database=") + path});
                if (!m) return 1;
                // A side that loaded too little would look fast, so the count must match the whole
                // areas built for this size: 2005 requested means 2000 expected.
                if (m->items != (items / kItemsPerArea) * kItemsPerArea) {
                    std::fprintf(stderr, "bench_model: %s loaded %lld items of %d\n", qPrintable(side),
                                 static_cast<long long>(m->items), items);
                    return 1;
                }
                runs[side].push_back(*m);
                std::fprintf(stderr, "  %7d items %s #%d: load %.1f ms, teardown %.1f ms, cpu %.1f ms, max RSS %.1f MB\n",
                             items, qPrintable(side), r + 1, m->load * 1e3, m->teardown * 1e3, m->cpu * 1e3,
                             m->maxRssKb / 1024.0);
            }
        }
        rows.push_back({items, MediansOf(runs[QStringLiteral("orm")]), MediansOf(runs[QStringLiteral("sql")])});
    }

    std::printf("\nMedians of %d fresh processes per side and size: wall time of the load, of the teardown\n"
                "and of both (total), processor time of both (cpu), peak memory (max RSS)\n\n",
                repetitions);
    std::printf("%8s | %-14s | %9s | %9s | %9s | %8s | %9s | %8s | %8s\n", "items", "side", "load ms", "down ms",
                "total ms", "us/item", "cpu ms", "us/item", "RSS MB");
    for (const Row& row : rows) {
        for (const auto& [name, m] : {std::pair{"object manager", row.orm}, std::pair{"plain sqlite3", row.sql}})
            std::printf("%8d | %-14s | %9.1f | %9.1f | %9.1f | %8.2f | %9.1f | %8.2f | %8.1f\n", row.items, name,
                        m.load * 1e3, m.teardown * 1e3, m.total * 1e3, m.total * 1e6 / row.items, m.cpu * 1e3,
                        m.cpu * 1e6 / row.items, m.rssMb);
        // Each ratio is the object manager over plain sqlite3, so 2.00 means twice the time or
        // memory. The per-item columns stay blank because dividing both sides by the same item
        // count would repeat the ratio beside them.
        std::printf("%8d | %-14s | %9.2f | %9.2f | %9.2f | %8s | %9.2f | %8s | %8.2f\n", row.items, "ratio",
                    row.orm.load / row.sql.load, row.orm.teardown / row.sql.teardown, row.orm.total / row.sql.total,
                    "", row.orm.cpu / row.sql.cpu, "", row.orm.rssMb / row.sql.rssMb);
    }
    return 0;
}

}  // namespace

// Chooses the mode from the options: --measure first, then --build, otherwise the driver. Exit
// code 2 stands for wrong arguments and 1 for a run that failed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const auto side = Option(args, QStringLiteral("measure"))) {
        const auto path = Option(args, QStringLiteral("database"));
        if (!path) return 2;
        Measurement m;
        if (*side == QLatin1String("orm")) {
            // Only the object manager needs the model's types, so the plain side does not carry
            // their registration in its peak memory. The call precedes the clocks, so its time is
            // not counted for either side.
            RegisterModelTypes();
            m = MeasureObjectManager(*path);
        } else if (*side == QLatin1String("sql")) {
            m = MeasurePlainSql(*path);
        } else {
            return 2;
        }
        // Nine decimals keep the times to the nanosecond. RunChild reads these five values by
        // position, so a change here needs the same change there.
        std::printf("RESULT %.9f %.9f %.9f %ld %lld\n", m.load, m.teardown, m.cpu, m.maxRssKb, static_cast<long long>(m.items));
        return 0;
    }
    RegisterModelTypes();
    if (const auto folder = Option(args, QStringLiteral("build"))) {
        QDir().mkpath(*folder);
        BuildDatabase(DatabaseIn(*folder), Option(args, QStringLiteral("items")).value_or(QStringLiteral("20000")).toInt());
        return 0;
    }

    std::vector<int> sizes;
    for (const QString& s :
         Option(args, QStringLiteral("items")).value_or(QStringLiteral("2000,20000,100000")).split(QLatin1Char(','))) {
        const int n = s.toInt();
        // Text that is not a number converts to 0 and is refused here too. A size below one area
        // could not pass Drive's check: 9 would expect 0 items, while the build makes 10.
        if (n < kItemsPerArea) {
            std::fprintf(stderr, "usage: bench_model [--items=N,...] [--repetitions=R] [--folder=DIR]\n");
            return 2;
        }
        sizes.push_back(n);
    }
    // Zero, negative or unreadable values become one repetition, so the medians are never taken
    // over an empty list.
    const int repetitions = std::max(1, Option(args, QStringLiteral("repetitions")).value_or(QStringLiteral("5")).toInt());
    return Drive(args, sizes, repetitions);
}
