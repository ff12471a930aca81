/*
 * Parks threads at a seam while a test holds it. TSeamHold sets the held flag under the shared
 * mutex; Pass reads that flag without the lock and calls Wait, which counts the arrival and
 * sleeps. WaitForArrival watches the count, and Release clears the flag and wakes the sleepers.
 */
#include "platform/rtl/TestSeam.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rtl {

namespace {

// One lock and one signal for every seam: seams are held rarely and briefly.
std::mutex& SeamMutex() {
    static std::mutex mutex;
    return mutex;
}

std::condition_variable& SeamSignal() {
    static std::condition_variable signal;
    return signal;
}

// An address that names the calling thread.
const void* ThisThread() {
    thread_local const char marker = 0;
    return &marker;
}

}  // namespace

void TTestSeam::Wait(const void* subject) noexcept {
    std::unique_lock lock(SeamMutex());
    // Pass read the flag before the lock was taken, so the hold may have ended since; a late
    // thread must neither sleep nor count as arrived.
    if (!m_held.load(std::memory_order_relaxed) || m_holder == ThisThread()) return;
    if (m_subject && m_subject != subject) return;
    ++m_arrived;
    // The signal serves every seam, so waking just one waiter could pick a thread with nothing to
    // do.
    SeamSignal().notify_all();
    SeamSignal().wait(lock, [this] { return !m_held.load(std::memory_order_relaxed); });
}

TSeamHold::TSeamHold(TTestSeam& seam, const void* subject) : m_seam(seam) {
    std::lock_guard lock(SeamMutex());
    m_seam.m_subject = subject;
    m_seam.m_holder = ThisThread();
    m_seam.m_arrived = 0;
    m_seam.m_held.store(true, std::memory_order_release);
}

TSeamHold::~TSeamHold() { Release(); }

bool TSeamHold::WaitForArrival(int timeoutMs) {
#ifdef KELVANE_TEST_SEAMS
    std::unique_lock lock(SeamMutex());
    return SeamSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_seam.m_arrived > 0; });
#else
    (void)timeoutMs;
    return false;
#endif
}

void TSeamHold::Release() {
    if (m_released) return;
    m_released = true;
    {
        std::lock_guard lock(SeamMutex());
        m_seam.m_held.store(false, std::memory_order_release);
        m_seam.m_subject = nullptr;
        m_seam.m_holder = nullptr;
    }
    SeamSignal().notify_all();
}

}  // namespace rtl
