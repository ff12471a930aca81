// The data-access object's small services driven by scripts: lookup tables, regular
// expressions (their errors reach the script, a runaway pattern is stopped), dates
// and day counts, the file's state and date, the build number and the script log.

#include "platform/log/Version.h"
#include "tests/engine/expression/support/ScriptFixture.h"
#include "tests/support/Literals.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using testsupport::L;

// Most scripts here join several calls into one list, so a single comparison checks the results in
// call order. Lines gives the bare message text, while KindLines keeps the kind in front, such as
// SCRIPT LOG or SCRIPT ERROR, for the checks where the kind matters.
class DataAccessorUtilities : public ScriptFixture {};

TEST_F(DataAccessorUtilities, LookupTables) {
    TestLookupTables tables;
    TProgramLookupTables program;
    // Table names and keys are entered in lower case because lookups convert to it: 'ABC' finds
    // abc, and the pair 'A', 'b' becomes a##b.
    program[L("rates")][L("abc")] = L("0.12");
    program[L("rates")][L("a##b")] = L("dual");
    tables.tables.insert(file->_Program()->ID, program);
    // The application only points at this local object, so the pointer must be cleared before the
    // test ends.
    app.lookupTablesCache = &tables;
    // Two lookups succeed and four fail, one for a missing table and one for a missing key with
    // each function. A failure gives null and the script goes on.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.TableLookup('Rates', 'ABC'), TAVO.TableLookupDual('RATES', 'A', 'b'),\n"
                                     "  TAVO.TableLookup('Other', 'x'), TAVO.TableLookup('Rates', 'Nope'),\n"
                                     "  TAVO.TableLookupDual('Rates', 'A', 'C'), TAVO.TableLookupDual('Other', 'A', 'b')]);")),
              L("0.12,dual,null,null,null,null"));
    // Messages show names and keys as the script spelled them, such as A##C, although the search
    // used lower case.
    EXPECT_EQ(Lines(L("Scripter error => TAVO.TableLookup")),
              (QStringList{L("Scripter error => TAVO.TableLookup(table, key): table \"Other\" not found."),
                           L("Scripter error => TAVO.TableLookup(table, key): Lookup key \"Nope\" not found in table \"Rates\"."),
                           L("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): Lookup key \"A##C\" "
                             "not found in table \"Rates\"."),
                           L("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): table \"Other\" not "
                             "found.")}));
    // The rule is logged once, although two dual lookups failed.
    EXPECT_EQ(Lines(L("Key building rule")),
              QStringList{L("Key building rule: primaryKey##secondaryKey. All keys are converted to lower case.")});

    app.lookupTablesCache = nullptr;
    log.Clear();
    // The same lookups that succeeded above now give null, each with its own message.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.TableLookup('Rates', 'ABC'), TAVO.TableLookupDual('Rates', 'A', 'b')]);")),
              L("null,null"));
    EXPECT_EQ(Lines(L("Lookup tables not loaded")),
              (QStringList{L("Scripter error => TAVO.TableLookup(table, key): Lookup tables not loaded. Maybe the program "
                             "does not contain lookuptables."),
                           L("Scripter error => TAVO.TableLookupDual(table, primaryKey, secondaryKey): Lookup tables not "
                             "loaded. Maybe the program does not contain lookuptables.")}));
}

TEST_F(DataAccessorUtilities, RegularExpressions) {
    // Backslashes are doubled for C++, so the script sees \d+W. Matching respects case, which
    // makes 'LAMP' fail on 'lamp'. In the date, the groups 2024, 03 and 01 are put back in reverse
    // as 01/03/2024, and the split keeps the empty piece between two adjoining commas.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.RegExIsMatch('Lamp 60W', '\\d+W'), TAVO.RegExIsMatch('lamp', 'LAMP'),\n"
                                     "  TAVO.RegExReplace('a1b22c', '\\d+', '#'), TAVO.RegExReplace('2024-03-01', '(\\d+)-(\\d+)-(\\d+)', '$3/$2/$1'),\n"
                                     "  TAVO.RegExSplit('a, b,,c', ',\\s*')]);")),
              L("True,False,a#b#c,01/03/2024,[a,b,,c]"));
    // An invalid pattern and a runaway match reach the script as errors.
    EXPECT_EQ(RunFileText(FileScript("try TAVO.RegExIsMatch('x', '(a'); Result := 'no error';\n"
                                     "except on E: Exception do Result := E.ClassName; end;")),
              L("ERegularExpressionError"));
    // The nested repetition can divide the run of a's in exponentially many ways, and the final b
    // makes each of them fail. The match limit ends the search, and the script ends without a
    // result.
    EXPECT_EQ(RunFileText(FileScript("Result := TAVO.RegExIsMatch('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab', '^(a+)+$');")),
              QString());
    // The invalid pattern above left no such line, because its script caught the exception.
    ASSERT_EQ(Lines(L("Scripter error =>")).size(), 1);
    EXPECT_TRUE(Lines(L("Scripter error =>")).first().contains(L("match limit"))) << Lines(L("Scripter error =>")).first().toStdString();
}

TEST_F(DataAccessorUtilities, DatesAndDays) {
    // The order of the two dates does not matter: both directions give 30. A date in another
    // format and the impossible 31/02 give 999. The last pair spans the leap year 2024, hence 366.
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.GetDaysBetween('01/03/2024', '31/03/2024'),\n"
                                     "  TAVO.GetDaysBetween('31/03/2024', '01/03/2024'), TAVO.GetDaysBetween('2024-03-01', '31/03/2024'),\n"
                                     "  TAVO.GetDaysBetween('31/02/2024', '01/03/2024'), TAVO.GetDaysBetween('01/01/2024', '01/01/2025'),\n"
                                     "  TAVO.IsValidDateTime(''), TAVO.IsValidDateTime('3/5/2024'), TAVO.IsValidDateTime('3/5/2024 14:30:00'),\n"
                                     "  TAVO.IsValidDateTime('13/45/2024')]);")),
              L("30,30,999,999,366,False,True,True,False"));
    // One line for each of the two 999 results.
    EXPECT_EQ(KindLines(L("GetDaysBetween")),
              (QStringList(2, L("SCRIPT ERROR: Scripter error =>GetDaysBetween(), date format invalid - reformat to dd/mm/yyyy"))));
}

TEST_F(DataAccessorUtilities, FileStateDateAndVersion) {
    // Only the last part of the version, 317, is the build number the script gets.
    QCoreApplication::setApplicationVersion(L("2.4.1.317"));
    SetFileModified(file);
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.HasFileChanged, TAVO.FileLastModifiedDate, TAVO.Version]);")),
              L("True,3/5/2024 14:30:00,317"));
    // True is logged as -1, although the script's own result reads True.
    EXPECT_EQ(Lines(L("HasFileChanged:")), QStringList{L("HasFileChanged: [-1]")});
    EXPECT_EQ(Lines(L("File LastModifiedDate")), QStringList{L("File LastModifiedDate: [3/5/2024 14:30:00]")});

    // A build number that is not a number reaches the script.
    QCoreApplication::setApplicationVersion(L("???"));
    EXPECT_EQ(RunFileText(FileScript("try Result := IntToStr(TAVO.Version); except on E: EConvertError do Result := 'convert'; end;")),
              L("convert"));
    // The version belongs to the whole process, so it is reset here and does not leak into later
    // tests.
    QCoreApplication::setApplicationVersion(QString());

    // Without a file.
    log.Clear();
    TExpressionEngine engine;
    // A separate engine is started with no file and passed to the run helper, so the fixture's
    // file plays no part.
    engine.BeginAuditScriptProcessing(nullptr);
    EXPECT_EQ(RunFileText(FileScript("Result := Join([TAVO.HasFileChanged, TAVO.FileLastModifiedDate, TAVO.Version]);"),
                          &engine),
              L("False,1/1/2020 12:12:12,0"));
    // The two file properties each report the missing file and return a fixed value, False or
    // 1/1/2020 12:12:12. Version logs nothing of the kind.
    EXPECT_EQ(Lines(L("FFileref not assigned")),
              (QStringList{L("TDataAccessor.HasFileChanged: FFileref not assigned"),
                           L("TDataAccessor.FileLastModifiedDate: FFileref not assigned")}));
}

TEST_F(DataAccessorUtilities, LogString) {
    // The values cover null, unassigned, a number, a nested array and finally an object that has
    // no text form.
    RunFile(FileScript("TAVO.LogString(Null); TAVO.LogString(Unassigned); TAVO.LogString(2.5);\n"
                       "TAVO.LogString(['x', ['a', Null], Null, Unassigned, True]);\n"
                       "TAVO.LogString(TAVO);"));
    // Array elements are logged with their index, nested ones with the full path: 'a' is [1,0],
    // and the inner array has no line of its own. A null reads IsNull alone, Null in the outer
    // array and null in the inner one. The object fails to convert, which is logged as an error.
    EXPECT_EQ(KindLines(L("TAVO.LogString")),
              (QStringList{L("SCRIPT LOG: TAVO.LogString => IsNull"), L("SCRIPT LOG: TAVO.LogString => IsEmpty"),
                           L("SCRIPT LOG: TAVO.LogString => 2.5"), L("SCRIPT LOG: TAVO.LogString => IsArray:"),
                           L("SCRIPT LOG: TAVO.LogString => 0: x"), L("SCRIPT LOG: TAVO.LogString => [1,0]: a"),
                           L("SCRIPT LOG: TAVO.LogString => [1,1]: null"), L("SCRIPT LOG: TAVO.LogString => 2: Null"),
                           L("SCRIPT LOG: TAVO.LogString => 3: Empty"), L("SCRIPT LOG: TAVO.LogString => 4: True"),
                           L("SCRIPT ERROR: TAVO.LogString (exception) => Could not convert variant of type (Unknown) "
                             "into type (UnicodeString)")}));
}

}  // namespace
