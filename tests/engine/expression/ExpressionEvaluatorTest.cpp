// The evaluator: every operator with its type rules and error texts, variables and
// literals, lookup tables, the texts of trees and results, and trees too deep to walk.

#include "tests/engine/expression/support/EngineTestSupport.h"
#include "tests/support/Literals.h"

#include <gtest/gtest.h>


namespace {

using DT = TResultDatatype;

struct Expected {
    DT type;
    QString text;  // ResultToString of the result
};

using testsupport::L;

// A lamp whose variables the trees read: Watts 12, Label "5", IsOn true, Count unset,
// Title "Abc"; the program's lookup tables hold "rates".
class ExpressionEvaluator : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        file = NewFile();
        area = AddArea(file);
        lamp = AddItem(area);
        lamp->SetF1(12.0);
        lamp->SetS100_1(QStringLiteral("5"));
        lamp->SetB1(true);
        lamp->SetName(QStringLiteral("Abc"));
        TLookupTable rates;
        rates.insert(QStringLiteral("a"), QStringLiteral("simple A"));
        rates.insert(QStringLiteral("5"), QStringLiteral("five"));
        rates.insert(QStringLiteral("a##b"), QStringLiteral("dual A B"));
        rates.insert(QStringLiteral("5##12"), QStringLiteral("dual 5 12"));
        tables.tables[file->_Program()->ID].insert(QStringLiteral("rates"), rates);
        app.lookupTablesCache = &tables;
    }

    // Evaluates on the lamp's own data, with the file's sets and tables prepared or not.
    TResult Eval(const Expression* tree, bool withFileData = true) {
        if (withFileData) engine.SetupFileData(file);
        return engine.CalculateExpressionLocalData(tree, area, lamp);
    }

    void Check(const char* name, const std::shared_ptr<Expression>& tree, const Expected& expected,
               bool withFileData = true) {
        SCOPED_TRACE(name);
        const TResult result = Eval(tree.get(), withFileData);
        EXPECT_EQ(result.dataType, expected.type);
        EXPECT_EQ(TExpressionEngine::ResultToString(result), expected.text);
    }

    TestLookupTables tables;
    TExpressionEngine engine;
    TIBF_File* file = nullptr;
    TIBF_Area* area = nullptr;
    TIBF_AreaItem* lamp = nullptr;
};

struct Case {
    const char* name;
    std::shared_ptr<Expression> tree;
    Expected expected;
};

TEST_F(ExpressionEvaluator, Operators) {
    const QString T = QStringLiteral("true"), F = QStringLiteral("false");
    const Case cases[] = {
        // and, or, not: Booleans only, both operands always fetched.
        {"and", Op(L("and"), Lit(L("TRUE")), Lit(L("True"))), {DT::rdtBoolean, T}},
        {"and variable", Op(L("and"), Lit(L("true")), Var(L("IsOn"))), {DT::rdtBoolean, T}},
        {"and unknown", Op(L("and"), Lit(L("false")), Var(L("Nope"))), {DT::rdtError, L("Invalid datatype in operator and")}},
        {"and text", Op(L("and"), Lit(L("yes")), Lit(L("true"))), {DT::rdtError, L("Invalid datatype in operator and")}},
        {"or", Op(L("or"), Lit(L("false")), Lit(L("true"))), {DT::rdtBoolean, T}},
        {"or number", Op(L("or"), Lit(L("1")), Lit(L("true"))), {DT::rdtError, L("Invalid datatype in operator or")}},
        {"not", Op(L("not"), Var(L("IsOn"))), {DT::rdtBoolean, F}},
        {"not number", Op(L("not"), Var(L("Watts"))), {DT::rdtError, L("Invalid datatype in operator not")}},
        // ==: numbers, then truth values, then texts ignoring case.
        {"== numbers", Op(L("=="), Lit(L("5")), Lit(L("5.0"))), {DT::rdtBoolean, T}},
        {"== texts", Op(L("=="), Lit(L("Abc")), Lit(L("abc"))), {DT::rdtBoolean, T}},
        {"== booleans", Op(L("=="), Lit(L("TRUE")), Var(L("IsOn"))), {DT::rdtBoolean, T}},
        {"== stored text", Op(L("=="), Var(L("Label")), Lit(L("5"))), {DT::rdtBoolean, T}},
        {"== number and text", Op(L("=="), Var(L("Watts")), Lit(L("abc"))), {DT::rdtError, L("Invalid datatype in operator equals")}},
        {"== unset number", Op(L("=="), Var(L("Count")), Lit(L("0"))), {DT::rdtBoolean, T}},
        // <>: case counts for texts.
        {"<> texts", Op(L("<>"), Lit(L("Abc")), Lit(L("abc"))), {DT::rdtBoolean, T}},
        {"<> numbers", Op(L("<>"), Lit(L("12")), Var(L("Watts"))), {DT::rdtBoolean, F}},
        {"<> error", Op(L("<>"), Var(L("Watts")), Var(L("IsOn"))), {DT::rdtError, L("Invalid datatype in operator not equal")}},
        {">", Op(L(">"), Var(L("Watts")), Lit(L("11.5"))), {DT::rdtBoolean, T}},
        {"> text", Op(L(">"), Lit(L("x")), Lit(L("1"))), {DT::rdtError, L("Invalid datatype in operator greater than")}},
        {"<", Op(L("<"), Var(L("Watts")), Lit(L("12"))), {DT::rdtBoolean, F}},
        {"< text", Op(L("<"), Lit(L("1")), Var(L("Title"))), {DT::rdtError, L("Invalid datatype in operator less than")}},
        {">=", Op(L(">="), Var(L("Watts")), Lit(L("12"))), {DT::rdtBoolean, T}},
        {">= text", Op(L(">="), Lit(L("x")), Lit(L("1"))), {DT::rdtError, L("Invalid datatype in operator greater or equal")}},
        {"<=", Op(L("<="), Lit(L("13")), Var(L("Watts"))), {DT::rdtBoolean, F}},
        {"<= text", Op(L("<="), Lit(L("x")), Lit(L("1"))), {DT::rdtError, L("Invalid datatype in operator less or equal")}},
        // Arithmetic, without range checks.
        {"+", Op(L("+"), Var(L("Watts")), Lit(L("0.5"))), {DT::rdtDouble, L("12.5")}},
        {"+ comma", Op(L("+"), Lit(L("1,5")), Lit(L("2"))), {DT::rdtError, L("Invalid datatype in operator add")}},
        {"-", Op(L("-"), Lit(L("0.3")), Lit(L("0.1"))), {DT::rdtDouble, L("0.2")}},
        {"- text", Op(L("-"), Lit(L("1")), Lit(L("a"))), {DT::rdtError, L("Invalid datatype in operator subtract")}},
        {"*", Op(L("*"), Lit(L("1E10")), Lit(L("1E5"))), {DT::rdtDouble, L("1E15")}},
        {"* text", Op(L("*"), Var(L("IsOn")), Lit(L("2"))), {DT::rdtError, L("Invalid datatype in operator multiply")}},
        {"/", Op(L("/"), Lit(L("1")), Lit(L("3"))), {DT::rdtDouble, L("0.333333333333333")}},
        {"/ zero", Op(L("/"), Lit(L("1")), Lit(L("0"))), {DT::rdtDouble, L("INF")}},
        {"/ text", Op(L("/"), Lit(L("1")), Lit(L("x"))), {DT::rdtError, L("Invalid datatype in operator divide")}},
        {"sqrt", Op(L("sqrt"), Lit(L("16"))), {DT::rdtDouble, L("4")}},
        {"sqrt negative", Op(L("sqrt"), Lit(L("-1"))), {DT::rdtDouble, L("NAN")}},
        {"sqrt text", Op(L("sqrt"), Lit(L("x"))), {DT::rdtError, L("Invalid datatype in operator sqrt")}},
        {"^", Op(L("^"), Lit(L("2")), Lit(L("10"))), {DT::rdtDouble, L("1024")}},
        {"^ text", Op(L("^"), Lit(L("2")), Lit(L("x"))), {DT::rdtError, L("Invalid datatype in operator Raise to the Power of ^")}},
        // =: the operand as a truth value, else a number, else a text.
        {"= boolean", Op(L("="), Lit(L("FALSE"))), {DT::rdtBoolean, F}},
        {"= number", Op(L("="), Lit(L("7"))), {DT::rdtDouble, L("7")}},
        {"= text", Op(L("="), Lit(L("seven"))), {DT::rdtString, L("seven")}},
        {"= variable", Op(L("="), Var(L("Label"))), {DT::rdtString, L("5")}},
        {"= missing", Op(L("=")), {DT::rdtError, L("Invalid datatype in operator assign")}},
        // ?: the chosen branch as it comes back.
        {"? true", Op(L("?"), Lit(L("true")), Lit(L("7")), Lit(L("8"))), {DT::rdtString, L("7")}},
        {"? condition variable", Op(L("?"), Var(L("IsOn")), Lit(L("7")), Var(L("Watts"))), {DT::rdtString, L("7")}},
        {"? variable", Op(L("?"), Lit(L("false")), Lit(L("7")), Var(L("Watts"))), {DT::rdtDouble, L("12")}},
        {"? error", Op(L("?"), Lit(L("true")), Sub(Op(L("+"), Lit(L("x")), Lit(L("1"))))), {DT::rdtError, L("Invalid datatype in operator add")}},
        {"? condition", Op(L("?"), Lit(L("1")), Lit(L("7"))), {DT::rdtError, L("Invalid datatype in operator ?")}},
        // Node and operand errors, passed on by "?".
        {"no operand", Op(L("?"), Lit(L("true"))), {DT::rdtError, L("Operator not assigned")}},
        {"unknown variable", Op(L("?"), Lit(L("true")), Var(L("Nope"))), {DT::rdtError, L("Property not found Nope")}},
        {"operand type", Op(L("?"), Lit(L("true")), OfType(L("Variable"))), {DT::rdtError, L("Invalid operand type")}},
        {"no subtree", Op(L("?"), Lit(L("true")), OfType(L("expression"))), {DT::rdtError, L("Unassigned expression")}},
        {"capitals", Op(L("AND"), Lit(L("true")), Lit(L("true"))), {DT::rdtError, L("Invalid operator AND")}},
        {"no operator", Op(QString()), {DT::rdtError, L("Invalid operator ")}},
        {"nested", Op(L("*"), Sub(Op(L("+"), Var(L("Watts")), Lit(L("3")))), Lit(L("2"))), {DT::rdtDouble, L("30")}},
        // Lookup tables: names and keys in lower case; operands 2 and 3 as text.
        {"tl1", Op(L("tl1"), Lit(L("Rates")), Lit(L("A"))), {DT::rdtString, L("simple A")}},
        {"tl1 number", Op(L("tl1"), Lit(L("rates")), Var(L("Label"))), {DT::rdtString, L("five")}},
        {"tl1 table", Op(L("tl1"), Lit(L("Nope")), Lit(L("A"))), {DT::rdtError, L("TL1: Lookup tables not found: Nope")}},
        {"tl1 key", Op(L("tl1"), Lit(L("rates")), Lit(L("ZZ"))), {DT::rdtError, L("TL1: Lookup value not found: zz")}},
        {"tl1 not text", Op(L("tl1"), Var(L("Watts")), Lit(L("A"))), {DT::rdtError, L("TL1: operand1 must be a string")}},
        {"tl2", Op(L("tl2"), Lit(L("rates")), Lit(L("A")), Lit(L("b"))), {DT::rdtString, L("dual A B")}},
        {"tl2 numbers", Op(L("tl2"), Lit(L("rates")), Lit(L("5")), Var(L("Watts"))), {DT::rdtString, L("dual 5 12")}},
        {"tl2 table", Op(L("tl2"), Lit(L("Nope")), Lit(L("A")), Lit(L("b"))), {DT::rdtError, L("TLDual: Lookup tables not found: Nope")}},
        {"tl2 key", Op(L("tl2"), Lit(L("rates")), Lit(L("A")), Lit(L("C"))), {DT::rdtError, L("TLDual: Lookup value not found: a##c")}},
        {"tl2 not text", Op(L("tl2"), Var(L("IsOn")), Lit(L("A")), Lit(L("b"))), {DT::rdtError, L("TLDual: operand1 must be a string")}},
    };
    for (const Case& c : cases) Check(c.name, c.tree, c.expected);

    // Without the file's set-up the engine has picked no tables.
    TExpressionEngine fresh;
    const auto tl1 = Op(L("tl1"), Lit(L("rates")), Lit(L("A")));
    const auto tl2 = Op(L("tl2"), Lit(L("rates")), Lit(L("A")), Lit(L("b")));
    EXPECT_EQ(fresh.CalculateExpressionLocalData(tl1.get(), area, lamp).valueError,
              L("TL1: Lookup tables not loaded. SetupFileData needs to be included."));
    EXPECT_EQ(fresh.CalculateExpressionLocalData(tl2.get(), area, lamp).valueError,
              L("TLDual: Lookup tables not loaded. SetupFileData needs to be included."));
    EXPECT_EQ(fresh.Evaluate(nullptr).valueError, L("Unassigned expression"));
}

// The current item's set comes first, the area's last; with no current item set the
// file's value is found.
TEST_F(ExpressionEvaluator, VariablesAreLookedUpInSetOrder) {
    TIBF_ClientInfo* client = pool.Make<TIBF_ClientInfo>();
    client->SetClassIdentifier(QStringLiteral("ClientMap"));
    client->SetZip(QStringLiteral("10115"));
    file->SetClientInfo(client);
    area->SetName(QStringLiteral("Hall"));
    engine.SetupCompleteData(file);
    const auto zip = Op(L("="), Var(L("File.ClientInfo.Zip")));
    const auto name = Op(L("?"), Lit(L("true")), Var(L("Area.Name")));
    EXPECT_EQ(engine.CalculateExpression(zip.get(), area, lamp).valueString, L("10115"));
    EXPECT_EQ(engine.CalculateExpression(name.get(), area, lamp).valueString, L("Hall"));
    EXPECT_EQ(engine.CalculateExpression(name.get(), nullptr, lamp).valueError, L("Property not found Area.Name"));

    // A name in both the item's set and the file's: the item's wins; without a
    // current item the file's is found.
    file->SetSelectedFundingSources(QStringLiteral("file"));
    engine.SetupFileData(file);
    TIBF_AreaItem* fan = AddItem(area, QStringLiteral("Fan"));
    fan->SetS100_1(QStringLiteral("item"));
    const auto sources = Op(L("="), Var(L("File.SelectedFundingSources")));
    EXPECT_EQ(engine.CalculateExpressionLocalData(sources.get(), area, fan).valueString, L("item"));
    EXPECT_EQ(engine.CalculateExpressionLocalData(sources.get(), area, nullptr).valueString, L("file"));
}

TEST_F(ExpressionEvaluator, TextsOfTreesAndResults) {
    EXPECT_EQ(engine.ExpressionToString(nullptr), L("true"));
    const auto choose = Op(L("?"), Var(L("IsNew")), Lit(L("yes")), Lit(L("no")));
    EXPECT_EQ(engine.ExpressionToString(choose.get()), L("IsNew ? \"yes\""));
    const auto nested = Op(L(">"), Sub(Op(L("+"), Var(L("Watts")), Lit(L("3")))), Lit(L("20")));
    EXPECT_EQ(engine.ExpressionToString(nested.get()), L("Watts + \"3\" > \"20\""));
    const auto broken = Op(L("and"), OfType(L("expression")), OfType(L("Foo")));
    EXPECT_EQ(engine.ExpressionToString(broken.get()), L("Invalid expression: null] and [Invalid operand type: Foo]"));
    const auto missing = Op(L("not"));
    EXPECT_EQ(engine.ExpressionToString(missing.get()), L("[Invalid operand : null] not [Invalid operand : null]"));

    TResult r;
    EXPECT_EQ(TExpressionEngine::ResultToString(r), L("0"));
    r.valueDouble = 0.1 + 0.2;
    EXPECT_EQ(TExpressionEngine::ResultToString(r), L("0.3"));
    r.dataType = DT::rdtBoolean;
    r.valueBoolean = true;
    EXPECT_EQ(TExpressionEngine::ResultToString(r), L("true"));
    r.dataType = DT::rdtString;
    r.valueString = L("x");
    EXPECT_EQ(TExpressionEngine::ResultToString(r), L("x"));
    r.dataType = DT::rdtError;
    r.valueError = L("bad");
    EXPECT_EQ(TExpressionEngine::ResultToString(r), L("bad"));
}

// A tree `depth` levels deep: "=" of `base` at the bottom, each level above it
// `op` of the level below (as operand `at`) and `literal`.
std::unique_ptr<Expression> Chain(const QString& op, int depth, const QString& base, const QString& literal, int at) {
    std::unique_ptr<Expression> tree = Op(L("="), Lit(base));
    for (int i = 1; i < depth; ++i)
        tree = at == 1 ? Op(op, Sub(std::move(tree)), Lit(literal)) : Op(op, Lit(literal), Sub(std::move(tree)));
    return tree;
}

// Trees deeper than the evaluator walks, and trees that refer to themselves, end in an
// error result with one log line; a tree of the deepest kind JSON carries evaluates.
TEST_F(ExpressionEvaluator, TreesTooDeepOrCyclicEndInAnError) {
    const int most = TExpressionEngine::MaxExpressionDepth;
    const auto fits = Chain(L("+"), most, L("1"), L("1"), 1);
    EXPECT_EQ(TExpressionEngine::ResultToString(Eval(fits.get())), QString::number(most));
    EXPECT_TRUE(Logged(L("referring to itself")).isEmpty());

    // "?" passes the chosen branch on: the error of the deepest level reaches the top.
    const auto deep = Chain(L("?"), 2000, L("1"), L("true"), 2);
    const TResult result = Eval(deep.get());
    EXPECT_EQ(result.dataType, DT::rdtError);
    EXPECT_EQ(result.valueError, L("Expression nested deeper than 256 levels"));
    EXPECT_EQ(Logged(L("nested deeper than 256 levels or referring to itself")).size(), 1);
    EXPECT_TRUE(engine.ExpressionToString(deep.get()).endsWith(L("\"true\" ? [Expression nested deeper than 256 levels]")));

    // A tree whose operand holds the tree itself.
    auto cyclic = Op(L("+"), Lit(L("1")), Sub(nullptr));
    cyclic->_operand2->_expression.reset(cyclic.get());
    const TResult cycled = Eval(cyclic.get());
    const QString text = engine.ExpressionToString(cyclic.get());
    (void)cyclic->_operand2->_expression.release();  // break the cycle before freeing
    EXPECT_EQ(cycled.dataType, DT::rdtError);
    EXPECT_EQ(Logged(L("nested deeper than 256 levels or referring to itself")).size(), 2);
    EXPECT_TRUE(text.endsWith(L("[Expression nested deeper than 256 levels]")));

    // Operators that try an operand as several types evaluate a subtree once: two
    // hundred levels of "==" over truth values would otherwise take 2^200 evaluations.
    const auto wide = Chain(L("=="), 200, L("true"), L("TRUE"), 1);
    const TResult equal = Eval(wide.get());
    EXPECT_EQ(equal.dataType, DT::rdtBoolean);
    EXPECT_TRUE(equal.valueBoolean);
}

}  // namespace
