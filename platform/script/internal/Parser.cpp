/*
 * Turns script source into a syntax tree by recursive descent, looking one token ahead.
 * Declarations and statements call down into the expression levels, which run from comparisons
 * through sums and products to prefix operators, postfix chains and single operands. Each level
 * builds its nodes bottom-up and hands ownership to its caller. Names are recorded with their
 * positions but not resolved here. The first error, lexical or syntactic, ends the parse with a
 * ParseError, and nesting is limited both while recursing and while building the tree.
 */
#include "platform/script/internal/Parser.h"

#include <algorithm>

namespace script::detail {

namespace {

// Between calls m_tok is the next token not yet consumed. A parse method starts with m_tok on the
// first token of its construct and leaves it on the first token after it, so a keyword tested by
// the caller is still there for the method to skip.
class Parser {
public:
    // The first token is read here so that m_tok is valid before Program looks at it. A lexical
    // error at the very start is therefore thrown from the constructor.
    explicit Parser(const QString& source) : m_lex(source) { Advance(); }

    std::unique_ptr<SProgram> Program();

private:
    Lexer m_lex;
    Token m_tok;
    // Shared by statements, expressions, factors, type references and nested routines, so that
    // mixed nesting counts towards one limit and the recursion cannot exhaust the native stack.
    int m_nesting = 0;

    // Holds one nesting level for the life of a scope and gives it back on return or exception.
    // When the constructor itself throws, the destructor does not run and the count stays raised,
    // but that error ends the parse.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            if (++p.m_nesting > MaxNesting) p.Error(QStringLiteral("Statements or expressions nested too deeply"));
        }
        ~Nest() { --p.m_nesting; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    void Advance() {
        try {
            m_tok = m_lex.Next();
        } catch (const LexError& e) {
            // Lexical errors are rethrown as ParseError so that callers have one error type to
            // handle, with the lexer's position kept.
            throw ParseError{e.Message, e.Line, e.Column};
        }
    }
    bool Is(Tok k) const { return m_tok.Kind == k; }
    // Consumes the token only if it matches, so a false result leaves the parser where it was.
    // Optional parts and comma lists rely on this.
    bool Accept(Tok k) {
        if (!Is(k)) return false;
        Advance();
        return true;
    }
    SPos Pos() const { return SPos{m_tok.Line, m_tok.Column}; }
    [[noreturn]] void Error(const QString& message) const { throw ParseError{message, m_tok.Line, m_tok.Column}; }
    QString Found() const {
        if (Is(Tok::Ident)) return QStringLiteral("identifier '%1'").arg(m_tok.Text);
        return TokenName(m_tok.Kind);
    }
    [[noreturn]] void Expected(const QString& what) const {
        Error(QStringLiteral("%1 expected but %2 found").arg(what, Found()));
    }
    void Expect(Tok k) {
        if (!Accept(k)) Expected(TokenName(k));
    }
    QString ExpectIdent() {
        if (!Is(Tok::Ident)) Expected(QStringLiteral("Identifier"));
        // The text is copied before Advance, which overwrites m_tok.
        QString name = m_tok.Text;
        Advance();
        return name;
    }

    SExprP Node(SExprKind kind, SPos pos) {
        auto e = std::make_unique<SExpr>();
        e->Kind = kind;
        e->Pos = pos;
        return e;
    }
    // A kid must be complete before it is added, because its depth is read once here and later
    // growth would not reach the parent. Nest alone is not enough: a.b.c.d is built by a loop in
    // Factor, which deepens the tree without recursing. The error is placed at the parent, since
    // the current token may be far past it.
    void AddKid(SExpr& parent, SExprP kid) {
        parent.Depth = std::max(parent.Depth, kid->Depth + 1);
        if (parent.Depth > MaxNesting)
            throw ParseError{QStringLiteral("Expression too complex"), parent.Pos.Line, parent.Pos.Column};
        parent.Kids.push_back(std::move(kid));
    }

    // Whether the token is the identifier `word` (words that are keywords only where
    // they stand: type, record, on).
    bool IsWord(const char* word) const {
        return Is(Tok::Ident) && m_tok.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void VarSection(SDecls& decls);
    void ConstSection(SDecls& decls);
    void TypeSection(SDecls& decls);
    STypeRef TypeRef();
    std::unique_ptr<SRoutine> Routine();
    void ExceptHandlers(SStmt& s);

    SStmtP Statement();
    SStmtP Compound();
    std::vector<SStmtP> StatementList();
    // Tells whether a statement can stop here, which allows empty statements and a raise without
    // operand. Eof is included so that an unfinished block is reported by the caller as a missing
    // 'end' or similar.
    bool AtStatementEnd() const {
        switch (m_tok.Kind) {
            case Tok::Semicolon: case Tok::End: case Tok::Else: case Tok::Until: case Tok::Except:
            case Tok::Finally: case Tok::Eof:
                return true;
            default:
                return false;
        }
    }

    SExprP Expression();
    SExprP Simple();
    SExprP Term();
    SExprP Factor();
    SExprP Primary();
    SExprP ArrayLiteral();
    // Operators of one precedence level associate to the left; a run of them is
    // kept as one flat node so that long sums do not make deep trees.
    SExprP Chain(SExprP first) {
        // For a - b + c the finished node has Kids a, b, c and Ops Sub, Add: Ops[i] stands between
        // Kids[i] and Kids[i + 1]. A chain starts with one kid and no operator, and Link adds one
        // of each, so Kids stays one longer than Ops.
        auto e = Node(SExprKind::Binary, first->Pos);
        AddKid(*e, std::move(first));
        return e;
    }
    void Link(SExpr& chain, SOp op, SPos pos, SExprP operand) {
        chain.Ops.push_back(op);
        chain.OpPos.push_back(pos);
        AddKid(chain, std::move(operand));
    }
    // A chain that met no operator is replaced by its only operand. Otherwise a plain x would
    // arrive wrapped in a Binary node from each level it passed through.
    static SExprP Finish(SExprP chain) {
        if (chain->Kids.size() == 1) return std::move(chain->Kids[0]);
        return chain;
    }
};

std::unique_ptr<SProgram> Parser::Program() {
    auto program = std::make_unique<SProgram>();
    if (Accept(Tok::Program)) {
        ExpectIdent();
        Expect(Tok::Semicolon);
    }
    // Unit names are accepted and ignored: the library is always there, and
    // scripts cannot load code from anywhere else.
    if (Accept(Tok::Uses)) {
        do {
            ExpectIdent();
        } while (Accept(Tok::Comma));
        Expect(Tok::Semicolon);
    }
    // Sections may come in any order and may be repeated, even after a main block that ends
    // without a dot. A script without a main block is accepted and leaves Main null.
    for (;;) {
        switch (m_tok.Kind) {
            case Tok::Var:
                VarSection(program->Globals);
                break;
            case Tok::Const:
                ConstSection(program->Globals);
                break;
            case Tok::Procedure:
            case Tok::Function:
                program->Routines.push_back(Routine());
                break;
            case Tok::Ident:
                if (!IsWord("type")) Expected(QStringLiteral("Declaration or 'begin'"));
                TypeSection(program->Globals);
                break;
            case Tok::Begin:
                if (program->Main) Error(QStringLiteral("The script already has a main block"));
                program->Main = Compound();
                // The dot is seen but not skipped, so the text after it is not even read by the
                // lexer and cannot cause an error.
                if (Is(Tok::Dot)) return program;  // text after "end." is ignored
                Accept(Tok::Semicolon);
                break;
            case Tok::Eof:
                return program;
            default:
                Expected(QStringLiteral("Declaration or 'begin'"));
        }
    }
}

void Parser::VarSection(SDecls& decls) {
    Advance();
    do {
        // Marks where the current name group starts, because the type follows the names. In "a, b:
        // T; c: U;" the first group fills entries 0 and 1, and the second starts at 2 and leaves
        // them alone. A group without a colon keeps an empty type.
        const size_t first = decls.Vars.size();
        do {
            const SPos pos = Pos();
            decls.Vars.push_back(SVarDecl{ExpectIdent(), pos, {}});
        } while (Accept(Tok::Comma));
        if (Accept(Tok::Colon)) {
            const STypeRef type = TypeRef();
            for (size_t i = first; i < decls.Vars.size(); ++i) decls.Vars[i].Type = type;
        }
        // "type" arrives as an ordinary identifier, so without the second test a following type
        // section would be read as one more variable. The const and type sections end the same
        // way.
        Expect(Tok::Semicolon);
    } while (Is(Tok::Ident) && !IsWord("type"));
}

void Parser::ConstSection(SDecls& decls) {
    Advance();
    do {
        SConstDecl c;
        c.Pos = Pos();
        c.Name = ExpectIdent();
        // The declared type is checked for syntax and then dropped; only the value is kept.
        if (Accept(Tok::Colon)) TypeRef();
        Expect(Tok::Equal);
        c.Value = Expression();
        Expect(Tok::Semicolon);
        decls.Consts.push_back(std::move(c));
    } while (Is(Tok::Ident) && !IsWord("type"));
}

// type
//   TName = record a, b: T; c: T; end;   (a record: a value with named fields)
//   TKind = (kOne, kTwo);                (an enumeration: constants 0, 1, ...)
//   TList = array of TName;              (another name of a type)
void Parser::TypeSection(SDecls& decls) {
    Advance();
    do {
        STypeDecl t;
        t.Pos = Pos();
        t.Name = ExpectIdent();
        Expect(Tok::Equal);
        if (IsWord("record")) {
            t.Form = STypeDecl::Kind::Record;
            Advance();
            // The semicolon after the last field is optional: without it the loop breaks, with it
            // the loop condition sees 'end'. An empty record is accepted too.
            while (!Is(Tok::End)) {
                const size_t first = t.Fields.size();
                do {
                    const SPos pos = Pos();
                    t.Fields.push_back(SVarDecl{ExpectIdent(), pos, {}});
                } while (Accept(Tok::Comma));
                Expect(Tok::Colon);
                const STypeRef type = TypeRef();
                for (size_t i = first; i < t.Fields.size(); ++i) t.Fields[i].Type = type;
                if (!Accept(Tok::Semicolon)) break;
            }
            Expect(Tok::End);
        } else if (Accept(Tok::LParen)) {
            // Only the names are stored, in source order, so that order must be kept: a value's
            // number follows from its place in the list.
            t.Form = STypeDecl::Kind::Enumeration;
            do {
                const SPos pos = Pos();
                t.Values.push_back(SVarDecl{ExpectIdent(), pos, {}});
            } while (Accept(Tok::Comma));
            Expect(Tok::RParen);
        } else {
            t.Alias = TypeRef();
        }
        Expect(Tok::Semicolon);
        decls.Types.push_back(std::move(t));
    } while (Is(Tok::Ident) && !IsWord("type"));
}

// Types are not enforced (every variable holds a variant); the name is kept so that
// record fields can be found and record variables start with their fields.
STypeRef Parser::TypeRef() {
    Nest nest(*this);
    STypeRef type;
    // "array of array of T" gives ArrayDepth 2 and Name T. One bracket pair counts once however
    // many ranges it has, so "array[1..3, 1..4] of T" gives depth 1.
    while (Accept(Tok::Array)) {
        if (Accept(Tok::LBracket)) {
            do {
                // Bounds are parsed to get past them and their trees are discarded at once, so
                // they have no effect on the variable.
                Expression();
                if (Accept(Tok::DotDot)) Expression();
            } while (Accept(Tok::Comma));
            Expect(Tok::RBracket);
        }
        Expect(Tok::Of);
        ++type.ArrayDepth;
    }
    // In a dotted name the last part replaces the earlier ones, so Lib.TItem is kept as TItem.
    type.Name = ExpectIdent();
    while (Accept(Tok::Dot)) type.Name = ExpectIdent();
    return type;
}

std::unique_ptr<SRoutine> Parser::Routine() {
    auto r = std::make_unique<SRoutine>();
    // Has to be read before Advance, while the keyword is still the current token.
    r->IsFunction = Is(Tok::Function);
    Advance();
    r->Pos = Pos();
    r->Name = ExpectIdent();
    if (Accept(Tok::LParen)) {
        if (!Is(Tok::RParen)) {
            do {
                // Set once per group, so a modifier covers all its names: "var a, b: T; c: T"
                // passes a and b by reference and c by value.
                bool byRef = false;
                if (Accept(Tok::Var))
                    byRef = true;
                else
                    Accept(Tok::Const);
                bool first = true;
                const size_t group = r->Params.size();
                do {
                    SPos pos = Pos();
                    QString name = ExpectIdent();
                    // "out" is a parameter modifier only before a name; elsewhere it is a name.
                    if (first && !byRef && Is(Tok::Ident) && name.compare(QLatin1String("out"), Qt::CaseInsensitive) == 0) {
                        byRef = true;
                        pos = Pos();
                        name = ExpectIdent();
                    }
                    first = false;
                    r->Params.push_back(SParam{name, pos, byRef, {}, nullptr});
                } while (Accept(Tok::Comma));
                if (Accept(Tok::Colon)) {
                    const STypeRef type = TypeRef();
                    // The parameters of a group share one default expression, hence the shared
                    // pointer: in "a, b: Integer = 0" both refer to the same tree. A default is
                    // accepted only after a type.
                    std::shared_ptr<SExpr> defaultValue;
                    if (Accept(Tok::Equal)) defaultValue = Expression();
                    for (size_t i = group; i < r->Params.size(); ++i) {
                        r->Params[i].Type = type;
                        r->Params[i].Default = defaultValue;
                    }
                }
            } while (Accept(Tok::Semicolon));
        }
        Expect(Tok::RParen);
    }
    if (r->IsFunction && Accept(Tok::Colon)) r->ResultType = TypeRef();
    Expect(Tok::Semicolon);
    for (;;) {
        if (Is(Tok::Var))
            VarSection(r->Locals);
        else if (Is(Tok::Const))
            ConstSection(r->Locals);
        else if (IsWord("type"))
            TypeSection(r->Locals);
        else if (Is(Tok::Procedure) || Is(Tok::Function)) {
            // Routine calls itself here without passing through Statement or Expression, so this
            // recursion has to be counted on its own.
            Nest nest(*this);
            r->Locals.Routines.push_back(Routine());
        } else
            break;
    }
    if (!Is(Tok::Begin)) Expected(TokenName(Tok::Begin));
    r->Body = Compound();
    Accept(Tok::Semicolon);
    return r;
}

SStmtP Parser::Compound() {
    auto s = std::make_unique<SStmt>();
    s->Kind = SStmtKind::Compound;
    s->Pos = Pos();
    Expect(Tok::Begin);
    s->Body = StatementList();
    Expect(Tok::End);
    return s;
}

std::vector<SStmtP> Parser::StatementList() {
    std::vector<SStmtP> list;
    for (;;) {
        // The list is never empty, because Statement returns an Empty node where nothing stands.
        // "a; b; end" gives three entries, the last one Empty, and this is how a trailing
        // semicolon is allowed.
        list.push_back(Statement());
        if (!Accept(Tok::Semicolon)) return list;
    }
}

SStmtP Parser::Statement() {
    Nest nest(*this);
    auto s = std::make_unique<SStmt>();
    s->Pos = Pos();
    switch (m_tok.Kind) {
        case Tok::Begin:
            return Compound();
        case Tok::If:
            Advance();
            s->Kind = SStmtKind::If;
            s->Exprs.push_back(Expression());
            Expect(Tok::Then);
            s->Body.push_back(Statement());
            // The inner Statement has already taken any else that follows it, so an else belongs
            // to the nearest if. Body[0] is the then part and Body[1] the else part.
            if (Accept(Tok::Else)) {
                s->HasElse = true;
                s->Body.push_back(Statement());
            }
            return s;
        case Tok::Case:
            Advance();
            s->Kind = SStmtKind::Case;
            s->Exprs.push_back(Expression());
            Expect(Tok::Of);
            while (!Is(Tok::Else) && !Is(Tok::End)) {
                SCaseBranch branch;
                do {
                    SExprP label = Expression();
                    // Expression stops before "..", so "1..5" becomes a Range node with kids 1 and
                    // 5, and a lone label stays a plain expression.
                    if (Is(Tok::DotDot)) {
                        auto range = Node(SExprKind::Range, Pos());
                        Advance();
                        AddKid(*range, std::move(label));
                        AddKid(*range, Expression());
                        label = std::move(range);
                    }
                    branch.Labels.push_back(std::move(label));
                } while (Accept(Tok::Comma));
                Expect(Tok::Colon);
                branch.Body = Statement();
                s->Branches.push_back(std::move(branch));
                // A branch without a semicolon has to be the last, though else may follow either
                // way. In "1: if a then b; else c" the semicolon closes the if, so the else
                // belongs to the case; without it the inner if would take the else.
                if (!Accept(Tok::Semicolon)) break;
            }
            if (Accept(Tok::Else)) {
                s->HasElse = true;
                auto elseBlock = std::make_unique<SStmt>();
                elseBlock->Kind = SStmtKind::Compound;
                elseBlock->Pos = Pos();
                elseBlock->Body = StatementList();
                s->Else = std::move(elseBlock);
            }
            Expect(Tok::End);
            return s;
        case Tok::For: {
            Advance();
            s->Kind = SStmtKind::For;
            // Exprs holds the loop variable, the start and the end, in that order. The variable is
            // read as a bare identifier, so a member or an indexed element cannot be used.
            auto var = Node(SExprKind::Name, Pos());
            var->Text = ExpectIdent();
            s->Exprs.push_back(std::move(var));
            Expect(Tok::Assign);
            s->Exprs.push_back(Expression());
            if (Accept(Tok::Downto))
                s->Downto = true;
            else
                Expect(Tok::To);
            s->Exprs.push_back(Expression());
            Expect(Tok::Do);
            s->Body.push_back(Statement());
            return s;
        }
        case Tok::While:
            Advance();
            s->Kind = SStmtKind::While;
            s->Exprs.push_back(Expression());
            Expect(Tok::Do);
            s->Body.push_back(Statement());
            return s;
        case Tok::Repeat:
            Advance();
            s->Kind = SStmtKind::Repeat;
            // 'until' closes the body, so a statement list is read without begin and end.
            s->Body = StatementList();
            Expect(Tok::Until);
            s->Exprs.push_back(Expression());
            return s;
        case Tok::Try:
            Advance();
            // The body is read before the kind is known, since only the keyword after it tells
            // except from finally.
            s->Body = StatementList();
            if (Accept(Tok::Except)) {
                s->Kind = SStmtKind::TryExcept;
                // An "on" directly after except always starts a handler list. ExceptHandlers
                // consumes the closing 'end' itself, so this path must return without expecting
                // another.
                if (IsWord("on")) {
                    ExceptHandlers(*s);
                    return s;
                }
            } else if (Accept(Tok::Finally)) {
                s->Kind = SStmtKind::TryFinally;
            } else {
                Expected(QStringLiteral("'except' or 'finally'"));
            }
            s->Handler = StatementList();
            Expect(Tok::End);
            return s;
        case Tok::Raise:
            Advance();
            s->Kind = SStmtKind::Raise;
            // A bare raise leaves Exprs empty, which is what sets it apart from a raise with an
            // operand.
            if (!AtStatementEnd()) s->Exprs.push_back(Expression());
            return s;
        case Tok::With:
            Advance();
            s->Kind = SStmtKind::With;
            do {
                s->Exprs.push_back(Expression());
            } while (Accept(Tok::Comma));
            Expect(Tok::Do);
            s->Body.push_back(Statement());
            return s;
        default:
            break;
    }
    if (AtStatementEnd()) {
        s->Kind = SStmtKind::Empty;
        return s;
    }
    if (!Is(Tok::Ident) && !Is(Tok::LParen)) Expected(QStringLiteral("Statement"));
    // Factor stops before binary operators, so "a + b;" is no statement: a is taken and the + is
    // left for the caller to reject.
    SExprP target = Factor();
    if (Is(Tok::Assign)) {
        // An assignment is placed at its ":=", while the target node keeps its own position.
        s->Pos = Pos();
        Advance();
        s->Kind = SStmtKind::Assign;
        s->Exprs.push_back(std::move(target));
        s->Exprs.push_back(Expression());
        return s;
    }
    // Whatever is not assigned to becomes a Call statement, including a bare name or member
    // without parentheses, whose expression then has no Call node.
    s->Kind = SStmtKind::Call;
    s->Exprs.push_back(std::move(target));
    return s;
}

// except
//   on E: EClass do Statement;
//   on EOther do Statement;
// else
//   Statements
// end
void Parser::ExceptHandlers(SStmt& s) {
    while (IsWord("on")) {
        Advance();
        SExceptOn on;
        on.ClassPos = Pos();
        on.ClassName = ExpectIdent();
        if (Accept(Tok::Colon)) {
            // Whether the first name is a variable or a class shows only at the colon. "on E:
            // EFoo" moves E to VarName and reads EFoo as the class, while "on EFoo" leaves VarName
            // empty.
            on.VarName = on.ClassName;
            on.VarPos = on.ClassPos;
            on.ClassPos = Pos();
            on.ClassName = ExpectIdent();
        }
        Expect(Tok::Do);
        on.Body = Statement();
        s.On.push_back(std::move(on));
        if (!Accept(Tok::Semicolon)) break;
    }
    if (Accept(Tok::Else)) {
        // Handler is also used for a plain except block. There HasElse stays false and On empty,
        // while here it holds what runs under else.
        s.HasElse = true;
        s.Handler = StatementList();
    }
    Expect(Tok::End);
}

// Takes at most one comparison, so in "a < b < c" the second < is left for the caller. Comparisons
// bind loosest: "a > 0 and b > 0" groups as a > (0 and b) and then stops at the second >, so such
// conditions need parentheses.
SExprP Parser::Expression() {
    Nest nest(*this);
    SExprP left = Simple();
    SOp op;
    switch (m_tok.Kind) {
        case Tok::Equal: op = SOp::Eq; break;
        case Tok::NotEqual: op = SOp::Ne; break;
        case Tok::Less: op = SOp::Lt; break;
        case Tok::Greater: op = SOp::Gt; break;
        case Tok::LessEqual: op = SOp::Le; break;
        case Tok::GreaterEqual: op = SOp::Ge; break;
        case Tok::In: op = SOp::In; break;
        default: return left;
    }
    const SPos pos = Pos();
    Advance();
    SExprP e = Chain(std::move(left));
    Link(*e, op, pos, Simple());
    return e;
}

// In "1 + 2 * 3" the first Term returns 1 and the second takes 2 * 3 whole, giving Kids 1 and a
// nested chain. "or" and "xor" have the same precedence as + and -.
SExprP Parser::Simple() {
    SExprP chain = Chain(Term());
    for (;;) {
        SOp op;
        switch (m_tok.Kind) {
            case Tok::Plus: op = SOp::Add; break;
            case Tok::Minus: op = SOp::Sub; break;
            case Tok::Or: op = SOp::Or; break;
            case Tok::Xor: op = SOp::Xor; break;
            default: return Finish(std::move(chain));
        }
        const SPos pos = Pos();
        Advance();
        Link(*chain, op, pos, Term());
    }
}

// "and" binds like *, so "a or b and c" groups as a or (b and c). Operands are factors, so "a *
// -b" needs no parentheses.
SExprP Parser::Term() {
    SExprP chain = Chain(Factor());
    for (;;) {
        SOp op;
        switch (m_tok.Kind) {
            case Tok::Star: op = SOp::Mul; break;
            case Tok::Slash: op = SOp::Divide; break;
            case Tok::Div: op = SOp::IntDiv; break;
            case Tok::Mod: op = SOp::Mod; break;
            case Tok::And: op = SOp::And; break;
            case Tok::Shl: op = SOp::Shl; break;
            case Tok::Shr: op = SOp::Shr; break;
            default: return Finish(std::move(chain));
        }
        const SPos pos = Pos();
        Advance();
        Link(*chain, op, pos, Factor());
    }
}

// Prefix operators bind tighter than binary ones and looser than postfix parts: "not a = b" is
// (not a) = b, and "-a[1]" negates the element. Repeated prefixes recurse, so they count against
// the nesting limit.
SExprP Parser::Factor() {
    Nest nest(*this);
    SOp op;
    switch (m_tok.Kind) {
        case Tok::Not: op = SOp::Not; break;
        case Tok::Minus: op = SOp::Neg; break;
        case Tok::Plus: op = SOp::Plus; break;
        default: {
            SExprP e = Primary();
            // Each postfix part wraps what was read so far, so the last one ends up outermost and
            // Kids[0] is what it applies to. "obj.Items[2].Name" becomes Member Name over Index 2
            // over Member Items over obj.
            for (;;) {
                const SPos pos = Pos();
                if (Accept(Tok::Dot)) {
                    auto m = Node(SExprKind::Member, Pos());  // errors point at the member's name
                    m->Text = ExpectIdent();
                    AddKid(*m, std::move(e));
                    e = std::move(m);
                } else if (Accept(Tok::LParen)) {
                    auto c = Node(SExprKind::Call, e->Pos);
                    AddKid(*c, std::move(e));
                    // "f()" yields a Call node with only the callee as kid, which differs from "f"
                    // without a Call node.
                    if (!Is(Tok::RParen)) {
                        do {
                            AddKid(*c, Expression());
                        } while (Accept(Tok::Comma));
                    }
                    Expect(Tok::RParen);
                    e = std::move(c);
                } else if (Accept(Tok::LBracket)) {
                    // "a[i, j]" is one Index node with three kids, while "a[i][j]" is two nested
                    // nodes. Empty brackets are an error because an expression is required.
                    auto x = Node(SExprKind::Index, pos);
                    AddKid(*x, std::move(e));
                    do {
                        AddKid(*x, Expression());
                    } while (Accept(Tok::Comma));
                    Expect(Tok::RBracket);
                    e = std::move(x);
                } else {
                    return e;
                }
            }
        }
    }
    // The operator is still the current token, so the node takes its position before Advance.
    auto u = Node(SExprKind::Unary, Pos());
    u->Op = op;
    Advance();
    AddKid(*u, Factor());
    return u;
}

SExprP Parser::Primary() {
    const SPos pos = Pos();
    switch (m_tok.Kind) {
        case Tok::Integer:
        case Tok::Float: {
            auto e = Node(SExprKind::Literal, pos);
            e->Value = m_tok.Value;
            Advance();
            return e;
        }
        case Tok::String: {
            auto e = Node(SExprKind::Literal, pos);
            e->Value = rtl::Variant(m_tok.Text);
            Advance();
            return e;
        }
        case Tok::Nil:
            Advance();
            return Node(SExprKind::Nil, pos);
        case Tok::Ident: {
            auto e = Node(SExprKind::Name, pos);
            e->Text = m_tok.Text;
            Advance();
            return e;
        }
        // Parentheses leave no node; grouping survives in the shape of the tree. "a - (b - c)" is
        // a chain whose second kid is another chain, and "(x) := 1" has the same target as "x :=
        // 1".
        case Tok::LParen: {
            Advance();
            SExprP e = Expression();
            Expect(Tok::RParen);
            return e;
        }
        case Tok::LBracket:
            return ArrayLiteral();
        default:
            Expected(QStringLiteral("Expression"));
    }
}

// "[1, 3..5]" gives two kids, the literal 1 and a Range of 3 and 5, and "[]" gives none. Ranges
// are kept as written and not expanded here.
SExprP Parser::ArrayLiteral() {
    auto e = Node(SExprKind::ArrayLit, Pos());
    Expect(Tok::LBracket);
    if (!Is(Tok::RBracket)) {
        do {
            SExprP element = Expression();
            if (Is(Tok::DotDot)) {
                auto range = Node(SExprKind::Range, Pos());
                Advance();
                AddKid(*range, std::move(element));
                AddKid(*range, Expression());
                element = std::move(range);
            }
            AddKid(*e, std::move(element));
        } while (Accept(Tok::Comma));
    }
    Expect(Tok::RBracket);
    return e;
}

}  // namespace

// The parser lasts only for this call, and the caller owns the returned tree. A ParseError passes
// through to the caller, so no partial tree is returned.
std::unique_ptr<SProgram> ParseProgram(const QString& source) { return Parser(source).Program(); }

}  // namespace script::detail
