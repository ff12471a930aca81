// Throughput of the text forms every stored document goes through: general float
// text, FormatFloat/Format, ISO dates, number parsing, Variant arithmetic, CSV
// splitting and Base64. Baselines are Qt's own conversions where one exists.

#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <vector>

using namespace rtl;

namespace {

// Seed 42 is fixed, so each run measures the same 1024 values, 256 of each kind in turn. The
// benchmarks index with "& 1023", so fewer than 1024 values here would make them read past the
// end.
std::vector<double> Values() {
    QRandomGenerator rng(42);
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i) {
        switch (i % 4) {
        case 0: v.push_back(double(rng.bounded(100000)) / 100.0); break;        // prices
        case 1: v.push_back(rng.generateDouble() * 1000.0); break;               // measurements
        case 2: v.push_back(double(rng.bounded(1000000))); break;                // counts
        // Covers -0.0005 up to just under 0.0005, so negative numbers occur in this kind alone.
        default: v.push_back((rng.generateDouble() - 0.5) * 1e-3); break;        // small values
        }
    }
    return v;
}

const std::vector<double>& Data() {
    static const std::vector<double> data = Values();
    return data;
}

void BM_FloatToStr(benchmark::State& state) {
    size_t i = 0;
    // The mask wraps the index without a division: 1023 is followed by 1024 & 1023 = 0.
    // DoNotOptimize keeps the compiler from dropping the unused result.
    for (auto _ : state) benchmark::DoNotOptimize(FloatToStr(Data()[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_QtNumberG15(benchmark::State& state) {  // baseline: Qt's 'g' form (different rules)
    size_t i = 0;
    // Reads the same values in the same order as BM_FloatToStr, so the two rates can be compared
    // directly.
    for (auto _ : state) benchmark::DoNotOptimize(QString::number(Data()[i++ & 1023], 'g', 15));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QtNumberG15);

void BM_FormatFloatThousands(benchmark::State& state) {
    // Only the counts can reach 1,000, so at most a quarter of the calls have thousands to group.
    const QString pattern = QStringLiteral("#,##0.00");
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(FormatFloat(pattern, Data()[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFloatThousands);

void BM_FormatLogLine(benchmark::State& state) {
    const QString format = QStringLiteral("%s: %d items, total %.2f");
    const QString name = QStringLiteral("Lighting");
    size_t i = 0;
    for (auto _ : state) {
        // The index is used twice, so it advances in a statement of its own; an i++ in each
        // argument would step twice per line.
        benchmark::DoNotOptimize(Format(format, {name, int(i & 1023), Data()[i & 1023]}));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatLogLine);

void BM_StrToFloat(benchmark::State& state) {
    std::vector<QString> texts;
    // The texts are made before the loop, so only the parsing is timed.
    for (double d : Data()) texts.push_back(FloatToStr(d));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(StrToFloat(texts[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StrToFloat);

void BM_DateTimeToIso(benchmark::State& state) {
    const TDateTime base = EncodeDateTime(2024, 3, 5, 7, 8, 9, 10);
    size_t i = 0;
    // A step of 0.37 days is 8 h 52 min 48 s, so both date and time of day change from call to
    // call.
    for (auto _ : state) benchmark::DoNotOptimize(DateTimeToIso(base + double(i++ & 1023) * 0.37));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeToIso);

void BM_IsoToDateTime(benchmark::State& state) {
    std::vector<QString> texts;
    for (int k = 0; k < 1024; ++k) texts.push_back(DateTimeToIso(45000.0 + k * 0.37));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(IsoToDateTime(texts[i++ & 1023]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IsoToDateTime);

void BM_LocalToUtc(benchmark::State& state) {
    const TDateTime base = EncodeDateTime(2024, 3, 5, 7, 8, 9, 10);
    size_t i = 0;
    // The offsets reach 1023 * 0.37 = 378.51 days, over a year, so both winter and summer dates
    // are converted.
    for (auto _ : state) benchmark::DoNotOptimize(LocalToUtc(base + double(i++ & 1023) * 0.37));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalToUtc);

void BM_VariantAddLoop(benchmark::State& state) {
    for (auto _ : state) {
        Variant sum(0);
        // Each addition takes the previous result; the total ends at 499500.
        for (int k = 0; k < 1000; ++k) sum = VarBinaryOp(sum, VarOp::Add, Variant(k));
        benchmark::DoNotOptimize(sum);
    }
    // One iteration makes 1000 additions, so the rate is per addition.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VariantAddLoop);

void BM_SplitCsvLine(benchmark::State& state) {
    // Holds quoted commas, doubled quotes and an empty field, the cases a plain split at commas
    // would get wrong.
    const QString line = QStringLiteral(
        "12,\"Main Street 5, Springfield\",LED tube,4,\"Replaced \"\"T8\"\" lamps, 4 ft\",2024-03-05,ok,,\"x\"");
    for (auto _ : state) benchmark::DoNotOptimize(SplitDelimited(line));
    // QString holds UTF-16, two bytes per unit.
    state.SetBytesProcessed(state.iterations() * line.size() * 2);
}
BENCHMARK(BM_SplitCsvLine);

void BM_Base64RoundTrip(benchmark::State& state) {
    QByteArray data(64 * 1024, '\0');
    // The cast keeps the low byte (k = 2 gives 262, stored as 6). As 131 is odd, all 256 byte
    // values occur before the pattern repeats.
    for (int k = 0; k < data.size(); ++k) data[k] = char(k * 131);
    for (auto _ : state) benchmark::DoNotOptimize(DecodeBase64(EncodeBase64(data)));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_Base64RoundTrip);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
