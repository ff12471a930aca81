// The measures engine on a file of 2,000 items in 200 areas with 500 measures (250
// collector measures and a proposal holding a clone of each), and on files 4x and
// 16x that size: binding the engine to the file (SetFile), a new proposal with a
// clone of every collector (AddProposal), equalising the proposal with its
// collectors, the proposal's measures in dependency order, and writing both
// documents back (UpdateFile). The time per operation should grow as the file: 4
// and 16 times.
//
// By default every operation is measured at 1x and 16x, each measurement in a
// fresh process (bench/support/FreshProcesses.h), and the program prints the
// medians with the growth from 1x to 16x (the goal: at most 20). Each benchmark
// runs its operation once untimed first.
//
//   bench_measures_engine [--repetitions=5] [--scales=1,16] [--in-process]
//
// Every collector measure exchanges one existing item in two areas (its new item in
// the transport text) and adds an accessory in one area, has a manual incentive and
// depends on the measure before it, in chains of five.

#include "bench/support/FreshProcesses.h"
#include "bench/support/GrowthReporter.h"
#include "engine/proposal/MeasuresEngine.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "documents/ProposalDocuments.h"
#include "documents/DocumentsRegistration.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItemsPerArea = 10;
constexpr int kItems = 2000;      // at 1x
// Keep kItems at eight times this number or more: collector i exchanges item i * 8, so the last of
// 250 reads index 1,992 of 2,000. Both counts are multiplied by the same scale, which keeps the
// index in range at every size.
constexpr int kCollectors = 250;  // at 1x; as many clones again

// Builds a complete project file in memory and keeps its areas and items alive. The file and the
// areas are given raw pointers, while the two vectors here hold the ownership, so this object has
// to outlive every engine bound to its file.
class GeneratedFile {
public:
    explicit GeneratedFile(int scale) {
        file = std::make_unique<TIBF_File>();
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1}]})"));
        std::vector<QString> areaIDs;
        TIBF_Area* area = nullptr;
        for (int i = 0; i < kItems * scale; ++i) {
            // True at i = 0 as well, so area is set before the first item uses it; items 0 to 9 go
            // to the first area, 10 to 19 to the second.
            if (i % kItemsPerArea == 0) {
                m_areas.push_back(std::make_unique<TIBF_Area>());
                area = m_areas.back().get();
                const rtl::TGUID compareID = rtl::TGUID::NewGuid();
                area->SetCompareID(compareID);
                area->SetName(QStringLiteral("Area %1").arg(m_areas.size()));
                // The area was already pushed, so the size counts from one: the first area gets
                // 45000.001, the second 45000.002, and no two areas share a date.
                area->SetLastModifiedDate(45000.0 + double(m_areas.size()) / 1000.0);
                area->Set_File(file.get());
                file->Areas()->Add(area);
                areaIDs.push_back(compareID.ToString());
            }
            auto item = std::make_unique<TIBF_AreaItem>();
            item->SetName(QStringLiteral("Item %1").arg(i));
            // The index as 32 upper-case hex digits, padded with zeros: item 26 ends in 1A. Each
            // item gets a hash of its own, so a hash filter names exactly one item of the file.
            item->SetAreaItemHashID(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')).toUpper());
            item->SetArea(area);
            area->AreaItems()->Add(item.get());
            // Moving the unique_ptr leaves the item at its address, so the pointer given to the
            // area just before stays valid, also when the vector grows.
            m_items.push_back(std::move(item));
        }

        TIBF_AreaItem newItem;
        newItem.SetName(QStringLiteral("LED Panel 2x4"));
        newItem.SetClassIdentifier(QStringLiteral("Lamp"));
        newItem.SetMaterialCost(120.0);
        newItem.SetLaborCost(45.0);
        // Only this text goes into the transformations, so newItem can stay a local. Its costs of
        // 120 and 45 are the unit costs that NewTransformation sets.
        const QString itemText = SerializeAreaItemToBase64(&newItem);

        TMeasures measures;
        Proposals proposals;
        // No measure is listed in the proposal here; the engine adds the clones further down.
        auto* proposal = new Proposal();
        proposal->id = rtl::TGUID::NewGuid().ToString();
        proposals.items.Add(proposal);
        const int collectors = kCollectors * scale;
        const int areas = int(areaIDs.size());
        std::vector<Measure*> made;
        for (int i = 0; i < collectors; ++i) {
            auto* m = new Measure();
            m->id = rtl::TGUID::NewGuid().ToString();
            m->title = QStringLiteral("Measure %1").arg(i);
            m->usage = QStringLiteral("Collection");
            // Measures 0, 5, 10 and so on start a chain and the four after each depend on their
            // predecessor. The test also keeps back() from being called on the empty vector at i =
            // 0.
            if (i % 5 != 0) m->scopeMeasureIDs.Add(made.back()->id);
            auto* incentive = new ManualIncentive();
            incentive->id = rtl::TGUID::NewGuid().ToString();
            incentive->amount = 25;
            m->manualIncentives.Add(incentive);
            // The target areas wrap around: with 200 areas, collector 199 targets the last area
            // and the first, and collector 200 starts again at the first.
            auto* exchange = NewTransformation(*m, QStringLiteral("exchange"), m_items[size_t(i * 8)]->AreaItemHashID(),
                                               itemText, {areaIDs[size_t(i % areas)], areaIDs[size_t((i + 1) % areas)]});
            auto* accessory = NewTransformation(*m, QStringLiteral("associated"), QString(), itemText,
                                                {areaIDs[size_t(i % areas)]});
            // The empty hash left the filter mode empty. The accessory is tied to the exchange by
            // its id instead, so the exchange has to be created first.
            accessory->filter->filterMode = QStringLiteral("transformation");
            accessory->filter->transformationID = exchange->id;
            measures.items.Add(m);
            made.push_back(m);
        }
        // The documents have to be in the file before the engine is bound to it, since the engine
        // works from the file and not from these local objects.
        StoreProposalDocuments(file.get(), &measures, &proposals);
        // The existing proposal's clones, made by the engine itself.
        TMeasuresEngine engine;
        engine.SetFile(file.get());
        engine.AddCollectorMeasureClonesToProposal(proposal->id);
        // Writes the clones to the file; without this they would exist only in the local engine,
        // and the benchmarks, which bind engines of their own, would not find them.
        engine.UpdateFile();
        proposalID = proposal->id;
    }

    std::unique_ptr<TIBF_File> file;
    QString proposalID;

private:
    // Adds the transformation to the measure and returns it, so the caller can still adjust the
    // filter. An empty hash gives an empty filter mode, any other the mode "hash"; each area
    // becomes a separate target with a count of 2.
    static TransformationV1* NewTransformation(Measure& m, const QString& operation, const QString& hash,
                                               const QString& itemText, std::initializer_list<QString> areas) {
        auto* t = new TransformationV1();
        t->id = rtl::TGUID::NewGuid().ToString();
        t->operation = operation;
        t->filter = std::make_unique<Filter>();
        t->filter->classIdentifier = QStringLiteral("Lamp");
        t->filter->filterMode = hash.isEmpty() ? QString() : QStringLiteral("hash");
        t->filter->filterHash = hash;
        t->actionV1 = std::make_unique<TransformationActionV1>();
        t->actionV1->jsonObject = itemText;
        t->actionV1->unitItemCost = 120;
        t->actionV1->unitInstallationCost = 45;
        t->actionV1->note = QStringLiteral("Replace the fixture with an LED panel");
        for (const QString& area : areas) {
            auto* target = new AreaTarget();
            target->areaCompareID = area;
            target->count = 2;
            target->usedInProposal = true;
            t->actionV1->targets.Add(target);
        }
        m.transformations.Add(t);
        return t;
    }

    std::vector<std::unique_ptr<TIBF_Area>> m_areas;
    std::vector<std::unique_ptr<TIBF_AreaItem>> m_items;
};

// Builds the file of a scale on first use and keeps it until the process ends. Google Benchmark
// may call a benchmark function several times to settle the iteration count, and those calls share
// one file. Callers ask for it before their timed loop, so building is not measured.
GeneratedFile& FileOf(int scale) {
    static std::map<int, std::unique_ptr<GeneratedFile>> files;
    auto& slot = files[scale];
    if (!slot) slot = std::make_unique<GeneratedFile>(scale);
    return *slot;
}

// The loop binds an already bound engine to the same file again, so it times a repeated binding,
// not the first one.
void BM_SetFile(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    for (auto _ : state) benchmark::DoNotOptimize(engine.SetFile(f.file.get()));
}

void BM_AddProposal(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    engine.AddProposal(QStringLiteral("New"), QString());
    for (auto _ : state) {
        // Without a rebind the engine would gain another proposal with each iteration. The clock
        // is stopped for it because BM_SetFile measures that cost separately.
        state.PauseTiming();
        engine.SetFile(f.file.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine.AddProposal(QStringLiteral("New"), QString()));
    }
}

// Rebinds before each timed call, so that a round does not continue on the engine state the
// previous one left. The collectors are not edited after cloning, so this is the case of a
// proposal whose collectors have not changed.
void BM_EqualizeProposalMeasures(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    engine.EqualizeProposalMeasures(f.proposalID);
    for (auto _ : state) {
        state.PauseTiming();
        engine.SetFile(f.file.get());
        state.ResumeTiming();
        engine.EqualizeProposalMeasures(f.proposalID);
    }
}

// All iterations use one bound engine without rebinding, so whatever it keeps between calls is
// already in place when timing starts.
void BM_GetMeasuresForProposal(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    benchmark::DoNotOptimize(engine.GetMeasuresForProposal(f.proposalID).size());
    for (auto _ : state) benchmark::DoNotOptimize(engine.GetMeasuresForProposal(f.proposalID).size());
}

// Writes to the shared file of this scale without any edit since binding, so the time is that of
// writing unchanged documents.
void BM_UpdateFile(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    engine.UpdateFile();
    for (auto _ : state) benchmark::DoNotOptimize(engine.UpdateFile());
}

// The argument arrives as state.range(0) and selects the file size. Size 4 is registered too,
// although main measures only 1 and 16 by default.
BENCHMARK(BM_SetFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddProposal)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizeProposalMeasures)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetMeasuresForProposal)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// These names have to match the registered functions: main selects operations from this list and
// InProcess looks up their growth by it, so a new benchmark needs an entry in both places.
const std::vector<std::string> kOperations = {"BM_SetFile", "BM_AddProposal", "BM_EqualizeProposalMeasures",
                                              "BM_GetMeasuresForProposal", "BM_UpdateFile"};

// Initialize takes out the flags it knows and lowers count; anything left over ends the run with
// 1. Files stay cached in FileOf, so the larger sizes run with the smaller ones still in memory.
int InProcess(int argc, char** argv) {
    std::vector<char*> args = benchsupport::BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string& name : kOperations) reporter.PrintGrowth(name.c_str(), 1);
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterDocumentsTypes();
    // Checked before the options are read, because a child process runs its single measurement and
    // must not start a driver itself. The document types are registered above, so every mode has
    // them.
    if (benchsupport::IsFreshChild(argc, argv)) return benchsupport::RunFreshChild(argc, argv);
    const benchsupport::GrowthOptions options = benchsupport::ReadGrowthOptions(QCoreApplication::arguments(), {1, 16});
    if (options.inProcess) return InProcess(argc, argv);
    const std::vector<std::string> operations = options.Selected(kOperations);
    benchsupport::FreshProcessDriver driver(benchsupport::ScaledNames(operations, options.scales), options.repetitions,
                                            options.passOn);
    if (!driver.Run()) return 1;
    // The goal follows the chosen scales, with a quarter allowed above linear growth: 20 for 1 and
    // 16, but 5 for 1 and 4. It compares the last scale with the first, so they should be given in
    // ascending order.
    benchsupport::PrintGrowthTable(driver, operations, options.scales,
                                   20.0 * options.scales.back() / options.scales.front() / 16.0);
    driver.PrintLoad();
    return 0;
}
