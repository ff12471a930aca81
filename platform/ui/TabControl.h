#pragma once
// Tabs: a tab control shows one of its tab items (the active tab) in the room below
// (or above) its strip of tab headers; a tap on a header makes its tab active. With
// TabPosition None the strip is hidden and only code switches tabs (a screen host).
// The tab control places its tab items and shows only the active one: their Visible
// flag is its to set. A tab item whose header is hidden (SetTabVisible(false)) has no
// place in the strip and cannot be tapped; code may still make it active, and hiding
// the active tab's header makes the tab beside it active. Other children align in the
// whole control as usual.
//
// Events: the active tab changing (a tap, code, the first tab added, the active tab
// removed) fires OnChange once.

#include "platform/ui/Control.h"

namespace ui {

class TabControl;

class TabItem : public Control {
public:
    explicit TabItem(Component* owner = nullptr);
    ~TabItem() override;
    QString ClassName() const override { return QStringLiteral("TTabItem"); }
    // The header's caption.
    const QString& GetText() const { return m_text; }
    void SetText(const QString& text);
    ui::TabControl* TabControl() const;
    bool IsSelected() const;
    // Whether the tab has a header in the strip (true at first).
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool on);

protected:
    void ParentChanged() override;

private:
    friend class ui::TabControl;
    QString m_text;
    bool m_tabVisible = true;
    ui::TabControl* m_tabControl = nullptr;  // the one it was last in
};

enum class TabPosition { Top, Bottom, None };

class TabControl : public Control {
public:
    explicit TabControl(Component* owner = nullptr);
    ~TabControl() override;
    QString ClassName() const override { return QStringLiteral("TTabControl"); }

    int TabCount() const;
    TabItem* Tabs(int index) const;
    int IndexOf(const TabItem* tab) const;
    // A new tab item with the caption, appended.
    TabItem* Add(const QString& caption);

    TabItem* ActiveTab() const { return m_active; }
    // Switches at once (without transition); a tab of another control is ignored.
    void SetActiveTab(TabItem* tab);
    int TabIndex() const { return IndexOf(m_active); }
    void SetTabIndex(int index) { SetActiveTab(Tabs(index)); }
    ui::TabPosition TabPosition() const { return m_position; }
    void SetTabPosition(ui::TabPosition position);
    float TabHeight() const { return m_tabHeight; }
    void SetTabHeight(float height);
    // Where the tab items go.
    RectF PageRect() const;
    // The header of a tab in the strip (empty with the strip hidden or the tab's
    // header hidden).
    RectF TabRect(int index) const;

    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;

    TNotifyEvent OnChange;

protected:
    void DoAddObject(Control* child) override;
    void DoRealign() override;
    void Paint(Canvas& canvas) override;

private:
    friend class TabItem;
    void TabRemoved(TabItem* tab);
    void TabHeaderHidden(TabItem* tab);
    // The tab beside `tab` (after it first, then before it), optionally only tabs
    // with a header; null when none.
    TabItem* Neighbour(const TabItem* tab, bool withHeader) const;
    int VisibleTabCount() const;
    void ShowActive();

    int TabAt(PointF p) const;
    TabItem* m_active = nullptr;
    int m_pressedTab = -1;
    ui::TabPosition m_position = ui::TabPosition::Top;
    float m_tabHeight = 40;
};

}  // namespace ui
