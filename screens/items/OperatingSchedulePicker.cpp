/*
 * Keeps a schedule drop-down and an hours field in step, and stores schedules as lines of
 * name=value text. The helper functions look schedules up by exact hours or exact name and fall
 * back to the first entry of the drop-down. The encoders hold their data as pairs only: FromString
 * parses into a candidate list, lets the subclass check it and then takes it over. The list
 * encoder has no second copy of its schedules; each change rebuilds them from the pairs, alters
 * that copy and writes all pairs anew through Store.
 */
#include "screens/items/OperatingSchedulePicker.h"

#include "model/FileInfo.h"
#include "model/ProjectFile.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Edit.h"

#include <QSet>
#include <cmath>

namespace {

const QString NotANumberText = QStringLiteral("Hours per Year is not a valid floating point number");

// Hours as the pairs hold them: "." as decimal separator whatever the device says.
QString HoursText(double hours) { return rtl::FloatToStr(hours, rtl::InvariantFormatSettings()); }

// Infinity and NaN are refused even if the conversion accepts them. `hours` may have been written
// although the result is false.
bool TryReadHours(const QString& text, double& hours) {
    return rtl::TryStrToFloat(text, hours, rtl::InvariantFormatSettings()) && std::isfinite(hours);
}

// Guards the way in: a value that is not finite would be written as text that TryReadHours refuses
// later.
void RequireFiniteHours(double hours) {
    if (!std::isfinite(hours)) throw rtl::EArgumentException(NotANumberText);
}

// A break inside a name or value would turn one pair into two lines when the text is read again.
bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// "Name.3" gives 3; anything else (no index, a sign, a leading zero) -1.
int IndexAfter(const QString& name, const QString& prefix) {
    // The prefix is compared without regard to case, as pair names are elsewhere.
    if (!name.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    const QString digits = name.mid(prefix.size());
    // Nine digits at most keep the number within an int. A leading zero is refused because the
    // lookup asks for "Name.3" and would not find "Name.03"; a single "0" is allowed.
    if (digits.isEmpty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == QLatin1Char('0'))) return -1;
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    return digits.toInt();
}

}  // namespace

// The list borrows the file's schedule objects, so it is usable only as long as they exist. No
// file, or a file without schedules, gives an empty list.
TOperatingScheduleList TOperatingScheduleUXHelper::SchedulesOf(const TIBF_File* file) {
    TOperatingScheduleList list;
    if (!file || !file->Operating_Schedules()) return list;
    for (const TIBF_OperatingSchedule* s : *file->Operating_Schedules()) list.push_back(s);
    return list;
}

// The hours must be exactly equal, without tolerance: 2080 does not find a schedule of 2080.5. Of
// several schedules with the same hours the first one wins, and schedules without hours are passed
// over.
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
    // The update bracket covers clearing, filling and selecting. Unlike the lookups, the loop uses
    // each schedule without a null check, so the list must hold no null entries.
    cb.BeginUpdate();
    cb.Items().Clear();
    if (hasManualEntry) cb.Items().Add(ManualEntry);
    for (const TIBF_OperatingSchedule* s : os) cb.Items().Add(s->Name());
    const TIBF_OperatingSchedule* found = FindByHours(os, currentValue.ValueOrDefault());
    // The selection goes by name, because the optional manual entry shifts the positions against
    // the list. Without a match index 0 is chosen, which is the manual entry when it was added and
    // otherwise the first schedule.
    const int index = found ? cb.Items().IndexOf(found->Name()) : -1;
    cb.SetItemIndex(index >= 0 ? index : 0);
    if (edt) edt->SetText(currentValue.HasValue() ? rtl::FloatToStr(currentValue.Value()) : QString());
    cb.EndUpdate();
}

void TOperatingScheduleUXHelper::OperatingScheduleValueEditorChange(const TOperatingScheduleList& os,
                                                                    ui::ComboBox& cb, const ui::Edit& edit) {
    rtl::Nullable<double> value;
    // Text that is not a number yet leaves the selection alone. With a schedule of 2080 hours,
    // typing "2" selects entry 0 unless another schedule has 2 hours, and completing "2080"
    // selects that schedule.
    if (!TryGetValueFromEdit(edit, value)) return;
    const TIBF_OperatingSchedule* found = FindByHours(os, value.Value());
    const int index = found ? cb.Items().IndexOf(found->Name()) : -1;
    cb.SetItemIndex(index >= 0 ? index : 0);
}

void TOperatingScheduleUXHelper::OperatingScheduleComboboxChange(const TOperatingScheduleList& os,
                                                                 const ui::ComboBox& cb, ui::Edit& edit) {
    // The manual entry is normally no schedule's name, so choosing it finds nothing and the typed
    // hours stay.
    const TIBF_OperatingSchedule* found = FindByName(os, cb.SelectedText());
    if (found && found->HoursPerYear().HasValue()) edit.SetText(rtl::FloatToStr(found->HoursPerYear().Value()));
}

bool TOperatingScheduleUXHelper::TryGetValueFromEdit(const ui::Edit& edit, rtl::Nullable<double>& value) {
    double v = 0;
    // Reads with the device's number format, the one the helper also uses to write the field,
    // whereas the pairs use the invariant format. `value` is left unchanged on failure.
    if (!rtl::TryStrToFloat(edit.GetText(), v)) return false;
    value = v;
    return true;
}

// An empty result means the value is accepted. "0.5" is a number but below 1 and gets the last
// message; "1" passes.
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

// ---- TEncodeDecodeBase -----------------------------------------------------------------

void TEncodeDecodeBase::FromString(const QString& text) {
    // Parsing works on a local list that replaces `pairs` only at the very end, so a text that is
    // refused leaves the earlier content in place.
    std::vector<Pair> candidate;
    QString normalized = text;
    // The two-character break must be replaced first; otherwise it would become two breaks and the
    // line numbers in the messages would be too high. Empty lines are skipped but still counted.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) continue;
        // Only the first equals sign separates: "Name.0=A=B" has the name "Name.0" and the value
        // "A=B".
        const int equals = line.indexOf(QLatin1Char('='));
        Pair pair{equals < 0 ? line : line.left(equals), equals < 0 ? QString() : line.mid(equals + 1), i + 1, line};
        if (equals < 0) throw rtl::EConvertError(LineText(pair) + QStringLiteral(" is not a name=value pair"));
        if (pair.name.isEmpty()) throw rtl::EConvertError(LineText(pair) + QStringLiteral(" has no name"));
        // Names that differ only in case count as the same, because IndexOfName would reach just
        // the first of them.
        for (const Pair& earlier : candidate)
            if (rtl::SameText(earlier.name, pair.name))
                throw rtl::EConvertError(LineText(pair) + QStringLiteral(" gives the name %1 again").arg(pair.name));
        candidate.push_back(std::move(pair));
    }
    CheckPairs(candidate);
    pairs = std::move(candidate);
}

// Each pair ends with a line break, the last one too; FromString skips the empty piece this
// leaves.
QString TEncodeDecodeBase::ToString() const {
    QString text;
    for (const Pair& pair : pairs) text += pair.name + QLatin1Char('=') + pair.value + QLatin1Char('\n');
    return text;
}

// A missing pair and a pair with an empty value look the same to the caller.
QString TEncodeDecodeBase::Value(const QString& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? QString() : pairs[size_t(index)].value;
}

void TEncodeDecodeBase::SetValue(const QString& name, const QString& value) {
    // An equals sign in a name would move the split when the text is read back. In a value it does
    // no harm, so only line breaks are refused there.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || HasLineBreak(name))
        throw rtl::EArgumentException(QStringLiteral("\"%1\" cannot be the name of a pair").arg(name));
    if (HasLineBreak(value))
        throw rtl::EArgumentException(QStringLiteral("The value of %1 must be one line").arg(name));
    const int index = IndexOfName(name);
    if (index >= 0) pairs[size_t(index)].value = value;
    else pairs.push_back(Pair{name, value, 0, QString()});
}

int TEncodeDecodeBase::IndexOfName(const QString& name) const {
    for (size_t i = 0; i < pairs.size(); ++i)
        if (rtl::SameText(pairs[i].name, name)) return int(i);
    return -1;
}

QString TEncodeDecodeBase::LineText(const Pair& pair) {
    return QStringLiteral("Line %1 (\"%2\")").arg(pair.line).arg(pair.source);
}

// ---- TOperatingScheduleEncodeDecode ------------------------------------------------------

TOperatingScheduleEncodeDecode::TOperatingScheduleEncodeDecode() : TOperatingScheduleEncodeDecode(QString(), 0) {}

// Both pairs exist from the start. A name with a line break or hours that are not finite throw out
// of the constructor.
TOperatingScheduleEncodeDecode::TOperatingScheduleEncodeDecode(const QString& name, double hoursPerYear) {
    SetName(name);
    SetHoursPerYear(hoursPerYear);
}

void TOperatingScheduleEncodeDecode::SetName(const QString& name) { SetValue(QStringLiteral("Name"), name); }

// Gives 0 when the pair is missing, which can happen after FromString since neither pair is
// required there.
double TOperatingScheduleEncodeDecode::HoursPerYear() const {
    double hours = 0;
    return TryReadHours(Value(QStringLiteral("HoursPerYear")), hours) ? hours : 0;
}

void TOperatingScheduleEncodeDecode::SetHoursPerYear(double hoursPerYear) {
    RequireFiniteHours(hoursPerYear);
    SetValue(QStringLiteral("HoursPerYear"), HoursText(hoursPerYear));
}

// Any name other than the two is refused, but neither has to be present, and the schedule's name
// may be empty.
void TOperatingScheduleEncodeDecode::CheckPairs(const std::vector<Pair>& candidate) const {
    for (const Pair& pair : candidate) {
        double hours = 0;
        if (rtl::SameText(pair.name, QStringLiteral("HoursPerYear"))) {
            if (!TryReadHours(pair.value, hours)) throw rtl::EConvertError(LineText(pair) + QStringLiteral(": ") + NotANumberText);
        } else if (!rtl::SameText(pair.name, QStringLiteral("Name"))) {
            throw rtl::EConvertError(LineText(pair) + QStringLiteral(": a schedule has no %1").arg(pair.name));
        }
    }
}

// ---- TOperatingSchedulesEncodeDecode -----------------------------------------------------

int TOperatingSchedulesEncodeDecode::Count() const { return int(Schedules().size()); }

bool TOperatingSchedulesEncodeDecode::NameExists(const QString& name) const {
    for (const Schedule& s : Schedules())
        if (s.name == name) return true;
    return false;
}

// If Store refuses the new schedule it throws and the list stays as it was. The index returned is
// the last one, since the schedule was appended.
int TOperatingSchedulesEncodeDecode::AddOperatingSchedule(const QString& name, double hoursPerYear) {
    std::vector<Schedule> schedules = Schedules();
    schedules.push_back(Schedule{name, hoursPerYear});
    Store(schedules);
    return int(schedules.size()) - 1;
}

// Later schedules move down by one: after removing 0 from A, B, C, B has index 0. Removing several
// by index has to start with the highest.
void TOperatingSchedulesEncodeDecode::RemoveOperatingSchedule(int index) {
    CheckIndex(index);
    std::vector<Schedule> schedules = Schedules();
    schedules.erase(schedules.begin() + index);
    Store(schedules);
}

// The first exact match counts, and `name` is written only then.
bool TOperatingSchedulesEncodeDecode::TryGetNameForHoursPerYear(double hoursPerYear, QString& name) const {
    for (const Schedule& s : Schedules())
        if (s.hours == hoursPerYear) {
            name = s.name;
            return true;
        }
    return false;
}

bool TOperatingSchedulesEncodeDecode::TryGetHoursPerYearForName(const QString& name, double& hoursPerYear) const {
    for (const Schedule& s : Schedules())
        if (s.name == name) {
            hoursPerYear = s.hours;
            return true;
        }
    return false;
}

// The result is a copy; changing it does not change the list.
std::unique_ptr<TOperatingScheduleEncodeDecode> TOperatingSchedulesEncodeDecode::GetOperatingSchedule(int index) const {
    CheckIndex(index);
    const Schedule s = Schedules()[size_t(index)];
    return std::make_unique<TOperatingScheduleEncodeDecode>(s.name, s.hours);
}

QString TOperatingSchedulesEncodeDecode::GetName(int index) const {
    CheckIndex(index);
    return Schedules()[size_t(index)].name;
}

// Giving a schedule its present name again is accepted, because the changed copy holds it just
// once. The name of another schedule is refused by Store.
void TOperatingSchedulesEncodeDecode::SetName(int index, const QString& name) {
    CheckIndex(index);
    std::vector<Schedule> schedules = Schedules();
    schedules[size_t(index)].name = name;
    Store(schedules);
}

double TOperatingSchedulesEncodeDecode::GetHoursPerYear(int index) const {
    CheckIndex(index);
    return Schedules()[size_t(index)].hours;
}

void TOperatingSchedulesEncodeDecode::SetHoursPerYear(int index, double hoursPerYear) {
    CheckIndex(index);
    std::vector<Schedule> schedules = Schedules();
    schedules[size_t(index)].hours = hoursPerYear;
    Store(schedules);
}

std::vector<TOperatingSchedulesEncodeDecode::Schedule> TOperatingSchedulesEncodeDecode::Schedules() const {
    // The pairs were checked when they came in, so every index has both.
    std::vector<Schedule> schedules;
    // Counts up until an index has no name, so the order comes from the indexes and not from the
    // lines, and a gap would hide everything behind it. CheckPairs and Store keep the indexes
    // without gaps.
    for (int i = 0;; ++i) {
        const int nameAt = IndexOfName(QStringLiteral("Name.%1").arg(i));
        if (nameAt < 0) break;
        Schedule s{pairs[size_t(nameAt)].value, 0};
        TryReadHours(Value(QStringLiteral("HoursPerYear.%1").arg(i)), s.hours);
        schedules.push_back(std::move(s));
    }
    return schedules;
}

void TOperatingSchedulesEncodeDecode::Store(const std::vector<Schedule>& schedules) {
    // Checked in full before anything is written, so a refused change leaves the list.
    QSet<QString> names;
    // Schedule names are compared with case here, unlike pair names: "Day" and "day" can both be
    // in the list.
    for (const Schedule& s : schedules) {
        if (s.name.isEmpty()) throw rtl::EArgumentException(QStringLiteral("An operating schedule needs a name"));
        if (names.contains(s.name))
            throw rtl::EArgumentException(QStringLiteral("An operating schedule named %1 exists already").arg(s.name));
        if (HasLineBreak(s.name))
            throw rtl::EArgumentException(QStringLiteral("The name of an operating schedule must be one line"));
        RequireFiniteHours(s.hours);
        names.insert(s.name);
    }
    // The indexes are given out anew by position, which closes the gap a removed schedule leaves.
    std::vector<Pair> stored;
    for (size_t i = 0; i < schedules.size(); ++i) {
        stored.push_back(Pair{QStringLiteral("Name.%1").arg(int(i)), schedules[i].name, 0, QString()});
        stored.push_back(Pair{QStringLiteral("HoursPerYear.%1").arg(int(i)), HoursText(schedules[i].hours), 0, QString()});
    }
    pairs = std::move(stored);
}

void TOperatingSchedulesEncodeDecode::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) throw rtl::EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TOperatingSchedulesEncodeDecode::CheckPairs(const std::vector<Pair>& candidate) const {
    const QString namePrefix = QStringLiteral("Name.");
    const QString hoursPrefix = QStringLiteral("HoursPerYear.");
    std::vector<const Pair*> names;
    std::vector<const Pair*> hours;
    // Lines may come in any order, so a list grows to the index needed and marks the places
    // between with null. The pointers lead into `candidate`, which does not change during the
    // check.
    auto put = [](std::vector<const Pair*>& list, int index, const Pair& pair) {
        if (size_t(index) >= list.size()) list.resize(size_t(index) + 1, nullptr);
        list[size_t(index)] = &pair;
    };
    for (const Pair& pair : candidate) {
        if (const int index = IndexAfter(pair.name, namePrefix); index >= 0) {
            // An index as large as the number of pairs cannot belong to a list without gaps.
            // Refusing it before `put` also stops a single line "Name.999999999" from growing the
            // list to a billion entries.
            if (index >= int(candidate.size()))
                throw rtl::EConvertError(LineText(pair) + QStringLiteral(": the index %1 is past the list").arg(index));
            put(names, index, pair);
        } else if (const int index = IndexAfter(pair.name, hoursPrefix); index >= 0) {
            if (index >= int(candidate.size()))
                throw rtl::EConvertError(LineText(pair) + QStringLiteral(": the index %1 is past the list").arg(index));
            double value = 0;
            if (!TryReadHours(pair.value, value))
                throw rtl::EConvertError(LineText(pair) + QStringLiteral(": ") + NotANumberText);
            put(hours, index, pair);
        } else {
            throw rtl::EConvertError(LineText(pair) + QStringLiteral(": not a Name.<index> or HoursPerYear.<index> pair"));
        }
    }
    // Both lists get the length of the longer one, so that a missing partner shows up as null.
    // With Name.0, HoursPerYear.0 and HoursPerYear.1 the names grow to two, and index 1 is
    // reported as having no Name.1.
    hours.resize(std::max(hours.size(), names.size()), nullptr);
    names.resize(hours.size(), nullptr);
    QSet<QString> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        const Pair* name = names[i];
        if (!name) throw rtl::EConvertError(QStringLiteral("The operating schedule %1 has no Name.%1").arg(int(i)));
        if (!hours[i])
            throw rtl::EConvertError(QStringLiteral("The operating schedule %1 has no HoursPerYear.%1").arg(int(i)));
        if (name->value.isEmpty()) throw rtl::EConvertError(LineText(*name) + QStringLiteral(": an operating schedule needs a name"));
        // Compares with case, as Store does, so a text that is accepted here can also be stored
        // again after a change.
        if (seen.contains(name->value))
            throw rtl::EConvertError(LineText(*name) + QStringLiteral(": an operating schedule named %1 exists already").arg(name->value));
        seen.insert(name->value);
    }
}
