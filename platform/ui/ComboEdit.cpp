/*
 * Adds a drop-down list to an edit whose text is the only record of the selection. ItemIndex is
 * looked up from the text each time, and SetItemIndex writes an item's text back, so typing can
 * select or deselect an item without further bookkeeping. Picks and the arrow keys both go through
 * SetItemIndex.
 */
#include "platform/ui/ComboEdit.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/DropDownPopup.h"

namespace ui {
namespace {

constexpr float kDefaultDropDownItemHeight = 36;

// The arrow at the right end of the field.
class DropDownButton : public EditButton {
public:
    DropDownButton(ComboEdit* edit) : EditButton(edit), m_edit(edit) { SetWidth(26); }
    QString ClassName() const override { return QStringLiteral("TDropDownEditButton"); }
    void Click() override {
        EditButton::Click();
        // The button keeps no state of its own; the edit's popup decides which way the tap goes.
        if (m_edit->DroppedDown()) m_edit->CloseDropDown();
        else m_edit->DropDown();
    }

protected:
    void Paint(Canvas& canvas) override { look::DrawDownArrow(canvas, LocalRect().Inflate(-3, 0), 0xFF6D6D72, AbsoluteOpacity()); }

private:
    ComboEdit* m_edit;
};

}  // namespace

ComboEdit::ComboEdit(Component* owner) : Edit(owner), m_popup(std::make_unique<internal::PopupList>(this)) {
    SetWidth(140);
    (new DropDownButton(this))->SetParent(this);
    m_popup->OnPick = [this](int index) { SetItemIndex(index); };
    m_popup->OnClosed = [this] {
        Repaint();
        if (OnClosePopup) OnClosePopup(this);
    };
}

ComboEdit::~ComboEdit() = default;

int ComboEdit::ItemIndex() const { return m_items.IndexOf(GetText()); }

void ComboEdit::SetItemIndex(int index) {
    // Unlike ComboBox, an index out of range does not clear anything: what the user typed stays.
    if (index < 0 || index >= m_items.Count()) return;
    SetText(m_items.Strings(index));
}

void ComboEdit::DropDown() {
    if (DroppedDown() || !AbsoluteEnabled()) return;
    const float rowHeight = m_itemHeight > 0 ? m_itemHeight : kDefaultDropDownItemHeight;
    // The marked item is the one the text matches at this moment, or -1 for none.
    if (!m_popup->Open(m_items, ItemIndex(), m_dropDownCount, rowHeight, Width())) return;
    if (OnPopup) OnPopup(this);
}

void ComboEdit::CloseDropDown() { m_popup->Close(); }

bool ComboEdit::DroppedDown() const { return m_popup->IsOpen(); }

ui::ListBox* ComboEdit::ListBox() const { return m_popup->ListBox(); }

void ComboEdit::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    // Calls Control's version rather than Edit's, so that the popup and the item steps see the key
    // before HandleKey does.
    Control::KeyDown(key, keyChar, shift);
    if (m_popup->HandleKey(key)) {
        key = 0;
        keyChar = QChar();
        return;
    }
    if ((key == vk::Down || key == vk::Up) && m_items.Count() > 0) {
        // Up and Down step through the items.
        const int current = ItemIndex();
        // Text that matches no item gives -1, from which both keys lead to item 0; at the last of
        // five items Down stays at 4.
        const int next = key == vk::Down ? std::min(m_items.Count() - 1, current + 1) : std::max(0, current - 1);
        SetItemIndex(next);
        key = 0;
        keyChar = QChar();
        return;
    }
    HandleKey(key, keyChar, shift);
}

void ComboEdit::DoExit() {
    // Closing first brings OnClosePopup before whatever Edit does on leaving.
    CloseDropDown();
    Edit::DoExit();
}

}  // namespace ui
