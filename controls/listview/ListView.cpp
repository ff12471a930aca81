#include "controls/listview/ListView.h"

#include "controls/listview/ListItemControls.h"
#include "controls/listview/ScrollBar.h"
#include "platform/rtl/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Shapes.h"

#include <algorithm>
#include <cmath>

namespace listview {

namespace {

constexpr float Epsilon = 0.0001f;
// A vertical movement beyond this many points turns a touch into a drag.
constexpr float DragThreshold = 10;

// Sets a flag for the scope and clears it again.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
};

bool IsNullAppearance(const TKOItemAppearanceObjects* objects) {
    return objects && objects->ClassType()->InheritsFrom(TKONullItemObjects::StaticClass());
}

}  // namespace

// --- published wrappers

int TKOCustomListView::TKOPublishedAppearance::ItemHeight() const { return m_owner->AppearanceProperties(TAppearanceType::Item).Height(); }
void TKOCustomListView::TKOPublishedAppearance::SetItemHeight(int height) {
    m_owner->AppearanceProperties(TAppearanceType::Item).SetHeight(height);
}
int TKOCustomListView::TKOPublishedAppearance::ItemEditHeight() const {
    return m_owner->AppearanceProperties(TAppearanceType::ItemEdit).Height();
}
void TKOCustomListView::TKOPublishedAppearance::SetItemEditHeight(int height) {
    m_owner->AppearanceProperties(TAppearanceType::ItemEdit).SetHeight(height);
}
int TKOCustomListView::TKOPublishedAppearance::HeaderHeight() const { return m_owner->AppearanceProperties(TAppearanceType::Header).Height(); }
void TKOCustomListView::TKOPublishedAppearance::SetHeaderHeight(int height) {
    m_owner->AppearanceProperties(TAppearanceType::Header).SetHeight(height);
}
int TKOCustomListView::TKOPublishedAppearance::FooterHeight() const { return m_owner->AppearanceProperties(TAppearanceType::Footer).Height(); }
void TKOCustomListView::TKOPublishedAppearance::SetFooterHeight(int height) {
    m_owner->AppearanceProperties(TAppearanceType::Footer).SetHeight(height);
}

QString TKOCustomListView::TKOPublishedAppearance::ItemAppearance() const { return m_owner->AppearanceProperties(TAppearanceType::Item).Name(); }
QString TKOCustomListView::TKOPublishedAppearance::ItemEditAppearance() const {
    return m_owner->AppearanceProperties(TAppearanceType::ItemEdit).Name();
}
QString TKOCustomListView::TKOPublishedAppearance::HeaderAppearance() const {
    return m_owner->AppearanceProperties(TAppearanceType::Header).Name();
}
QString TKOCustomListView::TKOPublishedAppearance::FooterAppearance() const {
    return m_owner->AppearanceProperties(TAppearanceType::Footer).Name();
}

// The names go through the published list view when there is one (the item-edit name
// also hides the delete button and unchecks the rows there).
void TKOCustomListView::TKOPublishedAppearance::SetItemAppearance(const QString& name) {
    if (auto* list = dynamic_cast<TKOListView*>(m_owner)) list->SetItemAppearanceName(name);
    else m_owner->AppearanceProperties(TAppearanceType::Item).SetName(name);
}
void TKOCustomListView::TKOPublishedAppearance::SetItemEditAppearance(const QString& name) {
    if (auto* list = dynamic_cast<TKOListView*>(m_owner)) list->SetItemEditAppearanceName(name);
    else m_owner->AppearanceProperties(TAppearanceType::ItemEdit).SetName(name);
}
void TKOCustomListView::TKOPublishedAppearance::SetHeaderAppearance(const QString& name) {
    m_owner->AppearanceProperties(TAppearanceType::Header).SetName(name);
}
void TKOCustomListView::TKOPublishedAppearance::SetFooterAppearance(const QString& name) {
    m_owner->AppearanceProperties(TAppearanceType::Footer).SetName(name);
}

TKOItemAppearanceObjects* TKOCustomListView::TKOPublishedObjects::ItemObjects() const {
    return m_owner->AppearanceProperties(TAppearanceType::Item).Objects();
}
void TKOCustomListView::TKOPublishedObjects::SetItemObjects(const TKOItemAppearanceObjects* value) {
    m_owner->AppearanceProperties(TAppearanceType::Item).SetObjects(value);
}
TKOItemAppearanceObjects* TKOCustomListView::TKOPublishedObjects::ItemEditObjects() const {
    return m_owner->AppearanceProperties(TAppearanceType::ItemEdit).Objects();
}
void TKOCustomListView::TKOPublishedObjects::SetItemEditObjects(const TKOItemAppearanceObjects* value) {
    m_owner->AppearanceProperties(TAppearanceType::ItemEdit).SetObjects(value);
}
TKOItemAppearanceObjects* TKOCustomListView::TKOPublishedObjects::HeaderObjects() const {
    return m_owner->AppearanceProperties(TAppearanceType::Header).Objects();
}
void TKOCustomListView::TKOPublishedObjects::SetHeaderObjects(const TKOItemAppearanceObjects* value) {
    m_owner->AppearanceProperties(TAppearanceType::Header).SetObjects(value);
}
TKOItemAppearanceObjects* TKOCustomListView::TKOPublishedObjects::FooterObjects() const {
    return m_owner->AppearanceProperties(TAppearanceType::Footer).Objects();
}
void TKOCustomListView::TKOPublishedObjects::SetFooterObjects(const TKOItemAppearanceObjects* value) {
    m_owner->AppearanceProperties(TAppearanceType::Footer).SetObjects(value);
}

// --- construction and teardown

TKOCustomListView::TKOCustomListView(ui::Component* owner) : TKOCustomListView(owner, TDeferAppearances{}) {
    InitializeAppearances();
}

TKOCustomListView::TKOCustomListView(ui::Component* owner, TDeferAppearances) : ui::StyledControl(owner) { Construct(); }

void TKOCustomListView::Construct() {
    const TListViewServices services = TListViewServices::Current();
    if (!services.Timer) throw EUnsupportedPlatformService(QStringLiteral("Unsupported platform service: IFMXTimerService"));
    m_timerService = services.Timer;
    m_systemInformation = services.SystemInformation;
    m_listingService = services.Listing;

    SetCanFocus(true);
    SetAutoCapture(true);
    SetClipChildren(true);

    m_scrollBar = new TScrollBar(nullptr);
    m_scrollBar->SetAlign(ui::AlignLayout::Right);
    m_scrollBar->SetWidth(ScrollBarWidth);
    m_scrollBar->SetParent(this);
    if (!HasTouchTracking()) {
        m_scrollBar->SetVisible(false);
        m_scrollBar->OnChange = [this](rtl::TObject*) { ScrollBarChange(); };
    } else {
        // Shown by the scrolling physics while the list moves.
        m_scrollBar->SetOpacity(0);
        m_scrollBar->SetHitTest(false);
    }

    const TAppearanceType types[] = {TAppearanceType::Item, TAppearanceType::ItemEdit, TAppearanceType::Header,
                                     TAppearanceType::Footer};
    for (TAppearanceType type : types) m_appearances[size_t(type)] = std::make_unique<TKOItemAppearanceProperties>(this, type);

    if (HasTouchTracking()) {
        m_aniCalc = std::make_unique<ui::InertialScroller>();
        m_aniCalc->SetAnimation(true);
        m_aniCalc->OnStart = [this](rtl::TObject*) { AniCalcStart(); };
        m_aniCalc->OnChange = [this](rtl::TObject*) { AniCalcChange(); };
        m_aniCalc->OnStop = [this](rtl::TObject*) { AniCalcStop(); };
        m_aniCalc->SetBoundsAnimation(NeedsBoundsAnimation());
    }

    m_items = std::make_unique<TKOListViewItems>(this);
    m_items->OnNotify = [this](TKOListViewItem*, TKOListViewItems::TCollectionNotification) { ItemsNotify(); };
    m_itemSpaces.OnChange = [this] { InvalidateList(); };
    m_styleResources = std::make_unique<TKOListItemStyleResources>();
    UpdateScrollingLimits();
    m_transitionType = TTransitionType::None;
}

void TKOCustomListView::InitializeAppearances() {
    for (auto& appearance : m_appearances) InitializeItemAppearance(*appearance);
}

void TKOCustomListView::InitializeItemAppearance(TKOItemAppearanceProperties& appearance) {
    appearance.SetAppearanceClass(TKONullItemObjects::StaticClass());
}

TKOCustomListView::~TKOCustomListView() {
    *m_alive = false;
    DestroyRecurrentTimer();
    m_scrollAnimator.Stop();
    m_scrollBarFade.Stop();
    m_aniCalc.reset();
    // The rows go first: their objects refer to the appearances.
    m_items.reset();
    for (auto& appearance : m_appearances) appearance.reset();
    m_styleResources.reset();
}

// --- rows and selection

void TKOCustomListView::ItemsNotify() { MarkHeightsChanged(); }

void TKOCustomListView::ItemsResize() {
    MarkHeightsChanged();
    UpdateScrollingLimits();
    InvalidateList();
}

TKOListViewItem* TKOCustomListView::Selected() const {
    return m_itemIndex >= 0 && m_itemIndex < m_items->Count() ? m_items->GetItem(m_itemIndex) : nullptr;
}

void TKOCustomListView::SetSelected(TKOListViewItem* item) { SetItemIndex(item ? m_items->IndexOf(item) : -1); }

void TKOCustomListView::SetItemIndex(int index) { SetItemIndexInternal(index, false, false); }

void TKOCustomListView::SetItemIndexInternal(int index, bool disableObjectSelect, bool disableCrossfade) {
    if (index < 0 || index > m_items->Count() - 1) index = -1;
    if (index == m_itemIndex) return;
    const bool fade = m_selectionCrossfade && !m_editMode && !disableCrossfade;
    if (fade && m_itemIndex != -1) StartSelectionCrossfade(m_itemIndex, false);
    m_itemIndex = index;
    if (index != -1) ScrollTo(index);
    if (!disableObjectSelect && index != -1) {
        const std::shared_ptr<bool> alive = m_alive;
        m_items->GetItem(index)->MouseSelect();
        if (!*alive) return;
    }
    if (fade && m_itemIndex != -1) StartSelectionCrossfade(m_itemIndex, true);
    InvalidateList();
}

void TKOCustomListView::ClearItems() {
    m_items->Clear();
    m_itemIndex = -1;
}

void TKOCustomListView::SetNewItemIndex(int index) {
    m_mouseSetItemIndex = index;
    SetItemIndexInternal(index, false, false);
    const std::shared_ptr<bool> alive = m_alive;
    DoItemClick(Selected());
    if (*alive && !HasTouchTracking()) DoChange();
}

// --- scrolling and geometry

int TKOCustomListView::GetItemHeight(int index) {
    if (index < 0 || index >= m_items->Count()) return 0;
    const TKOListViewItem* row = m_items->GetItem(index);
    if (row->Height() >= 1) return row->Height();
    switch (row->Purpose()) {
    case TKOListItemPurpose::Header: return GetDefaultHeaderHeight();
    case TKOListItemPurpose::Footer: return GetDefaultFooterHeight();
    case TKOListItemPurpose::None: break;
    }
    const TKOItemAppearanceProperties& edit = AppearanceProperties(TAppearanceType::ItemEdit);
    return m_editMode && edit.Active() ? edit.Height() : GetDefaultItemHeight();
}

void TKOCustomListView::UpdateHeightSums() {
    if (!m_heightSumsNeedUpdate) return;
    m_heightSumsNeedUpdate = false;
    const int count = m_items->Count();
    // The rows start below a shown search box.
    const int start = SearchOffset();
    m_heightSums.clear();
    m_heightSums.reserve(size_t(count) + 1);
    m_heightSums.push_back(start);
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
            if (row->Count() > 0) row->HeaderRef = header;
            else header = -1;
            break;
        case TKOListItemPurpose::Footer: break;
        }
    }
    const int content = count > 0 ? m_heightSums[size_t(count) - 1] + GetItemHeight(count - 1) : start;
    if (content != m_maxKnownHeight) {
        m_maxKnownHeight = content;
        UpdateScrollingLimits();
    }
}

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
    return mid > 0 && m_heightSums[size_t(mid)] >= y ? mid - 1 : mid;
}

RectF TKOCustomListView::GetItemRelativeRect(int index, const RectF& view, float indent) {
    UpdateHeightSums();
    const float side = float(m_sideSpace);
    const float left = view.left + side + indent;
    const float top = view.top + side + float(m_heightSums[size_t(index)]) - m_scrollViewPos;
    RectF r(left, top, left + view.Width() - 2 * (side + indent), top + float(GetItemHeight(index)));
    if (!HasTouchTracking() && m_scrollBar && m_scrollBar->Visible()) r.right -= m_scrollBar->Width();
    return r;
}

RectF TKOCustomListView::GetItemRect(int index) {
    if (index < 0 || index >= m_items->Count()) return {};
    return GetItemRelativeRect(index, LocalRect(), 0);
}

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
        SetScrollViewPos(offset - (view.Height() - row.Height()));
    }
}

int TKOCustomListView::GetMaxScrollViewPos() {
    UpdateHeightSums();
    const int max = int(float(m_maxKnownHeight + 2 * m_sideSpace) - Height());
    return max < 1 ? 0 : max;
}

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

void TKOCustomListView::SetPullToRefresh(bool on) {
    if (on == m_pullToRefresh) return;
    m_pullToRefresh = on;
    if (m_aniCalc) m_aniCalc->SetBoundsAnimation(NeedsBoundsAnimation());
}

void TKOCustomListView::SetScrollStretchStrength(float strength) {
    if (std::fabs(strength - m_scrollStretchStrength) <= 0.001f) return;
    m_scrollStretchStrength = strength;
    ScrollStretchChanged();
}

void TKOCustomListView::AniCalcStart() {
    m_needShowScrollBar = true;
    m_scrollingActive = true;
}

void TKOCustomListView::AniCalcChange() {
    float p = m_aniCalc->ViewportPosition().y;
    const float max = float(GetMaxScrollViewPos());
    SetScrollStretchStrength(p < 0 ? p : p > max ? p - max : 0);
    if (!HasStretchyScrolling()) p = std::clamp(p, 0.f, max);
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
    if (m_scrollViewPos < 0) viewport = h + m_scrollViewPos;
    else if (m_scrollViewPos > content - h) viewport = h - (m_scrollViewPos - (content - h));
    m_scrollBar->BeginUpdate();
    m_scrollBar->SetMax(content + 2 * float(m_sideSpace));
    m_scrollBar->SetSmallChange(float(GetDefaultItemHeight()) * 0.5f);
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

TKOListItemObject* TKOCustomListView::FindObjectAt(int index, PointF point) {
    if (index < 0 || index >= m_items->Count()) return nullptr;
    TKOListViewItem* row = m_items->GetItem(index);
    for (int i = 0; i < row->Count(); ++i) {
        TKOListItemObject* o = row->Objects().GetObject(i);
        const RectF& r = o->LocalRect;
        if (point.y >= r.top && point.y <= r.bottom && point.x >= r.left && point.x <= r.right) return o;
    }
    return nullptr;
}

bool TKOCustomListView::HasTouchTracking() const {
    return m_systemInformation && m_systemInformation->GetScrollingBehaviour().Contains(TScrollingBehaviour::TouchTracking);
}

RectF TKOCustomListView::GetFinalItemSpaces(bool forceIncludeScrollBar) {
    RectF spaces = m_itemSpaces.Rect();
    if (!HasTouchTracking() && m_scrollBar && (forceIncludeScrollBar || m_scrollBar->Visible())) spaces.right += m_scrollBar->Width();
    return spaces;
}

// --- look and behaviour

void TKOCustomListView::SetTransparent(bool on) {
    if (on == m_transparent) return;
    m_transparent = on;
    InvalidateList();
}

void TKOCustomListView::SetAlternatingColors(bool on) {
    if (on == m_alternatingColors) return;
    m_alternatingColors = on;
    InvalidateList();
}

void TKOCustomListView::SetShowSelection(bool on) {
    if (on == m_showSelection) return;
    m_showSelection = on;
    InvalidateList();
}

void TKOCustomListView::SetSelectionCrossfade(bool on) {
    if (on == m_selectionCrossfade) return;
    m_selectionCrossfade = on;
    InvalidateList();
}

void TKOCustomListView::SetSearchVisible(bool on) {
    if (on == m_searchVisible) return;
    m_searchVisible = on;
    if (on && HasSearchFeatures() && !m_searchEdit) {
        m_searchEdit = new ui::Edit(this);
        m_searchEdit->SetLocked(true);
        m_searchEdit->SetBounds(0, 0, Width(), 44);
        m_searchEdit->SetTextPrompt(QStringLiteral("Search"));
        m_searchEdit->SetParent(this);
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

void TKOCustomListView::SetEditMode(bool on) {
    if (on == m_editMode) return;
    const std::shared_ptr<bool> alive = m_alive;
    m_items->CheckAll(false);
    if (m_deleteButtonIndex != -1) {
        SetDeleteButtonIndex(-1);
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

void TKOCustomListView::ResetEditModeObjects() {
    TKOItemAppearanceProperties& edit = AppearanceProperties(TAppearanceType::ItemEdit);
    TKOItemAppearanceObjects* objects = edit.Active() ? edit.Objects() : nullptr;
    if (!objects || IsNullAppearance(objects)) return;
    for (int i = 0; i < m_items->Count(); ++i) {
        TKOListViewItem* row = m_items->GetItem(i);
        if (row->Purpose() != TKOListItemPurpose::None || m_resettingObjects) continue;
        TFlagScope resetting(m_resettingObjects);
        row->m_flags.Exclude(TKOListViewItem::TFlag::HasObjects);
        bool handled = false;
        if (OnUpdatingObjects) OnUpdatingObjects(this, row, handled);
        if (!handled) objects->ResetEditModeObjects(row);
        row->SetHasObjects();
        if (OnUpdateObjects) OnUpdateObjects(this, row);
    }
    MarkHeightsChanged();
}

void TKOCustomListView::EditModeTransitionBegin() {
    if (m_items->AnyChecked(true)) {
        m_items->CheckAll(false);
        SetDeleteButtonIndex(-1);
    }
    m_transitionType = TTransitionType::EditMode;
    m_transitionStartTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
}

void TKOCustomListView::EditModeTransitionEnd() {
    m_transitionType = TTransitionType::None;
    UpdateRecurrentTimer();
    BeginUpdate();
    ResetObjects({TKOListItemPurpose::None});
    SetItemIndex(-1);
    EndUpdate();
    m_editModeTransitionAlpha = m_editMode ? 1 : 0;
    InvalidateList();
}

void TKOCustomListView::SetDeleteButtonIndex(int index) {
    if (index == m_deleteButtonIndex) return;
    if (m_transitionType == TTransitionType::DeleteMode) DeleteModeTransitionEnd();
    m_prevDeleteButtonIndex = m_deleteButtonIndex;
    m_deleteButtonIndex = index;
    DeleteModeTransitionBegin();
    const bool noButton = index == -1 && !m_editMode;
    if (m_searchEdit) m_searchEdit->SetEnabled(noButton && !m_editMode);
    if (OnDeleteChangeVisible) OnDeleteChangeVisible(this, noButton);
}

void TKOCustomListView::DeleteModeTransitionBegin() {
    m_transitionType = TTransitionType::DeleteMode;
    m_transitionStartTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
    if (!m_deleteLayout) {
        m_deleteLayout = new ui::Layout(nullptr);
        m_deleteLayout->SetLocked(true);
        m_deleteLayout->SetWidth(DeleteButtonWidth);
        m_deleteLayout->SetClipChildren(true);
        m_deleteLayout->SetParent(this);
        m_deleteButton = new ui::SpeedButton(nullptr);
        m_deleteButton->SetLocked(true);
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
        m_deleteButton->SetOpacity(0.5f + m_deleteModeTransitionAlpha / 2);
    }
    const float height = m_deleteButtonIndex != -1 ? float(GetItemHeight(m_deleteButtonIndex)) : 0;
    const RectF r = GetItemRelativeRect(row, LocalRect(), 0);
    m_deleteLayout->SetBounds(Width() - width, (r.top + r.bottom - height) / 2, width, height);
}

QString TKOCustomListView::DeleteButtonText() const { return m_deleteButton ? m_deleteButton->GetText() : m_deleteButtonText; }

void TKOCustomListView::SetDeleteButtonText(const QString& text) {
    m_deleteButtonText = text;
    if (m_deleteButton) m_deleteButton->SetText(text);
}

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
    const int index = m_deleteButtonIndex;
    if (index < 0 || index >= m_items->Count()) return;
    const std::shared_ptr<bool> alive = m_alive;
    bool canDelete = true;
    if (OnDeletingItem) OnDeletingItem(this, index, canDelete);
    if (!*alive || !canDelete) return;
    if (m_itemIndex != -1 && m_itemIndex >= index) SetItemIndex(-1);
    m_items->Delete(index);
    // A section left without rows goes: its footer, then its header.
    const int p = index - 1;
    if (p >= 0 && p < m_items->Count() && m_items->GetItem(p)->Purpose() == TKOListItemPurpose::Header &&
        (p == m_items->Count() - 1 || m_items->GetItem(p + 1)->Purpose() != TKOListItemPurpose::None)) {
        if (p + 1 < m_items->Count() && m_items->GetItem(p + 1)->Purpose() == TKOListItemPurpose::Footer) m_items->Delete(p + 1);
        m_items->Delete(p);
    }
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
    return index != -1 && (index == m_deleteButtonIndex || index == m_prevDeleteButtonIndex) ? m_deleteLayout->Position().x : 0;
}

float TKOCustomListView::GetItemSelectionAlpha(TKOListItem* item) {
    auto* row = dynamic_cast<TKOListViewItem*>(item);
    if (!row) return 0;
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
    return checkNames.contains(name) || (!IsDeleteModeAllowed() && deleteNames.contains(name));
}

bool TKOCustomListView::IsItemSelected(int index, bool includeChecked, bool includeFading) {
    if (index < 0 || index >= m_items->Count()) return false;
    TKOListViewItem* row = m_items->GetItem(index);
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

TKOListItemStyleResources* TKOCustomListView::GetStyleResources() {
    ApplyStyleLookup();
    return m_styleResources.get();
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
    m_selectionAlphas[index] = entry;
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessSelectionFades() {
    const double now = m_timerService->GetTick();
    bool changed = false;
    for (auto it = m_selectionAlphas.begin(); it != m_selectionAlphas.end();) {
        TItemSelectionAlpha& e = it->second;
        const bool selected = IsItemSelected(it->first, true, false);
        const double t = std::fabs(now - e.StartTime) / (selected ? SelectionFadeInSeconds : SelectionFadeOutSeconds);
        const float target = selected ? GetMaxSelectionAlpha() : 0.f;
        const float a = e.StartAlpha + (target - e.StartAlpha) * float(std::min(t, 1.0));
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

// --- delayed incidents and the recurrent timer

void TKOCustomListView::AddDelayedIncident(TDelayedIncident incident, bool triggered, int64_t customData, double timeToWait) {
    m_delayedIncidents.push_back({incident, triggered, m_timerService->GetTick(), timeToWait, customData});
    UpdateRecurrentTimer();
}

void TKOCustomListView::TriggerIncidents(TDelayedIncident incident, bool restartWait) {
    const double now = m_timerService->GetTick();
    for (TDelayedIncidentEntry& e : m_delayedIncidents)
        if (e.Incident == incident) {
            e.Triggered = true;
            if (restartWait) e.StartTime = now;
        }
}

bool TKOCustomListView::NeedsRecurrentTimer() const {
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
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_delayedIncidents.empty()) ProcessDelayedIncidents();
    if (!*alive) return;
    if (m_transitionType != TTransitionType::None) ProcessTransition();
    if (!*alive) return;
    if (m_tapSelectItemIndex != -1) ProcessTapSelect();
    if (!*alive) return;
    if (!m_selectionAlphas.empty()) ProcessSelectionFades();
    if (m_pullRefreshAnimation == TPullRefreshAnimation::Playing) ProcessPullRefreshAnimation();
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessDelayedIncidents() {
    const std::shared_ptr<bool> alive = m_alive;
    const double now = m_timerService->GetTick();
    // From the last entry to the first; an incident run may queue others (at the end).
    for (size_t i = m_delayedIncidents.size(); i-- > 0;) {
        if (i >= m_delayedIncidents.size()) continue;
        const TDelayedIncidentEntry e = m_delayedIncidents[i];
        if (!e.Triggered || std::fabs(now - e.StartTime) < e.TimeToWait) continue;
        m_delayedIncidents.erase(m_delayedIncidents.begin() + std::ptrdiff_t(i));
        switch (e.Incident) {
        case TDelayedIncident::ChangeRepainted: DoChangeRepainted(); break;
        case TDelayedIncident::Invalidate: InvalidateList(); break;
        case TDelayedIncident::SetItemIndex: SetItemIndexInternal(int(e.CustomData), false, false); break;
        case TDelayedIncident::ClickEvent:
            if (OnItemClickEx) OnItemClickEx(this, m_clickEventItemIndex, m_clickEventMousePos, m_clickEventControl);
            break;
        }
        if (!*alive) return;
    }
}

// --- events

void TKOCustomListView::ScrollStretchChanged() {
    if (m_pullToRefresh) PullRefreshCheck();
    if (m_pullToRefresh || (m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::ScrollGlow)))
        InvalidateList();
}

// --- pull-to-refresh

namespace {
constexpr int MaxSpinnerSteps = 12;
}  // namespace

float TKOCustomListView::GetPullRefreshStrength() const { return m_scrollStretchStrength < 0 ? -m_scrollStretchStrength : 0; }

int TKOCustomListView::GetPullRefreshIndicatorSteps() const {
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::Playing: return MaxSpinnerSteps;
    case TPullRefreshAnimation::NotPlaying:
        return std::clamp(int(std::round((GetPullRefreshStrength() - 16) / 5)), 0, MaxSpinnerSteps);
    case TPullRefreshAnimation::Finished: break;
    }
    return 0;
}

float TKOCustomListView::GetPullRefreshIndicatorAlpha() const {
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::NotPlaying: return 1;
    case TPullRefreshAnimation::Playing:
        if (m_pullRefreshAnimationStartTime == m_pullRefreshAnimationStopTime) return 1;
        // A quarter of a second's fade after the stop.
        return std::max(1 - 4 * float(m_timerService->GetTick() - m_pullRefreshAnimationStopTime), 0.f);
    case TPullRefreshAnimation::Finished: break;
    }
    return 0;
}

float TKOCustomListView::GetPullRefreshStrokeWidth() const {
    float width;
    if (m_pullRefreshAnimation == TPullRefreshAnimation::Playing)
        width = std::pow(float(m_timerService->GetTick() - m_pullRefreshAnimationStartTime) * 4, 0.75f) * 256;
    else
        width = std::pow(std::max(GetPullRefreshStrength() - 16, 0.f) * 0.25f, 2.f);
    return std::min(width, Width());
}

void TKOCustomListView::PullRefreshCheck() {
    const float s = GetPullRefreshStrength();
    if (m_pullRefreshTriggered && s < 1 && m_pullRefreshAnimation != TPullRefreshAnimation::Playing) {
        // Back above the top: ready for the next pull.
        m_pullRefreshTriggered = false;
        m_pullRefreshAnimation = TPullRefreshAnimation::NotPlaying;
        m_pullRefreshAnimationStopTime = m_pullRefreshAnimationStartTime;
    } else if (!m_pullRefreshTriggered) {
        const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
        const bool reached = spinner ? GetPullRefreshIndicatorSteps() >= MaxSpinnerSteps : s >= 16 + 4 * std::sqrt(Width());
        if (reached) {
            m_pullRefreshTriggered = true;
            PullRefreshAnimationStart();
            // After the current event: a handler may reload the rows.
            const std::shared_ptr<bool> alive = m_alive;
            rtl::MainThread::ForceQueue([this, alive] {
                if (*alive) DoPullRefresh();
            });
        }
    }
    if (m_pullRefreshTriggered && m_pullRefreshAnimation == TPullRefreshAnimation::Playing &&
        m_pullRefreshAnimationStartTime == m_pullRefreshAnimationStopTime && m_aniCalc && !m_aniCalc->Down())
        m_pullRefreshAnimationStopTime = m_timerService->GetTick();
}

void TKOCustomListView::PullRefreshAnimationStart() {
    m_pullRefreshAnimation = TPullRefreshAnimation::Playing;
    m_pullRefreshAnimationStartTime = m_pullRefreshAnimationStopTime = m_timerService->GetTick();
    UpdateRecurrentTimer();
}

void TKOCustomListView::ProcessPullRefreshAnimation() {
    const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
    if ((spinner && GetPullRefreshIndicatorAlpha() <= 0) || (!spinner && GetPullRefreshStrokeWidth() >= Width())) {
        m_pullRefreshAnimation = TPullRefreshAnimation::Finished;
        PullRefreshCheck();
    }
    InvalidateList();
}

void TKOCustomListView::DoPullRefresh() {
    if (OnPullRefresh) OnPullRefresh(this);
}

void TKOCustomListView::DrawPullRefreshIndicator(ui::Canvas& canvas, float opacity) {
    const float top = m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway() ? m_searchEdit->Height() : 0;
    const int steps = GetPullRefreshIndicatorSteps();
    const float alpha = GetPullRefreshIndicatorAlpha();
    if (steps < 1 || alpha <= 0) return;
    const PointF centre(Width() / 2, top + 16 + 13.5f);
    float thickness = 2, inner = 6.5f, outer = 13.5f;
    if (alpha <= 0.7f) {
        thickness *= alpha + 0.3f;
        inner *= alpha + 0.3f;
        outer *= alpha + 0.3f;
    }
    const double now = m_timerService->GetTick();
    const bool playing = m_pullRefreshAnimation == TPullRefreshAnimation::Playing;
    const float spin = playing ? float(now - m_pullRefreshAnimationStartTime) : 0;
    const ui::Stroke stroke = ui::Stroke::Solid(m_styleResources->PullRefreshIndicatorColor, thickness);
    for (int k = 0; k < steps; ++k) {
        float angle = float(k) * 2 * float(M_PI) / 12 + 2 * spin - float(M_PI) / 2;
        if (playing && m_pullRefreshAnimationStopTime != m_pullRefreshAnimationStartTime)
            angle += 4 * float(now - m_pullRefreshAnimationStopTime);
        const PointF direction(std::cos(angle), std::sin(angle));
        canvas.DrawLine(centre + direction * inner, centre + direction * outer, opacity * alpha, stroke);
    }
}

void TKOCustomListView::DrawPullRefreshStroke(ui::Canvas& canvas, float opacity) {
    const float top = m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway() ? m_searchEdit->Height() : 0;
    const float w = GetPullRefreshStrokeWidth(), width = Width();
    const ui::Brush brush = ui::Brush::Solid(m_styleResources->PullRefreshStrokeColor);
    switch (m_pullRefreshAnimation) {
    case TPullRefreshAnimation::Playing:
        // The bar opens from the centre outwards.
        canvas.FillRect(RectF(0, top, (width - w) / 2, top + 2.5f), 0, 0, 0, opacity, brush);
        canvas.FillRect(RectF((width + w) / 2, top, width, top + 2.5f), 0, 0, 0, opacity, brush);
        break;
    case TPullRefreshAnimation::NotPlaying:
        canvas.FillRect(RectF((width - w) / 2, top, (width + w) / 2, top + 2.5f), 0, 0, 0, opacity, brush);
        break;
    case TPullRefreshAnimation::Finished: break;
    }
}

void TKOCustomListView::DrawScrollStretchGlow(ui::Canvas& canvas, float opacity) {
    const float stretch = m_scrollStretchStrength;
    const float g = std::max((std::sqrt(std::fabs(stretch)) - 3) * 3, 0.f);
    if (g <= 0.001f) return;
    const TAlphaColor glow = m_styleResources->ScrollingStretchGlowColor & 0x00FFFFFF;
    const ui::Brush brush = ui::Brush::RadialGradient({{glow, 0}, {glow | 0xFF000000, 1}});
    const float w = Width(), h = Height();
    RectF r = stretch >= 0 ? RectF(-w / 8, h - g, w + w / 8, h + g) : RectF(-w / 8, -g, w + w / 8, g);
    if (stretch < 0 && m_searchEdit && m_searchEdit->Visible() && !SearchScrollsAway()) r = r.Offset(0, m_searchEdit->Height());
    canvas.FillEllipse(r, opacity, brush);
}

// --- search box

bool TKOCustomListView::HasSearchFeatures() const {
    return m_listingService && !m_listingService->GetSearchFeatures().Empty();
}

bool TKOCustomListView::SearchScrollsAway() const {
    if (!m_searchVisible || !m_listingService) return false;
    const TSearchFeatures features = m_listingService->GetSearchFeatures();
    if ((m_searchAlwaysOnTop && features.Contains(TSearchFeature::StayOnTop)) || !features.Contains(TSearchFeature::AsFirstItem))
        return false;
    return m_searchEdit && m_searchEdit->GetText().isEmpty();
}

int TKOCustomListView::SearchOffset() const {
    return m_searchEdit && m_searchEdit->Visible() ? int(std::ceil(m_searchEdit->Height())) : 0;
}

void TKOCustomListView::UpdateSearchEditPos() {
    if (!m_searchEdit) return;
    const float h = m_searchEdit->Height();
    const float y = SearchScrollsAway() ? std::max(0.f, h - m_scrollViewPos) - h : 0;
    if (m_searchEdit->Width() != Width()) m_searchEdit->SetWidth(Width());
    if (std::fabs(y - m_searchEdit->Position().y) > 0.001f) {
        m_searchEdit->SetPosition({0, y});
        InvalidateList();
    }
}

void TKOCustomListView::SearchEditResize() {
    MarkHeightsChanged();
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

void TKOCustomListView::DoChange() {
    AddDelayedIncident(TDelayedIncident::ChangeRepainted, false, 0, ChangeRepaintedSeconds);
    if (OnChange) OnChange(this);
}

void TKOCustomListView::DoChangeRepainted() {
    if (OnChangeRepainted) OnChangeRepainted(this);
}

void TKOCustomListView::DoListItemChange(TKOListViewItem* item) {
    if (m_selectionCrossfade) StartSelectionCrossfade(item->Index(), item->Checked());
    if (OnItemChange) OnItemChange(this, item);
}

void TKOCustomListView::DoItemClick(TKOListViewItem* item) {
    const std::shared_ptr<bool> alive = m_alive;
    if (OnItemClick) OnItemClick(this, item);
    if (!*alive || !item) return;
    // The handler may have deleted the row: only a row still held takes the check.
    const auto& rows = m_items->AllItems();
    if (std::find(rows.begin(), rows.end(), item) != rows.end()) item->SyncCheckedFromGlyphButton();
}

void TKOCustomListView::DoControlClick(TKOListItemSimpleControl* control) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<bool> controlAlive = control->AliveToken();
    if (OnButtonClick) OnButtonClick(this, dynamic_cast<TKOListViewItem*>(control->Owner()), control);
    if (!*alive) return;
    // The handler may have freed the row (and the control): the report then names none.
    m_clickEventControl = *controlAlive ? control : nullptr;
    AddDelayedIncident(TDelayedIncident::ClickEvent, true, 0, 0);
}

void TKOCustomListView::DoControlChange(TKOListItemSimpleControl* control) {
    if (OnButtonChange) OnButtonChange(this, dynamic_cast<TKOListViewItem*>(control->Owner()), control);
}

void TKOCustomListView::DoEditModeChange() {
    if (OnEditModeChange) OnEditModeChange(this);
}

void TKOCustomListView::DoEditModeChanging(bool& handled) {
    if (OnEditModeChanging) OnEditModeChanging(this, handled);
}

void TKOCustomListView::ForgetObject(TKOListItemObject* object) {
    if (m_clickEventControl == object) m_clickEventControl = nullptr;
}

void TKOCustomListView::ForgetAppearance(const TKOAppearanceObjects* appearance) {
    if (!m_items) return;
    for (TKOListViewItem* row : m_items->AllItems())
        if (static_cast<const TKOAppearanceObjects*>(row->Objects().Appearance()) == appearance) row->Objects().SetAppearance(nullptr);
}

// --- appearance bookkeeping

TListItemPurposes TKOCustomListView::ActivePurposes() const {
    TListItemPurposes purposes;
    for (const auto& appearance : m_appearances)
        if (appearance && appearance->Active()) purposes.Include(appearance->Purpose());
    return purposes;
}

void TKOCustomListView::BeginUpdateAppearance() {
    if (m_updatingAppearance++ == 0) {
        m_changedAppearanceObjects = {};
        m_changedAppearanceHeights = {};
    }
}

void TKOCustomListView::EndUpdateAppearance(TListItemPurposes purposes) {
    if (m_updatingAppearance == 0) return;
    if (--m_updatingAppearance > 0) return;
    const TListItemPurposes objects = purposes | m_changedAppearanceObjects;
    const TListItemPurposes heights = m_changedAppearanceHeights - purposes - m_changedAppearanceObjects;
    UpdateAppearanceObjects(objects);
    UpdateAppearanceHeights(heights);
}

void TKOCustomListView::AppearanceObjectsChanged(TKOItemAppearanceProperties* properties) {
    if (m_resettingObjects || !properties) return;
    if (m_updatingAppearance > 0) m_changedAppearanceObjects.Include(properties->Purpose());
    else UpdateAppearanceObjects({properties->Purpose()});
}

void TKOCustomListView::AppearanceHeightChanged(TKOItemAppearanceProperties* properties) {
    if (!properties) return;
    if (m_updatingAppearance > 0) m_changedAppearanceHeights.Include(properties->Purpose());
    else UpdateAppearanceHeights({properties->Purpose()});
}

void TKOCustomListView::UpdateAppearanceObjects(TListItemPurposes purposes) {
    if (!m_items) return;
    const TListItemPurposes mask = ActivePurposes() & purposes;
    if (mask.Empty()) return;
    ResetObjects(mask);
    MarkHeightsChanged();
    UpdateScrollingLimits();
    InvalidateList();
}

void TKOCustomListView::UpdateAppearanceHeights(TListItemPurposes purposes) {
    if (!m_items) return;
    const TListItemPurposes mask = ActivePurposes() & purposes;
    if (mask.Empty()) return;
    MarkHeightsChanged();
    UpdateScrollingLimits();
    InvalidateList();
}

void TKOCustomListView::ResetObjects(TListItemPurposes purposes) {
    if (!m_items) return;
    bool any = false;
    for (const auto& appearance : m_appearances)
        if (appearance && appearance->Active() && appearance->Objects() && !IsNullAppearance(appearance->Objects())) any = true;
    if (any)
        for (int i = 0; i < m_items->Count(); ++i) {
            TKOListViewItem* row = m_items->GetItem(i);
            if (purposes.Empty() || purposes.Contains(row->Purpose())) ResetItemObjects(row);
        }
    MarkHeightsChanged();
}

TKOItemAppearanceProperties* TKOCustomListView::AppearanceFor(const TKOListViewItem* item) const {
    auto active = [this](TAppearanceType type) -> TKOItemAppearanceProperties* {
        TKOItemAppearanceProperties* p = m_appearances[size_t(type)].get();
        return p && p->Active() ? p : nullptr;
    };
    switch (item->Purpose()) {
    case TKOListItemPurpose::Header: return active(TAppearanceType::Header);
    case TKOListItemPurpose::Footer: return active(TAppearanceType::Footer);
    case TKOListItemPurpose::None: break;
    }
    if (TKOItemAppearanceProperties* edit = active(TAppearanceType::ItemEdit)) return edit;
    return active(TAppearanceType::Item);
}

void TKOCustomListView::ResetItemObjects(TKOListViewItem* item) {
    if (m_resettingObjects || !item) return;
    TFlagScope resetting(m_resettingObjects);
    item->m_flags.Exclude(TKOListViewItem::TFlag::HasObjects);
    TKOItemAppearanceProperties* properties = AppearanceFor(item);
    TKOItemAppearanceObjects* objects = properties ? properties->Objects() : nullptr;
    if (!objects || IsNullAppearance(objects)) return;
    const std::shared_ptr<bool> alive = m_alive;
    bool handled = false;
    if (OnUpdatingObjects) OnUpdatingObjects(this, item, handled);
    if (!*alive) return;
    if (!handled) objects->ResetObjects(item);
    // From now on the row has its objects, until they are cleared.
    item->SetHasObjects();
    if (OnUpdateObjects) OnUpdateObjects(this, item);
}

// --- style

void TKOCustomListView::ApplyStyle() {
    ui::StyledControl::ApplyStyle();
    const ui::Control* style = ResourceLink();
    auto color = [style](const char* name, TAlphaColor fallback) {
        return ui::FindStyleColor(style, QLatin1String(name)).value_or(fallback);
    };
    auto font = [style](const char* name, TFont& target) {
        if (const std::optional<ui::Font> f = ui::FindStyleFont(style, QLatin1String(name))) target.AssignFont(*f);
    };
    auto images = [style](const char* normal, const char* other) {
        return TKOListItemStyleResources::TButtonStyleObject{ui::FindStyleImage(style, QLatin1String(normal)),
                                                              ui::FindStyleImage(style, QLatin1String(other))};
    };
    TKOListItemStyleResources& r = *m_styleResources;
    m_backgroundStyleColor = color("background", 0xFFFFFFFF);
    r.DefaultTextColor = color("foreground", 0xFF000000);
    r.DefaultTextSelectedColor = color("selectiontext", 0xFF000000);
    r.DetailTextColor = color("detailtext", 0xFF000000);
    r.HeaderTextColor = color("headertext", 0xFFFFFFFF);
    r.HeaderTextShadowColor = color("headertextshadow", 0xFFFFFFFF);
    r.ButtonTextColor = color("buttontext", 0xFFFFFFFF);
    r.ButtonTextPressedColor = color("buttontextpressed", 0xFF000000);
    r.DeleteButtonTextColor = color("deletebuttontext", 0xFFFFFFFF);
    r.DeleteButtonTextPressedColor = color("deletebuttontextpressed", 0xFFFFFFFF);
    font("font", r.DefaultTextFont);
    font("detailfont", r.DetailTextFont);
    font("headerfont", r.HeaderTextFont);
    font("buttonfont", r.ButtonTextFont);
    font("deletebuttonfont", r.DeleteButtonTextFont);
    m_selectionStyleImage = ui::FindStyleImage(style, QStringLiteral("selection"));
    if (!m_selectionStyleImage) m_selectionStyleColor = color("selection", 0xFF0000FF);
    m_headerStyleImage = ui::FindStyleImage(style, QStringLiteral("header"));
    r.ButtonAddItemStyleImage = images("additembutton", "additembuttonpressed");
    r.ButtonDeleteItemStyleImage = images("deleteitembutton", "deleteitembuttonglyph");
    r.ButtonNormalStyleImage = images("button", "buttonpressed");
    r.ButtonDeleteStyleImage = images("deletebutton", "deletebuttonpressed");
    r.ButtonCheckboxStyleImage = images("checkboxunchecked", "checkboxchecked");
    r.AccessoryImage(TKOAccessoryType::More) = images("accessorymore", "accessorymoreselected");
    r.AccessoryImage(TKOAccessoryType::Checkmark) = images("accessorycheckmark", "accessorycheckmarkselected");
    r.AccessoryImage(TKOAccessoryType::Detail) = images("accessorydetail", "accessorydetailselected");
    r.ScrollingStretchGlowColor = color("glow", 0xFF87C3DC);
    r.PullRefreshIndicatorColor = color("indicator", 0xFF686F7B);
    r.PullRefreshStrokeColor = color("pullrefreshstroke", 0xFF008CBB);
    StyleResourcesChanged();
}

void TKOCustomListView::StyleResourcesChanged() {
    if (m_updateStyleResources) return;
    TFlagScope updating(m_updateStyleResources);
    ResetObjects({});
    MarkHeightsChanged();
}

void TKOCustomListView::Resize() {
    ui::StyledControl::Resize();
    if (!m_items) return;
    BeginUpdate();
    ResetObjects({});
    EndUpdate();
    UpdateScrollingLimits();
}

// --- painting

void TKOCustomListView::Paint(ui::Canvas& canvas) {
    ui::StyledControl::Paint(canvas);
    if (m_painting) return;
    TFlagScope painting(m_painting);
    m_scrollScale = canvas.Scale();
    const float opacity = AbsoluteOpacity();
    if (!m_transparent) {
        const ui::Brush brush = ui::Brush::Solid(m_backgroundStyleColor);
        if (std::fabs(opacity - 1) <= Epsilon) {
            canvas.SetBlending(false);
            canvas.FillRect(LocalRect(), 0, 0, 0, 1, brush);
            canvas.SetBlending(true);
        } else {
            canvas.FillRect(LocalRect(), 0, 0, 0, opacity, brush);
        }
    }
    if (m_items->Count() > 0) DrawListItems(canvas, opacity);
    // The repaint report follows the last paint after a change (also of an empty list,
    // so that it never waits for rows to come).
    TriggerIncidents(TDelayedIncident::ChangeRepainted, true);
}

namespace {

// One device pixel, two on screens of twice the density or more.
float SeparatorThickness(float scale) {
    const float s = scale > Epsilon ? 1 / scale : 1;
    return scale >= 2 ? 2 * s : s;
}

float PixelAligned(float x, float scale) { return scale > Epsilon ? std::trunc(x * scale) / scale : x; }

}  // namespace

void TKOCustomListView::DrawItemSelection(ui::Canvas& canvas, int index, float opacity) {
    RectF r = GetItemRelativeRect(index, LocalRect(), 0);
    const int count = m_items->Count();
    // The separator under the row stays uncovered when a regular row follows.
    if (index == count - 1 || m_items->GetItem(index + 1)->Purpose() == TKOListItemPurpose::None)
        r.bottom -= SeparatorThickness(m_scrollScale);
    if (!m_selectionStyleImage) {
        canvas.FillRect(r, 0, 0, 0, opacity, ui::Brush::Solid(m_selectionStyleColor));
        return;
    }
    const float s = SeparatorThickness(m_scrollScale);
    r.top = PixelAligned(r.top - s, m_scrollScale) + s;
    r.bottom = PixelAligned(r.bottom, m_scrollScale);
    m_selectionStyleImage->DrawToCanvas(canvas, r, opacity);
}

RectF TKOCustomListView::GetStickyHeaderRect(int first, int header, const RectF& view, float indent) {
    RectF r = GetItemRelativeRect(header, view, indent);
    if (r.top < view.top) r = r.Offset(0, view.top - r.top);
    if (first != m_items->Count() - 1 && m_items->GetItem(first + 1)->HeaderRef != header) {
        // The next section pushes the header out.
        const float bottom = GetItemRelativeRect(first, view, indent).bottom;
        if (r.bottom > bottom) r = r.Offset(0, bottom - r.bottom);
    }
    return r;
}

void TKOCustomListView::DrawListItems(ui::Canvas& canvas, float opacity) {
    for (TKOListViewItem* row : m_items->NewItems()) row->CreateObjects();
    m_items->ClearNewItems();
    UpdateHeightSums();

    const bool spinner = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::PullToRefresh);
    const bool pulling = GetPullRefreshStrength() > 0 || m_pullRefreshAnimation == TPullRefreshAnimation::Playing;
    if (pulling && spinner) DrawPullRefreshIndicator(canvas, opacity);

    // Rows are clipped below the part of the search box that is on screen.
    RectF clip = LocalRect();
    if (m_searchEdit && m_searchEdit->Visible() && m_listingService) {
        const float h = m_searchEdit->Height();
        clip.top += SearchScrollsAway() ? std::max(0.f, h - m_scrollViewPos) : h;
    }
    const int state = canvas.SaveState();
    canvas.IntersectClipRect(clip);
    const auto [first, last] = VisibleRange();
    const bool sticky = m_listingService && m_listingService->GetHeaderBehaviors().Contains(THeaderBehavior::Sticky);
    const int header = sticky ? m_items->GetItem(first)->HeaderRef : -1;
    const RectF margins = GetFinalItemSpaces(false);

    if (!m_editMode && m_itemIndex >= first && m_itemIndex <= last && m_selectionAlphas.empty() &&
        IsItemSelected(m_itemIndex, false, false))
        DrawItemSelection(canvas, m_itemIndex, opacity);
    if (!HasTouchTracking() && m_editMode && m_itemIndex >= first && m_itemIndex <= last)
        DrawItemSelection(canvas, m_itemIndex, opacity * 0.5f);
    if (ShowsCheckSelection() || !m_selectionAlphas.empty())
        for (int i = first; i <= last; ++i)
            if (IsItemSelected(i, true, true)) DrawItemSelection(canvas, i, opacity * GetItemSelectionAlpha(i));

    const RectF local = LocalRect();
    const float side = float(m_sideSpace);
    const float x = local.left + side + margins.left;
    const float y = local.top + side + margins.top;
    const float right = local.right - (side + margins.right);

    int objectCount = 0, passCount = 1;
    for (int i = first; i <= last; ++i) {
        TKOListViewItem* row = m_items->GetItem(i);
        row->CreateObjects();
        objectCount = std::max(objectCount, row->Count());
        for (int j = 0; j < row->Count(); ++j) passCount = std::max(passCount, row->Objects().GetObject(j)->GetRenderPassCount());
    }
    const float scale = canvas.Scale();
    // Index-major: every row's first object in all its passes, then every row's second.
    for (int j = 0; j < objectCount; ++j)
        for (int pass = 0; pass < passCount; ++pass)
            for (int i = first; i <= last; ++i) {
                if (i == header) continue;
                TKOListViewItem* row = m_items->GetItem(i);
                if (j >= row->Count()) continue;
                TKOListItemObject* object = row->Objects().GetObject(j);
                if (!object->Visible()) continue;
                TKOListItemDrawStates states;
                if (i == m_deleteButtonIndex || i == m_prevDeleteButtonIndex) states.Include(TKOListItemDrawState::Deleting);
                if (IsItemSelected(i, true, true) && GetItemSelectionAlpha(i) > Epsilon) states.Include(TKOListItemDrawState::Selected);
                if (m_editModeTransitionAlpha > 0 && row->Purpose() == TKOListItemPurpose::None)
                    states.Include(TKOListItemDrawState::EditMode);
                if (pass == 0) {
                    const float top = y + float(m_heightSums[size_t(i)]) - m_scrollViewPos;
                    const float height = float(GetItemHeight(i)) - (margins.top + margins.bottom);
                    object->CalculateLocalRect(RectF(x, top, right, top + height), states, scale);
                }
                object->Render(canvas, i, states, pass);
            }

    if (header != -1) {
        const RectF rect = GetStickyHeaderRect(first, header, local, 0);
        if (m_headerStyleImage) m_headerStyleImage->DrawToCanvas(canvas, rect, opacity);
        TKOListViewItem* row = m_items->GetItem(header);
        for (int j = 0; j < row->Count(); ++j)
            for (int pass = 0; pass < passCount; ++pass) {
                TKOListItemObject* object = row->Objects().GetObject(j);
                if (!object->Visible()) continue;
                if (pass == 0) object->CalculateLocalRect(RectF(x, rect.top, right, rect.bottom), {}, scale);
                object->Render(canvas, header, {}, pass);
            }
    }
    canvas.RestoreState(state);

    const bool glow = m_listingService && m_listingService->GetTransitionFeatures().Contains(TTransitionFeature::ScrollGlow) &&
                      m_scrollStretchStrength != 0;
    const bool bar = !spinner && pulling && m_pullToRefresh;
    if (glow || bar) {
        const int around = canvas.SaveState();
        canvas.IntersectClipRect(clip);
        if (glow) DrawScrollStretchGlow(canvas, opacity);
        if (bar) DrawPullRefreshStroke(canvas, opacity);
        canvas.RestoreState(around);
    }
}

// --- input

namespace {
// A sideways movement beyond this many points opens a row's delete button (touch).
constexpr float SwipeThreshold = 40;
// A touch held this long selects its row.
constexpr double HeldTapSeconds = 0.25;
}  // namespace

bool TKOCustomListView::CancelDeleteOnTap() {
    if (!HasTouchTracking()) return false;
    if (!m_editMode && m_deleteButtonIndex != -1) {
        SetDeleteButtonIndex(-1);
        SetItemIndexInternal(-1, false, false);
        m_dragListMode = TInternalDragMode::None;
        m_mouseClicked = false;
        m_tapSelectItemIndex = -1;
        return true;
    }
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
    m_mouseClickIndex = m_mouseEventIndex = m_mouseSetItemIndex = -1;
    const PointF point(x, y);
    if (HasTouchTracking()) {
        m_scrollAnimator.Stop();
        m_autoTapDistance = !wasScrolling && m_autoTapScroll && y - LocalRect().top < float(m_autoTapTreshold) ? int(std::round(m_scrollViewPos)) : 0;
    }
    if (wasScrolling) {
        m_scrollingMouseTouch = true;
    } else {
        const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
        TKOListViewItem* row = index >= 0 ? m_items->GetItem(index) : nullptr;
        if (row && row->Count() > 0) {
            if (row->MouseDown(button, shift, point)) {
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
        m_mouseClickDelta = m_mouseClickDelta + (point - m_mouseClickPrev);
        m_mouseClickPrev = point;
        if (m_dragListMode == TInternalDragMode::None) {
            if (HasTouchTracking() && std::fabs(m_mouseClickDelta.x) > SwipeThreshold && m_canSwipeDelete &&
                m_tapSelectNewIndexApplied == -1) {
                m_dragListMode = TInternalDragMode::Swype;
            } else if (std::fabs(m_mouseClickDelta.y) > DragThreshold) {
                m_dragListMode = TInternalDragMode::Drag;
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
        m_tapSelectNewIndexApplied = -1;
        SetItemIndexInternal(-1, false, false);
    }
    if (!m_editMode && m_dragListMode == TInternalDragMode::Swype && !m_scrollingMouseTouch && m_deleteButtonIndex == -1 &&
        HasTouchTracking()) {
        const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
        if (index >= 0 && m_items->GetItem(index)->Purpose() == TKOListItemPurpose::None) {
            SetDeleteButtonIndex(index);
            SetItemIndexInternal(index, false, false);
            m_tapSelectItemIndex = -1;
            m_dragListMode = TInternalDragMode::None;
            m_mouseClicked = false;
            if (m_aniCalc && m_scrollingActive && m_aniCalc->Animation()) {
                m_aniCalc->MouseUp(x, y);
                m_aniCalc->SetAnimation(false);
            }
            return;
        }
    }
    if (m_aniCalc && m_aniCalc->Down() && m_dragListMode == TInternalDragMode::Drag) m_aniCalc->MouseMove(x, y);
}

void TKOCustomListView::MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) {
    ui::StyledControl::MouseUp(button, shift, x, y);
    if (!m_editMode && m_deleteButtonIndex != -1) return;
    const std::shared_ptr<bool> alive = m_alive;
    auto endTouch = [this] {
        m_mouseClicked = false;
        m_tapSelectNewIndexApplied = -1;
        m_dragListMode = TInternalDragMode::None;
    };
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
                m_mouseClickIndex = -1;
            } else if (m_dragListMode == TInternalDragMode::None) {
                const int index = FindItemAbsoluteAt(int(m_scrollViewPos + y - (LocalRect().top + float(m_sideSpace))));
                TKOListViewItem* row = index >= 0 ? m_items->GetItem(index) : nullptr;
                if (row && row->Purpose() == TKOListItemPurpose::None && row->Count() > 0) {
                    if (m_editMode || m_allowSelection) {
                        if (HasTouchTracking() && row->HasClickOnSelectItems()) m_itemIndex = -1;
                        SetNewItemIndexOnClick(index);
                        if (!*alive) return;
                    }
                    m_clickEventItemIndex = index;
                    m_clickEventMousePos = point - GetItemRelativeRect(index, LocalRect(), 0).TopLeft();
                    m_clickEventControl = FindObjectAt(index, point);
                    AddDelayedIncident(TDelayedIncident::ClickEvent, true, 0, 0);
                }
            }
        } else {
            const int index = m_mouseEventIndex;
            m_mouseEventIndex = -1;
            if (index < m_items->Count()) m_items->GetItem(index)->MouseUp(button, shift, point);
            if (!*alive) return;
        }
    }
    endTouch();
}

void TKOCustomListView::SetNewItemIndexOnClick(int index) {
    if (m_mouseSetItemIndex == index) return;
    const std::shared_ptr<bool> alive = m_alive;
    SetItemIndexInternal(index, false, false);
    if (!*alive) return;
    DoItemClick(index >= 0 && index < m_items->Count() ? m_items->GetItem(index) : nullptr);
    if (!*alive) return;
    DoChange();
    InvalidateList();
}

void TKOCustomListView::SetTapSelectIndex(int index) {
    m_mouseSetItemIndex = index;
    SetItemIndex(index);
    DoItemClick(Selected());
}

void TKOCustomListView::ProcessTapSelect() {
    if (m_tapSelectItemIndex == -1 || m_timerService->GetTick() - m_tapSelectStartTime < HeldTapSeconds) return;
    const int index = m_tapSelectItemIndex;
    m_tapSelectItemIndex = -1;
    if (index >= m_items->Count()) return;
    TKOListViewItem* row = m_items->GetItem(index);
    if (m_allowSelection) {
        if (row->HasClickOnSelectItems()) m_itemIndex = -1;
        const std::shared_ptr<bool> alive = m_alive;
        SetTapSelectIndex(index);
        if (!*alive) return;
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
    const float step = m_scrollBar ? m_scrollBar->SmallChange() : Height() / 5;
    SetScrollViewPos(m_scrollViewPos + step * (float(wheelDelta) / -float(ui::WheelDeltaPerNotch)));
    handled = true;
}

void TKOCustomListView::KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) {
    ui::StyledControl::KeyDown(key, keyChar, shift);
    const int count = m_items->Count();
    if (count == 0) return;
    int candidate = m_itemIndex;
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
        candidate = key == ui::vk::Prior ? next(std::max(first - page, 0), 1) : next(std::min(last + page, count - 1), -1);
        break;
    }
    case ui::vk::End: candidate = next(count - 1, -1); break;
    case ui::vk::Home: candidate = next(0, 1); break;
    case ui::vk::Left:
    case ui::vk::Up: candidate = next(std::max(candidate - 1, 0), -1); break;
    case ui::vk::Right:
    case ui::vk::Down: candidate = next(std::min(candidate + 1, count - 1), 1); break;
    default: return;
    }
    if (candidate != m_itemIndex) {
        const int before = m_itemIndex;
        SetItemIndexInternal(candidate, true, false);
        if (m_itemIndex != before) DoChange();
    }
    key = 0;
}

ui::Control* TKOCustomListView::ObjectAtPoint(PointF absolute) {
    if (!m_mouseClicked && ParentedVisible() && AbsoluteEnabled()) {
        const PointF local = AbsoluteToLocal(absolute);
        if (LocalRect().Contains(local)) {
            const int index = FindItemAbsoluteAt(int(m_scrollViewPos + local.y - float(m_sideSpace)));
            if (index >= 0) {
                TKOListViewItem* row = m_items->GetItem(index);
                if (row->Count() > 0)
                    if (ui::Control* control = row->ObjectAtPoint(absolute)) return control;
            }
        }
    }
    return ui::StyledControl::ObjectAtPoint(absolute);
}

// --- TKOListView

TKOListView::TKOListView(ui::Component* owner) : TKOCustomListView(owner, TDeferAppearances{}) { InitializeAppearances(); }

void TKOListView::InitializeItemAppearance(TKOItemAppearanceProperties& appearance) {
    TRegisterAppearanceOption option = TRegisterAppearanceOption::DefaultItem;
    switch (appearance.AppearanceType()) {
    case TAppearanceType::Item: option = TRegisterAppearanceOption::DefaultItem; break;
    case TAppearanceType::ItemEdit: option = TRegisterAppearanceOption::DefaultItemEdit; break;
    case TAppearanceType::Header: option = TRegisterAppearanceOption::DefaultHeader; break;
    case TAppearanceType::Footer: option = TRegisterAppearanceOption::DefaultFooter; break;
    }
    appearance.SetAppearanceClass(registry::FindDefaultAppearance(option));
}

QString TKOListView::ItemAppearanceClassName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Item).AppearanceClassName();
}
void TKOListView::SetItemAppearanceClassName(const QString& name) {
    AppearanceProperties(TAppearanceType::Item).SetAppearanceClassName(name);
}
QString TKOListView::ItemEditAppearanceClassName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::ItemEdit).AppearanceClassName();
}
void TKOListView::SetItemEditAppearanceClassName(const QString& name) {
    AppearanceProperties(TAppearanceType::ItemEdit).SetAppearanceClassName(name);
}
QString TKOListView::HeaderAppearanceClassName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Header).AppearanceClassName();
}
void TKOListView::SetHeaderAppearanceClassName(const QString& name) {
    AppearanceProperties(TAppearanceType::Header).SetAppearanceClassName(name);
}
QString TKOListView::FooterAppearanceClassName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Footer).AppearanceClassName();
}
void TKOListView::SetFooterAppearanceClassName(const QString& name) {
    AppearanceProperties(TAppearanceType::Footer).SetAppearanceClassName(name);
}

QString TKOListView::ItemAppearanceName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Item).Name();
}
void TKOListView::SetItemAppearanceName(const QString& name) { AppearanceProperties(TAppearanceType::Item).SetName(name); }
QString TKOListView::ItemEditAppearanceName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::ItemEdit).Name();
}
void TKOListView::SetItemEditAppearanceName(const QString& name) {
    AppearanceProperties(TAppearanceType::ItemEdit).SetName(name);
    // Also when the name changes nothing: no delete button, no checked row.
    SetDeleteButtonIndex(-1);
    Items().CheckAll(false);
}
QString TKOListView::HeaderAppearanceName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Header).Name();
}
void TKOListView::SetHeaderAppearanceName(const QString& name) { AppearanceProperties(TAppearanceType::Header).SetName(name); }
QString TKOListView::FooterAppearanceName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Footer).Name();
}
void TKOListView::SetFooterAppearanceName(const QString& name) { AppearanceProperties(TAppearanceType::Footer).SetName(name); }

}  // namespace listview
