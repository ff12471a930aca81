// Arithmetic and comparisons on numbers held in variables: the interpreter computes
// them without variants where it can, and must give what the variant operators of
// the run-time library give (the same kind, the same value, the same error) for
// every mix of kinds, nested or not, including overflow and division by zero.

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>

namespace {

using rtl::Variant;
using rtl::VarOp;

// The first table pairs a one-line script body with a C++ function that computes the same
// expression through the variant operators. The test evaluates that function first, keeping either
// its value or the message of its exception, and then requires the script to end the same way. The
// small helpers here build operands of a fixed kind and name the operators, to keep the rows
// readable. A second table at the end runs loop statements and compares one integer result.
Variant I32(int32_t v) { return Variant(v); }
// Keeps the 64-bit kind for small values too. I64(2) and I32(2) are different operands to the
// tests, because the kind of an operand can decide the kind of the result.
Variant I64(int64_t v) { return Variant(v); }
Variant D(double v) { return Variant(v); }
// Takes UTF-16 literals such as u"5", giving a text operand even where the text reads as a number.
Variant S(const char16_t* v) { return Variant(v); }
// Goes straight to the library and lets its exceptions through. A row that divides by zero relies
// on that: the exception becomes its expected outcome.
Variant Op(const Variant& a, VarOp op, const Variant& b) { return rtl::VarBinaryOp(a, op, b); }
// Turns the comparison result into the boolean variant a script gets from '<'. Any outcome other
// than LessThan counts as false.
Variant Less(const Variant& a, const Variant& b) {
    return Variant(rtl::VarCompareValue(a, b) == rtl::VarCompareResult::LessThan);
}
// The counterpart of '=' in scripts, wrapped as a variant so that it can be returned from Expected
// like a computed number.
Variant Same(const Variant& a, const Variant& b) { return Variant(rtl::VarSameValue(a, b)); }

struct NumberCase {
    const char* Body;  // the body of function F(a, b, c) with a local v and a global g
    Variant A, B, C;
    std::function<Variant(const Variant& a, const Variant& b, const Variant& c)> Expected;
};

// Several rows share the same body and differ in their operands alone, so a failure has to show
// the operands too.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.Body << " with " << rtl::VarToStr(c.A).toStdString() << ", " << rtl::VarToStr(c.B).toStdString() << ", "
        << rtl::VarToStr(c.C).toStdString();
}

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, GiveWhatTheVariantOperatorsGive) {
    const NumberCase& c = GetParam();
    // Stays empty when the operators throw. The test uses that below to tell a row that expects a
    // value from a row that expects an error.
    std::optional<Variant> expected;
    QString expectedError;
    // The expected outcome is worked out before the script runs and without the interpreter, so
    // both sides are computed independently from the same operands.
    try {
        expected = c.Expected(c.A, c.B, c.C);
    } catch (const rtl::Exception& e) {
        expectedError = e.Message();
    }
    scripttest::TestHost host;
    host.In.SetSource(
        QStringLiteral("var g;\nfunction F(a, b, c);\nvar v;\nbegin\n  %1\nend;").arg(QString::fromUtf8(c.Body)));
    // Twice: the second call runs over the values the first left in the frame's slots.
    for (int round = 0; round < 2; ++round) {
        // Rows that expect an error add one in each round, so without this the second round would
        // find two.
        host.Record.Errors.clear();
        bool ok = false;
        const Variant result = host.In.Call(QStringLiteral("F"), {c.A, c.B, c.C}, &ok);
        if (expected) {
            EXPECT_TRUE(ok) << host.Record.Describe().toStdString();
            // The kind is checked apart from the value. For (2 + 3) * 4, a 20 of the wrong kind is
            // a failure even if the comparison below takes the two for equal.
            EXPECT_EQ(result.VarType(), expected->VarType()) << rtl::VarToStr(result).toStdString();
            EXPECT_TRUE(result == *expected)
                << rtl::VarToStr(result).toStdString() << " against " << rtl::VarToStr(*expected).toStdString();
        } else {
            EXPECT_FALSE(ok);
            // The test stops here when the count is wrong, because front() on an empty list would
            // be undefined.
            ASSERT_EQ(host.Record.Errors.size(), 1u);
            // The text must be exactly that of the library's exception, so a shortcut in the
            // interpreter may not word its own division or conversion errors.
            EXPECT_EQ(host.Record.Errors.front().Message, expectedError);
            EXPECT_EQ(host.Record.Errors.front().Line, 5) << "the error stands on the line of the operation";
        }
    }
}

// Many operands sit at the edge of a kind. INT32_MAX + 1 leaves 32 bits before the multiplication
// by 2 follows. 2^62 * 4 is 2^64, and INT64_MIN div -1 would be 2^63; neither fits 64 bits. -65536
// * 65536 is -2^32, reached from two small operands. No row states its result as a number: it
// follows from the operators, so a new row needs the same nesting in its function as in its body,
// and the same order of operands.
INSTANTIATE_TEST_SUITE_P(
    Script, Numbers,
    ::testing::Values(
        // Nested: the inner result's kind carries into the outer operation.
        NumberCase{"Result := (a + b) * c;", I32(INT32_MAX), I32(1), I32(2),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Add, b), VarOp::Multiply, c); }},
        NumberCase{"Result := (a + b) * c;", I64(2), I32(3), I32(4),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Add, b), VarOp::Multiply, c); }},
        NumberCase{"Result := a * b + c;", I64(INT64_C(1) << 62), I32(4), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a * b - c;", I32(-65536), I32(65536), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Subtract, c); }},
        NumberCase{"Result := a div b + c;", I32(7), I32(0), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::IntDivide, b), VarOp::Add, c); }},
        NumberCase{"Result := a div b + c;", I64(INT64_MIN), I32(-1), I32(0),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::IntDivide, b), VarOp::Add, c); }},
        NumberCase{"Result := a mod b + c;", I64(INT64_MIN), I32(-1), I32(0),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Modulus, b), VarOp::Add, c); }},
        NumberCase{"Result := a mod b * c;", I32(-7), I32(3), I64(2),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Modulus, b), VarOp::Multiply, c); }},
        NumberCase{"Result := a / b - c;", I32(1), I32(4), D(0.5),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Divide, b), VarOp::Subtract, c); }},
        NumberCase{"Result := a / b - c;", D(1), D(0), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Divide, b), VarOp::Subtract, c); }},
        NumberCase{"Result := a / b - c;", I32(3), I32(0), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Divide, b), VarOp::Subtract, c); }},
        NumberCase{"Result := a * b + c;", D(0.1), I32(3), I64(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a * 0.999 + 0.25;", D(0.5), I32(0), I32(0),
                   [](auto& a, auto&, auto&) { return Op(Op(a, VarOp::Multiply, D(0.999)), VarOp::Add, D(0.25)); }},
        // Operands of every place: constants on the left, globals, expressions on the right.
        NumberCase{"Result := 2 * (a + b);", I32(INT32_MAX), I64(-1), I32(0),
                   [](auto& a, auto& b, auto&) { return Op(I32(2), VarOp::Multiply, Op(a, VarOp::Add, b)); }},
        NumberCase{"Result := c - a * b;", I64(3), I32(-4), D(0.5),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Subtract, Op(a, VarOp::Multiply, b)); }},
        NumberCase{"g := a; Result := g * b + c;", I32(INT32_MAX), I32(2), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"g := c; Result := a - g;", I32(INT32_MIN), I32(0), I32(1),
                   [](auto& a, auto&, auto& c) { return Op(a, VarOp::Subtract, c); }},
        NumberCase{"Result := a + '5';", I32(2), I32(0), I32(0),
                   [](auto& a, auto&, auto&) { return Op(a, VarOp::Add, S(u"5")); }},
        NumberCase{"Result := a * 'x';", I32(2), I32(0), I32(0),
                   [](auto& a, auto&, auto&) { return Op(a, VarOp::Multiply, S(u"x")); }},
        // Values that are no numbers take the variant operators, nested or not.
        NumberCase{"Result := a * b + c;", S(u"5"), I32(2), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a * b + c;", I32(2), I32(3), S(u"x"),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a * b + c;", Variant::Null(), I32(2), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a * b + c;", Variant(true), I32(2), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Multiply, b), VarOp::Add, c); }},
        NumberCase{"Result := a + b + c;", Variant(), I32(2), D(0.5),
                   [](auto& a, auto& b, auto& c) { return Op(Op(a, VarOp::Add, b), VarOp::Add, c); }},
        // Negation.
        NumberCase{"Result := -(a + b);", I32(INT32_MIN), I32(0), I32(0),
                   [](auto& a, auto& b, auto&) { return rtl::VarNegate(Op(a, VarOp::Add, b)); }},
        NumberCase{"Result := -(a * b);", I64(3), I32(2), I32(0),
                   [](auto& a, auto& b, auto&) { return rtl::VarNegate(Op(a, VarOp::Multiply, b)); }},
        NumberCase{"Result := -a * b;", I64(INT64_MIN), I32(1), I32(0),
                   [](auto& a, auto& b, auto&) { return Op(rtl::VarNegate(a), VarOp::Multiply, b); }},
        NumberCase{"Result := -a + b;", D(2.5), I32(1), I32(0),
                   [](auto& a, auto& b, auto&) { return Op(rtl::VarNegate(a), VarOp::Add, b); }},
        // v := v + ... on a variable.
        NumberCase{"v := c; v := v + a * b; Result := v;", I32(1), I32(1), I32(INT32_MAX),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Add, Op(a, VarOp::Multiply, b)); }},
        NumberCase{"v := c; v := v + a * b; Result := v;", I64(2), I32(3), D(0.5),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Add, Op(a, VarOp::Multiply, b)); }},
        NumberCase{"v := c; v := v + a; Result := v;", I64(INT64_MAX), I32(0), I32(1),
                   [](auto& a, auto&, auto& c) { return Op(c, VarOp::Add, a); }},
        NumberCase{"v := c; v := v + a * b; Result := v;", I32(2), I32(3), S(u"x"),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Add, Op(a, VarOp::Multiply, b)); }},
        NumberCase{"v := c; v := v + a * b; Result := v;", I32(2), I32(3), S(u"7"),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Add, Op(a, VarOp::Multiply, b)); }},
        NumberCase{"v := c; v := v + a div b; Result := v;", I32(2), I32(0), I32(1),
                   [](auto& a, auto& b, auto& c) { return Op(c, VarOp::Add, Op(a, VarOp::IntDivide, b)); }},
        // Comparisons of computed numbers, in an expression and as a condition.
        NumberCase{"Result := a * b < c;", I32(INT32_MAX), I32(2), I64(INT64_C(4294967295)),
                   [](auto& a, auto& b, auto& c) { return Less(Op(a, VarOp::Multiply, b), c); }},
        NumberCase{"Result := a - b = c;", D(0.3), D(0.1), D(0.2),
                   [](auto& a, auto& b, auto& c) { return Same(Op(a, VarOp::Subtract, b), c); }},
        NumberCase{"Result := a mod b = c;", I64(9), I32(3), D(0),
                   [](auto& a, auto& b, auto& c) { return Same(Op(a, VarOp::Modulus, b), c); }},
        NumberCase{"Result := a < b * c;", D(6.5), I32(INT32_MAX), I32(3),
                   [](auto& a, auto& b, auto& c) { return Less(a, Op(b, VarOp::Multiply, c)); }},
        NumberCase{"g := b; Result := a < g;", I64(INT64_MAX), D(9.3e18), I32(0),
                   [](auto& a, auto& b, auto&) { return Less(a, b); }},
        NumberCase{"Result := a = '7';", I32(7), I32(0), I32(0),
                   [](auto& a, auto&, auto&) { return Same(a, S(u"7")); }},
        NumberCase{"if a * b < c then Result := 1 else Result := 0;", S(u"3"), I32(2), I32(7),
                   [](auto& a, auto& b, auto& c) {
                       // The script returns 1 or 0 from its branches, so the boolean is turned
                       // into the same integers. With '3', 2 and 7 the comparison is 6 < 7, which
                       // gives 1. The row after this one needs no such step, since its division by
                       // zero throws before a value is returned.
                       return Variant(Less(Op(a, VarOp::Multiply, b), c) == Variant(true) ? 1 : 0);
                   }},
        NumberCase{"if a div b < c then Result := 1 else Result := 0;", I32(3), I32(0), I32(7),
                   [](auto& a, auto& b, auto& c) { return Less(Op(a, VarOp::IntDivide, b), c); }}));

// The loop statements hold the statements of their begin..end body directly:
// break, continue and exit keep their meaning in while and for loops, with a
// block body, a single statement and an empty body.
struct LoopCase {
    // Runs with i and s as locals, and s is already 0. The body leaves its answer in s, or sets
    // Result itself and exits.
    const char* Body;
    // The final value of s, or the Result set before Exit.
    int Expected;
};

// Shows the loop text in a failure, since the rows have no names of their own.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.Body; }

class Loops : public ::testing::TestWithParam<LoopCase> {};

TEST_P(Loops, KeepTheirFlow) {
    const LoopCase& c = GetParam();
    scripttest::TestHost host;
    // Result := s follows the body, so a body that leaves with Exit keeps its own Result. If Exit
    // merely left the loop, this line would overwrite it, and the rows expecting -6 would get 6.
    host.In.SetSource(QStringLiteral("function F;\nvar i, s;\nbegin\n  s := 0;\n  %1\n  Result := s;\nend;")
                          .arg(QString::fromUtf8(c.Body)));
    bool ok = false;
    const Variant result = host.In.Call(QStringLiteral("F"), {}, &ok);
    // Stops the test on a failed call, so that the value of a broken run is not compared.
    ASSERT_TRUE(ok) << host.Record.Describe().toStdString();
    EXPECT_TRUE(result == Variant(c.Expected)) << rtl::VarToStr(result).toStdString();
}

// Continue skips the even numbers in the first row: 1 + 3 + 5 + 7 + 9 = 25. In the for row with
// both statements, 3 is skipped and the loop ends at 6, so 1 + 2 + 4 + 5 = 12. The row giving 1234
// appends one digit per round and so proves the order as well as the number of rounds. The empty
// for body still counts i up to 4. In the Exit rows s reaches 1 + 2 + 3 = 6, the first sum above
// 5, and Result is -6.
INSTANTIATE_TEST_SUITE_P(
    Script, Loops,
    ::testing::Values(
        LoopCase{"i := 0; while i < 10 do begin i := i + 1; if i mod 2 = 0 then Continue; s := s + i; end;", 25},
        LoopCase{"i := 0; while True do begin i := i + 1; if i > 4 then Break; s := s + i; end;", 10},
        LoopCase{"i := 0; while i < 5 do i := i + 1; s := i;", 5},
        LoopCase{"i := 0; while i > 5 do ; s := 3;", 3},
        LoopCase{"for i := 1 to 10 do begin if i = 3 then Continue; if i = 6 then Break; s := s + i; end;", 12},
        LoopCase{"for i := 1 to 4 do s := s * 10 + i;", 1234},
        LoopCase{"for i := 1 to 4 do ; s := i;", 4},
        LoopCase{"for i := 1 to 10 do begin s := s + i; if s > 5 then begin Result := -s; Exit; end; end;", -6},
        LoopCase{"i := 0; while True do begin i := i + 1; s := s + i; if s > 5 then begin Result := -s; Exit; end; end;",
                 -6}));

}  // namespace
