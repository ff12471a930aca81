#pragma once
// What the benchmarks of a user's taps report. A tap is timed in a freshly started
// process on a store it loaded itself, as the user's first tap after opening a file
// finds it; later taps in the same process find warm caches, a grown heap and pages
// already faulted in, and cost less. So each process reports its first tap beside the
// median of all its taps (the first included), and the driver prints, per operation
// and size, the medians over the processes of both, each judged against the tap's
// budget. The judgement is printed, never asserted.
//
// With --taps=FILE the driver also appends one line per process to FILE, for a script
// that puts the figures of several runs (or of two builds) side by side:
//   TAP <benchmark> <operation> <size> <first ms> <median ms> <budget ms, 0: none> <load>

#include "bench/support/ResultChild.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace benchsupport {

// One process's taps of one operation, in the order made.
struct Taps {
    double first = 0;   // seconds
    double median = 0;  // of all the taps, the first included
    double worst = 0;
    int count = 0;
};

inline Taps TapsOf(const std::vector<double>& seconds) {
    Taps t;
    if (seconds.empty()) return t;
    t.first = seconds.front();
    t.median = Median(seconds);
    t.worst = *std::max_element(seconds.begin(), seconds.end());
    t.count = int(seconds.size());
    return t;
}

// The three figures as they travel on a child's result line.
inline QString TapFields(const Taps& t) {
    return QStringLiteral("%1 %2 %3 %4").arg(t.first, 0, 'g', 9).arg(t.median, 0, 'g', 9).arg(t.worst, 0, 'g', 9).arg(t.count);
}
inline Taps TapsFromFields(const QList<QByteArray>& fields, qsizetype at) {
    Taps t;
    if (fields.size() < at + 4) return t;
    t.first = fields[at].toDouble();
    t.median = fields[at + 1].toDouble();
    t.worst = fields[at + 2].toDouble();
    t.count = fields[at + 3].toInt();
    return t;
}

// The processor time of the calling thread so far: beside a tap's wall time, what the
// tap's own work took on this thread, without the waits for a core on a loaded machine.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The calling thread's processor time spent in the kernel (page faults, writes, syncs),
// in seconds.
inline double ThreadSystemSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) / 1e6;
}

// The processors the machine has online.
inline int Cores() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 0;
}

// The one-minute load average of the machine; negative when unknown.
inline double MachineLoad() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

class TapTable {
public:
    // `bench`: the benchmark's name; `args`: the program's arguments (--taps=FILE).
    TapTable(const char* bench, const QStringList& args) : m_bench(bench) {
        if (const auto file = Option(args, QStringLiteral("taps"))) m_file = *file;
    }

    // The taps of one process: `operation` at `size` (a label such as "2000 items"),
    // against `budgetSeconds` (0: none). The load is read now, as the process ended.
    void Add(const QString& operation, const QString& size, double budgetSeconds, const Taps& taps) {
        Row& row = RowOf(operation, size);
        row.budget = budgetSeconds;
        row.first.push_back(taps.first);
        row.median.push_back(taps.median);
        row.worst.push_back(taps.worst);
        row.count = taps.count;
        const double load = MachineLoad();
        if (load >= 0) m_loads.push_back(load);
        if (m_file.isEmpty()) return;
        QFile file(m_file);
        if (!file.open(QIODevice::Append | QIODevice::Text)) return;
        file.write(QStringLiteral("TAP\t%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                       .arg(QLatin1String(m_bench), operation, size)
                       .arg(taps.first * 1e3, 0, 'f', 3)
                       .arg(taps.median * 1e3, 0, 'f', 3)
                       .arg(budgetSeconds * 1e3, 0, 'f', 0)
                       .arg(load, 0, 'f', 2)
                       .toUtf8());
    }

    // Medians over the processes, per operation and size, in the order first added;
    // `withWorst` adds the column of each process's worst tap (keystrokes).
    void Print(bool withWorst = false) const {
        std::printf("\nFirst tap of a fresh process beside the median of its taps (%s); medians over the processes\n",
                    "the first included");
        std::printf("%-42s | %-24s | %5s | %5s | %9s | %9s", "operation", "size", "procs", "taps", "first ms",
                    "median ms");
        if (withWorst) std::printf(" | %9s", "worst ms");
        std::printf(" | %9s | %11s\n", "budget ms", "holds f/m");
        for (const auto& key : m_order) {
            const Row& row = m_rows.at(key);
            const double first = Median(row.first), median = Median(row.median);
            std::printf("%-42s | %-24s | %5zu | %5d | %9.1f | %9.1f", qPrintable(key.first), qPrintable(key.second),
                        row.first.size(), row.count, first * 1e3, median * 1e3);
            if (withWorst) std::printf(" | %9.1f", Median(row.worst) * 1e3);
            if (row.budget > 0)
                std::printf(" | %9.0f | %5s/%-5s\n", row.budget * 1e3, first <= row.budget ? "yes" : "no",
                            median <= row.budget ? "yes" : "no");
            else
                std::printf(" | %9s | %11s\n", "-", "-");
        }
        PrintLoad();
    }

    void PrintLoad() const {
        if (m_loads.empty()) return;
        std::vector<double> loads = m_loads;
        std::sort(loads.begin(), loads.end());
        std::printf("Load average (1 min) as the %zu processes ended: %.2f lowest, %.2f median, %.2f highest (%d cores)\n",
                    loads.size(), loads.front(), Median(loads), loads.back(), Cores());
    }

    // The medians over the processes of one row (seconds); none when it never ran.
    std::optional<std::pair<double, double>> Medians(const QString& operation, const QString& size) const {
        const auto it = m_rows.find({operation, size});
        if (it == m_rows.end() || it->second.first.empty()) return std::nullopt;
        return std::make_pair(Median(it->second.first), Median(it->second.median));
    }

private:
    struct Row {
        double budget = 0;
        int count = 0;
        std::vector<double> first, median, worst;
    };
    using Key = std::pair<QString, QString>;

    Row& RowOf(const QString& operation, const QString& size) {
        const Key key{operation, size};
        if (!m_rows.count(key)) m_order.push_back(key);
        return m_rows[key];
    }

    const char* m_bench;
    QString m_file;
    std::map<Key, Row> m_rows;
    std::vector<Key> m_order;
    std::vector<double> m_loads;
};

}  // namespace benchsupport
