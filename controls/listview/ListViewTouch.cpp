// The list view's input: touches and mouse presses on rows, held taps, swipes to the
// delete button, the wheel and the keys, and hit testing.

#include "controls/listview/ListView.h"

#include "controls/listview/ListItemControls.h"
#include "controls/listview/ScrollBar.h"

#include <algorithm>
#include <cmath>

namespace listview {

// --- input

namespace {
// A vertical movement beyond this many points turns a touch into a drag.
constexpr float DragThreshold = 10;
// A sideways movement beyond this many points opens a row's delete button (touch).
constexpr float SwipeThreshold = 40;
// A touch held this long selects its row.
constexpr double HeldTapSeconds = 0.25;
}  // namespace

TKOListItemObject* TKOCustomListView::FindObjectAt(int index, PointF point) {
    if (index < 0 || index >= m_items->Count()) return nullptr;
    TKOListViewItem* row = m_items->GetItem(index);
    // Hit testing needs the row's objects, so they are created before the search. The edges belong
    // to an object, and where two overlap the first in order wins.
    row->CreateObjects();
    for (int i = 0; i < row->Count(); ++i) {
        TKOListItemObject* o = row->Objects().GetObject(i);
        const RectF& r = o->LocalRect;
        if (point.y >= r.top && point.y <= r.bottom && point.x >= r.left && point.x <= r.right) return o;
    }
    return nullptr;
}

// Returns true when the tap was used up by closing a delete state, and MouseDown then does nothing
// more with it. Lists without touch tracking skip this.
bool TKOCustomListView::CancelDeleteOnTap() {
    if (!HasTouchTracking()) return false;
    // Outside edit mode an open delete button is closed, the selection is dropped and pending
    // touch state is cleared, so the same tap cannot also select a row.
    if (!m_editMode && m_deleteButtonIndex != -1) {
        SetDeleteButtonIndex(-1);
        SetItemIndexInternal(-1, false, false);
        m_dragListMode = TInternalDragMode::None;
        m_mouseClicked = false;
        m_tapSelectItemIndex = -1;
        return true;
    }
    // The second case is a checked row whose glyph button is of the delete type. It is left alone
    // while the list scrolls.
    const int first = m_items->FirstChecked(true);
    if (first != -1 && !m_scrollingActive) {
        const TKOListItemGlyphButton* glyph = m_items->GetItem(first)->Objects().GlyphButton();
        if (glyph && glyph->ButtonType() == TKOGlyphButtonType::Delete) {
            m_items->CheckAll(false);
            SetDeleteButtonIndex(-1);
            return true;
        }
    }
    return false;
}

void TKOCustomListView::MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::StyledControl::MouseDown(button, shift, x, y);
    m_dragListMode = TInternalDragMode::None;
    const std::shared_ptr<bool> alive = m_alive;
    // A touch on a gliding list stops it under the finger, and does nothing else.
    const bool wasScrolling = m_scrollingActive;
    if (m_aniCalc && m_scrollingActive && m_aniCalc->Animation()) {
        m_aniCalc->SetAveraging((shift & ui::ssTouch) != 0);
        m_aniCalc->MouseUp(x, y);
        m_aniCalc->SetAnimation(false);
    }
    if (m_transitionType != TTransitionType::None) return;
    if (CancelDeleteOnTap() || button != ui::MouseButton::Left) return;
    if (!*alive) return;

    m_mouseClicked = true;
    // The event index is the row whose object took the press, and the click index is the row with
    // a control under the touch. While both are -1, the press belongs to the list itself and may
    // become a drag or a swipe.
    m_mouseClickIndex = m_mouseEventIndex = m_mouseSetItemIndex = -1;
    const PointF point(x, y);
    if (HasTouchTracking()) {
        m_scrollAnimator.Stop();
        // Remembers how far a tap near the top edge would have to scroll; MouseUp uses it.
        // Position 240.4 gives 240, and 0 means that no such scroll is due.
        m_autoTapDistance = !wasScrolling && m_autoTapScroll && y - LocalRect().top < float(m_autoTapTreshold) ? int(std::round(m_scrollViewPos)) : 0;
    }
    if (wasScrolling) {
        // Tells MouseUp that this touch just stopped a glide, so its release does not click a row.
        m_scrollingMouseTouch = true;
    } else {
        // Turns the point into a content height: at scroll position 100 with side space 5, a press
        // 30 below the top looks up 125.
        const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
        TKOListViewItem* row = index >= 0 ? m_items->GetItem(index) : nullptr;
        if (row && row->Objects().Count() > 0) {
            // Three outcomes: an object in the row takes the press, a list without touch tracking
            // selects at once, or a touch list waits to see whether a tap, a hold or a drag
            // follows.
            if (row->MouseDown(button, shift, point)) {
                // The row's handler may have freed the list, so this test comes before any member
                // is used.
                if (!*alive) return;
                m_mouseEventIndex = index;
                m_clickEventMousePos = point - GetItemRelativeRect(index, LocalRect(), 0).TopLeft();
                if (m_allowSelection) SetNewItemIndex(index);
            } else if (!HasTouchTracking()) {
                // Selection on press: a row whose glyph clicks on selection counts as new.
                if (row->HasClickOnSelectItems()) m_itemIndex = -1;
                SetNewItemIndex(index);
                m_mouseClickIndex = -1;
            } else {
                if (row->ObjectAtPoint(LocalToAbsolute(point))) {
                    m_mouseClickIndex = index;
                    if (m_allowSelection) SetNewItemIndex(index);
                }
                if (!*alive) return;
                const TKOListItemGlyphButton* glyph = row->Objects().GlyphButton();
                const bool checkRow = m_editMode && glyph && glyph->ButtonType() == TKOGlyphButtonType::Checkbox;
                // The hold is armed when no control lies under the finger, or when the row shows a
                // check box in edit mode, and never while a delete button is open.
                if ((m_mouseClickIndex == -1 || checkRow) && m_deleteButtonIndex == -1) {
                    // Held for a quarter of a second, the touch selects its row.
                    m_tapSelectItemIndex = index;
                    m_tapSelectNewIndexApplied = -1;
                    m_tapSelectStartTime = m_timerService->GetTick();
                    m_clickEventMousePos = point - GetItemRelativeRect(index, LocalRect(), 0).TopLeft();
                    m_clickEventControl = FindObjectAt(index, point);
                    UpdateRecurrentTimer();
                }
            }
            if (!*alive) return;
        }
    }
    // A press that no object or control took is passed to the physics, and the starting points are
    // kept for MouseMove to measure against.
    if (m_mouseClickIndex == -1 && m_mouseEventIndex == -1) {
        if (m_aniCalc) {
            m_aniCalc->SetAveraging((shift & ui::ssTouch) != 0);
            m_aniCalc->MouseDown(x, y);
        }
        m_mouseDownAt = point;
        m_mouseClickPrev = point;
        m_mouseClickDelta = {};
        m_mousePrevScrollPos = m_scrollViewPos;
    }
}

void TKOCustomListView::MouseMove(ui::ShiftState shift, float x, float y) {
    ui::StyledControl::MouseMove(shift, x, y);
    if (m_transitionType != TTransitionType::None) return;
    if (!AbsoluteEnabled()) {
        // A list disabled in the middle of a touch forgets the press, so the release does not
        // click.
        m_mouseClicked = false;
        m_tapSelectNewIndexApplied = -1;
        m_dragListMode = TInternalDragMode::None;
        return;
    }
    const PointF point(x, y);
    if (m_mouseClicked && m_mouseEventIndex >= 0 && m_mouseEventIndex < m_items->Count()) {
        // The pressed object follows the finger (its pressed look shows while over it).
        m_items->GetItem(m_mouseEventIndex)->MouseMove(shift, point);
        return;
    }
    if (m_mouseClicked && m_mouseClickIndex == -1 && m_mouseEventIndex == -1) {
        // Small steps add up: vertical moves of 4, 4 and 3 make 11 and pass the threshold of 10.
        m_mouseClickDelta = m_mouseClickDelta + (point - m_mouseClickPrev);
        m_mouseClickPrev = point;
        if (m_dragListMode == TInternalDragMode::None) {
            // The mode is chosen once per touch. A swipe has to reach 40 sideways before the
            // vertical movement passes 10, since after that the touch is already a drag.
            if (HasTouchTracking() && std::fabs(m_mouseClickDelta.x) > SwipeThreshold && m_canSwipeDelete &&
                m_tapSelectNewIndexApplied == -1) {
                m_dragListMode = TInternalDragMode::Swype;
            } else if (std::fabs(m_mouseClickDelta.y) > DragThreshold) {
                m_dragListMode = TInternalDragMode::Drag;
                // A drag cancels a hold that has not yet selected its row.
                m_tapSelectItemIndex = -1;
                if (m_aniCalc) {
                    m_aniCalc->SetAveraging((shift & ui::ssTouch) != 0);
                    m_aniCalc->SetAnimation(true);
                    m_aniCalc->MouseDown(x, y);
                }
            }
        }
    }
    if (m_tapSelectNewIndexApplied != -1 && m_dragListMode == TInternalDragMode::Drag) {
        // A drag after a held tap takes its selection back.
        if (m_editMode && m_tapSelectNewIndexApplied < m_items->Count()) {
            TKOListViewItem* row = m_items->GetItem(m_tapSelectNewIndexApplied);
            row->SetChecked(!row->Checked());
        }
        // Cleared so that MouseUp does not report a change for the tap just taken back.
        m_tapSelectNewIndexApplied = -1;
        SetItemIndexInternal(-1, false, false);
    }
    if (!m_editMode && m_dragListMode == TInternalDragMode::Swype && !m_scrollingMouseTouch && m_deleteButtonIndex == -1 &&
        HasTouchTracking()) {
        const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
        // Headers and footers get no delete button. The swipe then stays active and may still
        // reach a regular row.
        if (index >= 0 && m_items->GetItem(index)->Purpose() == TKOListItemPurpose::None) {
            SetDeleteButtonIndex(index);
            SetItemIndexInternal(index, false, false);
            m_tapSelectItemIndex = -1;
            m_dragListMode = TInternalDragMode::None;
            // The touch ends here as far as the list is concerned; MouseUp also returns early
            // while the delete button is open.
            m_mouseClicked = false;
            if (m_aniCalc && m_scrollingActive && m_aniCalc->Animation()) {
                m_aniCalc->MouseUp(x, y);
                m_aniCalc->SetAnimation(false);
            }
            return;
        }
    }
    // The physics get movements only in drag mode, so a slight tremble below the threshold does
    // not scroll the list.
    if (m_aniCalc && m_aniCalc->Down() && m_dragListMode == TInternalDragMode::Drag) m_aniCalc->MouseMove(x, y);
}

void TKOCustomListView::MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::StyledControl::MouseUp(button, shift, x, y);
    // The release that ends a swipe arrives with the delete button open and must not count as a
    // tap on the row.
    if (!m_editMode && m_deleteButtonIndex != -1) return;
    const std::shared_ptr<bool> alive = m_alive;
    auto endTouch = [this] {
        m_mouseClicked = false;
        m_tapSelectNewIndexApplied = -1;
        m_dragListMode = TInternalDragMode::None;
    };
    // ProcessTapSelect has already selected or checked the row, so the release just reports the
    // change. Ending the touch also clears the pressed flag, which skips the click handling below.
    if (m_tapSelectNewIndexApplied != -1) {
        endTouch();
        if (m_aniCalc) m_aniCalc->MouseUp(m_mouseDownAt.x, m_mouseDownAt.y);
        DoChange();
        if (!*alive) return;
        InvalidateList();
    }
    if (!AbsoluteEnabled()) {
        endTouch();
        m_tapSelectItemIndex = -1;
        if (m_aniCalc) m_aniCalc->MouseUp(x, y);
        return;
    }
    // The physics let go (they glide on when the finger was moving).
    if (m_aniCalc && m_aniCalc->Down()) m_aniCalc->MouseUp(x, y);
    if (m_mouseClicked) {
        // Released before the hold was due, so this is an ordinary tap and the pending selection
        // is dropped.
        m_tapSelectItemIndex = -1;
        const PointF point(x, y);
        if (m_scrollingMouseTouch) {
            m_scrollingMouseTouch = false;
        } else if (m_mouseEventIndex == -1) {
            if (m_autoTapDistance >= 1) {
                // A tap at the very top scrolls there.
                const float seconds = std::min(float(m_autoTapDistance) / 8, 1.f);
                m_scrollAnimator.Start([this](float v) { SetScrollViewPos(v); }, m_scrollViewPos, 0, seconds, ui::AnimationType::Out,
                                       ui::Interpolation::Sinusoidal);
                m_autoTapDistance = 0;
            } else if (m_mouseClickIndex != -1) {
                // The touch was on a control within the row, so the row itself gets no click.
                m_mouseClickIndex = -1;
            } else if (m_dragListMode == TInternalDragMode::None) {
                const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
                TKOListViewItem* row = index >= 0 ? m_items->GetItem(index) : nullptr;
                if (row && row->Purpose() == TKOListItemPurpose::None && row->Objects().Count() > 0) {
                    if (m_editMode || m_allowSelection) {
                        if (HasTouchTracking() && row->HasClickOnSelectItems()) m_itemIndex = -1;
                        SetNewItemIndexOnClick(index);
                        if (!*alive) return;
                    }
                    m_clickEventItemIndex = index;
                    m_clickEventMousePos = point - GetItemRelativeRect(index, LocalRect(), 0).TopLeft();
                    m_clickEventControl = FindObjectAt(index, point);
                    // The click handler runs on a later timer tick, after this method has finished
                    // with the touch. The details are stored in the members beforehand because the
                    // entry does not carry them.
                    AddDelayedIncident(TDelayedIncident::ClickEvent, true, 0, 0);
                }
            }
        } else {
            const int index = m_mouseEventIndex;
            // Cleared before the call, since the handler may free the list. The row may also have
            // been removed since the press, hence the check against the count.
            m_mouseEventIndex = -1;
            if (index < m_items->Count()) m_items->GetItem(index)->MouseUp(button, shift, point);
            if (!*alive) return;
        }
    }
    endTouch();
}

void TKOCustomListView::SetNewItemIndexOnClick(int index) {
    // A row already set during this touch is not selected and reported a second time.
    if (m_mouseSetItemIndex == index) return;
    const std::shared_ptr<bool> alive = m_alive;
    SetItemIndexInternal(index, false, false);
    // Each step can run handlers, so the flag is tested before the next one uses the list.
    if (!*alive) return;
    DoItemClick(index >= 0 && index < m_items->Count() ? m_items->GetItem(index) : nullptr);
    if (!*alive) return;
    DoChange();
    InvalidateList();
}

void TKOCustomListView::SetTapSelectIndex(int index) {
    // Recorded before the selection, so that SetNewItemIndexOnClick recognises this row as already
    // handled.
    m_mouseSetItemIndex = index;
    SetItemIndex(index);
    DoItemClick(Selected());
}

void TKOCustomListView::ProcessTapSelect() {
    // Called on timer ticks while a touch is held. A touch begun at 10.0 selects on the first tick
    // from 10.25 on.
    if (m_tapSelectItemIndex == -1 || m_timerService->GetTick() - m_tapSelectStartTime < HeldTapSeconds) return;
    const int index = m_tapSelectItemIndex;
    // Cleared first, so one hold applies once; the row may be gone by now, which the next line
    // checks.
    m_tapSelectItemIndex = -1;
    if (index >= m_items->Count()) return;
    TKOListViewItem* row = m_items->GetItem(index);
    if (m_allowSelection) {
        if (row->HasClickOnSelectItems()) m_itemIndex = -1;
        const std::shared_ptr<bool> alive = m_alive;
        SetTapSelectIndex(index);
        if (!*alive) return;
        // MouseMove uses this index to undo the selection if a drag follows, and MouseUp uses it
        // to report the change.
        m_tapSelectNewIndexApplied = index;
        m_clickEventItemIndex = index;
        AddDelayedIncident(TDelayedIncident::ClickEvent, true, 0, 0);
    } else if (m_editMode) {
        row->SetChecked(!row->Checked());
        m_tapSelectNewIndexApplied = index;
    }
}

void TKOCustomListView::MouseWheel(ui::ShiftState shift, int wheelDelta, bool& handled) {
    ui::StyledControl::MouseWheel(shift, wheelDelta, handled);
    if (handled || m_disableMouseWheel || (shift & ui::ssHorizontal)) return;
    // Half a default row a notch. The scroll bar's small change says the same once it
    // has been updated, which a list with touch tracking does only while it is dragged,
    // so the step is not read from it.
    const float step = m_scrollBar ? SmallScrollStep() : Height() / 5;
    // A positive turn of one full notch moves one step towards the top. Without a scroll bar, a
    // view 500 high moves by 100. SetScrollViewPos keeps the result within the limits.
    SetScrollViewPos(m_scrollViewPos + step * (float(wheelDelta) / -float(ui::WheelDeltaPerNotch)));
    // Set even at an end of the list, where the position no longer changes.
    handled = true;
}

void TKOCustomListView::KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) {
    ui::StyledControl::KeyDown(key, keyChar, shift);
    const int count = m_items->Count();
    if (count == 0) return;
    int candidate = m_itemIndex;
    // Control characters and the space, codes up to 32, are not taken as letters.
    if (keyChar.unicode() > 32) {
        // A letter picks the first row that begins with it; it moves with a key below.
        for (int i = 0; i < count; ++i)
            if (m_items->GetItem(i)->Text().startsWith(keyChar, Qt::CaseInsensitive)) {
                candidate = i;
                break;
            }
        keyChar = QChar();
    } else if (keyChar == QLatin1Char(' ')) {
        key = ui::vk::Space;
        keyChar = QChar();
    }
    auto regular = [this](int i) { return m_items->GetItem(i)->Purpose() == TKOListItemPurpose::None; };
    // From `from` in steps of `step` to the first regular row; `from` when there is none.
    auto next = [&](int from, int step) {
        for (int i = from; i >= 0 && i < count; i += step)
            if (regular(i)) return i;
        return std::clamp(from, 0, count - 1);
    };
    switch (key) {
    case ui::vk::Space:
        if (!HasTouchTracking())
            if (TKOListViewItem* row = Selected()) row->MouseSelect();
        break;
    case ui::vk::Prior:
    case ui::vk::Next: {
        const auto [first, last] = VisibleRange();
        const int page = std::max(last - first + 1, 1);
        // With rows 20 to 29 in view the page is 10. Page up aims at row 10 and searches forwards
        // from there; page down aims at row 39, or the last row, and searches backwards.
        candidate = key == ui::vk::Prior ? next(std::max(first - page, 0), 1) : next(std::min(last + page, count - 1), -1);
        break;
    }
    case ui::vk::End: candidate = next(count - 1, -1); break;
    case ui::vk::Home: candidate = next(0, 1); break;
    case ui::vk::Left:
    // Going up from row 5 with a header at row 4 selects row 3.
    case ui::vk::Up: candidate = next(std::max(candidate - 1, 0), -1); break;
    case ui::vk::Right:
    // With nothing selected the index is -1, so this starts at row 0.
    case ui::vk::Down: candidate = next(std::min(candidate + 1, count - 1), 1); break;
    // Other keys leave here with the key code untouched.
    default: return;
    }
    if (candidate != m_itemIndex) {
        const int before = m_itemIndex;
        SetItemIndexInternal(candidate, true, false);
        // The setter may leave the index as it was, so the change is reported only when the index
        // really moved.
        if (m_itemIndex != before) DoChange();
    }
    // Marks the key as used, even when the selection stayed where it was.
    key = 0;
}

ui::Control* TKOCustomListView::ObjectAtPoint(PointF absolute) {
    // During a press the rows' controls are not looked up and the base class answers instead.
    // Otherwise a control in the row under the point comes first.
    if (!m_mouseClicked && ParentedVisible() && AbsoluteEnabled()) {
        const PointF local = AbsoluteToLocal(absolute);
        if (LocalRect().Contains(local)) {
            const int index = FindItemAbsoluteAt(int(m_scrollViewPos + local.y - float(m_sideSpace)));
            if (index >= 0) {
                TKOListViewItem* row = m_items->GetItem(index);
                if (row->Objects().Count() > 0)
                    if (ui::Control* control = row->ObjectAtPoint(absolute)) return control;
            }
        }
    }
    return ui::StyledControl::ObjectAtPoint(absolute);
}

}  // namespace listview
