// Downloaded scripts run bounded: step budget, deadline, recursion depth, nesting
// depth of the text, and the size of texts and arrays they build. Every limit
// ends the run with a run-time error and leaves the interpreter usable.

#include "ScriptTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>

namespace {

using scripttest::TestHost;
using script::ScriptError;

// The tests set bounds with SetLimits before the script text, start a script that would run too
// long or grow too large, and check that exactly one error of the right phase is recorded. This
// text is appended to the script of every table row. Calling Fine after the failed Run shows that
// the same interpreter and program still work. The later tests cover the native stack, deep and
// long texts, and the budget across several calls.
const char* kFine = "\n\nfunction Fine;\nbegin\n  Result := 'fine';\nend;";

// One row of the table below. Name becomes part of the test's name, so it must be unique and
// consist of letters, digits or underscores. Message is compared as a fragment, so the full
// wording of the error may be longer.
struct LimitCase {
    const char* Name;
    const char* Source;    // defines Run
    const char* Message;   // contained in the error
    int64_t Budget;        // 0: the default
    int DeadlineMs;        // 0: the default
};

// GoogleTest finds this by argument lookup and uses it to show the row in a failure; without it,
// the raw bytes of the struct would be printed.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Name; }

class Limits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(Limits, EndTheRunWithAnErrorAndTheHostGoesOn) {
    const LimitCase& c = GetParam();
    TestHost host;
    // The type is spelled with its namespace because the fixture above is also called Limits.
    script::Limits limits;
    if (c.Budget) limits.InstructionBudget = c.Budget;
    // A row without a deadline gets 2000 ms, so a limit that fails to act still leaves the run
    // bounded.
    limits.DeadlineMs = c.DeadlineMs ? c.DeadlineMs : 2000;
    // These are the 1048576 characters and 65536 elements quoted in the messages of the table, so
    // both places have to change together.
    limits.MaxStringLength = 1 << 20;
    limits.MaxArrayLength = 1 << 16;
    host.In.SetLimits(limits);
    host.In.SetSource(QString::fromUtf8(c.Source) + QString::fromUtf8(kFine));
    // Compiled on its own first, so that a mistake in a row's text is not taken for the limit it
    // is about. It also keeps compile time out of the measurement.
    ASSERT_TRUE(host.In.Compile()) << host.Record.Describe().toStdString();

    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    host.In.Call(QStringLiteral("Run"), {}, &ok);
    // A loose bound: the run must end by its limit, not by the test's time-out.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_FALSE(ok);
    // One error exactly: the limit is reported once, even where the script has its own except or
    // finally part.
    ASSERT_EQ(host.Record.Errors.size(), 1u) << host.Record.Describe().toStdString();
    EXPECT_EQ(host.Record.Errors[0].Kind, ScriptError::Phase::Run);
    EXPECT_TRUE(host.Record.Errors[0].Message.contains(QString::fromUtf8(c.Message)))
        << host.Record.Errors[0].Message.toStdString();
    EXPECT_GT(host.Record.Errors[0].Line, 0);

    // There is no Clear or new text in between. The call must begin with a fresh budget and
    // deadline, or it would fail right away after the rows that used them up.
    EXPECT_EQ(host.In.Call(QStringLiteral("Fine"), {}, &ok), rtl::Variant(QStringLiteral("fine")));
    EXPECT_TRUE(ok);
}

// The rows with try check that a script cannot catch its way past a limit: if except or finally
// could swallow the error, their loops would go on forever. Doubling 'x' gives 2^20 = 1048576
// characters after 20 rounds, so the 21st is the first to exceed the limit. HugeArray asks for
// 100000001 elements in one call. HugeReplace starts with 16 characters and grows tenfold each
// round: 160000 after four, 1600000 in the fifth, which is too long.
INSTANTIATE_TEST_SUITE_P(
    Script, Limits,
    ::testing::Values(
        LimitCase{"EndlessWhile", "function Run;\nbegin\n  while True do ;\nend;", "ran longer than 200 ms", 0, 200},
        LimitCase{"EndlessRepeat", "function Run;\nvar i;\nbegin\n  repeat\n    i := i + 1;\n  until False;\nend;",
                  "ran longer than 200 ms", 0, 200},
        LimitCase{"Budget", "function Run;\nvar i, s;\nbegin\n  for i := 1 to 1000000000 do\n    s := s + i;\nend;",
                  "took more than 100000 steps", 100000, 0},
        LimitCase{"LoopInsideTryExcept",
                  "function Run;\nbegin\n  while True do\n    try\n      while True do ;\n    except\n      Result := 1;\n    end;\nend;",
                  "ran longer than 200 ms", 0, 200},
        LimitCase{"LoopInsideTryFinally",
                  "function Run;\nbegin\n  try\n    while True do ;\n  finally\n    while True do ;\n  end;\nend;",
                  "ran longer than 200 ms", 0, 200},
        LimitCase{"Recursion", "function R(n);\nbegin\n  Result := R(n + 1);\nend;\n\nfunction Run;\nbegin\n  Result := R(0);\nend;",
                  "Stack overflow", 0, 0},
        LimitCase{"RecursionThatCatches",
                  "function R(n);\nbegin\n  try\n    Result := R(n + 1);\n  except\n    Result := R(n + 1);\n  end;\nend;\n\n"
                  "function Run;\nbegin\n  Result := R(0);\nend;",
                  "Stack overflow", 0, 0},
        LimitCase{"MutualRecursion",
                  "function A(n);\nbegin\n  Result := B(n);\nend;\n\nfunction B(n);\nbegin\n  Result := A(n);\nend;\n\n"
                  "function Run;\nbegin\n  Result := A(0);\nend;",
                  "Stack overflow", 0, 0},
        LimitCase{"DoublingText", "function Run;\nvar s;\nbegin\n  s := 'x';\n  while True do\n    s := s + s;\nend;",
                  "Text longer than 1048576 characters", 0, 0},
        LimitCase{"DoublingTextThroughCopy",
                  "function Run;\nvar s, t;\nbegin\n  s := 'x';\n  while True do\n  begin\n    t := s;\n    s := t + t + '';\n  end;\nend;",
                  "Text longer than 1048576 characters", 0, 0},
        LimitCase{"HugeArray", "function Run;\nbegin\n  Result := VarArrayCreate([0, 100000000], varVariant);\nend;",
                  "Array larger than 65536 elements", 0, 0},
        LimitCase{"HugeReplace",
                  "function Run;\nvar s, i;\nbegin\n  s := 'xxxxxxxxxxxxxxxx';\n  for i := 1 to 10 do\n"
                  "    s := StringReplace(s, 'x', 'xxxxxxxxxx', [rfReplaceAll]);\nend;",
                  "Text longer than 1048576 characters", 0, 0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.Name); });

// With a call-depth limit far above what the native stack can hold, the stack
// guard still ends runaway recursion with an error instead of a crash. The script
// runs on a thread with a small stack, so the guard is reached quickly in every build.
TEST(ScriptLimits, NativeStackGuard) {
    TestHost host;
    script::Limits limits;
    limits.MaxCallDepth = 100000000;
    // Long enough that the stack, not the clock, is what should end the recursion; the message
    // check at the end tells the two apart.
    limits.DeadlineMs = 20000;
    host.In.SetLimits(limits);
    // The addition after the inner call keeps every level waiting for its result, so no frame can
    // be given up early.
    host.In.SetSource(QStringLiteral(
        "function R(n);\nvar a, b;\nbegin\n  a := n * 2;\n  b := [a, n];\n  Result := R(n + 1) + b[0];\nend;"));
    bool ok = true;
    // pthread_create takes a plain function and one pointer. The capturing lambda is wrapped here
    // so that its address can be passed, and it must exist until the thread has been joined.
    std::function<void()> run = [&] { host.In.Call(QStringLiteral("R"), {rtl::Variant(0)}, &ok); };
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // One mebibyte of stack, set before the thread is created, since the size is fixed from then
    // on.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1024 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* f) -> void* {
                      (*static_cast<std::function<void()>*>(f))();
                      return nullptr;
                  },
                  &run),
              0);
    // The attributes are read when the thread is created, so they can go while it is still
    // running.
    pthread_attr_destroy(&attr);
    // The join must come before the checks: it makes the thread's writes to ok and Record visible
    // here and keeps the locals alive while they are in use.
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.Record.Errors.size(), 1u);
    EXPECT_TRUE(host.Record.Errors[0].Message.startsWith(QStringLiteral("Stack overflow")))
        << host.Record.Errors[0].Message.toStdString();
}

// Hostile texts cannot exhaust the native stack of the parser or compiler.
TEST(ScriptLimits, DeepNestingIsACompileError) {
    const int n = 100000;
    // Each text repeats a different construct: parentheses, minus, not, begin blocks, if chains,
    // array literals, indexing and calls. The [0] chain looks flat, but every index applies to the
    // whole expression before it, so its depth grows as well.
    const QStringList sources = {
        QStringLiteral("var a;\nbegin\n  a := ") + QString(n, QLatin1Char('(')) + QStringLiteral("1") +
            QString(n, QLatin1Char(')')) + QStringLiteral(";\nend."),
        QStringLiteral("var a;\nbegin\n  a := ") + QStringLiteral("- ").repeated(n) + QStringLiteral("1;\nend."),
        QStringLiteral("var a;\nbegin\n  a := ") + QStringLiteral("not ").repeated(n) + QStringLiteral("True;\nend."),
        QStringLiteral("begin\n") + QStringLiteral("begin ").repeated(n) + QStringLiteral("end; ").repeated(n) +
            QStringLiteral("\nend."),
        QStringLiteral("var a;\nbegin\n") + QStringLiteral("if a then ").repeated(n) + QStringLiteral("a := 1;\nend."),
        QStringLiteral("var a;\nbegin\n  a := [") + QStringLiteral("[").repeated(n) + QStringLiteral("]").repeated(n) +
            QStringLiteral("];\nend."),
        QStringLiteral("var a;\nbegin\n  a := a") + QStringLiteral("[0]").repeated(n) + QStringLiteral(";\nend."),
        QStringLiteral("var a;\nbegin\n  a := f") + QStringLiteral("(f").repeated(n) + QStringLiteral(")").repeated(n) +
            QStringLiteral(";\nend."),
    };
    // A new host for each text, so that its error count starts at zero. The texts are compiled but
    // not run.
    for (const QString& source : sources) {
        TestHost host;
        host.In.SetSource(source);
        EXPECT_FALSE(host.In.Compile());
        // Parsing has to stop at the first error instead of reporting one for each of the levels
        // it unwinds.
        ASSERT_EQ(host.Record.Errors.size(), 1u);
        EXPECT_EQ(host.Record.Errors[0].Kind, ScriptError::Phase::Compile);
        EXPECT_GE(host.Record.Errors[0].Line, 1);
    }
}

// Long flat runs are not nesting: a sum of many terms and many statements compile and run.
TEST(ScriptLimits, LongFlatTextsRun) {
    TestHost host;
    // Far more terms than a nesting limit would allow if every plus counted as a level. The sum
    // adds 1 to 0 twenty thousand times and the second function does the same with statements, so
    // both must return n.
    const int n = 20000;
    host.In.SetSource(QStringLiteral("function Sum;\nbegin\n  Result := 0") + QStringLiteral(" + 1").repeated(n) +
                      QStringLiteral(";\nend;\n\nfunction Count;\nvar i;\nbegin\n  i := 0;\n") +
                      QStringLiteral("  i := i + 1;\n").repeated(n) + QStringLiteral("  Result := i;\nend;"));
    bool ok = false;
    EXPECT_EQ(host.In.Call(QStringLiteral("Sum"), {}, &ok), rtl::Variant(n));
    EXPECT_TRUE(ok) << host.Record.Describe().toStdString();
    EXPECT_EQ(host.In.Call(QStringLiteral("Count"), {}, &ok), rtl::Variant(n));
    EXPECT_TRUE(ok) << host.Record.Describe().toStdString();
}

// The budget is per host call: a program that fits its budget may be called again and again.
TEST(ScriptLimits, BudgetIsPerHostCall) {
    TestHost host;
    script::Limits limits;
    // One run of 30000 empty rounds fits. Two runs make 60000 rounds, so a budget carried over
    // between calls would be exceeded in the second.
    limits.InstructionBudget = 50000;
    host.In.SetLimits(limits);
    host.In.SetSource(QStringLiteral("function Run;\nvar i;\nbegin\n  for i := 1 to 30000 do ;\n  Result := i;\nend;"));
    for (int call = 0; call < 5; ++call) {
        bool ok = false;
        // After the loop i holds the last value it ran with, 30000, and not one more.
        EXPECT_EQ(host.In.Call(QStringLiteral("Run"), {}, &ok), rtl::Variant(30000));
        EXPECT_TRUE(ok) << host.Record.Describe().toStdString();
    }
}

}  // namespace
