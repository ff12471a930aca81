// The list view's rows in space: heights and offsets, row rectangles, the scroll
// position and its limits, the scrolling physics' callbacks and the scroll bar.

#include "controls/listview/ListView.h"

#include "controls/listview/ScrollBar.h"
#include "controls/listview/internal/ListViewShared.h"

#include <algorithm>
#include <cmath>

namespace listview {

using detail::Epsilon;

// --- scrolling and geometry

int TKOCustomListView::GetItemHeight(int index) {
    // An index outside the rows gives 0 instead of failing. A row's own height wins when it is at
    // least 1; otherwise the row's purpose decides.
    if (index < 0 || index >= m_items->Count()) return 0;
    const TKOListViewItem* row = m_items->GetItem(index);
    if (row->Height() >= 1) return row->Height();
    switch (row->Purpose()) {
    case TKOListItemPurpose::Header: return GetDefaultHeaderHeight();
    case TKOListItemPurpose::Footer: return GetDefaultFooterHeight();
    case TKOListItemPurpose::None: break;
    }
    const TKOItemAppearanceProperties& edit = AppearanceProperties(TAppearanceType::ItemEdit);
    // The edit height counts only while edit mode is on and the edit appearance is active;
    // otherwise regular rows keep the default height.
    return m_editMode && edit.Active() ? edit.Height() : GetDefaultItemHeight();
}

void TKOCustomListView::UpdateHeightSums() {
    if (!m_heightSumsNeedUpdate) return;
    // Cleared before the work, so a nested call made while the limits are updated returns at once.
    m_heightSumsNeedUpdate = false;
    const int count = m_items->Count();
    // The rows start below a shown search box.
    const int start = SearchOffset();
    m_heightSums.clear();
    m_heightSums.reserve(size_t(count) + 1);
    // Entry i is the top of row i, measured from the top of the content without the side space.
    // With a search box 44 high and rows of 50 and 30, the entries are 44 and 94 and the content
    // ends at 124.
    m_heightSums.push_back(start);
    // The header of the section being walked, or -1 outside one. A footer changes neither this nor
    // its own HeaderRef.
    int header = -1;
    for (int i = 0; i < count; ++i) {
        if (i > 0) m_heightSums.push_back(m_heightSums.back() + GetItemHeight(i - 1));
        TKOListViewItem* row = m_items->GetItem(i);
        switch (row->Purpose()) {
        case TKOListItemPurpose::Header:
            header = i;
            row->HeaderRef = i;
            break;
        case TKOListItemPurpose::None:
            // A regular row without objects ends the section.
            if (RowHasObjects(row)) row->HeaderRef = header;
            else header = -1;
            break;
        case TKOListItemPurpose::Footer: break;
        }
    }
    // The sums hold row tops, so the bottom of the last row has to be added here.
    const int content = count > 0 ? m_heightSums[size_t(count) - 1] + GetItemHeight(count - 1) : start;
    if (content != m_maxKnownHeight) {
        m_maxKnownHeight = content;
        UpdateScrollingLimits();
    }
}

// Binary search for the row at content height y. Positions above the rows give the first row and
// positions below give the last; -1 means an empty list, so callers need to test for it.
int TKOCustomListView::FindItemAbsoluteAt(int y) {
    UpdateHeightSums();
    const int count = m_items->Count();
    if (count == 0) return -1;
    if (y <= 0) return 0;
    if (y >= m_heightSums[size_t(count) - 1]) return count - 1;
    int lo = 0, hi = count - 1, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const int sum = m_heightSums[size_t(mid)];
        if (sum == y) return mid;
        if (y > sum) lo = mid + 1;
        else hi = mid - 1;
    }
    // The search can end on the row that holds y or on the one after it. With tops 0, 50 and 80, y
    // = 60 ends at row 2, whose top 80 is past y, so row 1 is the answer.
    return mid > 0 && m_heightSums[size_t(mid)] >= y ? mid - 1 : mid;
}

RectF TKOCustomListView::GetItemRelativeRect(int index, const RectF& view, float indent) {
    UpdateHeightSums();
    const float side = float(m_sideSpace);
    const float left = view.left + side + indent;
    // With side space 5, a row top of 100 and a scroll position of 30, the row is drawn 75 below
    // the view's top. The index is not checked here; GetItemRect does that for its callers.
    const float top = view.top + side + float(m_heightSums[size_t(index)]) - m_scrollViewPos;
    RectF r(left, top, left + view.Width() - 2 * (side + indent), top + float(GetItemHeight(index)));
    if (!HasTouchTracking() && m_scrollBar && m_scrollBar->Visible()) r.right -= m_scrollBar->Width();
    return r;
}

RectF TKOCustomListView::GetItemRect(int index) {
    if (index < 0 || index >= m_items->Count()) return {};
    return GetItemRelativeRect(index, LocalRect(), 0);
}

// Moves as little as needed: a row cut off above goes to the top edge, one cut off below to the
// bottom edge, and a row fully in view stays put.
void TKOCustomListView::ScrollTo(int index) {
    if (index < 0 || index >= m_items->Count()) return;
    UpdateHeightSums();
    const RectF view = LocalRect();
    const RectF row = GetItemRect(index);
    const float offset = float(m_sideSpace + m_heightSums[size_t(index)]);
    if (row.top < view.top) {
        float target = offset;
        // On the tablet the row ends up below its section's pinned header.
        const TKOListViewItem* item = m_items->GetItem(index);
        if (HasTouchTracking() && item->HeaderRef != -1 && item->HeaderRef != index) target -= float(GetItemHeight(item->HeaderRef));
        SetScrollViewPos(target);
    } else if (row.bottom > view.bottom) {
        // With an offset of 500, a view 300 high and a row of 50, the position becomes 250, which
        // puts the row's bottom on the view's bottom.
        SetScrollViewPos(offset - (view.Height() - row.Height()));
    }
}

int TKOCustomListView::GetMaxScrollViewPos() {
    UpdateHeightSums();
    // Content of 1000 with side space 5 in a view 300 high can scroll to 710. Content that fits
    // gives 0.
    const int max = int(float(m_maxKnownHeight + 2 * m_sideSpace) - Height());
    return max < 1 ? 0 : max;
}

// The way in for moves started by code. It limits the position and passes it on to the physics and
// the bar, whereas AniCalcChange and ScrollBarChange use the internal setter because their
// position comes from there.
void TKOCustomListView::SetScrollViewPos(float position) {
    position = std::clamp(position, 0.f, float(GetMaxScrollViewPos()));
    SetScrollViewPosInternal(position);
    UpdateSearchEditPos();
    if (m_aniCalc) m_aniCalc->SetViewportPosition({0, m_scrollViewPos});
    if (!HasTouchTracking()) UpdateScrollBar();
}

void TKOCustomListView::SetScrollViewPosInternal(float position) {
    if (std::fabs(position - m_scrollViewPos) <= Epsilon) return;
    m_scrollViewPos = position;
    InvalidateList();
}

void TKOCustomListView::UpdateScrollingLimits() {
    if (m_aniCalc) m_aniCalc->SetTargets({0, 0}, {0, std::max(float(m_maxKnownHeight + 2 * m_sideSpace) - Height(), 0.f)});
    else if (!HasTouchTracking()) UpdateScrollBar();
}

bool TKOCustomListView::HasStretchyScrolling() const {
    return HasTouchTracking() && m_systemInformation->GetScrollingBehaviour().Contains(TScrollingBehaviour::BoundsAnimation);
}

bool TKOCustomListView::NeedsBoundsAnimation() const { return HasTouchTracking() && (m_pullToRefresh || HasStretchyScrolling()); }

void TKOCustomListView::AniCalcStart() {
    m_needShowScrollBar = true;
    m_scrollingActive = true;
}

void TKOCustomListView::AniCalcChange() {
    float p = m_aniCalc->ViewportPosition().y;
    const float max = float(GetMaxScrollViewPos());
    // The stretch is signed: with a maximum of 710, a position of 730 gives 20 and one of -15
    // gives -15. It is taken before the clamp below, which would erase it.
    SetScrollStretchStrength(p < 0 ? p : p > max ? p - max : 0);
    if (!HasStretchyScrolling()) p = std::clamp(p, 0.f, max);
    // The first real movement after AniCalcStart stops a running fade and shows the bar at full
    // strength; the flag keeps this from repeating on each change.
    if (std::fabs(p - m_scrollViewPos) > Epsilon && m_needShowScrollBar) {
        m_scrollBarFade.Stop();
        m_scrollBar->SetOpacity(1);
        m_needShowScrollBar = false;
    }
    if (m_scrollingActive) {
        SetScrollViewPosInternal(p);
        UpdateSearchEditPos();
        UpdateDeleteButtonLayout();
        UpdateScrollBar();
    }
}

void TKOCustomListView::AniCalcStop() {
    const bool wasActive = m_scrollingActive;
    m_scrollingActive = false;
    m_scrollBarFade.Start([this](float v) { m_scrollBar->SetOpacity(v); }, m_scrollBar->Opacity(), 0, 0.2f);
    // At rest on a device pixel.
    if (wasActive && m_scrollScale > Epsilon) SetScrollViewPos(std::round(m_scrollViewPos * m_scrollScale) / m_scrollScale);
}

void TKOCustomListView::UpdateScrollBar() {
    if (!m_scrollBar) return;
    const float h = Height();
    const float content = float(m_maxKnownHeight);
    float viewport = h;
    // Past an end the viewport size shrinks by the overshoot: in a view 300 high, a position of
    // -40 leaves 260.
    if (m_scrollViewPos < 0) viewport = h + m_scrollViewPos;
    else if (m_scrollViewPos > content - h) viewport = h - (m_scrollViewPos - (content - h));
    m_scrollBar->BeginUpdate();
    m_scrollBar->SetMax(content + 2 * float(m_sideSpace));
    m_scrollBar->SetSmallChange(SmallScrollStep());
    m_scrollBar->SetVisible(h < content);
    m_scrollBar->SetViewportSize(viewport);
    m_scrollBar->SetValue(m_scrollViewPos);
    m_scrollBar->EndUpdate();
}

void TKOCustomListView::ScrollBarChange() {
    SetScrollViewPosInternal(m_scrollBar->Value());
    UpdateSearchEditPos();
    UpdateDeleteButtonLayout();
}

void TKOCustomListView::SetSideSpace(int space) {
    space = std::max(0, space);
    if (space == m_sideSpace) return;
    m_sideSpace = space;
    InvalidateList();
}

// Needs at least one row, which KeyDown checks before it calls this.
std::pair<int, int> TKOCustomListView::VisibleRange() {
    UpdateHeightSums();
    const int count = m_items->Count();
    const int bottom = int(std::ceil(Height() + m_scrollViewPos));
    const int first = std::clamp(FindItemAbsoluteAt(int(m_scrollViewPos - float(m_sideSpace))), 0, count - 1);
    int last = count - 1;
    for (int i = first + 1; i <= count - 2; ++i)
        if (m_heightSums[size_t(i) + 1] > bottom) {
            last = i;
            break;
        }
    return {first, last};
}

bool TKOCustomListView::HasTouchTracking() const {
    return m_systemInformation && m_systemInformation->GetScrollingBehaviour().Contains(TScrollingBehaviour::TouchTracking);
}

RectF TKOCustomListView::GetFinalItemSpaces(bool forceIncludeScrollBar) {
    RectF spaces = m_itemSpaces.Rect();
    // The force flag lets a caller reserve the bar's width even while the bar is hidden.
    if (!HasTouchTracking() && m_scrollBar && (forceIncludeScrollBar || m_scrollBar->Visible())) spaces.right += m_scrollBar->Width();
    return spaces;
}

}  // namespace listview
