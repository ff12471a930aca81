// The list view control: its published appearance wrappers, construction, the rows and
// the current row, the change events and the appearance slots; and TKOListView.

#include "controls/listview/ListView.h"

#include "controls/listview/ListItemControls.h"
#include "controls/listview/ScrollBar.h"
#include "controls/listview/internal/ListViewShared.h"

#include <algorithm>

namespace listview {

using detail::TFlagScope;
using detail::IsNullAppearance;

// --- published wrappers

int TKOCustomListView::TKOPublishedAppearance::ItemHeight() const { return m_owner->AppearanceProperties(TAppearanceType::Item).Height(); }
void TKOCustomListView::TKOPublishedAppearance::SetItemHeight(int height) {
    // Goes straight to the slot, with no value kept here; the slot reports a height change to the
    // list through AppearanceHeightChanged, which batches it or applies it at once.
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
    // The cast yields null for a list that is not a TKOListView; the name then goes to the slot
    // alone, without the delete button and check steps.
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
    // A virtual call made in a base constructor resolves to the base's own version, so this gives
    // the slots the null appearance. A descendant that wants other first classes has to use the
    // deferring constructor and call InitializeAppearances from its own body.
    InitializeAppearances();
}

TKOCustomListView::TKOCustomListView(ui::Component* owner, TDeferAppearances) : ui::StyledControl(owner) { Construct(); }

// Builds everything but the slots' classes. The order matters: services come first, then the
// scroll bar, the slots, the scrolling physics and the rows, and the scrolling limits are worked
// out last, when all of these exist.
void TKOCustomListView::Construct() {
    const TListViewServices services = TListViewServices::Current();
    // The throw comes before any child or slot is made. The destructor does not run for a
    // constructor that throws, so nothing made by then may depend on it.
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
    // Without touch tracking the bar drives the list: its OnChange moves the rows, and it stays
    // hidden at first. With touch tracking it is an indicator only, so no OnChange is attached.
    if (!HasTouchTracking()) {
        m_scrollBar->SetVisible(false);
        m_scrollBar->OnChange = [this](rtl::TObject*) { ScrollBarChange(); };
    } else {
        // Shown by the scrolling physics while the list moves.
        m_scrollBar->SetOpacity(0);
        // Touches at the right edge must reach the rows, not a bar that is transparent most of the
        // time.
        m_scrollBar->SetHitTest(false);
    }

    // The enumeration's ordinal is the index into m_appearances, and the GetDefault...Height
    // readers use fixed indexes: 0 item, 1 item-edit, 2 header, 3 footer. Reordering
    // TAppearanceType would make them return another kind's height.
    const TAppearanceType types[] = {TAppearanceType::Item, TAppearanceType::ItemEdit, TAppearanceType::Header,
                                     TAppearanceType::Footer};
    for (TAppearanceType type : types) m_appearances[size_t(type)] = std::make_unique<TKOItemAppearanceProperties>(this, type);

    if (HasTouchTracking()) {
        // Made on touch platforms only; elsewhere m_aniCalc stays null, so code that uses it must
        // check first.
        m_aniCalc = std::make_unique<ui::InertialScroller>();
        m_aniCalc->SetAnimation(true);
        m_aniCalc->OnStart = [this](rtl::TObject*) { AniCalcStart(); };
        m_aniCalc->OnChange = [this](rtl::TObject*) { AniCalcChange(); };
        m_aniCalc->OnStop = [this](rtl::TObject*) { AniCalcStop(); };
        m_aniCalc->SetBoundsAnimation(NeedsBoundsAnimation());
    }

    m_items = std::make_unique<TKOListViewItems>(this);
    // A change in the rows only marks the offsets here. They are rebuilt once by the next reader,
    // so adding 1000 rows does not cost 1000 rebuilds.
    m_items->OnNotify = [this](TKOListViewItem*, TKOListViewItems::TCollectionNotification) { ItemsNotify(); };
    m_itemSpaces.OnChange = [this] { InvalidateList(); };
    m_styleResources = std::make_unique<TKOListItemStyleResources>();
    UpdateScrollingLimits();
    m_transitionType = TTransitionType::None;
}

// Calls the virtual InitializeItemAppearance once for each slot, so the slots must already exist
// and the most derived constructor must be the one running.
void TKOCustomListView::InitializeAppearances() {
    for (auto& appearance : m_appearances) InitializeItemAppearance(*appearance);
}

void TKOCustomListView::InitializeItemAppearance(TKOItemAppearanceProperties& appearance) {
    appearance.SetAppearanceClass(TKONullItemObjects::StaticClass());
}

// The alive flag is cleared first, so a dispatch further up the stack that holds a copy of the
// token sees that the list is gone. The timer and the animators stop next, before the rows and
// slots they could reach are freed.
TKOCustomListView::~TKOCustomListView() {
    *m_alive = false;
    DestroyRecurrentTimer();
    m_scrollAnimator.Stop();
    m_scrollBarFade.Stop();
    m_aniCalc.reset();
    // The rows go first: their objects refer to the appearances.
    m_items.reset();
    // A slot that reports back while it is being destroyed finds m_items null, and
    // ForgetAppearance and the two update functions then return at once.
    for (auto& appearance : m_appearances) appearance.reset();
    m_styleResources.reset();
}

// --- rows and selection

void TKOCustomListView::ItemsNotify() { MarkHeightsChanged(); }

// The mark has to come first: HeightSums and MaxKnownHeight rebuild only when marked, so a later
// step reading them would otherwise get the old offsets.
void TKOCustomListView::ItemsResize() {
    MarkHeightsChanged();
    UpdateScrollingLimits();
    InvalidateList();
}

TKOListViewItem* TKOCustomListView::Selected() const {
    // The upper bound is checked too, because the row count can shrink while m_itemIndex keeps its
    // value: index 5 with 3 rows left gives null.
    return m_itemIndex >= 0 && m_itemIndex < m_items->Count() ? m_items->GetItem(m_itemIndex) : nullptr;
}

// A null item clears the current row by way of index -1.
void TKOCustomListView::SetSelected(TKOListViewItem* item) { SetItemIndex(item ? m_items->IndexOf(item) : -1); }

void TKOCustomListView::SetItemIndex(int index) { SetItemIndexInternal(index, false, false); }

// The one path by which the setters, keys and touch change the current row. It fires no OnChange;
// callers that want the event, such as SetNewItemIndex, call DoChange themselves.
void TKOCustomListView::SetItemIndexInternal(int index, bool disableObjectSelect, bool disableCrossfade) {
    // Any index outside the rows means no current row: with 5 rows, both 5 and -3 become -1.
    if (index < 0 || index > m_items->Count() - 1) index = -1;
    // Setting the same index again neither scrolls, fades nor repaints.
    if (index == m_itemIndex) return;
    const bool fade = m_selectionCrossfade && !m_editMode && !disableCrossfade;
    // The fade-out needs the old index, so it starts before m_itemIndex is overwritten; the
    // matching fade-in starts after.
    if (fade && m_itemIndex != -1) StartSelectionCrossfade(m_itemIndex, false);
    m_itemIndex = index;
    if (index != -1) ScrollTo(index);
    if (!disableObjectSelect && index != -1) {
        // The local copy keeps the flag itself in existence after the list is freed. Without it,
        // the test after MouseSelect would read a destroyed member.
        const std::shared_ptr<bool> alive = m_alive;
        m_items->GetItem(index)->MouseSelect();
        if (!*alive) return;
    }
    // Reads m_itemIndex again instead of using index, because code run by MouseSelect may have
    // changed the current row meanwhile.
    if (fade && m_itemIndex != -1) StartSelectionCrossfade(m_itemIndex, true);
    InvalidateList();
}

void TKOCustomListView::ClearItems() {
    m_items->Clear();
    // Written directly instead of through SetItemIndexInternal, so that no fade is started for a
    // row that no longer exists.
    m_itemIndex = -1;
}

void TKOCustomListView::SetNewItemIndex(int index) {
    // Keeps the index as it was passed, before SetItemIndexInternal turns an index outside the
    // rows into -1.
    m_mouseSetItemIndex = index;
    SetItemIndexInternal(index, false, false);
    const std::shared_ptr<bool> alive = m_alive;
    // Runs even when the index did not change, so another press on the current row still counts as
    // a click. Selected may be null here, which DoItemClick accepts.
    DoItemClick(Selected());
    // The alive test stands first so that HasTouchTracking is not called on a freed list. On touch
    // platforms this path reports the click but not the change.
    if (*alive && !HasTouchTracking()) DoChange();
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

// The flag is read at the moment a selection or check changes, so switching it on starts no fade
// for the row already selected.
void TKOCustomListView::SetSelectionCrossfade(bool on) {
    if (on == m_selectionCrossfade) return;
    m_selectionCrossfade = on;
    InvalidateList();
}

// --- events

void TKOCustomListView::DoChange() {
    // Queued before OnChange runs, so nothing touches the list after the handler returns. The
    // entry starts untriggered and waits 0.1 s: with the last paint at 2.00 s, the repaint report
    // comes at about 2.10 s, on a 16 ms timer tick.
    AddDelayedIncident(TDelayedIncident::ChangeRepainted, false, 0, ChangeRepaintedSeconds);
    if (OnChange) OnChange(this);
}

void TKOCustomListView::DoChangeRepainted() {
    if (OnChangeRepainted) OnChangeRepainted(this);
}

void TKOCustomListView::DoListItemChange(TKOListViewItem* item) {
    // Edit mode is not tested here, unlike in SetItemIndexInternal: check states are what edit
    // mode displays, so their fades run there too. A checked row fades in, an unchecked one fades
    // out.
    if (m_selectionCrossfade) StartSelectionCrossfade(item->Index(), item->Checked());
    if (OnItemChange) OnItemChange(this, item);
}

void TKOCustomListView::DoItemClick(TKOListViewItem* item) {
    const std::shared_ptr<bool> alive = m_alive;
    // The handler is also called with a null item when no row is current, so handlers must allow
    // for that.
    if (OnItemClick) OnItemClick(this, item);
    if (!*alive || !item) return;
    // The handler may have deleted the row: only a row still held takes the check.
    const auto& rows = m_items->AllItems();
    // Compares addresses only and does not look inside item, which may already point to a freed
    // row.
    if (std::find(rows.begin(), rows.end(), item) != rows.end()) item->SyncCheckedFromGlyphButton();
}

// Reports a click on a row's control twice: now through OnButtonClick, and later through a
// deferred click report. Two tokens are needed because the handler may free the whole list or just
// the row holding the control.
void TKOCustomListView::DoControlClick(TKOListItemSimpleControl* control) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<bool> controlAlive = control->AliveToken();
    // The cast gives the handler a null row when the control's owner is not a list view row.
    if (OnButtonClick) OnButtonClick(this, dynamic_cast<TKOListViewItem*>(control->Owner()), control);
    if (!*alive) return;
    // The handler may have freed the row (and the control): the report then names none.
    m_clickEventControl = *controlAlive ? control : nullptr;
    // Already triggered and with no wait, so the report is served at the next timer tick, after
    // the current input handling has unwound.
    AddDelayedIncident(TDelayedIncident::ClickEvent, true, 0, 0);
}

void TKOCustomListView::DoControlChange(TKOListItemSimpleControl* control) {
    if (OnButtonChange) OnButtonChange(this, dynamic_cast<TKOListViewItem*>(control->Owner()), control);
}

void TKOCustomListView::DoEditModeChange() {
    if (OnEditModeChange) OnEditModeChange(this);
}

void TKOCustomListView::DoEditModeChanging(bool& handled) {
    // The handler answers through the reference; its value goes back to the caller, which decides
    // what to do with it.
    if (OnEditModeChanging) OnEditModeChanging(this, handled);
}

void TKOCustomListView::ForgetObject(TKOListItemObject* object) {
    // The control is held as a raw pointer between DoControlClick and the timer tick, so an object
    // destroyed in between must be dropped here. The report itself stays queued and then names no
    // control.
    if (m_clickEventControl == object) m_clickEventControl = nullptr;
}

void TKOCustomListView::ForgetAppearance(const TKOAppearanceObjects* appearance) {
    // During teardown the rows are already gone when the slots are destroyed, so there is nothing
    // left to forget.
    if (!m_items) return;
    for (TKOListViewItem* row : m_items->AllItems())
        if (static_cast<const TKOAppearanceObjects*>(row->Objects().Appearance()) == appearance) row->Objects().SetAppearance(nullptr);
}

// --- appearance bookkeeping

TListItemPurposes TKOCustomListView::ActivePurposes() const {
    // Slots are tested for null because they are created and released one at a time. Two active
    // slots with the same purpose give a single entry in the set.
    TListItemPurposes purposes;
    for (const auto& appearance : m_appearances)
        if (appearance && appearance->Active()) purposes.Include(appearance->Purpose());
    return purposes;
}

void TKOCustomListView::BeginUpdateAppearance() {
    // Calls may nest, and only the outermost one clears the collected sets; an inner call must not
    // lose what was noted before it.
    if (m_updatingAppearance++ == 0) {
        m_changedAppearanceObjects = {};
        m_changedAppearanceHeights = {};
    }
}

void TKOCustomListView::EndUpdateAppearance(TListItemPurposes purposes) {
    // A call without a matching Begin is ignored, which keeps the counter from going below zero.
    if (m_updatingAppearance == 0) return;
    if (--m_updatingAppearance > 0) return;
    const TListItemPurposes objects = purposes | m_changedAppearanceObjects;
    // Rebuilding objects also refreshes the offsets, so purposes handled that way are taken out of
    // the height work. With objects {Header} and heights {Header, Footer} noted and no argument,
    // the bits are 2 and 6: Header is rebuilt and 6 & ~2 = 4 leaves Footer for the height pass.
    const TListItemPurposes heights = m_changedAppearanceHeights - purposes - m_changedAppearanceObjects;
    UpdateAppearanceObjects(objects);
    UpdateAppearanceHeights(heights);
}

void TKOCustomListView::AppearanceObjectsChanged(TKOItemAppearanceProperties* properties) {
    // Filling a row can itself make the appearance report a change; acting on it would start
    // another reset from inside the running one.
    if (m_resettingObjects || !properties) return;
    if (m_updatingAppearance > 0) m_changedAppearanceObjects.Include(properties->Purpose());
    else UpdateAppearanceObjects({properties->Purpose()});
}

// Needs no test of m_resettingObjects, since a height change only marks offsets and updates limits
// and builds no objects.
void TKOCustomListView::AppearanceHeightChanged(TKOItemAppearanceProperties* properties) {
    if (!properties) return;
    if (m_updatingAppearance > 0) m_changedAppearanceHeights.Include(properties->Purpose());
    else UpdateAppearanceHeights({properties->Purpose()});
}

void TKOCustomListView::UpdateAppearanceObjects(TListItemPurposes purposes) {
    if (!m_items) return;
    // Purposes without an active slot are dropped: asking for {Header, Footer} while only Item and
    // Header are active leaves {Header}.
    const TListItemPurposes mask = ActivePurposes() & purposes;
    // This return is essential: ResetObjects takes an empty set to mean all rows, so passing an
    // empty mask on would rebuild everything when nothing was due.
    if (mask.Empty()) return;
    ResetObjects(mask);
    MarkHeightsChanged();
    UpdateScrollingLimits();
    InvalidateList();
}

// The light counterpart of UpdateAppearanceObjects: the rows keep their objects and only the
// layout is worked out again.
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
    // One active slot with a real appearance is enough to go through the rows. When there is none,
    // the loop is skipped, since ResetItemObjects would build nothing for any of them.
    for (const auto& appearance : m_appearances)
        if (appearance && appearance->Active() && appearance->Objects() && !IsNullAppearance(appearance->Objects())) any = true;
    if (any)
        for (int i = 0; i < m_items->Count(); ++i) {
            TKOListViewItem* row = m_items->GetItem(i);
            // A row that never made its objects makes them with the look of the time.
            if (!row->HasObjects() && !row->MadeObjects()) continue;
            if (purposes.Empty() || purposes.Contains(row->Purpose())) ResetItemObjects(row);
        }
    // Marked even when no row was reset; the cost is at most one rebuild at the next read.
    MarkHeightsChanged();
}

// Picks the slot that dresses a row, or null when the slot is inactive. Headers and footers use
// their own slot and do not fall back to the item slot.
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
    // An active item-edit slot wins over the item slot, so switching edit mode changes the look of
    // ordinary rows without touching their purpose.
    if (TKOItemAppearanceProperties* edit = active(TAppearanceType::ItemEdit)) return edit;
    return active(TAppearanceType::Item);
}

void TKOCustomListView::ResetItemObjects(TKOListViewItem* item) {
    if (m_resettingObjects || !item) return;
    // While this scope lasts, a nested call returns at the test above and AppearanceObjectsChanged
    // ignores reports, so a row is not rebuilt from within its own rebuild.
    TFlagScope resetting(m_resettingObjects);
    // Cleared before the early return below, so a row whose slot is inactive or holds the null
    // appearance ends up without the flag.
    item->m_flags.Exclude(TKOListViewItem::TFlag::HasObjects);
    TKOItemAppearanceProperties* properties = AppearanceFor(item);
    TKOItemAppearanceObjects* objects = properties ? properties->Objects() : nullptr;
    if (!objects || IsNullAppearance(objects)) return;
    const std::shared_ptr<bool> alive = m_alive;
    bool handled = false;
    // A handler that sets handled has filled the row itself, and the appearance then adds nothing.
    // The steps after it, the flag, the pending data and OnUpdateObjects, run in both cases.
    if (OnUpdatingObjects) OnUpdatingObjects(this, item, handled);
    if (!*alive) return;
    if (!handled) objects->ResetObjects(item);
    // From now on the row has its objects, until they are cleared.
    item->SetHasObjects();
    // Comes after the objects are made, since the data needs objects to go to, and before
    // OnUpdateObjects, so that handler sees the row filled.
    item->DeliverPendingData();
    if (!*alive) return;
    if (OnUpdateObjects) OnUpdateObjects(this, item);
}

// Answers in order of cost: a row that has made its objects is counted, a row a handler might fill
// has to be filled to know, and for the rest the appearance says whether it makes objects, without
// building any.
bool TKOCustomListView::RowHasObjects(TKOListViewItem* item) {
    // A row that had objects counts what it holds now; one that never made them
    // counts what it will make.
    if (item->HasObjects() || item->MadeObjects()) return item->Count() > 0;
    // A handler may make the objects itself: only making them tells.
    if (OnUpdatingObjects || m_resettingObjects) return item->Objects().Count() > 0;
    TKOItemAppearanceProperties* properties = AppearanceFor(item);
    TKOItemAppearanceObjects* objects = properties ? properties->Objects() : nullptr;
    // An inactive slot and the null appearance both answer false, as neither puts anything in a
    // row.
    return objects && !IsNullAppearance(objects) && objects->MakesObjects();
}

// --- TKOListView

TKOListView::TKOListView(ui::Component* owner) : TKOCustomListView(owner, TDeferAppearances{}) { InitializeAppearances(); }

// Reached through the call in TKOListView's constructor body, when virtual calls already resolve
// to this class. From the base constructor the null appearance would have been chosen instead.
void TKOListView::InitializeItemAppearance(TKOItemAppearanceProperties& appearance) {
    TRegisterAppearanceOption option = TRegisterAppearanceOption::DefaultItem;
    switch (appearance.AppearanceType()) {
    case TAppearanceType::Item: option = TRegisterAppearanceOption::DefaultItem; break;
    case TAppearanceType::ItemEdit: option = TRegisterAppearanceOption::DefaultItemEdit; break;
    case TAppearanceType::Header: option = TRegisterAppearanceOption::DefaultHeader; break;
    case TAppearanceType::Footer: option = TRegisterAppearanceOption::DefaultFooter; break;
    }
    // When no registered class holds the option, the slot is given null, so default appearances
    // should be registered before a list view is constructed.
    appearance.SetAppearanceClass(registry::FindDefaultAppearance(option));
}

QString TKOListView::ItemAppearanceClassName() const {
    // AppearanceProperties has no const form; the cast is there only to read the name, and nothing
    // is changed through it.
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::Item).AppearanceClassName();
}
void TKOListView::SetItemAppearanceClassName(const QString& name) {
    AppearanceProperties(TAppearanceType::Item).SetAppearanceClassName(name);
}
QString TKOListView::ItemEditAppearanceClassName() const {
    return const_cast<TKOListView*>(this)->AppearanceProperties(TAppearanceType::ItemEdit).AppearanceClassName();
}
void TKOListView::SetItemEditAppearanceClassName(const QString& name) {
    // Forwards to the slot only. Hiding the delete button and unchecking the rows are steps of
    // SetItemEditAppearanceName and are not repeated here.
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
