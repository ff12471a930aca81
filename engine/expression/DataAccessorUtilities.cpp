// Small services of the data-access object: the program's lookup tables, regular
// expressions, date checks and day counts, the file's state and date, the build
// number and the script log.

#include "engine/expression/DataAccessor.h"

#include "engine/expression/DataAccessorSupport.h"
#include "engine/expression/ExpressionEngine.h"
#include "engine/expression/ScriptRegularExpressions.h"
#include "model/ProjectFile.h"
#include "platform/log/Log.h"
#include "platform/log/Version.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "casefile/FileStates.h"

#include <QRegularExpression>

// ---- lookup tables ------------------------------------------------------------------------

rtl::Variant TDataAccessor::TableLookup(const QString& table, const QString& key) {
    // The tables belong to the owner and may be absent, so the pointer is tested before each
    // lookup. Every failed step logs its own line and returns Null, which leaves the log as the
    // place to see which step failed.
    const TProgramLookupTables* tables = owner.programLookupTables;
    if (!tables) {
        LogMessage(ltScriptError, QStringLiteral("Scripter error => TAVO.TableLookup(table, key): Lookup tables not "
                                                 "loaded. Maybe the program does not contain lookuptables."));
        return rtl::Variant::Null();
    }
    // The table name and the key both go through LookupTableKey, so a name is searched in the form
    // that function gives it, while the log shows the text as the script passed it.
    const auto t = tables->constFind(LookupTableKey(table));
    if (t == tables->constEnd()) {
        LogFormat(ltScriptError, QStringLiteral("Scripter error => TAVO.TableLookup(table, key): table \"%s\" not found."),
                  {table});
        return rtl::Variant::Null();
    }
    const auto v = t->constFind(LookupTableKey(key));
    if (v == t->constEnd()) {
        LogFormat(ltScriptError,
                  QStringLiteral("Scripter error => TAVO.TableLookup(table, key): Lookup key \"%s\" not found in table "
                                 "\"%s\"."),
                  {key, table});
        return rtl::Variant::Null();
    }
    return rtl::Variant(v.value());
}

rtl::Variant TDataAccessor::TableLookupDual(const QString& table, const QString& primaryKey,
                                            const QString& secondaryKey) {
    // Runs the same three steps as TableLookup, with Null for each failure; only the key is built
    // differently.
    const TProgramLookupTables* tables = owner.programLookupTables;
    if (!tables) {
        LogMessage(ltScriptError,
                   QStringLiteral("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): Lookup "
                                  "tables not loaded. Maybe the program does not contain lookuptables."));
        return rtl::Variant::Null();
    }
    const auto t = tables->constFind(LookupTableKey(table));
    if (t == tables->constEnd()) {
        LogFormat(ltScriptError,
                  QStringLiteral("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): table "
                                 "\"%s\" not found."),
                  {table});
        return rtl::Variant::Null();
    }
    // Both keys are joined into one before LookupTableKey is applied: "Age" and "Male" are
    // searched as "Age##Male". The table is still a flat map, so TableLookup with "Age##Male" as
    // its key reaches the same entry. Changing the separator would miss entries stored under it.
    const QString key = primaryKey + QStringLiteral("##") + secondaryKey;
    const auto v = t->constFind(LookupTableKey(key));
    if (v == t->constEnd()) {
        LogFormat(ltScriptError,
                  QStringLiteral("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): Lookup key "
                                 "\"%s\" not found in table \"%s\"."),
                  {key, table});
        // The second line explains how the key was put together, because the script passed two
        // keys and the line above shows only the joined one.
        LogMessage(ltScriptError,
                   QStringLiteral("Key building rule: primaryKey##secondaryKey. All keys are converted to lower case."));
        return rtl::Variant::Null();
    }
    return rtl::Variant(v.value());
}

// ---- regular expressions ------------------------------------------------------------------

bool TDataAccessor::RegExIsMatch(const QString& input, const QString& pattern) {
    return scriptregex::IsMatch(input, pattern);
}

QString TDataAccessor::RegExReplace(const QString& input, const QString& pattern, const QString& replacement) {
    return scriptregex::Replace(input, pattern, replacement);
}

rtl::Variant TDataAccessor::RegExSplit(const QString& input, const QString& pattern) {
    // The pieces are handed over as a script array from index 0, so a script can loop over them by
    // its bounds.
    return TextArray(scriptregex::Split(input, pattern));
}

// ---- dates --------------------------------------------------------------------------------

bool TDataAccessor::IsValidDateTime(const QString& date1) {
    // Only the success of the parse counts; the parsed value is dropped. This check is separate
    // from the stricter form in GetDaysBetween, so passing here does not promise that the text is
    // accepted there.
    rtl::TDateTime value = 0;
    return rtl::TryStrToDateTime(date1, value);
}

int32_t TDataAccessor::GetDaysBetween(const QString& startDate, const QString& endDate) {
    // Exactly dd/mm/yyyy, a date the calendar has.
    static const QRegularExpression form(QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})$"));
    // The pattern settles the shape and TryEncodeDate the calendar. "1/2/2024" fails the pattern
    // for want of two-digit parts; "31/02/2024" matches but is refused as a date.
    auto read = [](const QString& text, rtl::TDateTime& out) {
        const QRegularExpressionMatch m = form.match(text);
        // The match is tested first, so the captures are converted only when all three hold
        // digits. They are passed in reverse, as year, month, day: "05/03/2024" becomes 2024, 3,
        // 5.
        return m.hasMatch() &&
               rtl::TryEncodeDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(), out);
    };
    rtl::TDateTime start = 0, end = 0;
    // One bad date is enough to stop: if the start cannot be read, the end is not looked at, and
    // the same message covers both.
    if (!read(startDate, start) || !read(endDate, end)) {
        LogMessage(ltScriptError,
                   QStringLiteral("Scripter error =>GetDaysBetween(), date format invalid - reformat to dd/mm/yyyy"));
        // Bad input gives the script an ordinary number instead of raising, so scripts that call
        // this may depend on the value 999.
        return 999;
    }
    return static_cast<int32_t>(rtl::DaysBetween(start, end));
}

// ---- the file and the application ---------------------------------------------------------

bool TDataAccessor::HasFileChanged() {
    // The file is fetched anew on each call and may be null; the script then gets false along with
    // an error line, not an exception.
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.HasFileChanged: FFileref not assigned"));
        return false;
    }
    const bool changed = IsFileModified(file);
    // The log writes the flag as -1 or 0, not as the True and False of TruthText; the script
    // itself receives the Boolean.
    LogMessage(ltScriptInfo, QStringLiteral("HasFileChanged: [") + (changed ? QStringLiteral("-1") : QStringLiteral("0")) +
                                 QLatin1Char(']'));
    return changed;
}

QString TDataAccessor::FileLastModifiedDate() {
    const TIBF_File* file = File();
    if (!file) {
        LogMessage(ltScriptError, QStringLiteral("TDataAccessor.FileLastModifiedDate: FFileref not assigned"));
        // Without a file the script still gets text shaped like a date and time. GetDaysBetween
        // would not take it, since its pattern wants two-digit days and months and no time part.
        return QStringLiteral("1/1/2020 12:12:12");
    }
    // The text is built once, so the logged value and the returned one are the same.
    const QString text = rtl::DateTimeToStr(file->LastModifiedDate());
    LogMessage(ltScriptInfo, QStringLiteral("File LastModifiedDate: [") + text + QLatin1Char(']'));
    return text;
}

int32_t TDataAccessor::Version() {
    // The last part of the version text; a part that is no number raises to the script.
    const QStringList pieces = GetAppVersion().split(QLatin1Char('.'));
    const QString last = pieces.isEmpty() || pieces.last().isEmpty() ? QStringLiteral("0") : pieces.last();
    return rtl::StrToInt(last);
}

// ---- the script log -----------------------------------------------------------------------

void TDataAccessor::LogString(const rtl::Variant& value) {
    const QString prefix = QStringLiteral("TAVO.LogString => ");
    // The whole walk sits inside the try, because AsString may raise on a value it cannot convert.
    // Lines already written stay in the log, the rest of the array is skipped, and the script
    // carries on.
    try {
        // Null and Empty are different states of a variant and are logged as such; both are sorted
        // out before AsString is reached.
        if (value.IsNull()) {
            LogMessage(ltScriptLog, prefix + QStringLiteral("IsNull"));
        } else if (value.IsEmpty()) {
            LogMessage(ltScriptLog, prefix + QStringLiteral("IsEmpty"));
        } else if (value.IsArray()) {
            LogMessage(ltScriptLog, prefix + QStringLiteral("IsArray:"));
            // The bounds come from the array itself, so the logged indexes are the ones a script
            // would use. An empty array has its high bound below its low one and leaves just the
            // "IsArray:" line.
            const rtl::VarArrayBound outer = value.Bounds(1);
            for (int i = outer.Low; i <= outer.High; ++i) {
                const rtl::Variant& element = value[i];
                if (element.IsArray()) {
                    // Each inner array is asked for its own bounds, so rows may differ in length.
                    // With zero-based arrays, [[1, Null], [5]] logs "[0,0]: 1", "[0,1]: null" and
                    // "[1,0]: 5".
                    const rtl::VarArrayBound inner = element.Bounds(1);
                    for (int j = inner.Low; j <= inner.High; ++j) {
                        const rtl::Variant& e = element[j];
                        // Only two levels are unfolded; whatever an inner array holds besides Null
                        // and Empty goes to AsString, even a further array.
                        const QString text = e.IsNull() ? QStringLiteral("null")
                                             : e.IsEmpty() ? QStringLiteral("empty")
                                                           : e.AsString();
                        LogFormat(ltScriptLog, prefix + QStringLiteral("[%d,%d]: %s"), {i, j, text});
                    }
                } else if (element.IsNull()) {
                    // Plain elements carry a single index, as in "2: Null", which sets them apart
                    // from the "[i,j]" lines of nested arrays; one array may mix both.
                    LogMessage(ltScriptLog, prefix + QString::number(i) + QStringLiteral(": Null"));
                } else if (element.IsEmpty()) {
                    LogMessage(ltScriptLog, prefix + QString::number(i) + QStringLiteral(": Empty"));
                } else {
                    LogMessage(ltScriptLog, prefix + QString::number(i) + QStringLiteral(": ") + element.AsString());
                }
            }
        } else {
            LogMessage(ltScriptLog, prefix + value.AsString());
        }
    } catch (const std::exception& e) {
        LogMessage(ltScriptError, QStringLiteral("TAVO.LogString (exception) => ") + FailureText(e));
    }
}
