// Loading a project file of 2,000 areas with 10 items each through the object
// manager, every area's and item's lazy list read, against code reading the same
// rows directly with sqlite3 (the file row, its areas, each area's items, every
// column of every row), in the same run on the same database file.

#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/orm/DatabaseManager.h"
#include "platform/orm/ObjectManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

constexpr int kAreas = 2000;
constexpr int kItemsPerArea = 10;

struct Database {
    QTemporaryDir dir;
    QString path;
    rtl::TGUID fileId;
};

std::unique_ptr<Database> g_database;

// The database with the one large file, built on first use.
const Database& TheDatabase() {
    if (!g_database) {
        auto d = std::make_unique<Database>();
        d->path = d->dir.filePath(QStringLiteral("bench.sdb"));
        auto connection = std::make_shared<orm::TSQLiteConnection>(d->path);
        orm::TDatabaseManager(connection).BuildDatabase();
        orm::TObjectManager manager(connection);
        auto* file = new TIBF_File();
        file->SetFileID(QStringLiteral("1024"));
        for (int a = 0; a < kAreas; ++a) {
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
                item->SetAreaItemHashID(QStringLiteral("3F2504E04F8911D39A0C0305E82C%1").arg(a * 10 + i, 4, 16, QLatin1Char('0')));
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
        manager.Save(file);
        d->fileId = file->ID;
        g_database = std::move(d);
    }
    return *g_database;
}

void BM_ObjectManager_LoadFileWithLazyLists(benchmark::State& state) {
    const Database& db = TheDatabase();
    auto connection = std::make_shared<orm::TSQLiteConnection>(db.path);
    for (auto _ : state) {
        auto manager = std::make_unique<orm::TObjectManager>(connection);
        auto* file = manager->Find<TIBF_File>(db.fileId);
        int64_t sum = 0;
        for (TIBF_Area* area : *file->Areas()) {
            for (TIBF_AreaItem* item : *area->AreaItems()) sum += item->Name().size() + item->ItemCount().Value();
        }
        if (sum == 0) state.SkipWithError("nothing loaded");
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
}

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

std::vector<RawRow> ReadRows(sqlite3_stmt* stmt, const QByteArray& key) {
    sqlite3_bind_text(stmt, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    std::vector<RawRow> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        rows.emplace_back();
        ReadRow(stmt, rows.back());
    }
    sqlite3_reset(stmt);
    return rows;
}

void BM_PlainSql_ReadSameRows(benchmark::State& state) {
    const Database& db = TheDatabase();
    sqlite3* handle = nullptr;
    sqlite3_open_v2(db.path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* fileStmt = nullptr;
    sqlite3_stmt* areaStmt = nullptr;
    sqlite3_stmt* itemStmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_FILE WHERE IBF_File_ID = ?", -1, &fileStmt, nullptr);
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_AREA WHERE IBF_Area_File_ID = ?", -1, &areaStmt, nullptr);
    sqlite3_prepare_v2(handle, "SELECT * FROM IBF_AREA_ITEM WHERE IBF_AreaItem_Area_ID = ?", -1, &itemStmt, nullptr);
    const QByteArray fileKey = db.fileId.ToString().toUtf8();
    for (auto _ : state) {
        std::vector<RawRow> file = ReadRows(fileStmt, fileKey);
        std::vector<RawRow> areas = ReadRows(areaStmt, fileKey);
        std::vector<std::vector<RawRow>> items;
        items.reserve(areas.size());
        int64_t sum = 0;
        for (const RawRow& area : areas) {
            items.push_back(ReadRows(itemStmt, area.texts.front().toUtf8()));  // the first column: the area's id
            for (const RawRow& item : items.back()) sum += item.texts.size() + item.integers.size();
        }
        if (sum == 0 || file.empty()) state.SkipWithError("nothing read");
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
    sqlite3_finalize(fileStmt);
    sqlite3_finalize(areaStmt);
    sqlite3_finalize(itemStmt);
    sqlite3_close(handle);
}

BENCHMARK(BM_ObjectManager_LoadFileWithLazyLists)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainSql_ReadSameRows)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterModelTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_database.reset();
    return 0;
}
