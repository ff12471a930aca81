#pragma once
// Internal: the expression nodes of compiled scripts. Leaves, operators and calls
// of script routines are defined here in full, so that their fast paths stay
// inline; the other nodes keep their bodies in ExpressionNodes.cpp.

#include "platform/script/internal/Nodes.h"

#include <cmath>
#include <memory>
#include <vector>

namespace script::detail {

// ---- fast paths on the common kinds ----------------------------------------
// Integers and doubles are computed here; everything else (texts, Null, dates,
// overflow into 64 bits) goes to the variant operators of platform/rtl. `out` may
// be one of the operands: the values are read before anything is written. The
// helpers are forced inline: shared through a header, the compiler would otherwise
// call some of them out of line.

// An integer result: 32 bits when it fits and no operand was 64 bits wide.
[[gnu::always_inline]] inline Num IntNum(int64_t v, bool wide) {
    Num n;
    n.Kind = !wide && v >= INT32_MIN && v <= INT32_MAX ? Num::K::Int32 : Num::K::Int64;
    n.I = v;
    return n;
}
[[gnu::always_inline]] inline Num DoubleNum(double v) {
    Num n;
    n.Kind = Num::K::Double;
    n.D = v;
    return n;
}
[[gnu::always_inline]] inline bool BothInt(const Num& a, const Num& b) {
    return (static_cast<unsigned>(a.Kind) | static_cast<unsigned>(b.Kind)) <= static_cast<unsigned>(Num::K::Int64);
}
[[gnu::always_inline]] inline double AsDouble(const Num& n) {
    return n.Kind == Num::K::Double ? n.D : static_cast<double>(n.I);
}

// a Op b on numbers; kind None when the operator is left to the variant operators.
template <rtl::VarOp Op>
[[gnu::always_inline]] inline Num ArithNum(const Num& a, const Num& b) {
    if (BothInt(a, b)) {
        const bool wide = a.Kind == Num::K::Int64 || b.Kind == Num::K::Int64;
        int64_t v;
        switch (Op) {
            case rtl::VarOp::Add:
                if (__builtin_add_overflow(a.I, b.I, &v)) return Num();
                return IntNum(v, wide);
            case rtl::VarOp::Subtract:
                if (__builtin_sub_overflow(a.I, b.I, &v)) return Num();
                return IntNum(v, wide);
            case rtl::VarOp::Multiply:
                if (__builtin_mul_overflow(a.I, b.I, &v)) return Num();
                return IntNum(v, wide);
            case rtl::VarOp::Divide:
                if (b.I == 0) return Num();
                return DoubleNum(static_cast<double>(a.I) / static_cast<double>(b.I));
            case rtl::VarOp::IntDivide:
                if (b.I == 0 || b.I == -1) return Num();
                return IntNum(a.I / b.I, wide);
            case rtl::VarOp::Modulus:
                if (b.I == 0 || b.I == -1) return Num();
                return IntNum(a.I % b.I, wide);
            default: return Num();
        }
    }
    if (a.Kind == Num::K::None || b.Kind == Num::K::None) return Num();
    const double x = AsDouble(a);
    const double y = AsDouble(b);
    switch (Op) {
        case rtl::VarOp::Add: return DoubleNum(x + y);
        case rtl::VarOp::Subtract: return DoubleNum(x - y);
        case rtl::VarOp::Multiply: return DoubleNum(x * y);
        case rtl::VarOp::Divide:
            if (y == 0) return Num();
            return DoubleNum(x / y);
        default: return Num();
    }
}

// The operators ArithNum computes.
constexpr bool HasNumPath(rtl::VarOp op) {
    return op == rtl::VarOp::Add || op == rtl::VarOp::Subtract || op == rtl::VarOp::Multiply ||
           op == rtl::VarOp::Divide || op == rtl::VarOp::IntDivide || op == rtl::VarOp::Modulus;
}

template <rtl::VarOp Op>
[[gnu::always_inline]] inline bool FastArith(const Variant& l, const Variant& r, Variant& out) {
    const Num v = ArithNum<Op>(ViewNum(l), ViewNum(r));
    if (v.Kind == Num::K::None) return false;
    StoreNum(out, v);
    return true;
}

// a Op b on numbers: 1 true, 0 false, -1 when left to the variant comparison
// (a value that is no number, NaN).
template <SOp Op>
[[gnu::always_inline]] inline int CompareNum(const Num& a, const Num& b) {
    if (BothInt(a, b)) {
        switch (Op) {
            case SOp::Eq: return a.I == b.I;
            case SOp::Ne: return a.I != b.I;
            case SOp::Lt: return a.I < b.I;
            case SOp::Gt: return a.I > b.I;
            case SOp::Le: return a.I <= b.I;
            case SOp::Ge: return a.I >= b.I;
            default: return -1;
        }
    }
    if (a.Kind == Num::K::None || b.Kind == Num::K::None) return -1;
    const double x = AsDouble(a);
    const double y = AsDouble(b);
    if (std::isnan(x) || std::isnan(y)) return -1;
    switch (Op) {
        case SOp::Eq: return x == y;
        case SOp::Ne: return x != y;
        case SOp::Lt: return x < y;
        case SOp::Gt: return x > y;
        case SOp::Le: return x <= y;
        case SOp::Ge: return x >= y;
        default: return -1;
    }
}

// ---- leaves ------------------------------------------------------------------

class ConstExpr final : public Expr {
public:
    explicit ConstExpr(Variant v) : m_value(std::move(v)) {
        LeafKind = Leaf::Const;
        LeafValue = &m_value;
        LeafNum = ViewNum(m_value);
        NumFast = true;
    }
    const Variant& Eval(Exec&, Variant&) const override { return m_value; }
    void EvalInto(Exec&, Variant& dest) const override { dest = m_value; }
    const Variant& Value() const { return m_value; }

private:
    Variant m_value;
};

inline const Variant& ConstOf(const Expr& e) { return *e.LeafValue; }

class LocalVar final : public Expr {
public:
    explicit LocalVar(int slot) {
        LeafKind = Leaf::Local;
        LeafSlot = slot;
        NumFast = true;
    }
    const Variant& Eval(Exec& x, Variant&) const override { return x.Frame[LeafSlot]; }
    void EvalInto(Exec& x, Variant& dest) const override { dest = x.Frame[LeafSlot]; }
    Variant* Ref(Exec& x) const override { return &x.Frame[LeafSlot]; }
    void Assign(Exec& x, Variant&& value) const override { x.Frame[LeafSlot] = std::move(value); }
    int Slot() const { return LeafSlot; }
};

class GlobalVar final : public Expr {
public:
    explicit GlobalVar(int slot) {
        LeafKind = Leaf::Global;
        LeafSlot = slot;
        NumFast = true;
    }
    const Variant& Eval(Exec& x, Variant&) const override { return x.Globals[LeafSlot]; }
    void EvalInto(Exec& x, Variant& dest) const override { dest = x.Globals[LeafSlot]; }
    Variant* Ref(Exec& x) const override { return &x.Globals[LeafSlot]; }
    void Assign(Exec& x, Variant&& value) const override { x.Globals[LeafSlot] = std::move(value); }
    int Slot() const { return LeafSlot; }
};

// A variable of a routine around the running nested routine: `hops` links out.
class OuterVar final : public Expr {
public:
    OuterVar(int hops, int slot) : m_hops(hops), m_slot(slot) {}
    const Variant& Eval(Exec& x, Variant&) const override { return Storage(x); }
    void EvalInto(Exec& x, Variant& dest) const override { dest = Storage(x); }
    Variant* Ref(Exec& x) const override { return &Storage(x); }
    void Assign(Exec& x, Variant&& value) const override { Storage(x) = std::move(value); }

private:
    int m_hops;
    int m_slot;
    Variant& Storage(Exec& x) const {
        const FrameLink* link = x.Outer;
        for (int i = 1; i < m_hops; ++i) link = link->Up;
        return link->Frame[m_slot];
    }
};

// A field of a record value (a record is an array of its fields, so it is copied
// when assigned). A record not yet filled (an element of a new array) reads its
// fields as unassigned and gets its fields when one is written.
class RecordFieldExpr final : public Expr {
public:
    RecordFieldExpr(ExprP base, int index, Variant empty)
        : m_base(std::move(base)), m_index(index), m_empty(std::move(empty)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        x.At = this;
        if (b.IsEmpty()) {
            tmp = Variant();
            return tmp;
        }
        Check(x, b);
        const Variant& v = b[b.LowBound(1) + m_index];
        if (&b != &bt) return v;
        tmp = v;
        return tmp;
    }
    Variant* Ref(Exec& x) const override {
        Variant* b = m_base->Ref(x);
        x.At = this;
        if (!b) return nullptr;
        if (b->IsEmpty()) *b = m_empty;
        Check(x, *b);
        return &(*b)[b->LowBound(1) + m_index];
    }
    void Assign(Exec& x, Variant&& value) const override {
        Variant* field = Ref(x);
        if (!field) x.Fail(QStringLiteral("Left side cannot be assigned to"));
        *field = std::move(value);
    }

private:
    ExprP m_base;
    int m_index;
    Variant m_empty;  // the record with its fields as a new variable has them

    void Check(Exec& x, const Variant& record) const {
        if (!record.IsArray() || record.DimCount() != 1 || record.ArrayLength() != m_empty.ArrayLength())
            x.Fail(QStringLiteral("Record expected"));
    }
};

class HostObjectRef final : public Expr {
public:
    explicit HostObjectRef(int slot) : m_slot(slot) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        tmp = Variant(x.In.Objects[static_cast<size_t>(m_slot)].Object);
        return tmp;
    }

private:
    int m_slot;
};

// ---- operators ---------------------------------------------------------------

// Nodes that compute their value into a destination implement Compute; Eval and
// EvalInto both use it.
template <class Derived>
class ComputedExpr : public Expr {
public:
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        static_cast<const Derived*>(this)->Compute(x, tmp);
        return tmp;
    }
    void EvalInto(Exec& x, Variant& dest) const override { static_cast<const Derived*>(this)->Compute(x, dest); }
};

// What the compiler knows of an operand: a local variable, a constant, or any
// expression. Operator nodes are made for the shapes of their operands, so that
// reading a variable or a constant as a number takes no test of the operand's kind.
enum class Shape : uint8_t { Any, Local, Const };

template <Shape S>
[[gnu::always_inline]] inline Num ShapedNum(const Expr& e, Exec& x) {
    if constexpr (S == Shape::Local)
        return ViewNum(x.Frame[e.LeafSlot]);
    else if constexpr (S == Shape::Const)
        return e.LeafNum;
    else
        return OperandNum(e, x);
}

// A node of class Node<Op, left shape, right shape> for the operands.
template <class OpType, template <OpType, Shape, Shape> class Node, OpType Op>
ExprP MakeShaped(ExprP l, ExprP r) {
    const auto shape = [](const Expr& e) {
        return e.LeafKind == Leaf::Local ? Shape::Local : e.LeafKind == Leaf::Const ? Shape::Const : Shape::Any;
    };
    const Shape ls = shape(*l), rs = shape(*r);
    if (ls == Shape::Local) {
        if (rs == Shape::Const) return std::make_unique<Node<Op, Shape::Local, Shape::Const>>(std::move(l), std::move(r));
        if (rs == Shape::Local) return std::make_unique<Node<Op, Shape::Local, Shape::Local>>(std::move(l), std::move(r));
        return std::make_unique<Node<Op, Shape::Local, Shape::Any>>(std::move(l), std::move(r));
    }
    if (rs == Shape::Const) return std::make_unique<Node<Op, Shape::Any, Shape::Const>>(std::move(l), std::move(r));
    if (rs == Shape::Local) return std::make_unique<Node<Op, Shape::Any, Shape::Local>>(std::move(l), std::move(r));
    return std::make_unique<Node<Op, Shape::Any, Shape::Any>>(std::move(l), std::move(r));
}

template <rtl::VarOp Op, Shape L = Shape::Any, Shape R = Shape::Any>
class ArithExpr final : public ComputedExpr<ArithExpr<Op, L, R>> {
public:
    ArithExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {
        this->NumFast = HasNumPath(Op) && m_l->NumFast && m_r->NumFast;
    }
    Num EvalNum(Exec& x) const override {
        const Num a = ShapedNum<L>(*m_l, x);
        if (a.Kind == Num::K::None) return a;
        return ArithNum<Op>(a, ShapedNum<R>(*m_r, x));
    }
    void Compute(Exec& x, Variant& out) const {
        if (this->NumFast) {
            // Nested arithmetic without a variant for each step.
            const Num v = ArithExpr::EvalNum(x);
            if (v.Kind != Num::K::None) {
                StoreNum(out, v);
                return;
            }
        }
        ComputeValues(x, out);
    }

private:
    ExprP m_l, m_r;

    [[gnu::noinline]] void ComputeValues(Exec& x, Variant& out) const {
        LazyTmp lt, rt;
        const Variant& l = Operand(*m_l, x, lt);
        const Variant& r = Operand(*m_r, x, rt);
        if (FastArith<Op>(l, r, out)) return;
        x.At = this;
        out = rtl::VarBinaryOp(l, Op, r);
        if (Op == rtl::VarOp::Add) CheckSize(x, out);
    }
};

template <SOp Op, Shape L = Shape::Any, Shape R = Shape::Any>
class CompareExpr final : public ComputedExpr<CompareExpr<Op, L, R>> {
public:
    CompareExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {
        m_numOperands = m_l->NumFast && m_r->NumFast;
    }
    bool EvalBool(Exec& x) const override {
        if (m_numOperands) {
            const Num a = ShapedNum<L>(*m_l, x);
            if (a.Kind != Num::K::None) {
                const int result = CompareNum<Op>(a, ShapedNum<R>(*m_r, x));
                if (result >= 0) return result;
            }
        }
        return CompareOperands(x);
    }
    void Compute(Exec& x, Variant& out) const { out.SetBoolean(EvalBool(x)); }

private:
    ExprP m_l, m_r;
    bool m_numOperands = false;

    [[gnu::noinline]] bool CompareOperands(Exec& x) const {
        LazyTmp lt, rt;
        const Variant& l = Operand(*m_l, x, lt);
        const Variant& r = Operand(*m_r, x, rt);
        if (const int result = CompareNum<Op>(ViewNum(l), ViewNum(r)); result >= 0) return result;
        x.At = this;
        return CompareValues(Op, l, r);
    }
};

template <rtl::VarOp Op>
ExprP MakeArith(ExprP l, ExprP r) {
    return MakeShaped<rtl::VarOp, ArithExpr, Op>(std::move(l), std::move(r));
}
template <SOp Op>
ExprP MakeCompare(ExprP l, ExprP r) {
    return MakeShaped<SOp, CompareExpr, Op>(std::move(l), std::move(r));
}

// 'and' and 'or' skip the right operand when the left Boolean decides.
template <bool IsAnd>
class LogicExpr final : public ComputedExpr<LogicExpr<IsAnd>> {
public:
    LogicExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    bool EvalBool(Exec& x) const override {
        LazyTmp lt;
        const Variant& l = Operand(*m_l, x, lt);
        if (const bool* b = l.IfBoolean()) {
            if (*b != IsAnd) return !IsAnd;
            return m_r->EvalBool(x);
        }
        Variant v;
        Compute(x, v);
        return Truth(v);
    }
    void Compute(Exec& x, Variant& out) const {
        LazyTmp lt, rt;
        const Variant& l = Operand(*m_l, x, lt);
        const bool* lb = l.IfBoolean();
        if (lb && *lb != IsAnd) {
            out.SetBoolean(!IsAnd);
            return;
        }
        const Variant& r = Operand(*m_r, x, rt);
        if (lb) {
            if (const bool* rb = r.IfBoolean()) {
                out.SetBoolean(*rb);
                return;
            }
        }
        x.At = this;
        out = rtl::VarBinaryOp(l, IsAnd ? rtl::VarOp::And : rtl::VarOp::Or, r);
    }

private:
    ExprP m_l, m_r;
};

class NotExpr final : public ComputedExpr<NotExpr> {
public:
    explicit NotExpr(ExprP e) : m_e(std::move(e)) {}
    void Compute(Exec& x, Variant& out) const {
        LazyTmp t;
        const Variant& v = Operand(*m_e, x, t);
        if (const bool* b = v.IfBoolean()) {
            out.SetBoolean(!*b);
            return;
        }
        x.At = this;
        out = rtl::VarNot(v);
    }
    bool EvalBool(Exec& x) const override {
        Variant v;
        Compute(x, v);
        return Truth(v);
    }

private:
    ExprP m_e;
};

class NegExpr final : public ComputedExpr<NegExpr> {
public:
    explicit NegExpr(ExprP e) : m_e(std::move(e)) { NumFast = m_e->NumFast; }
    Num EvalNum(Exec& x) const override { return Negate(OperandNum(*m_e, x)); }
    void Compute(Exec& x, Variant& out) const {
        if (NumFast) {
            const Num v = NegExpr::EvalNum(x);
            if (v.Kind != Num::K::None) {
                StoreNum(out, v);
                return;
            }
        }
        LazyTmp t;
        const Variant& v = Operand(*m_e, x, t);
        const Num n = Negate(ViewNum(v));
        if (n.Kind != Num::K::None) {
            StoreNum(out, n);
            return;
        }
        x.At = this;
        out = rtl::VarNegate(v);
    }

private:
    ExprP m_e;

    static Num Negate(const Num& v) {
        switch (v.Kind) {
            case Num::K::Int32: return IntNum(-v.I, false);
            case Num::K::Int64:
                if (v.I == INT64_MIN) return Num();
                return IntNum(-v.I, true);
            case Num::K::Double: return DoubleNum(-v.D);
            case Num::K::None: break;
        }
        return Num();
    }
};

// A long run of operators of one level, evaluated from the left without recursion.
class ChainExpr final : public Expr {
public:
    struct Link {
        SOp Op;
        Node At;
        ExprP Operand;
    };
    ChainExpr(ExprP first, std::vector<Link> links) : m_first(std::move(first)), m_links(std::move(links)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    ExprP m_first;
    std::vector<Link> m_links;
};

class InSetExpr final : public Expr {
public:
    struct Element {
        ExprP Low;
        ExprP High;  // null for a single value
    };
    InSetExpr(ExprP value, std::vector<Element> elements) : m_value(std::move(value)), m_elements(std::move(elements)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    ExprP m_value;
    std::vector<Element> m_elements;
};

class InArrayExpr final : public Expr {
public:
    InArrayExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    ExprP m_l, m_r;
};

class ArrayLitExpr final : public Expr {
public:
    explicit ArrayLitExpr(std::vector<ExprP> elements) : m_elements(std::move(elements)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    std::vector<ExprP> m_elements;
};

// ---- calls of script routines and library routines ---------------------------

// Enters a routine: call depth, native stack and the step budget.
class CallGuard {
public:
    explicit CallGuard(Exec& x) : m_x(x) {
        x.Step();
        if (++x.Depth > x.In.Limit.MaxCallDepth) {
            --x.Depth;
            x.Abort(QStringLiteral("Stack overflow: routine calls nested deeper than %1").arg(x.In.Limit.MaxCallDepth));
        }
        if (x.StackLimit && static_cast<const char*>(__builtin_frame_address(0)) < x.StackLimit) {
            --x.Depth;
            x.Abort(QStringLiteral("Stack overflow: routine calls nested too deeply"));
        }
    }
    ~CallGuard() { --m_x.Depth; }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Exec& m_x;
};

class FrameGuard {
public:
    FrameGuard(Exec& x, int size) : m_x(x), m_size(size), m_saved(x.Frame), m_savedOuter(x.Outer) {
        m_frame = x.In.Stack.Push(size, m_mark);
    }
    ~FrameGuard() {
        m_x.Frame = m_saved;
        m_x.Outer = m_savedOuter;
        m_x.In.Stack.Pop(m_frame, m_size, m_mark);
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    Variant* Frame() const { return m_frame; }
    Variant* Saved() const { return m_saved; }
    const FrameLink* SavedOuter() const { return m_savedOuter; }

private:
    Exec& m_x;
    int m_size;
    Variant* m_saved;
    const FrameLink* m_savedOuter;
    Variant* m_frame;
    ValueStack::Mark m_mark;
};

// Calls a script routine. `hops` tells where the callee's outer frame is: -1 for a
// routine of the program (none), 0 when the caller declares the callee (the
// caller's frame), n when it lies n links out from the caller's.
class CallRoutineExpr final : public Expr {
public:
    CallRoutineExpr(const Routine* routine, std::vector<ExprP> args, int hops = -1)
        : m_routine(routine), m_args(std::move(args)), m_hops(hops) {
        for (size_t i = 0; i < m_args.size(); ++i)
            if (routine->ByRef[i]) m_hasByRef = true;
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        Invoke(x, tmp);
        return tmp;
    }
    void EvalInto(Exec& x, Variant& dest) const override { Invoke(x, dest); }

private:
    const Routine* m_routine;
    std::vector<ExprP> m_args;
    int m_hops;
    bool m_hasByRef = false;

    // `dest` is written last, after the arguments have been read and the var
    // arguments written back.
    void Invoke(Exec& x, Variant& dest) const {
        const Routine& r = *m_routine;
        x.At = this;
        CallGuard call(x);
        FrameGuard frame(x, r.FrameSize);
        Variant* f = frame.Frame();
        for (size_t i = 0; i < m_args.size(); ++i) m_args[i]->EvalInto(x, f[i]);
        FrameLink link;
        const FrameLink* outer = nullptr;
        if (m_hops == 0) {
            link.Frame = x.Frame;
            link.Up = x.Outer;
            outer = &link;
        } else if (m_hops > 0) {
            outer = x.Outer;
            for (int i = 1; i < m_hops; ++i) outer = outer->Up;
        }
        x.Frame = f;
        x.Outer = outer;
        r.Body->Run(x);
        x.Frame = frame.Saved();
        x.Outer = frame.SavedOuter();
        if (m_hasByRef) {
            for (size_t i = 0; i < m_args.size(); ++i)
                if (r.ByRef[i]) m_args[i]->Assign(x, std::move(f[i]));
        }
        if (r.ResultSlot >= 0)
            dest = std::move(f[r.ResultSlot]);
        else
            dest = Variant();
    }
};

class CallBuiltinExpr final : public Expr {
public:
    CallBuiltinExpr(const Builtin* fn, std::vector<ExprP> args) : m_fn(fn), m_args(std::move(args)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    const Builtin* m_fn;
    std::vector<ExprP> m_args;
};

// ---- host members ------------------------------------------------------------

// The object a value refers to; raises for other values, nil and freed objects.
inline rtl::TObject* ObjectOf(Exec& x, const Variant& v) {
    if (!v.IsObject()) {
        if (v.IsEmptyOrNull()) x.Fail(QStringLiteral("Object reference is nil"));
        x.Fail(QStringLiteral("Object expected but %1 found").arg(rtl::VarTypeName(v.VarType())));
    }
    rtl::TObject* obj = v.AsObject();
    if (!obj) x.Fail(QStringLiteral("Object reference is nil"));
    if (!x.In.Freed.empty() && x.In.Freed.count(obj)) x.Fail(QStringLiteral("Object has already been freed"));
    return obj;
}

// Whether a member name is `Free`, which scripts call on the objects they created.
inline bool IsFree(const QString& name) { return name.compare(QLatin1String("free"), Qt::CaseInsensitive) == 0; }

// obj.Name, obj.Name(args)
class MemberExpr final : public MemberAccess {
public:
    MemberExpr(ExprP base, QString name, std::vector<ExprP> args, bool parens)
        : m_base(std::move(base)), m_args(std::move(args)), m_parens(parens) {
        m_site.Name = std::move(name);
        m_free = IsFree(m_site.Name) && m_args.empty();
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override;
    void Assign(Exec& x, Variant&& value) const override;
    const Variant& EvalIndexed(Exec& x, Args indices, Variant& tmp) const override;
    void AssignIndexed(Exec& x, Args indices, Variant&& value) const override;

private:
    ExprP m_base;
    MemberSite m_site;
    std::vector<ExprP> m_args;
    bool m_parens;
    bool m_free = false;
};

// TClassName.Member(args): class methods and constructors, resolved when compiling.
class ClassMemberExpr final : public Expr {
public:
    ClassMemberExpr(std::shared_ptr<const IHostClass> cls, int index, std::vector<ExprP> args)
        : m_cls(std::move(cls)), m_index(index), m_args(std::move(args)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override;

private:
    std::shared_ptr<const IHostClass> m_cls;
    int m_index;
    std::vector<ExprP> m_args;
};

// A name inside 'with': a member of the innermost 'with' object that has one, else
// what the name means outside.
class WithNameExpr final : public MemberAccess {
public:
    WithNameExpr(QString name, std::vector<int> slots, ExprP fallback, std::vector<ExprP> args, bool parens)
        : m_slots(std::move(slots)), m_fallback(std::move(fallback)), m_args(std::move(args)), m_parens(parens) {
        m_sites.resize(m_slots.size());
        for (MemberSite& site : m_sites) site.Name = name;
        m_free = IsFree(name) && m_args.empty();
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override;
    void Assign(Exec& x, Variant&& value) const override;
    const Variant& EvalIndexed(Exec& x, Args indices, Variant& tmp) const override;
    void AssignIndexed(Exec& x, Args indices, Variant&& value) const override;

private:
    std::vector<int> m_slots;  // innermost first
    mutable std::vector<MemberSite> m_sites;
    ExprP m_fallback;
    std::vector<ExprP> m_args;
    bool m_parens;
    bool m_free = false;
    mutable rtl::TObject* m_freeObject = nullptr;

    bool Find(Exec& x, rtl::TObject*& obj, const IHostClass*& cls, int& index) const;
    const Expr* Fallback(Exec& x) const;
};

// base[indices]
class IndexExpr final : public Expr {
public:
    IndexExpr(ExprP base, std::vector<ExprP> indices) : m_base(std::move(base)), m_indices(std::move(indices)) {
        m_member = dynamic_cast<const MemberAccess*>(m_base.get());
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override;
    Variant* Ref(Exec& x) const override;
    void Assign(Exec& x, Variant&& value) const override;

private:
    ExprP m_base;
    std::vector<ExprP> m_indices;
    const MemberAccess* m_member = nullptr;

    static Variant* Element(Exec& x, Variant& array, Args indices);
};

}  // namespace script::detail
