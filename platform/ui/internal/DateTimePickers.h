#pragma once
// The pickers of the date and time fields. The calendar shows one month (a title with
// arrows to the months before and after, the weekday names, six weeks of days) and
// reports the day tapped; a tap on the title shows twelve years instead (the arrows
// page by twelve years), and a tap on one of them shows the month of that year. The time picker shows hours and minutes with a step up
// above and a step down below each (the hours in the 12-hour form with AM or PM when
// the format says so) and reports every step.

#include "platform/rtl/DateTime.h"
#include "platform/ui/Control.h"

#include <functional>

namespace ui::internal {

class CalendarView : public Control {
public:
    static constexpr float TitleHeight = 36;
    static constexpr float NamesHeight = 22;

    static constexpr int YearsShown = 12;

    // Shows the month of `selected`; with `hasSelection` false no day is marked picked.
    CalendarView(Component* owner, rtl::TDateTime selected, bool hasSelection = true);
    int Year() const { return m_year; }
    int Month() const { return m_month; }
    void ShowMonth(int year, int month);
    // The twelve years shown instead of the month, or not.
    bool ShowsYears() const { return m_showYears; }
    // The first of the twelve years shown.
    int FirstYearShown() const { return m_firstYear; }
    // The cell of a day of the shown month (0 size when not shown).
    RectF DayRect(int day) const;
    // The cell of a year among the twelve shown (0 size when not shown).
    RectF YearRect(int year) const;
    RectF PreviousRect() const;
    RectF NextRect() const;
    // The title between the arrows.
    RectF TitleRect() const;

    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;

    std::function<void(rtl::TDateTime day)> OnPick;

protected:
    void Paint(Canvas& canvas) override;

private:
    // The first cell's day (may be in the month before) as a date.
    rtl::TDateTime FirstCell() const;
    RectF CellRect(int index) const;
    void ShowYears(int firstYear);
    rtl::TDateTime m_selected;
    bool m_hasSelection = true;
    int m_year = 2000;
    int m_month = 1;
    bool m_showYears = false;
    int m_firstYear = 2000;
};

class TimePickerView : public Control {
public:
    TimePickerView(Component* owner, rtl::TDateTime value, bool twelveHours);
    rtl::TDateTime Value() const { return m_value; }
    // The step zones: hours up, hours down, minutes up, minutes down, AM/PM.
    RectF HourUpRect() const;
    RectF HourDownRect() const;
    RectF MinuteUpRect() const;
    RectF MinuteDownRect() const;
    RectF HalfDayRect() const;

    void MouseUp(MouseButton button, ShiftState shift, float x, float y) override;

    std::function<void(rtl::TDateTime value)> OnChange;

protected:
    void Paint(Canvas& canvas) override;

private:
    void Set(rtl::TDateTime value);
    RectF Column(int index, int row) const;
    rtl::TDateTime m_value;
    bool m_twelveHours;
};

}  // namespace ui::internal
