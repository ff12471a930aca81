// Date and time edits: the value and its text, a day picked in the calendar (the whole
// value becomes that day's midnight), the time picker's steps, and the keys.

#include "platform/ui/DateTimeEdit.h"

#include "platform/rtl/DateTime.h"
#include "platform/ui/Form.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/internal/DateTimePickers.h"
#include "tests/platform/ui/support/EventLog.h"
#include "tests/platform/ui/support/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The picker view inside the opened popup.
template <class T>
T* FindPicker(Form& form) {
    std::vector<Control*> pending(form.Controls().begin(), form.Controls().end());
    while (!pending.empty()) {
        Control* c = pending.back();
        pending.pop_back();
        if (auto* t = dynamic_cast<T*>(c); t && t->ParentedVisible()) return t;
        pending.insert(pending.end(), c->Controls().begin(), c->Controls().end());
    }
    return nullptr;
}

TEST(DateEdit, APickedDayBecomesTheWholeValue) {
    Form form;
    auto* date = new DateEdit(&form);
    date->SetBounds(20, 20, 200, 30);
    date->SetParent(&form);
    date->SetDateTime(rtl::EncodeDateTime(2024, 3, 10, 0, 0, 1, 0));
    EXPECT_EQ(date->Text(), "3/10/2024");
    uitest::EventLog log;
    log.Watch(*date, "d");
    uitest::Tap(*date);
    auto* calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->Month(), 3);
    uitest::RenderAndSave(form, "DatePicker");
    const RectF day = calendar->DayRect(14);
    uitest::Tap(*calendar, day.Center().x, day.Center().y);
    EXPECT_EQ(log.Take(), uitest::Events({"d enter", "d click", "d open", "d close", "d change 2024-03-14 00:00:00"}));
    // The arrows show other months; a day there is picked the same way.
    uitest::Tap(*date);
    calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    uitest::Tap(*calendar, calendar->NextRect().Center().x, calendar->NextRect().Center().y);
    EXPECT_EQ(calendar->Month(), 4);
    uitest::Tap(*calendar, calendar->DayRect(1).Center().x, calendar->DayRect(1).Center().y);
    EXPECT_EQ(rtl::FormatDateTime("yyyy-mm-dd", date->DateTime()), "2024-04-01");
    // Up and Down step a day; the time of day stays.
    date->SetDate(rtl::EncodeDate(2024, 2, 29));
    date->SetDateTime(date->DateTime() + rtl::EncodeTime(8, 0, 0, 0));
    log.Take();
    uitest::Press(form, vk::Up);
    EXPECT_EQ(log.Take(), uitest::Events({"d change 2024-03-01 08:00:00"}));
    date->SetFormat("dddddd");
    EXPECT_EQ(date->Text(), "Friday, March 1, 2024");
}

TEST(DateEdit, AnEmptyFieldShowsNothingUntilAValueIsSet) {
    Form form;
    auto* date = new DateEdit(&form);
    date->SetBounds(20, 20, 200, 30);
    date->SetParent(&form);
    date->SetDateTime(rtl::EncodeDate(2024, 3, 10));
    uitest::EventLog log;
    log.Watch(*date, "d");
    // Marking it empty fires nothing and keeps the value; the text goes.
    date->SetIsEmpty(true);
    EXPECT_TRUE(date->IsEmpty());
    EXPECT_EQ(date->Text(), QString());
    EXPECT_EQ(date->DateTime(), rtl::EncodeDate(2024, 3, 10));
    EXPECT_EQ(log.Take(), uitest::Events({}));
    // The picker of an empty field opens at today's month, as the platforms' pickers
    // do (not at the value kept); going back to the kept day and picking it ends the
    // empty state and reports the change, after the picker closed.
    uitest::Tap(*date);
    auto* calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    int year, month, day;
    rtl::DecodeDate(rtl::Date(), year, month, day);
    EXPECT_EQ(calendar->Year(), year);
    EXPECT_EQ(calendar->Month(), month);
    calendar->ShowMonth(2024, 3);
    uitest::Tap(*calendar, calendar->DayRect(10).Center().x, calendar->DayRect(10).Center().y);
    EXPECT_FALSE(date->IsEmpty());
    EXPECT_EQ(date->Text(), "3/10/2024");
    EXPECT_EQ(log.Take(), uitest::Events({"d enter", "d click", "d open", "d close", "d change 2024-03-10 00:00:00"}));
    // A key ends it too: its first step gives today; the same value set in code while
    // not empty fires nothing.
    date->SetIsEmpty(true);
    uitest::Press(form, vk::Up);
    EXPECT_FALSE(date->IsEmpty());
    EXPECT_EQ(log.Take(), uitest::Events({("d change " + rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + " 00:00:00").toStdString()}));
    date->SetDateTime(date->DateTime());
    EXPECT_EQ(log.Take(), uitest::Events({}));
}

// The empty date (0, 30 December 1899) shows as an empty field; its picker opens at
// today with no day picked, closing it stores nothing, and another year is a few taps
// away (the title, a page of years, a year, a day).
TEST(DateEdit, TheEmptyDateShowsEmptyOpensAtTodayAndReachesAnotherYearInAFewTaps) {
    Form form;
    form.SetBounds(0, 0, 400, 480);
    auto* date = new DateEdit(&form);
    date->SetBounds(20, 20, 200, 30);
    date->SetParent(&form);
    date->SetDateTime(0);
    EXPECT_TRUE(date->IsEmpty());
    EXPECT_EQ(date->Text(), QString());
    uitest::EventLog log;
    log.Watch(*date, "d");
    uitest::RenderAndSave(form, "DateEditEmpty");

    // Opened and closed again: nothing picked, nothing stored.
    uitest::Tap(*date);
    auto* calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    int year, month, day;
    rtl::DecodeDate(rtl::Date(), year, month, day);
    EXPECT_EQ(calendar->Year(), year);
    EXPECT_EQ(calendar->Month(), month);
    uitest::RenderAndSave(form, "DatePickerEmptyAtToday");
    uitest::Press(form, vk::Escape);
    EXPECT_EQ(date->DateTime(), 0.0);
    EXPECT_TRUE(date->IsEmpty());
    EXPECT_EQ(log.Take(), uitest::Events({"d enter", "d click", "d open", "d close"}));

    // Sixteen years back: the title shows twelve years, the arrow the twelve before,
    // a year its month; then a day.
    int taps = 0;
    const auto tap = [&](RectF r) {
        ASSERT_GT(r.Width(), 0);
        uitest::Tap(*calendar, r.Center().x, r.Center().y);
        ++taps;
    };
    uitest::Tap(*date);
    calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    tap(calendar->TitleRect());
    ASSERT_TRUE(calendar->ShowsYears());
    EXPECT_EQ(calendar->FirstYearShown(), year - 4);
    uitest::RenderAndSave(form, "DatePickerYears");
    tap(calendar->PreviousRect());
    EXPECT_EQ(calendar->FirstYearShown(), year - 16);
    tap(calendar->YearRect(year - 16));
    EXPECT_FALSE(calendar->ShowsYears());
    EXPECT_EQ(calendar->Year(), year - 16);
    EXPECT_EQ(calendar->Month(), month);
    tap(calendar->DayRect(1));
    EXPECT_EQ(taps, 4);
    EXPECT_EQ(rtl::FormatDateTime("yyyy-m-d", date->DateTime()), QStringLiteral("%1-%2-1").arg(year - 16).arg(month));
    EXPECT_FALSE(date->IsEmpty());
    EXPECT_EQ(log.Take(), uitest::Events({"d click", "d open", "d close",
                                          ("d change " + rtl::FormatDateTime("yyyy-mm-dd", date->DateTime()) + " 00:00:00")
                                              .toStdString()}));

    // In the years the arrow pages forward too, and the title goes back to the days.
    uitest::Tap(*date);
    calendar = FindPicker<internal::CalendarView>(form);
    ASSERT_TRUE(calendar);
    tap(calendar->TitleRect());
    tap(calendar->NextRect());
    EXPECT_EQ(calendar->FirstYearShown(), year - 16 - 4 + 12);
    tap(calendar->TitleRect());
    EXPECT_FALSE(calendar->ShowsYears());
    EXPECT_EQ(calendar->Year(), year - 16);
    uitest::Press(form, vk::Escape);
}

TEST(TimeEdit, ThePickerStepsHoursMinutesAndTheHalfDay) {
    Form form;
    auto* time = new TimeEdit(&form);
    time->SetBounds(20, 20, 200, 30);
    time->SetParent(&form);
    time->SetDateTime(rtl::EncodeDate(2024, 3, 14) + rtl::EncodeTime(23, 59, 0, 0));
    EXPECT_EQ(time->Text(), "11:59 PM");
    uitest::EventLog log;
    log.Watch(*time, "t");
    uitest::Tap(*time);
    auto* picker = FindPicker<internal::TimePickerView>(form);
    ASSERT_TRUE(picker);
    uitest::RenderAndSave(form, "TimePicker");
    auto tap = [&](RectF r) { uitest::Tap(*picker, r.Center().x, r.Center().y); };
    tap(picker->MinuteUpRect());   // past midnight: the date stays
    tap(picker->HourDownRect());
    tap(picker->HalfDayRect());
    EXPECT_EQ(log.Take(), uitest::Events({"t enter", "t click", "t open", "t change 2024-03-14 00:00:00",
                                       "t change 2024-03-14 23:00:00", "t change 2024-03-14 11:00:00"}));
    time->SetFormat("hh:nn");
    uitest::Press(form, vk::Escape);
    uitest::Press(form, vk::Down, ssShift);
    uitest::Press(form, vk::Up);
    EXPECT_EQ(time->Text(), "10:01");
    EXPECT_EQ(log.Take(), uitest::Events({"t close", "t change 2024-03-14 10:00:00", "t change 2024-03-14 10:01:00"}));
}

}  // namespace
