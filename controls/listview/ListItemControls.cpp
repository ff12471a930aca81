/*
 * Handles touch, selection and drawing for the interactive objects of a list row. A press is
 * recorded on touch down and becomes a click on release, and Click carries on into the check
 * state, the OnChange event and the controller's delete mode. Handlers run in the middle of these
 * chains and may delete the object, so code that continues afterwards first tests the token from
 * AliveToken. Drawing relies on LocalRect having been calculated and takes its fading from the
 * controller's edit and delete transitions. Setters either ask for a repaint or also mark the
 * cached text layout as stale, which the next text pass then rebuilds.
 */
#include "controls/listview/ListItemControls.h"

#include "controls/listview/ListView.h"
#include "controls/listview/ListViewPlatform.h"
#include "platform/rtl/TimerService.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Control.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace listview {

namespace {

// A null image draws nothing, so a style that lacks one leaves that part blank and callers need no
// test of their own.
void DrawImage(ui::StyleImage* image, ui::Canvas& canvas, const RectF& rect, float opacity, TAlphaColor tint = 0) {
    if (image) image->DrawToCanvas(canvas, rect, opacity, tint);
}

}  // namespace

// --- TKOListItemSimpleControl

TKOListItemSimpleControl::TKOListItemSimpleControl(TKOListItem* owner) : TKOListItemObject(owner) {}

void TKOListItemSimpleControl::SetEnabled(bool enabled) {
    // Setting the same value again must not reach DoEnabledChange, which in the text button also
    // discards the layout.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    DoEnabledChange();
}

bool TKOListItemSimpleControl::PointInLocalRect(PointF point) const {
    // With a rectangle from 100 to 140 and the default expansion of 8, x values from 92 up to 148
    // count as inside.
    return LocalRect.Inflate(m_touchExpand, m_touchExpand).Contains(point);
}

bool TKOListItemSimpleControl::MouseDown(ui::MouseButton button, ui::ShiftState, PointF point) {
    // Returning false lets the row offer the touch to its next object, so a disabled or
    // unpressable control does not swallow it.
    if (button != ui::MouseButton::Left || !m_enabled || !PointInLocalRect(point) || !CanPress()) return false;
    m_pressed = true;
    m_mouseOver = true;
    Invalidate();
    return true;
}

void TKOListItemSimpleControl::MouseMove(ui::ShiftState, PointF point) {
    // The row forwards moves to its visible objects whether or not they are pressed, so
    // m_mouseOver alone does not mean a press; the glyph button tests both flags.
    m_mouseOver = PointInLocalRect(point);
    Invalidate();
}

void TKOListItemSimpleControl::MouseUp(ui::MouseButton, ui::ShiftState, PointF point) {
    // The row also sends the release to objects that never took the press; without this test they
    // would click too.
    if (!m_pressed) return;
    // The release point is where the finger left the screen: over the object or not.
    const bool over = PointInLocalRect(point);
    // The press state is cleared before Click, because afterwards the object may be gone and its
    // fields must not be written.
    m_pressed = false;
    m_mouseOver = false;
    Invalidate();
    if (over) Click();  // the handler may free the object: nothing follows
}

void TKOListItemSimpleControl::Click() {
    if (OnClick) OnClick(this);
}

void TKOListItemSimpleControl::DoEnabledChange() { Invalidate(); }

// --- TKOListItemGlyphButton

TKOListItemGlyphButton::TKOListItemGlyphButton(TKOListItem* owner) : TKOListItemSimpleControl(owner) {}

// The timer's callback holds a raw pointer to this button, so the timer has to be stopped before
// the object goes away.
TKOListItemGlyphButton::~TKOListItemGlyphButton() { EndTransition(); }

void TKOListItemGlyphButton::SetButtonType(TKOGlyphButtonType type) {
    if (type == m_buttonType) return;
    m_buttonType = type;
    Invalidate();
}

namespace {

// The timer service of the row's list view, else the current platform's.
IFMXTimerService* TimerServiceOf(const TKOListItem* row) {
    // A row without a parent, or with a parent of another class, falls through to the platform
    // services. The result can still be null, and SetChecked then uses the process timers.
    if (row)
        if (auto* list = dynamic_cast<TKOCustomListView*>(row->Parent())) return &list->TimerService();
    return TListViewServices::Current().Timer;
}

}  // namespace

void TKOListItemGlyphButton::SetChecked(bool checked) {
    if (checked == m_checked) return;
    // A change during a running transition keeps the existing timer and only restarts the clock
    // below, so there is at most one timer per button.
    if (!m_transitionTimer) {
        // The service is remembered for as long as the timer lives, since EndTransition must
        // destroy the timer where it was created, even if the row has changed parents.
        m_timerService = TimerServiceOf(Owner());
        auto tick = [this] { TransitionTick(); };
        m_transitionTimer = m_timerService ? m_timerService->CreateTimer(TransitionTimerMs, tick)
                                           : uint64_t(rtl::TimerService::Instance().Start(TransitionTimerMs, true, tick));
    }
    m_transitionStart = m_timerService ? m_timerService->GetTick() : 0;
    // Stored before the event, so an OnChange handler that reads Checked sees the new value.
    m_checked = checked;
    // The token is shared with the destructor, which sets it to false. Holding a copy lets this
    // method learn that the handler deleted the button without touching any member.
    const std::shared_ptr<bool> alive = AliveToken();
    DoCheckedChange();
    if (*alive) Invalidate();
}

void TKOListItemGlyphButton::TransitionTick() {
    if (m_timerService) {
        // Progress comes from elapsed time and not from counting ticks, so late ticks do not
        // lengthen the transition. After 0.06 s of 0.15 s, t is 0.4: the alpha is 0.4 when
        // checking and 0.6 when unchecking.
        const double elapsed = m_timerService->GetTick() - m_transitionStart;
        const float t = float(elapsed / TransitionSeconds);
        m_transitionAlpha = m_checked ? std::min(t, 1.f) : std::max(1 - t, 0.f);
    } else {
        // Without a clock the check moves a ninth of the way per tick.
        m_transitionAlpha = std::clamp(m_transitionAlpha + (m_checked ? 1.f : -1.f) / 9, 0.f, 1.f);
    }
    Invalidate();
    if ((m_checked && m_transitionAlpha >= 1) || (!m_checked && m_transitionAlpha <= 0)) EndTransition();
}

// Can be called with no timer running: it then just puts the alpha at the end that matches
// m_checked.
void TKOListItemGlyphButton::EndTransition() {
    if (m_transitionTimer) {
        if (m_timerService) m_timerService->DestroyTimer(m_transitionTimer);
        else rtl::TimerService::Instance().Stop(rtl::TimerId(m_transitionTimer));
    }
    // Zero is what SetChecked takes as "no timer"; left set, the next change would not start one.
    m_transitionTimer = 0;
    m_timerService = nullptr;
    m_transitionAlpha = m_checked ? 1 : 0;
}

void TKOListItemGlyphButton::DoCheckedChange() {
    if (OnChange) OnChange(this);
}

void TKOListItemGlyphButton::SetData(const meta::TValue& value) {
    if (value.GetTag() == meta::TValue::Tag::Boolean) SetChecked(value.AsBoolean());
}

void TKOListItemGlyphButton::DoSelect() {
    // The base method fires OnSelect, whose handler may delete the button, so m_clickOnSelect is
    // read only if the token still holds true.
    const std::shared_ptr<bool> alive = AliveToken();
    TKOListItemSimpleControl::DoSelect();
    if (*alive && m_clickOnSelect) Click();
}

void TKOListItemGlyphButton::CalculateLocalRect(const RectF& destination, TKOListItemDrawStates states, float sceneScale) {
    RectF dest = destination;
    IKOListViewController* controller = Controller();
    if (controller && states.Contains(TKOListItemDrawState::EditMode)) {
        // Slides in from the left as the list moves into edit mode.
        dest = dest.Offset(controller->GetItemEditOffset(Owner()) * (controller->GetEditModeTransitionAlpha() - 1), 0);
    }
    TKOListItemSimpleControl::CalculateLocalRect(dest, states, sceneScale);
}

bool TKOListItemGlyphButton::MouseDown(ui::MouseButton button, ui::ShiftState shift, PointF point) {
    // Such a button is clicked by DoSelect. Taking the press as well could toggle it twice for one
    // touch, and would keep the touch from the row's other objects.
    if (m_clickOnSelect) return false;
    return TKOListItemSimpleControl::MouseDown(button, shift, point);
}

// OnClick runs first and still sees the old check state; then the state flips and OnChange fires.
// An Add button stops after OnClick and never becomes checked here.
void TKOListItemGlyphButton::Click() {
    const std::shared_ptr<bool> alive = AliveToken();
    TKOListItemSimpleControl::Click();
    if (!*alive || m_buttonType == TKOGlyphButtonType::Add) return;
    SetChecked(!m_checked);
    if (!*alive || m_buttonType != TKOGlyphButtonType::Delete) return;
    IKOListViewController* controller = Controller();
    // m_checked is read after OnChange has run, so a handler that set the state back is respected.
    // A second click passes false for the row.
    if (controller && controller->IsDeleteModeAllowed()) controller->SetDeleteButtonItem(Owner(), m_checked);
}

void TKOListItemGlyphButton::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    if (subPassNo != 0 || !states.Contains(TKOListItemDrawState::EditMode)) return;
    IKOListViewController* controller = Controller();
    const float editAlpha = controller ? controller->GetEditModeTransitionAlpha() : 1;
    const bool pressedLook = Pressed() && MouseOver();
    float opacity = GetAbsoluteOpacity();
    if (!Enabled()) opacity *= 0.6f;
    // The glyph stays at a tenth of its opacity through the first half of the edit transition and
    // then rises: an alpha of 0.75 gives 0.5, and 1 gives full opacity.
    opacity *= std::max(0.1f, 2 * editAlpha - 1);
    if (opacity < MinVisibleOpacity) return;
    TKOListItemStyleResources* res = GetStyleResources();
    if (!res) return;

    TKOGlyphButtonType type = m_buttonType;
    // A Delete button is drawn as a check box when the list does not allow delete mode, which
    // matches Click: there it only toggles.
    if (type == TKOGlyphButtonType::Delete && !(controller && controller->IsDeleteModeAllowed())) type = TKOGlyphButtonType::Checkbox;
    switch (type) {
    case TKOGlyphButtonType::Add: {
        const auto& images = res->ButtonAddItemStyleImage;
        DrawImage(pressedLook ? images.Pressed : images.Normal, canvas, LocalRect, opacity);
        break;
    }
    case TKOGlyphButtonType::Delete: {
        const auto& images = res->ButtonDeleteItemStyleImage;
        RectF r = LocalRect;
        // Only the left edge moves, so the rectangle becomes 7 narrower and the centre used for
        // the rotation below shifts by 3.5.
        r.left += 7;
        DrawImage(images.Normal, canvas, r, opacity);
        if (m_transitionAlpha > 0) {
            const ui::Matrix saved = canvas.GetMatrix();
            // A full transition is a quarter turn, so an alpha of 0.5 gives 45 degrees. The
            // Pressed image is the turning layer over Normal here, not a sign of touch.
            const float angle = -m_transitionAlpha * float(std::numbers::pi) / 2;
            canvas.SetMatrix(ui::Matrix::RotationAbout(angle, r.Center()) * saved);
            DrawImage(images.Pressed, canvas, r, opacity);
            // Later objects draw on the same canvas, so the turn must not outlive this image.
            canvas.SetMatrix(saved);
        } else {
            DrawImage(images.Pressed, canvas, r, opacity);
        }
        break;
    }
    case TKOGlyphButtonType::Checkbox: {
        const auto& images = res->ButtonCheckboxStyleImage;
        // The check box switches images at once; m_transitionAlpha has no part in its look.
        DrawImage(m_checked ? images.Pressed : images.Normal, canvas, LocalRect, opacity);
        break;
    }
    }
}

// --- TKOListItemTextButton

TKOListItemTextButton::TKOListItemTextButton(TKOListItem* owner)
    : TKOListItemSimpleControl(owner), m_font(QStringLiteral("Helvetica"), 12) {
    // Font and TextShadowOffset hand out references, so callers can change them without a setter.
    // These callbacks mark the layout as stale for such changes.
    m_font.OnChanged = [this] { TextChanged(); };
    m_textShadowOffset.OnChange = [this] { TextChanged(); };
    UpdateValuesFromResources();
}

// Defined here because the header only forward-declares ui::TextLayout, and destroying the
// unique_ptr needs the complete type.
TKOListItemTextButton::~TKOListItemTextButton() = default;

void TKOListItemTextButton::TextChanged() {
    LayoutChanged = true;
    Invalidate();
}

void TKOListItemTextButton::SetButtonType(TKOTextButtonType type) {
    if (type == m_buttonType) return;
    m_buttonType = type;
    // The new type brings its own style font and colours, which replace values set earlier
    // wherever the style defines them.
    UpdateValuesFromResources();
    Invalidate();
}

void TKOListItemTextButton::SetTintColor(TAlphaColor color) {
    if (color == m_tintColor) return;
    m_tintColor = color;
    Invalidate();
}

void TKOListItemTextButton::SetText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    TextChanged();
}

void TKOListItemTextButton::SetTextAlign(ui::TextAlign align) {
    if (align == m_textAlign) return;
    m_textAlign = align;
    TextChanged();
}

void TKOListItemTextButton::SetTextVertAlign(ui::TextAlign align) {
    if (align == m_textVertAlign) return;
    m_textVertAlign = align;
    TextChanged();
}

void TKOListItemTextButton::SetWordWrap(bool on) {
    if (on == m_wordWrap) return;
    m_wordWrap = on;
    TextChanged();
}

void TKOListItemTextButton::SetTextColor(TAlphaColor color) {
    if (color == m_textColor) return;
    m_textColor = color;
    TextChanged();
}

void TKOListItemTextButton::SetPressedTextColor(TAlphaColor color) {
    if (color == m_pressedTextColor) return;
    m_pressedTextColor = color;
    TextChanged();
}

void TKOListItemTextButton::SetTextShadowColor(TAlphaColor color) {
    if (color == m_textShadowColor) return;
    m_textShadowColor = color;
    // The shadow colour is put on the layout at draw time, so a repaint is enough and the layout
    // can stay.
    Invalidate();
}

void TKOListItemTextButton::SetTrimming(ui::TextTrimming trimming) {
    if (trimming == m_trimming) return;
    m_trimming = trimming;
    TextChanged();
}

void TKOListItemTextButton::SetData(const meta::TValue& value) {
    SetText(value.GetTag() == meta::TValue::Tag::Empty ? QString() : value.AsString());
}

void TKOListItemTextButton::DoResize() {
    LayoutChanged = true;
    TKOListItemSimpleControl::DoResize();
}

int TKOListItemTextButton::GetRenderPassCount() const {
    // The second pass exists only for the caption; Render draws the background in pass 0 and the
    // text in pass 1.
    return m_text.isEmpty() ? TKOListItemSimpleControl::GetRenderPassCount() : 2;
}

void TKOListItemTextButton::UpdateValuesFromResources() {
    TKOListItemStyleResources* res = GetStyleResources();
    if (!res) return;
    const bool normal = m_buttonType == TKOTextButtonType::Normal;
    const TFont& font = normal ? res->ButtonTextFont : res->DeleteButtonTextFont;
    const TAlphaColor color = normal ? res->ButtonTextColor : res->DeleteButtonTextColor;
    const TAlphaColor pressed = normal ? res->ButtonTextPressedColor : res->DeleteButtonTextPressedColor;
    BeginUpdate();
    // An unset font or a zero colour means the style has no opinion, and the button keeps what it
    // has.
    if (font.IsAnySet()) m_font.Assign(font);
    if (color) SetTextColor(color);
    if (pressed) SetPressedTextColor(pressed);
    EndUpdate();
}

bool TKOListItemTextButton::CanPress() const {
    IKOListViewController* controller = Controller();
    // The small tolerance treats a transition that has all but returned to 0 as finished. Without
    // a controller there is no edit mode to wait for.
    return !controller || controller->GetEditModeTransitionAlpha() <= 0.01f;
}

void TKOListItemTextButton::DoEnabledChange() {
    LayoutChanged = true;
    TKOListItemSimpleControl::DoEnabledChange();
}

float TKOListItemTextButton::RenderOpacity(TKOListItemDrawStates states) const {
    IKOListViewController* controller = Controller();
    float opacity = GetAbsoluteOpacity();
    if (!Enabled()) opacity *= 0.6f;
    if (controller && states.Contains(TKOListItemDrawState::Deleting)) {
        const float d = controller->GetDeleteModeTransitionAlpha();
        // The button is gone by the middle of the delete transition: at 0.25 the factor is 0.5,
        // and from 0.5 on it is 0.
        opacity *= d <= 0.01f ? 1.f : std::max(0.f, 1 - 2 * d);
    }
    if (controller && states.Contains(TKOListItemDrawState::EditMode)) opacity *= 1 - controller->GetEditModeTransitionAlpha();
    return opacity;
}

void TKOListItemTextButton::Render(ui::Canvas& canvas, int, TKOListItemDrawStates states, int subPassNo) {
    const float opacity = RenderOpacity(states);
    if (opacity < MinVisibleOpacity) return;
    if (subPassNo == 0) {
        TKOListItemStyleResources* res = GetStyleResources();
        if (!res) return;
        const auto& images = m_buttonType == TKOTextButtonType::Normal ? res->ButtonNormalStyleImage : res->ButtonDeleteStyleImage;
        // Looks only at Pressed, so the pressed image remains while the finger slides off, until
        // the release.
        DrawImage(Pressed() ? images.Pressed : images.Normal, canvas, LocalRect, opacity, m_tintColor);
        return;
    }
    if (subPassNo != 1 || m_text.isEmpty()) return;
    if (!m_layout) m_layout = std::make_unique<ui::TextLayout>();
    const TAlphaColor color = Pressed() ? m_pressedTextColor : m_textColor;
    const SizeF size = LocalRect.Size();
    // Rebuilding a layout is costly compared with drawing it, so it happens only when text
    // settings, size, colour or opacity differ from those last used.
    const bool changed = LayoutChanged || !(m_layout->MaxSize() == size) || color != m_layout->Color() ||
                         std::fabs(opacity - m_layoutOpacity) > MinVisibleOpacity;
    if (changed) {
        m_layout->BeginUpdate();
        m_layout->SetHorizontalAlign(m_textAlign);
        m_layout->SetVerticalAlign(m_textVertAlign);
        m_layout->SetFont(m_font.ToFont());
        m_layout->SetColor(color);
        m_layout->SetRightToLeft(false);
        m_layout->SetMaxSize(size);
        m_layout->SetText(m_text);
        m_layout->SetTrimming(m_trimming);
        m_layout->SetWordWrap(m_wordWrap);
        m_layout->EndUpdate();
        m_layoutOpacity = opacity;
        LayoutChanged = false;
    }
    if (ui::AlphaOf(m_textShadowColor) != 0) {
        m_layout->SetColor(m_textShadowColor);
        canvas.DrawTextLayout(*m_layout, LocalRect.TopLeft() + m_textShadowOffset.Point(), opacity);
        // The same layout draws shadow and text. Restoring the colour is needed for the text
        // below, and it keeps the next frame's colour comparison from forcing a rebuild.
        m_layout->SetColor(color);
    }
    canvas.DrawTextLayout(*m_layout, LocalRect.TopLeft(), opacity);
}

// --- TKOListItemEmbeddedControl

class TKOListItemControlContainer : public ui::Control {
public:
    explicit TKOListItemControlContainer(TKOListItemEmbeddedControl* itemOwner) : m_itemOwner(itemOwner) {
        // Hidden from the tree's own painting and hit testing, since the row object does both
        // itself.
        SetVisible(false);
        SetHitTest(false);
    }
    QString ClassName() const override { return QStringLiteral("TKOListItemControlContainer"); }
    TKOListItemEmbeddedControl* ItemOwner() const { return m_itemOwner; }

private:
    TKOListItemEmbeddedControl* m_itemOwner;
};

TKOListItemEmbeddedControl::TKOListItemEmbeddedControl(TKOListItem* owner)
    : TKOListItemObject(owner), m_container(new TKOListItemControlContainer(this)) {}

TKOListItemEmbeddedControl::~TKOListItemEmbeddedControl() { delete m_container; }

ui::Control* TKOListItemEmbeddedControl::Container() const { return m_container; }

// Runs before both painting and hit testing, because the row may have moved or changed lists since
// the last call. Without a parent list only the bounds are updated.
void TKOListItemEmbeddedControl::PlaceContainer() {
    ui::Control* list = Owner() ? Owner()->Parent() : nullptr;
    if (list && m_container->Parent() != list) m_container->SetParent(list);
    m_container->SetBounds(LocalRect.left, LocalRect.top, LocalRect.Width(), LocalRect.Height());
}

ui::Control* TKOListItemEmbeddedControl::ObjectAtPoint(PointF point) {
    PlaceContainer();
    const auto& children = m_container->Controls();
    // Render paints the children from first to last, so the last one lies on top and must be asked
    // first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (ui::Control* hit = (*it)->ObjectAtPoint(point)) return hit;
    return nullptr;
}

void TKOListItemEmbeddedControl::Render(ui::Canvas& canvas, int, TKOListItemDrawStates, int subPassNo) {
    if (subPassNo != 0) return;
    PlaceContainer();
    // Children are positioned relative to the container, so its local matrix is applied before the
    // matrix the canvas already has for the row.
    const ui::Matrix rowMatrix = m_container->LocalMatrix() * canvas.GetMatrix();
    const int state = canvas.SaveState();
    // Keeps children that reach beyond the container from painting over neighbouring objects;
    // RestoreState lifts the clip again.
    canvas.IntersectClipRect(LocalRect);
    for (ui::Control* child : m_container->Controls()) child->PaintTree(canvas, rowMatrix);
    canvas.RestoreState(state);
}

}  // namespace listview
