// The item info pop-up on a real store, as at run time:
// - opening it (Present: the item found by hash, its 120 mapped properties generated
//   into the editor panel, the lock checked against the file's measures) for an item
//   of a site assessment of 20,000 items;
// - Done after a rename that changes the item's hash, answered "Yes" to the all-areas
//   question: the change copied into every copy of the item, the notes re-keyed, the
//   measure filters changed, the measures written back and the anchor saved. Run for
//   500 and 50 copies in files of 20,000 and 5,000 items: the copying grows with the
//   copies, not with the file.
//
//   bench_item_info [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "app/StartupObject.h"
#include "bench/support/ScreenBenchProcess.h"
#include "casefile/AreaItemNoteHelper.h"
#include "casefile/StageHelpers.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ClassMappings.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/device/SecureStore.h"
#include "platform/log/Log.h"
#include "platform/orm/ObjectManager.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "screens/items/ItemInfoPopup.h"
#include "tests/screens/items/support/ItemListFiles.h"
#include "tests/support/StoredFileBuilder.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString kBenchClass = QStringLiteral("Bench Lamp");
constexpr int kItemsPerArea = 10;

// One file on its own store: `items` items in areas of ten, the first item of the
// first `copies` areas being copies of one lamp (the same content, so the same hash);
// a note on it and a measure per ten copies filtered on its hash.
struct World {
    World(int items, int copies) {
        rtl::SetDocumentsPath(documents.path());
        app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        MapBenchClass();
        testsupport::StoredFileBuilder files(*app);
        testsupport::FileBuilder builder = files.File(QStringLiteral("Benchmark Client"));
        builder.Kind(TEnumFileType::SiteAssessmentData).Stage(1);
        for (int a = 0; a < items / kItemsPerArea; ++a)
            builder.Area(QStringLiteral("Area %1").arg(a + 1), kItemsPerArea);
        made = builder.Save();
        for (size_t i = 0; i < made.items.size(); ++i) {
            TIBF_AreaItem* item = made.items[i];
            const bool copy = i % kItemsPerArea == 0 && int(i / kItemsPerArea) < copies;
            itemlisttest::SetItem(item, copy ? QStringLiteral("Lamp") : QStringLiteral("Item %1").arg(i),
                                  QStringLiteral("H"), 2);
            item->SetClassIdentifier(kBenchClass);
            item->SetMustBeChanged(true);
            app->UpdateHash(item, true, false);
        }
        target = made.items[0];
        const QString hash = target->AreaItemHashID();
        TAreaItemNoteHelper notes;
        notes.FromJson(QString());
        notes.AddTextNote(hash, QStringLiteral("Flickers"));
        made.file->SetAreaItemNotes(notes.ToJson());
        itemlisttest::EditMeasures(made.file, [&](TMeasures& measures, Proposals&) {
            Measure* m = NewMeasure(measures, QStringLiteral("M-1"), QStringLiteral("Collection"));
            for (int c = 0; c < copies; c += 10)
                itemlisttest::Exchange(*m, QStringLiteral("T-%1").arg(c), hash, QStringLiteral("LED"),
                                       {{itemlisttest::AreaID(made.areas[size_t(c)])}});
        });
        itemlisttest::Store(*app);
        app->SetCurrentFile(made.file);
        engine = std::make_unique<TMeasuresEngine>();
        engine->SetFile(made.file);
        for (int c = 0; c < copies; ++c) areaIDs << itemlisttest::AreaID(made.areas[size_t(c)]);
        form.SetBounds(0, 0, 768, 1024);
        host = new ui::Layout(&form);
        host->SetAlign(ui::AlignLayout::Client);
        host->SetParent(&form);
    }
    ~World() {
        engine.reset();
        app.reset();
    }

    // 120 mapped properties: the name, 50 texts, 50 decimals, 19 whole numbers, in six
    // groups.
    void MapBenchClass() {
        orm::TObjectManager& manager = *app->ObjectManager();
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Bench"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(kBenchClass);
        int n = 0;
        const auto add = [&](const QString& name, const QString& column, const QString& type) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(name);
            property->SetColumnName(column);
            property->SetDataType(type);
            property->SetDisplayGroup(n == 0 ? QString() : QStringLiteral("Group %1").arg(n % 6));
            mapping->Properties()->Add(property);
            ++n;
        };
        add(QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("string"));
        for (int i = 1; i <= 50; ++i)
            add(QStringLiteral("Text %1").arg(i), QStringLiteral("S100_%1").arg(i), QStringLiteral("string"));
        for (int i = 1; i <= 50; ++i)
            add(QStringLiteral("Decimal %1").arg(i), QStringLiteral("F%1").arg(i), QStringLiteral("double"));
        for (int i = 1; i <= 19; ++i)
            add(QStringLiteral("Whole %1").arg(i), QStringLiteral("I%1").arg(i), QStringLiteral("int32"));
        module->ClassMappings()->Add(mapping);
        manager.Save(module);
        AreaItemClassMappings().Initialize(manager);
    }

    std::unique_ptr<TSubControllerItemInfo> Popup(const QStringList& areas) {
        auto popup = std::make_unique<TSubControllerItemInfo>(*app);
        popup->dto.areaItemHash = target->AreaItemHashID();
        popup->dto.areaIDs = areas;
        popup->dto.measureEngine = engine.get();
        popup->dto.doNotEvaluateExpressions = true;
        return popup;
    }

    QTemporaryDir documents;
    std::unique_ptr<TKOApplication> app;
    testsupport::StoredFile made;
    TIBF_AreaItem* target = nullptr;
    std::unique_ptr<TMeasuresEngine> engine;
    QStringList areaIDs;
    ui::Form form;
    ui::Layout* host = nullptr;
};

World& WorldOf(int items, int copies) {
    // One store at a time: the world of another size goes first.
    static std::pair<int, int> key{0, 0};
    static std::unique_ptr<World> world;
    if (!world || key != std::make_pair(items, copies)) {
        world.reset();
        world = std::make_unique<World>(items, copies);
        key = {items, copies};
    }
    return *world;
}

void BM_OpenItemInfo(benchmark::State& state) {
    World& world = WorldOf(int(state.range(0)), 1);
    for (auto _ : state) {
        std::unique_ptr<TSubControllerItemInfo> popup = world.Popup({world.areaIDs.first()});
        popup->Present(world.host);
        state.PauseTiming();
        popup.reset();
        rtl::MainThread::CheckSynchronize();
        state.ResumeTiming();
    }
    state.counters["properties"] = 120;
}
BENCHMARK(BM_OpenItemInfo)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr double kDoneBudgetMs = 30;

void BM_DoneHashChangeInAllAreas(benchmark::State& state) {
    World& world = WorldOf(int(state.range(0)), int(state.range(1)));
    ui::RecordingDialogs dialogs;
    ui::DialogServiceScope scope(dialogs);
    int round = 0;
    std::vector<double> done;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TSubControllerItemInfo> popup = world.Popup(world.areaIDs);
        popup->Present(world.host);
        world.target->SetName(QStringLiteral("Lamp %1").arg(++round));
        dialogs.Script({ui::mrYes});
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        popup->Done();
        rtl::MainThread::CheckSynchronize();  // the answer: the copies, notes, filters and the save
        done.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        popup.reset();
        state.ResumeTiming();
    }
    // Every copy followed.
    const std::vector<TIBF_AreaItem*> copies = GetAreaItemsWithHash(world.made.file, world.target->AreaItemHashID());
    state.counters["copies"] = double(copies.size());
    // The budget of Done with 50 copies in a file of 20,000 items: 30 ms (the median
    // of this process's operations against it; printed, never asserted).
    if (state.range(0) == 20000 && state.range(1) == 50 && !done.empty()) {
        std::sort(done.begin(), done.end());
        const double median = done[done.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["budget_ms"] = kDoneBudgetMs;
        state.counters["holds"] = median <= kDoneBudgetMs ? 1 : 0;
    }
}
BENCHMARK(BM_DoneHashChangeInAllAreas)
    ->Args({20000, 500})
    ->Args({5000, 500})
    ->Args({20000, 50})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchsupport::ScreenBenchProcess process(argc, argv);
    logging::SetDebugOutputSink([](const QString&) {});
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
