// Storing the fixture files that the screen benchmarks enter: 50 and 500 project files
// with a program, client, one stage, three items, audit steps, a document and their
// state rows, saved with one save of the anchor. The time per file should stay flat
// between the sizes (no save that grows with the files already stored).

#include "app/ApplicationObject.h"
#include "app/RttiWarmUp.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MainThread.h"
#include "platform/rtl/TimerService.h"
#include "tests/support/StoredFileBuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_StoreFixtureFiles(benchmark::State& state) {
    const int count = int(state.range(0));
    rtl::FakeClock clock(46000.25);
    rtl::ClockScope clockScope(clock);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir documents;
        rtl::SetDocumentsPath(documents.path());
        auto app = std::make_unique<TKOApplication>();
        app->OpenDatabase();
        testsupport::StoreSignedInUser(*app);
        testsupport::StoredFileBuilder files(*app);
        TIBF_Program* program = files.AddProgram(QStringLiteral("Residential"), {QStringLiteral("A B"), QStringLiteral("C")});
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            files.File(QStringLiteral("Client %1").arg(i))
                .Address(QStringLiteral("%1 Main St").arg(i), QStringLiteral("Springfield"), QStringLiteral("12345"),
                         QStringLiteral("IL"))
                .Program(program)
                .Stage(1, 46000 + i)
                .Area(QStringLiteral("Kitchen"), 3)
                .AuditSteps(2, 1)
                .SignableDocuments(1)
                .Attach();
        }
        const std::vector<testsupport::StoredFile> stored = files.SaveAll();
        state.PauseTiming();
        if (int(stored.size()) != count) state.SkipWithError("files missing");
        app.reset();
        state.ResumeTiming();
    }
    state.counters["per_file"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StoreFixtureFiles)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    rtl::MainThread::Initialize();
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    WarmUpRtti();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
