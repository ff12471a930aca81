// Compile and run-time errors: message, line and column reach the error handler,
// nothing escapes as an exception, and the interpreter stays usable.

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using scripttest::TestHost;
using script::ScriptError;

// One faulty script with the error it must report. The compile-time and run-time suites share this
// shape and differ in the phase they expect.
struct ErrorCase {
    const char* Source;
    const char* Message;  // contained in the reported message
    // Line and column both count from 1, so a statement indented by two spaces starts at column 3.
    int Line;
    int Column;
};

// GoogleTest finds this function through the argument's namespace and prints the script text for a
// failing case instead of raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.Source; }

// Requires exactly one recorded error, so follow-up errors after the first also fail the test. The
// function returns void because ASSERT_EQ needs that, and a failed assertion leaves just this
// helper: the calling test carries on.
void ExpectSingleError(const TestHost& host, const ErrorCase& c, ScriptError::Phase phase) {
    ASSERT_EQ(host.Record.Errors.size(), 1u) << host.Record.Describe().toStdString();
    const ScriptError& e = host.Record.Errors.front();
    EXPECT_EQ(e.Kind, phase);
    // The message is matched as a substring, so a row may give just the telling part of a longer
    // text.
    EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.Message))) << e.Message.toStdString();
    EXPECT_EQ(e.Line, c.Line) << e.Message.toStdString();
    EXPECT_EQ(e.Column, c.Column) << e.Message.toStdString();
}

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// A compile error must be reported once and then remembered. The later calls on the same host have
// to fail without adding a second record.
TEST_P(CompileErrors, ReportedWithPosition) {
    const ErrorCase& c = GetParam();
    TestHost host;
    host.In.SetSource(QString::fromUtf8(c.Source));
    EXPECT_FALSE(host.In.Compile());
    ExpectSingleError(host, c, ScriptError::Phase::Compile);
    // The failed program is not compiled again on every use, and nothing runs.
    EXPECT_FALSE(host.In.HasRoutine(QStringLiteral("P")));
    EXPECT_FALSE(host.In.Execute());
    EXPECT_EQ(host.Record.Errors.size(), 1u);
    // The optional is asserted before it is dereferenced. The error must still be available after
    // the HasRoutine and Execute calls that followed the failed compilation.
    ASSERT_TRUE(host.In.LastError().has_value());
    EXPECT_EQ(host.In.LastError()->Line, c.Line);
}

// The position marks the token at fault, not the start of the statement. In "  a := ;" the name is
// at column 3, the assignment at 5 and the unexpected semicolon at 8. Unterminated strings and
// comments are reported where they open, and a wrong argument count at the routine name, which
// after "  TAVO." is column 8. Names match without regard to case, so A redeclares a, but the
// message keeps the spelling used at that place.
INSTANTIATE_TEST_SUITE_P(
    Script, CompileErrors,
    ::testing::Values(
        ErrorCase{"procedure HandleState;\nbegin\n  WriteLn('x');\nend;", "Undeclared identifier: 'WriteLn'", 3, 3},
        ErrorCase{"begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", 2, 3},
        ErrorCase{"var a\nbegin\nend.", "';' expected but 'begin' found", 2, 1},
        ErrorCase{"var a;\nbegin\n  a := ;\nend.", "Expression expected but ';' found", 3, 8},
        ErrorCase{"var s;\nbegin\n  s := 'abc;\nend.", "Unterminated string", 3, 8},
        ErrorCase{"begin\n  { never closed\nend.", "Unterminated comment", 2, 3},
        ErrorCase{"var a;\nbegin\n  a := 1 ? 2;\nend.", "Illegal character", 3, 10},
        ErrorCase{"var a, b, A;\nbegin\nend.", "Identifier redeclared: 'A'", 1, 11},
        ErrorCase{"function F(a);\nbegin\nend;\nbegin\n  F(1, 2);\nend.", "Too many actual parameters for 'F'", 5, 3},
        ErrorCase{"function F(a, b);\nbegin\nend;\nbegin\n  F(1);\nend.", "Not enough actual parameters for 'F'", 5, 3},
        ErrorCase{"var s;\nbegin\n  s := Copy('abc');\nend.", "Not enough actual parameters for 'Copy'", 3, 8},
        ErrorCase{"begin\n  TAVO.Sum(1);\nend.", "Not enough actual parameters for 'Sum'", 2, 8},
        ErrorCase{"begin\n  TAVO.Nope;\nend.", "Class 'TTestAccessor' has no member 'Nope'", 2, 8},
        ErrorCase{"begin\n  Break;\nend.", "BREAK or CONTINUE outside of loop", 2, 3},
        ErrorCase{"const C = 1;\nbegin\n  C := 2;\nend.", "Left side cannot be assigned to", 3, 3},
        ErrorCase{"procedure P(var a);\nbegin\nend;\nbegin\n  P(1 + 2);\nend.", "Left side cannot be assigned to", 5, 5},
        ErrorCase{"var a;\nbegin\n  case 1 of\n    a: ;\n  end;\nend.", "Constant expression expected", 4, 5},
        ErrorCase{"var a;\nbegin\n  a;\nend.", "'a' is not a routine", 3, 3},
        ErrorCase{"procedure P(a: Integer = 1; b);\nbegin\nend;", "Default value required for 'b'", 1, 29},
        ErrorCase{"procedure P(var a: Integer = 1);\nbegin\nend;", "A var parameter cannot have a default value", 1, 17},
        ErrorCase{"procedure P(a; b: Integer = 1);\nbegin\nend;\nbegin\n  P;\nend.", "Not enough actual parameters for 'P'", 5, 3},
        ErrorCase{"type\n  TR = record a: Integer; end;\nvar r: TR;\nbegin\n  r.b := 1;\nend.", "Record 'TR' has no field 'b'", 5, 5},
        ErrorCase{"type\n  TR = record a, A: Integer; end;\nbegin\nend.", "Field redeclared: 'A'", 2, 18},
        ErrorCase{"procedure P;\n  procedure Q;\n  begin\n  end;\nbegin\nend;\nbegin\n  Q;\nend.", "Undeclared identifier: 'Q'", 8, 3},
        ErrorCase{"var x;\nbegin\n  x := TKelvaneStringList;\nend.", "can only be used to call its class methods", 3, 8},
        ErrorCase{"begin\n  TKelvaneStringList.Add('x');\nend.", "'Add' needs an object of class 'TKelvaneStringList'", 2, 22},
        ErrorCase{"var a;\nbegin\n  a := [1..3];\nend.", "Ranges are only allowed in a set", 3, 10},
        ErrorCase{"var i;\nbegin\n  for i := 1 to 2 do\n    i := ;\nend.", "Expression expected", 4, 10},
        ErrorCase{"begin\n  if True then\n    x := 1\n  else\nend.", "Undeclared identifier: 'x'", 3, 5},
        ErrorCase{"var n;\nbegin\n  n := 99999999999999999999;\nend.", "Integer constant too large", 3, 8}));

// The routines the host removed from the library are unknown names: using one,
// as a call or as a value, is a compile error at its position.
class RemovedRoutines : public ::testing::TestWithParam<const char*> {};

TEST_P(RemovedRoutines, AreUnknownNames) {
    const QString name = QString::fromLatin1(GetParam());
    // The first pattern calls the name and the second reads it as a value, so both ways of
    // resolving a name are covered.
    for (const QString& use : {QStringLiteral("%1(v)"), QStringLiteral("v := %1")}) {
        TestHost host;
        // The variable v is declared, which leaves the removed name as the one unknown identifier.
        // The use sits on the third line, behind two spaces.
        host.In.SetSource(QStringLiteral("var v;\nbegin\n  ") + use.arg(name) + QStringLiteral(";\nend."));
        EXPECT_FALSE(host.In.Compile()) << name.toStdString();
        ASSERT_EQ(host.Record.Errors.size(), 1u);
        const ScriptError& e = host.Record.Errors.front();
        EXPECT_EQ(e.Message, QStringLiteral("Undeclared identifier: '%1'").arg(name));
        EXPECT_EQ(e.Line, 3);
        // The test looks at the pattern before the name is filled in: the call pattern starts with
        // the percent sign and puts the name at column 3, while "v := " pushes it to column 8.
        EXPECT_EQ(e.Column, use.startsWith(QLatin1Char('v')) ? 8 : 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Script, RemovedRoutines,
                         ::testing::Values("AssignFile", "Reset", "Rewrite", "Append", "CloseFile", "Write", "WriteLn",
                                           "ReadLn", "EOF", "FilePos", "FileSize", "CreateOleObject",
                                           "GetActiveOleObject", "Machine", "Scripter"));

// These scripts must compile, so the failure can come from the call alone.
class RunErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each source defines Run; the error ends the run, the call yields Unassigned,
// and the next call of the same program works.
TEST_P(RunErrors, ReportedWithPositionAndTheHostGoesOn) {
    const ErrorCase& c = GetParam();
    TestHost host;
    // The extra routine goes after the case's source, because text placed in front would shift the
    // expected line numbers.
    host.In.SetSource(QString::fromUtf8(c.Source) + QStringLiteral("\n\nfunction Fine;\nbegin\n  Result := 'fine';\nend;"));
    ASSERT_TRUE(host.In.Compile()) << host.Record.Describe().toStdString();
    // Starts as true so that the check below proves that Call has set it to false.
    bool ok = true;
    const rtl::Variant result = host.In.Call(QStringLiteral("Run"), {}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(result.IsEmpty());
    ExpectSingleError(host, c, ScriptError::Phase::Run);
    // The same host and flag are used again: the failed run must leave the program callable, and
    // Call must set the flag back to true.
    EXPECT_EQ(host.In.Call(QStringLiteral("Fine"), {}, &ok), rtl::Variant(QStringLiteral("fine")));
    EXPECT_TRUE(ok);
}

INSTANTIATE_TEST_SUITE_P(
    Script, RunErrors,
    ::testing::Values(
        ErrorCase{"function Run;\nvar z;\nbegin\n  z := 0;\n  Result := 1 div z;\nend;", "Division by zero", 5, 15},
        ErrorCase{"function Run;\nbegin\n  if Null then\n    Result := 1;\nend;",
                  "Could not convert variant of type (Null) into type (Boolean)", 3, 6},
        ErrorCase{"function Run;\nbegin\n  Result := 1;\n  TAVO.Fail('bad value');\nend;", "bad value", 4, 8},
        ErrorCase{"function Run;\nbegin\n  Result := TAVO.Sum('x', 1);\nend;", "Could not convert", 3, 18},
        ErrorCase{"function Run;\nvar a;\nbegin\n  a := [1, 2];\n  Result := a[2];\nend;", "", 5, 14},
        ErrorCase{"function Run;\nvar s;\nbegin\n  s := 'abc';\n  Result := s[4];\nend;", "Text index 4 out of range", 5, 14},
        ErrorCase{"function Run;\nvar o;\nbegin\n  o.Add('x');\nend;", "Object reference is nil", 4, 5},
        ErrorCase{"function Run;\nvar o;\nbegin\n  o := 5;\n  Result := o.Count;\nend;", "Object expected", 5, 15},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Free;\n  l.Add('x');\nend;",
                  "Object has already been freed", 6, 5},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Nope;\nend;",
                  "Class 'TKelvaneStringList' has no member 'Nope'", 5, 5},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Add;\nend;",
                  "Not enough actual parameters for 'Add'", 5, 5},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Count := 3;\nend;",
                  "Property 'Count' is read-only", 5, 5},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  Result := l[5];\nend;",
                  "List index out of bounds (5)", 5, 14},
        ErrorCase{"procedure Deeper;\nbegin\n  raise Exception.Create('Boom');\nend;\n\nfunction Run;\nbegin\n  Deeper;\nend;",
                  "Boom", 3, 3},
        ErrorCase{"function Run;\nbegin\n  try\n    raise Exception.Create('inner');\n  finally\n    Result := 1;\n  end;\nend;",
                  "inner", 4, 5},
        ErrorCase{"function Run;\nbegin\n  raise 'text';\nend;", "Exception object expected", 3, 3},
        ErrorCase{"function Run;\nbegin\n  raise;\nend;", "only works in an except block", 3, 3},
        ErrorCase{"function Run;\nbegin\n  Result := StrToInt('12x');\nend;", "'12x' is not a valid integer value", 3, 13},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Free;\n  TAVO.SetProperty('x', l);\nend;",
                  "Object has already been freed", 6, 8},
        ErrorCase{"function Run;\nvar e;\nbegin\n  e := Exception.Create('x');\n  e.Free;\n  raise e;\nend;",
                  "Object has already been freed", 6, 3},
        ErrorCase{"function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Free;\n  Result := l;\nend;",
                  "The result is an object that has already been freed", 1, 10},
        ErrorCase{"function Run;\nbegin\n  Result := VarArrayHighBound(5, 1);\nend;", "not an array", 3, 13}));

// Both failures come from the call itself and not from a statement in the script. They must still
// reach the error handler and clear the flag.
TEST(ScriptErrors, RoutineCalledWithWrongArgumentCountOrMissing) {
    TestHost host;
    host.In.SetSource(QStringLiteral("function Calculate(changedProperty);\nbegin\n  Result := 1;\nend;"));
    bool ok = true;
    // There is no Compile call before this one; Call compiles the new source on demand.
    host.In.Call(QStringLiteral("Calculate"), {}, &ok);
    EXPECT_FALSE(ok);
    host.In.Call(QStringLiteral("Missing"), {}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.Record.Errors.size(), 2u);
    EXPECT_EQ(host.Record.Errors[0].Message, QStringLiteral("'Calculate' expects 1 argument(s) but was called with 0"));
    // No script line is running when the argument count is wrong, so the position is that of the
    // routine's declaration.
    EXPECT_EQ(host.Record.Errors[0].Line, 1);
    EXPECT_EQ(host.Record.Errors[1].Message, QStringLiteral("Routine 'Missing' not found"));
    // Null counts as an argument, so this call meets the declared count of one and succeeds after
    // the two failures.
    EXPECT_EQ(host.In.Call(QStringLiteral("Calculate"), {rtl::Variant::Null()}, &ok), rtl::Variant(1));
    EXPECT_TRUE(ok);
}

TEST(ScriptErrors, ThrowingErrorHandlerDoesNotEscape) {
    // A bare interpreter is used here so that the test can install its own error handler, one that
    // throws.
    script::Interpreter in;
    int calls = 0;
    in.SetErrorHandler([&](const ScriptError&) {
        // Counted before the throw, so the total shows that the handler was reached even though it
        // did not return normally.
        ++calls;
        throw std::runtime_error("handler failed");
    });
    in.SetSource(QStringLiteral("function Run;\nbegin\n  Result := 1 div 0;\nend;"));
    bool ok = true;
    EXPECT_NO_THROW(in.Call(QStringLiteral("Run"), {}, &ok));
    EXPECT_FALSE(ok);
    // The new source replaces the program and fails to compile, which covers the handler's second
    // path, an error reported from Compile.
    in.SetSource(QStringLiteral("begin x end."));
    EXPECT_NO_THROW(EXPECT_FALSE(in.Compile()));
    // One call for the division by zero and one for the compile error: a handler that throws must
    // not be called again for the same error.
    EXPECT_EQ(calls, 2);
}

// A host method may throw a standard exception that is no rtl exception. It must become an
// ordinary run error whose message is the exception's own text.
TEST(ScriptErrors, NonRtlExceptionOfAHostMethodIsARunError) {
    TestHost host;
    // The hook stands behind TAVO.Nested, so the exception starts in host code while the script is
    // in the middle of an expression.
    host.Accessor.OnNested = [](int) -> rtl::Variant { throw std::out_of_range("host bug"); };
    host.In.SetSource(QStringLiteral("function Run;\nbegin\n  Result := TAVO.Nested(1);\nend;"));
    bool ok = true;
    EXPECT_NO_THROW(host.In.Call(QStringLiteral("Run"), {}, &ok));
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.Record.Errors.size(), 1u);
    EXPECT_EQ(host.Record.Errors[0].Message, QStringLiteral("host bug"));
    EXPECT_EQ(host.Record.Errors[0].Line, 3);
    // The position is that of the member name: in "  Result := TAVO.Nested(1)" TAVO starts at
    // column 13, the dot is at 17 and Nested starts at 18.
    EXPECT_EQ(host.Record.Errors[0].Column, 18);
}

}  // namespace
