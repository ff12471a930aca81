/*
 * Scrolls a set of children by moving one inner content control that holds them, behind an overlay
 * that draws the scroll bars. UpdateContentSize fits the content to its children and gives the
 * scroller its limits; the scroller turns presses and drags into positions and reports them
 * through OnChange. Programmatic and wheel scrolling go through SetViewportPosition, which clamps.
 * All these ways meet in MoveViewport, which stores the viewport and places the content at its
 * negative, so m_viewport and the content's position must change only together.
 */
#include "platform/ui/ScrollBox.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/Presenter.h"

#include <algorithm>
#include <cmath>

namespace ui {

// --- ScrollContent

ScrollContent::ScrollContent(CustomScrollBox* box) : Content(box), m_box(box) { SetLocked(true); }

void ScrollContent::Paint(Canvas& canvas) { m_box->PaintContent(canvas); }

void ScrollContent::DoRealign() {
    m_box->ArrangeContent();
    const SizeF before{Width(), Height()};
    m_box->UpdateContentSize();
    // The size followed the children: those placed by it are placed again.
    if (SizeF{Width(), Height()} != before) m_box->ArrangeContent();
}

// --- CustomScrollBox

CustomScrollBox::CustomScrollBox(Component* owner) : StyledControl(owner) {
    m_content = new ScrollContent(this);
    InsertObject(ChildrenCount(), m_content);
    m_overlay = new internal::Presenter(this, [this](Canvas& c) { DrawOverlay(c); });
    SetClipChildren(true);
    SetAutoCapture(true);
    // A drag or glide arrives here; the content keeps its size, hence the false.
    m_scroller.OnChange = [this](rtl::TObject*) { MoveViewport(m_scroller.ViewportPosition(), false); };
    SetSize(200, 200);
}

CustomScrollBox::~CustomScrollBox() = default;

void CustomScrollBox::DoAddObject(Control* child) {
    // The box's own two parts stay its direct children. Without this test the content would be
    // added to itself; anything else lands in the content and scrolls.
    if (child == m_content || child == m_overlay) {
        StyledControl::DoAddObject(child);
        return;
    }
    m_content->AddObject(child);
}

void CustomScrollBox::ArrangeContent() { AlignChildren(*m_content); }

RectF CustomScrollBox::DoCalcContentBounds() {
    // Starts from an empty box at the origin and grows only right and down, so a child at a
    // negative position adds no scroll range there. A child ending at 180 with a right margin of
    // 10 gives 190.
    RectF r;
    for (Control* c : m_content->Controls()) {
        if (!c->Visible()) continue;
        // Children that fill or centre in the content follow its size: they do not set it.
        switch (c->Align()) {
        case AlignLayout::Client:
        case AlignLayout::Contents:
        case AlignLayout::Center:
        case AlignLayout::VertCenter:
        case AlignLayout::HorzCenter: continue;
        default: break;
        }
        const RectF b = c->BoundsRect();
        const Bounds& m = c->Margins();
        r.right = std::max(r.right, b.right + m.right);
        r.bottom = std::max(r.bottom, b.bottom + m.bottom);
    }
    return r;
}

RectF CustomScrollBox::ContentBounds() {
    RectF r = DoCalcContentBounds();
    if (OnCalcContentBounds) OnCalcContentBounds(this, r);
    return r;
}

PointF CustomScrollBox::MaxViewportPosition() {
    // Content 500 wide in a box 200 wide can scroll by 300; content no larger than the box gives
    // 0, which also marks that axis as not scrollable for WantsDrag.
    return {std::max(0.f, m_content->Width() - Width()), std::max(0.f, m_content->Height() - Height())};
}

void CustomScrollBox::UpdateContentSize() {
    // Handlers called below may set the viewport position, which leads back here; the flag makes
    // that inner call return at once.
    if (m_updatingContent || !m_content) return;
    m_updatingContent = true;
    m_bounds = ContentBounds();
    // The content is never smaller than the box: children reaching 350 in a box of 200 give 350,
    // children reaching 120 give 200. On an axis that does not scroll it has exactly the box's
    // size.
    const float w = ScrollsHorizontally() ? std::max(Width(), m_bounds.right) : Width();
    const float h = ScrollsVertically() ? std::max(Height(), m_bounds.bottom) : Height();
    // Compared before SetSize, which would make both sides equal.
    const bool resized = !SameValue(w, m_content->Width()) || !SameValue(h, m_content->Height());
    m_content->SetSize(w, h);
    // A smaller content leaves the viewport at its end at once (a drag or a glide
    // springs back by itself).
    const PointF max = MaxViewportPosition();
    const PointF clamped{std::clamp(m_viewport.x, 0.f, max.x), std::clamp(m_viewport.y, 0.f, max.y)};
    if (clamped != m_viewport && !m_scroller.Down() && !m_scroller.Moving()) {
        m_scroller.SetViewportPosition(clamped);
        MoveViewport(clamped, resized);
    } else if (resized && OnViewportPositionChange) {
        OnViewportPositionChange(this, m_viewport, m_viewport, true);
    }
    UpdateTargets();
    m_updatingContent = false;
}

void CustomScrollBox::UpdateTargets() { m_scroller.SetTargets({0, 0}, MaxViewportPosition()); }

void CustomScrollBox::SetViewportPosition(PointF position) {
    // Brought up to date first, so that the clamp uses the present children and not the size of
    // the last layout.
    UpdateContentSize();
    const PointF max = MaxViewportPosition();
    position = {std::clamp(position.x, 0.f, max.x), std::clamp(position.y, 0.f, max.y)};
    m_scroller.SetViewportPosition(position);
    // If the scroller has already reported this position through OnChange, this call finds nothing
    // changed and returns.
    MoveViewport(position, false);
}

// The deltas move the content, not the viewport: at y 100, a dy of 30 leads to y 70.
void CustomScrollBox::ScrollBy(float dx, float dy) { SetViewportPosition({m_viewport.x - dx, m_viewport.y - dy}); }

// Does not clamp, as a drag or glide may carry the content past its ends. The new position is
// stored before the handler runs, so a handler that reads it sees the new one.
void CustomScrollBox::MoveViewport(PointF position, bool contentSizeChanged) {
    if (position == m_viewport && !contentSizeChanged) return;
    const PointF old = m_viewport;
    m_viewport = position;
    m_content->SetPosition({-position.x, -position.y});
    ViewportChanged(old, position);
    Repaint();
    if (OnViewportPositionChange) OnViewportPositionChange(this, old, position, contentSizeChanged);
}

void CustomScrollBox::StopInertia() {
    // While the button is down the scroller follows the pointer, and there is no glide to stop.
    if (!m_scroller.Moving() || m_scroller.Down()) return;
    m_scroller.SetAnimation(false);
    m_scroller.SetAnimation(true);
}

void CustomScrollBox::SetShowScrollBars(bool on) {
    if (on == m_showScrollBars) return;
    m_showScrollBars = on;
    Repaint();
}

void CustomScrollBox::DoRealign() {
    StyledControl::DoRealign();
    UpdateContentSize();
}

void CustomScrollBox::Resize() {
    UpdateContentSize();
    StyledControl::Resize();
}

void CustomScrollBox::Paint(Canvas& canvas) {
    StyledControl::Paint(canvas);
    // Children placed by hand do not tell the box when they move.
    UpdateContentSize();
}

void CustomScrollBox::DrawOverlay(Canvas& canvas) {
    if (!m_showScrollBars) return;
    const float opacity = AbsoluteOpacity();
    const float w = Width(), h = Height();
    const float cw = m_content->Width(), ch = m_content->Height();
    constexpr float thick = 3, inset = 2, minLength = 20;
    // The half unit of slack hides the bar when the sizes differ only by rounding, and keeps the
    // divisor ch - h below away from zero.
    if (ScrollsVertically() && ch > h + 0.5f) {
        // The bar takes the share of the box that the box takes of the content: height 200 over
        // content 800 gives 50. At viewport 300 of 600 it then starts at 150 * 0.5 = 75. The clamp
        // holds it inside while the content is pulled past an end.
        const float len = std::max(minLength, h * h / ch);
        const float y = (h - len) * std::clamp(m_viewport.y / (ch - h), 0.f, 1.f);
        canvas.FillRect(RectF::FromSize(w - thick - inset, y, thick, len), thick / 2, thick / 2, AllCorners, opacity,
                        Brush::Solid(look::ScrollBar));
    }
    if (ScrollsHorizontally() && cw > w + 0.5f) {
        const float len = std::max(minLength, w * w / cw);
        const float x = (w - len) * std::clamp(m_viewport.x / (cw - w), 0.f, 1.f);
        canvas.FillRect(RectF::FromSize(x, h - thick - inset, len, thick), thick / 2, thick / 2, AllCorners, opacity,
                        Brush::Solid(look::ScrollBar));
    }
}

// --- dragging

bool CustomScrollBox::WantsDrag(PointF delta) {
    UpdateContentSize();
    const PointF max = MaxViewportPosition();
    const float ax = std::fabs(delta.x), ay = std::fabs(delta.y);
    // The longer axis alone decides, a tie going to vertical. A mostly vertical drag is refused
    // when there is nothing to scroll vertically, even if the box could scroll sideways.
    if (ay >= ax) return ScrollsVertically() && max.y > 0 && ay > DragThreshold;
    return ScrollsHorizontally() && max.x > 0 && ax > DragThreshold;
}

bool CustomScrollBox::DragsOnPress(MouseButton button, float, float) const { return button == MouseButton::Left; }

bool CustomScrollBox::InterceptDrag(Control* pressed, PointF absoluteDown, PointF absoluteNow) {
    if (!AbsoluteEnabled() || !ParentedVisible()) return false;
    // A press while the content glides is the box's: it stops the glide.
    if (absoluteNow == absoluteDown) return m_scroller.Moving() && !m_scroller.Down();
    // Measured in the box's own coordinates, the same ones in which MouseMove compares with the
    // threshold.
    const PointF delta = AbsoluteToLocal(absoluteNow) - AbsoluteToLocal(absoluteDown);
    // A scroll box that follows the press itself keeps the drags it can scroll.
    if (auto* inner = dynamic_cast<CustomScrollBox*>(pressed); inner && inner->m_tracking && inner->WantsDrag(delta))
        return false;
    return WantsDrag(delta);
}

void CustomScrollBox::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    StyledControl::MouseDown(button, shift, x, y);
    if (!DragsOnPress(button, x, y)) return;
    UpdateContentSize();
    // A press during a glide only stops it.
    m_suppressClick = m_scroller.Moving();
    m_tracking = true;
    m_dragged = false;
    m_downLocal = {x, y};
    // An axis that does not scroll is reported as a constant 0 here and in the later calls, so the
    // scroller sees no movement along it.
    m_scroller.MouseDown(ScrollsHorizontally() ? x : 0, ScrollsVertically() ? y : 0);
}

void CustomScrollBox::MouseMove(ShiftState shift, float x, float y) {
    StyledControl::MouseMove(shift, x, y);
    if (!m_tracking || !m_scroller.Down()) return;
    const PointF d = PointF(x, y) - m_downLocal;
    // Once past the threshold the press stays a drag, even if the pointer comes back to where it
    // started.
    if (!m_dragged && WantsDrag(d)) m_dragged = true;
    if (m_dragged) m_scroller.MouseMove(ScrollsHorizontally() ? x : 0, ScrollsVertically() ? y : 0);
}

void CustomScrollBox::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    StyledControl::MouseUp(button, shift, x, y);
    // Stored before the tracking test, since Click hands this point to Tapped.
    m_upLocal = {x, y};
    if (!m_tracking) return;
    m_tracking = false;
    if (m_dragged) {
        m_scroller.MouseUp(ScrollsHorizontally() ? x : 0, ScrollsVertically() ? y : 0);
        // The click that may follow the release of a drag must not count as a tap.
        m_suppressClick = true;
    } else {
        // A tap: no glide follows (past an end the content is put back at once).
        m_scroller.MouseUp(ScrollsHorizontally() ? m_downLocal.x : 0, ScrollsVertically() ? m_downLocal.y : 0);
        StopInertia();
    }
}

void CustomScrollBox::MouseCancel() {
    StyledControl::MouseCancel();
    if (!m_tracking) return;
    m_tracking = false;
    m_scroller.MouseLeave();
}

void CustomScrollBox::Click() {
    // Good for one click only; the next press that starts tracking also sets it anew.
    if (m_suppressClick) {
        m_suppressClick = false;
        return;
    }
    Tapped(m_upLocal);
    StyledControl::Click();
}

void CustomScrollBox::MouseWheel(ShiftState shift, int wheelDelta, bool& handled) {
    StyledControl::MouseWheel(shift, wheelDelta, handled);
    if (handled || wheelDelta == 0) return;
    UpdateContentSize();
    // A positive delta of one notch gives -WheelStep, which moves the viewport towards the start.
    const float step = -float(wheelDelta) / float(WheelDeltaPerNotch) * WheelStep;
    // A box that scrolls only horizontally takes the plain wheel as sideways too. A sideways turn
    // over a box that cannot scroll that way stays unhandled.
    const bool sideways = (shift & (ssHorizontal | ssShift)) != 0 || !ScrollsVertically();
    PointF p = m_viewport;
    if (sideways && ScrollsHorizontally()) p.x += step;
    else if (!sideways && ScrollsVertically()) p.y += step;
    else return;
    const PointF max = MaxViewportPosition();
    p = {std::clamp(p.x, 0.f, max.x), std::clamp(p.y, 0.f, max.y)};
    if (p == m_viewport) return;  // at the end: the parents may scroll
    // Ends a running glide first, as it would go on moving the content away from the position set
    // next.
    StopInertia();
    SetViewportPosition(p);
    handled = true;
}

}  // namespace ui
