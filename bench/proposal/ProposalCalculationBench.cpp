// A full proposal calculation on a file of 20,000 items in 2,000 areas with 500
// measures, all listed in one proposal, and on files 4x and 16x that size: the
// modified inventory (CalculateViewItemDataForProposal) with the cost, savings and
// result projections (CalculateSavingsAndCost); the file-wide items with their
// options (CollectItemsAndReplacementOptionsForFile); and the results document of
// the file (StoreProposalResults: binding, calculating and writing). The time per
// operation should grow as the file: 4 and 16 times.
//
// Items come in 200 kinds (content hashes) spread over the areas; every measure
// exchanges one kind in two areas, changes the count of another in one area, adds
// an item to one area with an accessory, and depends on the measure before it, in
// chains of five.
//
// By default every operation is measured at 1x and 16x, each measurement in a
// fresh process (bench/support/FreshProcesses.h), and the program prints the
// medians with the growth from 1x to 16x (the goal: at most 20) and the peak memory
// of the 16x file's first calculation against the process's resident memory once
// the file is built and bound, just before the calculation (the goal: at most 3
// times).
//
//   bench_proposal_calculation [--repetitions=5] [--scales=1,16] [--in-process]
//
// --in-process runs every size in this one process (Google Benchmark's own table
// and the growth from it).

#include "bench/support/FreshProcesses.h"
#include "bench/support/GrowthReporter.h"
#include "engine/proposal/MeasuresEngine.h"
#include "engine/proposal/ProposalProjections.h"
#include "engine/proposal/ReplacementOptions.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/AreaItemTransport.h"
#include "documents/ProposalDocuments.h"
#include "documents/ProposalResults.h"
#include "documents/DocumentsRegistration.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kItemsPerArea = 10;
constexpr int kItems = 20000;  // at 1x
constexpr int kMeasures = 500;  // at 1x
constexpr int kKinds = 200;

QString KindHash(int kind) { return QStringLiteral("%1").arg(kind, 32, 16, QLatin1Char('0')).toUpper(); }

class GeneratedFile {
public:
    explicit GeneratedFile(int scale) {
        file = std::make_unique<TIBF_File>();
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":1}]})"));
        file->SetDefault_Operating_Schedule(3000.0);
        std::vector<QString> areaIDs;
        TIBF_Area* area = nullptr;
        for (int i = 0; i < kItems * scale; ++i) {
            if (i % kItemsPerArea == 0) {
                m_areas.push_back(std::make_unique<TIBF_Area>());
                area = m_areas.back().get();
                const rtl::TGUID compareID = rtl::TGUID::NewGuid();
                area->SetCompareID(compareID);
                area->SetName(QStringLiteral("Area %1").arg(m_areas.size()));
                area->SetAreaCount(1 + int(m_areas.size() % 3));
                area->SetLastModifiedDate(45000.0 + double(m_areas.size()) / 1000.0);
                area->Set_File(file.get());
                file->Areas()->Add(area);
                areaIDs.push_back(compareID.ToString());
            }
            const int kind = (i * 7) % kKinds;
            auto item = std::make_unique<TIBF_AreaItem>();
            item->SetName(QStringLiteral("Item kind %1").arg(kind));
            item->SetClassIdentifier(QStringLiteral("Lamp"));
            item->SetAreaItemHashID(KindHash(kind));
            item->SetItemCount(1 + i % 4);
            item->SetOperating_Schedule(2000.0 + (i % 3) * 500);
            item->SetLastModifiedDate(45000.0 + double(i) / 100000.0);
            item->SetArea(area);
            area->AreaItems()->Add(item.get());
            m_items.push_back(std::move(item));
        }

        TIBF_AreaItem newItem;
        newItem.SetName(QStringLiteral("LED Panel 2x4"));
        newItem.SetClassIdentifier(QStringLiteral("Lamp"));
        newItem.SetMaterialCost(120.0);
        newItem.SetLaborCost(45.0);
        const QString itemText = SerializeAreaItemToBase64(&newItem);

        TMeasures measures;
        Proposals proposals;
        auto* proposal = new Proposal();
        proposal->id = rtl::TGUID::NewGuid().ToString();
        proposal->title = QStringLiteral("Proposal");
        proposal->fundingSourceIncentivePercentage = 20;
        auto* cost = new AdditionalCostItem();
        cost->title = QStringLiteral("Permit");
        cost->cost = 250;
        cost->marginPercent = 10;
        proposal->additionalCosts.Add(cost);
        proposals.items.Add(proposal);
        const int count = kMeasures * scale;
        const int areas = int(areaIDs.size());
        QString previous;
        for (int i = 0; i < count; ++i) {
            auto* m = new Measure();
            m->id = rtl::TGUID::NewGuid().ToString();
            m->title = QStringLiteral("Measure %1").arg(i);
            if (i % 5 != 0) m->scopeMeasureIDs.Add(previous);
            previous = m->id;
            auto* incentive = new ManualIncentive();
            incentive->id = rtl::TGUID::NewGuid().ToString();
            incentive->amount = 25;
            m->manualIncentives.Add(incentive);
            const size_t a = size_t((i * 37) % areas);
            const size_t b = size_t((i * 37 + 11) % areas);
            auto* exchange = NewTransformation(*m, QStringLiteral("exchange"), KindHash(i % kKinds), itemText,
                                               {areaIDs[a], areaIDs[b]});
            NewTransformation(*m, QStringLiteral("changeCount"), KindHash((i + 3) % kKinds), QString(), {areaIDs[b]});
            NewTransformation(*m, QStringLiteral("add"), QString(), itemText, {areaIDs[a]});
            auto* accessory = NewTransformation(*m, QStringLiteral("associated"), QString(), itemText, {areaIDs[a]});
            accessory->filter->filterMode = QStringLiteral("transformation");
            accessory->filter->transformationID = exchange->id;
            measures.items.Add(m);
            proposal->measureIDs.Add(m->id);
        }
        StoreProposalDocuments(file.get(), &measures, &proposals);
        proposalID = proposal->id;
    }

    std::unique_ptr<TIBF_File> file;
    QString proposalID;

private:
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
        t->actionV1->unitItemPrice = 150;
        t->actionV1->unitInstallationCost = 45;
        t->actionV1->unitInstallationPrice = 60;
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

GeneratedFile& FileOf(int scale) {
    static std::map<int, std::unique_ptr<GeneratedFile>> files;
    auto& slot = files[scale];
    if (!slot) slot = std::make_unique<GeneratedFile>(scale);
    return *slot;
}

// Each benchmark first runs its operation once untimed, so that the time per
// operation is that of an engine (and a process) past its first use; in a fresh
// process the first calculation also gives the memory figures: the resident memory
// once the file is built and bound, just before the calculation, and the peak
// during it.

void Calculate(TMeasuresEngine& engine, const QString& proposalID) {
    engine.CalculateViewItemDataForProposal(proposalID);
    engine.CalculateSavingsAndCost(proposalID);
    benchmark::DoNotOptimize(engine.ResultProjections()->uniqueItemProjections.Count());
}

// The modified inventory and the projections of the proposal, on a bound engine.
void BM_ProposalCalculation(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    const double residentBefore = benchsupport::ProcessStatusMb("VmRSS");
    benchsupport::ResetPeakResidentMemory();
    Calculate(engine, f.proposalID);
    state.counters["rss_before_mb"] = residentBefore;
    state.counters["peak_mb"] = benchsupport::ProcessStatusMb("VmHWM");
    for (auto _ : state) Calculate(engine, f.proposalID);
}

void BM_ItemsAndOptionsForFile(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    TMeasuresEngine engine;
    engine.SetFile(f.file.get());
    benchmark::DoNotOptimize(engine.CollectItemsAndReplacementOptionsForFile(true, f.proposalID, false));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.CollectItemsAndReplacementOptionsForFile(true, f.proposalID, false));
}

void BM_StoreProposalResults(benchmark::State& state) {
    GeneratedFile& f = FileOf(int(state.range(0)));
    benchmark::DoNotOptimize(StoreProposalResults(f.file.get()));
    for (auto _ : state) benchmark::DoNotOptimize(StoreProposalResults(f.file.get()));
}

BENCHMARK(BM_ProposalCalculation)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemsAndOptionsForFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreProposalResults)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

int InProcess(int argc, char** argv) {
    std::vector<char*> args = benchsupport::BenchmarkArguments(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_ProposalCalculation", "BM_ItemsAndOptionsForFile", "BM_StoreProposalResults"})
        reporter.PrintGrowth(name, 1);
    benchmark::Shutdown();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterDocumentsTypes();
    if (benchsupport::IsFreshChild(argc, argv)) return benchsupport::RunFreshChild(argc, argv);
    const benchsupport::GrowthOptions options = benchsupport::ReadGrowthOptions(QCoreApplication::arguments(), {1, 16});
    if (options.inProcess) return InProcess(argc, argv);

    const std::vector<std::string> operations =
        options.Selected({"BM_ProposalCalculation", "BM_ItemsAndOptionsForFile", "BM_StoreProposalResults"});
    benchsupport::FreshProcessDriver driver(benchsupport::ScaledNames(operations, options.scales), options.repetitions,
                                            options.passOn);
    if (!driver.Run()) return 1;
    const int last = options.scales.back();
    benchsupport::PrintGrowthTable(driver, operations, options.scales, 20.0 * last / options.scales.front() / 16.0);
    const std::string calculation = benchsupport::ScaledName("BM_ProposalCalculation", last);
    const auto before = driver.Counter(calculation, "rss_before_mb");
    const auto peak = driver.Counter(calculation, "peak_mb");
    if (before && peak && *before > 0)
        std::printf("Peak memory of the %dx file's first calculation: %.0f MB against %.0f MB resident just before "
                    "it: %.2f times (goal: at most 3)\n",
                    last, *peak, *before, *peak / *before);
    driver.PrintLoad();
    return 0;
}
