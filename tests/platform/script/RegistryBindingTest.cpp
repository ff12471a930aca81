// Classes exposed to scripts through the reflection registry: created, called, read
// and written from scripts with argument conversion, errors with their positions,
// and ownership of the objects scripts meet.

#include "ScriptTestSupport.h"

#include "platform/script/RegistryBinding.h"

#include "tests_platform_script/ScriptRegistryTest.h"
#include "tests_platform_script/ScriptRegistryTestRegistration.h"

#include <gtest/gtest.h>

namespace {

using rtl::Variant;
using script::ScriptError;

// Gives each test a fresh interpreter that knows two host objects, under the global names Gadget
// and Shelf, and a recorder for the errors it reports. Parameterised suites below derive from it,
// so they share the same setup and the helpers that turn an expression into a script.
class RegistryBinding : public ::testing::Test {
protected:
    // Runs before every test. The types are registered first because AddRegisteredObject looks up
    // the class of the object in the registry. The assertions are fatal, and gtest skips the test
    // body when SetUp fails that way, so no test runs with an unbound name.
    void SetUp() override {
        RegisterScriptRegistryTestTypes();
        Record.Attach(In);
        Gadget.SetName(QStringLiteral("main"));
        ASSERT_TRUE(script::AddRegisteredObject(In, QStringLiteral("Gadget"), &Gadget));
        ASSERT_TRUE(script::AddRegisteredObject(In, QStringLiteral("Shelf"), &Shelf));
    }

    // The line that `Eval` runs (line 3 of its script).
    static QString EvalLine(const QString& expression) { return QStringLiteral("  Result := %1;").arg(expression); }

    Variant Eval(const QString& expression, bool* ok = nullptr) {
        In.SetSource(QStringLiteral("function Run;\nbegin\n%1\nend;").arg(EvalLine(expression)));
        return In.Call(QStringLiteral("Run"), {}, ok);
    }

    // The source must define a function named Run without parameters. A failure shows in `ok` and
    // in Record.
    Variant Run(const QString& source, bool* ok = nullptr) {
        In.SetSource(source);
        return In.Call(QStringLiteral("Run"), {}, ok);
    }

    // Host objects outlive the interpreter.
    TTestGadget Gadget;
    TTestShelf Shelf;
    // Must stay declared after Gadget and Shelf: members are destroyed in reverse order, so the
    // interpreter goes first and its pointers to both objects stay valid for its whole life.
    script::Interpreter In;
    scripttest::Recorder Record;
};

// ---- arguments and results ----------------------------------------------------------

struct ConversionCase {
    // Script text placed after `Result := `, so it must be a single expression on one line.
    const char* Expression;
    // Compared with the Variant the script returns.
    Variant Expected;
};

// gtest finds this by argument-dependent lookup and names the case by its expression in failure
// output. Without it the struct would be printed as raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.Expression; }

// WithParamInterface adds the parameter to the existing fixture, so TEST_F and TEST_P tests can
// share RegistryBinding.
class RegistryArguments : public RegistryBinding, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(RegistryArguments, ConvertToTheParameterTypes) {
    const ConversionCase& c = GetParam();
    // Starts false, so the check below passes only if the call really reports success.
    bool ok = false;
    const Variant result = Eval(QString::fromUtf8(c.Expression), &ok);
    EXPECT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(result, c.Expected) << c.Expression << " gave " << rtl::VarToStr(result).toStdString();
}

// Each row passes a script value through the conversion to the C++ parameter and back. True counts
// as -1, so Twice gives -2. 2.5 rounds to 2, so Twice gives 4. For Unsigned, -3407872 becomes
// 4294967296 - 3407872 = 4291559424, which is $FFCC0000; the result is expected as a 64-bit value
// because it does not fit a signed 32-bit integer. The array literal starts at index 0, so three
// elements have the high bound 2.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryArguments,
    ::testing::Values(
        // 32-bit integers
        ConversionCase{"Gadget.Twice(21)", Variant(42)},
        ConversionCase{"Gadget.Twice('21')", Variant(42)},
        ConversionCase{"Gadget.Twice(2.5)", Variant(4)},  // rounds half to even
        ConversionCase{"Gadget.Twice(True)", Variant(-2)},
        // doubles, Booleans, texts
        ConversionCase{"Gadget.Half(3)", Variant(1.5)},
        ConversionCase{"Gadget.Half('0.5')", Variant(0.25)},
        ConversionCase{"Gadget.Negate(0)", Variant(true)},
        ConversionCase{"Gadget.Negate('false')", Variant(true)},
        ConversionCase{"Gadget.Upper('abc')", Variant(QStringLiteral("ABC"))},
        ConversionCase{"Gadget.Upper(12)", Variant(QStringLiteral("12"))},
        ConversionCase{"Gadget.Upper(Null)", Variant(QStringLiteral(""))},
        ConversionCase{"Gadget.Initial('x')", Variant(QStringLiteral("x"))},
        ConversionCase{"Gadget.Initial('')", Variant(QStringLiteral("none"))},
        // unsigned 32-bit: signed colour values pass as their two's complement
        ConversionCase{"Gadget.Unsigned(-3407872)", Variant(int64_t(0xFFCC0000u))},
        ConversionCase{"Gadget.Unsigned($FFCC0000)", Variant(int64_t(0xFFCC0000u))},
        ConversionCase{"Gadget.Unsigned(7)", Variant(int64_t(7))},
        // Variant parameters take any script value as it is
        ConversionCase{"Gadget.Echo(Null)", Variant::Null()},
        ConversionCase{"Gadget.Echo('x')", Variant(QStringLiteral("x"))},
        ConversionCase{"Gadget.Echo(2.5)", Variant(2.5)},
        ConversionCase{"VarArrayHighBound(Gadget.Echo([1, 'two', 3]), 1)", Variant(2)},
        // object references
        ConversionCase{"Gadget.NameOf(Gadget)", Variant(QStringLiteral("main"))},
        ConversionCase{"Gadget.NameOf(nil)", Variant(QStringLiteral("none"))},
        ConversionCase{"Gadget.NameOf(TTestGadget.Shared)", Variant(QStringLiteral("shared"))},
        // overloads by argument count, class methods on the class and on an object
        ConversionCase{"Gadget.Add(1, 2)", Variant(3)},
        ConversionCase{"Gadget.Add(1, 2, 3)", Variant(6)},
        ConversionCase{"TTestGadget.Join('a', 'b')", Variant(QStringLiteral("ab"))},
        ConversionCase{"Gadget.Join('c', 'd')", Variant(QStringLiteral("cd"))}));

// ---- errors -----------------------------------------------------------------------

struct BindingErrorCase {
    // Used for the script and again for working out the expected column.
    const char* Expression;
    const char* Member;   // the error is reported at this name
    const char* Message;  // contained in the reported message
};

void PrintTo(const BindingErrorCase& c, std::ostream* os) { *os << c.Expression; }

// Holds the check shared by run-time and compile-time errors. The two derived classes exist
// because gtest ties a value table to a suite name, and each phase needs its own table.
class RegistryErrors : public RegistryBinding, public ::testing::WithParamInterface<BindingErrorCase> {
protected:
    void ExpectError(ScriptError::Phase phase) {
        const BindingErrorCase& c = GetParam();
        // Fatal, because front() below needs an element. It leaves only this helper, not the
        // calling test.
        ASSERT_EQ(Record.Errors.size(), 1u) << Record.Describe().toStdString();
        const ScriptError& e = Record.Errors.front();
        EXPECT_EQ(e.Kind, phase);
        EXPECT_TRUE(e.Message.contains(QString::fromUtf8(c.Message))) << e.Message.toStdString();
        EXPECT_EQ(e.Line, 3);
        // Columns count from 1 and indexOf from 0, hence the + 1. For `Gadget.Twice('abc')` the
        // prefix `  Result := ` takes 12 characters and `Gadget.` 7 more, so Twice is at index 19
        // and column 20. indexOf finds the first match, so Member must not appear earlier in the
        // line than the place meant.
        EXPECT_EQ(e.Column, EvalLine(QString::fromUtf8(c.Expression)).indexOf(QString::fromUtf8(c.Member)) + 1)
            << e.Message.toStdString();
    }
};

// Separate suite name for the errors that appear only when the script runs.
class RegistryRunErrors : public RegistryErrors {};

TEST_P(RegistryRunErrors, EndTheRunWithThePosition) {
    // Starts true, so the failed call has to clear it.
    bool ok = true;
    const Variant result = Eval(QString::fromUtf8(GetParam().Expression), &ok);
    EXPECT_FALSE(ok);
    // A failed call returns an empty Variant, which is distinct from Null.
    EXPECT_TRUE(result.IsEmpty());
    ExpectError(ScriptError::Phase::Run);
    // The interpreter and the host object stay usable.
    Record.Errors.clear();
    // Eval sets a new source on the same interpreter, so this shows that an error leaves neither a
    // stopped state nor a damaged binding behind.
    EXPECT_EQ(Eval(QStringLiteral("Gadget.Twice(4)")), Variant(8));
    EXPECT_TRUE(Record.Errors.empty()) << Record.Describe().toStdString();
}

// The rows mix errors from argument conversion with exceptions thrown inside the C++ methods, such
// as Fail and the shelf's GetItem; both must arrive as script errors at the member. 5000000000 is
// above 4294967295, the largest unsigned 32-bit value. `Shelf[9]` names no member, so its position
// is the bracket, while an index error in Points is reported at the name Points.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryRunErrors,
    ::testing::Values(
        BindingErrorCase{"Gadget.Twice('abc')", "Twice", "Integer"},
        BindingErrorCase{"Gadget.Twice(Null)", "Twice", "Null"},
        BindingErrorCase{"Gadget.Half([1, 2])", "Half", "Double"},
        BindingErrorCase{"Gadget.Negate('maybe')", "Negate", "Boolean"},
        BindingErrorCase{"Gadget.Initial('xy')", "Initial", "A single character expected but a text of length 2 found"},
        BindingErrorCase{"Gadget.Unsigned(5000000000)", "Unsigned", "Value 5000000000 is out of the range of Cardinal"},
        BindingErrorCase{"Gadget.NameOf(3)", "NameOf", "Object of class TTestGadget expected but Integer found"},
        BindingErrorCase{"Gadget.NameOf(Gadget.Points)", "NameOf",
                  "Object of class TTestGadget expected but TObjectList<ScriptRegistryTest.TTestPoint> found"},
        BindingErrorCase{"Gadget.Points[5].X", "Points", "List index out of bounds (5)"},
        BindingErrorCase{"Gadget.Fail('Version is not a number')", "Fail", "Version is not a number"},
        BindingErrorCase{"Shelf[9]", "[", "Shelf index 9"}));

// Separate suite name for the errors that are found without running anything.
class RegistryCompileErrors : public RegistryErrors {};

TEST_P(RegistryCompileErrors, ReportedWithThePosition) {
    In.SetSource(QStringLiteral("function Run;\nbegin\n%1\nend;").arg(EvalLine(QString::fromUtf8(GetParam().Expression))));
    EXPECT_FALSE(In.Compile());
    ExpectError(ScriptError::Phase::Compile);
}

// These checks are possible before a run because Gadget and TTestGadget are names whose class is
// known to the compiler. Add has overloads for two and three arguments, so one argument is too few
// and four are too many. Twice needs an object, so calling it on the class itself is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryCompileErrors,
    ::testing::Values(BindingErrorCase{"Gadget.Twice()", "Twice", "Not enough actual parameters for 'Twice'"},
                      BindingErrorCase{"Gadget.Twice(1, 2)", "Twice", "Too many actual parameters for 'Twice'"},
                      BindingErrorCase{"Gadget.Add(1)", "Add", "Not enough actual parameters for 'Add'"},
                      BindingErrorCase{"Gadget.Add(1, 2, 3, 4)", "Add", "Too many actual parameters for 'Add'"},
                      BindingErrorCase{"Gadget.Nope", "Nope", "Class 'TTestGadget' has no member 'Nope'"},
                      BindingErrorCase{"Gadget.Name(1)", "Name", "'Name' is a property"},
                      BindingErrorCase{"TTestGadget.Twice(1)", "Twice", "'Twice' needs an object of class 'TTestGadget'"},
                      BindingErrorCase{"TTestGadget.Join('a')", "Join", "Not enough actual parameters for 'Join'"},
                      BindingErrorCase{"TTestGadget.Create(1)", "Create", "Too many actual parameters for 'Create'"}));

// Objects held in variables are only known at run time: the same checks happen then.
TEST_F(RegistryBinding, ArgumentCountsOfObjectsInVariablesAreCheckedAtRunTime) {
    bool ok = true;
    // The assignment to `g` hides the class from the compiler, so the call with two arguments
    // compiles and fails only when it is reached.
    Run(QStringLiteral("function Run;\nvar g;\nbegin\n  g := Gadget;\n  Result := g.Twice(1, 2);\nend;"), &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(Record.Errors.size(), 1u);
    EXPECT_EQ(Record.Errors[0].Kind, ScriptError::Phase::Run);
    EXPECT_EQ(Record.Errors[0].Message, QStringLiteral("Too many actual parameters for 'Twice'"));
    EXPECT_EQ(Record.Errors[0].Line, 5);
    EXPECT_EQ(Record.Errors[0].Column, 15);
}

// ---- properties and fields ----------------------------------------------------------

TEST_F(RegistryBinding, PropertiesWrittenAndReadWithTheirTypes) {
    // Set from C++, because scripts may read Partner but not assign it.
    TTestGadget partner;
    partner.SetName(QStringLiteral("partner"));
    Gadget.SetPartner(&partner);
    bool ok = false;
    // Most values are given in another type than the property has: the text '7' for an integer, 2
    // for a double, 1 for a Boolean and a negative number for an unsigned colour. The script then
    // reads everything back into one array, so both directions are checked in a single run.
    const Variant read = Run(QStringLiteral(
        "function Run;\nvar g;\nbegin\n"
        "  g := Gadget;\n"
        "  g.Name := 'renamed';\n"
        "  g.Count := '7';\n"
        "  g.Price := 2;\n"
        "  g.Enabled := 1;\n"
        "  g.Color := -3407872;\n"
        "  g.Shade := 2;\n"
        "  g.Note := Null;\n"
        "  g.Size := 5;\n"
        "  g.Anything := [1, 'two'];\n"
        "  Result := [g.Name, g.Count, g.Price, g.Enabled, g.Color, g.Shade, g.Note, g.Size, g.Anything[1],\n"
        "             g.Total, g.Partner.Name, VarIsNull(g.Partner.Note)];\n"
        "end;"), &ok);
    ASSERT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(Gadget.Name(), QStringLiteral("renamed"));
    EXPECT_EQ(Gadget.Count(), 7);
    EXPECT_EQ(Gadget.Price(), 2.0);
    EXPECT_TRUE(Gadget.Enabled());
    // The unsigned property holds the two's complement of the negative number, $FFCC0000.
    EXPECT_EQ(Gadget.Color(), 0xFFCC0000u);
    EXPECT_EQ(Gadget.Shade(), TTestShade::Dark);
    // Writing Null to an optional property clears it, while writing 5 to Size gives it a value.
    EXPECT_FALSE(Gadget.Note().HasValue());
    EXPECT_EQ(Gadget.Size().Value(), 5);
    // Values come back in the property's own type, not in the type written: Count is 7 rather than
    // '7', and the enumeration reads as its number. Total was never set and is 0, and the
    // partner's Note has no value, so it reads as Null.
    const QVector<Variant> expected{Variant(QStringLiteral("renamed")), Variant(7), Variant(2.0), Variant(true),
                                    Variant(int64_t(0xFFCC0000u)), Variant(2), Variant::Null(), Variant(5),
                                    Variant(QStringLiteral("two")), Variant(0.0), Variant(QStringLiteral("partner")),
                                    Variant(true)};
    // Fatal, so the loop below never indexes past the end of a shorter result.
    ASSERT_EQ(read.ArrayLength(), expected.size());
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(read[i], expected[i]) << "element " << i;
    EXPECT_TRUE(Record.Errors.empty()) << Record.Describe().toStdString();
    // `partner` is a local of this test and Gadget outlives it, so the pointer is taken back
    // before it dangles.
    Gadget.SetPartner(nullptr);
}

TEST_F(RegistryBinding, WritesThatTheMemberCannotTakeFail) {
    struct Case {
        const char* Statement;
        const char* Message;
    };
    // Each statement must fail with one error whose text contains the message. The nested array
    // shows that the search for objects goes into inner arrays too. The phase is not compared
    // here, only the text and the line.
    const Case cases[] = {
        {"Gadget.Total := 3", "Property 'Total' is read-only"},
        {"Gadget.Points := nil", "Property 'Points' is read-only"},
        {"Gadget.Shade := 3", "Value 3 is out of the range of TTestShade"},
        {"Gadget.Shade := -1", "Value -1 is out of the range of TTestShade"},
        // Host objects keep no references to objects from scripts.
        {"Gadget.Partner := Gadget", "Property 'Partner' is read-only"},
        {"Gadget.Partner := nil", "Property 'Partner' is read-only"},
        {"Gadget.Anything := TTestGadget.Create", "'Anything' cannot hold an object"},
        {"Gadget.Anything := [1, [2, Gadget]]", "'Anything' cannot hold an object"},
        {"Gadget.Points.Add(TTestPoint.Create)", "has no member 'Add'"},
        {"Gadget.Points.Delete(0)", "has no member 'Delete'"},
        {"Gadget.Points.Clear", "has no member 'Clear'"},
        {"Gadget.Count := 'many'", "Integer"},
        {"Gadget.Points[0] := nil", "Property 'Items' is read-only"},
    };
    // Gives the list one element, so `Points[0]` is a valid index and the write to it fails for
    // being read-only. It also lets the count below show that Add, Delete and Clear changed
    // nothing.
    Gadget.AddPoint(1, 1);
    for (const Case& c : cases) {
        // Errors pile up in the recorder, so it is emptied for the count of one to apply to this
        // statement alone.
        Record.Errors.clear();
        bool ok = true;
        Run(QStringLiteral("function Run;\nbegin\n  %1;\nend;").arg(QString::fromUtf8(c.Statement)), &ok);
        EXPECT_FALSE(ok) << c.Statement;
        ASSERT_EQ(Record.Errors.size(), 1u) << c.Statement;
        EXPECT_TRUE(Record.Errors[0].Message.contains(QString::fromUtf8(c.Message)))
            << c.Statement << ": " << Record.Errors[0].Message.toStdString();
        EXPECT_EQ(Record.Errors[0].Line, 3) << c.Statement;
    }
    // A refused write must leave the old value, so after all the cases the gadget still has its
    // initial state and its single point.
    EXPECT_EQ(Gadget.Shade(), TTestShade::Light);
    EXPECT_EQ(Gadget.Count(), 0);
    EXPECT_EQ(Gadget.Points()->Count(), 1);
    EXPECT_TRUE(Gadget.Anything().IsEmpty());
    EXPECT_EQ(Gadget.Partner(), nullptr);
}

// Lists of values have no objects to own: scripts fill and empty them.
TEST_F(RegistryBinding, ListsOfValuesAreFilledByScripts) {
    bool ok = false;
    // Adding 'a', 2 and 'c' and deleting index 0 leaves '2' and 'c'. The result joins the count 2,
    // element 0 '2', element 1 'c' and the index 1 of 'c', giving `22c1`.
    const Variant result = Run(QStringLiteral(
        "function Run;\nbegin\n  Gadget.Tags.Add('a');\n  Gadget.Tags.Add(2);\n  Gadget.Tags.Add('c');\n"
        "  Gadget.Tags.Delete(0);\n  Result := IntToStr(Gadget.Tags.Count) + Gadget.Tags[0] + Gadget.Tags.Items[1] +\n"
        "    IntToStr(Gadget.Tags.IndexOf('c'));\nend;"), &ok);
    ASSERT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(result, Variant(QStringLiteral("22c1")));
    // The number 2 was converted to the list's element type when it was added, so it is stored as
    // text.
    EXPECT_EQ(Gadget.Tags()->Items(), (std::vector<QString>{QStringLiteral("2"), QStringLiteral("c")}));
    Run(QStringLiteral("function Run;\nbegin\n  Gadget.Tags.Clear;\nend;"), &ok);
    EXPECT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(Gadget.Tags()->Count(), 0);
}

// Public fields of a record, reached through an object's list: indexed, counted,
// read and written; a record the script creates is its own.
TEST_F(RegistryBinding, FieldsOfListElements) {
    bool ok = false;
    // Total starts at 100 from `q`. Point 0 adds 1 + 4.5 and point 1 adds 12 + 0.5, which gives
    // 118. The label set through `p` appears in the list because AddPoint returns the very object
    // it stored, whereas `q` was never added, so freeing it leaves the count at 2.
    const Variant result = Run(QStringLiteral(
        "function Run;\nvar p, q, i, total;\nbegin\n"
        "  p := Gadget.AddPoint(1, 2.5);\n"
        "  p.Label := 'first';\n"
        "  Gadget.AddPoint(2, 0.5).Label := 'second';\n"
        "  Gadget.Points[1].X := Gadget.Points[1].X + 10;\n"
        "  Gadget.Points.Items[0].Y := '4.5';\n"
        "  q := TTestPoint.Create;\n"
        "  q.X := 100;\n"
        "  total := q.X;\n"
        "  q.Free;\n"
        "  for i := 0 to Gadget.Points.Count - 1 do\n"
        "    total := total + Gadget.Points[i].X + Gadget.Points.GetItem(i).Y;\n"
        "  Result := IntToStr(Gadget.Points.Count) + ' ' + FloatToStr(total) + ' ' + Gadget.Points[1].Label;\n"
        "end;"), &ok);
    ASSERT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(result, Variant(QStringLiteral("2 118 second")));
    // Fatal, because the lines below read elements 0 and 1.
    ASSERT_EQ(Gadget.Points()->Count(), 2);
    EXPECT_EQ(Gadget.Points()->GetItem(0)->Label, QStringLiteral("first"));
    EXPECT_EQ(Gadget.Points()->GetItem(0)->Y, 4.5);
    EXPECT_EQ(Gadget.Points()->GetItem(1)->X, 12);
}

// A class that is no list but has GetItem and SetItem gets a default indexed property.
TEST_F(RegistryBinding, DefaultIndexedPropertyFromGetItemAndSetItem) {
    bool ok = false;
    // The property can be used through plain brackets or by the name Items. Slot 0 starts as 'a'
    // and becomes 'aA', slot 1 becomes 'B', and Size adds the 2, giving `aAB2`.
    const Variant result = Run(QStringLiteral(
        "function Run;\nbegin\n  Shelf[1] := 'B';\n  Shelf.Items[0] := Shelf.Items[0] + 'A';\n"
        "  Result := Shelf[0] + Shelf[1] + IntToStr(Shelf.Size);\nend;"), &ok);
    ASSERT_TRUE(ok) << Record.Describe().toStdString();
    EXPECT_EQ(result, Variant(QStringLiteral("aAB2")));
    EXPECT_EQ(Shelf.slots, QStringList({QStringLiteral("aA"), QStringLiteral("B")}));
}

// ---- ownership -------------------------------------------------------------------

// Constructors (Create and static Create... methods) give the script its own
// objects: Free deletes them, Clear deletes the rest. Objects of the host, and
// objects that methods return, stay with the host whatever the script does.
TEST_F(RegistryBinding, ObjectsCreatedByScriptsBelongToTheRun) {
    TTestGadget::Shared();  // created once for the process
    // Taken after Shared has been created, so that the shared gadget is already part of the base
    // and cannot shift the later counts. The fixture's Gadget is in it too.
    const int base = TTestGadget::Live;
    // `kept` is a script global, so its object survives the end of Keep, while the gadgets in the
    // other functions are held by locals. FreeHostObjects reads the names after calling Free,
    // which works only if Free left the host objects alone.
    In.SetSource(QStringLiteral(
        "var kept;\n"
        "function MakeAndFree;\nvar g;\nbegin\n  g := TTestGadget.Create;\n  g.Name := 'temp';\n"
        "  Result := g.Describe;\n  g.Free;\nend;\n"
        "function Keep;\nbegin\n  kept := TTestGadget.CreateNamed('kept');\n  Result := kept.Name;\nend;\n"
        "function FreeHostObjects;\nbegin\n  Gadget.Free;\n  TTestGadget.Shared.Free;\n  Gadget.Partner.Free;\n"
        "  Result := Gadget.Name + ' ' + TTestGadget.Shared.Name + ' ' + Gadget.Partner.Name;\nend;\n"
        "function UseFreed;\nvar g;\nbegin\n  g := TTestGadget.Create;\n  g.Free;\n  Result := g.Name;\nend;\n"));
    TTestGadget partner;
    partner.SetName(QStringLiteral("partner"));
    Gadget.SetPartner(&partner);
    // Describe shows the new name with the initial count and price, both 0.
    EXPECT_EQ(In.Call(QStringLiteral("MakeAndFree")), Variant(QStringLiteral("temp x0 at 0")));
    EXPECT_EQ(TTestGadget::Live, base + 1);  // the partner
    EXPECT_EQ(In.Call(QStringLiteral("Keep")), Variant(QStringLiteral("kept")));
    // The partner and the gadget still held by `kept`.
    EXPECT_EQ(TTestGadget::Live, base + 2);
    EXPECT_EQ(In.Call(QStringLiteral("FreeHostObjects")), Variant(QStringLiteral("main shared partner")));
    EXPECT_TRUE(Record.Errors.empty()) << Record.Describe().toStdString();

    bool ok = true;
    In.Call(QStringLiteral("UseFreed"), {}, &ok);
    EXPECT_FALSE(ok);
    // Nothing was recorded before this call, as checked above, so the one error is from using `g`
    // after Free.
    ASSERT_EQ(Record.Errors.size(), 1u);
    EXPECT_EQ(Record.Errors[0].Message, QStringLiteral("Object has already been freed"));

    // Deletes the gadget in `kept`, which the script never freed. Only the partner remains above
    // the base, and the shared gadget is still there.
    In.Clear();
    EXPECT_EQ(TTestGadget::Live, base + 1);
    EXPECT_EQ(TTestGadget::Shared()->Name(), QStringLiteral("shared"));
    Gadget.SetPartner(nullptr);
}

// ---- definitions -------------------------------------------------------------------

TEST_F(RegistryBinding, ClassesAreDefinedByNameOrThroughTheirObjects) {
    // Separate from the fixture's interpreter, which already knows the classes through Gadget and
    // Shelf. Here nothing is defined until the test does it.
    script::Interpreter fresh;
    scripttest::Recorder record;
    record.Attach(fresh);
    EXPECT_FALSE(script::DefineRegisteredClass(fresh, QStringLiteral("TNoSuchClass")));
    EXPECT_FALSE(script::DefineRegisteredClass(fresh, QStringLiteral("TTestShade")));  // an enumeration
    EXPECT_FALSE(script::AddRegisteredObject(fresh, QStringLiteral("Nothing"), nullptr));
    // Has a hand-written binding in the test support, but no entry in the reflection registry, so
    // it cannot be added this way.
    scripttest::TestItem unregistered;
    EXPECT_FALSE(script::AddRegisteredObject(fresh, QStringLiteral("Item"), &unregistered));
    EXPECT_EQ(script::RegisteredClass(nullptr), nullptr);

    // Defining a class defines the classes its members reach: the point records
    // that TTestPoint.Create and the Points list give.
    ASSERT_TRUE(script::DefineRegisteredClass(fresh, QStringLiteral("TTestGadget")));
    // `p.X` is copied from the point added with X = 3, and the list holds one point, so the result
    // is 3 + 1 = 4.
    fresh.SetSource(QStringLiteral(
        "function Run;\nvar g, p;\nbegin\n  g := TTestGadget.CreateNamed('n');\n  p := g.AddPoint(3, 1);\n"
        "  p := TTestPoint.Create;\n  p.X := g.Points[0].X;\n  Result := p.X + g.Points.Count;\nend;"));
    bool ok = false;
    EXPECT_EQ(fresh.Call(QStringLiteral("Run"), {}, &ok), Variant(4));
    EXPECT_TRUE(ok) << record.Describe().toStdString();

    // One binding per class, shared by every interpreter.
    const meta::ClassInfo* gadget = meta::Registry::Instance().FindClass(typeid(TTestGadget));
    EXPECT_EQ(script::RegisteredClass(gadget), script::RegisteredClass(gadget));
}

}  // namespace
