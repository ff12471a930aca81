/*
 * Keeps the installed application services, the change-tracking suppression of each thread and the
 * number of changes reported per file. The service pointer is process-wide and atomic, the
 * suppression counts are thread-local and need no lock, and the change counts share one mutex. The
 * Current... and cache helpers fetch the pointer on each call and give an empty, null or default
 * answer without one.
 */
#include "model/ApplicationServices.h"

#include "model/ProjectFile.h"

#include <QHash>

#include <atomic>
#include <mutex>

namespace {
std::atomic<IApplicationServices*> g_services{nullptr};
std::mutex g_changesMutex;
// The file pointer serves only as a key and is never dereferenced here. Entries are not removed,
// so compare two readings rather than rely on one count.
QHash<const TIBF_File*, uint64_t> g_reportedChanges;
// Open suppression scopes of the calling thread, by reason.
thread_local int t_synchronizing = 0;
thread_local int t_deserializing = 0;

int& ScopeCount(TChangeTrackingReason reason) {
    return reason == TChangeTrackingReason::Synchronizing ? t_synchronizing : t_deserializing;
}
}  // namespace

ChangeTrackingSuppression::ChangeTrackingSuppression(TChangeTrackingReason reason) : m_reason(reason) {
    // A count, not a flag, lets scopes nest: closing the inner of two goes from 2 to 1 and
    // suppression holds.
    ++ScopeCount(reason);
}

// Must run on the constructing thread, since the count is thread-local.
ChangeTrackingSuppression::~ChangeTrackingSuppression() { --ScopeCount(m_reason); }

bool IsChangeTrackingSuppressed(TChangeTrackingReason reason) { return ScopeCount(reason) > 0; }

uint64_t ReportedChangeCount(const TIBF_File* file) {
    std::lock_guard lock(g_changesMutex);
    // value() returns 0 for an unknown file without inserting an entry.
    return g_reportedChanges.value(file, 0);
}

void CountReportedChange(const TIBF_File* currentFile) {
    if (!currentFile) return;
    std::lock_guard lock(g_changesMutex);
    ++g_reportedChanges[currentFile];
}

// Acquire pairs with the release in SetApplication, so a thread that sees the pointer also sees
// the services as set up before installation.
IApplicationServices* Application() { return g_services.load(std::memory_order_acquire); }

void SetApplication(IApplicationServices* services) { g_services.store(services, std::memory_order_release); }

QString CurrentUserID() {
    const IApplicationServices* app = Application();
    return app ? app->GetUserID() : QString();
}

QString CurrentUserFullname() {
    const IApplicationServices* app = Application();
    return app ? app->GetUserFullname() : QString();
}

IProgramReportsCache* ProgramReportsCache() {
    const IApplicationServices* app = Application();
    return app ? app->ProgramReportsCache() : nullptr;
}

IProgramFundingSourcesCache* ProgramFundingSourcesCache() {
    const IApplicationServices* app = Application();
    return app ? app->ProgramFundingSourcesCache() : nullptr;
}

double DefaultLifetimeYears() {
    const IApplicationServices* app = Application();
    return app ? app->DefaultLifetimeYears() : 5.0;
}

QString IApplicationServices::ContentHashOf(const TIBF_AreaItem& item) const { return item.AreaItemHashID(); }
