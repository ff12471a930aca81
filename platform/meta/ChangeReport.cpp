#include "platform/meta/ChangeReport.h"

#include <chrono>
#include <thread>

namespace meta {

constinit rtl::TTestSeam ChangeWriteSeam("change write");
constinit rtl::TTestSeam ChangeWaitSeam("change wait");

namespace {

// The innermost read open on this thread; each names the one it nests in.
constinit thread_local TChangeRead* t_innermost = nullptr;

// Waiting for the other side: a read or a write of one object takes microseconds, so
// a few turns of spinning first, then giving the processor away, then short sleeps
// (a test may hold the other side at a seam).
class Backoff {
public:
    void Pause() {
        if (m_turns < 64) {
            ++m_turns;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else if (m_turns < 128) {
            ++m_turns;
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

private:
    int m_turns = 0;
};

}  // namespace

void TChangeTracked::WaitForReaders() noexcept {
    // Reads of this thread stay open: a reader may write what it reads.
    const uint32_t own = TChangeRead::OpenOn(this);
    if ((m_access.load(std::memory_order_acquire) & kReaders) <= own) return;
    ChangeWaitSeam.Pass(this);
    Backoff backoff;
    while ((m_access.load(std::memory_order_acquire) & kReaders) > own) backoff.Pause();
}

void TChangeTracked::BeginRead(bool nested) const noexcept {
    if (nested) {
        // This thread reads it already: a write waiting for that read must not keep
        // this one out.
        m_access.fetch_add(kReader, std::memory_order_acquire);
        return;
    }
    Backoff backoff;
    bool waited = false;
    uint32_t seen = m_access.load(std::memory_order_relaxed);
    for (;;) {
        if ((seen & kWriters) == 0) {
            if (m_access.compare_exchange_weak(seen, seen + kReader, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        if (!waited) {
            waited = true;
            ChangeWaitSeam.Pass(this);
        }
        backoff.Pause();
        seen = m_access.load(std::memory_order_relaxed);
    }
}

TChangeRead::TChangeRead(const TChangeTracked* obj) noexcept : m_obj(obj), m_outer(t_innermost) {
    t_innermost = this;
    Acquire();
}

TChangeRead::~TChangeRead() {
    Release();
    t_innermost = m_outer;
}

void TChangeRead::Acquire() noexcept {
    if (!m_obj || m_held) return;
    m_obj->BeginRead(OpenOn(m_obj) > 0);
    m_held = true;
}

uint32_t TChangeRead::OpenOn(const TChangeTracked* obj) noexcept {
    uint32_t open = 0;
    for (const TChangeRead* r = t_innermost; r; r = r->m_outer)
        if (r->m_obj == obj && r->m_held) ++open;
    return open;
}

}  // namespace meta
