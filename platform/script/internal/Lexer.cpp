/*
 * Turns script text into tokens, one for each call of Next. Next skips blanks and comments,
 * records the position, then chooses by the first character between a word, a number, a string and
 * a symbol. The methods share the cursor m_p, which only moves forward, and the pair m_line and
 * m_lineStart, from which error positions and token columns are worked out. Malformed text leaves
 * through Fail as a LexError, so a returned token is complete. TokenName goes the other way and
 * turns a token kind into words for messages.
 */
#include "platform/script/internal/Lexer.h"

#include "platform/script/HostBinding.h"

#include <QHash>
#include <QStringView>
#include <limits>

namespace script::detail {

namespace {

const QHash<QString, Tok>& Keywords() {
    // Built on the first call and then shared. The keys must be spelled the way FoldIdentifier
    // returns them, because Next looks words up in folded form.
    static const QHash<QString, Tok> table = {
        {QStringLiteral("and"), Tok::And},         {QStringLiteral("array"), Tok::Array},
        {QStringLiteral("begin"), Tok::Begin},     {QStringLiteral("case"), Tok::Case},
        {QStringLiteral("const"), Tok::Const},     {QStringLiteral("div"), Tok::Div},
        {QStringLiteral("do"), Tok::Do},           {QStringLiteral("downto"), Tok::Downto},
        {QStringLiteral("else"), Tok::Else},       {QStringLiteral("end"), Tok::End},
        {QStringLiteral("except"), Tok::Except},   {QStringLiteral("finally"), Tok::Finally},
        {QStringLiteral("for"), Tok::For},         {QStringLiteral("function"), Tok::Function},
        {QStringLiteral("if"), Tok::If},           {QStringLiteral("in"), Tok::In},
        {QStringLiteral("mod"), Tok::Mod},         {QStringLiteral("nil"), Tok::Nil},
        {QStringLiteral("not"), Tok::Not},         {QStringLiteral("of"), Tok::Of},
        {QStringLiteral("or"), Tok::Or},
        {QStringLiteral("procedure"), Tok::Procedure}, {QStringLiteral("program"), Tok::Program},
        {QStringLiteral("raise"), Tok::Raise},     {QStringLiteral("repeat"), Tok::Repeat},
        {QStringLiteral("shl"), Tok::Shl},         {QStringLiteral("shr"), Tok::Shr},
        {QStringLiteral("then"), Tok::Then},       {QStringLiteral("to"), Tok::To},
        {QStringLiteral("try"), Tok::Try},         {QStringLiteral("until"), Tok::Until},
        {QStringLiteral("uses"), Tok::Uses},       {QStringLiteral("var"), Tok::Var},
        {QStringLiteral("while"), Tok::While},     {QStringLiteral("with"), Tok::With},
        {QStringLiteral("xor"), Tok::Xor},
    };
    return table;
}

// Only ASCII letters and the underscore start a name. A letter such as é outside strings and
// comments therefore ends in the illegal character error of Next.
bool IsIdentStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}
bool IsIdentPart(QChar c) {
    const char16_t u = c.unicode();
    return IsIdentStart(c) || (u >= '0' && u <= '9');
}
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
// The result -1 doubles as the test for "not a hex digit", which ends the digit loops. For example
// 'b' gives 98 - 97 + 10 = 11.
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// 2147483647 still becomes an Int32, while 2147483648 becomes an Int64. The callers have already
// limited v to the int64_t maximum, so the second cast cannot turn negative; $FFFFFFFF is
// 4294967295, not -1.
rtl::Variant IntegerValue(uint64_t v) {
    if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return rtl::Variant(static_cast<int>(v));
    return rtl::Variant(static_cast<int64_t>(v));
}

}  // namespace

// Keeps pointers into the characters of source, not a copy, so the string must stay alive and
// unchanged as long as the lexer is used.
Lexer::Lexer(const QString& source)
    : m_p(source.constData()), m_end(source.constData() + source.size()), m_lineStart(source.constData()) {}

// The column is counted from m_lineStart, so the position passed in must lie on the current line.
void Lexer::Fail(const QString& message, const QChar* at) const { throw LexError{message, m_line, Column(at)}; }

void Lexer::SkipBlanksAndComments() {
    // Each pass consumes one blank, one line feed or one whole comment, so these can follow each
    // other in any order. A // comment stops in front of its line feed, which the next pass
    // counts.
    for (;;) {
        if (m_p >= m_end) return;
        const char16_t c = m_p->unicode();
        // Only a line feed starts a new line. A carriage return is skipped as a blank, so a CR LF
        // pair counts once.
        if (c == '\n') {
            ++m_p;
            ++m_line;
            m_lineStart = m_p;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == 0xFEFF) {
            ++m_p;
        } else if (c == '/' && m_p + 1 < m_end && m_p[1] == u'/') {
            while (m_p < m_end && *m_p != u'\n') ++m_p;
        } else if (c == '{' || (c == '(' && m_p + 1 < m_end && m_p[1] == u'*')) {
            // The opening position is kept because the loop below moves m_line and m_lineStart on.
            // Comments do not nest: the first matching closer ends them, and the closer of the
            // other style is plain text.
            const QChar* start = m_p;
            const int startLine = m_line;
            const QChar* startLineStart = m_lineStart;
            const bool brace = c == '{';
            // Both characters of "(*" are skipped, so that "(*)" does not count as closed by its
            // own star.
            m_p += brace ? 1 : 2;
            for (;;) {
                if (m_p >= m_end) {
                    // Goes back to the line of the opener before failing. Otherwise the error
                    // would name the last line, and the column would be counted from a line start
                    // behind the opener.
                    m_line = startLine;
                    m_lineStart = startLineStart;
                    Fail(QStringLiteral("Unterminated comment"), start);
                }
                if (brace && *m_p == u'}') {
                    ++m_p;
                    break;
                }
                if (!brace && *m_p == u'*' && m_p + 1 < m_end && m_p[1] == u')') {
                    m_p += 2;
                    break;
                }
                if (*m_p == u'\n') {
                    ++m_line;
                    m_lineStart = m_p + 1;
                }
                ++m_p;
            }
        } else {
            return;
        }
    }
}

Token Lexer::Next() {
    SkipBlanksAndComments();
    Token t;
    // Taken after the blanks and before the cursor moves. ReadNumber and ReadString return fresh
    // tokens with default positions, which is why their results get these values copied in.
    t.Line = m_line;
    t.Column = Column(m_p);
    // The cursor stays at the end, so further calls keep returning Eof.
    if (m_p >= m_end) {
        t.Kind = Tok::Eof;
        return t;
    }
    const QChar* start = m_p;
    const char16_t c = m_p->unicode();

    if (IsIdentStart(*m_p)) {
        while (m_p < m_end && IsIdentPart(*m_p)) ++m_p;
        // Text keeps the spelling of the script; folding serves only the keyword lookup. A word
        // missing from the table is an Ident.
        t.Text = QString(start, static_cast<int>(m_p - start));
        const auto it = Keywords().constFind(FoldIdentifier(t.Text));
        t.Kind = it == Keywords().constEnd() ? Tok::Ident : it.value();
        return t;
    }
    if (IsDigit(*m_p) || c == '$') {
        Token n = ReadNumber(start);
        n.Line = t.Line;
        n.Column = t.Column;
        return n;
    }
    if (c == '\'' || c == '#') {
        Token s = ReadString(start);
        s.Line = t.Line;
        s.Column = t.Column;
        return s;
    }

    // Looks one character ahead without consuming it, and answers false at the end of the text.
    auto two = [&](char16_t second) { return m_p + 1 < m_end && m_p[1].unicode() == second; };
    int length = 1;
    switch (c) {
        case '+': t.Kind = Tok::Plus; break;
        case '-': t.Kind = Tok::Minus; break;
        case '*': t.Kind = Tok::Star; break;
        case '/': t.Kind = Tok::Slash; break;
        case '=': t.Kind = Tok::Equal; break;
        case ',': t.Kind = Tok::Comma; break;
        case ';': t.Kind = Tok::Semicolon; break;
        case '(': t.Kind = Tok::LParen; break;
        case ')': t.Kind = Tok::RParen; break;
        case '[': t.Kind = Tok::LBracket; break;
        case ']': t.Kind = Tok::RBracket; break;
        // The longer symbols are tried first; otherwise "<=" would come out as Less followed by
        // Equal.
        case '<':
            if (two('=')) { t.Kind = Tok::LessEqual; length = 2; }
            else if (two('>')) { t.Kind = Tok::NotEqual; length = 2; }
            else t.Kind = Tok::Less;
            break;
        case '>':
            if (two('=')) { t.Kind = Tok::GreaterEqual; length = 2; }
            else t.Kind = Tok::Greater;
            break;
        case ':':
            if (two('=')) { t.Kind = Tok::Assign; length = 2; }
            else t.Kind = Tok::Colon;
            break;
        // In "1..5" ReadNumber stops before the first point, so this case yields DotDot and the
        // next call reads 5.
        case '.':
            if (two('.')) { t.Kind = Tok::DotDot; length = 2; }
            else t.Kind = Tok::Dot;
            break;
        default:
            Fail(QStringLiteral("Illegal character in input: '%1' (#%2)").arg(QString(*m_p)).arg(int(c)), m_p);
    }
    m_p += length;
    t.Text = QString(start, length);
    return t;
}

Token Lexer::ReadNumber(const QChar* start) {
    Token t;
    if (*m_p == u'$') {
        ++m_p;
        uint64_t v = 0;
        const QChar* digits = m_p;
        while (m_p < m_end && HexValue(*m_p) >= 0) {
            // Tested before the shift, so v never exceeds the int64_t maximum: $7FFFFFFFFFFFFFFF
            // passes, $8000000000000000 fails at its last digit. Leading zeros do no harm.
            if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) >> 4))
                Fail(QStringLiteral("Integer constant too large"), start);
            v = (v << 4) | static_cast<uint64_t>(HexValue(*m_p));
            ++m_p;
        }
        if (m_p == digits) Fail(QStringLiteral("Invalid hexadecimal number"), start);
        // Makes "$1G" an error instead of the number $1 followed by the name G.
        if (m_p < m_end && IsIdentPart(*m_p)) Fail(QStringLiteral("Invalid hexadecimal number"), start);
        t.Kind = Tok::Integer;
        t.Value = IntegerValue(v);
        t.Text = QString(start, static_cast<int>(m_p - start));
        return t;
    }
    while (m_p < m_end && IsDigit(*m_p)) ++m_p;
    // A point belongs to the number only if a digit follows: "1.5" is a Float, but "1." is the
    // Integer 1 and then a Dot.
    bool isFloat = false;
    // "1..5" is a range, not a decimal point.
    if (m_p + 1 < m_end && *m_p == u'.' && IsDigit(m_p[1])) {
        isFloat = true;
        ++m_p;
        while (m_p < m_end && IsDigit(*m_p)) ++m_p;
    }
    if (m_p < m_end && (*m_p == u'e' || *m_p == u'E')) {
        // Looks past the sign with a separate pointer and moves m_p only if a digit follows. In
        // "2E+" the cursor stays on the E, and the check after this block rejects the number.
        const QChar* e = m_p + 1;
        if (e < m_end && (*e == u'+' || *e == u'-')) ++e;
        if (e < m_end && IsDigit(*e)) {
            isFloat = true;
            m_p = e;
            while (m_p < m_end && IsDigit(*m_p)) ++m_p;
        }
    }
    if (m_p < m_end && IsIdentPart(*m_p)) Fail(QStringLiteral("Invalid number"), start);
    t.Text = QString(start, static_cast<int>(m_p - start));
    if (isFloat) {
        bool ok = false;
        const double v = QStringView(t.Text).toDouble(&ok);  // C locale, "." decimal point
        // The syntax has been checked by now, so what fails here is the range, as with 1e999.
        if (!ok) Fail(QStringLiteral("Invalid number"), start);
        t.Kind = Tok::Float;
        t.Value = rtl::Variant(v);
        return t;
    }
    uint64_t v = 0;
    for (const QChar ch : t.Text) {
        const uint64_t digit = ch.unicode() - '0';
        // The test v * 10 + digit <= maximum, rearranged so that it cannot overflow itself. With v
        // = 922337203685477580 a last digit of 7 passes and 8 fails.
        if (v > (static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) - digit) / 10)
            Fail(QStringLiteral("Integer constant too large"), start);
        v = v * 10 + digit;
    }
    t.Kind = Tok::Integer;
    t.Value = IntegerValue(v);
    return t;
}

// Collects the value, not the source text, from quoted parts and character codes until something
// else follows; even a blank ends the literal.
Token Lexer::ReadString(const QChar* start) {
    Token t;
    t.Kind = Tok::String;
    QString value;
    while (m_p < m_end && (*m_p == u'\'' || *m_p == u'#')) {
        if (*m_p == u'\'') {
            const QChar* open = m_p;
            ++m_p;
            for (;;) {
                // Quoted parts cannot span lines, which also keeps m_lineStart valid for the
                // error. The position is the quote that opened this part, not the start of the
                // whole literal.
                if (m_p >= m_end || *m_p == u'\n' || *m_p == u'\r') Fail(QStringLiteral("Unterminated string"), open);
                if (*m_p == u'\'') {
                    // A doubled quote stands for one quote and does not close the part: four
                    // quotes in a row give a text of one quote.
                    if (m_p + 1 < m_end && m_p[1] == u'\'') {
                        value += QLatin1Char('\'');
                        m_p += 2;
                        continue;
                    }
                    ++m_p;
                    break;
                }
                value += *m_p;
                ++m_p;
            }
        } else {
            const QChar* hash = m_p;
            ++m_p;
            uint32_t code = 0;
            const QChar* digits;
            if (m_p < m_end && *m_p == u'$') {
                ++m_p;
                digits = m_p;
                while (m_p < m_end && HexValue(*m_p) >= 0) {
                    code = code * 16 + static_cast<uint32_t>(HexValue(*m_p));
                    // Checked after each digit, so code is at most 0x10FFFF before the next
                    // multiplication and cannot overflow 32 bits. The decimal branch does the
                    // same.
                    if (code > 0x10FFFF) Fail(QStringLiteral("Invalid character code"), hash);
                    ++m_p;
                }
            } else {
                digits = m_p;
                while (m_p < m_end && IsDigit(*m_p)) {
                    code = code * 10 + (m_p->unicode() - '0');
                    if (code > 0x10FFFF) Fail(QStringLiteral("Invalid character code"), hash);
                    ++m_p;
                }
            }
            // Catches "#" and "#$" without a digit behind them.
            if (m_p == digits) Fail(QStringLiteral("Invalid character code"), hash);
            // Codes above 0xFFFF take two UTF-16 units, so #$1F600 adds 2 to the length of the
            // text.
            if (code > 0xFFFF) {
                const char32_t cp = code;
                value += QString::fromUcs4(&cp, 1);
            } else {
                value += QChar(static_cast<char16_t>(code));
            }
        }
    }
    (void)start;
    t.Text = value;
    return t;
}

// Symbols need their own case here, or they are reported as "token". Keywords do not: they are
// found by searching the keyword table for the kind.
QString TokenName(Tok kind) {
    switch (kind) {
        case Tok::Eof: return QStringLiteral("end of file");
        case Tok::Ident: return QStringLiteral("identifier");
        case Tok::Integer: return QStringLiteral("integer constant");
        case Tok::Float: return QStringLiteral("real constant");
        case Tok::String: return QStringLiteral("string constant");
        case Tok::Plus: return QStringLiteral("'+'");
        case Tok::Minus: return QStringLiteral("'-'");
        case Tok::Star: return QStringLiteral("'*'");
        case Tok::Slash: return QStringLiteral("'/'");
        case Tok::Equal: return QStringLiteral("'='");
        case Tok::NotEqual: return QStringLiteral("'<>'");
        case Tok::Less: return QStringLiteral("'<'");
        case Tok::Greater: return QStringLiteral("'>'");
        case Tok::LessEqual: return QStringLiteral("'<='");
        case Tok::GreaterEqual: return QStringLiteral("'>='");
        case Tok::Assign: return QStringLiteral("':='");
        case Tok::Colon: return QStringLiteral("':'");
        case Tok::Semicolon: return QStringLiteral("';'");
        case Tok::Comma: return QStringLiteral("','");
        case Tok::Dot: return QStringLiteral("'.'");
        case Tok::DotDot: return QStringLiteral("'..'");
        case Tok::LParen: return QStringLiteral("'('");
        case Tok::RParen: return QStringLiteral("')'");
        case Tok::LBracket: return QStringLiteral("'['");
        case Tok::RBracket: return QStringLiteral("']'");
        default: break;
    }
    for (auto it = Keywords().constBegin(); it != Keywords().constEnd(); ++it)
        if (it.value() == kind) return QStringLiteral("'%1'").arg(it.key());
    return QStringLiteral("token");
}

}  // namespace script::detail
