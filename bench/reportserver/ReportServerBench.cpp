// The local report server answering one keep-alive client over loopback: GET of the
// project file (2,000 items, written on the main thread for every request) and of the
// projections (2,000 item projections, read under the model's lock on the connection
// thread), against a static body of the same size from the same HTTP server library.
// A thread of its own stands in for the application's main thread and answers the
// server's hand-offs. The repetitions of the four benchmarks are interleaved; after the
// table come both sides' medians and their ratios, in wall time and in the processor time
// of the whole process.

#include "model/ApplicationServices.h"
#include "model/ModelRegistration.h"
#include "model/ProjectFile.h"
#include "platform/net/HttpServer.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/MainThread.h"
#include "reportserver/ReportServerRegistration.h"
#include "reportserver/ReportServer.h"
#include "reportserver/RestServiceModel.h"
#include "documents/ProposalResults.h"
#include "documents/DocumentsRegistration.h"
#include "bench/reportserver/ReportServerBenchFixture.h"
#include "bench/support/RatioReporter.h"
#include "tests/support/FakeApplication.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <time.h>

namespace {

constexpr int kAreas = 20;
constexpr int kItemsPerArea = 100;

using reportbench::BenchApplication;
using reportbench::BenchFile;
using reportbench::BenchHost;

struct Fixture {
    Fixture() {
        RegisterModelTypes();
        RegisterDocumentsTypes();
        RegisterReportServerTypes();
        app.file = data.file.get();
        auto model = std::make_shared<TRESTServiceModel>();
        model->resultProjections = reportbench::BenchProjections(kAreas * kItemsPerArea);
        host.published.Publish(model);
        server = std::make_unique<TReportRESTServer>(&host, 0);
        server->StartServer();
        // The stand-in main thread answers the hand-offs until the end.
        mainThread = std::make_unique<reportbench::StandInMainThread>();
        fileSize = Get(server->Port(), "/report/file").size();
        projectionsSize = Get(server->Port(), "/report/resultProjections").size();
        staticBodies = {{"/file", QByteArray(qsizetype(fileSize), 'x')},
                        {"/projections", QByteArray(qsizetype(projectionsSize), 'x')}};
        staticServer = std::make_unique<net::HttpServer>([this](const net::HttpServerRequest& r, net::HttpServerReply& a) {
            a.contentType = "application/json";
            a.body = r.path == QLatin1String("/file") ? staticBodies[0].second : staticBodies[1].second;
        });
        staticServer->Listen();
    }
    ~Fixture() {
        server->StopServer();
        staticServer->Stop();
    }
    static std::string Get(int port, const char* path) {
        httplib::Client client("127.0.0.1", port);
        auto result = client.Get(path, {{"Accept", "application/json"}});
        return result && result->status == 200 ? result->body : std::string();
    }

    BenchApplication app;
    ApplicationScope scope{&app};
    BenchFile data{kAreas, kItemsPerArea};
    BenchHost host;
    std::unique_ptr<TReportRESTServer> server;
    std::unique_ptr<net::HttpServer> staticServer;
    std::vector<std::pair<QByteArray, QByteArray>> staticBodies;
    std::unique_ptr<reportbench::StandInMainThread> mainThread;
    size_t fileSize = 0;
    size_t projectionsSize = 0;
};

Fixture* g_fixture = nullptr;

// The processor time the whole process has taken so far (the server's threads, the
// stand-in main thread and the client), in seconds.
double ProcessCpuSeconds() {
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
    return double(used.tv_sec) + double(used.tv_nsec) * 1e-9;
}

// The table's CPU column is the client thread's alone, which reads answers of the same
// size at the same cost; "process ms" is each answer's processor time in the whole
// process, the server's work included.
void Requests(benchmark::State& state, int port, const char* path, size_t expectedSize) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    const httplib::Headers headers = {{"Accept", "application/json"}};
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        auto result = client.Get(path, headers);
        if (!result || result->status != 200 || result->body.size() != expectedSize) {
            state.SkipWithError("request failed");
            break;
        }
    }
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(expectedSize);
    if (state.iterations() > 0) state.counters["process ms"] = cpuSeconds * 1e3 / double(state.iterations());
}

void BM_ReportFile(benchmark::State& state) {
    Requests(state, g_fixture->server->Port(), "/report/file", g_fixture->fileSize);
}
void BM_StaticFileOfTheSameSize(benchmark::State& state) {
    Requests(state, g_fixture->staticServer->Port(), "/file", g_fixture->fileSize);
}
void BM_ReportProjections(benchmark::State& state) {
    Requests(state, g_fixture->server->Port(), "/report/resultProjections", g_fixture->projectionsSize);
}
void BM_StaticProjectionsOfTheSameSize(benchmark::State& state) {
    Requests(state, g_fixture->staticServer->Port(), "/projections", g_fixture->projectionsSize);
}

// Each repetition takes some tenths of a second; the repetitions of all four are
// interleaved, so a change of the machine's load falls on both sides of a ratio.
constexpr int kRepetitions = 9;
BENCHMARK(BM_ReportFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(kRepetitions);
BENCHMARK(BM_StaticFileOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(kRepetitions);
BENCHMARK(BM_ReportProjections)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(kRepetitions);
BENCHMARK(BM_StaticProjectionsOfTheSameSize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication qt(argc, argv);
    rtl::SetFormatSettings(rtl::TFormatSettings::Pinned());
    QTemporaryDir documents;
    rtl::SetDocumentsPath(documents.path());
    if (!benchsupport::InitializeInterleaved(argc, argv)) return 1;
    Fixture fixture;
    g_fixture = &fixture;
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("\nload average: %.2f, %.2f, %.2f\n", load[0], load[1], load[2]);
    std::printf("medians of %d interleaved repetitions\n", kRepetitions);
    const auto print = [&](const char* what, const char* ours, const char* reference, size_t bytes) {
        const auto mine = reporter.Seconds(ours);
        const auto other = reporter.Seconds(reference);
        const auto ratio = reporter.Ratio(ours, reference);
        if (!mine || !other || !ratio) return;
        std::printf("%s (%zu bytes): %.2f ms, static answer of the same size %.2f ms, ratio %.2f\n", what, bytes,
                    *mine * 1e3, *other * 1e3, *ratio);
        const auto mineCpu = reporter.CounterValue(ours, "process ms");
        const auto otherCpu = reporter.CounterValue(reference, "process ms");
        if (mineCpu && otherCpu && *otherCpu > 0)
            std::printf("  processor time of the whole process per answer: %.2f ms, static %.2f ms, ratio %.2f\n",
                        *mineCpu, *otherCpu, *mineCpu / *otherCpu);
    };
    print("project file", "BM_ReportFile", "BM_StaticFileOfTheSameSize", fixture.fileSize);
    print("projections", "BM_ReportProjections", "BM_StaticProjectionsOfTheSameSize", fixture.projectionsSize);
    g_fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
