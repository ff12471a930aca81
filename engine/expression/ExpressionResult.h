#pragma once
// The value every expression yields, and the signature of one operator of the
// expression engine. Errors are values, not exceptions: an operator reports its
// own error text in an rdtError result.

#include <QString>
#include <functional>

class Expression;

enum class TResultDatatype { rdtDouble, rdtBoolean, rdtString, rdtError };

// Only the value field of dataType is meaningful. isNull: the value came from a
// nullable property holding no value (the value field then holds 0, false or empty
// text). A value-initialised result is rdtDouble 0, not null.
struct TResult {
    TResultDatatype dataType = TResultDatatype::rdtDouble;
    double valueDouble = 0;
    bool valueBoolean = false;
    QString valueString;
    QString valueError;
    bool isNull = false;
};

// The body of one operator: takes one expression node and returns its value.
using TOperatorFunction = std::function<TResult(const Expression* exp)>;
