#pragma once
// Recursive-descent parser for the Pascal script syntax. Nesting of statements and
// expressions is bounded, so hostile input cannot exhaust the native stack while
// parsing, compiling or running.

#include "platform/script/internal/Lexer.h"
#include "platform/script/internal/Syntax.h"

namespace script::detail {

struct ParseError {
    QString Message;
    int Line;
    int Column;
};

// Deepest nesting of statements and of expressions the parser accepts.
constexpr int MaxNesting = 200;

// Parses a whole script; raises ParseError on the first error.
std::unique_ptr<SProgram> ParseProgram(const QString& source);

}  // namespace script::detail
