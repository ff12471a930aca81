/*
 * Keeps a tree of controls in step with its layout, painting, hit testing and focus. The geometry
 * and state setters return early on an unchanged value, otherwise store it and ask for a realign,
 * a repaint or both. Repaint goes up to the form at the root and ParentRealign to the parent,
 * while painting, hit testing and the realigns held back by BeginUpdate walk down through the
 * children. The form is found through the parent links, so whatever must reach it has to run
 * before a control is unlinked.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

#include <algorithm>

namespace ui {

Control::Control(Component* owner) : Component(owner) {}

// The order matters. With m_destroying set, the children freed next no longer make this control
// realign or repaint. Forget runs while the parent links still lead to the form, and Detach comes
// last. When the control being freed is the form itself, RootForm gives null here, because its
// Form part has already been destroyed.
Control::~Control() {
    m_destroying = true;
    if (Form* form = RootForm()) form->Forget(this);
    DeleteChildren();
    Detach();
}

// --- tree

void Control::Attach(Control* parent, int index) {
    // Only links the two. The child must be detached already; InsertObject sees to that and to
    // ParentChanged and the realign afterwards.
    m_parent = parent;
    auto& list = parent->m_children;
    index = std::clamp(index, 0, int(list.size()));
    list.insert(list.begin() + index, this);
}

void Control::Detach() {
    if (!m_parent) return;
    Control* parent = m_parent;
    // Must precede the clearing of m_parent: without the link RootForm could no longer find the
    // form that may still refer to this control.
    if (Form* form = RootForm()) form->Forget(this);
    auto& list = parent->m_children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_parent = nullptr;
    if (!parent->m_destroying) {
        // A hidden or unaligned child took no part in the layout, so its siblings need no new
        // places.
        if (m_align != AlignLayout::None && m_visible) parent->Realign();
        parent->Repaint();
    }
}

void Control::SetParent(Control* parent) {
    if (parent == m_parent) return;
    if (parent) {
        // Goes through the virtual DoAddObject, so the control may end up under another control
        // than `parent`, such as a container's content.
        parent->AddObject(this);
    } else {
        Detach();
        ParentChanged();
    }
}

void Control::DoAddObject(Control* child) { InsertObject(int(m_children.size()), child); }

void Control::InsertObject(int index, Control* child) {
    if (!child || child == this) return;
    // Without this walk up the ancestors, a cycle could arise and the loops that follow m_parent
    // would not end.
    for (Control* p = this; p; p = p->m_parent)
        if (p == child) return;  // a control cannot become its own descendant
    if (child->m_parent == this) {
        // Only the place among the children changes.
        auto& list = m_children;
        // The index is clamped after the child is taken out. With three children, BringToFront
        // passes 3, the list shrinks to two and the child goes in at 2, the end. As Detach is not
        // used, the form is not told to forget the child, and ParentChanged does not run.
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
        list.insert(list.begin() + std::clamp(index, 0, int(list.size())), child);
    } else {
        child->Detach();
        child->Attach(this, index);
        child->ParentChanged();
    }
    if (child->m_align != AlignLayout::None && child->m_visible) Realign();
    child->Repaint();
}

void Control::RemoveObject(Control* child) {
    if (child && child->m_parent == this) child->SetParent(nullptr);
}

int Control::Index() const {
    if (!m_parent) return -1;
    const auto& list = m_parent->m_children;
    return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void Control::BringToFront() {
    if (m_parent) m_parent->InsertObject(m_parent->ChildrenCount(), this);
}

void Control::SendToBack() {
    if (m_parent) m_parent->InsertObject(0, this);
}

// The loop ends because each child's destructor calls Detach, which erases the child from
// m_children.
void Control::DeleteChildren() {
    while (!m_children.empty()) delete m_children.back();
}

Control* Control::Root() {
    Control* c = this;
    while (c->m_parent) c = c->m_parent;
    return c;
}

Form* Control::RootForm() { return dynamic_cast<Form*>(Root()); }

// A child is compared before its own descendants, and these before the next sibling.
Control* Control::FindStyleName(const QString& name) const {
    for (Control* child : m_children) {
        if (child->m_styleName == name) return child;
        if (Control* found = child->FindStyleName(name)) return found;
    }
    return nullptr;
}

// --- geometry

void Control::SetBounds(float x, float y, float width, float height) {
    width = std::max(0.f, width);
    height = std::max(0.f, height);
    const bool moved = !SameValue(x, m_position.x) || !SameValue(y, m_position.y);
    const bool resized = !SameValue(width, m_width) || !SameValue(height, m_height);
    if (!moved && !resized) return;
    // Marks the old area while the old bounds still hold; the call at the end marks the new one.
    Repaint();
    m_position = {x, y};
    m_width = width;
    m_height = height;
    if (resized) {
        // The children are placed before Resize, so an OnResize handler sees them at their new
        // places.
        Realign();
        Resize();
    }
    // Does nothing while the parent is realigning, so bounds set by the parent's own layout don't
    // start it again.
    ParentRealign();
    Repaint();
}

RectF Control::BoundsRect() const {
    // Only the size is scaled: at x 10, width 100 and scale 0.5 the rectangle runs from 10 to 60.
    return RectF::FromSize(m_position.x, m_position.y, m_width * m_scale.x, m_height * m_scale.y);
}

void Control::SetScale(PointF scale) {
    if (scale == m_scale) return;
    Repaint();
    m_scale = scale;
    ParentRealign();
    Repaint();
}

void Control::SetAlign(AlignLayout align) {
    if (align == m_align) return;
    const AlignLayout old = m_align;
    m_align = align;
    // ParentRealign would not do here: it looks at the new align, and a change to None must also
    // realign the parent, so that the siblings can use the space given up.
    if (m_parent && m_visible && !m_parent->m_realigning && (old != AlignLayout::None || align != AlignLayout::None))
        m_parent->Realign();
}

void Control::SetMargins(const Bounds& margins) {
    if (margins == m_margins) return;
    m_margins = margins;
    ParentRealign();
}

void Control::SetPadding(const Bounds& padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    Realign();
}

void Control::ParentRealign() {
    if (m_parent && m_align != AlignLayout::None && !m_parent->m_realigning) m_parent->Realign();
}

// --- state

void Control::SetVisible(bool visible) {
    if (visible == m_visible) return;
    // Repaint ignores a hidden control, so this call works when hiding and the one at the end when
    // showing.
    Repaint();
    m_visible = visible;
    if (!visible)
        if (Form* form = RootForm()) form->Forget(this);
    if (m_parent && m_align != AlignLayout::None && !m_parent->m_realigning) m_parent->Realign();
    Repaint();
}

bool Control::ParentedVisible() const {
    for (const Control* c = this; c; c = c->m_parent)
        if (!c->m_visible) return false;
    return true;
}

void Control::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    if (!enabled)
        if (Form* form = RootForm()) form->Forget(this);
    Repaint();
}

bool Control::AbsoluteEnabled() const {
    for (const Control* c = this; c; c = c->m_parent)
        if (!c->m_enabled) return false;
    return true;
}

void Control::SetOpacity(float opacity) {
    // Clamped before the comparison, so setting 1.5 on an opaque control changes nothing and
    // paints nothing.
    opacity = std::clamp(opacity, 0.f, 1.f);
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    Repaint();
}

float Control::AbsoluteOpacity() const {
    float o = 1;
    // A control at opacity 0.5 in a disabled parent of opacity 1 gives 0.5 * 0.6 = 0.3.
    for (const Control* c = this; c; c = c->m_parent) o *= c->m_enabled ? c->m_opacity : c->m_opacity * DisabledOpacity;
    return o;
}

void Control::SetClipChildren(bool on) {
    if (on == m_clipChildren) return;
    m_clipChildren = on;
    Repaint();
}

// --- layout

void Control::BeginUpdate() { ++m_updating; }

void Control::EndUpdate() {
    // An EndUpdate without its BeginUpdate is ignored, so the count never goes below 0.
    if (m_updating == 0) return;
    // While an ancestor is still updating, the waiting realigns are left to its EndUpdate, whose
    // walk comes through here too.
    if (--m_updating > 0 || (m_parent && m_parent->IsUpdating())) return;
    // Run the realigns that waited, outermost first so inner ones see final sizes.
    std::vector<Control*> pending{this};
    while (!pending.empty()) {
        Control* c = pending.back();
        pending.pop_back();
        // A descendant with its own BeginUpdate open only sets its flag again and realigns at its
        // own EndUpdate.
        if (c->m_needRealign) c->Realign();
        for (Control* child : c->m_children) pending.push_back(child);
    }
    Repaint();
}

bool Control::IsUpdating() const {
    for (const Control* c = this; c; c = c->m_parent)
        if (c->m_updating > 0) return true;
    return false;
}

void Control::Realign() {
    // Placing the children changes their bounds, which can ask for this realign again. Such a
    // nested request is dropped, not kept for later.
    if (m_realigning || m_destroying) return;
    if (IsUpdating()) {
        m_needRealign = true;
        return;
    }
    m_needRealign = false;
    m_realigning = true;
    DoRealign();
    m_realigning = false;
}

void Control::DoRealign() { AlignChildren(*this); }

void Control::Resize() {
    if (OnResize) OnResize(this);
}

// --- painting

void Control::Repaint() {
    if (m_destroying || !m_visible) return;
    if (Form* form = RootForm()) {
        // Counted even when no handler is assigned or a hidden ancestor keeps the area from being
        // invalidated.
        ++form->m_changes;
        if (form->InvalidateHandler && ParentedVisible()) form->InvalidateRect(AbsoluteRect());
    }
}

void Control::PaintTree(Canvas& canvas, const Matrix& parentMatrix) {
    if (!m_visible) return;
    // The root uses the given matrix as it is, in line with AbsoluteMatrix, where the root's own
    // position does not count.
    const Matrix matrix = m_parent ? LocalMatrix() * parentMatrix : parentMatrix;
    for (Control* child : m_children)
        if (child->m_visible) child->PaintBehindParent(canvas, matrix);
    canvas.SetMatrix(matrix);
    Paint(canvas);
    if (OnPaint) {
        // Set again because Paint may have left another matrix on the canvas.
        canvas.SetMatrix(matrix);
        OnPaint(this, canvas, LocalRect());
    }
    if (m_children.empty()) return;
    int state = 0;
    // The clip starts after Paint and OnPaint, so it limits the children but not the control's own
    // drawing.
    if (m_clipChildren) {
        state = canvas.SaveState();
        canvas.SetMatrix(matrix);
        canvas.IntersectClipRect(LocalRect());
    }
    for (Control* child : m_children) child->PaintTree(canvas, matrix);
    if (state) canvas.RestoreState(state);
}

// --- coordinates

Matrix Control::LocalMatrix() const {
    return {m_scale.x, 0, 0, m_scale.y, m_position.x, m_position.y};
}

Matrix Control::AbsoluteMatrix() const {
    // Absolute coordinates are the root's own: its place does not count.
    if (!m_parent) return Matrix();
    Matrix m = LocalMatrix();
    // Stops short of the root. Unscaled, a control at (10, 5) in a panel at (100, 50) on a form
    // maps its corner to (110, 55), wherever the form is.
    for (const Control* p = m_parent; p && p->m_parent; p = p->m_parent) m = m * p->LocalMatrix();
    return m;
}

PointF Control::LocalToScreen(PointF p) const {
    const PointF a = LocalToAbsolute(p);
    const Form* form = const_cast<Control*>(this)->RootForm();
    return form ? a + form->ScreenOrigin() : a;
}

PointF Control::ScreenToLocal(PointF p) const {
    const Form* form = const_cast<Control*>(this)->RootForm();
    return AbsoluteToLocal(form ? p - form->ScreenOrigin() : p);
}

// --- hit testing

Control* Control::ObjectAtPoint(PointF absolute) {
    // A hidden or disabled control drops out with its whole subtree, so the point can reach a
    // control behind it.
    if (!m_visible || !m_enabled) return nullptr;
    const PointF local = AbsoluteToLocal(absolute);
    // Children cut off by the clip can't be hit there. Without clipping, a child is found even
    // outside its parent's rectangle.
    if (m_clipChildren && !LocalRect().Contains(local)) return nullptr;
    // Last to first, as the last child is painted on top. Children are asked even when this
    // control takes no hits itself.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (Control* hit = (*it)->ObjectAtPoint(absolute)) return hit;
    return m_hitTest && PointInObject(local) ? this : nullptr;
}

// --- focus

void Control::SetFocus() {
    if (!m_canFocus || !ParentedVisible() || !AbsoluteEnabled()) return;
    if (Form* form = RootForm()) form->SetFocused(this);
}

bool Control::IsFocused() const {
    const Form* form = const_cast<Control*>(this)->RootForm();
    return form && form->Focused() == this;
}

bool Control::FocusRingShown() const {
    const Form* form = const_cast<Control*>(this)->RootForm();
    return form && form->Focused() == this && !form->FocusedByPointer();
}

void Control::ResetFocus() {
    // IsFocused is true only with a form at the root, so RootForm is not null here.
    if (IsFocused()) RootForm()->SetFocused(nullptr);
}

void Control::DoEnter() {
    if (OnEnter) OnEnter(this);
}

void Control::DoExit() {
    if (OnExit) OnExit(this);
}

// --- input

void Control::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    // Set before the handler runs, so that Pressed() is already true in OnMouseDown; MouseUp
    // clears it in the same way.
    if (button == MouseButton::Left) m_pressed = true;
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void Control::MouseMove(ShiftState shift, float x, float y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void Control::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    if (button == MouseButton::Left) m_pressed = false;
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void Control::MouseWheel(ShiftState shift, int wheelDelta, bool& handled) {
    if (OnMouseWheel) OnMouseWheel(this, shift, wheelDelta, handled);
}

void Control::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, keyChar, shift);
}

void Control::KeyUp(int& key, QChar& keyChar, ShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, keyChar, shift);
}

void Control::Click() {
    if (OnClick) OnClick(this);
}

void Control::DoMouseEnter() {
    m_mouseOver = true;
    if (OnMouseEnter) OnMouseEnter(this);
}

// Ends the pressed state without firing OnMouseUp or OnClick, since no release took place.
void Control::MouseCancel() { m_pressed = false; }

// By default a control leaves the pointer with the pressed one; an override returns true to take
// it over.
bool Control::InterceptDrag(Control*, PointF, PointF) { return false; }

void Control::DoMouseLeave() {
    m_mouseOver = false;
    if (OnMouseLeave) OnMouseLeave(this);
}

}  // namespace ui
