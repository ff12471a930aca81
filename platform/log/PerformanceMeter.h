#pragma once
// Named stopwatches: time repeated steps under a name and report totals, call
// counts and averages. One global meter serves the whole run.

#include "platform/rtl/DateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>

struct TPerfomanceEntry {
    rtl::TDateTime startTime = 0;       // moment of the last Start
    rtl::TDateTime cumulativeTime = 0;  // sum of the measured intervals, in days
    int timesCalled = 0;                // completed intervals
};

class TPerfomanceMeter {
public:
    TPerfomanceMeter();

    // Creates the entry on first use and (re)starts its interval.
    void Start(const QString& name);
    // Adds the time since the last Start; raises rtl::Exception
    // "TPerfomanceMeter: was not started with name <name>" for an unknown name.
    void Stop(const QString& name);
    // Clears `data` and appends one line per entry, in first-start order.
    void GetResults(QStringList& data) const;
    void Clear();

private:
    // The reader on the synchronisation worker and the screens on the main thread
    // both time their work here, so the dictionary is guarded.
    mutable std::mutex FLock;
    QHash<QString, TPerfomanceEntry> FMeasurements;
    QStringList FOrder;  // names in first-start order, for a stable report
};

// The meter of the whole run.
TPerfomanceMeter& GlobalPerfomanceMeter();
