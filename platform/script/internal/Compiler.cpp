// Turns the syntax tree into executable nodes: every name is resolved here to a
// variable slot, a constant, a routine, a library routine or a host object, so a
// run does no lookups by name (host members are looked up once per call site).

#include "platform/script/internal/ExpressionNodes.h"
#include "platform/script/internal/StatementNodes.h"
#include "platform/script/internal/Syntax.h"

#include <algorithm>
#include <unordered_map>

namespace script::detail {

namespace {

// Builds a node and stamps it with its source position. The position is set after construction, so
// node constructors take no line or column; a node made with plain make_unique, as in WithInits,
// keeps whatever position the node type starts with.
template <class T, class... A>
std::unique_ptr<T> At(const SPos& pos, A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    node->Line = pos.Line;
    node->Column = pos.Column;
    return node;
}

// Does for a finished node what At does for a new one. MakeArith and MakeCompare return an already
// built expression, so MakeBinary passes their result through here to give it the position of the
// operator.
ExprP Placed(const SPos& pos, ExprP node) {
    node->Line = pos.Line;
    node->Column = pos.Column;
    return node;
}

struct RecordType;

// What the compiler knows of a declared type: a record, or an array (Depth times)
// of records; nothing for other types, which are not enforced.
struct StaticType {
    // Points into Compiler::m_records, so it may be used as long as the compiler lives. Null means
    // nothing is known of the type, and then ArrayDepth has no meaning: ResolveType leaves it at 0
    // for arrays of anything but records.
    const RecordType* Record = nullptr;
    int ArrayDepth = 0;
    bool IsRecord() const { return Record && ArrayDepth == 0; }
};

// The layout of one record type. A record value is an array Variant, and a field's index in
// FieldIndex is its place in both FieldTypes and Empty, so the three must grow together. For
// fields X and Y, FieldIndex holds x at 0 and y at 1, and Empty has two elements.
struct RecordType {
    QString Name;
    QHash<QString, int> FieldIndex;  // folded name -> index
    std::vector<StaticType> FieldTypes;
    Variant Empty;  // the record as a new variable holds it: its fields, records filled
};

// The names and frame layout of the routine being compiled. It lives on the stack of
// CompileRoutine or Run and is linked to the enclosing routine through Parent. Slots are handed
// out by raising FrameSize and are not given back, so FrameSize ends as the size the frame needs.
struct Scope {
    Scope* Parent = nullptr;  // the routine this one is nested in
    int Level = 0;            // 0 for the main block, as Routine::Level otherwise
    QHash<QString, int> Vars;
    QHash<QString, StaticType> VarTypes;
    QHash<QString, Variant> Consts;
    QHash<QString, StaticType> Types;
    QHash<QString, Routine*> Routines;  // nested routines declared here
    int FrameSize = 0;
    // Stays empty outside functions, where ResultSlot is -1 as well. SelfTarget tests ResultSlot
    // first, so a procedure's name does not count as an assignable result.
    QString SelfName;  // folded name of the function being compiled
    int ResultSlot = -1;
    // Frame slots that hold the objects of the open 'with' statements. While this is not empty, a
    // plain name may be a member of one of these objects, so names go through CompileWithName and
    // TypeOf gives no type for them.
    std::vector<int> WithSlots;  // innermost last
    // Loops open around the statement being compiled. It belongs to one scope, so a nested routine
    // starts again at 0 and cannot use Break or Continue for a loop of the routine around it.
    int LoopDepth = 0;
    std::vector<std::pair<int, Variant>> Inits;  // locals that start with a value
};

// What a name stands for, as Lookup found it. Kind decides which other members are filled; the
// rest keep their defaults. K::None is an ordinary answer and not an error, because a name inside
// 'with' may still be a member of an object, so each caller decides whether to complain.
struct Resolved {
    enum class K { None, Local, Outer, Global, Const, Routine, HostObject, HostClass, Builtin } Kind = K::None;
    // For Local, Outer and Global a variable slot; for HostObject the index into the interpreter's
    // Objects.
    int Slot = -1;
    int Hops = 0;  // Outer: how many scopes out
    Variant Value;
    Routine* Fn = nullptr;
    const Builtin* Lib = nullptr;
    std::shared_ptr<const IHostClass> Class;
    StaticType Type;  // variables: their declared type; routines: their result's
};

// Compiles one program in a single use: Run fills the global tables and the routine headers, then
// compiles the bodies, during which m_scope leads to the current routine's names. Expressions and
// statements call each other recursively and return finished nodes; the first error leaves as a
// CompileError and nothing of the program is returned.
class Compiler {
public:
    Compiler(Interpreter::Impl& in) : m_in(in) {}

    std::unique_ptr<Program> Run(const SProgram& syntax);

private:
    Interpreter::Impl& m_in;
    std::unique_ptr<Program> m_prog;
    QHash<QString, int> m_globalVars;
    QHash<QString, StaticType> m_globalVarTypes;
    QHash<QString, Variant> m_globalConsts;
    QHash<QString, StaticType> m_globalTypes;
    // Owns the record types, local ones included, until the compiler is destroyed. StaticType
    // holds bare pointers to them, and the unique_ptr keeps those addresses valid while the vector
    // grows.
    std::vector<std::unique_ptr<RecordType>> m_records;
    // Filled by RoutineHeader and read by Lookup and CompileRoutine, so a routine's header has to
    // be built before its body or a call to it is compiled. The key is the Routine's address,
    // which stays the same when its unique_ptr moves into the program.
    std::unordered_map<const Routine*, StaticType> m_resultTypes;
    // Null while global declarations and the headers of top-level routines are compiled.
    // Expressions can occur there, as constants and default values, so expression code tests it
    // for null; statements are compiled with a scope in place.
    Scope* m_scope = nullptr;
    // Raised for calls of script routines, library calls with var parameters, member access other
    // than to a field of a known record, and names inside 'with'. CompileAssign compares it before
    // and after compiling operands to see whether they could change the target. New kinds of
    // expression that can change a variable must raise it too.
    int m_sideEffects = 0;  // calls compiled so far that might change variables

    // Being noreturn, it lets a switch or a value-returning method end in a call to Error without
    // a return after it.
    [[noreturn]] static void Error(const SPos& pos, const QString& message) {
        throw CompileError{message, pos.Line, pos.Column};
    }
    void CheckNew(const QString& folded, const SPos& pos, const QString& name, bool global) const;

    Resolved Lookup(const QString& folded) const;
    StaticType ResolveType(const STypeRef& ref) const;
    StaticType TypeOf(const SExpr& e) const;
    void DeclareTypes(const std::vector<STypeDecl>& types, QHash<QString, StaticType>& into, bool global);
    void DeclareConst(const QString& name, const SPos& pos, const Variant& value, bool global);
    std::unique_ptr<Routine> RoutineHeader(const SRoutine& syntax, int level);
    ExprP SelfTarget(const SExpr& e, const QString& folded);

    Variant ConstValue(const SExpr& e);
    ExprP CompileExpr(const SExpr& e);
    ExprP CompileName(const SExpr& e);
    ExprP CompileResolvedName(const SExpr& e, const Resolved& r);
    ExprP CompileCall(const SExpr& e);
    ExprP CompileRoutineCall(const SExpr& at, Routine* fn, const std::vector<const SExpr*>& args);
    ExprP CompileBuiltinCall(const SExpr& at, const Builtin* fn, const std::vector<const SExpr*>& args);
    ExprP CompileMember(const SExpr& member, const std::vector<const SExpr*>& args, bool parens);
    ExprP CompileWithName(const SExpr& e, const std::vector<const SExpr*>& args, bool parens, ExprP preset = nullptr);
    ExprP CompileBinary(const SExpr& e);
    ExprP MakeBinary(SOp op, const SPos& pos, ExprP l, ExprP r);
    ExprP CompileTarget(const SExpr& e);
    std::vector<ExprP> CompileArgs(const std::vector<const SExpr*>& args);

    StmtP CompileStmt(const SStmt& s);
    std::vector<StmtP> CompileList(const std::vector<SStmtP>& list);
    StmtP CompileAssign(const SStmt& s);
    StmtP CompileCallStmt(const SStmt& s);
    StmtP CompileFor(const SStmt& s);
    StmtP CompileCase(const SStmt& s);
    StmtP CompileWith(const SStmt& s);

    void DeclareLocals(Scope& scope, const SDecls& decls);
    void CompileRoutine(const SRoutine& syntax, Routine& routine, Scope* parent);
    StmtP WithInits(StmtP body, const std::vector<std::pair<int, Variant>>& inits);
};

QString Fold(const QString& name) { return FoldIdentifier(name); }

// Compares with the same level only: a local name may hide one of an outer routine or a global,
// and a global may hide a name registered by the host or a library routine. Types are kept apart,
// and DeclareTypes checks them itself. The local branch needs m_scope, the global one m_prog.
void Compiler::CheckNew(const QString& folded, const SPos& pos, const QString& name, bool global) const {
    bool taken;
    if (global)
        taken = m_globalVars.contains(folded) || m_globalConsts.contains(folded) || m_prog->ByName.contains(folded);
    else
        taken = m_scope->Vars.contains(folded) || m_scope->Consts.contains(folded) ||
                m_scope->Routines.contains(folded);
    if (taken) Error(pos, QStringLiteral("Identifier redeclared: '%1'").arg(name));
}

// Names resolve from the innermost routine outwards, then the program's globals,
// constants and routines, then what the host registered, then the library.
Resolved Compiler::Lookup(const QString& folded) const {
    Resolved r;
    int hops = 0;
    // The number of steps outwards becomes Hops: 0 is the current frame and gives Local. In a
    // routine nested in another, a variable of the outer one is found after one step and becomes
    // Outer with Hops 1.
    for (const Scope* scope = m_scope; scope; scope = scope->Parent, ++hops) {
        // Variables come before constants within a scope. The variable of an 'on' handler depends
        // on this order, since it is added without CheckNew and may share its name with a local
        // constant.
        if (auto it = scope->Vars.constFind(folded); it != scope->Vars.constEnd()) {
            r.Kind = hops == 0 ? Resolved::K::Local : Resolved::K::Outer;
            r.Slot = it.value();
            r.Hops = hops;
            r.Type = scope->VarTypes.value(folded);
            return r;
        }
        if (auto it = scope->Consts.constFind(folded); it != scope->Consts.constEnd()) {
            r.Kind = Resolved::K::Const;
            r.Value = it.value();
            return r;
        }
        if (auto it = scope->Routines.constFind(folded); it != scope->Routines.constEnd()) {
            r.Kind = Resolved::K::Routine;
            r.Fn = it.value();
            // The result type comes along, so a field can be taken directly from a function's
            // result, as in F(1).X or F.X.
            if (auto t = m_resultTypes.find(r.Fn); t != m_resultTypes.end()) r.Type = t->second;
            return r;
        }
    }
    if (auto it = m_globalVars.constFind(folded); it != m_globalVars.constEnd()) {
        r.Kind = Resolved::K::Global;
        r.Slot = it.value();
        r.Type = m_globalVarTypes.value(folded);
        return r;
    }
    if (auto it = m_globalConsts.constFind(folded); it != m_globalConsts.constEnd()) {
        r.Kind = Resolved::K::Const;
        r.Value = it.value();
        return r;
    }
    if (auto it = m_prog->ByName.constFind(folded); it != m_prog->ByName.constEnd()) {
        r.Kind = Resolved::K::Routine;
        r.Fn = it.value();
        if (auto t = m_resultTypes.find(r.Fn); t != m_resultTypes.end()) r.Type = t->second;
        return r;
    }
    // Names from the host are resolved against what is registered at this moment, so objects,
    // constants and classes must be registered before the script is compiled.
    if (auto it = m_in.ObjectByName.constFind(folded); it != m_in.ObjectByName.constEnd()) {
        r.Kind = Resolved::K::HostObject;
        r.Slot = it.value();
        return r;
    }
    // The value is copied into the tree, so the compiled program keeps the constant as it was at
    // compile time.
    if (auto it = m_in.Constants.constFind(folded); it != m_in.Constants.constEnd()) {
        r.Kind = Resolved::K::Const;
        r.Value = it.value();
        return r;
    }
    if (auto it = m_in.ClassByName.constFind(folded); it != m_in.ClassByName.constEnd()) {
        r.Kind = Resolved::K::HostClass;
        r.Class = m_in.Classes[static_cast<size_t>(it.value())];
        return r;
    }
    if (const Builtin* b = FindBuiltin(folded)) {
        r.Kind = Resolved::K::Builtin;
        r.Lib = b;
        return r;
    }
    // FindBuiltinConstant writes to r.Value itself, so only Kind is left to set here.
    if (FindBuiltinConstant(folded, r.Value)) {
        r.Kind = Resolved::K::Const;
        return r;
    }
    return r;
}

// A name found in no scope and not among the global types gives an empty StaticType, which is no
// error: such types are not enforced. The array depths add up: if TList is an array of a record,
// depth 1, then an array of TList has depth 2.
StaticType Compiler::ResolveType(const STypeRef& ref) const {
    StaticType type;
    if (ref.Name.isEmpty()) return type;
    const QString folded = Fold(ref.Name);
    bool found = false;
    // The search stops at the first scope that knows the name, even when its type is no record.
    // That way a local enumeration hides a global record of the same name.
    for (const Scope* scope = m_scope; scope && !found; scope = scope->Parent) {
        if (auto it = scope->Types.constFind(folded); it != scope->Types.constEnd()) {
            type = it.value();
            found = true;
        }
    }
    if (!found) type = m_globalTypes.value(folded);
    if (type.Record) type.ArrayDepth += ref.ArrayDepth;
    return type;
}

// The declared type of what an expression names, as far as the compiler knows it:
// variables, parameters and results, record fields, elements of arrays of records,
// results of functions. Inside 'with' a name may be a member of the objects, so
// nothing is known there.
StaticType Compiler::TypeOf(const SExpr& e) const {
    switch (e.Kind) {
        case SExprKind::Name:
            if (m_scope && !m_scope->WithSlots.empty()) return {};
            return Lookup(Fold(e.Text)).Type;
        case SExprKind::Member: {
            // Works its way in from the base, so A.B.C first finds the type of A, then that of
            // field B, and takes C from it. As soon as one step is unknown or no record, the whole
            // chain is unknown and the member is left to MemberExpr.
            const StaticType base = TypeOf(*e.Kids[0]);
            if (!base.IsRecord()) return {};
            const auto it = base.Record->FieldIndex.constFind(Fold(e.Text));
            if (it == base.Record->FieldIndex.constEnd()) return {};
            return base.Record->FieldTypes[static_cast<size_t>(it.value())];
        }
        case SExprKind::Index: {
            StaticType base = TypeOf(*e.Kids[0]);
            const int indices = static_cast<int>(e.Kids.size()) - 1;
            // Kids[0] is the array and the others are indices. With depth 2, M[i] leaves an array
            // of depth 1 and M[i, j] the record itself; three indices go beyond what is declared,
            // and nothing is known.
            if (!base.Record || base.ArrayDepth < indices) return {};
            base.ArrayDepth -= indices;
            return base;
        }
        case SExprKind::Call: {
            const SExpr& callee = *e.Kids[0];
            if (callee.Kind != SExprKind::Name || (m_scope && !m_scope->WithSlots.empty())) return {};
            const Resolved r = Lookup(Fold(callee.Text));
            return r.Kind == Resolved::K::Routine ? r.Type : StaticType{};
        }
        default:
            return {};
    }
}

void Compiler::DeclareConst(const QString& name, const SPos& pos, const Variant& value, bool global) {
    const QString folded = Fold(name);
    CheckNew(folded, pos, name, global);
    if (global)
        m_globalConsts.insert(folded, value);
    else
        m_scope->Consts.insert(folded, value);
}

// Handles the declarations in order, so a type can refer to those before it. The table passed as
// into must be the one ResolveType searches at this moment: that of m_scope, or the global one
// while m_scope is null. Otherwise later types would not find earlier ones.
void Compiler::DeclareTypes(const std::vector<STypeDecl>& types, QHash<QString, StaticType>& into, bool global) {
    for (const STypeDecl& t : types) {
        const QString folded = Fold(t.Name);
        if (into.contains(folded)) Error(t.Pos, QStringLiteral("Identifier redeclared: '%1'").arg(t.Name));
        switch (t.Form) {
            case STypeDecl::Kind::Alias:
                into.insert(folded, ResolveType(t.Alias));
                break;
            case STypeDecl::Kind::Enumeration: {
                // The type is entered without a record, which is enough to catch a second
                // declaration and to hide an outer type. Its values become plain integer constants
                // from 0: (Red, Green, Blue) gives 0, 1 and 2, in the same name space as other
                // constants.
                into.insert(folded, StaticType{});
                int ordinal = 0;
                for (const SVarDecl& v : t.Values) DeclareConst(v.Name, v.Pos, Variant(ordinal++), global);
                break;
            }
            case STypeDecl::Kind::Record: {
                auto record = std::make_unique<RecordType>();
                record->Name = t.Name;
                QVector<Variant> fields;
                for (const SVarDecl& f : t.Fields) {
                    const QString field = Fold(f.Name);
                    if (record->FieldIndex.contains(field))
                        Error(f.Pos, QStringLiteral("Field redeclared: '%1'").arg(f.Name));
                    const StaticType type = ResolveType(f.Type);
                    // The index is taken before the type is appended, so the first field gets 0
                    // and stays in step with FieldTypes and the values collected in fields.
                    record->FieldIndex.insert(field, static_cast<int>(record->FieldTypes.size()));
                    record->FieldTypes.push_back(type);
                    // A field that is itself a record starts with that record's empty value, so
                    // nested records are filled to the last level. An array of records starts as
                    // an empty Variant, like other fields.
                    fields.push_back(type.IsRecord() ? type.Record->Empty : Variant());
                }
                record->Empty = Variant::ArrayOf(fields);
                // The record is entered after its fields are resolved, so inside its own
                // declaration its name is not yet known as this record. That rules out a record
                // containing itself, for which Empty could not be built.
                into.insert(folded, StaticType{record.get(), 0});
                m_records.push_back(std::move(record));
                break;
            }
        }
    }
}

// Whether an expression is constant is decided by what compiling it yields: 2 * 3 + 1 folds to a
// single ConstExpr and passes, while a variable does not. Used for constants, default values and
// case labels.
Variant Compiler::ConstValue(const SExpr& e) {
    ExprP c = CompileExpr(e);
    if (!c->IsConstant()) Error(e.Pos, QStringLiteral("Constant expression expected"));
    return ConstOf(*c);
}

std::vector<ExprP> Compiler::CompileArgs(const std::vector<const SExpr*>& args) {
    std::vector<ExprP> out;
    out.reserve(args.size());
    for (const SExpr* a : args) out.push_back(CompileExpr(*a));
    return out;
}

ExprP Compiler::CompileExpr(const SExpr& e) {
    switch (e.Kind) {
        case SExprKind::Literal:
            return At<ConstExpr>(e.Pos, e.Value);
        case SExprKind::Nil:
            // Typed as an object pointer, so the value is a nil object and not an empty Variant.
            return At<ConstExpr>(e.Pos, Variant(static_cast<rtl::TObject*>(nullptr)));
        case SExprKind::Name:
            if (m_scope && !m_scope->WithSlots.empty()) return CompileWithName(e, {}, false);
            return CompileName(e);
        case SExprKind::Unary: {
            ExprP operand = CompileExpr(*e.Kids[0]);
            // Unary plus leaves no node behind: +x compiles to x itself, with the position of x.
            if (e.Op == SOp::Plus) return operand;
            if (operand->IsConstant()) {
                // Folded at once, so -5 is a constant and may serve as a case label or default
                // value. The operand is not moved yet, so if the operation throws it is still
                // whole for the run-time node below.
                const Variant& v = ConstOf(*operand);
                try {
                    return At<ConstExpr>(e.Pos, e.Op == SOp::Not ? rtl::VarNot(v) : rtl::VarNegate(v));
                } catch (const rtl::Exception&) {
                    // left to fail at run time, where the error has its position
                }
            }
            if (e.Op == SOp::Not) return At<NotExpr>(e.Pos, std::move(operand));
            return At<NegExpr>(e.Pos, std::move(operand));
        }
        case SExprKind::Binary:
            return CompileBinary(e);
        case SExprKind::ArrayLit: {
            std::vector<ExprP> elements;
            bool allConstant = true;
            for (const SExprP& k : e.Kids) {
                if (k->Kind == SExprKind::Range)
                    Error(k->Pos, QStringLiteral("Ranges are only allowed in a set after 'in'"));
                elements.push_back(CompileExpr(*k));
                allConstant = allConstant && elements.back()->IsConstant();
            }
            // A literal of constants becomes one constant array and is not built anew on each
            // evaluation. An empty literal also ends up here, as allConstant starts true and no
            // element clears it.
            if (allConstant) {
                QVector<Variant> values;
                for (const ExprP& el : elements) values.push_back(ConstOf(*el));
                return At<ConstExpr>(e.Pos, Variant::ArrayOf(values));
            }
            return At<ArrayLitExpr>(e.Pos, std::move(elements));
        }
        case SExprKind::Range:
            Error(e.Pos, QStringLiteral("Ranges are only allowed in a set after 'in'"));
        case SExprKind::Member:
            return CompileMember(e, {}, false);
        case SExprKind::Call:
            return CompileCall(e);
        case SExprKind::Index: {
            ExprP base = CompileExpr(*e.Kids[0]);
            std::vector<ExprP> indices;
            for (size_t i = 1; i < e.Kids.size(); ++i) indices.push_back(CompileExpr(*e.Kids[i]));
            return At<IndexExpr>(e.Pos, std::move(base), std::move(indices));
        }
    }
    Error(e.Pos, QStringLiteral("Expression expected"));
}

ExprP Compiler::CompileName(const SExpr& e) {
    const Resolved r = Lookup(Fold(e.Text));
    return CompileResolvedName(e, r);
}

ExprP Compiler::CompileResolvedName(const SExpr& e, const Resolved& r) {
    switch (r.Kind) {
        case Resolved::K::Local: return At<LocalVar>(e.Pos, r.Slot);
        case Resolved::K::Outer: return At<OuterVar>(e.Pos, r.Hops, r.Slot);
        case Resolved::K::Global: return At<GlobalVar>(e.Pos, r.Slot);
        case Resolved::K::Const: return At<ConstExpr>(e.Pos, r.Value);
        case Resolved::K::Routine: return CompileRoutineCall(e, r.Fn, {});
        case Resolved::K::Builtin: return CompileBuiltinCall(e, r.Lib, {});
        case Resolved::K::HostObject: return At<HostObjectRef>(e.Pos, r.Slot);
        case Resolved::K::HostClass:
            Error(e.Pos, QStringLiteral("Class '%1' can only be used to call its class methods").arg(e.Text));
        case Resolved::K::None: break;
    }
    Error(e.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(e.Text));
}

// Checks the argument count, compiles each argument by the kind of its parameter and fills missing
// ones from the defaults, so the node receives exactly ParamCount expressions. A var parameter
// needs something assignable and therefore goes through CompileTarget, which refuses a literal or
// a sum.
ExprP Compiler::CompileRoutineCall(const SExpr& at, Routine* fn, const std::vector<const SExpr*>& args) {
    const int n = static_cast<int>(args.size());
    if (n < fn->MinArgs) Error(at.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(fn->Name));
    if (n > fn->ParamCount) Error(at.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(fn->Name));
    std::vector<ExprP> compiled;
    for (int i = 0; i < n; ++i) {
        if (fn->ByRef[static_cast<size_t>(i)])
            compiled.push_back(CompileTarget(*args[static_cast<size_t>(i)]));
        else
            compiled.push_back(CompileExpr(*args[static_cast<size_t>(i)]));
    }
    // Defaults holds values from parameter MinArgs onwards. With three parameters of which the
    // last two have defaults, MinArgs is 1; a call with two arguments fills i = 2 from
    // Defaults[1].
    for (int i = n; i < fn->ParamCount; ++i)
        compiled.push_back(At<ConstExpr>(at.Pos, fn->Defaults[static_cast<size_t>(i - fn->MinArgs)]));
    ++m_sideEffects;
    // A nested routine gets the frame of the routine that declares it: the caller's
    // own, or one found on the caller's links.
    const int level = m_scope ? m_scope->Level : 0;
    // Top-level routines have no enclosing frame and get -1. Otherwise this counts the links from
    // the caller to the routine that declares fn: a routine of level 1 calling its own nested
    // routine of level 2 gives 1 + 1 - 2 = 0, its own frame; a level 2 routine calling itself or a
    // sibling gives 1, the frame one link out.
    const int hops = fn->Level <= 1 ? -1 : level + 1 - fn->Level;
    return At<CallRoutineExpr>(at.Pos, fn, std::move(compiled), hops);
}

ExprP Compiler::CompileBuiltinCall(const SExpr& at, const Builtin* fn, const std::vector<const SExpr*>& args) {
    const int n = static_cast<int>(args.size());
    const QString name = QString::fromLatin1(fn->Name);
    if (n < fn->MinArgs) Error(at.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    if (n > fn->MaxArgs) Error(at.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(name));
    std::vector<ExprP> compiled;
    for (int i = 0; i < n; ++i) {
        // Bit i of the mask marks parameter i as a var parameter: a mask of 1 makes the first
        // argument an assignment target and leaves the others as values.
        if (fn->ByRefMask & (1u << i))
            compiled.push_back(CompileTarget(*args[static_cast<size_t>(i)]));
        else
            compiled.push_back(CompileExpr(*args[static_cast<size_t>(i)]));
    }
    // Without var parameters a library call does not count as a side effect, so it may appear
    // among the operands of an append in CompileAssign.
    if (fn->ByRefMask) ++m_sideEffects;
    return At<CallBuiltinExpr>(at.Pos, fn, std::move(compiled));
}

ExprP Compiler::CompileCall(const SExpr& e) {
    const SExpr& callee = *e.Kids[0];
    std::vector<const SExpr*> args;
    for (size_t i = 1; i < e.Kids.size(); ++i) args.push_back(e.Kids[i].get());
    if (callee.Kind == SExprKind::Member) return CompileMember(callee, args, true);
    if (callee.Kind != SExprKind::Name) Error(e.Pos, QStringLiteral("Routine name expected before '('"));
    // Inside 'with' even an unknown name is accepted here, since it may be a method of one of the
    // objects.
    if (m_scope && !m_scope->WithSlots.empty()) return CompileWithName(callee, args, true);
    const Resolved r = Lookup(Fold(callee.Text));
    switch (r.Kind) {
        case Resolved::K::Routine: return CompileRoutineCall(callee, r.Fn, args);
        case Resolved::K::Builtin: return CompileBuiltinCall(callee, r.Lib, args);
        case Resolved::K::None: Error(callee.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(callee.Text));
        default: break;
    }
    Error(callee.Pos, QStringLiteral("'%1' is not a routine").arg(callee.Text));
}

// Tries what can be settled now, from the most specific: a field of a known record, a class method
// or constructor called on a class name, then a member of a named host object. The rest becomes a
// MemberExpr that carries the member's name. args and parens come from CompileCall, or are empty
// and false for a plain a.b.
ExprP Compiler::CompileMember(const SExpr& member, const std::vector<const SExpr*>& args, bool parens) {
    const SExpr& base = *member.Kids[0];
    if (!parens && args.empty()) {
        // With a known record type the field name turns into an index here, and a wrong name is a
        // compile error. This path returns before m_sideEffects is raised, because reading a field
        // of a script record changes nothing.
        const StaticType type = TypeOf(base);
        if (type.IsRecord()) {
            const auto it = type.Record->FieldIndex.constFind(Fold(member.Text));
            if (it == type.Record->FieldIndex.constEnd())
                Error(member.Pos, QStringLiteral("Record '%1' has no field '%2'").arg(type.Record->Name, member.Text));
            return At<RecordFieldExpr>(member.Pos, CompileExpr(base), it.value(), type.Record->Empty);
        }
    }
    ++m_sideEffects;
    if (base.Kind == SExprKind::Name) {
        const Resolved r = Lookup(Fold(base.Text));
        // A class name has no value of its own, so this case must end here: CompileExpr on the
        // base would refuse the name. Only class methods and constructors can be called without an
        // object.
        if (r.Kind == Resolved::K::HostClass) {
            const int index = r.Class->FindMember(member.Text);
            if (index < 0)
                Error(member.Pos, QStringLiteral("Class '%1' has no member '%2'").arg(r.Class->ClassName(), member.Text));
            const HostMember& m = r.Class->Member(index);
            if (m.Kind != MemberKind::ClassMethod && m.Kind != MemberKind::Constructor)
                Error(member.Pos, QStringLiteral("'%1' needs an object of class '%2'").arg(m.Name, r.Class->ClassName()));
            const int n = static_cast<int>(args.size());
            if (n < m.MinArgs) Error(member.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(m.Name));
            if (n > m.MaxArgs) Error(member.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(m.Name));
            return At<ClassMemberExpr>(member.Pos, r.Class, index, CompileArgs(args));
        }
        // Skipped inside 'with', where the same name may be a member of one of the objects and so
        // need not mean the registered one.
        if (r.Kind == Resolved::K::HostObject && (!m_scope || m_scope->WithSlots.empty())) {
            // A named object: check the member now, so a misspelt name is a compile error.
            rtl::TObject* obj = m_in.Objects[static_cast<size_t>(r.Slot)].Object;
            const IHostClass* cls = obj ? m_in.ClassOf(*obj) : nullptr;
            // The checks give earlier errors and no more: the node below is the same with or
            // without them. An object that is null or of an unknown class is left to the run. Free
            // without arguments is let through, because it need not be among the members the class
            // lists.
            if (cls && !(IsFree(member.Text) && args.empty())) {
                const int index = cls->FindMember(member.Text);
                if (index < 0)
                    Error(member.Pos, QStringLiteral("Class '%1' has no member '%2'").arg(cls->ClassName(), member.Text));
                const HostMember& m = cls->Member(index);
                const int n = static_cast<int>(args.size());
                if (m.Kind == MemberKind::Property) {
                    if (n > 0) Error(member.Pos, QStringLiteral("'%1' is a property: use [] for its indices").arg(m.Name));
                } else {
                    if (n < m.MinArgs) Error(member.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(m.Name));
                    if (n > m.MaxArgs) Error(member.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(m.Name));
                }
            }
        }
    }
    ExprP baseExpr = CompileExpr(base);
    return At<MemberExpr>(member.Pos, std::move(baseExpr), member.Text, CompileArgs(args), parens);
}

// Compiles a name inside 'with', where an object's member may take precedence. The node receives
// the name, the object slots and a fallback with the meaning the name has outside. preset replaces
// that fallback; CompileTarget passes the function's result in it. The fallback stays null when
// the name has no usable meaning outside, such as an undeclared name, and that is no compile error
// here.
ExprP Compiler::CompileWithName(const SExpr& e, const std::vector<const SExpr*>& args, bool parens, ExprP preset) {
    ++m_sideEffects;
    const Resolved r = Lookup(Fold(e.Text));
    ExprP fallback = std::move(preset);
    if (!fallback && r.Kind != Resolved::K::None) {
        // What the name means outside the 'with' objects (arguments still see them).
        if (parens || !args.empty()) {
            if (r.Kind == Resolved::K::Routine)
                fallback = CompileRoutineCall(e, r.Fn, args);
            else if (r.Kind == Resolved::K::Builtin)
                fallback = CompileBuiltinCall(e, r.Lib, args);
        } else if (r.Kind != Resolved::K::HostClass) {
            fallback = CompileResolvedName(e, r);
        }
    }
    // Reversed so that the innermost object comes first: for WithSlots 3, 4 the node gets 4, 3.
    std::vector<int> slots(m_scope->WithSlots.rbegin(), m_scope->WithSlots.rend());
    return At<WithNameExpr>(e.Pos, e.Text, std::move(slots), std::move(fallback), CompileArgs(args), parens);
}

// Folds two constants, otherwise picks the node for the operator. Operands are joined from the
// left, so 1 + 2 + v becomes 3 + v, whereas v + 1 + 2 stays two additions because v + 1 is not
// constant.
ExprP Compiler::MakeBinary(SOp op, const SPos& pos, ExprP l, ExprP r) {
    if (l->IsConstant() && r->IsConstant() && op != SOp::In) {
        try {
            Variant out;
            // Works on references to the operands and moves neither, so after an exception both
            // are intact and the switch below can still build the failing node.
            ApplyBinary(nullptr, op, ConstOf(*l), ConstOf(*r), out);
            return At<ConstExpr>(pos, std::move(out));
        } catch (const rtl::Exception&) {
            // left to fail at run time, where the error has its position
        }
    }
    switch (op) {
        case SOp::Add: return Placed(pos, MakeArith<rtl::VarOp::Add>(std::move(l), std::move(r)));
        case SOp::Sub: return Placed(pos, MakeArith<rtl::VarOp::Subtract>(std::move(l), std::move(r)));
        case SOp::Mul: return Placed(pos, MakeArith<rtl::VarOp::Multiply>(std::move(l), std::move(r)));
        case SOp::Divide: return Placed(pos, MakeArith<rtl::VarOp::Divide>(std::move(l), std::move(r)));
        case SOp::IntDiv: return Placed(pos, MakeArith<rtl::VarOp::IntDivide>(std::move(l), std::move(r)));
        case SOp::Mod: return Placed(pos, MakeArith<rtl::VarOp::Modulus>(std::move(l), std::move(r)));
        case SOp::Shl: return At<ArithExpr<rtl::VarOp::ShiftLeft>>(pos, std::move(l), std::move(r));
        case SOp::Shr: return At<ArithExpr<rtl::VarOp::ShiftRight>>(pos, std::move(l), std::move(r));
        case SOp::Xor: return At<ArithExpr<rtl::VarOp::Xor>>(pos, std::move(l), std::move(r));
        case SOp::And: return At<LogicExpr<true>>(pos, std::move(l), std::move(r));
        case SOp::Or: return At<LogicExpr<false>>(pos, std::move(l), std::move(r));
        case SOp::Eq: return Placed(pos, MakeCompare<SOp::Eq>(std::move(l), std::move(r)));
        case SOp::Ne: return Placed(pos, MakeCompare<SOp::Ne>(std::move(l), std::move(r)));
        case SOp::Lt: return Placed(pos, MakeCompare<SOp::Lt>(std::move(l), std::move(r)));
        case SOp::Gt: return Placed(pos, MakeCompare<SOp::Gt>(std::move(l), std::move(r)));
        case SOp::Le: return Placed(pos, MakeCompare<SOp::Le>(std::move(l), std::move(r)));
        case SOp::Ge: return Placed(pos, MakeCompare<SOp::Ge>(std::move(l), std::move(r)));
        case SOp::In: return At<InArrayExpr>(pos, std::move(l), std::move(r));
        default: break;
    }
    Error(pos, QStringLiteral("Operator not applicable here"));
}

// Chains of up to this many operands become nested nodes; longer ones one chain node.
constexpr size_t MaxNestedChain = 16;

ExprP Compiler::CompileBinary(const SExpr& e) {
    const size_t n = e.Kids.size();
    // A bracketed list right after 'in' is treated as a set and not compiled as an array, the one
    // place where ranges are allowed. In x in [1, 5..9] the first element has Low 1 and no High,
    // the second Low 5 and High 9. Any other right side goes to InArrayExpr through MakeBinary.
    if (n == 2 && e.Ops[0] == SOp::In && e.Kids[1]->Kind == SExprKind::ArrayLit) {
        ExprP value = CompileExpr(*e.Kids[0]);
        std::vector<InSetExpr::Element> elements;
        for (const SExprP& k : e.Kids[1]->Kids) {
            InSetExpr::Element el;
            if (k->Kind == SExprKind::Range) {
                el.Low = CompileExpr(*k->Kids[0]);
                el.High = CompileExpr(*k->Kids[1]);
            } else {
                el.Low = CompileExpr(*k);
            }
            elements.push_back(std::move(el));
        }
        return At<InSetExpr>(e.OpPos[0], std::move(value), std::move(elements));
    }
    // The operator between operands i - 1 and i is Ops[i - 1], so n operands have n - 1 operators.
    // Sixteen operands give at most 15 nested nodes, which bounds how deep one chain can make the
    // tree.
    if (n <= MaxNestedChain) {
        ExprP acc = CompileExpr(*e.Kids[0]);
        for (size_t i = 1; i < n; ++i)
            acc = MakeBinary(e.Ops[i - 1], e.OpPos[i - 1], std::move(acc), CompileExpr(*e.Kids[i]));
        return acc;
    }
    // From 17 operands on, one flat node holds the first operand and a link for each further one.
    // Each link carries the position of its own operator, so that position is not lost although
    // there is no node per operator. Constants next to each other are not folded here.
    std::vector<ChainExpr::Link> links;
    for (size_t i = 1; i < n; ++i) {
        ChainExpr::Link link;
        link.Op = e.Ops[i - 1];
        link.At.Line = e.OpPos[i - 1].Line;
        link.At.Column = e.OpPos[i - 1].Column;
        link.Operand = CompileExpr(*e.Kids[i]);
        links.push_back(std::move(link));
    }
    return At<ChainExpr>(e.Pos, CompileExpr(*e.Kids[0]), std::move(links));
}

// The result of a function named as an assignment target: of the function being
// compiled or of one it is nested in, unless a nearer declaration hides the name.
ExprP Compiler::SelfTarget(const SExpr& e, const QString& folded) {
    int hops = 0;
    for (const Scope* scope = m_scope; scope; scope = scope->Parent, ++hops) {
        // Checked before the function's own name, so a parameter or local variable called like the
        // function takes the assignment.
        if (scope->Vars.contains(folded) || scope->Consts.contains(folded)) return nullptr;
        if (scope->ResultSlot >= 0 && folded == scope->SelfName) {
            if (hops == 0) return At<LocalVar>(e.Pos, scope->ResultSlot);
            // Reached from a routine nested in the function: with F around G, F := 1 inside G
            // writes to the result slot of F, one scope out.
            return At<OuterVar>(e.Pos, hops, scope->ResultSlot);
        }
        if (scope->Routines.contains(folded)) return nullptr;
    }
    return nullptr;
}

// An expression that can be assigned to or passed as a var argument.
ExprP Compiler::CompileTarget(const SExpr& e) {
    switch (e.Kind) {
        case SExprKind::Name: {
            const QString folded = Fold(e.Text);
            // Worked out before the test for 'with', because inside 'with' the result is still the
            // fallback if no object has a member of that name.
            ExprP self = SelfTarget(e, folded);
            if (m_scope && !m_scope->WithSlots.empty()) return CompileWithName(e, {}, false, std::move(self));
            if (self) return self;
            const Resolved r = Lookup(folded);
            if (r.Kind == Resolved::K::Local) return At<LocalVar>(e.Pos, r.Slot);
            if (r.Kind == Resolved::K::Outer) return At<OuterVar>(e.Pos, r.Hops, r.Slot);
            if (r.Kind == Resolved::K::Global) return At<GlobalVar>(e.Pos, r.Slot);
            if (r.Kind == Resolved::K::None) Error(e.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(e.Text));
            Error(e.Pos, QStringLiteral("Left side cannot be assigned to"));
        }
        case SExprKind::Index:
            return CompileExpr(e);
        case SExprKind::Member: {
            // A misspelt property of a named object is found by CompileMember.
            return CompileMember(e, {}, false);
        }
        default:
            break;
    }
    Error(e.Pos, QStringLiteral("Left side cannot be assigned to"));
}

std::vector<StmtP> Compiler::CompileList(const std::vector<SStmtP>& list) {
    std::vector<StmtP> out;
    for (const SStmtP& s : list) {
        StmtP c = CompileStmt(*s);
        // Empty statements come back as null and are dropped here, so a list holds real nodes
        // only.
        if (c) out.push_back(std::move(c));
    }
    return out;
}

StmtP Compiler::CompileStmt(const SStmt& s) {
    switch (s.Kind) {
        case SStmtKind::Empty:
            // Null stands for a statement that does nothing. It also reaches the nodes for if,
            // loops, case and with as their body, so they have to accept a null body.
            return nullptr;
        case SStmtKind::Compound:
            return At<CompoundStmt>(s.Pos, CompileList(s.Body));
        case SStmtKind::Assign:
            return CompileAssign(s);
        case SStmtKind::Call:
            return CompileCallStmt(s);
        case SStmtKind::If: {
            ExprP cond = CompileExpr(*s.Exprs[0]);
            StmtP then = CompileStmt(*s.Body[0]);
            StmtP otherwise = s.HasElse ? CompileStmt(*s.Body[1]) : nullptr;
            return At<IfStmt>(s.Pos, std::move(cond), std::move(then), std::move(otherwise));
        }
        case SStmtKind::Case:
            return CompileCase(s);
        case SStmtKind::For:
            return CompileFor(s);
        case SStmtKind::While: {
            ExprP cond = CompileExpr(*s.Exprs[0]);
            ++m_scope->LoopDepth;
            StmtP body = CompileStmt(*s.Body[0]);
            --m_scope->LoopDepth;
            return At<WhileStmt>(s.Pos, std::move(cond), std::move(body));
        }
        case SStmtKind::Repeat: {
            ++m_scope->LoopDepth;
            std::vector<StmtP> body = CompileList(s.Body);
            --m_scope->LoopDepth;
            return At<RepeatStmt>(s.Pos, std::move(body), CompileExpr(*s.Exprs[0]));
        }
        case SStmtKind::TryExcept: {
            std::vector<StmtP> body = CompileList(s.Body);
            if (s.On.empty()) return At<TryExceptStmt>(s.Pos, std::move(body), CompileList(s.Handler));
            std::vector<TryExceptStmt::On> handlers;
            for (const SExceptOn& on : s.On) {
                TryExceptStmt::On handler;
                // Folded like all names, so the class in an 'on' clause matches without regard to
                // case.
                handler.ClassName = Fold(on.ClassName);
                if (on.VarName.isEmpty()) {
                    handler.Body = CompileStmt(*on.Body);
                } else {
                    // E is a variable of the handler only; it hides a name of the routine.
                    const QString folded = Fold(on.VarName);
                    const auto hidden = m_scope->Vars.constFind(folded);
                    const bool hides = hidden != m_scope->Vars.constEnd();
                    // The slot is copied now because the insert below overwrites the entry, and it
                    // may invalidate the iterator as well.
                    const int hiddenSlot = hides ? hidden.value() : -1;
                    const StaticType hiddenType = m_scope->VarTypes.value(folded);
                    // Takes a fresh slot, even if the name is already in use, so the hidden
                    // variable keeps its value during the handler. With FrameSize 4 the exception
                    // gets slot 4 and the frame grows to 5.
                    handler.Slot = m_scope->FrameSize++;
                    m_scope->Vars.insert(folded, handler.Slot);
                    // Otherwise a record type of the hidden variable would apply to the exception,
                    // and E.Message would be checked as a record field.
                    m_scope->VarTypes.remove(folded);
                    handler.Body = CompileStmt(*on.Body);
                    // Puts the name back to its former meaning, so statements after the handler
                    // see the routine's own variable, or nothing if there was none.
                    if (hides) {
                        m_scope->Vars.insert(folded, hiddenSlot);
                        m_scope->VarTypes.insert(folded, hiddenType);
                    } else {
                        m_scope->Vars.remove(folded);
                    }
                }
                handlers.push_back(std::move(handler));
            }
            // HasElse is passed separately because an empty else part and a missing one both give
            // an empty list.
            return At<TryExceptStmt>(s.Pos, std::move(body), std::move(handlers), CompileList(s.Handler), s.HasElse);
        }
        case SStmtKind::TryFinally:
            return At<TryFinallyStmt>(s.Pos, CompileList(s.Body), CompileList(s.Handler));
        case SStmtKind::Raise:
            return At<RaiseStmt>(s.Pos, s.Exprs.empty() ? nullptr : CompileExpr(*s.Exprs[0]));
        case SStmtKind::With:
            return CompileWith(s);
    }
    return nullptr;
}

// Chooses between three forms: an append in place, a direct store into a local or global slot, and
// the general AssignStmt for outer variables, members, elements and names inside 'with'.
StmtP Compiler::CompileAssign(const SStmt& s) {
    const SExpr& target = *s.Exprs[0];
    const SExpr& value = *s.Exprs[1];
    ExprP t = CompileTarget(target);
    const auto* local = dynamic_cast<const LocalVar*>(t.get());
    const auto* global = dynamic_cast<const GlobalVar*>(t.get());
    if (local || global) {
        const int slot = local ? local->Slot() : global->Slot();
        // v := v + ...: append in place when nothing on the right can change v.
        if (value.Kind == SExprKind::Binary && value.Kids[0]->Kind == SExprKind::Name &&
            std::all_of(value.Ops.begin(), value.Ops.end(), [](SOp op) { return op == SOp::Add; })) {
            const Resolved r = Lookup(Fold(value.Kids[0]->Text));
            // Equal slot numbers are not enough, since local slot 2 and global slot 2 are
            // different variables, so the kinds must agree too. Inside 'with' the name on the
            // right may be a member, so the short form is not used.
            const bool same = ((local && r.Kind == Resolved::K::Local) || (global && r.Kind == Resolved::K::Global)) &&
                              r.Slot == slot && (!m_scope || m_scope->WithSlots.empty());
            // True for F := Result + x inside function F, where both names mean the result slot;
            // this form takes the ordinary assignment.
            const bool assignsResult = local && Fold(target.Text) == m_scope->SelfName && m_scope->ResultSlot == slot;
            if (same && !assignsResult) {
                // The operands are compiled on trial. In s := s + G(1) with a script function G
                // the counter rises, since G could assign to s while the sum is being built; the
                // trial nodes are then dropped and the right side is compiled again as a whole.
                const int before = m_sideEffects;
                std::vector<ExprP> operands;
                std::vector<Node> positions;
                for (size_t i = 1; i < value.Kids.size(); ++i) {
                    operands.push_back(CompileExpr(*value.Kids[i]));
                    // A bare Node serves as a holder for the position of each plus sign, one per
                    // operand, as the additions have no nodes of their own here.
                    Node at;
                    at.Line = value.OpPos[i - 1].Line;
                    at.Column = value.OpPos[i - 1].Column;
                    positions.push_back(at);
                }
                if (m_sideEffects == before) {
                    if (local) return At<AppendStmt<false>>(s.Pos, slot, std::move(operands), std::move(positions));
                    return At<AppendStmt<true>>(s.Pos, slot, std::move(operands), std::move(positions));
                }
            }
        }
        ExprP v = CompileExpr(value);
        if (local) return At<AssignVarStmt<false>>(s.Pos, slot, std::move(v));
        return At<AssignVarStmt<true>>(s.Pos, slot, std::move(v));
    }
    return At<AssignStmt>(s.Pos, std::move(t), CompileExpr(value));
}

// A call is compiled as an expression whose value is not used. Exit, Break and Continue are not
// keywords but names, so they are recognized here, and only when they stand alone without
// parentheses.
StmtP Compiler::CompileCallStmt(const SStmt& s) {
    const SExpr& e = *s.Exprs[0];
    if (e.Kind == SExprKind::Name) {
        const QString folded = Fold(e.Text);
        const Resolved r = Lookup(folded);
        // A variable or routine the script declares under the name Exit, Break or Continue takes
        // precedence over the built-in meaning.
        const bool declared = r.Kind == Resolved::K::Local || r.Kind == Resolved::K::Outer ||
                              r.Kind == Resolved::K::Global || r.Kind == Resolved::K::Routine;
        if (!declared) {
            if (folded == QLatin1String("exit")) return At<FlowStmt>(s.Pos, Flow::Exit);
            if (folded == QLatin1String("break") || folded == QLatin1String("continue")) {
                if (m_scope->LoopDepth == 0) Error(e.Pos, QStringLiteral("BREAK or CONTINUE outside of loop"));
                return At<FlowStmt>(s.Pos, folded == QLatin1String("break") ? Flow::Break : Flow::Continue);
            }
        }
        // Rejects a variable, constant, host object or class standing alone as a statement. An
        // unknown name passes, so that CompileExpr reports it as undeclared, and inside 'with' the
        // test is left out because the name may be a method of an object.
        if (m_scope->WithSlots.empty() && r.Kind != Resolved::K::Routine && r.Kind != Resolved::K::Builtin &&
            r.Kind != Resolved::K::None)
            Error(e.Pos, QStringLiteral("Statement expected, but '%1' is not a routine").arg(e.Text));
    } else if (e.Kind != SExprKind::Call && e.Kind != SExprKind::Member) {
        Error(e.Pos, QStringLiteral("Statement expected but expression found"));
    }
    return At<ExprStmt>(s.Pos, CompileExpr(e));
}

StmtP Compiler::CompileFor(const SStmt& s) {
    const SExpr& var = *s.Exprs[0];
    const QString folded = Fold(var.Text);
    ExprP target;
    // The loop variable is looked up directly, past any 'with' objects, so a property of such an
    // object cannot become the counter. A function's own name finds the routine and is refused,
    // while Result is an ordinary local and works.
    const Resolved r = Lookup(folded);
    if (r.Kind == Resolved::K::Local)
        target = At<LocalVar>(var.Pos, r.Slot);
    else if (r.Kind == Resolved::K::Outer)
        target = At<OuterVar>(var.Pos, r.Hops, r.Slot);
    else if (r.Kind == Resolved::K::Global)
        target = At<GlobalVar>(var.Pos, r.Slot);
    else if (r.Kind == Resolved::K::None)
        Error(var.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(var.Text));
    else
        Error(var.Pos, QStringLiteral("For loop control variable must be a variable"));
    ExprP from = CompileExpr(*s.Exprs[1]);
    ExprP to = CompileExpr(*s.Exprs[2]);
    ++m_scope->LoopDepth;
    StmtP body = CompileStmt(*s.Body[0]);
    --m_scope->LoopDepth;
    return At<ForStmt>(s.Pos, std::move(target), std::move(from), std::move(to), s.Downto, std::move(body));
}

StmtP Compiler::CompileCase(const SStmt& s) {
    ExprP selector = CompileExpr(*s.Exprs[0]);
    std::vector<CaseStmt::Branch> branches;
    for (const SCaseBranch& b : s.Branches) {
        CaseStmt::Branch branch;
        for (const SExprP& l : b.Labels) {
            CaseStmt::Label label;
            if (l->Kind == SExprKind::Range) {
                label.IsRange = true;
                // Labels must be constants, so they are evaluated now and stored as values: 1..5
                // is kept as Low 1 and High 5 with IsRange set, a single label as Low alone. The
                // bounds are not compared with each other here.
                label.Low = ConstValue(*l->Kids[0]);
                label.High = ConstValue(*l->Kids[1]);
            } else {
                label.Low = ConstValue(*l);
            }
            branch.Labels.push_back(std::move(label));
        }
        branch.Body = CompileStmt(*b.Body);
        branches.push_back(std::move(branch));
    }
    StmtP otherwise = s.Else ? CompileStmt(*s.Else) : nullptr;
    return At<CaseStmt>(s.Pos, std::move(selector), std::move(branches), std::move(otherwise));
}

StmtP Compiler::CompileWith(const SStmt& s) {
    std::vector<std::pair<int, ExprP>> objects;
    const size_t before = m_scope->WithSlots.size();
    for (const SExprP& e : s.Exprs) {
        // In 'with A, B do' B is compiled when A is already on WithSlots, so B may be a member of
        // A. Each object has its own frame slot, and the slot is added after its expression is
        // compiled, so an object does not see itself.
        ExprP obj = CompileExpr(*e);  // sees the 'with' objects listed before it
        const int slot = m_scope->FrameSize++;
        m_scope->WithSlots.push_back(slot);
        objects.emplace_back(slot, std::move(obj));
    }
    StmtP body = CompileStmt(*s.Body[0]);
    // Cuts back to the length at entry and not to zero, so that the objects of an enclosing 'with'
    // stay visible after an inner one ends.
    m_scope->WithSlots.resize(before);
    return At<WithStmt>(s.Pos, std::move(objects), std::move(body));
}

// Types first (their enumeration constants may appear in constants), then
// constants, then variables; record variables start with their fields.
void Compiler::DeclareLocals(Scope& scope, const SDecls& decls) {
    DeclareTypes(decls.Types, scope.Types, false);
    for (const SConstDecl& c : decls.Consts) DeclareConst(c.Name, c.Pos, ConstValue(*c.Value), false);
    for (const SVarDecl& v : decls.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, false);
        const int slot = scope.FrameSize++;
        const StaticType type = ResolveType(v.Type);
        scope.Vars.insert(folded, slot);
        scope.VarTypes.insert(folded, type);
        // Noted here and turned into assignments by WithInits, so the record is filled anew on
        // every call and keeps nothing from an earlier one.
        if (type.IsRecord()) scope.Inits.emplace_back(slot, type.Record->Empty);
    }
}

// The routine as callers see it: parameters, their defaults (constants of the
// scope the routine is declared in) and its result type.
std::unique_ptr<Routine> Compiler::RoutineHeader(const SRoutine& syntax, int level) {
    auto routine = std::make_unique<Routine>();
    routine->Name = syntax.Name;
    routine->Line = syntax.Pos.Line;
    routine->Column = syntax.Pos.Column;
    routine->IsFunction = syntax.IsFunction;
    routine->Level = level;
    routine->ParamCount = static_cast<int>(syntax.Params.size());
    routine->MinArgs = routine->ParamCount;
    for (size_t i = 0; i < syntax.Params.size(); ++i) {
        const SParam& p = syntax.Params[i];
        routine->ByRef.push_back(p.ByRef);
        if (p.Default) {
            if (p.ByRef) Error(p.Pos, QStringLiteral("A var parameter cannot have a default value"));
            // The first default fixes MinArgs. From then on each parameter must have one, which
            // keeps the defaults without gaps and lets CompileRoutineCall find them at i -
            // MinArgs.
            if (routine->Defaults.empty()) routine->MinArgs = static_cast<int>(i);
            routine->Defaults.push_back(ConstValue(*p.Default));
        } else if (!routine->Defaults.empty()) {
            Error(p.Pos, QStringLiteral("Default value required for '%1'").arg(p.Name));
        }
    }
    m_resultTypes[routine.get()] = syntax.IsFunction ? ResolveType(syntax.ResultType) : StaticType{};
    return routine;
}

// Puts the starting values in front of the body as assignments to local slots. Without any the
// body is returned untouched, so routines without record variables gain no extra node.
StmtP Compiler::WithInits(StmtP body, const std::vector<std::pair<int, Variant>>& inits) {
    if (inits.empty()) return body;
    std::vector<StmtP> list;
    for (const auto& [slot, value] : inits)
        list.push_back(std::make_unique<AssignVarStmt<false>>(slot, std::make_unique<ConstExpr>(value)));
    if (body) list.push_back(std::move(body));
    return std::make_unique<CompoundStmt>(std::move(list));
}

// Frame slots are given out in a fixed order: parameters from 0, then the result, then locals,
// then whatever 'with' and 'on' add. A function with two parameters has its result in slot 2 and
// its first local in slot 3. Scopes lie on the stack, so m_scope must be back at the parent before
// this returns.
void Compiler::CompileRoutine(const SRoutine& syntax, Routine& routine, Scope* parent) {
    Scope scope;
    scope.Parent = parent;
    scope.Level = routine.Level;
    m_scope = &scope;
    for (const SParam& p : syntax.Params) {
        const QString folded = Fold(p.Name);
        CheckNew(folded, p.Pos, p.Name, false);
        // Parameters come first, so argument i belongs to slot i.
        scope.Vars.insert(folded, scope.FrameSize++);
        scope.VarTypes.insert(folded, ResolveType(p.Type));
    }
    if (syntax.IsFunction) {
        const QString result = QStringLiteral("result");
        // Result is a normal variable of a function, so a parameter of that name is an error here,
        // and a local one later in DeclareLocals.
        CheckNew(result, syntax.Pos, QStringLiteral("Result"), false);
        scope.ResultSlot = scope.FrameSize++;
        scope.Vars.insert(result, scope.ResultSlot);
        const StaticType type = m_resultTypes[&routine];
        scope.VarTypes.insert(result, type);
        if (type.IsRecord()) scope.Inits.emplace_back(scope.ResultSlot, type.Record->Empty);
        scope.SelfName = Fold(syntax.Name);
    }
    DeclareLocals(scope, syntax.Locals);
    // Nested routines: all headers first, so they may call each other in any order.
    std::vector<Routine*> nested;
    for (const auto& r : syntax.Locals.Routines) {
        const QString folded = Fold(r->Name);
        CheckNew(folded, r->Pos, r->Name, false);
        std::unique_ptr<Routine> header = RoutineHeader(*r, routine.Level + 1);
        scope.Routines.insert(folded, header.get());
        nested.push_back(header.get());
        m_prog->Nested.push_back(std::move(header));
    }
    for (size_t i = 0; i < nested.size(); ++i) {
        CompileRoutine(*syntax.Locals.Routines[i], *nested[i], &scope);
        // Statements and nested bodies of this routine must see this scope, not the one of the
        // nested routine just finished, which no longer exists.
        m_scope = &scope;
    }
    // Compiled after the nested routines, whose names it may call. Bodies of nested routines do
    // not see the 'with' objects of this one, as each scope has its own list.
    routine.Body = CompileStmt(*syntax.Body);
    if (!routine.Body) routine.Body = std::make_unique<CompoundStmt>(std::vector<StmtP>{});
    routine.Body = WithInits(std::move(routine.Body), scope.Inits);
    routine.ResultSlot = scope.ResultSlot;
    // Read after the body is compiled, since 'with' and 'on' raise FrameSize on the way. Taken
    // earlier, the frame would be too small for their slots.
    routine.FrameSize = scope.FrameSize;
    m_scope = parent;
}

// The order matters: types give constants their enumeration values, constants serve in later
// constants and in defaults, and all headers exist before the first body. Calls may therefore go
// forward to a routine further down, without a separate declaration.
std::unique_ptr<Program> Compiler::Run(const SProgram& syntax) {
    m_prog = std::make_unique<Program>();
    // Globals and routine headers first, so routines may call each other in any order.
    DeclareTypes(syntax.Globals.Types, m_globalTypes, true);
    for (const SConstDecl& c : syntax.Globals.Consts) DeclareConst(c.Name, c.Pos, ConstValue(*c.Value), true);
    for (const SVarDecl& v : syntax.Globals.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, true);
        const int slot = m_prog->GlobalCount++;
        const StaticType type = ResolveType(v.Type);
        m_globalVars.insert(folded, slot);
        m_globalVarTypes.insert(folded, type);
        // Global records cannot be filled by WithInits, which assigns to local slots of a routine,
        // so the starting values are handed over with the program.
        if (type.IsRecord()) m_prog->GlobalInits.emplace_back(slot, type.Record->Empty);
    }
    for (const auto& r : syntax.Routines) {
        const QString folded = Fold(r->Name);
        CheckNew(folded, r->Pos, r->Name, true);
        std::unique_ptr<Routine> routine = RoutineHeader(*r, 1);
        m_prog->ByName.insert(folded, routine.get());
        m_prog->Routines.push_back(std::move(routine));
    }
    for (size_t i = 0; i < syntax.Routines.size(); ++i)
        CompileRoutine(*syntax.Routines[i], *m_prog->Routines[i], nullptr);
    if (syntax.Main) {
        auto main = std::make_unique<Routine>();
        main->Name = QStringLiteral("main block");
        main->Line = syntax.Main->Pos.Line;
        main->Column = syntax.Main->Pos.Column;
        // The main block declares no variables of its own, since those of the program are global.
        // It still needs a scope at level 0, for loop depth and for the slots of 'with' objects
        // and exception variables.
        Scope scope;
        m_scope = &scope;
        main->Body = CompileStmt(*syntax.Main);
        main->FrameSize = scope.FrameSize;
        // The scope ends with this block, so the pointer is cleared before it would dangle.
        m_scope = nullptr;
        m_prog->Main = std::move(main);
    }
    // m_prog is a member, so it has to be moved out explicitly; the compiler holds no program
    // afterwards.
    return std::move(m_prog);
}

}  // namespace

// Creates a new compiler for each program, so names and record types of one script do not reach
// the next. Errors found here arrive as CompileError with their position.
std::unique_ptr<Program> CompileProgram(const SProgram& syntax, Interpreter::Impl& in) { return Compiler(in).Run(syntax); }

}  // namespace script::detail
