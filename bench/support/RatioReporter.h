#pragma once
// The console table of Google Benchmark, and each benchmark's real time per iteration
// kept for the comparisons a program prints after the table (ours against a reference
// library, a script against Lua, a writer against a plain parse). With repetitions,
// the median of the repetitions' times is used.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

// Initializes Google Benchmark with the repetitions of the benchmarks interleaved, so
// that a change of the machine's load falls on both sides of a comparison; false
// (after reporting them) when arguments are not understood.
inline bool InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                m_seconds[run.run_name.function_name].push_back(run.real_accumulated_time / double(run.iterations));
                for (const auto& [counter, value] : run.counters)
                    m_counters[{run.run_name.function_name, counter}].push_back(value.value);
            }
    }

    // The real time per iteration in seconds of the benchmark registered under `name`
    // (its function name, without arguments or options), the median over its
    // repetitions; none when it did not run.
    std::optional<double> Seconds(const std::string& name) const {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? std::nullopt : MedianOfRuns(it->second);
    }

    // The value of the benchmark's counter, the median over its repetitions; none when
    // it did not run or set no such counter.
    std::optional<double> CounterValue(const std::string& name, const std::string& counter) const {
        const auto it = m_counters.find({name, counter});
        return it == m_counters.end() ? std::nullopt : MedianOfRuns(it->second);
    }

    // Seconds(numerator) / Seconds(denominator); none unless both ran and the
    // denominator took measurable time.
    std::optional<double> Ratio(const std::string& numerator, const std::string& denominator) const {
        const std::optional<double> n = Seconds(numerator);
        const std::optional<double> d = Seconds(denominator);
        if (!n || !d || *d <= 0) return std::nullopt;
        return *n / *d;
    }

private:
    static std::optional<double> MedianOfRuns(std::vector<double> values) {
        if (values.empty()) return std::nullopt;
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::vector<double>> m_seconds;
    std::map<std::pair<std::string, std::string>, std::vector<double>> m_counters;
};

}  // namespace benchsupport
