/*
 * Holds at most one service timer per component: construction and actual setting changes go
 * through Restart, which stops the old one first.
 */
#include "platform/ui/Timer.h"

namespace ui {

Timer::Timer(Component* owner) : Component(owner) { Restart(); }

Timer::~Timer() {
    if (m_id) rtl::TimerService::Instance().Stop(m_id);
}

void Timer::Restart() {
    rtl::TimerService& service = rtl::TimerService::Instance();
    if (m_id) service.Stop(m_id);
    // Cleared so a disabled timer leaves no stale id to stop again.
    m_id = 0;
    if (!m_enabled || m_interval <= 0) return;
    m_id = service.Start(m_interval, true, [this] {
        if (OnTimer) OnTimer(this);
    });
}

void Timer::SetInterval(int ms) {
    if (ms == m_interval) return;
    m_interval = ms;
    Restart();
}

void Timer::SetEnabled(bool on) {
    if (on == m_enabled) return;
    m_enabled = on;
    Restart();
}

}  // namespace ui
