#pragma once
// Google Benchmark runs, each in a fresh process: a driver starts its own program
// again once per benchmark and repetition, with the benchmarks of one repetition
// one after the other and their order reversed at every other repetition, so a
// change of the machine's load falls on every side alike; what one process measured
// (the real time per iteration and the benchmark's counters) comes back as one
// result line, and the driver keeps the medians over the repetitions. A run in a
// process of its own is not slowed or sped up by what earlier runs left behind
// (a grown or fragmented heap, warm caches of the code under test).
//
// A program using it: in main, when IsFreshChild(argc, argv), run the benchmarks
// with a ChildReporter; otherwise make a FreshProcessDriver with the benchmarks'
// names (as Google Benchmark prints them: "BM_Name/16") and run it.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace benchsupport {

inline constexpr const char* kFreshChildFlag = "--fresh-child";

// The program was started by a driver to measure one benchmark.
inline bool IsFreshChild(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], kFreshChildFlag) == 0) return true;
    return false;
}

// The arguments without the child flag, for benchmark::Initialize.
inline std::vector<char*> WithoutFreshChildFlag(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], kFreshChildFlag) != 0) args.push_back(argv[i]);
    return args;
}

// The one-minute load average of the machine; a negative value when unknown.
inline double LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const double load = file.readAll().split(' ').value(0).toDouble(&ok);
    return ok ? load : -1;
}

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM"); 0 when unknown.
inline double ProcessStatusMb(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts a new peak of the process's resident memory (VmHWM) at its current size.
inline void ResetPeakResidentMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly)) file.write("5");
}

// The child's reporter: one line per benchmark run, "RESULT <name> <seconds per
// iteration> <counter>=<value> ...", and nothing else on standard output.
class ChildReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0) continue;
            std::printf("RESULT %s %.9g", run.benchmark_name().c_str(),
                        run.real_accumulated_time / double(run.iterations));
            for (const auto& [name, counter] : run.counters) std::printf(" %s=%.9g", name.c_str(), counter.value);
            std::printf("\n");
        }
        std::fflush(stdout);
    }
};

// Runs the benchmarks of a child process with the ChildReporter; the exit status.
inline int RunFreshChild(int argc, char** argv) {
    std::vector<char*> args = WithoutFreshChildFlag(argc, argv);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    ChildReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

struct FreshMeasurement {
    double seconds = 0;  // real time per iteration
    std::map<std::string, double> counters;
};

class FreshProcessDriver {
public:
    // `benchmarks`: the names to measure, each once per repetition; `passOn`: the
    // driver's own arguments that the children get too (Google Benchmark options).
    FreshProcessDriver(std::vector<std::string> benchmarks, int repetitions, QStringList passOn = {})
        : m_benchmarks(std::move(benchmarks)), m_repetitions(repetitions), m_passOn(std::move(passOn)) {}

    // Measures every benchmark `repetitions` times; false (reported) when a child
    // failed or printed no result.
    bool Run() {
        for (int r = 0; r < m_repetitions; ++r) {
            std::vector<std::string> order = m_benchmarks;
            if (r % 2) std::reverse(order.begin(), order.end());
            for (const std::string& name : order) {
                const double load = LoadAverage();
                m_loads.push_back(load);
                const std::optional<FreshMeasurement> m = RunOne(name);
                if (!m) return false;
                m_runs[name].push_back(*m);
                std::fprintf(stderr, "  #%d %-40s %12.3f ms   load %.2f\n", r + 1, name.c_str(), m->seconds * 1e3,
                             load);
            }
        }
        return true;
    }

    // The median over the repetitions of the time per iteration (seconds) or of a counter.
    std::optional<double> Seconds(const std::string& name) const {
        return Median(name, [](const FreshMeasurement& m) -> std::optional<double> { return m.seconds; });
    }
    std::optional<double> Counter(const std::string& name, const std::string& counter) const {
        return Median(name, [&counter](const FreshMeasurement& m) -> std::optional<double> {
            const auto it = m.counters.find(counter);
            if (it == m.counters.end()) return std::nullopt;
            return it->second;
        });
    }
    // The highest value of a counter over the repetitions (the worst run of a count of
    // failures).
    std::optional<double> HighestCounter(const std::string& name, const std::string& counter) const {
        const auto it = m_runs.find(name);
        if (it == m_runs.end()) return std::nullopt;
        std::optional<double> highest;
        for (const FreshMeasurement& m : it->second) {
            const auto found = m.counters.find(counter);
            if (found != m.counters.end() && (!highest || found->second > *highest)) highest = found->second;
        }
        return highest;
    }
    // Seconds(numerator) / Seconds(denominator), scaled by `scale`.
    std::optional<double> Ratio(const std::string& numerator, const std::string& denominator, double scale = 1) const {
        const std::optional<double> n = Seconds(numerator);
        const std::optional<double> d = Seconds(denominator);
        if (!n || !d || *d <= 0) return std::nullopt;
        return *n / *d * scale;
    }

    // The one-minute load averages seen as the children started: lowest, median, highest.
    void PrintLoad() const {
        std::vector<double> loads;
        for (double l : m_loads)
            if (l >= 0) loads.push_back(l);
        if (loads.empty()) return;
        std::sort(loads.begin(), loads.end());
        std::printf("Load average (1 min) as the %zu processes started: %.2f lowest, %.2f median, %.2f highest\n",
                    loads.size(), loads.front(), MedianOf(loads), loads.back());
    }
    int Repetitions() const { return m_repetitions; }

private:
    static double MedianOf(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    template <class Get>
    std::optional<double> Median(const std::string& name, Get get) const {
        const auto it = m_runs.find(name);
        if (it == m_runs.end()) return std::nullopt;
        std::vector<double> values;
        for (const FreshMeasurement& m : it->second)
            if (const std::optional<double> v = get(m)) values.push_back(*v);
        if (values.empty()) return std::nullopt;
        return MedianOf(values);
    }

    std::optional<FreshMeasurement> RunOne(const std::string& name) const {
        QStringList args = m_passOn;
        args << QString::fromLatin1(kFreshChildFlag)
             << QStringLiteral("--benchmark_filter=^%1$").arg(QString::fromStdString(name));  // names: [A-Za-z0-9_/]
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fprintf(stderr, "the measurement of %s failed\n", name.c_str());
            return std::nullopt;
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() < 3 || fields[0] != "RESULT" || fields[1].toStdString() != name) continue;
            FreshMeasurement m;
            m.seconds = fields[2].toDouble();
            for (int i = 3; i < fields.size(); ++i) {
                const int eq = fields[i].indexOf('=');
                if (eq > 0) m.counters[fields[i].left(eq).toStdString()] = fields[i].mid(eq + 1).toDouble();
            }
            return m;
        }
        std::fprintf(stderr, "the measurement of %s printed no result\n", name.c_str());
        return std::nullopt;
    }

    std::vector<std::string> m_benchmarks;
    int m_repetitions;
    QStringList m_passOn;
    std::map<std::string, std::vector<FreshMeasurement>> m_runs;
    std::vector<double> m_loads;
};

// ---- drivers measuring how operations grow with the work --------------------------

// The driver's own options: --scales=1,16 (the sizes, first the base), --repetitions=5
// and --in-process; Google Benchmark's options other than the filter pass on to the
// children. The filter picks the operations the driver measures (Selected).
struct GrowthOptions {
    std::vector<int> scales;
    int repetitions = 5;
    bool inProcess = false;
    QStringList passOn;
    QString filter;

    // The operations whose name the filter finds (all of them without a filter).
    std::vector<std::string> Selected(const std::vector<std::string>& operations) const {
        if (filter.isEmpty()) return operations;
        const QRegularExpression pattern(filter);
        std::vector<std::string> kept;
        for (const std::string& operation : operations)
            if (pattern.match(QString::fromStdString(operation)).hasMatch()) kept.push_back(operation);
        return kept;
    }
};

inline GrowthOptions ReadGrowthOptions(const QStringList& args, std::vector<int> defaultScales) {
    GrowthOptions options;
    for (const QString& a : args.mid(1)) {
        if (a.startsWith(QStringLiteral("--scales="))) {
            for (const QString& v : a.mid(9).split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (v.toInt() > 0) options.scales.push_back(v.toInt());
        } else if (a.startsWith(QStringLiteral("--repetitions="))) {
            options.repetitions = std::max(1, a.mid(14).toInt());
        } else if (a == QLatin1String("--in-process")) {
            options.inProcess = true;
        } else if (a.startsWith(QStringLiteral("--benchmark_filter="))) {
            options.filter = a.mid(19);
        } else if (a.startsWith(QStringLiteral("--benchmark_"))) {
            options.passOn << a;
        }
    }
    if (options.scales.empty()) options.scales = std::move(defaultScales);
    return options;
}

// The arguments for benchmark::Initialize of an in-process run: the driver's own removed.
inline std::vector<char*> BenchmarkArguments(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (i > 0 && (std::strncmp(a, "--scales=", 9) == 0 || std::strncmp(a, "--repetitions=", 14) == 0 ||
                      std::strcmp(a, "--in-process") == 0))
            continue;
        args.push_back(argv[i]);
    }
    return args;
}

inline std::string ScaledName(const std::string& operation, int scale) {
    return operation + "/" + std::to_string(scale);
}

inline std::vector<std::string> ScaledNames(const std::vector<std::string>& operations, const std::vector<int>& scales) {
    std::vector<std::string> names;
    for (const std::string& operation : operations)
        for (int scale : scales) names.push_back(ScaledName(operation, scale));
    return names;
}

// The table of medians per operation and size, with the growth from the first size to
// the last against `goal` (at most that many times); true when every operation meets it.
inline bool PrintGrowthTable(const FreshProcessDriver& driver, const std::vector<std::string>& operations,
                             const std::vector<int>& scales, double goal) {
    const int first = scales.front();
    const int last = scales.back();
    std::printf("\nMedians of %d fresh processes per operation and size (ms per operation); growth from %dx to "
                "%dx, the work %d times (goal: at most %.4g)\n",
                driver.Repetitions(), first, last, last / first, goal);
    std::printf("%-30s", "operation");
    for (int scale : scales) std::printf(" | %9dx", scale);
    std::printf(" | %7s\n", "growth");
    bool met = true;
    for (const std::string& operation : operations) {
        std::printf("%-30s", operation.c_str());
        for (int scale : scales) std::printf(" | %10.2f", driver.Seconds(ScaledName(operation, scale)).value_or(0) * 1e3);
        const std::optional<double> growth = driver.Ratio(ScaledName(operation, last), ScaledName(operation, first));
        std::printf(" | %7.2f%s\n", growth.value_or(0), growth && *growth <= goal ? "" : "  (over the goal)");
        met = met && growth && *growth <= goal;
    }
    return met;
}

}  // namespace benchsupport
