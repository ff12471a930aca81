/*
 * Shows a date-time value as a formatted text field and lets the user change it by keys or in a
 * drop-down picker. The base class holds the value, the empty flag and the popup; the date and
 * time edits supply the default format, the picker's view and the key step through virtual
 * methods. Picks, keys and code all change the value through SetDateTime, which ends the marked
 * empty state, repaints and fires OnChange.
 */
#include "platform/ui/DateTimeEdit.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/internal/ControlLook.h"
#include "platform/ui/internal/DateTimePickers.h"
#include "platform/ui/internal/DropDownPopup.h"
#include "platform/ui/internal/Presenter.h"

#include <cmath>

namespace ui {
namespace {

// Space kept at the right for the arrow. In a field 140 wide the text runs from 8 to 114 and the
// arrow from 114 to 136.
constexpr float kIconWidth = 26;

}  // namespace

CustomDateTimeEdit::CustomDateTimeEdit(Component* owner)
    : StyledControl(owner), m_presenter(new internal::Presenter(this, [this](Canvas& c) { DrawContent(c); })) {
    SetCanFocus(true);
    SetSize(140, 30);
}

CustomDateTimeEdit::~CustomDateTimeEdit() = default;

void CustomDateTimeEdit::SetDateTime(rtl::TDateTime value) {
    // An equal value is let through while the field is marked empty, as setting it ends that state
    // and must fire OnChange.
    if (value == m_value && !m_empty) return;
    m_value = value;
    m_empty = false;
    Repaint();
    if (OnChange) OnChange(this);
}

void CustomDateTimeEdit::SetIsEmpty(bool empty) {
    if (empty == m_empty) return;
    m_empty = empty;
    Repaint();
}

void CustomDateTimeEdit::SetFormat(const QString& format) {
    m_format = format;
    Repaint();
}

QString CustomDateTimeEdit::Text() const {
    if (IsEmpty()) return QString();
    return rtl::FormatDateTime(m_format.isEmpty() ? DefaultFormat() : m_format, m_value);
}

void CustomDateTimeEdit::SetTextSettings(const ui::TextSettings& settings) {
    m_settings = settings;
    Repaint();
}

void CustomDateTimeEdit::SetFontSize(float size) {
    // Changes a copy and hands it to SetTextSettings, so the other settings stay and the repaint
    // is done there.
    ui::TextSettings s = m_settings;
    s.font.size = size;
    SetTextSettings(s);
}

void CustomDateTimeEdit::SetFontColor(TAlphaColor color) {
    ui::TextSettings s = m_settings;
    s.fontColor = color;
    SetTextSettings(s);
}

void CustomDateTimeEdit::OpenPicker() {
    if (IsPickerOpened() || !AbsoluteEnabled()) return;
    // Made at the first opening and then reused, so OnClosed is assigned once.
    if (!m_popup) {
        m_popup = new internal::DropDownPopup(this);
        m_popup->OnClosed = [this] {
            Repaint();
            if (OnClosePicker) OnClosePicker(this);
        };
    }
    Control* panel = m_popup->Panel();
    // Frees the view of the last opening; the new one is built from the present value.
    panel->DeleteChildren();
    const SizeF size = BuildPicker(panel);
    const Bounds& pad = panel->Padding();
    // Adds the padding around the view: 200 by 220 with 8 on each side asks for 216 by 236. If the
    // popup does not open, OnOpenPicker does not fire.
    if (!m_popup->Open({size.width + pad.left + pad.right, size.height + pad.top + pad.bottom})) return;
    Repaint();
    if (OnOpenPicker) OnOpenPicker(this);
}

void CustomDateTimeEdit::ClosePicker() {
    if (m_popup) m_popup->Close();
}

bool CustomDateTimeEdit::IsPickerOpened() const { return m_popup && m_popup->IsOpen(); }

void CustomDateTimeEdit::Click() {
    StyledControl::Click();
    if (IsPickerOpened()) ClosePicker();
    else OpenPicker();
}

void CustomDateTimeEdit::KeyDown(int& key, QChar& keyChar, ShiftState shift) {
    // The base class goes first and gets the key by reference, so a key it sets to 0 matches no
    // case below and is left alone.
    StyledControl::KeyDown(key, keyChar, shift);
    bool handled = true;
    switch (key) {
    case vk::Up:
    case vk::Down:
        if (IsEmpty()) {
            // The first step of an empty field shows where stepping starts (and ends the
            // empty state, the value kept or not).
            SetDateTime(EmptyStart());
        } else {
            SetDateTime(Step(m_value, key == vk::Up ? 1 : -1, shift));
        }
        break;
    case vk::Return:
    case vk::Space: OpenPicker(); break;
    case vk::Escape:
        // Read before closing: Escape is used up only when it had a picker to close, and otherwise
        // stays available to others.
        handled = IsPickerOpened();
        ClosePicker();
        break;
    default: handled = false;
    }
    if (handled) {
        // Clearing both marks the key as used for the caller, which passed them by reference.
        key = 0;
        keyChar = QChar();
    }
}

void CustomDateTimeEdit::DoEnter() {
    StyledControl::DoEnter();
    Repaint();
}

void CustomDateTimeEdit::DoExit() {
    // The picker belongs to the focused field, so it does not stay open once the focus leaves.
    ClosePicker();
    StyledControl::DoExit();
    Repaint();
}

void CustomDateTimeEdit::DrawContent(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const RectF r = LocalRect();
    // The built-in field look is drawn only without a ResourceLink; text, arrow and focus ring are
    // drawn either way.
    if (!ResourceLink()) look::DrawField(canvas, r, opacity);
    look::DrawTextLine(canvas, {r.left + 8, r.top, r.right - kIconWidth, r.bottom}, Text(), m_settings.font,
                       m_settings.fontColor, TextAlign::Leading, opacity);
    look::DrawDownArrow(canvas, {r.right - kIconWidth, r.top, r.right - 4, r.bottom}, 0xFF6D6D72, opacity);
    if (IsFocused() || IsPickerOpened()) look::DrawFocusRing(canvas, r, look::FieldRadius, opacity);
}

// --- DateEdit

DateEdit::DateEdit(Component* owner) : CustomDateTimeEdit(owner) { SetDateTime(rtl::Date()); }

void DateEdit::SetDate(rtl::TDateTime date) { SetDateTime(rtl::DateOf(date) + rtl::TimeOf(DateTime())); }

rtl::TDateTime DateEdit::EmptyStart() const { return rtl::Date() + rtl::TimeOf(DateTime()); }

SizeF DateEdit::BuildPicker(Control* panel) {
    // An empty date opens at today's month with no day picked.
    auto* calendar = IsEmpty() ? new internal::CalendarView(panel, rtl::Date(), false)
                               : new internal::CalendarView(panel, DateTime());
    calendar->SetAlign(AlignLayout::Client);
    calendar->OnPick = [this](rtl::TDateTime day) {
        // The close is asked for before the value is set, so it precedes OnChange.
        ClosePicker();
        SetDateTime(day);
    };
    // Read before SetParent, because joining the panel realigns it and may resize the
    // Client-aligned calendar.
    const SizeF size{calendar->Width(), calendar->Height()};
    calendar->SetParent(panel);
    return size;
}

rtl::TDateTime DateEdit::Step(rtl::TDateTime value, int direction, ShiftState) const { return rtl::IncDay(value, direction); }

// --- TimeEdit

TimeEdit::TimeEdit(Component* owner) : CustomDateTimeEdit(owner) {
    int h, m, s, ms;
    rtl::DecodeTime(rtl::Time(), h, m, s, ms);
    // Seconds and milliseconds are dropped, so 14:35:42 becomes 14:35:00, and the date part stays
    // 0. That doesn't make a time edit empty, as only the date edit treats 0 as an empty value.
    SetDateTime(rtl::EncodeTime(h, m, 0, 0));
}

void TimeEdit::SetTime(rtl::TDateTime time) { SetDateTime(rtl::DateOf(DateTime()) + rtl::TimeOf(time)); }

SizeF TimeEdit::BuildPicker(Control* panel) {
    // Falls back to the short time format, since the default format "t" has no marker to look for.
    // Lower case lets "h:nn AM/PM" match "am" and select the twelve-hour picker.
    const QString format = (Format().isEmpty() ? rtl::FormatSettings().ShortTimeFormat : Format()).toLower();
    const bool twelveHours = format.contains(QLatin1String("am")) || format.contains(QLatin1String("a/p"));
    auto* picker = new internal::TimePickerView(panel, DateTime(), twelveHours);
    picker->SetAlign(AlignLayout::Client);
    // Unlike a day picked in the calendar, a change here leaves the picker open, so hours and
    // minutes can be set in turn.
    picker->OnChange = [this](rtl::TDateTime value) { SetDateTime(value); };
    const SizeF size{picker->Width(), picker->Height()};
    picker->SetParent(panel);
    return size;
}

rtl::TDateTime TimeEdit::Step(rtl::TDateTime value, int direction, ShiftState shift) const {
    // Shift turns the minute step into an hour step, in the same direction.
    return (shift & ssShift) ? rtl::IncHour(value, direction) : rtl::IncMinute(value, direction);
}

}  // namespace ui
