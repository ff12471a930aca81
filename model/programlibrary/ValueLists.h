#pragma once
// The entries of a value list (the choices of a pick-list property)
// and the names of a program's value lists.

#include <QHash>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>

class TIBF_Program;

// The entries of value list `valueListName`, from the first source that applies:
//  1. a temporary override of that name (the flag is left alone);
//  2. with a program: the program's value lists (ValueListValues), after setting
//     the flag from its first ValueListOverrideManualEntries entry of that name
//     when there is one; the catalogue files are not consulted;
//  3. without a program: column 1 of the lines of <name>.csv in the catalogue
//     folder that have at least two fields (empty when the file is missing, the
//     name is no plain file name, or the file cannot be read or is larger than
//     kValueListFileSizeLimit; the last three logged).
// Names compare exactly. A program document that is not valid JSON of its kind
// raises the JSON layer's error; a document that is JSON null holds no entries.
QStringList GetValueListValues(const TIBF_Program* program, const QString& valueListName, bool& allowManualEntry);
// The ValueListTypeName of every entry of the program's value lists, in order;
// empty without a program or value lists.
QStringList GetProgramValueListNames(const TIBF_Program* program);

// ---- temporary value-list overrides ----------------------------------------------------

// Entries that scripts put in place of a value list's while an item is edited,
// by value-list name (case-sensitive).
class TTemporaryValueListOverrides {
public:
    // Stores the entries under the name, replacing what was stored there.
    void AddOverride(const QString& valueListName, QStringList items);
    // A copy of the stored entries in order, or none when the name has no override.
    std::optional<QStringList> GetOverride(const QString& valueListName) const;
    // Every overridden name, in no defined order.
    QStringList GetValueListNames() const;
    void Clear();

private:
    mutable std::mutex mutex;
    QHash<QString, QStringList> overrides;
};

TTemporaryValueListOverrides& TemporaryValueListOverrides();
