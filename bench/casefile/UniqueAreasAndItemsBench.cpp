// Grouping the items of a project file (TUniqueFileItems, by hash and schedules) and
// its areas (TUniqueAreas) at 1,250, 5,000 and 20,000 items: the time per item should
// stay flat as the file grows 4x and 16x. Items carry a history with an entry for the
// current stage and come in 500 distinct hashes with two schedules each.

#include "bench/support/GrowthReporter.h"
#include "model/ProjectFile.h"
#include "documents/DocumentsRegistration.h"
#include "casefile/UniqueAreasAndItems.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kItemsPerArea = 10;
constexpr int kHashes = 500;

// A file of `items` items in areas of ten; every fourth area shares a CompareID.
class GeneratedFile {
public:
    explicit GeneratedFile(int items) {
        file = std::make_unique<TIBF_File>();
        file->SetFileType(TEnumFileType::InstallationDataNoTransformations);
        file->SetConfiguration(QStringLiteral(R"({"stages":[{"stageID":3}]})"));
        const QString history = QStringLiteral(R"({"stages":[{"stageID":3,"state":"hisNotInstalled"}],"itemState":"iosActive"})");
        TIBF_Area* area = nullptr;
        for (int i = 0; i < items; ++i) {
            if (i % kItemsPerArea == 0) {
                m_areas.push_back(std::make_unique<TIBF_Area>());
                area = m_areas.back().get();
                area->SetAreaCount(1 + int(m_areas.size()) % 3);
                area->SetLastModifiedDate(45000.0 + double(m_areas.size()) / 1000.0);
                if (m_areas.size() % 4 == 0) area->SetCompareID(rtl::TGUID::NewGuid());
                area->Set_File(file.get());
                file->Areas()->Add(area);
            }
            auto item = std::make_unique<TIBF_AreaItem>();
            item->SetAreaItemHashID(QStringLiteral("%1").arg(i % kHashes, 32, 16, QLatin1Char('0')).toUpper());
            item->SetItemCount(1 + i % 4);
            item->SetOperating_Schedule(i % 2 ? 4368.0 : 8736.0);
            item->SetLastModifiedDate(45000.0 + double(i) / 100000.0);
            item->SetHistory(history);
            item->SetArea(area);
            area->AreaItems()->Add(item.get());
            m_items.push_back(std::move(item));
        }
    }

    std::unique_ptr<TIBF_File> file;

private:
    std::vector<std::unique_ptr<TIBF_Area>> m_areas;
    std::vector<std::unique_ptr<TIBF_AreaItem>> m_items;
};

const GeneratedFile& FileOf(int items) {
    static std::map<int, std::unique_ptr<GeneratedFile>> files;
    auto& slot = files[items];
    if (!slot) slot = std::make_unique<GeneratedFile>(items);
    return *slot;
}

void BM_UniqueFileItems(benchmark::State& state) {
    const GeneratedFile& f = FileOf(int(state.range(0)));
    for (auto _ : state) {
        TUniqueFileItems groups(f.file.get(), false);
        benchmark::DoNotOptimize(groups.Items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UniqueFileItems)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_UniqueAreas(benchmark::State& state) {
    const GeneratedFile& f = FileOf(int(state.range(0)));
    for (auto _ : state) {
        TUniqueAreas groups(f.file.get());
        benchmark::DoNotOptimize(groups.Items.data());
    }
}
BENCHMARK(BM_UniqueAreas)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterDocumentsTypes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchsupport::GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintGrowth("BM_UniqueFileItems", 1250);
    reporter.PrintGrowth("BM_UniqueAreas", 1250);
    benchmark::Shutdown();
    return 0;
}
