/*
 * Holds the items and the current index, and shows the current item in a field with a drop-down
 * list. Picks, keys and the wheel all end in SetItemIndex, which checks the range, repaints and
 * fires OnChange. The list itself lives in the PopupList, which reports back through OnPick and
 * OnClosed. Open or closed is always asked of the popup, so there is no second flag to keep in
 * step.
 */
#include "platform/ui/ComboBox.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/DropDownPopup.h"
#include "platform/ui/internal/Presenter.h"

namespace ui {
namespace {

constexpr float kDefaultItemHeight = 36;
constexpr float kArrowWidth = 26;

}  // namespace

ComboBox::ComboBox(Component* owner)
    : StyledControl(owner),
      m_popup(std::make_unique<internal::PopupList>(this)),
      m_presenter(new internal::Presenter(this, [this](Canvas& c) { DrawContent(c); })) {
    SetCanFocus(true);
    SetSize(120, 30);
    m_items.OnChange = [this] { ItemsChanged(); };
    m_popup->OnPick = [this](int index) { SetItemIndex(index); };
    // The repaint is needed because DrawContent shows the focus ring while the list is down.
    m_popup->OnClosed = [this] {
        Repaint();
        if (OnClosePopup) OnClosePopup(this);
    };
}

ComboBox::~ComboBox() = default;

void ComboBox::SetItemIndex(int index) {
    // Out of range becomes -1 before the comparison, so setting 5 on three items with nothing
    // selected changes nothing and fires no event.
    if (index < -1 || index >= m_items.Count()) index = -1;
    if (index == m_itemIndex) return;
    m_itemIndex = index;
    Repaint();
    if (OnChange) OnChange(this);
}

QString ComboBox::SelectedText() const { return m_itemIndex >= 0 ? m_items.Strings(m_itemIndex) : QString(); }

rtl::TObject* ComboBox::SelectedObject() const { return m_itemIndex >= 0 ? m_items.Objects(m_itemIndex) : nullptr; }

// The index is kept by position, not by text. With item 4 current, shrinking from five items to
// four clears the selection and fires OnChange; an index still in range stays, and the repaint
// shows whatever text is there now.
void ComboBox::ItemsChanged() {
    if (m_itemIndex >= m_items.Count()) SetItemIndex(-1);
    Repaint();
}

void ComboBox::SetTextSettings(const ui::TextSettings& settings) {
    m_settings = settings;
    Repaint();
}

void ComboBox::SetFontSize(float size) {
    // Takes the size out of the styled set and leaves the other flags as they are.
    m_styled &= ~StyledSize;
    ui::TextSettings s = m_settings;
    s.font.size = size;
    SetTextSettings(s);
}

void ComboBox::SetFontColor(TAlphaColor color) {
    m_styled &= ~StyledFontColor;
    ui::TextSettings s = m_settings;
    s.fontColor = color;
    SetTextSettings(s);
}

void ComboBox::DropDown() {
    if (DroppedDown() || !AbsoluteEnabled()) return;
    const float rowHeight = m_itemHeight > 0 ? m_itemHeight : kDefaultItemHeight;
    // When the popup does not open, OnPopup must not fire.
    if (!m_popup->Open(m_items, m_itemIndex, m_dropDownCount, rowHeight, Width(), m_itemStyleLookup)) return;
    Repaint();
    if (OnPopup) OnPopup(this);
}

void ComboBox::CloseDropDown() { m_popup->Close(); }

bool ComboBox::DroppedDown() const { return m_popup->IsOpen(); }

ui::ListBox* ComboBox::ListBox() const { return m_popup->ListBox(); }

void ComboBox::Click() {
    StyledControl::Click();
    if (DroppedDown()) CloseDropDown();
    else DropDown();
}

void ComboBox::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    StyledControl::KeyDown(key, keyChar, shift);
    // The inherited handling has used up the key.
    if (key == 0 && keyChar.isNull()) return;
    // The popup comes first, so that the arrows move the list's mark rather than the current item
    // while it handles them.
    bool handled = m_popup->HandleKey(key);
    if (!handled) {
        handled = true;
        switch (key) {
        // With nothing selected (-1), both Up and Down go to the first item. On an empty list Up
        // asks for 0, which SetItemIndex turns back into -1.
        case vk::Up: SetItemIndex(std::max(0, m_itemIndex - 1)); break;
        case vk::Down: SetItemIndex(std::min(m_items.Count() - 1, m_itemIndex + 1)); break;
        case vk::Home: SetItemIndex(m_items.Count() > 0 ? 0 : -1); break;
        case vk::End: SetItemIndex(m_items.Count() - 1); break;
        case vk::Return:
        case vk::Space: DropDown(); break;
        // Catches a space that comes as a character without the Space key code.
        default: handled = keyChar == QLatin1Char(' ');
            if (handled) DropDown();
        }
    }
    if (handled) {
        key = 0;
        keyChar = QChar();
    }
}

void ComboBox::MouseWheel(ShiftState shift, int wheelDelta, bool& handled) {
    StyledControl::MouseWheel(shift, wheelDelta, handled);
    // The empty check also protects the clamp below, whose upper bound would be -1.
    if (handled || !m_wheelEnabled || DroppedDown() || m_items.Count() == 0) return;
    const int step = wheelDelta > 0 ? -1 : 1;
    SetItemIndex(std::clamp(m_itemIndex + step, 0, m_items.Count() - 1));
    // Set even at either end of the items, where the index does not move.
    handled = true;
}

void ComboBox::DoEnter() {
    StyledControl::DoEnter();
    Repaint();
}

void ComboBox::DoExit() {
    CloseDropDown();
    StyledControl::DoExit();
    Repaint();
}

void ComboBox::DrawContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const RectF r = LocalRect();
    if (!ResourceLink()) look::DrawField(canvas, r, opacity);
    // At a width of 120 the text runs from 8 to 94 and the arrow from 94 to 116.
    const RectF text{r.left + 8, r.top, r.right - kArrowWidth, r.bottom};
    look::DrawTextLine(canvas, text, SelectedText(), m_settings.font, m_settings.fontColor, TextAlign::Leading, opacity);
    look::DrawDownArrow(canvas, {r.right - kArrowWidth, r.top, r.right - 4, r.bottom}, 0xFF6D6D72, opacity);
    if (IsFocused() || DroppedDown()) look::DrawFocusRing(canvas, r, look::FieldRadius, opacity);
}

}  // namespace ui
