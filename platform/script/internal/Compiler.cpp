// Turns the syntax tree into executable nodes: every name is resolved here to a
// variable slot, a constant, a routine, a library routine or a host object, so a
// run does no lookups by name (host members are looked up once per call site).

#include "platform/script/internal/ExpressionNodes.h"
#include "platform/script/internal/StatementNodes.h"
#include "platform/script/internal/Syntax.h"

#include <algorithm>

namespace script::detail {

namespace {

template <class T, class... A>
std::unique_ptr<T> At(const SPos& pos, A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    node->Line = pos.Line;
    node->Column = pos.Column;
    return node;
}

struct Scope {
    QHash<QString, int> Vars;
    QHash<QString, Variant> Consts;
    int FrameSize = 0;
    QString SelfName;  // folded name of the function being compiled
    int ResultSlot = -1;
    std::vector<int> WithSlots;  // innermost last
    int LoopDepth = 0;
};

struct Resolved {
    enum class K { None, Local, Global, Const, Routine, HostObject, HostClass, Builtin } Kind = K::None;
    int Slot = -1;
    Variant Value;
    Routine* Fn = nullptr;
    const Builtin* Lib = nullptr;
    std::shared_ptr<const IHostClass> Class;
};

class Compiler {
public:
    Compiler(Interpreter::Impl& in) : m_in(in) {}

    std::unique_ptr<Program> Run(const SProgram& syntax);

private:
    Interpreter::Impl& m_in;
    std::unique_ptr<Program> m_prog;
    QHash<QString, int> m_globalVars;
    QHash<QString, Variant> m_globalConsts;
    Scope* m_scope = nullptr;
    int m_sideEffects = 0;  // calls compiled so far that might change variables

    [[noreturn]] static void Error(const SPos& pos, const QString& message) {
        throw CompileError{message, pos.Line, pos.Column};
    }
    void CheckNew(const QString& folded, const SPos& pos, const QString& name, bool global) const;

    Resolved Lookup(const QString& folded) const;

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
    void CompileRoutine(const SRoutine& syntax, Routine& routine);
};

QString Fold(const QString& name) { return FoldIdentifier(name); }

void Compiler::CheckNew(const QString& folded, const SPos& pos, const QString& name, bool global) const {
    bool taken;
    if (global)
        taken = m_globalVars.contains(folded) || m_globalConsts.contains(folded) || m_prog->ByName.contains(folded);
    else
        taken = m_scope->Vars.contains(folded) || m_scope->Consts.contains(folded);
    if (taken) Error(pos, QStringLiteral("Identifier redeclared: '%1'").arg(name));
}

Resolved Compiler::Lookup(const QString& folded) const {
    Resolved r;
    if (m_scope) {
        if (auto it = m_scope->Vars.constFind(folded); it != m_scope->Vars.constEnd()) {
            r.Kind = Resolved::K::Local;
            r.Slot = it.value();
            return r;
        }
        if (auto it = m_scope->Consts.constFind(folded); it != m_scope->Consts.constEnd()) {
            r.Kind = Resolved::K::Const;
            r.Value = it.value();
            return r;
        }
    }
    if (auto it = m_globalVars.constFind(folded); it != m_globalVars.constEnd()) {
        r.Kind = Resolved::K::Global;
        r.Slot = it.value();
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
        return r;
    }
    if (auto it = m_in.ObjectByName.constFind(folded); it != m_in.ObjectByName.constEnd()) {
        r.Kind = Resolved::K::HostObject;
        r.Slot = it.value();
        return r;
    }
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
    if (FindBuiltinConstant(folded, r.Value)) {
        r.Kind = Resolved::K::Const;
        return r;
    }
    return r;
}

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
            return At<ConstExpr>(e.Pos, Variant(static_cast<rtl::TObject*>(nullptr)));
        case SExprKind::Name:
            if (m_scope && !m_scope->WithSlots.empty()) return CompileWithName(e, {}, false);
            return CompileName(e);
        case SExprKind::Unary: {
            ExprP operand = CompileExpr(*e.Kids[0]);
            if (e.Op == SOp::Plus) return operand;
            if (operand->IsConstant()) {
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

ExprP Compiler::CompileRoutineCall(const SExpr& at, Routine* fn, const std::vector<const SExpr*>& args) {
    const int n = static_cast<int>(args.size());
    if (n < fn->ParamCount) Error(at.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(fn->Name));
    if (n > fn->ParamCount) Error(at.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(fn->Name));
    std::vector<ExprP> compiled;
    for (int i = 0; i < n; ++i) {
        if (fn->ByRef[static_cast<size_t>(i)])
            compiled.push_back(CompileTarget(*args[static_cast<size_t>(i)]));
        else
            compiled.push_back(CompileExpr(*args[static_cast<size_t>(i)]));
    }
    ++m_sideEffects;
    return At<CallRoutineExpr>(at.Pos, fn, std::move(compiled));
}

ExprP Compiler::CompileBuiltinCall(const SExpr& at, const Builtin* fn, const std::vector<const SExpr*>& args) {
    const int n = static_cast<int>(args.size());
    const QString name = QString::fromLatin1(fn->Name);
    if (n < fn->MinArgs) Error(at.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    if (n > fn->MaxArgs) Error(at.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(name));
    std::vector<ExprP> compiled;
    for (int i = 0; i < n; ++i) {
        if (fn->ByRefMask & (1u << i))
            compiled.push_back(CompileTarget(*args[static_cast<size_t>(i)]));
        else
            compiled.push_back(CompileExpr(*args[static_cast<size_t>(i)]));
    }
    if (fn->ByRefMask) ++m_sideEffects;
    return At<CallBuiltinExpr>(at.Pos, fn, std::move(compiled));
}

ExprP Compiler::CompileCall(const SExpr& e) {
    const SExpr& callee = *e.Kids[0];
    std::vector<const SExpr*> args;
    for (size_t i = 1; i < e.Kids.size(); ++i) args.push_back(e.Kids[i].get());
    if (callee.Kind == SExprKind::Member) return CompileMember(callee, args, true);
    if (callee.Kind != SExprKind::Name) Error(e.Pos, QStringLiteral("Routine name expected before '('"));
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

ExprP Compiler::CompileMember(const SExpr& member, const std::vector<const SExpr*>& args, bool parens) {
    const SExpr& base = *member.Kids[0];
    ++m_sideEffects;
    if (base.Kind == SExprKind::Name) {
        const Resolved r = Lookup(Fold(base.Text));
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
        if (r.Kind == Resolved::K::HostObject && (!m_scope || m_scope->WithSlots.empty())) {
            // A named object: check the member now, so a misspelt name is a compile error.
            rtl::TObject* obj = m_in.Objects[static_cast<size_t>(r.Slot)].Object;
            const IHostClass* cls = obj ? m_in.ClassOf(*obj) : nullptr;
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
    std::vector<int> slots(m_scope->WithSlots.rbegin(), m_scope->WithSlots.rend());
    return At<WithNameExpr>(e.Pos, e.Text, std::move(slots), std::move(fallback), CompileArgs(args), parens);
}

ExprP Compiler::MakeBinary(SOp op, const SPos& pos, ExprP l, ExprP r) {
    if (l->IsConstant() && r->IsConstant() && op != SOp::In) {
        try {
            Variant out;
            ApplyBinary(nullptr, op, ConstOf(*l), ConstOf(*r), out);
            return At<ConstExpr>(pos, std::move(out));
        } catch (const rtl::Exception&) {
            // left to fail at run time, where the error has its position
        }
    }
    switch (op) {
        case SOp::Add: return At<ArithExpr<rtl::VarOp::Add>>(pos, std::move(l), std::move(r));
        case SOp::Sub: return At<ArithExpr<rtl::VarOp::Subtract>>(pos, std::move(l), std::move(r));
        case SOp::Mul: return At<ArithExpr<rtl::VarOp::Multiply>>(pos, std::move(l), std::move(r));
        case SOp::Divide: return At<ArithExpr<rtl::VarOp::Divide>>(pos, std::move(l), std::move(r));
        case SOp::IntDiv: return At<ArithExpr<rtl::VarOp::IntDivide>>(pos, std::move(l), std::move(r));
        case SOp::Mod: return At<ArithExpr<rtl::VarOp::Modulus>>(pos, std::move(l), std::move(r));
        case SOp::Shl: return At<ArithExpr<rtl::VarOp::ShiftLeft>>(pos, std::move(l), std::move(r));
        case SOp::Shr: return At<ArithExpr<rtl::VarOp::ShiftRight>>(pos, std::move(l), std::move(r));
        case SOp::Xor: return At<ArithExpr<rtl::VarOp::Xor>>(pos, std::move(l), std::move(r));
        case SOp::And: return At<LogicExpr<true>>(pos, std::move(l), std::move(r));
        case SOp::Or: return At<LogicExpr<false>>(pos, std::move(l), std::move(r));
        case SOp::Eq: return At<CompareExpr<SOp::Eq>>(pos, std::move(l), std::move(r));
        case SOp::Ne: return At<CompareExpr<SOp::Ne>>(pos, std::move(l), std::move(r));
        case SOp::Lt: return At<CompareExpr<SOp::Lt>>(pos, std::move(l), std::move(r));
        case SOp::Gt: return At<CompareExpr<SOp::Gt>>(pos, std::move(l), std::move(r));
        case SOp::Le: return At<CompareExpr<SOp::Le>>(pos, std::move(l), std::move(r));
        case SOp::Ge: return At<CompareExpr<SOp::Ge>>(pos, std::move(l), std::move(r));
        case SOp::In: return At<InArrayExpr>(pos, std::move(l), std::move(r));
        default: break;
    }
    Error(pos, QStringLiteral("Operator not applicable here"));
}

// Chains of up to this many operands become nested nodes; longer ones one chain node.
constexpr size_t MaxNestedChain = 16;

ExprP Compiler::CompileBinary(const SExpr& e) {
    const size_t n = e.Kids.size();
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
    if (n <= MaxNestedChain) {
        ExprP acc = CompileExpr(*e.Kids[0]);
        for (size_t i = 1; i < n; ++i)
            acc = MakeBinary(e.Ops[i - 1], e.OpPos[i - 1], std::move(acc), CompileExpr(*e.Kids[i]));
        return acc;
    }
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

// An expression that can be assigned to or passed as a var argument.
ExprP Compiler::CompileTarget(const SExpr& e) {
    switch (e.Kind) {
        case SExprKind::Name: {
            const QString folded = Fold(e.Text);
            const bool isSelf =
                m_scope && m_scope->ResultSlot >= 0 && folded == m_scope->SelfName && !m_scope->Vars.contains(folded);
            if (m_scope && !m_scope->WithSlots.empty())
                return CompileWithName(e, {}, false, isSelf ? At<LocalVar>(e.Pos, m_scope->ResultSlot) : nullptr);
            if (isSelf) return At<LocalVar>(e.Pos, m_scope->ResultSlot);
            const Resolved r = Lookup(folded);
            if (r.Kind == Resolved::K::Local) return At<LocalVar>(e.Pos, r.Slot);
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
        if (c) out.push_back(std::move(c));
    }
    return out;
}

StmtP Compiler::CompileStmt(const SStmt& s) {
    switch (s.Kind) {
        case SStmtKind::Empty:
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
        case SStmtKind::TryExcept:
            return At<TryExceptStmt>(s.Pos, CompileList(s.Body), CompileList(s.Handler));
        case SStmtKind::TryFinally:
            return At<TryFinallyStmt>(s.Pos, CompileList(s.Body), CompileList(s.Handler));
        case SStmtKind::Raise:
            return At<RaiseStmt>(s.Pos, s.Exprs.empty() ? nullptr : CompileExpr(*s.Exprs[0]));
        case SStmtKind::With:
            return CompileWith(s);
    }
    return nullptr;
}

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
            const bool same = ((local && r.Kind == Resolved::K::Local) || (global && r.Kind == Resolved::K::Global)) &&
                              r.Slot == slot && (!m_scope || m_scope->WithSlots.empty());
            const bool assignsResult = local && Fold(target.Text) == m_scope->SelfName && m_scope->ResultSlot == slot;
            if (same && !assignsResult) {
                const int before = m_sideEffects;
                std::vector<ExprP> operands;
                std::vector<Node> positions;
                for (size_t i = 1; i < value.Kids.size(); ++i) {
                    operands.push_back(CompileExpr(*value.Kids[i]));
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

StmtP Compiler::CompileCallStmt(const SStmt& s) {
    const SExpr& e = *s.Exprs[0];
    if (e.Kind == SExprKind::Name) {
        const QString folded = Fold(e.Text);
        const Resolved r = Lookup(folded);
        const bool declared = r.Kind == Resolved::K::Local || r.Kind == Resolved::K::Global ||
                              r.Kind == Resolved::K::Routine;
        if (!declared) {
            if (folded == QLatin1String("exit")) return At<FlowStmt>(s.Pos, Flow::Exit);
            if (folded == QLatin1String("break") || folded == QLatin1String("continue")) {
                if (m_scope->LoopDepth == 0) Error(e.Pos, QStringLiteral("BREAK or CONTINUE outside of loop"));
                return At<FlowStmt>(s.Pos, folded == QLatin1String("break") ? Flow::Break : Flow::Continue);
            }
        }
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
    const Resolved r = Lookup(folded);
    if (r.Kind == Resolved::K::Local)
        target = At<LocalVar>(var.Pos, r.Slot);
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
        ExprP obj = CompileExpr(*e);  // sees the 'with' objects listed before it
        const int slot = m_scope->FrameSize++;
        m_scope->WithSlots.push_back(slot);
        objects.emplace_back(slot, std::move(obj));
    }
    StmtP body = CompileStmt(*s.Body[0]);
    m_scope->WithSlots.resize(before);
    return At<WithStmt>(s.Pos, std::move(objects), std::move(body));
}

void Compiler::DeclareLocals(Scope& scope, const SDecls& decls) {
    for (const SVarDecl& v : decls.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, false);
        scope.Vars.insert(folded, scope.FrameSize++);
    }
    for (const SConstDecl& c : decls.Consts) {
        const QString folded = Fold(c.Name);
        CheckNew(folded, c.Pos, c.Name, false);
        scope.Consts.insert(folded, ConstValue(*c.Value));
    }
}

void Compiler::CompileRoutine(const SRoutine& syntax, Routine& routine) {
    Scope scope;
    m_scope = &scope;
    for (const SParam& p : syntax.Params) {
        const QString folded = Fold(p.Name);
        CheckNew(folded, p.Pos, p.Name, false);
        scope.Vars.insert(folded, scope.FrameSize++);
    }
    if (syntax.IsFunction) {
        const QString result = QStringLiteral("result");
        CheckNew(result, syntax.Pos, QStringLiteral("Result"), false);
        scope.ResultSlot = scope.FrameSize++;
        scope.Vars.insert(result, scope.ResultSlot);
        scope.SelfName = Fold(syntax.Name);
    }
    DeclareLocals(scope, syntax.Locals);
    routine.Body = CompileStmt(*syntax.Body);
    if (!routine.Body) routine.Body = std::make_unique<CompoundStmt>(std::vector<StmtP>{});
    routine.ResultSlot = scope.ResultSlot;
    routine.FrameSize = scope.FrameSize;
    m_scope = nullptr;
}

std::unique_ptr<Program> Compiler::Run(const SProgram& syntax) {
    m_prog = std::make_unique<Program>();
    // Globals and routine headers first, so routines may call each other in any order.
    for (const SVarDecl& v : syntax.Globals.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, true);
        m_globalVars.insert(folded, m_prog->GlobalCount++);
    }
    for (const SConstDecl& c : syntax.Globals.Consts) {
        const QString folded = Fold(c.Name);
        CheckNew(folded, c.Pos, c.Name, true);
        m_globalConsts.insert(folded, ConstValue(*c.Value));
    }
    for (const auto& r : syntax.Routines) {
        const QString folded = Fold(r->Name);
        CheckNew(folded, r->Pos, r->Name, true);
        auto routine = std::make_unique<Routine>();
        routine->Name = r->Name;
        routine->Line = r->Pos.Line;
        routine->Column = r->Pos.Column;
        routine->IsFunction = r->IsFunction;
        routine->ParamCount = static_cast<int>(r->Params.size());
        for (const SParam& p : r->Params) routine->ByRef.push_back(p.ByRef);
        m_prog->ByName.insert(folded, routine.get());
        m_prog->Routines.push_back(std::move(routine));
    }
    for (size_t i = 0; i < syntax.Routines.size(); ++i) CompileRoutine(*syntax.Routines[i], *m_prog->Routines[i]);
    if (syntax.Main) {
        auto main = std::make_unique<Routine>();
        main->Name = QStringLiteral("main block");
        main->Line = syntax.Main->Pos.Line;
        main->Column = syntax.Main->Pos.Column;
        Scope scope;
        m_scope = &scope;
        main->Body = CompileStmt(*syntax.Main);
        main->FrameSize = scope.FrameSize;
        m_scope = nullptr;
        m_prog->Main = std::move(main);
    }
    return std::move(m_prog);
}

}  // namespace

std::unique_ptr<Program> CompileProgram(const SProgram& syntax, Interpreter::Impl& in) { return Compiler(in).Run(syntax); }

}  // namespace script::detail
