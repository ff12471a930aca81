#pragma once
// The pair of controls wherever yearly operating hours are set: a drop-down of the
// file's named operating schedules and a number edit with the hours. Picking a
// schedule copies its hours into the edit; typing hours selects the schedule with
// exactly those hours, or the manual entry. Only the number is stored, never the
// schedule's name.

#include "platform/rtl/Nullable.h"

#include <QString>
#include <vector>

namespace ui {
class ComboBox;
class Edit;
}
class TIBF_File;
class TIBF_OperatingSchedule;

using TOperatingScheduleList = std::vector<const TIBF_OperatingSchedule*>;

struct TOperatingScheduleUXHelper {
    static inline const QString ManualEntry = QStringLiteral("Manual Entry");

    // The file's schedules in their order (none without a file).
    static TOperatingScheduleList SchedulesOf(const TIBF_File* file);
    // The first schedule whose hours equal `hours` exactly (schedules without hours
    // never match), or null.
    static const TIBF_OperatingSchedule* FindByHours(const TOperatingScheduleList& os, double hours);
    // The first schedule of exactly that name (letter case counts), or null.
    static const TIBF_OperatingSchedule* FindByName(const TOperatingScheduleList& os, const QString& name);
    // The name shown for the hours: the schedule's, else the manual entry.
    static QString GetNameFromHoursPerYear(const TOperatingScheduleList& os, double hours);

    // Fills the drop-down ("Manual Entry" first when asked, then the names), selects
    // the schedule of `currentValue` (null looked up as 0) or the first entry, and
    // writes the value into the edit when one is given (empty for null).
    static void FillComboboxWithOperatingSchedules(ui::ComboBox& cb, ui::Edit* edt, const TOperatingScheduleList& os,
                                                   const rtl::Nullable<double>& currentValue, bool hasManualEntry);
    // The edit's text changed: select the schedule of the typed number, or the first
    // entry; a text that is no number changes nothing.
    static void OperatingScheduleValueEditorChange(const TOperatingScheduleList& os, ui::ComboBox& cb,
                                                   const ui::Edit& edit);
    // The selection changed: a schedule with hours writes them into the edit; the
    // manual entry (or nothing) leaves the edit as it is.
    static void OperatingScheduleComboboxChange(const TOperatingScheduleList& os, const ui::ComboBox& cb,
                                                ui::Edit& edit);
    // The edit's number, when its text reads as one.
    static bool TryGetValueFromEdit(const ui::Edit& edit, rtl::Nullable<double>& value);
    // Why typed hours are not acceptable, or empty text when they are: "Hours per Year
    // must not be empty", "... is not a valid floating point number", "... must be
    // greater than or equal 1.".
    static QString NotAValidValueText(const QString& value);
    // Shows that reason in a message box (nothing when there is none).
    static void ShowNotAValidValueMessage(const QString& value);
};
