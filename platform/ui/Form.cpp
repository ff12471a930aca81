/*
 * Routes pointer, wheel and key input through a control tree and keeps track of the focused,
 * pressed and hovered controls. A press sets the pressed control, moves and the release follow
 * that link, and the release clears it before deciding on a click. Handlers may change the tree or
 * these links while they run, so the code stores new state before calling out and compares it
 * again afterwards. Forget drops links into a subtree that leaves the form.
 */
#include "platform/ui/Form.h"

#include "platform/ui/Canvas.h"

namespace ui {
namespace {

// A control counts as part of its own subtree; a null control is in none.
bool IsInSubtree(const Control* c, const Control* root) {
    for (; c; c = c->Parent())
        if (c == root) return true;
    return false;
}

}  // namespace

Form::Form(Component* owner) : Control(owner) {
    SetBounds(0, 0, DefaultWidth, DefaultHeight);
}

Form::~Form() {
    // Children and the other owned components go first, while the form is still whole for
    // their callbacks and destructors.
    m_focused = m_pressedControl = m_hovered = nullptr;
    DeleteChildren();
    // The newest first, as the component's own destructor does; each leaves the list as it goes.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void Form::SetFill(TAlphaColor color) {
    if (color == m_fill) return;
    m_fill = color;
    Repaint();
}

// Tests whole subtrees, so removing a panel also drops the focus of an edit inside it. The links
// are cleared without exit or leave callbacks.
void Form::Forget(Control* control) {
    if (IsInSubtree(m_focused, control)) m_focused = nullptr;
    if (IsInSubtree(m_pressedControl, control)) m_pressedControl = nullptr;
    if (IsInSubtree(m_hovered, control)) m_hovered = nullptr;
}

void Form::SetFocused(Control* control) {
    if (control == m_focused) return;
    Control* old = m_focused;
    m_focused = control;
    // Each focus change starts as not made by the pointer; DispatchMouseDown sets the flag
    // afterwards for a press.
    m_focusedByPointer = false;
    if (old) {
        old->DoExit();
        old->Repaint();
    }
    // An exit handler may have moved the focus again.
    if (control && m_focused == control) {
        control->DoEnter();
        control->Repaint();
    }
}

void Form::SetHovered(Control* control) {
    if (control == m_hovered) return;
    Control* old = m_hovered;
    m_hovered = control;
    if (old) old->DoMouseLeave();
    // The leave handler may have changed the hover, so enter is sent only if this control still
    // holds it.
    if (control && m_hovered == control) control->DoMouseEnter();
}

void Form::DispatchMouseDown(MouseButton button, ShiftState shift, float x, float y) {
    m_lastPointer = {x, y};
    m_downPoint = {x, y};
    m_downButton = button;
    Control* target = ObjectAtPoint({x, y});
    if (target && button == MouseButton::Left) {
        // An ancestor may take the press itself (a gliding scroll box stops).
        for (Control* a = target->Parent(); a; a = a->Parent()) {
            // Start and current point are the same here, which asks about a press without any
            // movement.
            if (a->InterceptDrag(target, {x, y}, {x, y})) {
                target = a;
                break;
            }
        }
    }
    SetHovered(target);
    m_pressedControl = target;
    if (!target) return;
    if (target->CanFocus()) target->SetFocus();
    if (m_pressedControl != target) return;  // the focus change removed it
    // A tap focuses without a ring, also on a control that showed one.
    if (m_focused == target && !m_focusedByPointer) {
        m_focusedByPointer = true;
        target->Repaint();
    }
    const PointF local = target->AbsoluteToLocal({x, y});
    target->MouseDown(button, shift, local.x, local.y);
}

void Form::DispatchMouseMove(ShiftState shift, float x, float y) {
    m_lastPointer = {x, y};
    if (m_pressedControl && m_downButton == MouseButton::Left) {
        // An ancestor (a scroll box) may take the drag over from the pressed control.
        for (Control* a = m_pressedControl->Parent(); a; a = a->Parent()) {
            if (!a->InterceptDrag(m_pressedControl, m_downPoint, {x, y})) continue;
            Control* old = m_pressedControl;
            m_pressedControl = a;
            old->MouseCancel();
            // The ancestor is stored before the cancel, so a different value here means that a
            // handler replaced or cleared it.
            if (m_pressedControl != a) return;  // the cancel changed the tree
            // The ancestor gets its press at the original down point. The move to the current
            // point follows below, so the distance already dragged is not lost to an ancestor that
            // captures the pointer.
            const PointF down = a->AbsoluteToLocal(m_downPoint);
            a->MouseDown(MouseButton::Left, shift | ssLeft, down.x, down.y);
            break;
        }
    }
    Control* target = nullptr;
    // While a control captures the pointer, the hover stays as it is, even when the pointer passes
    // over others.
    if (m_pressedControl && m_pressedControl->AutoCapture()) {
        target = m_pressedControl;
    } else {
        target = ObjectAtPoint({x, y});
        SetHovered(target);
    }
    if (!target) return;
    const PointF local = target->AbsoluteToLocal({x, y});
    target->MouseMove(shift, local.x, local.y);
}

void Form::DispatchMouseUp(MouseButton button, ShiftState shift, float x, float y) {
    m_lastPointer = {x, y};
    Control* pressed = m_pressedControl;
    // Cleared before any handler runs, so that a press found at the end must be a new one.
    m_pressedControl = nullptr;
    Control* under = ObjectAtPoint({x, y});
    Control* target = pressed ? pressed : under;
    if (!target) return;
    const PointF local = target->AbsoluteToLocal({x, y});
    target->MouseUp(button, shift, local.x, local.y);
    // A click: pressed and released on the same control, which is still usable.
    if (pressed && button == MouseButton::Left && target == pressed) {
        // A capturing control may also be clicked when the hit test finds another control, as long
        // as the point lies within its own shape.
        const bool over = under == pressed || (pressed->AutoCapture() && pressed->PointInObject(local));
        // The MouseUp handler may have hidden the control, disabled it or taken it off the form;
        // each of these prevents the click.
        if (over && pressed->ParentedVisible() && pressed->AbsoluteEnabled() && IsInSubtree(pressed, this))
            pressed->Click();
    }
    // The hit test is repeated because the release and click handlers may have moved or removed
    // controls.
    if (!m_pressedControl) SetHovered(ObjectAtPoint({x, y}));
}

void Form::DispatchMouseWheel(ShiftState shift, int wheelDelta, float x, float y) {
    m_lastPointer = {x, y};
    bool handled = false;
    for (Control* c = ObjectAtPoint({x, y}); c && !handled; c = c->Parent()) {
        // The handler sets handled through the reference, which stops the walk up the parents.
        c->MouseWheel(shift, wheelDelta, handled);
    }
}

void Form::DispatchMouseLeave() { SetHovered(nullptr); }

void Form::DispatchKeyDown(int& key, QChar& keyChar, ShiftState shift) {
    // A key brings the focused control's ring.
    if (m_focused && m_focusedByPointer) {
        m_focusedByPointer = false;
        m_focused->Repaint();
    }
    // A focused form is skipped here, as it gets the key in the next step and would otherwise
    // handle it twice.
    if (m_focused && m_focused != this && m_focused->AbsoluteEnabled()) m_focused->KeyDown(key, keyChar, shift);
    // A handler consumes a key by clearing both key and keyChar; if either is left, the form
    // handles it too.
    if (key != 0 || !keyChar.isNull()) Control::KeyDown(key, keyChar, shift);
}

void Form::DispatchKeyUp(int& key, QChar& keyChar, ShiftState shift) {
    if (m_focused && m_focused != this && m_focused->AbsoluteEnabled()) m_focused->KeyUp(key, keyChar, shift);
    if (key != 0 || !keyChar.isNull()) Control::KeyUp(key, keyChar, shift);
}

void Form::VirtualKeyboardShown(const RectF& bounds) {
    m_keyboardVisible = true;
    m_keyboardBounds = bounds;
    if (OnVirtualKeyboardShown) OnVirtualKeyboardShown(this, true, bounds);
}

void Form::VirtualKeyboardHidden() {
    // Copied before the reset, so the handler receives the last rectangle while the form already
    // reports the keyboard as hidden.
    const RectF bounds = m_keyboardBounds;
    m_keyboardVisible = false;
    m_keyboardBounds = RectF();
    if (OnVirtualKeyboardHidden) OnVirtualKeyboardHidden(this, false, bounds);
}

void Form::Show() {
    // Close does not reset this flag, so a second Show does not fire OnShow again.
    if (m_shown) return;
    m_shown = true;
    if (OnShow) OnShow(this);
}

void Form::Close() {
    if (OnClose) OnClose(this);
}

void Form::PaintTo(Canvas& canvas) {
    canvas.SetMatrix(Matrix());
    // The background goes first, since the tree is painted over it.
    canvas.FillRect(LocalRect(), 0, 0, 0, 1, Brush::Solid(m_fill));
    PaintTree(canvas, Matrix());
}

void Form::InvalidateRect(const RectF& rect) {
    ++m_changes;
    if (InvalidateHandler) InvalidateHandler(rect);
}

}  // namespace ui
