// Writing and reading the object-graph JSON of a project file of 2,000 areas with 10
// area items each (20,000 items, every member written, as the upload sends it),
// against a plain parse and dump of the same text by the JSON layer, in the same
// run, as text (QString) and as UTF-8 bytes (what the upload sends and the download
// receives). Teardown (the text, the parsed document, the reader) is timed on both
// sides; the repetitions of all benchmarks are interleaved. Throughput is the UTF-8
// size of the document per second; the closing lines give the medians of the
// repetitions and each direction's time over the JSON layer's own part: the writer
// over a dump alone, the reader over a parse alone.

#include "bench/support/RatioReporter.h"
#include "model/FileInfo.h"
#include "model/ModelRegistration.h"
#include "model/ProgramLibrary.h"
#include "model/ProjectFile.h"
#include "model/objectgraph/ObjectGraphReader.h"
#include "model/objectgraph/ObjectGraphWriter.h"
#include "platform/json/JsonParser.h"
#include "platform/json/JsonWriter.h"
#include "platform/meta/Registry.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/DateTime.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kAreas = 2000;
constexpr int kItemsPerArea = 10;

// The file with everything under it; the objects are owned here.
struct FileGraph {
    std::vector<std::unique_ptr<rtl::TObject>> objects;
    TIBF_File* file = nullptr;

    template <class T>
    T* Make() {
        T* obj = new T();
        obj->ID = rtl::TGUID::NewGuid();
        objects.emplace_back(obj);
        return obj;
    }
};

// Members filled as a surveyed file has them: names, class identifiers, hashes,
// a few typed slots of each kind, dates, counts, and a measures document.
std::unique_ptr<FileGraph> BuildFile() {
    auto g = std::make_unique<FileGraph>();
    TIBF_File* file = g->file = g->Make<TIBF_File>();
    file->SetFileID(QStringLiteral("1024"));
    file->SetGoogleAddress(QStringLiteral("1 Main Street, Springfield"));
    file->SetFileMeasures(QString(QStringLiteral("{\"measure\":\"LED retrofit \u00e9\",\"savings\":1234.5},")).repeated(200));
    file->SetLastModifiedDate(rtl::EncodeDateTime(2024, 5, 1, 10, 0, 0, 0));
    auto* program = g->Make<TIBF_Program>();
    program->SetTitle(QStringLiteral("Small business lighting"));
    file->Set_Program(program);
    file->SetBuildingInfo(g->Make<TIBF_BuildingInfo>());
    file->SetClientInfo(g->Make<TIBF_ClientInfo>());
    file->SetProjectInfo(g->Make<TIBF_ProjectInfo>());
    for (int a = 0; a < kAreas; ++a) {
        auto* area = g->Make<TIBF_Area>();
        area->SetName(QStringLiteral("Area %1").arg(a));
        area->SetAreaType(QStringLiteral("Office"));
        area->SetWidth(10.0 + a % 7);
        area->SetDepth(8.5 + a % 5);
        area->Set_File(file);
        file->Areas()->Add(area);
        for (int i = 0; i < kItemsPerArea; ++i) {
            auto* item = g->Make<TIBF_AreaItem>();
            item->SetName(QStringLiteral("Item %1.%2").arg(a).arg(i));
            item->SetClassIdentifier(QStringLiteral("LIGHTING_FIXTURE"));
            item->SetAreaItemHashID(QStringLiteral("3F2504E04F8911D39A0C0305E82C%1").arg(a * 10 + i, 4, 16, QLatin1Char('0')));
            item->SetItemCount(i + 1);
            item->SetLastModifiedDate(rtl::EncodeDateTime(2024, 5, 2, 9, i, a % 60, a % 1000));
            item->SetOperating_Schedule(3120.0);
            item->SetS100_1(QStringLiteral("T8 fluorescent"));
            item->SetS100_2(QStringLiteral("4 ft"));
            item->SetS100_3(QStringLiteral("Ceiling"));
            item->SetF1(32.0 + i);
            item->SetF2(0.85);
            item->SetF3(1234.5678 + a);
            item->SetI1(i);
            item->SetI2(a);
            item->SetB1(true);
            item->SetB2(i % 2 == 0);
            item->SetHistory(QStringLiteral("[{\"stageID\":1,\"date\":\"2024-05-02T09:00:00.000Z\"}]"));
            item->SetArea(area);
            area->AreaItems()->Add(item);
        }
    }
    return g;
}

const FileGraph& Graph() {
    static std::unique_ptr<FileGraph> graph = BuildFile();
    return *graph;
}

const QString& DocumentText() {
    static const QString text = TKelvaneJsonSerializer().ToJson(Graph().file);
    return text;
}

const QByteArray& DocumentUtf8() {
    static const QByteArray bytes = DocumentText().toUtf8();
    return bytes;
}

int64_t DocumentBytes() { return DocumentUtf8().size(); }

void SetBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * DocumentBytes()); }

// The writer: the file graph to its text, and to its UTF-8 bytes.
template <class Write>
void WriteObjectGraph(benchmark::State& state, Write write) {
    TIBF_File* file = Graph().file;
    TKelvaneJsonSerializer writer;
    for (auto _ : state) {
        auto text = write(writer, file);
        benchmark::DoNotOptimize(text.data());
    }
    SetBytes(state);
}

void BM_WriteObjectGraph(benchmark::State& state) {
    WriteObjectGraph(state, [](TKelvaneJsonSerializer& writer, TIBF_File* file) { return writer.ToJson(file); });
}

void BM_WriteObjectGraphUtf8(benchmark::State& state) {
    WriteObjectGraph(state, [](TKelvaneJsonSerializer& writer, TIBF_File* file) { return writer.ToJsonUtf8(file); });
}

// The reader as the download uses it: parse the text, then read it into new objects
// supplied by the lookup (freed outside the timing).
template <class ParseText>
void ReadObjectGraph(benchmark::State& state, ParseText parse) {
    const meta::ClassInfo* fileClass = meta::Registry::Instance().FindClass(typeid(TIBF_File));
    for (auto _ : state) {
        std::vector<std::unique_ptr<rtl::TObject>> made;
        made.reserve(size_t(kAreas) * (kItemsPerArea + 1) + 16);
        {
            TKelvaneJsonDeserializer reader;
            reader.OnFindObject = [&made](TCustomJsonDeserializer*, const meta::ClassInfo* cls, const QString&,
                                          rtl::TObject*& resolved) {
                made.emplace_back(orm::TMappingExplorer::CreateInstance(cls));
                resolved = made.back().get();
            };
            std::unique_ptr<json::Node> document = parse();
            rtl::TObject* root = reader.FromJson(document.get(), fileClass);
            benchmark::DoNotOptimize(root);
        }
        state.PauseTiming();
        made.clear();
        state.ResumeTiming();
    }
    SetBytes(state);
}

void BM_ReadObjectGraph(benchmark::State& state) {
    ReadObjectGraph(state, [] { return json::Parse(DocumentText()); });
}

void BM_ReadObjectGraphUtf8(benchmark::State& state) {
    ReadObjectGraph(state, [] { return json::ParseUtf8(DocumentUtf8()); });
}

// The JSON layer alone on the same text: a parse (with the document's teardown), and
// a dump of the parsed document.
void BM_ParseOnly(benchmark::State& state) {
    const QString& text = DocumentText();
    for (auto _ : state) {
        std::unique_ptr<json::Node> document = json::Parse(text);
        benchmark::DoNotOptimize(document.get());
    }
    SetBytes(state);
}

void BM_ParseOnlyUtf8(benchmark::State& state) {
    const QByteArray& text = DocumentUtf8();
    for (auto _ : state) {
        std::unique_ptr<json::Node> document = json::ParseUtf8(text);
        benchmark::DoNotOptimize(document.get());
    }
    SetBytes(state);
}

void BM_DumpOnly(benchmark::State& state) {
    const std::unique_ptr<json::Node> document = json::Parse(DocumentText());
    for (auto _ : state) {
        QString out = json::ToJson(*document);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

void BM_DumpOnlyUtf8(benchmark::State& state) {
    const std::unique_ptr<json::Node> document = json::Parse(DocumentText());
    for (auto _ : state) {
        QByteArray out = json::ToJsonUtf8(*document);
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state);
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_WriteObjectGraph)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_DumpOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_WriteObjectGraphUtf8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_DumpOnlyUtf8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadObjectGraph)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadObjectGraphUtf8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_ParseOnlyUtf8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    RegisterModelTypes();
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    std::printf("document: %d areas, %d area items, %.1f MB\n", kAreas, kAreas * kItemsPerArea,
                double(DocumentBytes()) / (1024.0 * 1024.0));
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double mb = double(DocumentBytes()) / (1024.0 * 1024.0);
    std::printf("\nmedians of %d repetitions\n", kRepetitions);
    for (const char* name : {"BM_WriteObjectGraph", "BM_DumpOnly", "BM_WriteObjectGraphUtf8", "BM_DumpOnlyUtf8",
                             "BM_ReadObjectGraph", "BM_ParseOnly", "BM_ReadObjectGraphUtf8", "BM_ParseOnlyUtf8"})
        if (const auto seconds = reporter.Seconds(name)) std::printf("%s: %.1f ms, %.1f MB/s\n", name, *seconds * 1e3, mb / *seconds);
    if (const auto r = reporter.Ratio("BM_WriteObjectGraph", "BM_DumpOnly")) std::printf("write / dump alone = %.2f\n", *r);
    if (const auto r = reporter.Ratio("BM_WriteObjectGraphUtf8", "BM_DumpOnlyUtf8"))
        std::printf("write / dump alone, UTF-8 = %.2f\n", *r);
    if (const auto r = reporter.Ratio("BM_ReadObjectGraph", "BM_ParseOnly")) std::printf("read / parse alone = %.2f\n", *r);
    if (const auto r = reporter.Ratio("BM_ReadObjectGraphUtf8", "BM_ParseOnlyUtf8"))
        std::printf("read / parse alone, UTF-8 = %.2f\n", *r);
    benchmark::Shutdown();
    return 0;
}
