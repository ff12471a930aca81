// The JSON-model binding on a large document: a document object with many nested
// objects and arrays written to text and read back into objects, against parsing
// and writing the same text as a bare document (the floor the binding builds on).
// Also one small document per call, as the per-item history and notes are.

#include "bench_json/JsonTest.h"
#include "bench_json/JsonTestRegistration.h"
#include "platform/json/JsonBinding.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>

// The test description's computed property, written by hand there as here.
QString TJsonTestPlain::Computed() const { return FUrl; }

namespace {

constexpr int StageCount = 60000;

std::unique_ptr<TJsonTestDoc> LargeDocument() {
    auto doc = std::make_unique<TJsonTestDoc>();
    for (int i = 0; i < StageCount; ++i) {
        auto* item = new TJsonTestItem();
        item->id = QStringLiteral("{%1-D9CB-469F-A165-70867728950E}").arg(i, 8, 16, QLatin1Char('0')).toUpper();
        item->stageID = i % 17;
        item->lastChanged = 45000.25 + i / 1440.0;
        doc->stages.Add(item);
        if (i % 4 == 0) doc->tags.Add(QStringLiteral("tag \"%1\" caf\u00e9").arg(i));
        if (i % 2 == 0) doc->ratios.Add(i * 0.125);
        doc->counts.Add(i);
    }
    doc->FCaption = QStringLiteral("large");
    return doc;
}

const TJsonTestDoc& Doc() {
    static const std::unique_ptr<TJsonTestDoc> doc = LargeDocument();
    return *doc;
}

const QString& Text() {
    static const QString text = json::ObjectToJsonString(&Doc());
    return text;
}

void BM_BindingWrite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::ObjectToJsonString(&Doc()));
    state.SetBytesProcessed(int64_t(state.iterations()) * Text().size() * 2);
}

void BM_BindingRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::JsonToObject<TJsonTestDoc>(Text()));
    state.SetBytesProcessed(int64_t(state.iterations()) * Text().size() * 2);
}

void BM_DocumentParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(json::Parse(Text()));
    state.SetBytesProcessed(int64_t(state.iterations()) * Text().size() * 2);
}

void BM_DocumentWrite(benchmark::State& state) {
    const std::unique_ptr<json::Node> document = json::Parse(Text());
    for (auto _ : state) benchmark::DoNotOptimize(json::ToJson(*document));
    state.SetBytesProcessed(int64_t(state.iterations()) * Text().size() * 2);
}

void BM_SmallDocumentRoundTrip(benchmark::State& state) {
    TJsonTestValues values;
    values.text = QStringLiteral("a note");
    values.stamp = 45000.5;
    values.ratio = 0.25;
    values.optCount = 3;
    for (auto _ : state) {
        const QString text = json::ObjectToJsonString(&values);
        benchmark::DoNotOptimize(json::JsonToObject<TJsonTestValues>(text));
    }
}

BENCHMARK(BM_BindingWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BindingRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DocumentParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SmallDocumentRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    RegisterJsonTestTypes();
    std::printf("document: %d stages, %lld characters\n", StageCount, static_cast<long long>(Text().size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
