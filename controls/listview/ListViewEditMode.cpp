// The list view's edit mode and delete button, their transitions, and the selection
// look of checked and fading rows.

#include "controls/listview/ListView.h"

#include "controls/listview/ListItemControls.h"
#include "controls/listview/internal/ListViewShared.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Shapes.h"

#include <algorithm>
#include <cmath>

namespace listview {

using detail::Epsilon;
using detail::TFlagScope;
using detail::IsNullAppearance;

// --- edit mode and the delete button

void TKOCustomListView::SetEditMode(bool on) {
    // Setting the value it already has leaves checks, selection and delete button alone and raises
    // no events.
    if (on == m_editMode) return;
    // This local shared_ptr keeps the flag readable even if a handler destroys the list. Once it
    // reads false, no member may be touched.
    const std::shared_ptr<bool> alive = m_alive;
    // Checks, delete button and selection are cleared before the handler is asked, so they are
    // gone even when it refuses the change.
    m_items->CheckAll(false);
    if (m_deleteButtonIndex != -1) {
        SetDeleteButtonIndex(-1);
        // Ends the hide that SetDeleteButtonIndex has just begun, because edit and delete
        // transitions share m_transitionType and m_transitionStartTime.
        DeleteModeTransitionEnd();
    }
    SetItemIndex(-1);
    bool handled = false;
    DoEditModeChanging(handled);
    if (!*alive) return;
    if (!handled) {
        m_editMode = on;
        if (m_searchEdit) m_searchEdit->SetEnabled(!on);
        if (m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::EditMode)) {
            BeginUpdate();
            // Entering builds the edit objects before the animation, so there is something to
            // show. Leaving keeps them until EditModeTransitionEnd rebuilds the rows.
            if (on) ResetEditModeObjects();
            EndUpdate();
            EditModeTransitionBegin();
        } else {
            BeginUpdate();
            m_editModeTransitionAlpha = on ? 1 : 0;
            ResetObjects({TKOListItemPurpose::None});
            EndUpdate();
            InvalidateList();
        }
    }
    // Also after a refusal: the handler reads EditMode to see the outcome.
    DoEditModeChange();
}

// Rebuilds the ordinary rows in place with the objects of the edit appearance; without a usable
// edit appearance the rows stay as they are.
void TKOCustomListView::ResetEditModeObjects() {
    TKOItemAppearanceProperties& edit = AppearanceProperties(TAppearanceType::ItemEdit);
    TKOItemAppearanceObjects* objects = edit.Active() ? edit.Objects() : nullptr;
    if (!objects || IsNullAppearance(objects)) return;
    for (int i = 0; i < m_items->Count(); ++i) {
        TKOListViewItem* row = m_items->GetItem(i);
        // Headers and footers are skipped. The flag is tested for each row, so a nested call from
        // a handler does not rebuild rows while one is in progress.
        if (row->Purpose() != TKOListItemPurpose::None || m_resettingObjects) continue;
        TFlagScope resetting(m_resettingObjects);
        // Cleared for the length of the rebuild; IsItemSelected does not report a row without
        // objects as selected or checked.
        row->m_flags.Exclude(TKOListViewItem::TFlag::HasObjects);
        bool handled = false;
        if (OnUpdatingObjects) OnUpdatingObjects(this, row, handled);
        // A handler that sets handled replaces only this default step; pending data and
        // OnUpdateObjects still follow.
        if (!handled) objects->ResetEditModeObjects(row);
        row->SetHasObjects();
        row->DeliverPendingData();
        if (OnUpdateObjects) OnUpdateObjects(this, row);
    }
    MarkHeightsChanged();
}

void TKOCustomListView::EditModeTransitionBegin() {
    // SetEditMode has already cleared the checks, so this catches those set since. It must precede
    // the assignments below, because SetDeleteButtonIndex can write its own transition type and
    // start time.
    if (m_items->AnyChecked(true)) {
        m_items->CheckAll(false);
        SetDeleteButtonIndex(-1);
    }
    m_transitionType = TTransitionType::EditMode;
    m_transitionStartTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
}

void TKOCustomListView::EditModeTransitionEnd() {
    // Cleared before UpdateRecurrentTimer, so that the timer is judged with no mode transition
    // running.
    m_transitionType = TTransitionType::None;
    UpdateRecurrentTimer();
    BeginUpdate();
    ResetObjects({TKOListItemPurpose::None});
    SetItemIndex(-1);
    EndUpdate();
    // Puts the alpha at its exact end value, whatever the last timer step computed.
    m_editModeTransitionAlpha = m_editMode ? 1 : 0;
    InvalidateList();
}

void TKOCustomListView::SetDeleteButtonIndex(int index) {
    if (index == m_deleteButtonIndex) return;
    // A running show or hide is finished first, so that its end state is applied to the old
    // indices and not to the new ones.
    if (m_transitionType == TTransitionType::DeleteMode) DeleteModeTransitionEnd();
    // Remembers the row the button is leaving. Going from row 4 to -1, layout and cutoff go on
    // using row 4 until DeleteModeTransitionEnd resets this to -1.
    m_prevDeleteButtonIndex = m_deleteButtonIndex;
    m_deleteButtonIndex = index;
    DeleteModeTransitionBegin();
    const bool noButton = index == -1 && !m_editMode;
    if (m_searchEdit) m_searchEdit->SetEnabled(noButton && !m_editMode);
    // Raised last, when the indices and the transition already describe the new state.
    if (OnDeleteChangeVisible) OnDeleteChangeVisible(this, noButton);
}

void TKOCustomListView::DeleteModeTransitionBegin() {
    m_transitionType = TTransitionType::DeleteMode;
    m_transitionStartTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
    // The layout and its button are created on first use, then kept and only shown or hidden.
    if (!m_deleteLayout) {
        m_deleteLayout = new ui::Layout(nullptr);
        m_deleteLayout->SetLocked(true);
        m_deleteLayout->SetWidth(DeleteButtonWidth);
        m_deleteLayout->SetClipChildren(true);
        m_deleteLayout->SetParent(this);
        m_deleteButton = new ui::SpeedButton(nullptr);
        m_deleteButton->SetLocked(true);
        // The button keeps its full width at the right of a layout that clips its children, so a
        // narrower layout shows only part of it.
        m_deleteButton->SetAlign(ui::AlignLayout::MostRight);
        m_deleteButton->SetWidth(DeleteButtonWidth);
        m_deleteButton->SetStyleLookup(QStringLiteral("listitemdeletebutton"));
        m_deleteButton->SetText(m_deleteButtonText);
        m_deleteButton->OnClick = [this](rtl::TObject*) { DeleteButtonClicked(); };
        m_deleteButton->SetParent(m_deleteLayout);
    }
    m_deleteLayout->SetVisible(true);
    UpdateDeleteButtonLayout();
}

// Places the button over its row from the current alpha; it does nothing before the button exists
// or when the row index is out of range.
void TKOCustomListView::UpdateDeleteButtonLayout() {
    if (m_items->Count() == 0 || !m_deleteLayout) return;
    const int row = m_deleteButtonIndex != -1 ? m_deleteButtonIndex : m_prevDeleteButtonIndex;
    if (row < 0 || row >= m_items->Count()) return;
    float width;
    if (m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::DeleteButtonSlide)) {
        // The clipped button slides in from the right edge.
        width = DeleteButtonWidth * m_deleteModeTransitionAlpha;
        m_deleteButton->SetOpacity(1);
    } else {
        width = m_deleteModeTransitionAlpha > 0 ? DeleteButtonWidth : 0;
        // Without the slide the button has its full width as soon as alpha is above 0, and opacity
        // carries the change: alpha 0 gives 0.5, alpha 0.5 gives 0.75, alpha 1 gives 1.
        m_deleteButton->SetOpacity(0.5f + m_deleteModeTransitionAlpha / 2);
    }
    const float height = m_deleteButtonIndex != -1 ? float(GetItemHeight(m_deleteButtonIndex)) : 0;
    const RectF r = GetItemRelativeRect(row, LocalRect(), 0);
    // Centres the button on the row. With top 100, bottom 160 and height 40, y is (260 - 40) / 2 =
    // 110.
    m_deleteLayout->SetBounds(Width() - width, (r.top + r.bottom - height) / 2, width, height);
}

QString TKOCustomListView::DeleteButtonText() const { return m_deleteButton ? m_deleteButton->GetText() : m_deleteButtonText; }

void TKOCustomListView::SetDeleteButtonText(const QString& text) {
    m_deleteButtonText = text;
    if (m_deleteButton) m_deleteButton->SetText(text);
}

// Applies the final state at once. Besides the timer path, callers use it straight after
// SetDeleteButtonIndex to skip the animation.
void TKOCustomListView::DeleteModeTransitionEnd() {
    m_transitionType = TTransitionType::None;
    UpdateRecurrentTimer();
    if (m_deleteButton) m_deleteButton->SetVisible(m_items->Count() > 0);
    InvalidateList();
    if (m_deleteButtonIndex != -1) {
        m_deleteModeTransitionAlpha = 1;
    } else {
        m_prevDeleteButtonIndex = -1;
        m_deleteModeTransitionAlpha = 0;
        // Hidden rather than freed: the end may come from the button's own click.
        if (m_deleteLayout) m_deleteLayout->SetVisible(false);
    }
    UpdateDeleteButtonLayout();
}

void TKOCustomListView::DeleteButtonClicked() {
    // Copied because the member is reset to -1 further down, while the index is still needed.
    const int index = m_deleteButtonIndex;
    if (index < 0 || index >= m_items->Count()) return;
    const std::shared_ptr<bool> alive = m_alive;
    bool canDelete = true;
    // The handler can veto by clearing canDelete, and may also destroy the list, hence the check
    // of both afterwards.
    if (OnDeletingItem) OnDeletingItem(this, index, canDelete);
    if (!*alive || !canDelete) return;
    // Rows from the deleted one on move up, so a selection there would point at another row.
    // Deleting row 3 clears a selection at 5 but keeps one at 2.
    if (m_itemIndex != -1 && m_itemIndex >= index) SetItemIndex(-1);
    m_items->Delete(index);
    // A section left without rows goes: its footer, then its header.
    const int p = index - 1;
    // After the deletion p + 1 is whatever followed the row. With header 4, single row 5 and
    // footer 6, deleting 5 moves the footer to 5; it goes first, so that p still names the header.
    if (p >= 0 && p < m_items->Count() && m_items->GetItem(p)->Purpose() == TKOListItemPurpose::Header &&
        (p == m_items->Count() - 1 || m_items->GetItem(p + 1)->Purpose() != TKOListItemPurpose::None)) {
        if (p + 1 < m_items->Count() && m_items->GetItem(p + 1)->Purpose() == TKOListItemPurpose::Footer) m_items->Delete(p + 1);
        m_items->Delete(p);
    }
    // The handler gets the index from before the deletion, which may now belong to a different row
    // or lie past the end.
    if (OnDeleteItem) OnDeleteItem(this, index);
    if (!*alive) return;
    m_selectionAlphas.erase(index);
    SetDeleteButtonIndex(-1);
    DeleteModeTransitionEnd();
}

void TKOCustomListView::ProcessTransition() {
    const double elapsed = std::fabs(m_timerService->GetTick() - m_transitionStartTime);
    if (m_transitionType == TTransitionType::EditMode) {
        const float t = float(elapsed / EditModeTransitionSeconds);
        // Alpha follows elapsed time, not the number of ticks: at t = 0.3 it is 0.3 when entering
        // and 0.7 when leaving. The clamps make it reach exactly 1 or 0, which the end test below
        // relies on.
        m_editModeTransitionAlpha = m_editMode ? std::min(t, 1.f) : std::max(1 - t, 0.f);
        InvalidateList();
        if ((m_editMode && m_editModeTransitionAlpha >= 1) || (!m_editMode && m_editModeTransitionAlpha <= 0)) EditModeTransitionEnd();
    } else if (m_transitionType == TTransitionType::DeleteMode) {
        const float t = float(elapsed / DeleteModeTransitionSeconds);
        const bool showing = m_deleteButtonIndex != -1;
        m_deleteModeTransitionAlpha = showing ? std::min(t, 1.f) : std::max(1 - t, 0.f);
        InvalidateList();
        if ((showing && m_deleteModeTransitionAlpha >= 1) || (!showing && m_deleteModeTransitionAlpha <= 0)) DeleteModeTransitionEnd();
        UpdateDeleteButtonLayout();
    }
}

// --- IKOListViewController

bool TKOCustomListView::IsDeleteModeAllowed() const {
    return m_listingService && m_listingService->GetEditModeFeatures().Contains(TEditModeFeature::Delete);
}

void TKOCustomListView::SetDeleteButtonItem(TKOListItem* item, bool show) {
    auto* row = dynamic_cast<TKOListViewItem*>(item);
    if (!row) return;
    // Hiding does not compare rows, so the button goes whichever row it is on.
    SetDeleteButtonIndex(show ? row->Index() : -1);
}

float TKOCustomListView::GetItemEditOffset(TKOListItem* item) {
    auto* row = dynamic_cast<TKOListViewItem*>(item);
    if (!row) return 0;
    const TKOListItemGlyphButton* glyph = row->Objects().GlyphButton();
    return glyph ? glyph->Width() : 0;
}

float TKOCustomListView::GetItemDeleteCutoff(TKOListItem* item) {
    auto* row = dynamic_cast<TKOListViewItem*>(item);
    if (!row || !m_deleteLayout) return 0;
    const int index = row->Index();
    // The cutoff is the left edge of the button's layout, for the row showing the button and the
    // one losing it. Index -1 is excluded because both fields use -1 for no row.
    return index != -1 && (index == m_deleteButtonIndex || index == m_prevDeleteButtonIndex) ? m_deleteLayout->Position().x : 0;
}

float TKOCustomListView::GetItemSelectionAlpha(TKOListItem* item) {
    auto* row = dynamic_cast<TKOListViewItem*>(item);
    if (!row) return 0;
    // Scales to a fraction of the maximum; a row with no fade entry yields 1.
    return std::min(GetItemSelectionAlpha(row->Index()) / GetMaxSelectionAlpha(), 1.f);
}

float TKOCustomListView::GetItemSelectionAlpha(int index) const {
    auto it = m_selectionAlphas.find(index);
    return it != m_selectionAlphas.end() ? it->second.Alpha : GetMaxSelectionAlpha();
}

bool TKOCustomListView::ShowsCheckSelection() {
    if (!m_editMode) return false;
    const QString& name = AppearanceProperties(TAppearanceType::ItemEdit).Name();
    static const QStringList checkNames = {
        QStringLiteral("ListItemShowCheck"),          QStringLiteral("ListItemRightDetailShowCheck"),
        QStringLiteral("ImageListItemShowCheck"),     QStringLiteral("ImageListItemRightButtonShowCheck"),
        QStringLiteral("ImageListItemBottomDetailShowCheck"), QStringLiteral("ImageListItemBottomDetailRightButtonShowCheck")};
    static const QStringList deleteNames = {QStringLiteral("ListItemRightDetailDelete"), QStringLiteral("ImageListItemDelete"),
                                            QStringLiteral("ImageListItemRightButtonDelete")};
    // Delete appearances count as check appearances when the listing service does not allow delete
    // mode.
    return checkNames.contains(name) || (!IsDeleteModeAllowed() && deleteNames.contains(name));
}

bool TKOCustomListView::IsItemSelected(int index, bool includeChecked, bool includeFading) {
    if (index < 0 || index >= m_items->Count()) return false;
    TKOListViewItem* row = m_items->GetItem(index);
    // The plain selection is hidden in edit mode and while a delete button is up.
    if (index == m_itemIndex && m_showSelection && row->HasObjects() && row->Purpose() == TKOListItemPurpose::None &&
        !m_editMode && m_deleteButtonIndex == -1)
        return true;
    if (includeChecked && row->HasObjects() && ShowsCheckSelection() && row->Checked()) return true;
    if (includeFading) {
        auto it = m_selectionAlphas.find(index);
        if (it != m_selectionAlphas.end()) return it->second.Alpha > Epsilon;
    }
    return false;
}

// --- selection fades

void TKOCustomListView::StartSelectionCrossfade(int index, bool fadeIn) {
    if (index < 0 || index >= m_items->Count()) return;
    if (m_items->GetItem(index)->Purpose() != TKOListItemPurpose::None) return;
    TItemSelectionAlpha entry;
    entry.StartTime = m_timerService->GetTick();
    entry.Alpha = entry.StartAlpha = fadeIn ? 0.f : GetMaxSelectionAlpha();
    auto it = m_selectionAlphas.find(index);
    // A running fade reverses from where it is.
    if (it != m_selectionAlphas.end()) entry.Alpha = entry.StartAlpha = it->second.Alpha;
    // The start time is new even on a reversal, so the remaining distance takes the full fade
    // duration.
    m_selectionAlphas[index] = entry;
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessSelectionFades() {
    const double now = m_timerService->GetTick();
    bool changed = false;
    for (auto it = m_selectionAlphas.begin(); it != m_selectionAlphas.end();) {
        TItemSelectionAlpha& e = it->second;
        // The direction is not stored but looked up on each step. Fading is left out of the
        // question, or the entry's own alpha would make the row count as selected.
        const bool selected = IsItemSelected(it->first, true, false);
        const double t = std::fabs(now - e.StartTime) / (selected ? SelectionFadeInSeconds : SelectionFadeOutSeconds);
        const float target = selected ? GetMaxSelectionAlpha() : 0.f;
        // Interpolates from the starting alpha: from 0.4 towards 0 at t = 0.5 gives 0.2.
        const float a = e.StartAlpha + (target - e.StartAlpha) * float(std::min(t, 1.0));
        // Steps too small to see are not stored, so they add up against e.Alpha until they pass
        // Epsilon; a finished fade always goes on to be erased.
        if (std::fabs(a - e.Alpha) <= Epsilon && t < 1) {
            ++it;
            continue;
        }
        changed = true;
        e.Alpha = a;
        if (t >= 1) it = m_selectionAlphas.erase(it);
        else ++it;
    }
    if (changed) InvalidateList();
}

}  // namespace listview
