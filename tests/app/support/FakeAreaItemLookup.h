#pragma once
// A catalogue lookup whose load runs on its own thread and stays unfinished until
// the test finishes it. Asked to pause, the loader first hands a call to the main
// thread and waits for it (as a loader that reports progress does), then reports that
// it has paused; asked to resume, it runs on. Every request and state change is
// written to a log shared with the test. A loader the main thread never serves gives
// up after a few seconds and notes that it did, so a deadlock shows as a failure, not
// as a hung test.

#include "app/AreaItemLookup.h"
#include "platform/rtl/MainThread.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace apptest {

class FakeAreaItemLookup : public IAreaItemLookup {
public:
    ~FakeAreaItemLookup() override { TerminateThread(); }

    bool Initialize() override {
        TerminateThread();
        Note(QStringLiteral("Initialize"));
        m_stop = false;
        m_available = false;
        m_running = true;
        m_worker = std::thread([this] { Load(); });
        return true;
    }
    void Pause() override {
        Note(QStringLiteral("Pause"));
        m_pauseRequested = true;
    }
    void Resume() override {
        Note(QStringLiteral("Resume"));
        m_pauseRequested = false;
    }
    bool IsListAvailable() const override { return m_available; }
    bool IsThreadRunning() const override { return m_running; }
    bool IsPaused() const override { return m_paused; }
    void TerminateThread() override {
        m_stop = true;
        if (m_worker.joinable()) m_worker.join();
        m_running = false;
    }
    void ClearFilter() override { Note(QStringLiteral("ClearFilter")); }
    // The load completes (the list becomes available) and the thread ends.
    void Finish() {
        m_finish = true;
        if (m_worker.joinable()) m_worker.join();
    }

    QStringList Log() const {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    void Note(const QString& entry) {
        std::lock_guard lock(m_mutex);
        m_log << entry;
    }

    std::atomic<bool> gaveUp{false};
    // The loader hands a call to the main thread before it pauses.
    bool needsMainThreadToPause = true;

private:
    void Load() {
        using namespace std::chrono_literals;
        while (!m_stop && !m_finish) {
            if (m_pauseRequested) {
                if (needsMainThreadToPause) {
                    // Shared with the queued call, which may run after the loader gave up.
                    auto served = std::make_shared<std::atomic<bool>>(false);
                    rtl::MainThread::Queue([served] { *served = true; });
                    const auto deadline = std::chrono::steady_clock::now() + 5s;
                    while (!*served && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
                    if (*served) Note(QStringLiteral("progress on the main thread"));
                    else gaveUp = true;
                }
                Note(QStringLiteral("paused"));
                m_paused = true;
                while (m_pauseRequested && !m_stop) std::this_thread::sleep_for(1ms);
                m_paused = false;
                Note(QStringLiteral("running"));
            }
            std::this_thread::sleep_for(1ms);
        }
        if (m_finish) m_available = true;
        m_running = false;
    }

    mutable std::mutex m_mutex;
    QStringList m_log;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finish{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_available{false};
    std::atomic<bool> m_pauseRequested{false};
    std::atomic<bool> m_paused{false};
};

}  // namespace apptest
