#pragma once
// Syntax tree of a script as the parser reads it, before names are resolved.

#include "platform/rtl/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace script::detail {

struct SPos {
    int Line = 0;
    int Column = 0;
};

enum class SOp : uint8_t {
    Add, Sub, Mul, Divide, IntDiv, Mod, Shl, Shr, And, Or, Xor,
    Eq, Ne, Lt, Gt, Le, Ge, In,
    Neg, Plus, Not,
};

enum class SExprKind : uint8_t {
    Literal,   // Value
    Nil,
    Name,      // Text
    Unary,     // Op, Kids[0]
    Binary,    // Kids[0] Ops[0] Kids[1] Ops[1] Kids[2] ..., evaluated from the left
    ArrayLit,  // Kids: elements; an element may be a Range
    Range,     // Kids[0]..Kids[1] (only inside [...])
    Member,    // Kids[0].Text
    Call,      // Kids[0](Kids[1..])
    Index,     // Kids[0][Kids[1..]]
};

struct SExpr {
    SExprKind Kind = SExprKind::Literal;
    SPos Pos;
    SOp Op = SOp::Add;
    int Depth = 1;  // height of this subtree
    std::vector<SOp> Ops;    // Binary
    std::vector<SPos> OpPos; // Binary: where each operator stands
    QString Text;
    rtl::Variant Value;
    std::vector<std::unique_ptr<SExpr>> Kids;
};
using SExprP = std::unique_ptr<SExpr>;

struct SStmt;
using SStmtP = std::unique_ptr<SStmt>;

enum class SStmtKind : uint8_t {
    Empty, Compound, Assign, Call, If, Case, For, While, Repeat, TryExcept, TryFinally, Raise, With,
};

// "on E: EClass do Body" of an except block; VarName is empty without "E:".
struct SExceptOn {
    QString VarName;
    SPos VarPos;
    QString ClassName;
    SPos ClassPos;
    SStmtP Body;
};

struct SCaseBranch {
    std::vector<SExprP> Labels;  // expressions or ranges
    SStmtP Body;
};

struct SStmt {
    SStmtKind Kind = SStmtKind::Empty;
    SPos Pos;
    std::vector<SExprP> Exprs;  // Assign: target, value; Call: call; If/While/Repeat: cond;
                                // Case: selector; For: variable, from, to; Raise: [object]; With: objects
    std::vector<SStmtP> Body;   // Compound/Repeat/Try: statements; If: then, [else]; loops: body
    std::vector<SStmtP> Handler;  // TryExcept: handler statements (the else part after "on"
                                  // handlers); TryFinally: finally statements
    std::vector<SExceptOn> On;    // TryExcept: the "on" handlers, in order
    std::vector<SCaseBranch> Branches;
    SStmtP Else;                // Case
    bool HasElse = false;
    bool Downto = false;
};

// A declared type as written: the name of a type, or "array of" it (Depth times).
struct STypeRef {
    QString Name;    // empty when not given
    int ArrayDepth = 0;
};

struct SVarDecl {
    QString Name;
    SPos Pos;
    STypeRef Type;
};

struct SConstDecl {
    QString Name;
    SPos Pos;
    SExprP Value;
};

struct SParam {
    QString Name;
    SPos Pos;
    bool ByRef = false;  // var / out
    STypeRef Type;
    std::shared_ptr<SExpr> Default;  // "= value"; shared by the names of one group
};

// type Name = record ... end; Name = (a, b, c); Name = another type.
struct STypeDecl {
    enum class Kind : uint8_t { Alias, Record, Enumeration };
    Kind Form = Kind::Alias;
    QString Name;
    SPos Pos;
    STypeRef Alias;                   // Alias
    std::vector<SVarDecl> Fields;     // Record
    std::vector<SVarDecl> Values;     // Enumeration (names only)
};

struct SRoutine;

struct SDecls {
    std::vector<SVarDecl> Vars;
    std::vector<SConstDecl> Consts;
    std::vector<STypeDecl> Types;
    std::vector<std::unique_ptr<SRoutine>> Routines;  // routines nested in a routine
};

struct SRoutine {
    QString Name;
    SPos Pos;
    bool IsFunction = false;
    std::vector<SParam> Params;
    STypeRef ResultType;
    SDecls Locals;
    SStmtP Body;  // Compound
};

struct SProgram {
    SDecls Globals;
    std::vector<std::unique_ptr<SRoutine>> Routines;
    SStmtP Main;  // null without a main block
};

}  // namespace script::detail
