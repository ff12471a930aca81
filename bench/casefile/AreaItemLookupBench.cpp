// The catalogue search on a generated searchIndex.csv of 100,000 rows: the load on its
// worker thread, the program stage, and the keystrokes of a growing query ("led tube
// 4ft", typed one character at a time) against a plain linear scan of the same rows
// that compares every word with every row's text and class for each keystroke. After
// the table the program prints the median of each keystroke for both, their ratio and
// the search's worst keystroke, which must stay well inside a 16 ms frame.
//
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true for
// medians of interleaved runs.

#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "casefile/AreaItemLookup.h"
#include "casefile/ItemLookup.h"
#include "documents/DocumentsRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
const char* const kQuery = "led tube 4ft";

// Deterministic rows: manufacturer, kind, form, size and a model code, in 40 classes
// and the three kinds of rows.
void WriteCatalogue(const QString& documents) {
    static const char* const makers[] = {"Acme", "Borealis", "Cygnus", "Delta", "Everbright",
                                         "Fulcrum", "Granite", "Helios", "Ionic", "Juniper"};
    static const char* const kinds[] = {"LED", "CFL", "T8", "T5", "Halogen", "Incandescent", "Boiler",
                                        "Furnace", "Heat pump", "Chiller", "Fan", "Pump", "Motor",
                                        "Refrigerator", "Freezer", "Water heater", "Thermostat", "Window"};
    static const char* const forms[] = {"tube", "bulb", "panel", "fixture", "high bay", "troffer",
                                        "wall pack", "exit sign", "downlight", "strip"};
    static const char* const sizes[] = {"2ft", "4ft", "8ft", "15W", "32W", "60W", "100W", "1HP", "5HP", "80 gal"};
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    const QString folder = documents + QStringLiteral("/TAVO/CSV");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/searchIndex.csv"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    QByteArray text;
    text.reserve(kRows * 160);
    for (int i = 0; i < kRows; ++i) {
        const QString words = QStringLiteral("%1 %2 %3 %4 model %5%6")
                                  .arg(QLatin1String(makers[next(10)]), QLatin1String(kinds[next(18)]),
                                       QLatin1String(forms[next(10)]), QLatin1String(sizes[next(10)]))
                                  .arg(QLatin1Char(char('A' + next(26))))
                                  .arg(next(100000));
        const uint32_t kind = next(10);  // 0-5 existing, 6-7 both, 8-9 recommended
        const QString line =
            QStringLiteral("\"%1\",Class%2,{%3-0000-4000-8000-000000000000},false,\"%1\",%4,%5,,%6,%7,false\r\n")
                .arg(words)
                .arg(next(40), 2, 10, QLatin1Char('0'))
                .arg(i, 8, 16, QLatin1Char('0'))
                .arg(QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0')))
                .arg(QLatin1String(kind >= 8 ? "true" : "false"), QLatin1String(i % 7 == 0 ? "true" : "false"),
                     QLatin1String(kind == 6 || kind == 7 ? "true" : "false"));
        text += line.toUtf8();
    }
    file.write(text);
}

void WaitIdle(const TAreaItemLookup& lookup) {
    while (lookup.IsThreadRunning()) rtl::MainThread::CheckSynchronize(1);
}

// One loaded lookup for the filtering benchmarks, its first stage built with every row.
TAreaItemLookup& Loaded() {
    static std::unique_ptr<TAreaItemLookup> lookup = [] {
        auto l = std::make_unique<TAreaItemLookup>();
        l->Initialize();
        WaitIdle(*l);
        return l;
    }();
    return *lookup;
}

void FilterAll(TAreaItemLookup& lookup, const QString& text) {
    lookup.Filter(text, nullptr, QString(), true, true, QString(), nullptr, {}, false, false);
}

std::vector<QString> Prefixes() {
    std::vector<QString> prefixes;
    const QString query = QString::fromLatin1(kQuery);
    for (int i = 1; i <= query.size(); ++i) prefixes.push_back(query.left(i));
    return prefixes;
}

void BM_CatalogueLoad(benchmark::State& state) {
    TAreaItemLookup lookup;
    for (auto _ : state) {
        lookup.Initialize();
        WaitIdle(lookup);
        if (lookup.TotalCount() != kRows) state.SkipWithError("rows lost");
    }
    state.counters["rows"] = lookup.TotalCount();
}
BENCHMARK(BM_CatalogueLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening the add-item screen: the program stage built again from every row.
void BM_ProgramStage(benchmark::State& state) {
    TAreaItemLookup& lookup = Loaded();
    for (auto _ : state) {
        lookup.ClearFilter();
        FilterAll(lookup, QString());
    }
    state.counters["rows"] = lookup.FilterCount();
}
BENCHMARK(BM_ProgramStage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keystroke k of the query: the k-th character typed after the first k - 1, and
// deleted again (a step back to the kept stage, which scans nothing).
void BM_SearchKeystroke(benchmark::State& state) {
    TAreaItemLookup& lookup = Loaded();
    const std::vector<QString> prefixes = Prefixes();
    const size_t k = static_cast<size_t>(state.range(0));
    const QString before = k > 1 ? prefixes[k - 2] : QString();
    FilterAll(lookup, QString());
    for (size_t i = 0; i + 1 < k; ++i) FilterAll(lookup, prefixes[i]);
    for (auto _ : state) {
        FilterAll(lookup, prefixes[k - 1]);
        benchmark::DoNotOptimize(lookup.FilterCount());
        FilterAll(lookup, before);
    }
    FilterAll(lookup, prefixes[k - 1]);
    state.counters["found"] = lookup.FilterCount();
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(1, int(std::strlen(kQuery)))->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain way: keystroke k compares each word of the text with every row.
void BM_LinearScanKeystroke(benchmark::State& state) {
    const std::vector<TBOSearchItem>& rows = Loaded().UnfilteredItems();
    const QStringList words = SearchWords(Prefixes()[static_cast<size_t>(state.range(0) - 1)]);
    std::vector<const TBOSearchItem*> found;
    for (auto _ : state) {
        found.clear();
        for (const TBOSearchItem& row : rows) {
            bool all = true;
            for (const QString& word : words) {
                if (!row.filterString.contains(word, Qt::CaseInsensitive) &&
                    !row._classIdentifier.contains(word, Qt::CaseInsensitive)) {
                    all = false;
                    break;
                }
            }
            if (all) found.push_back(&row);
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["found"] = double(found.size());
}
BENCHMARK(BM_LinearScanKeystroke)->DenseRange(1, int(std::strlen(kQuery)))->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console table, and every repetition's real time per iteration by benchmark.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_seconds[run.run_name.str()].push_back(run.real_accumulated_time / double(run.iterations));
    }
    double Median(const std::string& name) const {
        const auto it = m_seconds.find(name);
        if (it == m_seconds.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    rtl::MainThread::Initialize();
    RegisterDocumentsTypes();
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    WriteCatalogue(documents.path());

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const int keystrokes = int(std::strlen(kQuery));
    const double load = reporter.Median("BM_CatalogueLoad/real_time");
    const double stage = reporter.Median("BM_ProgramStage/real_time");
    std::printf("\nmedians over %d rows:\n", kRows);
    if (load > 0) std::printf("  load: %.1f ms\n", load * 1e3);
    if (stage > 0) std::printf("  program stage: %.2f ms\n", stage * 1e3);
    double searchSum = 0;
    double scanSum = 0;
    double worst = 0;
    bool complete = true;
    for (int k = 1; k <= keystrokes; ++k) {
        const double search = reporter.Median("BM_SearchKeystroke/" + std::to_string(k) + "/real_time");
        const double scan = reporter.Median("BM_LinearScanKeystroke/" + std::to_string(k) + "/real_time");
        if (search <= 0 || scan <= 0) {
            complete = false;
            continue;
        }
        std::printf("  keystroke %2d \"%.*s\": search %8.3f ms, linear scan %8.3f ms\n", k, k, kQuery, search * 1e3,
                    scan * 1e3);
        searchSum += search;
        scanSum += scan;
        worst = std::max(worst, search);
    }
    if (complete && scanSum > 0) {
        std::printf("  one keystroke on average: search %.3f ms, linear scan %.3f ms, ratio %.4f\n",
                    searchSum / keystrokes * 1e3, scanSum / keystrokes * 1e3, searchSum / scanSum);
        std::printf("  worst keystroke of the search: %.3f ms of a 16 ms frame\n", worst * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
