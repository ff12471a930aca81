#pragma once
// An edit with a drop-down list of suggestions: typing works as in an edit (filter,
// maximum length, keyboard type); the arrow at its right end drops the items down, and
// a picked item becomes the text. ItemIndex is the item the text equals (letter case
// ignored), -1 for none.
//
// Events, in their order: typing fires OnChangeTracking, then OnTyping; a pick, or
// ItemIndex or Text set in code, fires OnChangeTracking, then OnChange (the list closes
// first, OnClosePopup); Return or leaving the field after typing fires OnChange.

#include "platform/ui/Edit.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/StringList.h"

#include <memory>

namespace ui {

class ListBox;
namespace internal {
class PopupList;
}

class ComboEdit : public Edit {
public:
    explicit ComboEdit(Component* owner = nullptr);
    ~ComboEdit() override;
    QString ClassName() const override { return QStringLiteral("TComboEdit"); }

    StringList& Items() { return m_items; }
    const StringList& Items() const { return m_items; }
    int ItemIndex() const;
    // The item's text becomes the text; out-of-range values mean none (the text stays).
    void SetItemIndex(int index);
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int count) { m_dropDownCount = count; }
    float ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float height) { m_itemHeight = height; }
    ui::DropDownKind DropDownKind() const { return m_dropDownKind; }
    void SetDropDownKind(ui::DropDownKind kind) { m_dropDownKind = kind; }

    void DropDown();
    void CloseDropDown();
    bool DroppedDown() const;
    ui::ListBox* ListBox() const;

    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    TNotifyEvent OnPopup;
    TNotifyEvent OnClosePopup;

protected:
    void DoExit() override;

private:
    StringList m_items;
    int m_dropDownCount = 8;
    float m_itemHeight = 0;
    ui::DropDownKind m_dropDownKind = ui::DropDownKind::Native;
    std::unique_ptr<internal::PopupList> m_popup;
};

}  // namespace ui
