#pragma once
// The entries of a value list (the choices of a pick-list property)
// and the names of a program's value lists.

#include <QString>
#include <QStringList>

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
