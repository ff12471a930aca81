#pragma once
// Scroll boxes: a viewport onto a content larger than the box. The children given to a
// scroll box go into its content (ScrollContent), which moves by the viewport
// position; the content bounds are the box around the visible children (from the
// origin). A finger or the mouse drags the content (also when the press began on a
// child: past a few points along a scrolling axis the box takes the drag over), it
// glides on and springs back at the ends (InertialScroller on the timer service); a
// touch while it glides only stops it (the box takes that press, the child gets no
// tap). The wheel scrolls by WheelStep points a notch and goes on to the parents at
// the ends.
// Thin scroll bars show where the viewport lies while the content is larger.
//
// VertScrollBox scrolls up and down only, its content as wide as the box;
// HorzScrollBox sideways only, its content as high as the box; ScrollBox both ways.
// List boxes, memos and grids are scroll boxes that paint into their content.

#include "platform/ui/Content.h"
#include "platform/ui/InertialScroller.h"
#include "platform/ui/Style.h"

#include <functional>

namespace ui {

class CustomScrollBox;
namespace internal {
class Presenter;
}

class ScrollContent : public Content {
public:
    ScrollContent(CustomScrollBox* box);
    QString ClassName() const override { return QStringLiteral("TScrollContent"); }
    CustomScrollBox* ScrollBox() const { return m_box; }

protected:
    void Paint(Canvas& canvas) override;
    void DoRealign() override;

private:
    CustomScrollBox* m_box;
};

using TViewportPositionChangeEvent =
    std::function<void(rtl::TObject* sender, PointF oldPosition, PointF newPosition, bool contentSizeChanged)>;

class CustomScrollBox : public StyledControl {
public:
    // Points scrolled by one notch of the wheel.
    static constexpr float WheelStep = 40;
    // Points a press must move along a scrolling axis before the box takes it over.
    static constexpr float DragThreshold = 8;

    explicit CustomScrollBox(Component* owner = nullptr);
    ~CustomScrollBox() override;
    QString ClassName() const override { return QStringLiteral("TCustomScrollBox"); }

    ScrollContent* Content() const { return m_content; }
    // The content offset shown at the box's top-left corner; kept within the
    // content when set (a glide may pass the ends for a moment).
    PointF ViewportPosition() const { return m_viewport; }
    void SetViewportPosition(PointF position);
    SizeF ViewportSize() const { return {Width(), Height()}; }
    // The content's extent in content coordinates.
    RectF ContentBounds();
    // Moves the content by (dx, dy): positive values bring its top-left nearer.
    void ScrollBy(float dx, float dy);
    // The largest viewport position.
    PointF MaxViewportPosition();
    bool ShowScrollBars() const { return m_showScrollBars; }
    void SetShowScrollBars(bool on);
    // The inertial physics of drags (stop a glide with Scroller().MouseDown/Up or
    // StopInertia).
    InertialScroller& Scroller() { return m_scroller; }
    // Ends a glide where it is (inside the content).
    void StopInertia();
    // A drag is under way (pressed and moved past the threshold).
    bool IsDragging() const { return m_dragged && m_scroller.Down(); }
    // Recomputes the content's size and keeps the viewport inside it.
    void UpdateContentSize();

    bool InterceptDrag(Control* pressed, PointF absoluteDown, PointF absoluteNow) override;
    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseMove(ShiftState shift, float x, float y) override;
    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseCancel() override;
    void MouseWheel(ShiftState shift, int wheelDelta, bool& handled) override;
    void Click() override;

    TViewportPositionChangeEvent OnViewportPositionChange;
    // May widen the computed content bounds.
    std::function<void(rtl::TObject* sender, RectF& bounds)> OnCalcContentBounds;

protected:
    friend class ScrollContent;
    virtual bool ScrollsHorizontally() const { return true; }
    virtual bool ScrollsVertically() const { return true; }
    // The box around the visible children of the content.
    virtual RectF DoCalcContentBounds();
    // Painting of the content itself, in content coordinates (under its children).
    virtual void PaintContent(Canvas&) {}
    // Places the content's children (the align engine by default).
    virtual void ArrangeContent();
    // After the viewport moved.
    virtual void ViewportChanged(PointF, PointF) {}
    // Whether a press on the box itself starts a drag.
    virtual bool DragsOnPress(MouseButton button, float x, float y) const;
    // A press and release on the box itself that was no drag, at local `p`.
    virtual void Tapped(PointF) {}
    void DoAddObject(Control* child) override;
    void DoRealign() override;
    void Resize() override;
    void Paint(Canvas& canvas) override;
    // Draws the scroll bars (the presenter above the content calls it).
    virtual void DrawOverlay(Canvas& canvas);

    // Along which axes a drag of `delta` would scroll this box.
    bool WantsDrag(PointF delta);

private:
    void MoveViewport(PointF position, bool contentSizeChanged);
    void UpdateTargets();

    ScrollContent* m_content;
    internal::Presenter* m_overlay;
    PointF m_viewport;
    RectF m_bounds;
    bool m_showScrollBars = true;
    bool m_updatingContent = false;
    bool m_tracking = false;   // the scroller follows this press
    bool m_dragged = false;    // the press moved past the threshold
    bool m_suppressClick = false;
    PointF m_downLocal;
    PointF m_upLocal;
    InertialScroller m_scroller;
};

class ScrollBox : public CustomScrollBox {
public:
    explicit ScrollBox(Component* owner = nullptr) : CustomScrollBox(owner) {}
    QString ClassName() const override { return QStringLiteral("TScrollBox"); }
};

class VertScrollBox : public CustomScrollBox {
public:
    explicit VertScrollBox(Component* owner = nullptr) : CustomScrollBox(owner) {}
    QString ClassName() const override { return QStringLiteral("TVertScrollBox"); }

protected:
    bool ScrollsHorizontally() const override { return false; }
};

class HorzScrollBox : public CustomScrollBox {
public:
    explicit HorzScrollBox(Component* owner = nullptr) : CustomScrollBox(owner) {}
    QString ClassName() const override { return QStringLiteral("THorzScrollBox"); }

protected:
    bool ScrollsVertically() const override { return false; }
};

}  // namespace ui
