#include "screens/items/DeferredRequests.h"

#include <algorithm>
#include <utility>

TDeferredRequests::~TDeferredRequests() { Clear(); }

void TDeferredRequests::Post(std::function<void()> request) {
    const uint64_t serial = ++m_lastSerial;
    const rtl::TimerId timer = rtl::TimerService::Instance().Start(m_delayMs, false, [this, serial] { Fire(serial); });
    m_waiting.push_back({serial, timer, std::move(request)});
}

void TDeferredRequests::Fire(uint64_t serial) {
    // Equal delays fall due in the order made: the request that fires is the oldest.
    // Looked up by its serial all the same, so a request never runs for another.
    const auto found =
        std::find_if(m_waiting.begin(), m_waiting.end(), [serial](const Waiting& w) { return w.serial == serial; });
    if (found == m_waiting.end()) return;
    std::function<void()> request = std::move(found->request);
    m_waiting.erase(found);
    // Taken out first: the request may post others or clear the queue.
    if (request) request();
}

void TDeferredRequests::Clear() {
    rtl::TimerService& service = rtl::TimerService::Instance();
    for (const Waiting& w : m_waiting) service.Stop(w.timer);
    m_waiting.clear();
}
