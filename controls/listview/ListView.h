#pragma once
// The list view of the screens: one styled control showing a vertical list of rows,
// each row drawn from the named objects its appearance creates for it. It holds the
// rows (Items), the four appearance slots (item, item-edit, header, footer), the
// current row, the scroll offset and the edit mode, and answers the row objects'
// questions (IKOListViewController, IKOListItemStyleResources). Its deferred events
// (the click report, the repaint report, a queued selection) are served by one
// recurrent timer of 16 ms on the platform's timer service, which exists only while
// something is pending.
//
// Row offsets are rebuilt lazily: the setters only mark them, and the readers
// (ScrollTo, GetItemRect, painting, touch lookups) rebuild them once when marked.
//
// TKOListView starts with the registered default appearances; TKOCustomListView with
// the null appearance (no row objects).

#include "controls/listview/AppearanceRegistry.h"
#include "controls/listview/ListViewItems.h"
#include "controls/listview/ListViewPlatform.h"
#include "platform/ui/Animation.h"
#include "platform/ui/InertialScroller.h"
#include "platform/ui/Style.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui {
class Edit;
class Layout;
class SpeedButton;
}  // namespace ui

namespace listview {

class TKOListItemSimpleControl;
class TScrollBar;

// The search box hands its filter to the list it sits on.
class ISearchResponder {
public:
    virtual ~ISearchResponder() = default;
    virtual void SetFilter(TKOListViewItems::TPredicate predicate) = 0;
};

using TItemEvent = std::function<void(rtl::TObject* sender, TKOListViewItem* item)>;
using TItemClickEventEx = std::function<void(rtl::TObject* sender, int itemIndex, PointF localClickPos, TKOListItemObject* itemObject)>;
using THandleChangeEvent = std::function<void(rtl::TObject* sender, bool& handled)>;
using TItemControlEvent = std::function<void(rtl::TObject* sender, TKOListViewItem* item, TKOListItemSimpleControl* object)>;
using TUpdatingObjectsEvent = std::function<void(rtl::TObject* sender, TKOListViewItem* item, bool& handled)>;
using TDeleteChangeVisibilityEvent = std::function<void(rtl::TObject* sender, bool value)>;
using TDeletingItemEvent = std::function<void(rtl::TObject* sender, int index, bool& canDelete)>;
using TDeleteItemEvent = std::function<void(rtl::TObject* sender, int index)>;

class TKOCustomListView : public ui::StyledControl,
                          public IKOListViewController,
                          public IKOListItemStyleResources,
                          public ISearchResponder {
public:
    enum class TDelayedIncident { ChangeRepainted, Invalidate, SetItemIndex, ClickEvent };
    enum class TInternalDragMode { None, Drag, Swype };
    enum class TTransitionType { None, EditMode, DeleteMode };
    enum class TPullRefreshAnimation { NotPlaying, Playing, Finished };
    // Width of the delete button beside a row; seconds of its slide.
    static constexpr float DeleteButtonWidth = 72;
    static constexpr double DeleteModeTransitionSeconds = 0.15;
    // Seconds of the edit-mode transition; fade-in and fade-out of a row's selection.
    static constexpr double EditModeTransitionSeconds = 0.1;
    static constexpr double SelectionFadeInSeconds = 0.125;
    static constexpr double SelectionFadeOutSeconds = 0.25;
    // Period of the recurrent timer; wait of the repaint report after the last paint.
    static constexpr int RecurrentTimerMs = 16;
    static constexpr double ChangeRepaintedSeconds = 0.1;
    static constexpr float ScrollBarWidth = 7;
    static inline const QString DefaultDeleteButtonText = QStringLiteral("Delete");

    // The item, item-edit, header and footer heights and appearance names.
    class TKOPublishedAppearance {
    public:
        explicit TKOPublishedAppearance(TKOCustomListView* owner) : m_owner(owner) {}
        int ItemHeight() const;
        void SetItemHeight(int height);
        int ItemEditHeight() const;
        void SetItemEditHeight(int height);
        int HeaderHeight() const;
        void SetHeaderHeight(int height);
        int FooterHeight() const;
        void SetFooterHeight(int height);
        QString ItemAppearance() const;
        void SetItemAppearance(const QString& name);
        QString ItemEditAppearance() const;
        void SetItemEditAppearance(const QString& name);
        QString HeaderAppearance() const;
        void SetHeaderAppearance(const QString& name);
        QString FooterAppearance() const;
        void SetFooterAppearance(const QString& name);

    private:
        TKOCustomListView* m_owner;
    };

    // The appearance objects of the four slots, through which screens restyle rows.
    class TKOPublishedObjects {
    public:
        explicit TKOPublishedObjects(TKOCustomListView* owner) : m_owner(owner) {}
        TKOItemAppearanceObjects* ItemObjects() const;
        void SetItemObjects(const TKOItemAppearanceObjects* value);
        TKOItemAppearanceObjects* ItemEditObjects() const;
        void SetItemEditObjects(const TKOItemAppearanceObjects* value);
        TKOItemAppearanceObjects* HeaderObjects() const;
        void SetHeaderObjects(const TKOItemAppearanceObjects* value);
        TKOItemAppearanceObjects* FooterObjects() const;
        void SetFooterObjects(const TKOItemAppearanceObjects* value);

    private:
        TKOCustomListView* m_owner;
    };

    // Takes the current platform services; EUnsupportedPlatformService
    // "Unsupported platform service: IFMXTimerService" without a timer service.
    explicit TKOCustomListView(ui::Component* owner = nullptr);
    ~TKOCustomListView() override;
    QString ClassName() const override { return QStringLiteral("TKOCustomListView"); }

    // --- rows and selection
    TKOListViewItems& Items() { return *m_items; }
    int ItemCount() const { return m_items->Count(); }
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int index);
    // The row at ItemIndex, null when there is none.
    TKOListViewItem* Selected() const;
    void SetSelected(TKOListViewItem* item);
    // Empties the rows and clears the current row without an event.
    void ClearItems();

    // --- scrolling and geometry
    float ScrollViewPos() const { return m_scrollViewPos; }
    // Kept within 0..GetMaxScrollViewPos.
    void SetScrollViewPos(float position);
    // Scrolls the least distance that brings the row fully into view.
    void ScrollTo(int index);
    // The row's rectangle in local coordinates at the current scroll offset; empty
    // outside the rows.
    RectF GetItemRect(int index);
    // Inner margins of every row (left 10, right 11 at first).
    TBounds& ItemSpaces() { return m_itemSpaces; }
    void SetItemSpaces(const ui::Bounds& spaces) { m_itemSpaces.SetValue(spaces); }
    // Space kept around the rows; negative values become 0.
    int SideSpace() const { return m_sideSpace; }
    void SetSideSpace(int space);
    int GetMaxScrollViewPos();

    // --- look and behaviour
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    bool AllowSelection() const { return m_allowSelection; }
    void SetAllowSelection(bool on) { m_allowSelection = on; }
    bool AlternatingColors() const { return m_alternatingColors; }
    void SetAlternatingColors(bool on);
    bool ShowSelection() const { return m_showSelection; }
    void SetShowSelection(bool on);
    bool CanSwipeDelete() const { return m_canSwipeDelete; }
    void SetCanSwipeDelete(bool on) { m_canSwipeDelete = on; }
    bool AutoTapScroll() const { return m_autoTapScroll; }
    void SetAutoTapScroll(bool on) { m_autoTapScroll = on; }
    int AutoTapTreshold() const { return m_autoTapTreshold; }
    void SetAutoTapTreshold(int points) { m_autoTapTreshold = points; }
    bool DisableMouseWheel() const { return m_disableMouseWheel; }
    void SetDisableMouseWheel(bool on) { m_disableMouseWheel = on; }
    // The delete button's text while it exists.
    QString DeleteButtonText() const;
    void SetDeleteButtonText(const QString& text);
    bool EditMode() const { return m_editMode; }
    void SetEditMode(bool on);
    bool SearchVisible() const { return m_searchVisible; }
    void SetSearchVisible(bool on);
    bool SearchAlwaysOnTop() const { return m_searchAlwaysOnTop; }
    void SetSearchAlwaysOnTop(bool on);
    bool SelectionCrossfade() const { return m_selectionCrossfade; }
    void SetSelectionCrossfade(bool on);
    bool PullToRefresh() const { return m_pullToRefresh; }
    void SetPullToRefresh(bool on);

    // --- appearances
    TKOPublishedAppearance& ItemAppearance() { return m_publishedAppearance; }
    TKOPublishedObjects& ItemAppearanceObjects() { return m_publishedObjects; }
    TKOItemAppearanceProperties& AppearanceProperties(TAppearanceType type) { return *m_appearances[size_t(type)]; }
    // The default row heights of the four kinds.
    int GetDefaultItemHeight() const { return m_appearances[0]->Height(); }
    int GetDefaultItemEditHeight() const { return m_appearances[1]->Height(); }
    int GetDefaultHeaderHeight() const { return m_appearances[2]->Height(); }
    int GetDefaultFooterHeight() const { return m_appearances[3]->Height(); }

    // --- the appearance registry (AppearanceRegistry.h)
    static void RegisterAppearance(TItemAppearanceObjectsClass factory, const QString& displayName,
                                   TRegisterAppearanceOptions options, const QString& unitName = QString()) {
        registry::RegisterAppearance(factory, displayName, options, unitName);
    }
    static void RegisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories, const std::vector<QString>& displayNames,
                                    TRegisterAppearanceOptions options, const QString& unitName = QString()) {
        registry::RegisterAppearances(factories, displayNames, options, unitName);
    }
    static void UnregisterAppearance(TItemAppearanceObjectsClass factory) { registry::UnregisterAppearance(factory); }
    static void UnregisterAppearances(const std::vector<TItemAppearanceObjectsClass>& factories) {
        registry::UnregisterAppearances(factories);
    }
    static std::vector<TRegisteredAppearance> GetRegisteredAppearances(TRegisterAppearanceOptions filter = {}) {
        return registry::GetRegisteredAppearances(filter);
    }

    // --- events (each fires only when assigned)
    ui::TNotifyEvent OnChange;
    ui::TNotifyEvent OnChangeRepainted;
    ui::TNotifyEvent OnSearchChange;
    TItemEvent OnItemClick;
    TItemClickEventEx OnItemClickEx;
    TItemEvent OnItemChange;
    THandleChangeEvent OnEditModeChanging;
    ui::TNotifyEvent OnEditModeChange;
    TItemControlEvent OnButtonClick;
    TItemControlEvent OnButtonChange;
    TItemEvent OnUpdateObjects;
    TUpdatingObjectsEvent OnUpdatingObjects;
    TDeleteChangeVisibilityEvent OnDeleteChangeVisible;
    TDeletingItemEvent OnDeletingItem;
    TDeleteItemEvent OnDeleteItem;
    ui::TNotifyEvent OnPullRefresh;

    // --- IKOListViewController
    float GetEditModeTransitionAlpha() const override { return m_editModeTransitionAlpha; }
    float GetDeleteModeTransitionAlpha() const override { return m_deleteModeTransitionAlpha; }
    bool IsDeleteModeAllowed() const override;
    void SetDeleteButtonItem(TKOListItem* item, bool show) override;
    float GetItemEditOffset(TKOListItem* item) override;
    float GetItemDeleteCutoff(TKOListItem* item) override;
    float GetItemSelectionAlpha(TKOListItem* item) override;
    RectF GetClientRect() const override { return LocalRect(); }
    // --- IKOListItemStyleResources: applies the style first when it is pending.
    TKOListItemStyleResources* GetStyleResources() override;
    // --- ISearchResponder: the rows' filter.
    void SetFilter(TKOListViewItems::TPredicate predicate) override { m_items->SetFilter(std::move(predicate)); }

    // --- input (local coordinates)
    void MouseDown(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    void MouseMove(ui::ShiftState shift, float x, float y) override;
    void MouseUp(ui::MouseButton button, ui::ShiftState shift, float x, float y) override;
    // Half a default row per notch (the scroll bar's small change).
    void MouseWheel(ui::ShiftState shift, int wheelDelta, bool& handled) override;
    // Page up and down, home, end, the arrows and a row's first letter move the
    // current row (past headers and footers).
    void KeyDown(int& key, QChar& keyChar, ui::ShiftState shift) override;
    // An embedded control of the row under the point, else the usual answer.
    ui::Control* ObjectAtPoint(PointF absolute) override;

    // --- layout (for the rows, the appearances and the tests)
    // 0 outside the rows; the row's own height when at least 1, else its kind's default.
    int GetItemHeight(int index);
    void MarkHeightsChanged() { m_heightSumsNeedUpdate = true; }
    void UpdateHeightSums();
    // Offsets of the rows' tops from the content top.
    const std::vector<int>& HeightSums() { UpdateHeightSums(); return m_heightSums; }
    // The content height.
    int MaxKnownHeight() { UpdateHeightSums(); return m_maxKnownHeight; }
    // The row at a content offset, -1 without rows.
    int FindItemAbsoluteAt(int y);
    // A row's rectangle within `view`, moved in by `indent` on both sides.
    RectF GetItemRelativeRect(int index, const RectF& view, float indent);
    // The first object of the row whose rectangle holds the point, or null.
    TKOListItemObject* FindObjectAt(int index, PointF point);
    bool HasTouchTracking() const;
    // Touch tracking with elastic scrolling past the ends.
    bool HasStretchyScrolling() const;
    // The scrolling physics (touch platforms only), null elsewhere.
    ui::InertialScroller* AniCalc() const { return m_aniCalc.get(); }
    // The physics are moving the list.
    bool ScrollingActive() const { return m_scrollingActive; }
    // How far the list is carried past an end (negative past the top).
    float ScrollStretchStrength() const { return m_scrollStretchStrength; }
    // The drag mode of the touch in progress.
    TInternalDragMode DragListMode() const { return m_dragListMode; }

    // --- delete button, pull-to-refresh and search box
    // The delete button beside a row (null before its first use) and its layout.
    ui::SpeedButton* DeleteButton() const { return m_deleteButton; }
    ui::Layout* DeleteLayout() const { return m_deleteLayout; }
    // Deletes the row showing the delete button (OnDeletingItem may refuse); a section
    // left empty goes with it.
    void DeleteButtonClicked();
    // How far the list is pulled down past its top.
    float GetPullRefreshStrength() const;
    // The spinner's spokes (0..12), its alpha, and the bar's width.
    int GetPullRefreshIndicatorSteps() const;
    float GetPullRefreshIndicatorAlpha() const;
    float GetPullRefreshStrokeWidth() const;
    TPullRefreshAnimation PullRefreshAnimation() const { return m_pullRefreshAnimation; }
    bool PullRefreshTriggered() const { return m_pullRefreshTriggered; }
    // The search box (null before it is first shown on a platform with search).
    ui::Edit* SearchEdit() const { return m_searchEdit; }
    // The search box leaves the top with the first row.
    bool SearchScrollsAway() const;
    IFMXTimerService& TimerService() const { return *m_timerService; }
    TScrollBar* ScrollBar() const { return m_scrollBar; }
    // Row showing the delete button and the previous one, -1 for none.
    int DeleteButtonIndex() const { return m_deleteButtonIndex; }
    int PrevDeleteButtonIndex() const { return m_prevDeleteButtonIndex; }
    TTransitionType TransitionType() const { return m_transitionType; }
    // The recurrent timer exists (something is pending).
    bool HasRecurrentTimer() const { return m_recurrentTimer != 0; }
    // Selection alpha of full selection: 0.5 in edit mode, else 1.
    float GetMaxSelectionAlpha() const { return m_editMode ? 0.5f : 1.f; }
    // The row's current selection alpha (its fade, else the full alpha).
    float GetItemSelectionAlpha(int index) const;
    bool IsItemSelected(int index, bool includeChecked, bool includeFading);
    // Rows are painted selected by their check state (edit mode with a check layout).
    bool ShowsCheckSelection();
    // The colours read from the style.
    TAlphaColor BackgroundStyleColor() const { return m_backgroundStyleColor; }
    TAlphaColor SelectionStyleColor() const { return m_selectionStyleColor; }

    // --- appearance bookkeeping (the appearance objects and properties call these)
    void BeginUpdateAppearance();
    void EndUpdateAppearance(TListItemPurposes purposes = {});
    void AppearanceObjectsChanged(TKOItemAppearanceProperties* properties);
    void AppearanceHeightChanged(TKOItemAppearanceProperties* properties);
    // Resets the objects of the shown rows of those purposes (all rows for none).
    void ResetObjects(TListItemPurposes purposes);
    // Rebuilds one row's objects with the appearance of its purpose.
    void ResetItemObjects(TKOListViewItem* item);
    // The row has objects, or gets some when it makes them (it makes none to answer).
    bool RowHasObjects(TKOListViewItem* item);
    // Rows are being reset for a style change: objects take the style's values first.
    bool IsUpdatingStyleResources() const { return m_updateStyleResources; }
    // The appearance objects are going: rows forget them.
    void ForgetAppearance(const TKOAppearanceObjects* appearance);
    // A row object is going: a pending click report forgets it.
    void ForgetObject(TKOListItemObject* object);

    // --- the selection as rows, keys and touch change it
    void SetItemIndexInternal(int index, bool disableObjectSelect, bool disableCrossfade);

    // The virtual operations descendants may override, and the hooks the rows and
    // row objects call.
    virtual void ScrollStretchChanged();
    // Queues the repaint report, then fires OnChange.
    virtual void DoChange();
    virtual void DoChangeRepainted();
    // A row's check state changed: its fade starts (with SelectionCrossfade), then
    // OnItemChange.
    virtual void DoListItemChange(TKOListViewItem* item);
    // OnItemClick, then the row takes its glyph button's check state.
    virtual void DoItemClick(TKOListViewItem* item);
    // OnButtonClick, then the click report at the next timer tick.
    virtual void DoControlClick(TKOListItemSimpleControl* control);
    virtual void DoControlChange(TKOListItemSimpleControl* control);
    virtual void DoEditModeChange();
    virtual void DoEditModeChanging(bool& handled);
    // The row margins; the visible scroll bar's width joins the right margin.
    virtual RectF GetFinalItemSpaces(bool forceIncludeScrollBar);

protected:
    struct TDeferAppearances {};
    // Leaves the four slots without a class: the most derived constructor calls
    // InitializeAppearances.
    TKOCustomListView(ui::Component* owner, TDeferAppearances);
    // Gives each of the four slots its first appearance class.
    void InitializeAppearances();
    // The first class of a slot: the null appearance.
    virtual void InitializeItemAppearance(TKOItemAppearanceProperties& appearance);

    void Paint(ui::Canvas& canvas) override;
    void Resize() override;
    void ApplyStyle() override;
    QString GetDefaultStyleLookupName() const override { return QStringLiteral("listviewstyle"); }

private:
    friend class TKOListViewItems;
    friend class TKOListViewItem;
    friend class TKOListView;

    struct TDelayedIncidentEntry {
        TDelayedIncident Incident;
        bool Triggered;
        double StartTime;
        double TimeToWait;
        int64_t CustomData;
    };
    struct TItemSelectionAlpha {
        double StartTime = 0;
        float Alpha = 0;
        float StartAlpha = 0;
    };

    void Construct();
    void ItemsNotify();
    // Row offsets marked, scrolling limits updated, invalidated.
    void ItemsResize();
    void InvalidateList() { Repaint(); }
    void UpdateScrollingLimits();
    void UpdateScrollBar();
    // The scroll bar's small change and the wheel's step: half a default row.
    float SmallScrollStep() const { return float(GetDefaultItemHeight()) * 0.5f; }
    void ScrollBarChange();
    void SetScrollViewPosInternal(float position);
    void UpdateAppearanceObjects(TListItemPurposes purposes);
    void UpdateAppearanceHeights(TListItemPurposes purposes);
    TListItemPurposes ActivePurposes() const;
    TKOItemAppearanceProperties* AppearanceFor(const TKOListViewItem* item) const;
    void StyleResourcesChanged();
    void ResetEditModeObjects();
    void EditModeTransitionBegin();
    void EditModeTransitionEnd();
    void DeleteModeTransitionEnd();
    void SetDeleteButtonIndex(int index);
    void ProcessTransition();
    void StartSelectionCrossfade(int index, bool fadeIn);
    void ProcessSelectionFades();
    // The row under a touch becomes current: at the press, at the release.
    void SetNewItemIndex(int index);
    void SetNewItemIndexOnClick(int index);
    void SetTapSelectIndex(int index);
    void ProcessTapSelect();
    // Hides a shown delete button (or unchecks rows of delete glyphs) on a touch; true
    // when the touch is used up by that.
    bool CancelDeleteOnTap();
    void SetScrollStretchStrength(float strength);
    bool NeedsBoundsAnimation() const;
    bool HasSearchFeatures() const;
    void UpdateSearchEditPos();
    void SearchEditResize();
    void SearchEditChange();
    // The search box's height when it is shown (rows start below it).
    int SearchOffset() const;
    void UpdateDeleteButtonLayout();
    void DeleteModeTransitionBegin();
    void PullRefreshCheck();
    void PullRefreshAnimationStart();
    void ProcessPullRefreshAnimation();
    void DoPullRefresh();
    void DrawPullRefreshIndicator(ui::Canvas& canvas, float opacity);
    void DrawPullRefreshStroke(ui::Canvas& canvas, float opacity);
    void DrawScrollStretchGlow(ui::Canvas& canvas, float opacity);
    void AniCalcStart();
    void AniCalcChange();
    void AniCalcStop();
    void DrawItemSelection(ui::Canvas& canvas, int index, float opacity);
    // The pinned header's rectangle: at the top, pushed up by the next section.
    RectF GetStickyHeaderRect(int first, int header, const RectF& view, float indent);
    void AddDelayedIncident(TDelayedIncident incident, bool triggered, int64_t customData, double timeToWait);
    void TriggerIncidents(TDelayedIncident incident, bool restartWait);
    bool NeedsRecurrentTimer() const;
    void UpdateRecurrentTimer();
    void DestroyRecurrentTimer();
    void RecurrentTimerTick();
    void ProcessDelayedIncidents();
    void DrawListItems(ui::Canvas& canvas, float opacity);
    std::pair<int, int> VisibleRange();

    IFMXTimerService* m_timerService = nullptr;
    IFMXSystemInformationService* m_systemInformation = nullptr;
    IFMXListingService* m_listingService = nullptr;
    std::unique_ptr<TKOListViewItems> m_items;
    bool m_painting = false;
    bool m_resettingObjects = false;
    TKOPublishedAppearance m_publishedAppearance{this};
    TKOPublishedObjects m_publishedObjects{this};
    std::unique_ptr<TKOItemAppearanceProperties> m_appearances[4];  // by TAppearanceType
    IFMXTimerService::TTimerHandle m_recurrentTimer = 0;
    std::vector<TDelayedIncidentEntry> m_delayedIncidents;
    std::map<int, TItemSelectionAlpha> m_selectionAlphas;
    int m_itemIndex = -1;
    float m_scrollViewPos = 0;
    PointF m_mouseDownAt;
    PointF m_mouseClickPrev;
    PointF m_mouseClickDelta;
    float m_mousePrevScrollPos = 0;
    std::unique_ptr<ui::InertialScroller> m_aniCalc;
    bool m_scrollingActive = false;
    bool m_scrollingMouseTouch = false;
    bool m_needShowScrollBar = false;
    int m_tapSelectItemIndex = -1;
    int m_tapSelectNewIndexApplied = -1;
    double m_tapSelectStartTime = 0;
    int m_autoTapDistance = 0;
    float m_scrollStretchStrength = 0;
    ui::Layout* m_deleteLayout = nullptr;     // child, made on first use
    ui::SpeedButton* m_deleteButton = nullptr;  // inside the layout
    ui::Edit* m_searchEdit = nullptr;         // child, made on first use
    bool m_pullRefreshTriggered = false;
    TPullRefreshAnimation m_pullRefreshAnimation = TPullRefreshAnimation::NotPlaying;
    double m_pullRefreshAnimationStartTime = 0;
    double m_pullRefreshAnimationStopTime = 0;
    // The tap-to-top scroll and the scroll bar's fade.
    ui::FloatAnimator m_scrollAnimator;
    ui::FloatAnimator m_scrollBarFade;
    bool m_mouseClicked = false;
    int m_mouseClickIndex = -1;
    int m_mouseEventIndex = -1;
    int m_mouseSetItemIndex = -1;
    TBounds m_itemSpaces{10, 0, 11, 0};
    int m_clickEventItemIndex = -1;
    PointF m_clickEventMousePos;
    TKOListItemObject* m_clickEventControl = nullptr;
    std::vector<int> m_heightSums;
    bool m_heightSumsNeedUpdate = false;
    int m_maxKnownHeight = 0;
    int m_sideSpace = 0;
    float m_scrollScale = 1;
    TAlphaColor m_backgroundStyleColor = 0xFFFFFFFF;
    TAlphaColor m_selectionStyleColor = 0xFF0000FF;
    ui::StyleImage* m_selectionStyleImage = nullptr;
    ui::StyleImage* m_headerStyleImage = nullptr;
    TScrollBar* m_scrollBar = nullptr;  // owned child
    bool m_transparent = false;
    bool m_allowSelection = true;
    bool m_alternatingColors = false;
    bool m_showSelection = true;
    bool m_autoTapScroll = false;
    int m_autoTapTreshold = 8;
    QString m_deleteButtonText = DefaultDeleteButtonText;
    bool m_editMode = false;
    bool m_canSwipeDelete = true;
    int m_deleteButtonIndex = -1;
    int m_prevDeleteButtonIndex = -1;
    int m_updatingAppearance = 0;
    TListItemPurposes m_changedAppearanceObjects;
    TListItemPurposes m_changedAppearanceHeights;
    std::unique_ptr<TKOListItemStyleResources> m_styleResources;
    bool m_updateStyleResources = false;
    bool m_disableMouseWheel = false;
    double m_transitionStartTime = 0;
    TTransitionType m_transitionType = TTransitionType::None;
    float m_editModeTransitionAlpha = 0;
    float m_deleteModeTransitionAlpha = 0;
    TInternalDragMode m_dragListMode = TInternalDragMode::None;
    bool m_searchVisible = false;
    bool m_searchAlwaysOnTop = true;
    bool m_selectionCrossfade = false;
    bool m_pullToRefresh = false;
    // Cleared when the control goes, so a handler that frees it ends the dispatch.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The list view the screens use: it starts with the registered default appearances
// and its slots are also switched by appearance name and class name.
class TKOListView : public TKOCustomListView {
public:
    explicit TKOListView(ui::Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TKOListView"); }

    QString ItemAppearanceClassName() const;
    void SetItemAppearanceClassName(const QString& name);
    QString ItemEditAppearanceClassName() const;
    void SetItemEditAppearanceClassName(const QString& name);
    QString HeaderAppearanceClassName() const;
    void SetHeaderAppearanceClassName(const QString& name);
    QString FooterAppearanceClassName() const;
    void SetFooterAppearanceClassName(const QString& name);
    QString ItemAppearanceName() const;
    void SetItemAppearanceName(const QString& name);
    QString ItemEditAppearanceName() const;
    // Also hides the delete button and unchecks every row.
    void SetItemEditAppearanceName(const QString& name);
    QString HeaderAppearanceName() const;
    void SetHeaderAppearanceName(const QString& name);
    QString FooterAppearanceName() const;
    void SetFooterAppearanceName(const QString& name);

protected:
    // The registered class holding the slot's default option (null when none does).
    void InitializeItemAppearance(TKOItemAppearanceProperties& appearance) override;
};

}  // namespace listview
