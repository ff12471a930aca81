// The host side: entry routines, constants, named objects and their rebinding,
// ownership of objects scripts create, messages, and interpreters running inside
// host calls of other interpreters.

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using rtl::Variant;
using scripttest::TestHost;
using scripttest::TestStringList;

// The tests give Pascal-style text to the interpreter of a fresh TestHost with SetSource, run
// routines by name with Call or the main block with Execute, and then look at three things: the
// returned value, the ok flag, and what Record has collected. Script failures arrive through ok
// and Record.Errors. Scripts reach the host through the name TAVO, which stands for host.Accessor,
// so a change made by a script can be read back from C++. SetSource comes before a call, and
// globals then live until the text is replaced or cleared.
TEST(ScriptHost, CalculateReceivesTextOrNull) {
    TestHost host;
    host.In.SetSource(QStringLiteral(
        "function Calculate(changedProperty);\n"
        "begin\n"
        "  if VarIsNull(changedProperty) then\n"
        "    Result := 'opened'\n"
        "  else\n"
        "    Result := 'changed ' + changedProperty;\n"
        "end;\n"));
    // HasRoutine answers straight after SetSource, with no Compile or Call by the test before it.
    // The second spelling shows that routine names are matched without regard to case.
    ASSERT_TRUE(host.In.HasRoutine(QStringLiteral("Calculate")));
    ASSERT_TRUE(host.In.HasRoutine(QStringLiteral("calculate")));
    EXPECT_FALSE(host.In.HasRoutine(QStringLiteral("IsComplete")));
    // Starts as false, so the check below passes only if Call itself reports success.
    bool ok = false;
    EXPECT_EQ(host.In.Call(QStringLiteral("Calculate"), {Variant(QStringLiteral("Area"))}, &ok),
              Variant(QStringLiteral("changed Area")));
    EXPECT_TRUE(ok);
    // A null argument reaches the script as null instead of as an empty text, so VarIsNull picks
    // the 'opened' branch.
    EXPECT_EQ(host.In.Call(QStringLiteral("Calculate"), {Variant::Null()}, &ok), Variant(QStringLiteral("opened")));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
}

TEST(ScriptHost, ProceduresAndTruthValues) {
    TestHost host;
    host.In.SetSource(QStringLiteral(
        "var calls;\n"
        "procedure HandleState;\nbegin\n  calls := calls + 1;\n  TAVO.Title := 'state ' + IntToStr(calls);\nend;\n"
        "function IsComplete;\nbegin\n  Result := calls > 1;\nend;\n"
        "function EvaluateStates;\nbegin\n  Result := 1;\nend;\n"));
    bool ok = false;
    // A procedure has no Result, so Call gives back an empty variant and ok is what tells success
    // from failure. This first call also adds 1 to a global that was never assigned, which counts
    // as 0 and leaves calls at 1.
    EXPECT_TRUE(host.In.Call(QStringLiteral("HandleState"), {}, &ok).IsEmpty());
    EXPECT_TRUE(ok);
    // calls is 1 here, and 1 > 1 is false. The next HandleState raises it to 2, which turns the
    // same question true.
    EXPECT_EQ(host.In.Call(QStringLiteral("IsComplete")), Variant(false));
    host.In.Call(QStringLiteral("HandleState"));
    // Globals keep their values between calls of the same program.
    EXPECT_EQ(host.In.Call(QStringLiteral("IsComplete")), Variant(true));
    EXPECT_EQ(host.Accessor.Title, QStringLiteral("state 2"));
    // The function returns the integer 1, not a boolean. The host reads it with AsBoolean, so
    // scripts may answer yes or no with numbers.
    EXPECT_TRUE(host.In.Call(QStringLiteral("EvaluateStates")).AsBoolean());
    // A new text starts with fresh globals.
    host.In.SetSource(QStringLiteral("var calls;\nfunction Get;\nbegin\n  Result := VarIsEmpty(calls);\nend;"));
    // Had the old value 2 of calls survived the new text, VarIsEmpty would give false.
    EXPECT_EQ(host.In.Call(QStringLiteral("Get")), Variant(true));
}

TEST(ScriptHost, ConstantsAsScriptsReadThem) {
    TestHost host;
    // The colour does not fit a positive 32-bit int, so it is cast to int32_t with its bits kept:
    // 0xFFCC0000 is 4291559424, and less 4294967296 that is -3407872, the value the script must
    // read.
    host.In.AddConstant(QStringLiteral("KelvaneDangerRed"), Variant(static_cast<int>(static_cast<int32_t>(0xFFCC0000u))));
    host.In.AddConstant(QStringLiteral("KelvaneBrandGreen"), Variant(static_cast<int>(static_cast<int32_t>(0xFF009900u))));
    host.In.AddConstant(QStringLiteral("CPDFAnnotationDate"), Variant(QStringLiteral("date")));
    host.In.SetSource(QStringLiteral(
        "function Red;\nbegin\n  Result := KelvaneDangerRed;\nend;\n"
        "function Green;\nbegin\n  Result := kelvanebrandgreen;\nend;\n"
        "function Kind;\nbegin\n  Result := CPDFAnnotationDate;\nend;\n"
        "function Shadowed;\nconst KelvaneDangerRed = 1;\nbegin\n  Result := KelvaneDangerRed;\nend;\n"));
    EXPECT_EQ(host.In.Call(QStringLiteral("Red")), Variant(-3407872));
    // The script spells this constant in lower case, so the lookup must ignore case for constants
    // as it does for routines.
    EXPECT_EQ(host.In.Call(QStringLiteral("Green")), Variant(-16738048));
    EXPECT_EQ(host.In.Call(QStringLiteral("Kind")), Variant(QStringLiteral("date")));
    // A const declared inside a routine wins over a host constant of the same name.
    EXPECT_EQ(host.In.Call(QStringLiteral("Shadowed")), Variant(1));
    EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
}

// Clear drops the program and keeps the registrations; adding an object again
// rebinds its name, also for a program already compiled.
TEST(ScriptHost, ClearKeepsRegistrationsAndObjectsCanBeRebound) {
    TestHost host;
    scripttest::TestAccessor first, second;
    first.Title = QStringLiteral("first");
    second.Title = QStringLiteral("second");
    host.In.AddObject(QStringLiteral("State"), &first);
    host.In.SetSource(QStringLiteral("function Title;\nbegin\n  Result := State.Title;\nend;"));
    EXPECT_EQ(host.In.Call(QStringLiteral("Title")), Variant(QStringLiteral("first")));
    // The call above has already compiled and run the program. Rebinding must reach it without
    // another SetSource, so compiled code may not hold on to the address of the first object.
    host.In.AddObject(QStringLiteral("State"), &second);
    EXPECT_EQ(host.In.Call(QStringLiteral("Title")), Variant(QStringLiteral("second")));

    host.In.Clear();
    // After Clear both the text and the routines found in it are gone, while the next script still
    // uses State and TAVO without registering them again.
    EXPECT_TRUE(host.In.Source().isEmpty());
    EXPECT_FALSE(host.In.HasRoutine(QStringLiteral("Title")));
    host.In.SetSource(QStringLiteral("function Both;\nbegin\n  Result := State.Title + IntToStr(TAVO.Version);\nend;"));
    // 'second' comes from the latest binding of State, and 42 is the Version of the test accessor,
    // so both registrations outlived Clear.
    EXPECT_EQ(host.In.Call(QStringLiteral("Both")), Variant(QStringLiteral("second42")));
    EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
}

// Objects made by constructor calls belong to the script: Free deletes them, and
// those still alive go with Clear. Objects of the host are never deleted by a script.
TEST(ScriptHost, OwnershipOfObjects) {
    // Live counts the string lists that exist at the moment. The checks below compare it with
    // absolute numbers, so the test stops at once if it does not start from zero.
    ASSERT_EQ(TestStringList::Live, 0);
    {
        // The host lives in an inner block so that its destruction can be observed by the last
        // check of the test.
        TestHost host;
        host.In.SetSource(QStringLiteral(
            "var kept;\n"
            "function MakeAndFree;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Add('x');\n"
            "  Result := l.Count;\n  l.Free;\nend;\n"
            "function Keep;\nbegin\n  kept := TKelvaneStringList.CreateList;\n  kept.Add('a');\n  Result := kept.Count;\nend;\n"
            "function UseKept;\nbegin\n  kept.Add('b');\n  Result := kept.Text;\nend;\n"
            "function FreeHostObjects;\nbegin\n  TAVO.items[0].Free;\n  TAVO.Free;\n  Result := TAVO.items[0].Name;\nend;\n"
            "function FreeTwice;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Free;\n  l.Free;\nend;\n"));
        // The list had one entry when Count was read, and Free then deleted it at once, so Live is
        // back at 0 without Clear.
        EXPECT_EQ(host.In.Call(QStringLiteral("MakeAndFree")), Variant(1));
        EXPECT_EQ(TestStringList::Live, 0);
        EXPECT_EQ(host.In.Call(QStringLiteral("Keep")), Variant(1));
        // The global kept still refers to the list after the call has ended, so the object must
        // outlive the call that made it.
        EXPECT_EQ(TestStringList::Live, 1);
        // The list still holds 'a' from the earlier call. Text joins the entries with CR LF and
        // adds none after the last one.
        EXPECT_EQ(host.In.Call(QStringLiteral("UseKept")), Variant(QStringLiteral("a\r\nb")));
        // The script calls Free on the first item and on TAVO, then reads the item's name through
        // both. Getting the name back shows that neither call removed anything.
        EXPECT_EQ(host.In.Call(QStringLiteral("FreeHostObjects")), Variant(QStringLiteral("Electric")));
        bool ok = false;
        // The variable l still names the deleted list at the second Free, which must pass without
        // an error and without deleting again.
        host.In.Call(QStringLiteral("FreeTwice"), {}, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
        // Live is still 1 from kept at this point, so this is the case where Clear has something
        // to delete.
        host.In.Clear();
        EXPECT_EQ(TestStringList::Live, 0);

        host.In.SetSource(QStringLiteral("function Leak;\nbegin\n  Result := TKelvaneStringList.CreateList;\nend;"));
        // Handing the object to the host as a result does not end its life with the call: it is
        // still counted. There is no Clear this time, so the end of the block has to remove it
        // together with the host.
        const Variant leaked = host.In.Call(QStringLiteral("Leak"));
        EXPECT_TRUE(leaked.IsObject());
        EXPECT_EQ(TestStringList::Live, 1);
    }
    EXPECT_EQ(TestStringList::Live, 0);
}

TEST(ScriptHost, HostMethodErrorEndsTheRunAtTheCallingPosition) {
    TestHost host;
    host.In.SetSource(QStringLiteral(
        "var log;\n"
        "function Run;\nbegin\n  log := 'before';\n  TAVO.SetProperty('Area', 'x');\n  TAVO.Fail('Version is not a number');\n"
        "  log := 'after';\nend;\n"
        "function ReadLog;\nbegin\n  Result := log;\nend;\n"
        "function Caught;\nbegin\n  try\n    TAVO.Fail('inside try');\n  except\n    Result := 'handled';\n  end;\nend;\n"));
    // Starts as true, so the failing call has to set it to false.
    bool ok = true;
    host.In.Call(QStringLiteral("Run"), {}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.Record.Errors.size(), 1u);
    EXPECT_EQ(host.Record.Errors[0].Message, QStringLiteral("Version is not a number"));
    EXPECT_EQ(host.Record.Errors[0].Line, 6);
    EXPECT_EQ(host.Record.Errors[0].Column, 8);
    // A failed run does not reset globals and does not block later calls. log holds 'before'
    // because the assignment after Fail was not reached.
    EXPECT_EQ(host.In.Call(QStringLiteral("ReadLog")), Variant(QStringLiteral("before")));
    // What the script did to the host before the error stays done; nothing is rolled back.
    EXPECT_EQ(host.Accessor.Values.value(QStringLiteral("Area")), Variant(QStringLiteral("x")));
    EXPECT_EQ(host.In.Call(QStringLiteral("Caught")), Variant(QStringLiteral("handled")));
    // An error the script handles itself is not reported to the host, so the count remains at the
    // one from Run.
    EXPECT_EQ(host.Record.Errors.size(), 1u);
}

TEST(ScriptHost, ShowMessageGoesToTheMessageHandler) {
    TestHost host;
    host.In.SetSource(QStringLiteral("begin\n  ShowMessage('Step done');\n  ShowMessage(IntToStr(3) + ' left');\nend."));
    // The text has a main block closed by 'end.', which Execute runs; Call is for named routines.
    EXPECT_TRUE(host.In.Execute());
    EXPECT_EQ(host.Record.Messages, QStringList({QStringLiteral("Step done"), QStringLiteral("3 left")}));

    script::Interpreter silent;  // no handler: the message goes nowhere, the script goes on
    silent.SetSource(QStringLiteral("var done;\nbegin\n  ShowMessage('x');\n  done := 1;\nend."));
    EXPECT_TRUE(silent.Execute());
}

// A host call runs a script in a new interpreter, which calls the host again,
// eight levels deep; each level keeps its own variables while the inner ones run.
TEST(ScriptHost, InterpretersNestInsideHostCalls) {
    // After the nested call returns, each level compares its local mine and its global level with
    // its own depth. If an inner interpreter had touched either, the raise would end that level
    // with ok false.
    const QString source = QStringLiteral(
        "var level;\n"
        "function Chain(depth);\n"
        "var mine;\n"
        "begin\n"
        "  level := depth;\n"
        "  mine := 'level' + IntToStr(depth);\n"
        "  if depth < 8 then\n"
        "    Result := TAVO.Nested(depth + 1)\n"
        "  else\n"
        "    Result := '';\n"
        "  if (mine <> 'level' + IntToStr(depth)) or (level <> depth) then\n"
        "    raise Exception.Create('state of level ' + IntToStr(depth) + ' changed');\n"
        "  Result := mine + ' ' + Result;\n"
        "end;\n");
    // Inner hosts are kept until the test ends. The vector may move its elements while outer
    // levels are still running, but the unique_ptr keeps each TestHost at its address, so the
    // reference inner stays valid.
    std::vector<std::unique_ptr<TestHost>> hosts;
    int deepest = 0;
    // The function captures itself by reference to pass itself on to every inner host, so it has
    // to be a named std::function that outlives the calls.
    std::function<Variant(int)> nest = [&](int depth) -> Variant {
        deepest = std::max(deepest, depth);
        hosts.push_back(std::make_unique<TestHost>());
        TestHost& inner = *hosts.back();
        inner.Accessor.OnNested = nest;
        inner.In.SetSource(source);
        bool ok = false;
        const Variant r = inner.In.Call(QStringLiteral("Chain"), {Variant(depth)}, &ok);
        EXPECT_TRUE(ok) << inner.Record.Describe().toStdString();
        return r;
    };
    TestHost outer;
    outer.Accessor.OnNested = nest;
    outer.In.SetSource(source);
    bool ok = false;
    // The outer host is level 1, so nest runs for depths 2 to 8 and creates seven more hosts.
    const Variant r = outer.In.Call(QStringLiteral("Chain"), {Variant(1)}, &ok);
    EXPECT_TRUE(ok) << outer.Record.Describe().toStdString();
    EXPECT_EQ(deepest, 8);
    // Level 8 starts from an empty Result and returns 'level8 '. Each outer level puts its own
    // name and a space in front, which is why the text ends with a space.
    EXPECT_EQ(r, Variant(QStringLiteral("level1 level2 level3 level4 level5 level6 level7 level8 ")));
}

// A host method may call back into the interpreter that is running it; the program
// cannot be replaced or cleared under the running script.
TEST(ScriptHost, ReentrantCallIntoTheSameInterpreter) {
    TestHost host;
    host.Accessor.OnNested = [&](int depth) -> Variant {
        // Both calls come while Run is active and are refused. The program therefore still
        // contains Twice, which the next line calls.
        host.In.Clear();
        host.In.SetSource(QStringLiteral("begin end."));
        return host.In.Call(QStringLiteral("Twice"), {Variant(depth)});
    };
    host.In.SetSource(QStringLiteral(
        "var calls;\n"
        "function Twice(n);\nbegin\n  calls := calls + 1;\n  Result := n * 2;\nend;\n"
        "function Run;\nvar before;\nbegin\n  before := 'kept';\n  Result := before + IntToStr(TAVO.Nested(21)) + IntToStr(calls);\nend;\n"));
    bool ok = false;
    // The text is 'kept', then 21 * 2 = 42, then calls = 1. The last digit shows that the inner
    // call worked on the same globals, and 'kept' shows that the locals of Run were left alone.
    EXPECT_EQ(host.In.Call(QStringLiteral("Run"), {}, &ok), Variant(QStringLiteral("kept421")));
    EXPECT_TRUE(ok);
    // The two refusals are recorded in the order they happened, yet ok is true: they do not fail
    // the script that is running.
    ASSERT_EQ(host.Record.Errors.size(), 2u);
    EXPECT_EQ(host.Record.Errors[0].Message, QStringLiteral("The script cannot be cleared while it runs"));
    EXPECT_EQ(host.Record.Errors[1].Message, QStringLiteral("The script cannot be replaced while it runs"));
}

// Members of objects whose class is only known at run time are checked at run
// time; members of named objects already when compiling.
TEST(ScriptHost, MemberChecksOfNamedAndOtherObjects) {
    TestHost host;
    // TAVO is a registered name, so its class is known and the unknown member Versoin is found
    // without running anything.
    host.In.SetSource(QStringLiteral("function Run;\nbegin\n  Result := TAVO.Versoin;\nend;"));
    EXPECT_FALSE(host.In.Compile());
    ASSERT_EQ(host.Record.Errors.size(), 1u);
    EXPECT_EQ(host.Record.Errors[0].Kind, script::ScriptError::Phase::Compile);

    // Record keeps collecting across scripts, so it is emptied to let the next count start at
    // zero.
    host.Record.Errors.clear();
    host.In.SetSource(QStringLiteral("function Run;\nvar u;\nbegin\n  u := TAVO.items[0];\n  Result := u.Nmae;\nend;"));
    EXPECT_TRUE(host.In.Compile());
    bool ok = true;
    host.In.Call(QStringLiteral("Run"), {}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(host.Record.Errors.size(), 1u);
    EXPECT_EQ(host.Record.Errors[0].Message, QStringLiteral("Class 'TTestItem' has no member 'Nmae'"));
    EXPECT_EQ(host.Record.Errors[0].Line, 5);
}

// One call site meeting objects of different classes resolves the member for each.
TEST(ScriptHost, CallSiteSeesObjectsOfDifferentClasses) {
    TestHost host;
    host.In.SetSource(QStringLiteral(
        "function CountOf(o);\nbegin\n  Result := o.Count;\nend;\n"
        "function Run;\nvar l;\nbegin\n  l := TKelvaneStringList.CreateList;\n  l.Add('x');\n"
        "  Result := IntToStr(CountOf(l)) + IntToStr(CountOf(TAVO.items)) + IntToStr(CountOf(l));\nend;"));
    // The list has one entry and items has three, so the text is 1, 3, 1. Going back to the first
    // class at the end would reveal a member lookup kept from the previous object.
    EXPECT_EQ(host.In.Call(QStringLiteral("Run")), Variant(QStringLiteral("131")));
    EXPECT_TRUE(host.Record.Errors.empty()) << host.Record.Describe().toStdString();
}

}  // namespace
