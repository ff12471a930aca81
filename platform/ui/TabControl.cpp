/*
 * Shows one tab item at a time and draws and hit-tests a strip of headers for them. The tabs are
 * the tab items among the control's children, so child order is tab order and an index counts tab
 * items only. Each tab keeps a back pointer to its tab control, through which it reports its
 * removal, a hidden header or a new caption. The active tab may be null; SetActiveTab and
 * TabRemoved set it before they touch the Visible flags and fire OnChange last.
 */
#include "platform/ui/TabControl.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"

#include <algorithm>

namespace ui {

// --- TabItem

TabItem::TabItem(Component* owner) : Control(owner) { SetHitTest(false); }

TabItem::~TabItem() {
    // The tab control's destructor clears this pointer, so the call is made only when the tab goes
    // before its control.
    if (m_tabControl) m_tabControl->TabRemoved(this);
}

void TabItem::SetText(const QString& text) {
    m_text = text;
    if (m_tabControl) m_tabControl->Repaint();
}

ui::TabControl* TabItem::TabControl() const { return dynamic_cast<ui::TabControl*>(Parent()); }

bool TabItem::IsSelected() const { return m_tabControl && m_tabControl->ActiveTab() == this; }

void TabItem::SetTabVisible(bool on) {
    if (on == m_tabVisible) return;
    m_tabVisible = on;
    if (!m_tabControl) return;
    if (!on) m_tabControl->TabHeaderHidden(this);
    m_tabControl->Repaint();
}

void TabItem::ParentChanged() {
    ui::TabControl* now = TabControl();
    // Parent() is already the new parent here, so the old control is known only from m_tabControl;
    // it must replace its active tab before the pointer moves on.
    if (m_tabControl && m_tabControl != now) m_tabControl->TabRemoved(this);
    m_tabControl = now;
}

// --- TabControl

TabControl::TabControl(Component* owner) : Control(owner) { SetSize(200, 200); }

TabControl::~TabControl() {
    // The tabs go with the control: they must not call it meanwhile.
    for (Control* c : Controls())
        if (auto* t = dynamic_cast<TabItem*>(c)) t->m_tabControl = nullptr;
}

int TabControl::TabCount() const {
    return int(std::count_if(Controls().begin(), Controls().end(), [](Control* c) { return dynamic_cast<TabItem*>(c) != nullptr; }));
}

TabItem* TabControl::Tabs(int index) const {
    if (index < 0) return nullptr;
    for (Control* c : Controls())
        if (auto* tab = dynamic_cast<TabItem*>(c))
            if (index-- == 0) return tab;
    return nullptr;
}

int TabControl::IndexOf(const TabItem* tab) const {
    int i = 0;
    for (Control* c : Controls()) {
        if (auto* t = dynamic_cast<TabItem*>(c)) {
            if (t == tab) return i;
            ++i;
        }
    }
    return -1;
}

TabItem* TabControl::Add(const QString& caption) {
    auto* tab = new TabItem(this);
    // The caption is set before the parent: adding the first tab activates it and fires OnChange,
    // and a handler then finds the text in place.
    tab->SetText(caption);
    tab->SetParent(this);
    return tab;
}

void TabControl::DoAddObject(Control* child) {
    Control::DoAddObject(child);
    auto* tab = dynamic_cast<TabItem*>(child);
    if (!tab || tab->Parent() != this) return;
    // A new tab starts hidden so that it does not cover the active one; if there is none yet,
    // SetActiveTab below shows it.
    if (tab != m_active) tab->SetVisible(false);
    Realign();
    Repaint();
    if (!m_active) SetActiveTab(tab);
}

void TabControl::SetActiveTab(TabItem* tab) {
    // Null is accepted and leaves no tab shown, which is also what SetTabIndex does for an index
    // out of range.
    if (tab == m_active || (tab && tab->Parent() != this)) return;
    m_active = tab;
    ShowActive();
    Repaint();
    if (OnChange) OnChange(this);
}

void TabControl::ShowActive() {
    for (Control* c : Controls())
        if (auto* t = dynamic_cast<TabItem*>(c)) t->SetVisible(t == m_active);
}

TabItem* TabControl::Neighbour(const TabItem* tab, bool withHeader) const {
    // With tabs A, B, C and B leaving, C is found first; when C leaves, the search turns back to
    // B. A tab not in the list has index -1, so the first loop starts at 0.
    const int index = IndexOf(tab);
    const auto fits = [&](TabItem* t) { return t && t != tab && (!withHeader || t->TabVisible()); };
    for (int i = index + 1; i < TabCount(); ++i)
        if (fits(Tabs(i))) return Tabs(i);
    for (int i = index - 1; i >= 0; --i)
        if (fits(Tabs(i))) return Tabs(i);
    return nullptr;
}

void TabControl::TabRemoved(TabItem* tab) {
    Repaint();
    if (tab != m_active) return;
    // The tab beside it takes its place.
    TabItem* next = Neighbour(tab, false);
    // Set directly, not through SetActiveTab, which would return early for null: this way OnChange
    // fires once even when the last tab goes.
    m_active = nullptr;
    if (next) {
        m_active = next;
        ShowActive();
    }
    if (OnChange) OnChange(this);
}

void TabControl::TabHeaderHidden(TabItem* tab) {
    Realign();
    if (tab != m_active) return;
    // A tab beside it with a header takes its place; without one it stays.
    if (TabItem* next = Neighbour(tab, true)) SetActiveTab(next);
}

int TabControl::VisibleTabCount() const {
    int count = 0;
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs(i)->TabVisible()) ++count;
    return count;
}

void TabControl::SetTabPosition(ui::TabPosition position) {
    if (position == m_position) return;
    m_position = position;
    Realign();
    Repaint();
}

void TabControl::SetTabHeight(float height) {
    m_tabHeight = height;
    Realign();
    Repaint();
}

RectF TabControl::PageRect() const {
    const RectF r = Padding().Deflate(LocalRect());
    switch (m_position) {
    case ui::TabPosition::Top: return {r.left, r.top + m_tabHeight, r.right, r.bottom};
    case ui::TabPosition::Bottom: return {r.left, r.top, r.right, r.bottom - m_tabHeight};
    case ui::TabPosition::None: break;
    }
    return r;
}

RectF TabControl::TabRect(int index) const {
    const TabItem* tab = Tabs(index);
    if (m_position == ui::TabPosition::None || !tab || !tab->TabVisible()) return {};
    // Headers share the width equally and hidden ones take no place: of three tabs in 200 with the
    // second hidden, each header gets 100 and the third tab's starts at 100. The count is at least
    // 1 here, as this tab has a header.
    int place = 0;
    for (int i = 0; i < index; ++i)
        if (Tabs(i)->TabVisible()) ++place;
    const RectF r = Padding().Deflate(LocalRect());
    const float w = r.Width() / float(VisibleTabCount());
    const float top = m_position == ui::TabPosition::Top ? r.top : r.bottom - m_tabHeight;
    return RectF::FromSize(r.left + w * float(place), top, w, m_tabHeight);
}

int TabControl::TabAt(PointF p) const {
    for (int i = 0; i < TabCount(); ++i)
        if (Tabs(i)->TabVisible() && TabRect(i).Contains(p)) return i;
    return -1;
}

void TabControl::DoRealign() {
    Control::DoRealign();
    // Tabs that are not shown get the bounds too, so switching needs no realign.
    const RectF page = PageRect();
    for (Control* c : Controls())
        if (auto* t = dynamic_cast<TabItem*>(c)) t->SetBounds(page.left, page.top, page.Width(), page.Height());
}

void TabControl::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseDown(button, shift, x, y);
    // A press elsewhere or with another button stores -1, so MouseUp switches only when press and
    // release hit the same header.
    m_pressedTab = button == MouseButton::Left ? TabAt({x, y}) : -1;
}

void TabControl::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseUp(button, shift, x, y);
    const int tab = TabAt({x, y});
    if (button == MouseButton::Left && tab >= 0 && tab == m_pressedTab) SetActiveTab(Tabs(tab));
    m_pressedTab = -1;
}

void TabControl::Paint(Canvas& canvas) {
    if (m_position == ui::TabPosition::None || VisibleTabCount() == 0) return;
    const float opacity = AbsoluteOpacity();
    RectF strip;
    bool first = true;
    for (int i = 0; i < TabCount(); ++i) {
        if (!Tabs(i)->TabVisible()) continue;
        strip = first ? TabRect(i) : strip.Union(TabRect(i));
        first = false;
    }
    canvas.FillRect(strip, 0, 0, 0, opacity, Brush::Solid(0xFFF7F7F7));
    // This line and the active tab's bar lie on the strip's edge that faces the page: its bottom
    // with the tabs on top, its top with them below.
    const float lineY = m_position == ui::TabPosition::Top ? strip.bottom - 0.5f : strip.top + 0.5f;
    canvas.DrawLine({strip.left, lineY}, {strip.right, lineY}, opacity, Stroke::Solid(look::GridLine));
    for (int i = 0; i < TabCount(); ++i) {
        TabItem* tab = Tabs(i);
        if (!tab->TabVisible()) continue;
        const RectF r = TabRect(i);
        const bool active = tab == m_active;
        look::DrawTextLine(canvas, r.Inflate(-6, 0), tab->GetText(), {QString(), 15, active ? FontStyles(FontBold) : 0},
                           active ? look::Accent : 0xFF6D6D72, TextAlign::Center, opacity);
        if (active) {
            const float y = m_position == ui::TabPosition::Top ? r.bottom - 3 : r.top;
            canvas.FillRect({r.left + 8, y, r.right - 8, y + 3}, 0, 0, 0, opacity, Brush::Solid(look::Accent));
        }
    }
}

}  // namespace ui
