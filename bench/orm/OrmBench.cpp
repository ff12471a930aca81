// The object-relational layer against the same work written directly on the
// sqlite3 API, in the same run: 10,000 area-item-like rows (50 columns) created and
// written in one transaction, read back (lazy references and lists attached, not
// loaded), and read back with every item's lazy list loaded (one query per item).
// The goal is at most 3 times the direct time for each pair.

#include "bench_orm/OrmBench.h"
#include "bench_orm/OrmBenchRegistration.h"
#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <optional>

namespace {

// Both sides write this many rows, and the load benchmarks abort on any other count. Hash() pads
// the row number to four hexadecimal digits, so its values keep one length up to row 65535; the
// last row here, 9999, ends in 270f.
constexpr int kRows = 10000;

// The folder is made on the first call and removed when the program exits. Every caller gets the
// same path, so only one fresh database exists at a time.
QString DatabasePath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("bench.sdb"));
}

// A fresh file with the schema of the mapping.
std::shared_ptr<orm::TSQLiteConnection> FreshDatabase() {
    const QString path = DatabasePath();
    QFile::remove(path);
    // sqlite3 would take a journal left beside the new file for that file's own and try to roll it
    // back.
    QFile::remove(path + QStringLiteral("-journal"));
    auto connection = std::make_shared<orm::TSQLiteConnection>(path);
    orm::TDatabaseManager(connection).BuildDatabase();
    return connection;
}

// The values of row i, the same for both sides.
QString Hash(int i) { return QStringLiteral("3F2504E04F8911D39A0C0305E82C%1").arg(i, 4, 16, QLatin1Char('0')); }
QString Slot(int k, int i) { return QStringLiteral("value %1 of row %2").arg(k).arg(i); }

// Sets the first five of the ten slots of each kind and leaves the rest untouched. The formulas
// must stay equal to those in RawInsert, or the two sides write different data. For row 6, F1 is 6
// * 0.5 + 1 = 4, I1 is 7, B1 and B2 are true and B5 is false.
void FillItem(TBenchItem* item, TBenchArea* area, int i) {
    item->SetClassIdentifier(QStringLiteral("LIGHTING_FIXTURE"));
    item->SetAreaItemHashID(Hash(i));
    item->SetTitle(QStringLiteral("Item %1").arg(i));
    item->SetQuantity(i);
    item->SetLastModifiedDate(45000.0 + i / 1000.0);
    item->SetCompareID(rtl::TGUID::NewGuid());
    item->SetArea(area);
    item->SetS100_1(Slot(1, i));
    item->SetS100_2(Slot(2, i));
    item->SetS100_3(Slot(3, i));
    item->SetS100_4(Slot(4, i));
    item->SetS100_5(Slot(5, i));
    item->SetF1(i * 0.5 + 1);
    item->SetF2(i * 0.5 + 2);
    item->SetF3(i * 0.5 + 3);
    item->SetF4(i * 0.5 + 4);
    item->SetF5(i * 0.5 + 5);
    item->SetI1(i + 1);
    item->SetI2(i + 2);
    item->SetI3(i + 3);
    item->SetI4(i + 4);
    item->SetI5(i + 5);
    item->SetB1(i % 2 == 0);
    item->SetB2(i % 3 == 0);
    item->SetB3(true);
    item->SetB4(false);
    item->SetB5(i % 5 == 0);
}

// ---- the direct side -----------------------------------------------------------------

// The row as plain data, as code written directly against sqlite3 would hold it.
struct RawItem {
    QString id, classIdentifier, hash, title;
    int quantity = 0;
    double lastModified = 0;
    // An empty optional stands for NULL in the column. The plain members above are bound and read
    // without a NULL test.
    std::optional<QString> compareId, area;
    std::optional<QString> s[10];
    std::optional<double> f[10];
    std::optional<int> n[10];
    std::optional<bool> b[10];
};

// The order is a contract: RawInsert binds and ReadItem reads by position, so a column added or
// moved here must be added or moved in both. There are 8 named columns and 4 groups of 10, 48 in
// all.
QString ColumnList() {
    QStringList columns{QStringLiteral("BenchItem_ID"), QStringLiteral("CLASS_IDENTIFIER"), QStringLiteral("AREA_ITEM_HASH_ID"),
                        QStringLiteral("TITLE"), QStringLiteral("QUANTITY"), QStringLiteral("LAST_MODIFIED_DATE"),
                        QStringLiteral("COMPARE_ID"), QStringLiteral("BenchItem_Area_ID")};
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("S100_%1").arg(k);
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("F%1").arg(k);
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("I%1").arg(k);
    for (int k = 1; k <= 10; ++k) columns << QStringLiteral("B%1").arg(k);
    return columns.join(QStringLiteral(", "));
}

// The caller finalizes the statement. A failure ends the process, so no benchmark reports a time
// for work that was not done.
sqlite3_stmt* Prepare(sqlite3* db, const QString& sql) {
    sqlite3_stmt* st = nullptr;
    // Held in a variable because the pointer passed to sqlite3 must stay valid through the call.
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) std::abort();
    return st;
}

void Exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void BindText(sqlite3_stmt* st, int i, const QString& s) {
    // The length is in bytes, two for each UTF-16 unit, so "abc" gives 6. SQLITE_STATIC means that
    // sqlite3 makes no copy: the string must live unchanged until the statement has been stepped
    // and reset. The empty string gets a literal of its own because a null pointer would be bound
    // as NULL.
    sqlite3_bind_text16(st, i, s.isEmpty() ? static_cast<const void*>(u"") : s.utf16(), int(s.size() * 2), SQLITE_STATIC);
}

// The text is copied into the QString, so it outlives the next step of the statement. A NULL
// column would come out as an empty string, which is why optional columns are tested for their
// type before this is called.
QString ReadText(sqlite3_stmt* st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

void RawInsert(sqlite3* db, const QString& areaId) {
    const QString columns = ColumnList();
    QString params = QStringLiteral("?");
    // One placeholder is already there, so 47 more make the 48 that ColumnList names.
    for (int i = 1; i < 48; ++i) params += QStringLiteral(", ?");
    sqlite3_stmt* st = Prepare(db, QStringLiteral("INSERT INTO BENCH_ITEM (%1) VALUES (%2)").arg(columns, params));
    // One transaction around all rows means one commit instead of one for each row. IMMEDIATE
    // takes the write lock here rather than at the first insert.
    Exec(db, "BEGIN IMMEDIATE");
    for (int i = 0; i < kRows; ++i) {
        // A new item for each row, so slots 6 to 10 start out empty and are bound as NULL. It also
        // has to outlive the step below, since BindText hands over pointers into its strings.
        RawItem item;
        item.id = rtl::TGUID::NewGuid().ToString();
        item.classIdentifier = QStringLiteral("LIGHTING_FIXTURE");
        item.hash = Hash(i);
        item.title = QStringLiteral("Item %1").arg(i);
        item.quantity = i;
        item.lastModified = 45000.0 + i / 1000.0;
        item.compareId = rtl::TGUID::NewGuid().ToString();
        item.area = areaId;
        // The arrays count from 0 and the columns from 1: s[0] goes to S100_1. For row 6, f[0] is
        // 6 * 0.5 + 0 + 1 = 4, the value FillItem gives F1.
        for (int k = 0; k < 5; ++k) {
            item.s[k] = Slot(k + 1, i);
            item.f[k] = i * 0.5 + k + 1;
            item.n[k] = i + k + 1;
        }
        item.b[0] = i % 2 == 0;
        item.b[1] = i % 3 == 0;
        item.b[2] = true;
        item.b[3] = false;
        item.b[4] = i % 5 == 0;

        // Parameters count from 1, while the result columns in ReadItem count from 0.
        int p = 1;
        BindText(st, p++, item.id);
        BindText(st, p++, item.classIdentifier);
        BindText(st, p++, item.hash);
        BindText(st, p++, item.title);
        sqlite3_bind_int64(st, p++, item.quantity);
        sqlite3_bind_double(st, p++, item.lastModified);
        BindText(st, p++, *item.compareId);
        BindText(st, p++, *item.area);
        // Only the chosen branch runs, so p moves on by one for each slot, filled or not. The void
        // casts in these loops give both branches the same type.
        for (auto& s : item.s) s ? BindText(st, p++, *s) : void(sqlite3_bind_null(st, p++));
        for (auto& f : item.f) f ? void(sqlite3_bind_double(st, p++, *f)) : void(sqlite3_bind_null(st, p++));
        for (auto& n : item.n) n ? void(sqlite3_bind_int64(st, p++, *n)) : void(sqlite3_bind_null(st, p++));
        for (auto& b : item.b) b ? void(sqlite3_bind_int64(st, p++, *b ? 1 : 0)) : void(sqlite3_bind_null(st, p++));
        if (sqlite3_step(st) != SQLITE_DONE) std::abort();
        // The statement must be reset before it can be bound again. A reset keeps the old
        // bindings, but the next row replaces all 48 before it steps.
        sqlite3_reset(st);
    }
    Exec(db, "COMMIT");
    sqlite3_finalize(st);
}

// Expects a statement that stands on a row and selects exactly the columns of ColumnList, in that
// order.
RawItem ReadItem(sqlite3_stmt* st) {
    RawItem item;
    int c = 0;
    item.id = ReadText(st, c++);
    rtl::TGUID guid;
    // The parsed value is not kept; the parse checks the id, and its time counts for the direct
    // side.
    if (!rtl::TGUID::TryParse(item.id, guid)) std::abort();
    item.classIdentifier = ReadText(st, c++);
    item.hash = ReadText(st, c++);
    item.title = ReadText(st, c++);
    item.quantity = sqlite3_column_int(st, c++);
    item.lastModified = sqlite3_column_double(st, c++);
    if (sqlite3_column_type(st, c) != SQLITE_NULL) item.compareId = ReadText(st, c);
    // Moves on outside the test, because a NULL column takes up a position too; otherwise all
    // later columns would shift.
    ++c;
    if (sqlite3_column_type(st, c) != SQLITE_NULL) item.area = ReadText(st, c);
    ++c;
    for (auto& s : item.s) {
        if (sqlite3_column_type(st, c) != SQLITE_NULL) s = ReadText(st, c);
        ++c;
    }
    for (auto& f : item.f) {
        if (sqlite3_column_type(st, c) != SQLITE_NULL) f = sqlite3_column_double(st, c);
        ++c;
    }
    for (auto& n : item.n) {
        if (sqlite3_column_type(st, c) != SQLITE_NULL) n = sqlite3_column_int(st, c);
        ++c;
    }
    for (auto& b : item.b) {
        if (sqlite3_column_type(st, c) != SQLITE_NULL) b = sqlite3_column_int(st, c) != 0;
        ++c;
    }
    return item;
}

struct RawControl {
    QString id, control;
    std::optional<int> count;
};

// ---- shared set-up --------------------------------------------------------------------

// A file with one area, kRows items and one controlled-item entry per item.
const QString& LoadedDatabase() {
    static QString path;
    // The path is set only once the copy is being made, so a filled path means that the database
    // is there. The first benchmark that reads pays for the build, before its timed loop.
    if (!path.isEmpty()) return path;
    auto connection = FreshDatabase();
    {
        // The manager lives in a block of its own and is gone before the VACUUM below, which
        // sqlite3 refuses while a transaction is open on the connection.
        orm::TObjectManager om(connection);
        auto* area = new TBenchArea();
        area->SetName(QStringLiteral("area"));
        om.Save(area);
        for (int i = 0; i < kRows; ++i) {
            auto* item = new TBenchItem();
            FillItem(item, area, i);
            auto* control = new TBenchControl();
            control->SetControl(item);
            // The counts run from 0 to 9999, so the sum over all lists in the benchmarks is
            // 49,995,000.
            control->SetControlledCount(i);
            item->ControlledItems()->Add(control);
            // Items and controls are not saved one by one: they hang on the saved area through the
            // lists, and Flush writes them.
            area->AreaItems()->Add(item);
        }
        om.Flush();
    }
    // The copy needs a name of its own because FreshDatabase deletes and rebuilds the original for
    // each insert iteration.
    path = connection->FileName() + QStringLiteral(".loaded");
    // VACUUM INTO fails when its target already exists with content.
    QFile::remove(path);
    connection->Execute(QStringLiteral("VACUUM INTO '%1'").arg(path));
    return path;
}

// ---- benchmarks -----------------------------------------------------------------------

void BM_Orm_SaveAndFlush(benchmark::State& state) {
    for (auto _ : state) {
        // The new file, its schema and the area row stay out of the time, as they do in
        // BM_Direct_Insert.
        state.PauseTiming();
        auto connection = FreshDatabase();
        auto om = std::make_unique<orm::TObjectManager>(connection);
        auto* area = new TBenchArea();
        om->Save(area);
        state.ResumeTiming();
        for (int i = 0; i < kRows; ++i) {
            auto* item = new TBenchItem();
            FillItem(item, area, i);
            area->AreaItems()->Add(item);
        }
        om->Flush();
        // Taking down the manager is not part of the save, so the clock stops for it.
        state.PauseTiming();
        om.reset();
        state.ResumeTiming();
    }
}

void BM_Direct_Insert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = FreshDatabase();
        const QString areaId = rtl::TGUID::NewGuid().ToString();
        // Gives the items an existing area to refer to.
        connection->Execute(QStringLiteral("INSERT INTO BENCH_AREA (BenchArea_ID) VALUES ('%1')").arg(areaId));
        state.ResumeTiming();
        // Works on the handle of the same connection class, so both sides write through a
        // connection opened in the same way.
        RawInsert(connection->Handle(), areaId);
    }
}

void BM_Orm_Load(benchmark::State& state) {
    auto connection = std::make_shared<orm::TSQLiteConnection>(LoadedDatabase());
    for (auto _ : state) {
        // A new manager for each iteration, so no object loaded earlier can be handed out again.
        // The connection stays open across iterations, as on the direct side.
        orm::TObjectManager om(connection);
        int64_t sum = 0;
        for (TBenchItem* item : om.FindAll<TBenchItem>()) sum += item->Quantity();
        benchmark::DoNotOptimize(sum);
        // Exactly one held object for each item: an area or a control loaded along with them would
        // raise the count.
        if (om.HeldCount() != kRows) std::abort();
    }
}

void BM_Direct_Select(benchmark::State& state) {
    auto connection = std::make_shared<orm::TSQLiteConnection>(LoadedDatabase());
    sqlite3* db = connection->Handle();
    for (auto _ : state) {
        // Preparing and finalizing the statement is part of each timed iteration.
        sqlite3_stmt* st = Prepare(db, QStringLiteral("SELECT %1 FROM BENCH_ITEM ORDER BY rowid").arg(ColumnList()));
        std::vector<RawItem> items;
        items.reserve(kRows);
        while (sqlite3_step(st) == SQLITE_ROW) items.push_back(ReadItem(st));
        sqlite3_finalize(st);
        int64_t sum = 0;
        for (const RawItem& item : items) sum += item.quantity;
        benchmark::DoNotOptimize(sum);
        if (items.size() != size_t(kRows)) std::abort();
    }
}

void BM_Orm_LoadWithLists(benchmark::State& state) {
    auto connection = std::make_shared<orm::TSQLiteConnection>(LoadedDatabase());
    for (auto _ : state) {
        orm::TObjectManager om(connection);
        int64_t sum = 0;
        // Asking for the first entry makes the lazy list load. It relies on LoadedDatabase giving
        // every item one control with a count.
        for (TBenchItem* item : om.FindAll<TBenchItem>()) sum += item->ControlledItems()->First()->ControlledCount().Value();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Direct_SelectWithLists(benchmark::State& state) {
    auto connection = std::make_shared<orm::TSQLiteConnection>(LoadedDatabase());
    sqlite3* db = connection->Handle();
    for (auto _ : state) {
        sqlite3_stmt* st = Prepare(db, QStringLiteral("SELECT %1 FROM BENCH_ITEM ORDER BY rowid").arg(ColumnList()));
        // Prepared once for each iteration and then run once for each item, 10,000 times.
        sqlite3_stmt* list = Prepare(db, QStringLiteral("SELECT BenchControl_ID, CONTROLLED_COUNT, BenchControl_Control_ID "
                                                        "FROM BENCH_CONTROL WHERE BenchControl_Control_ID = ? ORDER BY rowid"));
        std::vector<RawItem> items;
        items.reserve(kRows);
        while (sqlite3_step(st) == SQLITE_ROW) items.push_back(ReadItem(st));
        sqlite3_finalize(st);
        int64_t sum = 0;
        for (const RawItem& item : items) {
            std::vector<RawControl> controls;
            // The id is bound without a copy; it stays valid because items is not changed while
            // the lists are read.
            BindText(list, 1, item.id);
            while (sqlite3_step(list) == SQLITE_ROW) {
                RawControl c;
                c.id = ReadText(list, 0);
                if (sqlite3_column_type(list, 1) != SQLITE_NULL) c.count = sqlite3_column_int(list, 1);
                c.control = ReadText(list, 2);
                controls.push_back(c);
            }
            // Without the reset, the id of the next item could not be bound.
            sqlite3_reset(list);
            // Needs at least one control with a count for the item, which LoadedDatabase provides.
            sum += *controls.front().count;
        }
        sqlite3_finalize(list);
        benchmark::DoNotOptimize(sum);
    }
}

// Each pair is registered side by side with the same fixed number of iterations, so the library
// does not choose a different number for the slower side.
BENCHMARK(BM_Orm_SaveAndFlush)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Direct_Insert)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Orm_Load)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Direct_Select)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Orm_LoadWithLists)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Direct_SelectWithLists)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Has to come before the benchmarks run, as they build the schema from the mapping and work
    // with the mapped classes.
    RegisterOrmBenchTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
