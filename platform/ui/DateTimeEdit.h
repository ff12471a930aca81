#pragma once
// Date and time fields: a field showing a date-time value (TDateTime, days since
// 1899-12-30) in a format, with a picker that drops down on a tap (or Return, Space):
// a month calendar for the date edit, hours and minutes for the time edit. Up and Down
// step the value (a day; a minute, an hour with Shift) while focused.
//
// Events: the value changing (a pick, a key, code) fires OnChange once. A day picked
// in the calendar becomes the whole value (midnight of that day); the time picker
// keeps the date and sets the time of day (seconds 0).
//
// Empty state: a field marked empty (IsEmpty) shows no text, keeps its value and
// stays empty until a value is set (a pick, a key, code): that value ends the empty
// state, and OnChange fires for it even when it equals the value kept. Marking the
// field empty, or not, fires nothing. A date field whose value is the empty date (0,
// 30 December 1899) is empty as well. An empty date field's picker opens at today's
// month (no day selected) and its first Up or Down gives today, as the platforms'
// pickers do.
//
// The calendar reaches other years in a few taps: a tap on its title shows twelve
// years at a time (the arrows page by twelve), a tap on a year shows that year's
// month.

#include "platform/rtl/DateTime.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextControl.h"

namespace ui {

namespace internal {
class Presenter;
class DropDownPopup;
}  // namespace internal

class CustomDateTimeEdit : public StyledControl {
public:
    ~CustomDateTimeEdit() override;

    rtl::TDateTime DateTime() const { return m_value; }
    void SetDateTime(rtl::TDateTime value);
    bool IsEmpty() const { return m_empty || IsEmptyValue(m_value); }
    void SetIsEmpty(bool empty);
    // The display format (FormatDateTime patterns); empty: the kind's default.
    const QString& Format() const { return m_format; }
    void SetFormat(const QString& format);
    // The value as shown (empty text while the field is empty).
    QString Text() const;

    const ui::TextSettings& TextSettings() const { return m_settings; }
    void SetTextSettings(const ui::TextSettings& settings);
    void SetFontSize(float size);
    void SetFontColor(TAlphaColor color);

    void OpenPicker();
    void ClosePicker();
    bool IsPickerOpened() const;

    void Click() override;
    void KeyDown(int& key, QChar& keyChar, ShiftState shift) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnOpenPicker;
    TNotifyEvent OnClosePicker;

protected:
    explicit CustomDateTimeEdit(Component* owner);
    virtual QString DefaultFormat() const = 0;
    // Fills the picker's panel; returns its size.
    virtual SizeF BuildPicker(Control* panel) = 0;
    // Up or Down (with the shift state): the stepped value.
    virtual rtl::TDateTime Step(rtl::TDateTime value, int direction, ShiftState shift) const = 0;
    // The value an empty field shows as empty although it holds it.
    virtual bool IsEmptyValue(rtl::TDateTime) const { return false; }
    // The value the first key on an empty field gives.
    virtual rtl::TDateTime EmptyStart() const { return m_value; }
    void DoEnter() override;
    void DoExit() override;
    virtual void DrawContent(Canvas& canvas);

private:
    rtl::TDateTime m_value = 0;
    bool m_empty = false;
    QString m_format;
    ui::TextSettings m_settings;
    internal::DropDownPopup* m_popup = nullptr;
    internal::Presenter* m_presenter;
};

class DateEdit : public CustomDateTimeEdit {
public:
    // Today at midnight.
    explicit DateEdit(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TDateEdit"); }
    // The date part.
    rtl::TDateTime Date() const { return rtl::DateOf(DateTime()); }
    // The date part of `date` with the current time of day.
    void SetDate(rtl::TDateTime date);

protected:
    QString DefaultFormat() const override { return QStringLiteral("ddddd"); }
    SizeF BuildPicker(Control* panel) override;
    rtl::TDateTime Step(rtl::TDateTime value, int direction, ShiftState shift) const override;
    bool IsEmptyValue(rtl::TDateTime value) const override { return value == 0; }
    // Today, with the time of day kept.
    rtl::TDateTime EmptyStart() const override;
};

class TimeEdit : public CustomDateTimeEdit {
public:
    // The current time of day (minutes).
    explicit TimeEdit(Component* owner = nullptr);
    QString ClassName() const override { return QStringLiteral("TTimeEdit"); }
    // The time of day.
    rtl::TDateTime Time() const { return rtl::TimeOf(DateTime()); }
    // The time of day of `time` with the current date.
    void SetTime(rtl::TDateTime time);

protected:
    QString DefaultFormat() const override { return QStringLiteral("t"); }
    SizeF BuildPicker(Control* panel) override;
    rtl::TDateTime Step(rtl::TDateTime value, int direction, ShiftState shift) const override;
};

}  // namespace ui
