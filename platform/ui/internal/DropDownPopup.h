#pragma once
// The drop-down of combo boxes and pickers: a transparent layer over the whole form
// holding a white panel beside its anchor control (below it, or above when there is no
// room). A tap on the layer outside the panel closes it. The anchor owns the popup and
// keeps the focus (it steers the popup with the keys); closing only hides the layer,
// so a handler inside the panel may close it.

#include "platform/ui/Control.h"

#include <functional>

namespace ui {
class Rectangle;
}

namespace ui::internal {

class DropDownPopup : public Control {
public:
    explicit DropDownPopup(Control* anchor);
    QString ClassName() const override { return QStringLiteral("TPopup"); }

    // The panel the caller fills (its children align inside it).
    Rectangle* Panel() const { return m_panel; }
    // Puts the layer on top of the anchor's form with a panel of `size`; false without a form.
    bool Open(SizeF size);
    void Close();
    bool IsOpen() const { return Visible() && Parent() != nullptr; }

    void Click() override;

    std::function<void()> OnClosed;

private:
    Control* m_anchor;
    Rectangle* m_panel;
};

}  // namespace ui::internal

namespace ui {
class ListBox;
class StringList;
}

namespace ui::internal {

// The item list of a drop-down: a popup holding a list box filled from the anchor's
// items; a tap on an item, or Return, picks it.
class PopupList {
public:
    explicit PopupList(Control* anchor) : m_anchor(anchor) {}

    // Fills the list from `items` (rows styled by `itemStyle` when not empty), marks
    // `itemIndex` and opens below the anchor.
    bool Open(const StringList& items, int itemIndex, int dropDownCount, float itemHeight, float width,
              const QString& itemStyle = QString());
    void Close();
    bool IsOpen() const;
    // The list (null before the first opening).
    ui::ListBox* ListBox() const { return m_list; }
    // Keys of the anchor while open (Up, Down, Home, End, Return, Escape): true when used.
    bool HandleKey(int key);

    // The tapped or chosen item; the popup is closed afterwards.
    std::function<void(int index)> OnPick;
    std::function<void()> OnClosed;

private:
    Control* m_anchor;
    DropDownPopup* m_popup = nullptr;
    ui::ListBox* m_list = nullptr;
};

}  // namespace ui::internal
