/*
 * Shows a panel next to an anchor control on a layer that fills the form, and builds on it a list
 * of items to pick from. The list object creates its popup on the first opening and then refills
 * and reuses it. A choice by tap or by Return takes the same path: the index is read, the popup
 * closes, and then the pick is reported, so OnClosed runs before OnPick.
 */
#include "platform/ui/internal/DropDownPopup.h"

#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"

#include <algorithm>

namespace ui::internal {

DropDownPopup::DropDownPopup(Control* anchor) : Control(anchor), m_anchor(anchor) {
    SetVisible(false);
    m_panel = new Rectangle(this);
    m_panel->SetFillColor(Colors::White);
    m_panel->SetStroke(Stroke::Solid(0xFFB4B4B4));
    m_panel->SetXRadius(6);
    m_panel->SetYRadius(6);
    m_panel->SetPadding(Bounds(4));
    m_panel->SetClipChildren(true);
    m_panel->SetParent(this);
}

bool DropDownPopup::Open(SizeF size) {
    Form* form = m_anchor->RootForm();
    if (!form) return false;
    // The layer moves to the form the anchor is on at this moment, so it follows an anchor that
    // has changed forms.
    if (Parent() != form) SetParent(form);
    SetAlign(AlignLayout::Contents);
    BringToFront();
    const RectF a = m_anchor->AbsoluteRect();
    const float formW = form->Width(), formH = form->Height();
    constexpr float gap = 2, edge = 4;
    float w = std::min(size.width, formW - 2 * edge);
    float h = size.height;
    float y = a.bottom + gap;
    const float roomBelow = formH - edge - y;
    const float roomAbove = a.top - gap - edge;
    // Flips above only if the panel does not fit below and there is more room above; otherwise the
    // height is cut to the room. In a form 600 high with the anchor from 500 to 530, there is room
    // for 64 below and 494 above, so a panel of 200 goes above, at y 298.
    if (h > roomBelow && roomAbove > roomBelow) {
        h = std::min(h, roomAbove);
        y = a.top - gap - h;
    } else {
        h = std::min(h, roomBelow);
    }
    // Keeps the panel 4 away from the form's sides. std::clamp requires an upper bound no lower
    // than the lower one, which the inner max ensures.
    const float x = std::clamp(a.left, edge, std::max(edge, formW - edge - w));
    m_panel->SetBounds(x, y, w, h);
    SetVisible(true);
    return true;
}

void DropDownPopup::Close() {
    // A second call does nothing, so OnClosed runs once for each opening. The layer is hidden
    // first, so IsOpen is already false inside the handler.
    if (!Visible()) return;
    SetVisible(false);
    if (OnClosed) OnClosed();
}

void DropDownPopup::Click() {
    Control::Click();
    Close();
}

}  // namespace ui::internal

#include "platform/ui/ListBox.h"
#include "platform/ui/StringList.h"

namespace ui::internal {

bool PopupList::Open(const StringList& items, int itemIndex, int dropDownCount, float itemHeight, float width,
                     const QString& itemStyle) {
    if (!m_popup) {
        m_popup = new DropDownPopup(m_anchor);
        // Looks up the list's own OnClosed when the popup closes, so the owner may set or replace
        // it after the first opening.
        m_popup->OnClosed = [this] {
            if (OnClosed) OnClosed();
        };
        m_list = new ui::ListBox(m_popup);
        m_list->SetCanFocus(false);
        m_list->SetAlign(AlignLayout::Client);
        m_list->SetParent(m_popup->Panel());
        m_list->OnItemClick = [this](rtl::TObject*, ListBoxItem* item) {
            const int index = m_list->IndexOf(item);
            m_popup->Close();
            if (OnPick) OnPick(index);
        };
    }
    m_list->SetItemHeight(itemHeight);
    m_list->BeginUpdate();
    m_list->Clear();
    for (int i = 0; i < items.Count(); ++i) {
        const int index = m_list->Add(items.Strings(i));
        if (!itemStyle.isEmpty()) m_list->ItemByIndex(index)->SetStyleLookup(itemStyle);
    }
    m_list->EndUpdate();
    m_list->SetItemIndex(itemIndex);
    // Shows as many rows as there are items, up to `dropDownCount`, and at least one: 20 items
    // with a count of 8 give 8 rows, 3 items give 3, and an empty list still gives 1.
    const int rows = std::max(1, std::min(items.Count(), std::max(1, dropDownCount)));
    const Bounds& pad = m_popup->Panel()->Padding();
    if (!m_popup->Open({std::max(width, 120.f), float(rows) * itemHeight + pad.top + pad.bottom})) return false;
    // Scrolls only after the popup has opened and the panel has its size: first to the top, as the
    // list may keep its position from last time, then to the selected item.
    m_list->SetViewportPosition({0, 0});
    if (ListBoxItem* current = m_list->Selected()) m_list->ScrollToItem(current);
    return true;
}

void PopupList::Close() {
    if (m_popup) m_popup->Close();
}

bool PopupList::IsOpen() const { return m_popup && m_popup->IsOpen(); }

// Returns false while closed, leaving the key to the anchor. Return closes the popup even when no
// item is marked, but then picks nothing.
bool PopupList::HandleKey(int key) {
    if (!IsOpen()) return false;
    if (key == vk::Escape) {
        Close();
        return true;
    }
    if (key == vk::Return) {
        const int index = m_list->ItemIndex();
        Close();
        if (index >= 0 && OnPick) OnPick(index);
        return true;
    }
    if (key == vk::Up || key == vk::Down || key == vk::Home || key == vk::End || key == vk::Prior || key == vk::Next) {
        QChar none;
        int k = key;
        // The list cannot take the focus, so the anchor's movement keys are handed on to it here;
        // they count as used whatever the list does with them.
        m_list->KeyDown(k, none, 0);
        return true;
    }
    return false;
}

}  // namespace ui::internal
