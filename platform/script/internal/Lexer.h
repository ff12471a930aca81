#pragma once
// Tokens of the Pascal script syntax. Identifiers and keywords ignore ASCII case;
// comments are //..., { ... } and (* ... *); strings join quoted parts and #nn
// character codes written next to each other ('a'#13#10'b').

#include "platform/rtl/Variant.h"

#include <QString>
#include <cstdint>

namespace script::detail {

enum class Tok : uint8_t {
    Eof,
    Ident,
    Integer,  // value in Token::Value (Int32 or Int64)
    Float,
    String,
    // symbols
    Plus, Minus, Star, Slash, Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
    Assign, Colon, Semicolon, Comma, Dot, DotDot, LParen, RParen, LBracket, RBracket,
    // keywords
    And, Array, Begin, Case, Const, Div, Do, Downto, Else, End, Except, Finally, For, Function,
    If, In, Mod, Nil, Not, Of, Or, Procedure, Program, Raise, Repeat, Shl, Shr, Then, To,
    Try, Until, Uses, Var, While, With, Xor,
};

struct Token {
    Tok Kind = Tok::Eof;
    int Line = 1;
    int Column = 1;
    QString Text;        // identifier as written, string value, or the token's source text
    rtl::Variant Value;  // numbers
};

struct LexError {
    QString Message;
    int Line;
    int Column;
};

class Lexer {
public:
    explicit Lexer(const QString& source);
    // Reads the next token; raises LexError on malformed input.
    Token Next();

private:
    const QChar* m_p;
    const QChar* m_end;
    const QChar* m_lineStart;
    int m_line = 1;

    int Column(const QChar* at) const { return static_cast<int>(at - m_lineStart) + 1; }
    void SkipBlanksAndComments();
    Token ReadNumber(const QChar* start);
    Token ReadString(const QChar* start);
    [[noreturn]] void Fail(const QString& message, const QChar* at) const;
};

// Text of a token kind for error messages ("'end'", "identifier").
QString TokenName(Tok kind);

}  // namespace script::detail
