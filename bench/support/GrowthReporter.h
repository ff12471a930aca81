#pragma once
// The console table of Google Benchmark, and the real time per iteration of every
// argument of each benchmark, so a program can print how a benchmark's time grows
// from its first size to four and sixteen times that size (and, as a RatioReporter,
// the medians of benchmarks without arguments for its comparisons).

#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

class GrowthReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                m_seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
    }

    // Prints the time of `name` at the arguments base * 4 and base * 16 against its
    // time at `base`; nothing when the base did not run.
    void PrintGrowth(const char* name, int base) const {
        const auto at = [&](int arg) {
            const auto it = m_seconds.find(std::string(name) + "/" + std::to_string(arg));
            return it == m_seconds.end() ? 0.0 : it->second;
        };
        const double first = at(base);
        if (first <= 0) return;
        std::printf("%s: time at 4x %.2f times and at 16x %.2f times the time at 1x (proportional: 4 and 16)\n", name,
                    at(base * 4) / first, at(base * 16) / first);
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace benchsupport
