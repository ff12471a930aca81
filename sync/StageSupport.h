#pragma once
// What the stage routines of the synchronisation job share (internal to sync/).

#include "platform/log/Log.h"
#include "sync/ServerConnection.h"

#include <QString>
#include <chrono>

class TIBF_File;

namespace syncstages {

// Adds the time of its scope to a total.
class TStopwatch {
public:
    explicit TStopwatch(std::chrono::nanoseconds& total) : m_total(total), m_start(std::chrono::steady_clock::now()) {}
    ~TStopwatch() { m_total += std::chrono::steady_clock::now() - m_start; }
    TStopwatch(const TStopwatch&) = delete;
    TStopwatch& operator=(const TStopwatch&) = delete;

private:
    std::chrono::nanoseconds& m_total;
    std::chrono::steady_clock::time_point m_start;
};

// A line of the job's log (log type "SCRIPT INFO").
inline void SyncLog(const QString& text) { LogMessage(ltScriptInfo, text); }
// The company of the file's client information ("" without one).
QString CompanyOf(const TIBF_File* file);
// "[<now>] ... " before a text.
inline QString Stamped(const QString& text) { return QStringLiteral("[") + KVENowText() + QStringLiteral("] ... ") + text; }

}  // namespace syncstages
