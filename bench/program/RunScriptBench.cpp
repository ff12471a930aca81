// A second start of `scripts/run --quit-when-ready` with nothing changed, as a whole
// process (the setup's package check, the build tool's check, the program), against the
// program that scripts/run builds (build/release) started directly with
// --quit-when-ready. Both are started as processes from the source folder, in the same
// environment and on the same documents folder, their repetitions interleaved; each
// reports the wall time from its start to its exit. The table is followed by the
// medians, their ratio and the load averages before and after.
//
// The first start, not measured, sets up and builds what is missing (its output shows)
// and creates the documents folder's store.

#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRepetitions = 11;
const std::string kRoot = KELVANE_SOURCE_DIR;
std::string g_documents;

// Starts the command (from the source folder), waits for it and returns the seconds it
// took; negative when it could not start or did not end with status 0. `quiet` sends
// its output to /dev/null.
double Run(const std::vector<std::string>& command, bool quiet = true) {
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

std::vector<std::string> RunScript() {
    return {kRoot + "/scripts/run", "--quit-when-ready", "--documents", g_documents};
}
std::vector<std::string> Program() {
    return {kRoot + "/build/release/program/KelvaneOne", "--quit-when-ready", "--documents", g_documents};
}

void Starts(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        const double seconds = Run(command);
        if (seconds < 0) {
            state.SkipWithError("the start failed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_RunScriptSecondStart(benchmark::State& state) { Starts(state, RunScript()); }
void BM_ProgramStartedDirectly(benchmark::State& state) { Starts(state, Program()); }

BENCHMARK(BM_RunScriptSecondStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);
BENCHMARK(BM_ProgramStartedDirectly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(kRepetitions);

void PrintLoad(const char* when) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f, %.2f, %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (chdir(kRoot.c_str()) != 0) return 1;
    // The environment both sides start in, as scripts/run would make it: drawn offscreen
    // without a display, and a run-time folder of their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string runtime;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        char folder[] = "/tmp/kelvane-bench-runtime-XXXXXX";
        if (!mkdtemp(folder)) return 1;
        runtime = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    char documents[] = "/tmp/kelvane-bench-documents-XXXXXX";
    if (!mkdtemp(documents)) return 1;
    g_documents = documents;

    std::printf("first start (not measured): scripts/run --quit-when-ready\n");
    std::fflush(stdout);
    int status = 1;
    if (Run(RunScript(), false) < 0) {
        std::fprintf(stderr, "bench_run_script: the first start of scripts/run failed\n");
    } else if (benchsupport::InitializeInterleaved(argc, argv)) {
        PrintLoad("before");
        benchsupport::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        PrintLoad("after");
        std::printf("\nmedians of %d interleaved repetitions\n", kRepetitions);
        for (const char* name : {"BM_RunScriptSecondStart", "BM_ProgramStartedDirectly"})
            if (const auto seconds = reporter.Seconds(name)) std::printf("%s: %.0f ms\n", name, *seconds * 1e3);
        if (const auto ratio = reporter.Ratio("BM_RunScriptSecondStart", "BM_ProgramStartedDirectly"))
            std::printf("second scripts/run / program started directly = %.2f\n", *ratio);
        benchmark::Shutdown();
        status = 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(g_documents, ignored);
    if (!runtime.empty()) std::filesystem::remove_all(runtime, ignored);
    return status;
}
