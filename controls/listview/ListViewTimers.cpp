// The list view's delayed incidents and the recurrent timer that serves them and the
// running transitions, fades and animations.

#include "controls/listview/ListView.h"


#include <cmath>

namespace listview {

// --- delayed incidents and the recurrent timer

void TKOCustomListView::AddDelayedIncident(TDelayedIncident incident, bool triggered, int64_t customData, double timeToWait) {
    // The wait is counted from now, but an entry runs only once it is also triggered. A triggered
    // entry with no wait still runs from the timer and not inside this call.
    m_delayedIncidents.push_back({incident, triggered, m_timerService->GetTick(), timeToWait, customData});
    UpdateRecurrentTimer();
}

void TKOCustomListView::TriggerIncidents(TDelayedIncident incident, bool restartWait) {
    const double now = m_timerService->GetTick();
    for (TDelayedIncidentEntry& e : m_delayedIncidents)
        if (e.Incident == incident) {
            e.Triggered = true;
            // Take a wait of 1 second queued at 10.0 and triggered at 10.8. Without the restart it
            // is due at 11.0, with it at 11.8.
            if (restartWait) e.StartTime = now;
        }
}

bool TKOCustomListView::NeedsRecurrentTimer() const {
    // Entries not yet triggered count as well, so the timer keeps running while they wait.
    return !m_delayedIncidents.empty() || m_transitionType != TTransitionType::None || m_tapSelectItemIndex != -1 ||
           !m_selectionAlphas.empty() || m_pullRefreshAnimation == TPullRefreshAnimation::Playing;
}

void TKOCustomListView::UpdateRecurrentTimer() {
    if (!*m_alive) return;
    if (NeedsRecurrentTimer()) {
        if (!m_recurrentTimer) m_recurrentTimer = m_timerService->CreateTimer(RecurrentTimerMs, [this] { RecurrentTimerTick(); });
    } else {
        DestroyRecurrentTimer();
    }
}

void TKOCustomListView::DestroyRecurrentTimer() {
    if (!m_recurrentTimer) return;
    m_timerService->DestroyTimer(m_recurrentTimer);
    m_recurrentTimer = 0;
}

void TKOCustomListView::RecurrentTimerTick() {
    // Steps below can run handlers that free the list. This copy of the shared flag outlives the
    // object, so it can be tested before any member is touched again.
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_delayedIncidents.empty()) ProcessDelayedIncidents();
    if (!*alive) return;
    if (m_transitionType != TTransitionType::None) ProcessTransition();
    if (!*alive) return;
    if (m_tapSelectItemIndex != -1) ProcessTapSelect();
    if (!*alive) return;
    if (!m_selectionAlphas.empty()) ProcessSelectionFades();
    if (m_pullRefreshAnimation == TPullRefreshAnimation::Playing) ProcessPullRefreshAnimation();
    // Stops the timer once no work is left.
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessDelayedIncidents() {
    const std::shared_ptr<bool> alive = m_alive;
    const double now = m_timerService->GetTick();
    // From the last entry to the first; an incident run may queue others (at the end).
    for (size_t i = m_delayedIncidents.size(); i-- > 0;) {
        // An incident may also have shortened the list, so the index is tested again. Entries
        // added during the pass lie behind the walk and wait for the next tick.
        if (i >= m_delayedIncidents.size()) continue;
        // Copied and erased before it runs, because a handler may add entries and move the
        // storage, and so that the same entry does not run twice.
        const TDelayedIncidentEntry e = m_delayedIncidents[i];
        if (!e.Triggered || std::fabs(now - e.StartTime) < e.TimeToWait) continue;
        m_delayedIncidents.erase(m_delayedIncidents.begin() + std::ptrdiff_t(i));
        switch (e.Incident) {
        case TDelayedIncident::ChangeRepainted: DoChangeRepainted(); break;
        case TDelayedIncident::Invalidate: InvalidateList(); break;
        case TDelayedIncident::SetItemIndex: SetItemIndexInternal(int(e.CustomData), false, false); break;
        case TDelayedIncident::ClickEvent:
            // The click's details come from the members and not from the entry, so a later click
            // replaces them.
            if (OnItemClickEx) OnItemClickEx(this, m_clickEventItemIndex, m_clickEventMousePos, m_clickEventControl);
            break;
        }
        if (!*alive) return;
    }
}

}  // namespace listview
