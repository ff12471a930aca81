/*
 * Accumulates wall-clock time per name in a hash, with a parallel list holding the names in
 * first-start order. Start stamps an entry, Stop adds the elapsed time and counts the call, and
 * GetResults turns the sums into text. One lock covers both containers, so they stay in step.
 */
#include "platform/log/PerformanceMeter.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/SysUtils.h"

TPerfomanceMeter::TPerfomanceMeter() { FMeasurements.reserve(128); }

void TPerfomanceMeter::Start(const QString& name) {
    const rtl::TDateTime now = rtl::Now();
    std::lock_guard lock(FLock);
    auto it = FMeasurements.find(name);
    if (it == FMeasurements.end()) {
        it = FMeasurements.insert(name, TPerfomanceEntry{});
        FOrder.append(name);
    }
    // Starting a name again before its Stop drops the open interval; threads using the same name
    // share this one start time.
    it->startTime = now;
}

void TPerfomanceMeter::Stop(const QString& name) {
    // Read before the lock, so time spent waiting for it is not measured.
    const rtl::TDateTime now = rtl::Now();
    std::lock_guard lock(FLock);
    auto it = FMeasurements.find(name);
    if (it == FMeasurements.end())
        throw rtl::Exception(QStringLiteral("TPerfomanceMeter: was not started with name ") + name);
    // The start time stays set, so each Stop needs its own Start or the same stretch counts twice.
    it->cumulativeTime += now - it->startTime;
    ++it->timesCalled;
}

void TPerfomanceMeter::GetResults(QStringList& data) const {
    data.clear();
    std::lock_guard lock(FLock);
    for (const QString& name : FOrder) {
        const TPerfomanceEntry& entry = FMeasurements[name];
        if (entry.timesCalled < 1) {
            data.append(name + QStringLiteral(": not called"));
            continue;
        }
        // Times are fractions of a day: 3 seconds over 2 calls gives "Avg: 1.5000".
        const double avgSeconds = entry.cumulativeTime / entry.timesCalled * rtl::SecsPerDay;
        data.append(name + QStringLiteral(": ") + rtl::FormatDateTime(QStringLiteral("nn:ss.zzz"), entry.cumulativeTime) +
                    QStringLiteral(", Calls: ") + QString::number(entry.timesCalled) + QStringLiteral(", Avg: ") +
                    rtl::FormatFloat(QStringLiteral("0.0000"), avgSeconds));
    }
}

void TPerfomanceMeter::Clear() {
    std::lock_guard lock(FLock);
    FMeasurements.clear();
    FOrder.clear();
}

TPerfomanceMeter& GlobalPerfomanceMeter() {
    static TPerfomanceMeter meter;
    return meter;
}
