#include "platform/rtl/TimerService.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

namespace rtl {
namespace {

// Days since 1899-12-30 of a calendar date and time of day.
TDateTime ToDateTime(const QDateTime& dt) {
    static const QDate base(1899, 12, 30);
    const double days = static_cast<double>(base.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / MSecsPerDay;
    return days >= 0 ? days + fraction : days - fraction;
}

RealClock& DefaultClock() {
    static RealClock clock;
    return clock;
}

std::atomic<IClock*> g_clock{nullptr};

}  // namespace

// The local time is the UTC time plus the zone's offset. Looking the offset up reads the
// zone's rules again (a file status per call), so it is kept for the rest of the whole
// second it was looked up in: zones change their offsets only on whole seconds, so the
// kept offset is exact. A changed TZ variable is looked up at once.
TDateTime RealClock::NowLocal() const {
    struct KeptOffset {
        qint64 secondStartMs = std::numeric_limits<qint64>::min();
        int offsetSecs = 0;
        QByteArray tz;
        bool tzSet = false;
    };
    thread_local KeptOffset kept;
    const QDateTime utc = QDateTime::currentDateTimeUtc();
    const qint64 ms = utc.toMSecsSinceEpoch();
    const qint64 secondStartMs = ms - ((ms % 1000) + 1000) % 1000;
    const char* tz = std::getenv("TZ");
    if (secondStartMs != kept.secondStartMs || kept.tzSet != (tz != nullptr) || (tz && kept.tz != tz)) {
        kept.offsetSecs = utc.toLocalTime().offsetFromUtc();
        kept.secondStartMs = secondStartMs;
        kept.tzSet = tz != nullptr;
        kept.tz = tz ? QByteArray(tz) : QByteArray();
    }
    return ToDateTime(utc.addSecs(kept.offsetSecs));
}
TDateTime RealClock::NowUtc() const { return ToDateTime(QDateTime::currentDateTimeUtc()); }
int64_t RealClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

FakeClock::FakeClock(TDateTime startLocal, double utcOffsetHours)
    : m_startLocal(startLocal), m_offsetDays(utcOffsetHours / 24.0) {}

TDateTime FakeClock::NowLocal() const { return m_startLocal.load() + double(m_ms.load()) / MSecsPerDay; }
TDateTime FakeClock::NowUtc() const { return NowLocal() - m_offsetDays; }
int64_t FakeClock::MonotonicMs() const { return m_ms.load(); }

void FakeClock::SetNowLocal(TDateTime local) { m_startLocal.store(local - double(m_ms.load()) / MSecsPerDay); }

void FakeClock::Advance(int64_t ms) {
    const int64_t target = m_ms.load() + std::max<int64_t>(ms, 0);
    TimerService& timers = TimerService::Instance();
    // Step from one due time to the next so each timer sees the time it fell due at.
    for (;;) {
        if (timers.IsHeld()) break;
        const int64_t next = timers.NextDueMs();
        if (next < 0 || next > target) break;
        m_ms.store(std::max(m_ms.load(), next));
        timers.ProcessDue();
    }
    // A timer's callback may have moved the clock further (a test's start-up that
    // takes its time): never back.
    m_ms.store(std::max(m_ms.load(), target));
}

IClock& Clock() {
    IClock* clock = g_clock.load();
    return clock ? *clock : DefaultClock();
}

ClockScope::ClockScope(IClock& clock) : m_previous(g_clock.exchange(&clock)) {}
ClockScope::~ClockScope() { g_clock.store(m_previous); }

struct TimerService::Impl {
    struct Entry {
        int intervalMs;
        bool repeat;
        int64_t due;
        std::function<void()> callback;
    };
    std::map<TimerId, Entry> timers;
    TimerId nextId = 1;
    int holds = 0;
    QTimer* qtimer = nullptr;  // drives the service under the real clock
};

TimerService::TimerService() : d(std::make_unique<Impl>()) {}
TimerService::~TimerService() = default;

TimerService& TimerService::Instance() {
    static TimerService service;
    return service;
}

TimerId TimerService::Start(int intervalMs, bool repeat, std::function<void()> callback) {
    const TimerId id = d->nextId++;
    const int interval = std::max(intervalMs, 0);
    d->timers.emplace(id, Impl::Entry{interval, repeat, Clock().MonotonicMs() + interval, std::move(callback)});
    Rearm();
    return id;
}

void TimerService::Stop(TimerId id) {
    d->timers.erase(id);
    Rearm();
}

bool TimerService::IsActive(TimerId id) const { return d->timers.count(id) > 0; }

int TimerService::ActiveCount() const { return static_cast<int>(d->timers.size()); }

int64_t TimerService::NextDueMs() const {
    int64_t next = -1;
    for (const auto& [id, entry] : d->timers)
        if (next < 0 || entry.due < next) next = entry.due;
    return next;
}

void TimerService::Hold() { ++d->holds; }

void TimerService::Release() {
    if (d->holds == 0) return;
    if (--d->holds == 0) Rearm();
}

bool TimerService::IsHeld() const { return d->holds > 0; }

int TimerService::ProcessDue() {
    if (d->holds > 0) return 0;
    const int64_t now = Clock().MonotonicMs();
    std::vector<std::pair<int64_t, TimerId>> due;
    for (const auto& [id, entry] : d->timers)
        if (entry.due <= now) due.emplace_back(entry.due, id);
    std::sort(due.begin(), due.end());

    int fired = 0;
    for (const auto& [when, id] : due) {
        auto it = d->timers.find(id);
        if (it == d->timers.end()) continue;  // stopped by an earlier callback
        std::function<void()> callback = it->second.callback;
        if (it->second.repeat && it->second.intervalMs > 0)
            it->second.due = std::max(it->second.due + it->second.intervalMs, now + 1);
        else if (it->second.repeat)
            it->second.due = now + 1;  // a zero interval repeats on the next millisecond, never in a tight loop
        else
            d->timers.erase(it);
        ++fired;
        if (callback) callback();
    }
    Rearm();
    return fired;
}

void TimerService::Rearm() {
    if (!QCoreApplication::instance()) return;
    if (!d->qtimer) {
        d->qtimer = new QTimer(QCoreApplication::instance());
        d->qtimer->setSingleShot(true);
        d->qtimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(d->qtimer, &QTimer::timeout, [this] { ProcessDue(); });
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { d->qtimer = nullptr; });
    }
    const int64_t next = NextDueMs();
    // Held: armed again on release.
    if (next < 0 || d->holds > 0) {
        d->qtimer->stop();
        return;
    }
    const int64_t delay = std::clamp<int64_t>(next - Clock().MonotonicMs(), 0, 24 * 3600 * 1000);
    d->qtimer->start(static_cast<int>(delay));
}

}  // namespace rtl
