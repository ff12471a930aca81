#pragma once
// The pair of controls wherever yearly operating hours are set: a drop-down of the
// file's named operating schedules and a number edit with the hours. Picking a
// schedule copies its hours into the edit; typing hours selects the schedule with
// exactly those hours, or the manual entry. Only the number is stored, never the
// schedule's name.

#include "platform/rtl/Nullable.h"

#include <QString>
#include <memory>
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

// Named schedules as text: a list of name=value pairs, one pair a line. Nothing in the
// application stores this text yet; it is kept so that schedules can travel as text.

// The pairs in their order. Names are compared ignoring letter case (ASCII).
class TEncodeDecodeBase {
public:
    virtual ~TEncodeDecodeBase() = default;

    // Takes the pairs of `text` (lines ended by LF, CR LF or CR; empty lines skipped).
    // A line that is no name=value pair, a name given twice, or content the class
    // refuses raises rtl::EConvertError naming the line; the pairs held stay as they
    // were. An empty text holds no pairs.
    void FromString(const QString& text);
    // Every pair as "name=value", each line ended by LF.
    QString ToString() const;

    int PairCount() const { return int(pairs.size()); }
    // The value of the name, or empty text.
    QString Value(const QString& name) const;
    bool HasName(const QString& name) const { return IndexOfName(name) >= 0; }
    // Replaces the name's value, or appends the pair. A name that is empty or holds
    // "=" or a line break, or a value with a line break, raises rtl::EArgumentException.
    void SetValue(const QString& name, const QString& value);

protected:
    struct Pair {
        QString name;
        QString value;
        int line = 0;    // where FromString found it (1-based)
        QString source;  // that line as it was
    };
    // Checks the pairs FromString read before they are taken; raises rtl::EConvertError.
    virtual void CheckPairs(const std::vector<Pair>& candidate) const { (void)candidate; }
    int IndexOfName(const QString& name) const;
    // A line's place in an error text.
    static QString LineText(const Pair& pair);

    std::vector<Pair> pairs;
};

// One schedule: the pairs "Name" and "HoursPerYear" (a number, "." as decimal
// separator).
class TOperatingScheduleEncodeDecode : public TEncodeDecodeBase {
public:
    TOperatingScheduleEncodeDecode();
    TOperatingScheduleEncodeDecode(const QString& name, double hoursPerYear);

    QString Name() const { return Value(QStringLiteral("Name")); }
    void SetName(const QString& name);
    double HoursPerYear() const;
    // A value that is not finite raises rtl::EArgumentException.
    void SetHoursPerYear(double hoursPerYear);

protected:
    void CheckPairs(const std::vector<Pair>& candidate) const override;
};

// A list of schedules, kept as the pairs "Name." + index and "HoursPerYear." + index
// (index 0, 1, ...). Every schedule has a name of its own (letter case counts) and
// hours; an index outside the list raises rtl::EListError.
class TOperatingSchedulesEncodeDecode : public TEncodeDecodeBase {
public:
    int Count() const;
    bool NameExists(const QString& name) const;
    // Appends the schedule and returns its index. An empty name, one that another
    // schedule has, or hours that are not finite raise rtl::EArgumentException.
    int AddOperatingSchedule(const QString& name, double hoursPerYear);
    // Removes the schedule; the ones after it move up one index.
    void RemoveOperatingSchedule(int index);
    void Clear() { pairs.clear(); }
    // The first schedule with exactly these hours.
    bool TryGetNameForHoursPerYear(double hoursPerYear, QString& name) const;
    // The schedule of exactly that name.
    bool TryGetHoursPerYearForName(const QString& name, double& hoursPerYear) const;
    std::unique_ptr<TOperatingScheduleEncodeDecode> GetOperatingSchedule(int index) const;
    QString GetName(int index) const;
    void SetName(int index, const QString& name);
    double GetHoursPerYear(int index) const;
    void SetHoursPerYear(int index, double hoursPerYear);

protected:
    void CheckPairs(const std::vector<Pair>& candidate) const override;

private:
    struct Schedule {
        QString name;
        double hours = 0;
    };
    std::vector<Schedule> Schedules() const;
    void Store(const std::vector<Schedule>& schedules);
    void CheckIndex(int index) const;
};
