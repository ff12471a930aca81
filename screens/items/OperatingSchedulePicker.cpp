#include "screens/items/OperatingSchedulePicker.h"

#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"

TOperatingScheduleList TOperatingScheduleUXHelper::SchedulesOf(const TIBF_File* file) {
    TOperatingScheduleList list;
    if (!file || !file->Operating_Schedules()) return list;
    for (const TIBF_OperatingSchedule* s : *file->Operating_Schedules()) list.push_back(s);
    return list;
}

const TIBF_OperatingSchedule* TOperatingScheduleUXHelper::FindByHours(const TOperatingScheduleList& os, double hours) {
    for (const TIBF_OperatingSchedule* s : os)
        if (s && s->HoursPerYear().HasValue() && s->HoursPerYear().Value() == hours) return s;
    return nullptr;
}

const TIBF_OperatingSchedule* TOperatingScheduleUXHelper::FindByName(const TOperatingScheduleList& os,
                                                                     const QString& name) {
    for (const TIBF_OperatingSchedule* s : os)
        if (s && s->Name() == name) return s;
    return nullptr;
}

QString TOperatingScheduleUXHelper::GetNameFromHoursPerYear(const TOperatingScheduleList& os, double hours) {
    const TIBF_OperatingSchedule* s = FindByHours(os, hours);
    return s ? s->Name() : ManualEntry;
}

void TOperatingScheduleUXHelper::FillComboboxWithOperatingSchedules(ui::ComboBox& cb, ui::Edit* edt,
                                                                    const TOperatingScheduleList& os,
                                                                    const rtl::Nullable<double>& currentValue,
                                                                    bool hasManualEntry) {
    cb.BeginUpdate();
    cb.Items().Clear();
    if (hasManualEntry) cb.Items().Add(ManualEntry);
    for (const TIBF_OperatingSchedule* s : os) cb.Items().Add(s->Name());
    const TIBF_OperatingSchedule* found = FindByHours(os, currentValue.ValueOrDefault());
    const int index = found ? cb.Items().IndexOf(found->Name()) : -1;
    cb.SetItemIndex(index >= 0 ? index : 0);
    if (edt) edt->SetText(currentValue.HasValue() ? rtl::FloatToStr(currentValue.Value()) : QString());
    cb.EndUpdate();
}

void TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(const TOperatingScheduleList& os,
                                                                    ui::ComboBox& cb, const ui::Edit& edit) {
    rtl::Nullable<double> value;
    if (!TryGetValueFromEdit(edit, value)) return;
    const TIBF_OperatingSchedule* found = FindByHours(os, value.Value());
    const int index = found ? cb.Items().IndexOf(found->Name()) : -1;
    cb.SetItemIndex(index >= 0 ? index : 0);
}

void TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(const TOperatingScheduleList& os,
                                                                 const ui::ComboBox& cb, ui::Edit& edit) {
    const TIBF_OperatingSchedule* found = FindByName(os, cb.SelectedText());
    if (found && found->HoursPerYear().HasValue()) edit.SetText(rtl::FloatToStr(found->HoursPerYear().Value()));
}

bool TOperatingScheduleUXHelper::TryGetValueFromEdit(const ui::Edit& edit, rtl::Nullable<double>& value) {
    double v = 0;
    if (!rtl::TryStrToFloat(edit.GetText(), v)) return false;
    value = v;
    return true;
}

QString TOperatingScheduleUXHelper::NotAValidValueText(const QString& value) {
    if (value.isEmpty()) return QStringLiteral("Hours per Year must not be empty");
    double v = 0;
    if (!rtl::TryStrToFloat(value, v)) return QStringLiteral("Hours per Year is not a valid floating point number");
    if (v < 1) return QStringLiteral("Hours per Year must be greater than or equal 1.");
    return QString();
}

void TOperatingScheduleUXHelper::ShowNotAValidValueMessage(const QString& value) {
    const QString text = NotAValidValueText(value);
    if (!text.isEmpty()) ui::Dialogs::ShowMessage(text);
}
