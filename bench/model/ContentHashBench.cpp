// The content hash of area items: 100,000 hashes of mapped items (a class mapping of
// 20 slot properties), against MD5 of the same bytes alone and against building the
// bytes without the digest. 10,000 distinct items are each hashed ten times per pass:
// ten times in a row, as the save hook hashes an item it has just written (the item
// in the cache), and once more cycling through all items (each hash reads an item of
// 3 KB not used for 10,000 hashes, so it mostly measures the memory's latency).
// Five interleaved repetitions of each; the closing lines give the medians per item
// and the hash over MD5 of the same bytes in the same order.

#include "bench/support/RatioReporter.h"
#include "model/ClassMappings.h"
#include "model/ContentHash.h"
#include "model/LocalDatabase.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "platform/rtl/Files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDistinctItems = 10000;
constexpr int kHashesPerPass = 100000;

struct Fixture {
    QTemporaryDir dir;
    std::vector<std::unique_ptr<TIBF_AreaItem>> items;
    std::vector<QByteArray> inputs;  // each item's hash input
};

std::unique_ptr<Fixture> g_fixture;

// The library (one class mapping of 20 properties) stored and read into the
// process-wide tables, and the items.
const Fixture& TheFixture() {
    if (g_fixture) return *g_fixture;
    auto f = std::make_unique<Fixture>();
    rtl::SetDocumentsPath(f->dir.path());
    {
        TLocalDatabase db;
        auto* module = new TIBF_AreaItemClassMappingModule();
        module->SetMappingModule(QStringLiteral("Lighting"));
        auto* mapping = new TIBF_AreaItemClassMapping();
        mapping->SetClassIdentifier(QStringLiteral("LampLED"));
        auto add = [mapping](const QString& name, const QString& column, const QString& dataType) {
            auto* property = new TIBF_MappingProperty();
            property->SetName(name);
            property->SetColumnName(column);
            property->SetDataType(dataType);
            mapping->Properties()->Add(property);
        };
        for (int i = 1; i <= 8; ++i) add(QStringLiteral("Text%1").arg(i), QStringLiteral("S100_%1").arg(i), QStringLiteral("string"));
        for (int i = 1; i <= 6; ++i) add(QStringLiteral("Number%1").arg(i), QStringLiteral("F%1").arg(i), QStringLiteral("double"));
        for (int i = 1; i <= 3; ++i) add(QStringLiteral("Count%1").arg(i), QStringLiteral("I%1").arg(i), QStringLiteral("int32"));
        for (int i = 1; i <= 3; ++i) add(QStringLiteral("Flag%1").arg(i), QStringLiteral("B%1").arg(i), QStringLiteral("boolean"));
        module->ClassMappings()->Add(mapping);
        db.ObjectManager()->Save(module);
        ValueListClassMappings().Initialize(*db.ObjectManager());
        AreaItemClassMappings().Initialize(*db.ObjectManager());
    }
    for (int n = 0; n < kDistinctItems; ++n) {
        auto item = std::make_unique<TIBF_AreaItem>();
        item->SetClassIdentifier(QStringLiteral("LampLED"));
        item->SetName(QStringLiteral("Hall light %1").arg(n));
        for (int i = 1; i <= 8; ++i)
            meta::ClassOf(item.get())->FindProperty(QStringLiteral("S100_%1").arg(i))
                ->SetValue(item.get(), meta::TValue(QStringLiteral("T8 fluorescent %1/%2").arg(n).arg(i)));
        item->SetF1(12.5 + n);
        item->SetF2(n / 7.0);
        item->SetF3(2600.0);
        item->SetF4(0.0001 * n);
        item->SetF5(1e15 + n);
        item->SetI1(n);
        item->SetI2(-n);
        item->SetB1(n % 2 == 0);
        item->SetB3(true);
        f->inputs.push_back(GetObjectHashInput(*item));
        f->items.push_back(std::move(item));
    }
    g_fixture = std::move(f);
    return *g_fixture;
}

void Report(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kHashesPerPass);
    state.counters["per_item"] =
        benchmark::Counter(kHashesPerPass, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The item of the n-th hash of a pass: ten times in a row or cycling through all items.
size_t ItemOf(int n, bool cycling) {
    return size_t(cycling ? n % kDistinctItems : n / (kHashesPerPass / kDistinctItems));
}

// What the save hook computes: mapping lookup, reading the mapped columns, texts, MD5.
void BM_GetObjectMD5Hash(benchmark::State& state, bool cycling) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int n = 0; n < kHashesPerPass; ++n)
            benchmark::DoNotOptimize(GetObjectMD5Hash(*f.items[ItemOf(n, cycling)]));
    }
    Report(state);
}

// MD5 of the same bytes alone, as the same upper-case hexadecimal text.
void BM_Md5OfTheSameBytes(benchmark::State& state, bool cycling) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int n = 0; n < kHashesPerPass; ++n) {
            benchmark::DoNotOptimize(QString::fromLatin1(
                QCryptographicHash::hash(f.inputs[ItemOf(n, cycling)], QCryptographicHash::Md5).toHex().toUpper()));
        }
    }
    Report(state);
}

// The bytes without the digest.
void BM_HashInputOnly(benchmark::State& state, bool cycling) {
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        for (int n = 0; n < kHashesPerPass; ++n)
            benchmark::DoNotOptimize(GetObjectHashInput(*f.items[ItemOf(n, cycling)]));
    }
    Report(state);
}

constexpr int kRepetitions = 5;
#define KELVANE_HASH_BENCHMARK(fn)                                                                           \
    BENCHMARK_CAPTURE(fn, InARow, false)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions); \
    BENCHMARK_CAPTURE(fn, Cycling, true)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(kRepetitions)
KELVANE_HASH_BENCHMARK(BM_GetObjectMD5Hash);
KELVANE_HASH_BENCHMARK(BM_Md5OfTheSameBytes);
KELVANE_HASH_BENCHMARK(BM_HashInputOnly);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterModelTypes();
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedians of %d repetitions, per item\n", kRepetitions);
    for (const char* order : {"/InARow", "/Cycling"}) {
        const std::string hash = std::string("BM_GetObjectMD5Hash") + order;
        const std::string md5 = std::string("BM_Md5OfTheSameBytes") + order;
        const std::string input = std::string("BM_HashInputOnly") + order;
        std::printf("%s\n", order[1] == 'I' ? "each item ten times in a row" : "cycling through the items");
        for (const std::string& name : {hash, md5, input})
            if (const auto seconds = reporter.Seconds(name))
                std::printf("  %s: %.3f us\n", name.c_str(), *seconds / kHashesPerPass * 1e6);
        if (const auto r = reporter.Ratio(hash, md5)) std::printf("  hash / MD5 of the same bytes = %.2f\n", *r);
        if (const auto r = reporter.Ratio(input, md5)) std::printf("  input alone / MD5 of the same bytes = %.2f\n", *r);
    }
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
