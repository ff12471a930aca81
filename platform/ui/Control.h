#pragma once
// A control: a component with a parent, ordered children (painted in order, the
// last on top), float geometry (position relative to the parent, width, height,
// scale), the align model with margins and padding (Align.h), visibility, enabling
// (a disabled control disables its children and is drawn at 60 % opacity), hit
// testing, opacity, clipping of children, focus, and single-handler events that fire
// only when assigned.
//
// A control frees its children when it is freed (whoever owns them); freeing a child
// removes it from its parent. The tree's root is normally a Form, which dispatches
// input and holds the focus.

#include "platform/ui/Align.h"
#include "platform/ui/Component.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Input.h"

#include <QString>
#include <vector>

namespace ui {

class Canvas;
class Form;

class Control : public Component {
public:
    // Opacity factor of a disabled control.
    static constexpr float DisabledOpacity = 0.6f;

    explicit Control(Component* owner = nullptr);
    ~Control() override;
    QString ClassName() const override { return QStringLiteral("TControl"); }

    // --- tree
    Control* Parent() const { return m_parent; }
    // Appends the control to `parent`'s children (null detaches it).
    void SetParent(Control* parent);
    // Adds `child` as the last child; a control may place it elsewhere (a container
    // puts it into its content).
    void AddObject(Control* child) { DoAddObject(child); }
    void InsertObject(int index, Control* child);
    void RemoveObject(Control* child);
    int ChildrenCount() const { return int(m_children.size()); }
    Control* Children(int index) const { return m_children.at(size_t(index)); }
    const std::vector<Control*>& Controls() const { return m_children; }
    // Position among the parent's children.
    int Index() const;
    void BringToFront();
    void SendToBack();
    // Frees every child.
    void DeleteChildren();
    Control* Root();
    Form* RootForm();
    // The first descendant (depth first, self excluded) whose style name is `name`.
    Control* FindStyleName(const QString& name) const;
    const QString& StyleName() const { return m_styleName; }
    void SetStyleName(const QString& name) { m_styleName = name; }

    // --- geometry
    PointF Position() const { return m_position; }
    void SetPosition(PointF p) { SetBounds(p.x, p.y, m_width, m_height); }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    void SetWidth(float w) { SetBounds(m_position.x, m_position.y, w, m_height); }
    void SetHeight(float h) { SetBounds(m_position.x, m_position.y, m_width, h); }
    void SetSize(float w, float h) { SetBounds(m_position.x, m_position.y, w, h); }
    // Negative sizes become 0.
    virtual void SetBounds(float x, float y, float width, float height);
    RectF LocalRect() const { return {0, 0, m_width, m_height}; }
    // The rectangle in the parent's coordinates (scale included).
    RectF BoundsRect() const;
    PointF Scale() const { return m_scale; }
    void SetScale(PointF scale);
    AlignLayout Align() const { return m_align; }
    void SetAlign(AlignLayout align);
    ui::Anchors Anchors() const { return m_anchors; }
    void SetAnchors(ui::Anchors anchors) { m_anchors = anchors; }
    const Bounds& Margins() const { return m_margins; }
    void SetMargins(const Bounds& margins);
    const Bounds& Padding() const { return m_padding; }
    void SetPadding(const Bounds& padding);

    // --- state
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    // Visible with every ancestor.
    bool ParentedVisible() const;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled with every ancestor.
    bool AbsoluteEnabled() const;
    bool HitTest() const { return m_hitTest; }
    void SetHitTest(bool on) { m_hitTest = on; }
    float Opacity() const { return m_opacity; }
    // Clamped to 0..1.
    void SetOpacity(float opacity);
    // Opacity times the ancestors', times DisabledOpacity for each disabled one.
    float AbsoluteOpacity() const;
    bool ClipChildren() const { return m_clipChildren; }
    void SetClipChildren(bool on);
    bool Locked() const { return m_locked; }
    void SetLocked(bool on) { m_locked = on; }
    bool CanFocus() const { return m_canFocus; }
    void SetCanFocus(bool on) { m_canFocus = on; }
    // After a press, the control receives every move and the release.
    bool AutoCapture() const { return m_autoCapture; }
    void SetAutoCapture(bool on) { m_autoCapture = on; }

    // --- layout
    // Nested; the realign asked for meanwhile runs once, at the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    // This control or an ancestor is updating.
    bool IsUpdating() const;
    // Places the children (deferred while updating).
    void Realign();

    // --- painting
    // Asks the window to paint the control again.
    void Repaint();
    // Paints the control and its children; `parentMatrix` maps the parent's
    // coordinates to the canvas.
    void PaintTree(Canvas& canvas, const Matrix& parentMatrix);

    // --- coordinates (absolute = the root's coordinates)
    Matrix LocalMatrix() const;
    Matrix AbsoluteMatrix() const;
    PointF LocalToAbsolute(PointF p) const { return AbsoluteMatrix().Map(p); }
    PointF AbsoluteToLocal(PointF p) const { return AbsoluteMatrix().Inverted().Map(p); }
    RectF AbsoluteRect() const { return AbsoluteMatrix().MapRect(LocalRect()); }
    PointF LocalToScreen(PointF p) const;
    PointF ScreenToLocal(PointF p) const;

    // --- hit testing
    // The topmost visible, enabled control at `absolute` that takes hits: the
    // deepest child first, then the control itself; null when none.
    virtual Control* ObjectAtPoint(PointF absolute);
    // Whether a local point is on the control (its rectangle by default).
    virtual bool PointInObject(PointF local) const { return LocalRect().Contains(local); }

    // --- focus
    void SetFocus();
    bool IsFocused() const;
    void ResetFocus();
    // Focused, and not by a press of the pointer since the last key: the controls a tap
    // focuses (buttons, switches, check boxes) draw their focus ring only then.
    bool FocusRingShown() const;

    // --- input, called by the form in local coordinates (tests may call them too)
    virtual void MouseDown(MouseButton button, ShiftState shift, float x, float y);
    virtual void MouseMove(ShiftState shift, float x, float y);
    virtual void MouseUp(MouseButton button, ShiftState shift, float x, float y);
    virtual void MouseWheel(ShiftState shift, int wheelDelta, bool& handled);
    virtual void KeyDown(int& key, QChar& keyChar, ShiftState shift);
    virtual void KeyUp(int& key, QChar& keyChar, ShiftState shift);
    virtual void Click();
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    // The press ended without a release: an ancestor took the pointer over.
    virtual void MouseCancel();
    // Asked, for each ancestor of the pressed control from the nearest up, at the press
    // (`absoluteNow` is `absoluteDown`) and while the pointer moves with the button down
    // (absolute points); true: this control takes the press or the pointer over (a
    // scroll box dragged through its children, or stopped in its glide by a touch).
    virtual bool InterceptDrag(Control* pressed, PointF absoluteDown, PointF absoluteNow);
    bool IsMouseOver() const { return m_mouseOver; }
    // Pressed by the left button and not yet released.
    bool Pressed() const { return m_pressed; }

    // --- events
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;
    TPaintEvent OnPaint;

protected:
    // The control's own drawing in local coordinates, before OnPaint and the children.
    virtual void Paint(Canvas&) {}
    // Called on each visible child before its parent paints, with the parent's matrix:
    // an effect draws what lies behind its parent.
    virtual void PaintBehindParent(Canvas&, const Matrix&) {}
    // Called after the size changed and the children were placed; fires OnResize.
    virtual void Resize();
    // Places the children; the align engine by default.
    virtual void DoRealign();
    virtual void DoAddObject(Control* child);
    virtual void DoEnter();
    virtual void DoExit();
    // Called when the control got another parent (or none).
    virtual void ParentChanged() {}
    // The parent's realign, when this control's place depends on it.
    void ParentRealign();

private:
    friend class Form;
    friend void AlignChildren(Control& parent);

    void Attach(Control* parent, int index);
    void Detach();

    Control* m_parent = nullptr;
    std::vector<Control*> m_children;
    QString m_styleName;
    PointF m_position;
    float m_width = 0;
    float m_height = 0;
    PointF m_scale{1, 1};
    AlignLayout m_align = AlignLayout::None;
    ui::Anchors m_anchors = DefaultAnchors;
    Bounds m_margins;
    Bounds m_padding;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hitTest = true;
    float m_opacity = 1;
    bool m_clipChildren = false;
    bool m_locked = false;
    bool m_canFocus = false;
    bool m_autoCapture = false;
    bool m_mouseOver = false;
    bool m_pressed = false;
    bool m_destroying = false;

    int m_updating = 0;
    bool m_needRealign = false;
    bool m_realigning = false;
    // The size the children were last placed for (anchors follow the change).
    float m_alignedWidth = -1;
    float m_alignedHeight = -1;
};

}  // namespace ui
