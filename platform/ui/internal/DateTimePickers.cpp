/*
 * Implements two picker controls that draw themselves and find what was tapped by testing the same
 * rectangles they paint from, so drawing and hit areas stay in step. The calendar keeps the month
 * shown apart from the day selected, and a flag switches both painting and tapping between the day
 * grid and a page of years. The time picker sends each step through one setter, which keeps the
 * date, stores whole minutes, repaints and then reports. Dates are day counts with the time as the
 * fraction, so adding 1 moves on one day.
 */
#include "platform/ui/internal/DateTimePickers.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/internal/ControlLook.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui::internal {
namespace {

constexpr int kWeeks = 6;
const Font kTitleFont{QString(), 16, FontBold};
const Font kDayFont{QString(), 14, 0};
const Font kNameFont{QString(), 11, 0};
const Font kTimeFont{QString(), 26, 0};

// Drops seconds and milliseconds by rebuilding the value from its date, hour and minute: 10:42:37
// becomes 10:42:00 on the same day.
rtl::TDateTime AtMinute(rtl::TDateTime value) {
    int h, m, s, ms;
    rtl::DecodeTime(value, h, m, s, ms);
    return rtl::DateOf(value) + rtl::EncodeTime(h, m, 0, 0);
}

}  // namespace

// --- CalendarView

CalendarView::CalendarView(Component* owner, rtl::TDateTime selected, bool hasSelection)
    : Control(owner), m_selected(rtl::DateOf(selected)), m_hasSelection(hasSelection) {
    int d;
    // The month shown comes from the date passed in even when there is no selection, so the date
    // also serves as the starting page.
    rtl::DecodeDate(m_selected, m_year, m_month, d);
    // With cells of 38 by 34 this is 266 wide and 36 + 22 + 204 = 262 high; the rectangles are
    // computed from the actual size, so the control may be resized.
    SetSize(7 * 38, TitleHeight + NamesHeight + kWeeks * 34);
}

// Accepts months outside 1 to 12 and carries them into the year, which lets the arrows pass the
// month plus or minus one: month 0 of 2024 becomes December 2023, month 13 becomes January 2025.
// It also leaves the page of years, so it serves as the way back to the days.
void CalendarView::ShowMonth(int year, int month) {
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    m_year = year;
    m_month = month;
    m_showYears = false;
    Repaint();
}

void CalendarView::ShowYears(int firstYear) {
    // The page never starts before year 1. The month and year behind it stay as they were, so a
    // tap on the title can return to them.
    m_firstYear = std::max(1, firstYear);
    m_showYears = true;
    Repaint();
}

// Goes back from the first of the month to the Sunday on or before it. DayOfWeek counts from 1 for
// Sunday, so a month starting on a Wednesday (4) goes back 3 days and one starting on a Sunday
// goes back none. At most 6 leading days and 31 days of the month make 37, which fits the 42
// cells.
rtl::TDateTime CalendarView::FirstCell() const {
    const rtl::TDateTime first = rtl::EncodeDate(m_year, m_month, 1);
    // Weeks start on Sunday, as the weekday names do.
    return first - (rtl::DayOfWeek(first) - 1);
}

// Cells count from 0 along the rows: index 9 is column 2 of the second week.
RectF CalendarView::CellRect(int index) const {
    const float w = Width() / 7, h = (Height() - TitleHeight - NamesHeight) / kWeeks;
    return RectF::FromSize(float(index % 7) * w, TitleHeight + NamesHeight + float(index / 7) * h, w, h);
}

RectF CalendarView::DayRect(int day) const {
    if (day < 1 || day > rtl::DaysInAMonth(m_year, m_month)) return {};
    // The difference of two dates is a floating-point number, so it is rounded rather than cut to
    // get the cell. In a month that starts on a Wednesday, day 1 gives index 3 and day 31 gives
    // index 33.
    const int index = int(std::lround(rtl::EncodeDate(m_year, m_month, day) - FirstCell()));
    return CellRect(index);
}

RectF CalendarView::YearRect(int year) const {
    if (!m_showYears || year < m_firstYear || year >= m_firstYear + YearsShown) return {};
    // Three columns of four rows below the title.
    const int index = year - m_firstYear;
    // The weekday names are not shown with the years, so the rows share the whole height below the
    // title. On a page starting at 2020, year 2027 has index 7 and lies in column 1 of row 2, both
    // counted from 0.
    const float w = Width() / 3, h = (Height() - TitleHeight) / 4;
    return RectF::FromSize(float(index % 3) * w, TitleHeight + float(index / 3) * h, w, h);
}

RectF CalendarView::PreviousRect() const { return {0, 0, 40, TitleHeight}; }
RectF CalendarView::NextRect() const { return {Width() - 40, 0, Width(), TitleHeight}; }
RectF CalendarView::TitleRect() const { return {40, 0, Width() - 40, TitleHeight}; }

void CalendarView::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseUp(button, shift, x, y);
    const PointF p{x, y};
    // The page of years handles its taps completely and returns, since its cells overlap those of
    // the day grid.
    if (m_showYears) {
        if (PreviousRect().Contains(p)) ShowYears(m_firstYear - YearsShown);
        else if (NextRect().Contains(p)) ShowYears(m_firstYear + YearsShown);
        else if (TitleRect().Contains(p)) ShowMonth(m_year, m_month);  // back to the days
        else
            for (int year = m_firstYear; year < m_firstYear + YearsShown; ++year)
                if (YearRect(year).Contains(p)) {
                    // Keeps the month and changes only the year; the selected day is not touched
                    // until a day is tapped.
                    ShowMonth(year, m_month);
                    break;
                }
        return;
    }
    if (PreviousRect().Contains(p)) {
        ShowMonth(m_year, m_month - 1);
        return;
    }
    if (NextRect().Contains(p)) {
        ShowMonth(m_year, m_month + 1);
        return;
    }
    if (TitleRect().Contains(p)) {
        // The page of twelve years that holds the year shown, that year in its middle row.
        ShowYears(m_year - 4);
        return;
    }
    for (int i = 0; i < 7 * kWeeks; ++i) {
        if (!CellRect(i).Contains(p)) continue;
        // The cell may belong to the month before or after. That day is selected all the same, but
        // the page stays on the month shown.
        m_selected = FirstCell() + i;
        m_hasSelection = true;
        Repaint();
        // The handler is called last, when the new selection is already stored and a repaint
        // requested.
        if (OnPick) OnPick(m_selected);
        return;
    }
}

void CalendarView::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    const rtl::TFormatSettings& fs = rtl::FormatSettings();
    look::DrawSideArrow(canvas, PreviousRect(), true, look::Accent, opacity);
    look::DrawSideArrow(canvas, NextRect(), false, look::Accent, opacity);
    const int thisYear = [] {
        int y, m, d;
        rtl::DecodeDate(rtl::Date(), y, m, d);
        return y;
    }();
    if (m_showYears) {
        const QString title = QStringLiteral("%1 \u2013 %2").arg(m_firstYear).arg(m_firstYear + YearsShown - 1);
        canvas.FillText(TitleRect(), title, false, opacity, kTitleFont, look::Accent, TextAlign::Center, TextAlign::Center);
        for (int year = m_firstYear; year < m_firstYear + YearsShown; ++year) {
            const RectF cell = YearRect(year);
            const bool shown = year == m_year;
            if (shown) canvas.FillRect(cell.Inflate(-10, -12), 14, 14, AllCorners, opacity, Brush::Solid(look::Accent));
            // The year shown has a filled background and needs white text, so this test comes
            // before the one for the current year.
            const TAlphaColor color = shown ? Colors::White : year == thisYear ? look::Accent : Colors::Black;
            canvas.FillText(cell, QString::number(year), false, opacity, kDayFont, color, TextAlign::Center,
                            TextAlign::Center);
        }
        return;
    }
    // The name list counts from 0 and months from 1. If the list is too short, the month's number
    // stands in for its name.
    const QString title = (m_month - 1 < fs.LongMonthNames.size() ? fs.LongMonthNames[m_month - 1] : QString::number(m_month)) +
                          QLatin1Char(' ') + QString::number(m_year);
    canvas.FillText(TitleRect(), title, false, opacity, kTitleFont, look::Accent, TextAlign::Center, TextAlign::Center);
    const float w = Width() / 7;
    for (int i = 0; i < 7; ++i) {
        const QString name = i < fs.ShortDayNames.size() ? fs.ShortDayNames[i] : QString();
        canvas.FillText(RectF::FromSize(float(i) * w, TitleHeight, w, NamesHeight), name, false, opacity, kNameFont,
                        0xFF8E8E93, TextAlign::Center, TextAlign::Center);
    }
    const rtl::TDateTime first = FirstCell();
    const rtl::TDateTime today = rtl::Date();
    for (int i = 0; i < 7 * kWeeks; ++i) {
        const rtl::TDateTime day = first + i;
        int y, m, d;
        rtl::DecodeDate(day, y, m, d);
        const RectF cell = CellRect(i);
        // Both sides are rounded to whole days, so a tiny fraction cannot make equal dates differ.
        const bool selected = m_hasSelection && std::lround(day) == std::lround(m_selected);
        if (selected) canvas.FillEllipse(look::CenteredSquare(cell, 30), opacity, Brush::Solid(look::Accent));
        // Comparing the month number without the year is enough, because 42 days in a row cannot
        // reach the same month of another year. The order of the tests matters: white for the
        // selected day wins over the accent for today, which would vanish on the accent circle,
        // and today wins over the grey of a neighbouring month.
        TAlphaColor color = m == m_month ? Colors::Black : 0xFFB8B8BD;
        if (selected) color = Colors::White;
        else if (std::lround(day) == std::lround(today)) color = look::Accent;
        canvas.FillText(cell, QString::number(d), false, opacity, kDayFont, color, TextAlign::Center, TextAlign::Center);
    }
}

// --- TimePickerView

TimePickerView::TimePickerView(Component* owner, rtl::TDateTime value, bool twelveHours)
    : Control(owner), m_value(AtMinute(value)), m_twelveHours(twelveHours) {
    // Gives columns of 76 for three (hours, minutes, AM/PM) or 80 for two, and three rows of 50.
    SetSize(twelveHours ? 228 : 160, 150);
}

// The control is a grid whose rows are step up, value and step down, counted from 0.
RectF TimePickerView::Column(int index, int row) const {
    const int columns = m_twelveHours ? 3 : 2;
    const float w = Width() / float(columns), h = Height() / 3;
    return RectF::FromSize(float(index) * w, float(row) * h, w, h);
}

RectF TimePickerView::HourUpRect() const { return Column(0, 0); }
RectF TimePickerView::HourDownRect() const { return Column(0, 2); }
RectF TimePickerView::MinuteUpRect() const { return Column(1, 0); }
RectF TimePickerView::MinuteDownRect() const { return Column(1, 2); }
// Empty in the 24-hour form, which has no third column.
RectF TimePickerView::HalfDayRect() const { return m_twelveHours ? Column(2, 1) : RectF(); }

void TimePickerView::Set(rtl::TDateTime value) {
    // The date stays; the time wraps around midnight.
    const rtl::TDateTime date = rtl::DateOf(m_value);
    // Takes the time relative to the stored date and drops whole days. 23:30 plus an hour gives
    // about 1.021, which becomes 0.021, or 00:30. 00:30 minus an hour gives about -0.021; fmod
    // keeps the sign, so 1 is added to reach 0.979, or 23:30.
    double t = std::fmod(value - date, 1.0);
    if (t < 0) t += 1;
    m_value = AtMinute(date + t);
    Repaint();
    if (OnChange) OnChange(m_value);
}

void TimePickerView::MouseUp(MouseButton button, ShiftState shift, float x, float y) {
    Control::MouseUp(button, shift, x, y);
    const PointF p{x, y};
    // Steps carry as clock time does, so a minute up from 10:59 gives 11:00. The AM/PM zone adds
    // 12 hours and relies on the wrap in Set: 15:00 becomes 03:00 of the same date.
    if (HourUpRect().Contains(p)) Set(rtl::IncHour(m_value, 1));
    else if (HourDownRect().Contains(p)) Set(rtl::IncHour(m_value, -1));
    else if (MinuteUpRect().Contains(p)) Set(rtl::IncMinute(m_value, 1));
    else if (MinuteDownRect().Contains(p)) Set(rtl::IncMinute(m_value, -1));
    else if (HalfDayRect().Contains(p)) Set(rtl::IncHour(m_value, 12));
}

void TimePickerView::Paint(Canvas& canvas) {
    const float opacity = AbsoluteOpacity();
    int h, m, s, ms;
    rtl::DecodeTime(m_value, h, m, s, ms);
    // Hours 0 and 12 both show as 12, and 13 shows as 1. Only the 24-hour form pads to two digits,
    // so 7 reads "07" there and "7" here.
    const int shown = m_twelveHours ? (h % 12 == 0 ? 12 : h % 12) : h;
    const QString hours = m_twelveHours ? QString::number(shown) : QStringLiteral("%1").arg(shown, 2, 10, QLatin1Char('0'));
    const QString minutes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    for (int c = 0; c < 2; ++c) {
        const RectF up = Column(c, 0), down = Column(c, 2);
        look::DrawDownArrow(canvas, look::CenteredSquare(down, 28), look::Accent, opacity);
        // The up arrow: the down arrow turned over.
        const Matrix saved = canvas.GetMatrix();
        const PointF centre = up.Center();
        // The half turn is combined with the matrix already in force, so the control's own
        // placement still applies. The saved matrix has to be put back, or whatever is drawn next
        // would be turned as well.
        canvas.SetMatrix(Matrix::RotationAbout(std::numbers::pi_v<float>, centre) * saved);
        look::DrawDownArrow(canvas, look::CenteredSquare(up, 28), look::Accent, opacity);
        canvas.SetMatrix(saved);
    }
    canvas.FillText(Column(0, 1), hours, false, opacity, kTimeFont, Colors::Black, TextAlign::Center, TextAlign::Center);
    // The colon gets a box 12 wide across the border between the two columns, 6 to each side, so
    // it sits midway between hours and minutes.
    canvas.FillText({Column(0, 1).right - 6, Column(0, 1).top, Column(1, 1).left + 6, Column(0, 1).bottom}, QStringLiteral(":"),
                    false, opacity, kTimeFont, Colors::Black, TextAlign::Center, TextAlign::Center);
    canvas.FillText(Column(1, 1), minutes, false, opacity, kTimeFont, Colors::Black, TextAlign::Center, TextAlign::Center);
    if (m_twelveHours) {
        const rtl::TFormatSettings& fs = rtl::FormatSettings();
        const RectF half = HalfDayRect();
        canvas.FillRect(half.Inflate(-12, -10), 6, 6, AllCorners, opacity, Brush::Solid(0xFFEFEFF4));
        canvas.FillText(half, h < 12 ? fs.TimeAMString : fs.TimePMString, false, opacity, kTitleFont, look::Accent,
                        TextAlign::Center, TextAlign::Center);
    }
}

}  // namespace ui::internal
