// The list view's search box: shown or not, kept on top or scrolled away with the rows,
// and its text filtering the rows.

#include "controls/listview/ListView.h"

#include "platform/ui/Edit.h"

#include <algorithm>
#include <cmath>

namespace listview {

// --- search box

void TKOCustomListView::SetSearchVisible(bool on) {
    if (on == m_searchVisible) return;
    m_searchVisible = on;
    // The box is created on the first showing, provided the listing service offers search
    // features. Hiding it later keeps the object, and with it the callbacks.
    if (on && HasSearchFeatures() && !m_searchEdit) {
        m_searchEdit = new ui::Edit(this);
        m_searchEdit->SetLocked(true);
        m_searchEdit->SetBounds(0, 0, Width(), 44);
        m_searchEdit->SetTextPrompt(QStringLiteral("Search"));
        m_searchEdit->SetParent(this);
        // Hooked up after SetBounds, so the initial sizing does not call SearchEditResize; the
        // heights are marked as changed below in any case.
        m_searchEdit->OnResize = [this](rtl::TObject*) { SearchEditResize(); };
        m_searchEdit->OnChangeTracking = [this](rtl::TObject*) { SearchEditChange(); };
    }
    if (m_searchEdit) {
        m_searchEdit->SetVisible(m_searchVisible);
        UpdateSearchEditPos();
    }
    MarkHeightsChanged();
    InvalidateList();
}

void TKOCustomListView::SetSearchAlwaysOnTop(bool on) {
    if (on == m_searchAlwaysOnTop) return;
    m_searchAlwaysOnTop = on;
    MarkHeightsChanged();
    InvalidateList();
}

bool TKOCustomListView::HasSearchFeatures() const {
    return m_listingService && !m_listingService->GetSearchFeatures().Empty();
}

// The box scrolls with the rows only when the service treats it as the first item, staying on top
// is not both wanted and supported, and nothing is typed. Typed text therefore keeps the box in
// view.
bool TKOCustomListView::SearchScrollsAway() const {
    if (!m_searchVisible || !m_listingService) return false;
    const TSearchFeatures features = m_listingService->GetSearchFeatures();
    if ((m_searchAlwaysOnTop && features.Contains(TSearchFeature::StayOnTop)) || !features.Contains(TSearchFeature::AsFirstItem))
        return false;
    return m_searchEdit && m_searchEdit->GetText().isEmpty();
}

int TKOCustomListView::SearchOffset() const {
    // Rounded up, so a box 44.5 high moves the rows down by 45 and none of them begins under its
    // edge.
    return m_searchEdit && m_searchEdit->Visible() ? int(std::ceil(m_searchEdit->Height())) : 0;
}

void TKOCustomListView::UpdateSearchEditPos() {
    if (!m_searchEdit) return;
    const float h = m_searchEdit->Height();
    // For a box 44 high, position 10 gives y = -10 and position 100 gives -44, just out of sight.
    // A stretched position of -20 gives 20, so the box follows the rows down.
    const float y = SearchScrollsAway() ? std::max(0.f, h - m_scrollViewPos) - h : 0;
    if (m_searchEdit->Width() != Width()) m_searchEdit->SetWidth(Width());
    if (std::fabs(y - m_searchEdit->Position().y) > 0.001f) {
        m_searchEdit->SetPosition({0, y});
        InvalidateList();
    }
}

void TKOCustomListView::SearchEditResize() {
    MarkHeightsChanged();
    // Queued without a wait, so the repaint comes from the recurrent timer rather than from inside
    // the resize callback.
    AddDelayedIncident(TDelayedIncident::Invalidate, true, 0, 0);
}

void TKOCustomListView::SearchEditChange() {
    // The box's filter: rows whose text or detail holds the typed text, letter case
    // ignored.
    const QString text = m_searchEdit->GetText();
    if (text.isEmpty()) SetFilter(nullptr);
    else SetFilter([text](const QString& s) { return s.contains(text, Qt::CaseInsensitive); });
    if (OnSearchChange) OnSearchChange(this);
}

}  // namespace listview
