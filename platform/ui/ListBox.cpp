/*
 * Keeps list rows as child controls of the scroll box's content and tracks the current one by
 * index. The order of the children is the order of the items, so whatever inserts, removes or
 * sorts them must also correct m_itemIndex. A tap goes from the item's MouseUp, which notes
 * whether it hit the check area, to Click, which toggles the check or passes the item to the list;
 * keys reach the same SetItemIndex through KeyDown. ArrangeContent stacks the visible rows.
 */
#include "platform/ui/ListBox.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"

#include <algorithm>

namespace ui {
namespace {

constexpr float kCheckArea = 40;
constexpr float kTextInset = 12;

}  // namespace

// --- ListBoxItem

ListBoxItem::ListBoxItem(Component* owner) : TextControl(owner) {
    ui::TextSettings s = TextSettings();
    s.font.size = 16;
    s.trimming = TextTrimming::Character;
    SetTextSettings(s);
    SetSize(200, DefaultHeight);
}

// The item's parent is the content control and the list is one level above. Null outside a list,
// which the callers here check for.
ui::ListBox* ListBoxItem::ListBox() const {
    const Control* content = Parent();
    return content ? dynamic_cast<ui::ListBox*>(content->Parent()) : nullptr;
}

int ListBoxItem::Index() const {
    const ui::ListBox* list = ListBox();
    return list ? list->IndexOf(this) : -1;
}

// Compares the item with the list's current one, which spares the search that Index makes.
bool ListBoxItem::IsSelected() const {
    const ui::ListBox* list = ListBox();
    return list && list->ItemIndex() >= 0 && list->ItemByIndex(list->ItemIndex()) == this;
}

void ListBoxItem::SetIsChecked(bool on) {
    if (on == m_checked) return;
    m_checked = on;
    Repaint();
    if (ui::ListBox* list = ListBox()) list->ItemCheckChanged(this);
}

RectF ListBoxItem::CheckRect() const { return look::CenteredSquare({0, 0, kCheckArea, Height()}, 22); }

RectF ListBoxItem::TextRect() const {
    const ui::ListBox* list = ListBox();
    const float left = list && list->ShowCheckboxes() ? kCheckArea : kTextInset;
    return {left, 0, Width() - kTextInset, Height()};
}

void ListBoxItem::MouseDown(MouseButton button, ShiftState shift, float x, float y) {
    if (ui::ListBox* list = ListBox(); list && list->CanFocus()) list->SetFocus();
    TextControl::MouseDown(button, shift, x, y);
}

void ListBoxItem::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    const ui::ListBox* list = ListBox();
    // Noted before the base class handles the release, so a Click raised from there finds it. Each
    // release writes it anew.
    m_checkTapped = list && list->ShowCheckboxes() && x < kCheckArea;
    TextControl::MouseUp(button, shift, x, y);
}

void ListBoxItem::Click() {
    ui::ListBox* list = ListBox();
    if (list && m_checkTapped) {
        // Cleared before toggling, so a later Click without a release counts as a tap on the row.
        m_checkTapped = false;
        SetIsChecked(!m_checked);
    } else if (list) {
        list->ItemTapped(this);
    }
    TextControl::Click();
}

void ListBoxItem::Paint(Canvas& canvas) {
    TextControl::Paint(canvas);
    if (ResourceLink()) return;
    const ui::ListBox* list = ListBox();
    const float opacity = AbsoluteOpacity();
    TAlphaColor fill = Colors::White;
    // Selection wins over the alternate colour. RowOf counts visible rows only, so hiding an item
    // keeps the stripes regular.
    if (IsSelected()) fill = look::RowSelection;
    else if (list && list->AlternatingRowBackground() && list->RowOf(this) % 2 == 1) fill = look::AlternateRow;
    canvas.FillRect(LocalRect(), 0, 0, 0, opacity, Brush::Solid(fill));
    canvas.DrawLine({kTextInset, Height() - 0.5f}, {Width(), Height() - 0.5f}, opacity, Stroke::Solid(look::GridLine));
}

void ListBoxItem::DrawContent(Canvas& canvas) {
    const ui::ListBox* list = ListBox();
    if (list && list->ShowCheckboxes()) look::DrawCheckBox(canvas, CheckRect(), m_checked, AbsoluteOpacity());
    TextControl::DrawContent(canvas);
}

// --- ListBox

ListBox::ListBox(Component* owner) : CustomScrollBox(owner) { SetCanFocus(true); }

int ListBox::Count() const { return Content()->ChildrenCount(); }

// Null for an index out of range, including the -1 of no current item, and for a child that is not
// a ListBoxItem.
ListBoxItem* ListBox::ItemByIndex(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return dynamic_cast<ListBoxItem*>(Content()->Children(index));
}

// Compares pointers without reading the item, so Sort may pass null when nothing is current.
int ListBox::IndexOf(const ListBoxItem* item) const {
    const auto& items = Content()->Controls();
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int(it - items.begin());
}

int ListBox::IndexOfText(const QString& text) const {
    for (int i = 0; i < Count(); ++i)
        if (ListBoxItem* item = ItemByIndex(i); item && QString::compare(item->GetText(), text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList ListBox::Texts() const {
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        if (ListBoxItem* item = ItemByIndex(i)) out << item->GetText();
    return out;
}

int ListBox::Add(const QString& text) {
    auto* item = new ListBoxItem(this);
    item->SetText(text);
    int index = Count();
    // The search passes equal texts, so a new item lands behind them: "b" added to "a", "B", "c"
    // gets index 2.
    if (m_sorted) {
        index = 0;
        while (index < Count() && QString::compare(ItemByIndex(index)->GetText(), text, Qt::CaseInsensitive) <= 0) ++index;
    }
    Content()->InsertObject(index, item);
    // The current item stays the same item.
    if (m_itemIndex >= index) ++m_itemIndex;
    Content()->Realign();
    return index;
}

// The current index moves down when an earlier item goes: with 3 current, deleting 1 makes it 2
// without OnChange. Deleting the current item leaves none current, not a neighbour, and OnChange
// fires after the rows are laid out again.
void ListBox::Delete(int index) {
    ListBoxItem* item = ItemByIndex(index);
    if (!item) return;
    const bool wasCurrent = index == m_itemIndex;
    if (index < m_itemIndex) --m_itemIndex;
    delete item;
    Content()->Realign();
    if (wasCurrent) {
        m_itemIndex = -1;
        if (OnChange) OnChange(this);
    }
}

// Rows are freed inside one update and laid out once afterwards. OnChange comes last, when the
// list is empty and scrolled to the top.
void ListBox::Clear() {
    BeginUpdate();
    Content()->DeleteChildren();
    EndUpdate();
    Content()->Realign();
    SetViewportPosition({0, 0});
    if (m_itemIndex != -1) {
        m_itemIndex = -1;
        if (OnChange) OnChange(this);
    }
}

void ListBox::SetItemIndex(int index) {
    // Normalised before the comparison, so an out-of-range value while nothing is current changes
    // nothing and fires nothing.
    if (index < -1 || index >= Count()) index = -1;
    if (index == m_itemIndex) return;
    m_itemIndex = index;
    Repaint();
    if (ListBoxItem* item = ItemByIndex(index)) ScrollToItem(item);
    if (OnChange) OnChange(this);
}

// Turning sorting off keeps the present order; later items are then appended.
void ListBox::SetSorted(bool on) {
    if (on == m_sorted) return;
    m_sorted = on;
    if (on) Sort();
}

// Holds the current item by pointer and looks its index up again afterwards, so the same item
// stays current. With "pear", "apple" and 0 current, the index becomes 1, without OnChange. The
// stable sort keeps items that differ only in letter case in their previous order.
void ListBox::Sort() {
    ListBoxItem* current = Selected();
    std::vector<ListBoxItem*> items;
    for (int i = 0; i < Count(); ++i) items.push_back(ItemByIndex(i));
    std::stable_sort(items.begin(), items.end(), [](ListBoxItem* a, ListBoxItem* b) {
        return QString::compare(a->GetText(), b->GetText(), Qt::CaseInsensitive) < 0;
    });
    // Goes from front to back, so each item is put behind those already in place. The items are
    // children already and are moved, not created.
    for (size_t i = 0; i < items.size(); ++i) Content()->InsertObject(int(i), items[i]);
    m_itemIndex = IndexOf(current);
    Content()->Realign();
}

void ListBox::SetItemHeight(float height) {
    if (SameValue(height, m_itemHeight)) return;
    m_itemHeight = height;
    Content()->Realign();
}

void ListBox::SetAlternatingRowBackground(bool on) {
    m_alternating = on;
    Repaint();
}

void ListBox::SetShowCheckboxes(bool on) {
    m_showCheckboxes = on;
    Repaint();
}

// A hidden item gets the number of visible rows before it; an item of another list gets -1.
int ListBox::RowOf(const ListBoxItem* item) const {
    int row = 0;
    for (Control* c : Content()->Controls()) {
        if (c == item) return row;
        if (c->Visible()) ++row;
    }
    return -1;
}

// Hidden items take no space, so the next visible one moves up. A positive ItemHeight overrides
// the item's own height.
void ListBox::ArrangeContent() {
    float y = 0;
    const float w = Width();
    for (Control* c : Content()->Controls()) {
        if (!c->Visible()) continue;
        const float h = m_itemHeight > 0 ? m_itemHeight : c->Height();
        c->SetBounds(0, y, w, h);
        y += h;
    }
}

void ListBox::ScrollToItem(const ListBoxItem* item) {
    if (!item || item->ListBox() != this) return;
    UpdateContentSize();
    const RectF r = item->BoundsRect();
    const PointF v = ViewportPosition();
    // A row above the view is aligned to the top, one below it to the bottom: in a view 200 high
    // at offset 0, a row from 308 to 352 gives 352 - 200 = 152. A row already whole in view moves
    // nothing.
    if (r.top < v.y) SetViewportPosition({v.x, r.top});
    else if (r.bottom > v.y + Height()) SetViewportPosition({v.x, r.bottom - Height()});
}

void ListBox::ItemTapped(ListBoxItem* item) {
    SetItemIndex(IndexOf(item));
    if (OnItemClick) OnItemClick(this, item);
}

void ListBox::ItemCheckChanged(ListBoxItem* item) {
    if (OnChangeCheck) OnChangeCheck(item);
}

void ListBox::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    // The base class goes first; a key it sets to 0 matches no case below and leaves the current
    // item alone.
    CustomScrollBox::KeyDown(key, keyChar, shift);
    if (Count() == 0) return;
    // Whole rows per page, at least one so that a very low list still moves: 300 / 44 gives 6.
    // With ItemHeight 0 the default height stands in, even if items have their own.
    const int page = std::max(1, int(Height() / (m_itemHeight > 0 ? m_itemHeight : ListBoxItem::DefaultHeight)));
    // May be -1; the bounds below then still give a valid row: Up and Down both lead to 0.
    int index = m_itemIndex;
    switch (key) {
    case vk::Up: index = std::max(0, index - 1); break;
    case vk::Down: index = std::min(Count() - 1, index + 1); break;
    case vk::Home: index = 0; break;
    case vk::End: index = Count() - 1; break;
    case vk::Prior: index = std::max(0, index - page); break;
    case vk::Next: index = std::min(Count() - 1, index + page); break;
    case vk::Space:
        if (m_showCheckboxes && Selected()) Selected()->SetIsChecked(!Selected()->IsChecked());
        // Space is consumed even when there is no check to toggle.
        key = 0;
        keyChar = QChar();
        return;
    default: return;
    }
    // Consumed before the change is reported, and also at either end of the list, where the index
    // stays the same.
    key = 0;
    keyChar = QChar();
    SetItemIndex(index);
}

}  // namespace ui
