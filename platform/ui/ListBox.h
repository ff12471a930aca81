#pragma once
// A list box: a vertical scroll box of items one under another, each as high as
// ItemHeight (or its own height when ItemHeight is 0). One item is current (ItemIndex,
// -1 for none); a tap on an item makes it current and reports it; a tap on an item's
// check box (ShowCheckboxes) toggles only the check. Keys move the current item.
//
// Events, in their order: a tap on another item fires OnChange, then OnItemClick; a
// tap on the current item fires OnItemClick only; setting ItemIndex in code fires
// OnChange when it changes; toggling a check fires OnChangeCheck (sender: the item).
// A drag scrolls the list and selects nothing.

#include "platform/ui/ScrollBox.h"
#include "platform/ui/TextControl.h"

#include <QStringList>

namespace ui {

class ListBox;

class ListBoxItem : public TextControl {
public:
    static constexpr float DefaultHeight = 44;
    explicit ListBoxItem(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TListBoxItem"); }

    ui::ListBox* ListBox() const;
    int Index() const;
    bool IsSelected() const;
    bool IsChecked() const { return m_checked; }
    // Fires the list's OnChangeCheck when it changes.
    void SetIsChecked(bool on);
    // The check box's place in the item (when the list shows check boxes).
    RectF CheckRect() const;

    // A press on an item focuses its list.
    void MouseDown(MouseButton button, ShiftState shift, float x, float y) override;
    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;
    void Click() override;

protected:
    void Paint(Canvas& canvas) override;
    RectF TextRect() const override;
    void DrawContent(Canvas& canvas) override;

private:
    bool m_checked = false;
    bool m_checkTapped = false;
};

class ListBox : public CustomScrollBox {
public:
    explicit ListBox(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TListBox"); }

    // A new item with the text (placed in order when sorted); returns its index.
    int Add(const QString& text);
    int Count() const;
    ListBoxItem* ItemByIndex(int index) const;
    int IndexOf(const ListBoxItem* item) const;
    // The index of the first item with that text (letter case ignored), or -1.
    int IndexOfText(const QString& text) const;
    QStringList Texts() const;
    void Delete(int index);
    // Frees every item; ItemIndex becomes -1 (OnChange fires when it was not).
    void Clear();

    int ItemIndex() const { return m_itemIndex; }
    // Out-of-range values mean none.
    void SetItemIndex(int index);
    ListBoxItem* Selected() const { return ItemByIndex(m_itemIndex); }
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);
    void Sort();
    float ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float height);
    bool AlternatingRowBackground() const { return m_alternating; }
    void SetAlternatingRowBackground(bool on);
    bool ShowCheckboxes() const { return m_showCheckboxes; }
    void SetShowCheckboxes(bool on);
    // Scrolls the least distance that shows the item whole.
    void ScrollToItem(const ListBoxItem* item);

    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    TNotifyEvent OnChange;
    std::function<void(rtl::TObject* sender, ListBoxItem* item)> OnItemClick;
    TNotifyEvent OnChangeCheck;

protected:
    friend class ListBoxItem;
    bool ScrollsHorizontally() const override { return false; }
    void ArrangeContent() override;
    void ItemTapped(ListBoxItem* item);
    void ItemCheckChanged(ListBoxItem* item);
    // The visible position of the item (for alternating rows).
    int RowOf(const ListBoxItem* item) const;

private:
    int m_itemIndex = -1;
    bool m_sorted = false;
    float m_itemHeight = 0;
    bool m_alternating = false;
    bool m_showCheckboxes = false;
};

}  // namespace ui
