#pragma once
// A drop-down list: a field showing the current item of its items, and a list of them
// that drops down on a tap (or Return, Space) for picking one. Items carry an object
// each (not owned). Keys: Up and Down move the current item (while the list is down,
// its marked item; Return picks it, Escape closes it). The wheel over the field moves
// the current item unless WheelEnabled is off.
//
// Events, in their order: ItemIndex changing (by a pick, a key, the wheel, code, or
// the items shrinking below it) fires OnChange once; a pick closes the list first
// (OnClosePopup), then OnChange; dropping down fires OnPopup.

#include "platform/ui/StringList.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextControl.h"

#include <memory>

namespace ui {

class ListBox;
namespace internal {
class Presenter;
class PopupList;
}  // namespace internal

// Where the platform offers a picker of its own (Native) or the control's list
// (Custom); both drop the control's own list down here.
enum class DropDownKind { Custom, Native };

class ComboBox : public StyledControl {
public:
    explicit ComboBox(Component* owner = nullptr);
    ~ComboBox() override;
    QString ClassName() const override { return QStringLiteral("TComboBox"); }

    StringList& Items() { return m_items; }
    const StringList& Items() const { return m_items; }
    int Count() const { return m_items.Count(); }
    int ItemIndex() const { return m_itemIndex; }
    // Out-of-range values mean none.
    void SetItemIndex(int index);
    // The current item's text, empty for none.
    QString SelectedText() const;
    // The current item's object, null for none.
    rtl::TObject* SelectedObject() const;

    ui::DropDownKind DropDownKind() const { return m_dropDownKind; }
    void SetDropDownKind(ui::DropDownKind kind) { m_dropDownKind = kind; }
    int DropDownCount() const { return m_dropDownCount; }
    void SetDropDownCount(int count) { m_dropDownCount = count; }
    // Height of the list's rows (0: 36).
    float ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(float height) { m_itemHeight = height; }
    // The style of the list's rows (their default when empty).
    const QString& ItemStyleLookup() const { return m_itemStyleLookup; }
    void SetItemStyleLookup(const QString& name) { m_itemStyleLookup = name; }
    bool WheelEnabled() const { return m_wheelEnabled; }
    void SetWheelEnabled(bool on) { m_wheelEnabled = on; }

    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    ui::StyledSettings StyledSettings() const { return m_styled; }
    void SetStyledSettings(ui::StyledSettings styled) { m_styled = styled; }
    void SetFontSize(float size);
    void SetFontColor(TAlphaColor color);

    void DropDown();
    void CloseDropDown();
    bool DroppedDown() const;
    // The dropped-down list (null before the first drop-down).
    ui::ListBox* ListBox() const;

    void Click() override;
    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;
    void MouseWheel(ShiftState shift, int wheelDelta, bool& handled) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnPopup;
    TNotifyEvent OnClosePopup;

protected:
    void DoEnter() override;
    void DoExit() override;
    virtual void DrawContent(Canvas& canvas);

private:
    void ItemsChanged();

    StringList m_items;
    int m_itemIndex = -1;
    ui::DropDownKind m_dropDownKind = ui::DropDownKind::Native;
    int m_dropDownCount = 8;
    float m_itemHeight = 0;
    QString m_itemStyleLookup;
    bool m_wheelEnabled = true;
    ui::TextSettings m_settings;
    ui::StyledSettings m_styled = AllStyledSettings;
    std::unique_ptr<internal::PopupList> m_popup;
    internal::Presenter* m_presenter;
};

}  // namespace ui
