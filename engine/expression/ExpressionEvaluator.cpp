// The evaluator of the expression engine: nodes, operands and the 19 operators.

#include "engine/expression/ExpressionEngine.h"

#include "platform/log/Log.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"
#include "documents/ExpressionDocuments.h"

#include <cmath>

namespace {

// The helpers below set dataType together with its matching value field, so a result built here
// cannot carry a type that disagrees with its content. The other fields keep their defaults.
TResult ErrorResult(const QString& text) {
    TResult r;
    r.dataType = TResultDatatype::rdtError;
    r.valueError = text;
    return r;
}

TResult ErrorResult(const char* text) { return ErrorResult(QString::fromLatin1(text)); }

TResult BooleanResult(bool value) {
    TResult r;
    r.dataType = TResultDatatype::rdtBoolean;
    r.valueBoolean = value;
    return r;
}

TResult DoubleResult(double value) {
    TResult r;
    r.dataType = TResultDatatype::rdtDouble;
    r.valueDouble = value;
    return r;
}

TResult StringResult(const QString& value) {
    TResult r;
    r.dataType = TResultDatatype::rdtString;
    r.valueString = value;
    return r;
}

bool IsDouble(const TResult& r) { return r.dataType == TResultDatatype::rdtDouble; }
bool IsBoolean(const TResult& r) { return r.dataType == TResultDatatype::rdtBoolean; }
bool IsString(const TResult& r) { return r.dataType == TResultDatatype::rdtString; }

// Keeps the nesting count of an evaluation.
class DepthScope {
public:
    explicit DepthScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthScope() { --m_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int& m_depth;
};

// Shared by the evaluator, which returns it as an error value, and by NodeText, which puts it into
// the printed expression.
const QString kDepthError = QStringLiteral("Expression nested deeper than %1 levels")
                                .arg(TExpressionEngine::MaxExpressionDepth);

}  // namespace

// ---- nodes and operands ------------------------------------------------------------------

TResult TExpressionEngine::Evaluate(const Expression* ex) {
    // A depth of 0 means that no evaluation is running, so this is an outermost call and the log
    // flag may be re-armed. Operators descend through EvaluateNode instead, which keeps the depth
    // message to one log entry per outermost evaluation.
    if (FDepth == 0) FDepthLogged = false;
    return EvaluateNode(ex);
}

// Runs one node: checks it, counts its level and calls the operator body, which fetches its
// operands through Resolve and so comes back here for nested expressions. Failures are returned as
// rdtError values.
TResult TExpressionEngine::EvaluateNode(const Expression* ex) {
    if (!ex) return ErrorResult("Unassigned expression");
    // Also ends the recursion of an expression that refers to itself. Levels enter with FDepth 0
    // to MaxExpressionDepth - 1, and the next one down is refused.
    if (FDepth >= MaxExpressionDepth) {
        // The log entry matters because most operators replace an operand's error with their own
        // datatype text, so the depth error often does not reach the caller. A wide tree can hit
        // the limit many times, hence the flag.
        if (!FDepthLogged) {
            FDepthLogged = true;
            LogFormat(ltScriptError,
                      QStringLiteral("Expression not evaluated: nested deeper than %d levels or referring to itself"),
                      {MaxExpressionDepth});
        }
        return ErrorResult(kDepthError);
    }
    // Must stay a named local placed after the limit check: it has to live until the operator body
    // below has returned, and a refused node must not be counted.
    const DepthScope depth(FDepth);
    const auto& operators = Operators();
    const auto it = operators.find(ex->_operator);
    if (it == operators.end()) return ErrorResult(rtl::Format(QStringLiteral("Invalid operator %s"), {ex->_operator}));
    return (this->*(it.value()))(ex);
}

// Maps operator text to its body. The table is built on the first call and shared by all engines.
// Keys must match exactly, so "AND" is not found. Note that "=" passes a value through, while "=="
// compares.
const QHash<QString, TExpressionEngine::OperatorBody>& TExpressionEngine::Operators() {
    static const QHash<QString, OperatorBody> operators = {
        {QStringLiteral("and"), &TExpressionEngine::OpAnd},
        {QStringLiteral("or"), &TExpressionEngine::OpOr},
        {QStringLiteral("not"), &TExpressionEngine::OpNot},
        {QStringLiteral("=="), &TExpressionEngine::OpEquals},
        {QStringLiteral("<>"), &TExpressionEngine::OpNotEqual},
        {QStringLiteral(">"), &TExpressionEngine::OpGreater},
        {QStringLiteral("<"), &TExpressionEngine::OpLess},
        {QStringLiteral(">="), &TExpressionEngine::OpGreaterOrEqual},
        {QStringLiteral("<="), &TExpressionEngine::OpLessOrEqual},
        {QStringLiteral("+"), &TExpressionEngine::OpAdd},
        {QStringLiteral("-"), &TExpressionEngine::OpSubtract},
        {QStringLiteral("*"), &TExpressionEngine::OpMultiply},
        {QStringLiteral("/"), &TExpressionEngine::OpDivide},
        {QStringLiteral("sqrt"), &TExpressionEngine::OpSqrt},
        {QStringLiteral("^"), &TExpressionEngine::OpPower},
        {QStringLiteral("="), &TExpressionEngine::OpAssign},
        {QStringLiteral("?"), &TExpressionEngine::OpChoose},
        {QStringLiteral("tl1"), &TExpressionEngine::OpLookup1},
        {QStringLiteral("tl2"), &TExpressionEngine::OpLookup2},
    };
    return operators;
}

// Operands are numbered from 1. The pointer is borrowed from the node, and null means either an
// absent operand or an index outside 1 to 3.
const Operand* TExpressionEngine::OperandOf(const Expression* ex, int index) {
    switch (index) {
    case 1: return ex->_operand1.get();
    case 2: return ex->_operand2.get();
    case 3: return ex->_operand3.get();
    default: return nullptr;
    }
}

// Does the part of fetching that does not depend on the wanted type. Variables are looked up and
// nested expressions evaluated here, once; a literal is only pointed to, since its type depends on
// what the operator asks for. That pointer refers into the expression tree, so the result must not
// outlive the node.
TExpressionEngine::ResolvedOperand TExpressionEngine::Resolve(const Expression* ex, int index) {
    ResolvedOperand resolved;
    if (index < 1 || index > 3) {
        resolved.value = ErrorResult(rtl::Format(QStringLiteral("Invalid operand index %d"), {index}));
        return resolved;
    }
    const Operand* op = OperandOf(ex, index);
    if (!op) {
        resolved.value = ErrorResult("Operator not assigned");
    } else if (op->_type == QLatin1String("variable")) {
        resolved.value = LookUpVariable(op->_variable);
    } else if (op->_type == QLatin1String("literal")) {
        resolved.literal = &op->_literal;
    } else if (op->_type == QLatin1String("expression")) {
        resolved.value = EvaluateNode(op->_expression.get());
    } else {
        resolved.value = ErrorResult("Invalid operand type");
    }
    return resolved;
}

// Only literals are converted. A variable or nested result comes back with the type it has,
// whatever is wanted: the literal "5" serves as the number 5, but a variable holding the text "5"
// stays text and makes "+" fail. Calling this repeatedly on one resolved operand evaluates nothing
// again.
TResult TExpressionEngine::As(const ResolvedOperand& operand, TResultDatatype wanted) {
    return operand.literal ? LiteralAs(*operand.literal, wanted) : operand.value;
}

// For operators that need one fixed type. Those that try several types call Resolve once and then
// As for each, so that a nested expression is not evaluated again for every attempt.
TResult TExpressionEngine::FetchOperand(const Expression* ex, int index, TResultDatatype wanted) {
    return As(Resolve(ex, index), wanted);
}

// Reads literal text as the wanted type. Callers must check the type they get back, since it may
// be text or an error instead of what was asked for.
TResult TExpressionEngine::LiteralAs(const QString& literal, TResultDatatype wanted) {
    try {
        switch (wanted) {
        case TResultDatatype::rdtBoolean: {
            // Upper and lower case are treated alike, so "TRUE" is accepted, but "1" or an empty
            // text is an error.
            const QString lower = rtl::AsciiLowerCase(literal);
            if (lower == QLatin1String("false")) return BooleanResult(false);
            if (lower == QLatin1String("true")) return BooleanResult(true);
            return ErrorResult(
                rtl::Format(QStringLiteral("Could not convert %s to required data type boolean."), {literal}));
        }
        case TResultDatatype::rdtDouble: {
            double value = 0;
            if (rtl::TryStrToFloat(literal, value)) return DoubleResult(value);
            return StringResult(literal);  // the operator decides
        }
        case TResultDatatype::rdtString: return StringResult(literal);
        case TResultDatatype::rdtError: return ErrorResult("Required data type Error is not supported.");
        }
    } catch (const std::exception&) {
    }
    // Reached when a conversion threw; the empty handler above lets control fall through to here,
    // which keeps errors as values.
    return ErrorResult(rtl::Format(QStringLiteral("Could not convert %s to required data type."), {literal}));
}

// The first set that contains the name wins, so the order of the array is the precedence: a name
// present in both areaItemData and areaData yields the item's value. The two sets held by pointer
// may be absent and are then skipped.
TResult TExpressionEngine::LookUpVariable(const QString& name) const {
    const TVariableSet* sets[] = {areaItemData, &clientInfoData, &buildingInfoData, &userData,
                                  &projectInfoData, &fileData, areaData};
    for (const TVariableSet* set : sets) {
        if (!set) continue;
        const auto it = set->constFind(name);
        if (it != set->constEnd()) return it.value();
    }
    return ErrorResult(rtl::Format(QStringLiteral("Property not found %s"), {name}));
}

// ---- operators -----------------------------------------------------------------------------

TResult TExpressionEngine::OpAnd(const Expression* ex) {
    const TResult a = FetchOperand(ex, 1, TResultDatatype::rdtBoolean);
    const TResult b = FetchOperand(ex, 2, TResultDatatype::rdtBoolean);
    if (IsBoolean(a) && IsBoolean(b)) return BooleanResult(a.valueBoolean && b.valueBoolean);
    return ErrorResult("Invalid datatype in operator and");
}

// As with "and", the second operand is evaluated even when the first is true, and its failure
// makes the whole result an error.
TResult TExpressionEngine::OpOr(const Expression* ex) {
    const TResult a = FetchOperand(ex, 1, TResultDatatype::rdtBoolean);
    const TResult b = FetchOperand(ex, 2, TResultDatatype::rdtBoolean);
    if (IsBoolean(a) && IsBoolean(b)) return BooleanResult(a.valueBoolean || b.valueBoolean);
    return ErrorResult("Invalid datatype in operator or");
}

TResult TExpressionEngine::OpNot(const Expression* ex) {
    const TResult a = FetchOperand(ex, 1, TResultDatatype::rdtBoolean);
    if (IsBoolean(a)) return BooleanResult(!a.valueBoolean);
    return ErrorResult("Invalid datatype in operator not");
}

// Finds a type both operands share, trying number, then boolean, then text, and hands the pair to
// compare. The literals "1.0" and "1" therefore meet as numbers and are equal. A boolean variable
// against the literal "true" fails as numbers and matches on the second try. A numeric variable
// against "abc" shares no type and gives errorText, as does an error in either operand.
template <class Compare>
TResult TExpressionEngine::Comparison(const Expression* ex, Compare compare, const char* errorText) {
    // Resolved once, ahead of the three attempts, so nested expressions are evaluated a single
    // time.
    const ResolvedOperand first = Resolve(ex, 1);
    const ResolvedOperand second = Resolve(ex, 2);
    TResult a = As(first, TResultDatatype::rdtDouble);
    TResult b = As(second, TResultDatatype::rdtDouble);
    if (IsDouble(a) && IsDouble(b)) return BooleanResult(compare(a, b));
    a = As(first, TResultDatatype::rdtBoolean);
    b = As(second, TResultDatatype::rdtBoolean);
    if (IsBoolean(a) && IsBoolean(b)) return BooleanResult(compare(a, b));
    a = As(first, TResultDatatype::rdtString);
    b = As(second, TResultDatatype::rdtString);
    if (IsString(a) && IsString(b)) return BooleanResult(compare(a, b));
    return ErrorResult(errorText);
}

TResult TExpressionEngine::OpEquals(const Expression* ex) {
    return Comparison(
        ex,
        [](const TResult& a, const TResult& b) {
            // Testing a alone is enough, because Comparison calls this only when both sides have
            // the same type.
            if (IsDouble(a)) return a.valueDouble == b.valueDouble;
            if (IsBoolean(a)) return a.valueBoolean == b.valueBoolean;
            // Text is compared without regard to ASCII case, so "Abc" equals "abc".
            return rtl::AsciiLowerCase(a.valueString) == rtl::AsciiLowerCase(b.valueString);
        },
        "Invalid datatype in operator equals");
}

TResult TExpressionEngine::OpNotEqual(const Expression* ex) {
    return Comparison(
        ex,
        [](const TResult& a, const TResult& b) {
            if (IsDouble(a)) return a.valueDouble != b.valueDouble;
            if (IsBoolean(a)) return a.valueBoolean != b.valueBoolean;
            return a.valueString != b.valueString;
        },
        "Invalid datatype in operator not equal");
}

// Requires both operands to be numbers. The combine function returns a complete TResult, which
// lets the same helper serve the ordering operators with boolean results and the calculations with
// numeric ones.
template <class Combine>
TResult TExpressionEngine::Arithmetic(const Expression* ex, Combine combine, const char* errorText) {
    const TResult a = FetchOperand(ex, 1, TResultDatatype::rdtDouble);
    const TResult b = FetchOperand(ex, 2, TResultDatatype::rdtDouble);
    if (IsDouble(a) && IsDouble(b)) return combine(a.valueDouble, b.valueDouble);
    return ErrorResult(errorText);
}

// Ordering exists for numbers only, here and in the three operators that follow: comparing "b"
// with "a" gives the datatype error, while the literals "10" and "9" compare as 10 and 9.
TResult TExpressionEngine::OpGreater(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return BooleanResult(a > b); },
                      "Invalid datatype in operator greater than");
}

TResult TExpressionEngine::OpLess(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return BooleanResult(a < b); },
                      "Invalid datatype in operator less than");
}

TResult TExpressionEngine::OpGreaterOrEqual(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return BooleanResult(a >= b); },
                      "Invalid datatype in operator greater or equal");
}

TResult TExpressionEngine::OpLessOrEqual(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return BooleanResult(a <= b); },
                      "Invalid datatype in operator less or equal");
}

// Arithmetic has no range checks: a zero divisor gives an infinity or not-a-number,
// which travel on as numbers.
TResult TExpressionEngine::OpAdd(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return DoubleResult(a + b); }, "Invalid datatype in operator add");
}

TResult TExpressionEngine::OpSubtract(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return DoubleResult(a - b); },
                      "Invalid datatype in operator subtract");
}

TResult TExpressionEngine::OpMultiply(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return DoubleResult(a * b); },
                      "Invalid datatype in operator multiply");
}

TResult TExpressionEngine::OpDivide(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return DoubleResult(a / b); }, "Invalid datatype in operator divide");
}

// Follows std::pow: 2 ^ 10 gives 1024, and a negative base with a fractional exponent gives
// not-a-number, which is still returned as rdtDouble.
TResult TExpressionEngine::OpPower(const Expression* ex) {
    return Arithmetic(ex, [](double a, double b) { return DoubleResult(std::pow(a, b)); },
                      "Invalid datatype in operator Raise to the Power of ^");
}

// Uses operand 1 alone. The root of a negative number is not-a-number and is passed on as a
// number, not as an error.
TResult TExpressionEngine::OpSqrt(const Expression* ex) {
    const TResult a = FetchOperand(ex, 1, TResultDatatype::rdtDouble);
    if (IsDouble(a)) return DoubleResult(std::sqrt(a.valueDouble));
    return ErrorResult("Invalid datatype in operator sqrt");
}

// Returns operand 1 with the narrowest type its literal text allows: "true" becomes a boolean,
// "12.5" a number and "abc" stays text. Text has to be tried last because every literal converts
// to it. A non-literal keeps its own type, and an error ends in the operator's own message.
TResult TExpressionEngine::OpAssign(const Expression* ex) {
    const ResolvedOperand operand = Resolve(ex, 1);
    TResult a = As(operand, TResultDatatype::rdtBoolean);
    if (IsBoolean(a)) return a;
    a = As(operand, TResultDatatype::rdtDouble);
    if (IsDouble(a)) return a;
    a = As(operand, TResultDatatype::rdtString);
    if (IsString(a)) return a;
    return ErrorResult("Invalid datatype in operator assign");
}

// Only the chosen branch is fetched, and passed on as it came back, errors included.
TResult TExpressionEngine::OpChoose(const Expression* ex) {
    const TResult condition = FetchOperand(ex, 1, TResultDatatype::rdtBoolean);
    if (!IsBoolean(condition)) return ErrorResult("Invalid datatype in operator ?");
    // Asking for text affects literal branches only: a literal "12" comes back as the text "12",
    // which an enclosing "+" does not accept, whereas a numeric variable remains a number.
    return FetchOperand(ex, condition.valueBoolean ? 2 : 3, TResultDatatype::rdtString);
}

// Operand 1 names the table and operand 2 the entry. Both pass through LookupTableKey before the
// search. The value found is returned as text, so a numeric-looking entry cannot be used directly
// as an arithmetic operand.
TResult TExpressionEngine::OpLookup1(const Expression* ex) {
    if (!programLookupTables) return ErrorResult("TL1: Lookup tables not loaded. SetupFileData needs to be included.");
    const TResult table = FetchOperand(ex, 1, TResultDatatype::rdtString);
    if (!IsString(table)) return ErrorResult("TL1: operand1 must be a string");
    const auto found = programLookupTables->constFind(LookupTableKey(table.valueString));
    if (found == programLookupTables->constEnd())
        return ErrorResult(QStringLiteral("TL1: Lookup tables not found: ") + table.valueString);
    // ResultToString lets a number or boolean act as a key too: a boolean true is searched as the
    // text "true" after LookupTableKey.
    const QString key = LookupTableKey(ResultToString(FetchOperand(ex, 2, TResultDatatype::rdtString)));
    const auto value = found->constFind(key);
    if (value == found->constEnd()) return ErrorResult(QStringLiteral("TL1: Lookup value not found: ") + key);
    return StringResult(value.value());
}

// Works like OpLookup1, but finds the entry by two values, taken from operands 2 and 3.
TResult TExpressionEngine::OpLookup2(const Expression* ex) {
    if (!programLookupTables)
        return ErrorResult("TLDual: Lookup tables not loaded. SetupFileData needs to be included.");
    const TResult table = FetchOperand(ex, 1, TResultDatatype::rdtString);
    if (!IsString(table)) return ErrorResult("TLDual: operand1 must be a string");
    const auto found = programLookupTables->constFind(LookupTableKey(table.valueString));
    if (found == programLookupTables->constEnd())
        return ErrorResult(QStringLiteral("TLDual: Lookup tables not found: ") + table.valueString);
    // Each part goes through LookupTableKey on its own and is then joined with "##". The order
    // counts: operand 2 stands before the separator and operand 3 after it.
    const QString key = LookupTableKey(ResultToString(FetchOperand(ex, 2, TResultDatatype::rdtString))) +
                        QStringLiteral("##") +
                        LookupTableKey(ResultToString(FetchOperand(ex, 3, TResultDatatype::rdtString)));
    const auto value = found->constFind(key);
    if (value == found->constEnd()) return ErrorResult(QStringLiteral("TLDual: Lookup value not found: ") + key);
    return StringResult(value.value());
}

// ---- texts -----------------------------------------------------------------------------------

QString TExpressionEngine::ResultToString(const TResult& res) {
    switch (res.dataType) {
    // At most 15 significant digits are written, and lookup keys are built from this text, so
    // changing the precision also changes which table entries are found.
    case TResultDatatype::rdtDouble: return rtl::FloatToStrGeneral(res.valueDouble, 15);
    case TResultDatatype::rdtBoolean: return res.valueBoolean ? QStringLiteral("true") : QStringLiteral("false");
    case TResultDatatype::rdtString: return res.valueString;
    case TResultDatatype::rdtError: return res.valueError;
    }
    return QString();
}

// Gives readable text without evaluating anything: a variable x, the operator > and the literal 5
// give x > "5". A null expression reads as "true", although evaluating null gives an error.
QString TExpressionEngine::ExpressionToString(const Expression* ex) const {
    if (!ex) return QStringLiteral("true");
    return NodeText(ex, 0);
}

// Expects a non-null node; both callers check that first. The level travels as a parameter, so
// printing leaves the evaluation counter FDepth alone, and the limit stops an expression that
// contains itself.
QString TExpressionEngine::NodeText(const Expression* ex, int depth) const {
    if (depth >= MaxExpressionDepth) return QStringLiteral("[") + kDepthError + QStringLiteral("]");
    return OperandText(ex->_operand1.get(), depth) + QLatin1Char(' ') + ex->_operator + QLatin1Char(' ') +
           OperandText(ex->_operand2.get(), depth);
}

// Variables appear by name and literals in quotes, which keeps the two apart. Broken operands
// become bracketed notes inside the text, so the rest of the expression can still be read.
QString TExpressionEngine::OperandText(const Operand* op, int depth) const {
    if (!op) return QStringLiteral("[Invalid operand : null]");
    if (op->_type == QLatin1String("variable")) return op->_variable;
    if (op->_type == QLatin1String("literal")) return QLatin1Char('"') + op->_literal + QLatin1Char('"');
    if (op->_type == QLatin1String("expression")) {
        if (!op->_expression) return QStringLiteral("Invalid expression: null]");
        return NodeText(op->_expression.get(), depth + 1);
    }
    return rtl::Format(QStringLiteral("[Invalid operand type: %s]"), {op->_type});
}
