// Turns the syntax tree into executable nodes: every name is resolved here to a
// variable slot, a constant, a routine, a library routine or a host object, so a
// run does no lookups by name (host members are looked up once per call site).

#include "platform/script/Nodes.h"
#include "platform/script/Parser.h"

#include <algorithm>
#include <cmath>

namespace script::detail {

namespace {

// ---- fast paths on the common kinds ----------------------------------------
// Integers and doubles are computed here; everything else (texts, Null, dates,
// overflow into 64 bits) goes to the variant operators of platform/rtl. `out` may
// be one of the operands: the values are read before anything is written.

template <rtl::VarOp Op>
inline bool FastArith(const Variant& l, const Variant& r, Variant& out) {
    // Integer pairs are tried first so that they stay integers and keep 64-bit precision. The
    // result is marked wide when either operand is, so an int64 operand is not narrowed just
    // because the value happens to be small.
    IntView a, b;
    if (ViewInt(l, a) && ViewInt(r, b)) {
        const bool wide = a.Wide || b.Wide;
        int64_t v;
        switch (Op) {
            case rtl::VarOp::Add:
                // A sum that leaves the int64 range, such as INT64_MAX + 1, is not stored. The
                // function returns false with `out` untouched, and the caller repeats the addition
                // with the variant operator.
                if (__builtin_add_overflow(a.Value, b.Value, &v)) return false;
                SetInt(out, v, wide);
                return true;
            case rtl::VarOp::Subtract:
                if (__builtin_sub_overflow(a.Value, b.Value, &v)) return false;
                SetInt(out, v, wide);
                return true;
            case rtl::VarOp::Multiply:
                if (__builtin_mul_overflow(a.Value, b.Value, &v)) return false;
                SetInt(out, v, wide);
                return true;
            case rtl::VarOp::Divide:
                // A zero divisor is left to the variant operator, which decides how division by
                // zero is reported. Otherwise this operator yields a double even for two integers:
                // 7 / 2 gives 3.5 and 6 / 2 gives 3.0.
                if (b.Value == 0) return false;
                out.SetDouble(static_cast<double>(a.Value) / static_cast<double>(b.Value));
                return true;
            case rtl::VarOp::IntDivide:
                // INT64_MIN divided by -1 does not fit in int64 and is undefined behaviour in C++,
                // so the divisor -1 is sent to the slow path for any dividend, not just for that
                // one. The same test guards the remainder below.
                if (b.Value == 0 || b.Value == -1) return false;
                // C++ division truncates toward zero, so -7 div 2 is -3, not -4.
                SetInt(out, a.Value / b.Value, wide);
                return true;
            case rtl::VarOp::Modulus:
                if (b.Value == 0 || b.Value == -1) return false;
                // The remainder takes the sign of the dividend, which matches the truncating
                // division above: -7 mod 2 is -1, and -3 * 2 + -1 gives back -7.
                SetInt(out, a.Value % b.Value, wide);
                return true;
            // Shifts and xor are also instantiated through ArithExpr. They have no case here, so
            // even plain integers go to the variant operator for them.
            default: return false;
        }
    }
    if (!l.IfDouble() && !r.IfDouble()) return false;  // no double: not a case for the fast path
    double x, y;
    // One side is a double at this point; the other may be an integer, which is widened, so 1 +
    // 0.5 is handled here as 1.5. A side that has no numeric view, such as a text, ends the fast
    // path.
    if (!ViewNumber(l, x) || !ViewNumber(r, y)) return false;
    switch (Op) {
        case rtl::VarOp::Add: out.SetDouble(x + y); return true;
        case rtl::VarOp::Subtract: out.SetDouble(x - y); return true;
        case rtl::VarOp::Multiply: out.SetDouble(x * y); return true;
        case rtl::VarOp::Divide:
            // The comparison is also true for -0.0, so neither zero produces an infinity here;
            // both go to the variant operator.
            if (y == 0) return false;
            out.SetDouble(x / y);
            return true;
        // Integer division, remainder, shifts and xor with a double operand are not computed here.
        default: return false;
    }
}

// The return value tells whether the comparison was decided, not how it came out: on false,
// `result` has not been written and the caller must use CompareValues.
template <SOp Op>
inline bool CompareFast(const Variant& l, const Variant& r, bool& result) {
    // Two integers are compared as int64 before doubles are considered. As doubles,
    // 9007199254740993 and 9007199254740992 would become the same number and compare equal.
    IntView a, b;
    if (ViewInt(l, a) && ViewInt(r, b)) {
        switch (Op) {
            case SOp::Eq: result = a.Value == b.Value; return true;
            case SOp::Ne: result = a.Value != b.Value; return true;
            case SOp::Lt: result = a.Value < b.Value; return true;
            case SOp::Gt: result = a.Value > b.Value; return true;
            case SOp::Le: result = a.Value <= b.Value; return true;
            case SOp::Ge: result = a.Value >= b.Value; return true;
            default: return false;
        }
    }
    double x, y;
    // Unlike FastArith, this path does not require one side to be a double, as long as both have a
    // numeric view. NaN is unordered in C++ comparisons, so its meaning is left to CompareValues.
    if (!ViewNumber(l, x) || !ViewNumber(r, y) || std::isnan(x) || std::isnan(y)) return false;
    switch (Op) {
        case SOp::Eq: result = x == y; return true;
        case SOp::Ne: result = x != y; return true;
        case SOp::Lt: result = x < y; return true;
        case SOp::Gt: result = x > y; return true;
        case SOp::Le: result = x <= y; return true;
        case SOp::Ge: result = x >= y; return true;
        default: return false;
    }
}

// ---- leaves ------------------------------------------------------------------

class ConstExpr final : public Expr {
public:
    // The leaf fields let an operand be read without a virtual call. LeafValue points into this
    // very object, so the node must stay at its address; `At` creates it on the heap, and moving
    // the owning pointer does not move the node.
    explicit ConstExpr(Variant v) : m_value(std::move(v)) {
        LeafKind = Leaf::Const;
        LeafValue = &m_value;
    }
    // Returns the stored constant itself and leaves the temporary unused. AssignStmt depends on
    // this difference: a value that is not in its temporary must be copied, not moved away.
    const Variant& Eval(Exec&, Variant&) const override { return m_value; }
    void EvalInto(Exec&, Variant& dest) const override { dest = m_value; }
    const Variant& Value() const { return m_value; }

private:
    Variant m_value;
};

// Valid only for a node whose IsConstant() is true, since LeafValue is dereferenced without a
// test. The callers in the compiler check that first.
const Variant& ConstOf(const Expr& e) { return *e.LeafValue; }

// A variable of the running routine. The node stores just the slot number and looks in the frame
// that is current at run time, so one node serves every level of a recursive call.
class LocalVar final : public Expr {
public:
    explicit LocalVar(int slot) {
        LeafKind = Leaf::Local;
        LeafSlot = slot;
    }
    // Gives the variable's own storage, not a copy. A caller that keeps the reference while other
    // code runs would see the variable change, which is why ChainExpr copies its first operand.
    const Variant& Eval(Exec& x, Variant&) const override { return x.Frame[LeafSlot]; }
    void EvalInto(Exec& x, Variant& dest) const override { dest = x.Frame[LeafSlot]; }
    // The storage is exposed so that an element can be changed in place (IndexExpr) and a loop can
    // write its counter (ForStmt).
    Variant* Ref(Exec& x) const override { return &x.Frame[LeafSlot]; }
    void Assign(Exec& x, Variant&& value) const override { x.Frame[LeafSlot] = std::move(value); }
    int Slot() const { return LeafSlot; }
};

// Works like LocalVar, but on the global slots, which do not change with the current frame.
class GlobalVar final : public Expr {
public:
    explicit GlobalVar(int slot) {
        LeafKind = Leaf::Global;
        LeafSlot = slot;
    }
    const Variant& Eval(Exec& x, Variant&) const override { return x.Globals[LeafSlot]; }
    void EvalInto(Exec& x, Variant& dest) const override { dest = x.Globals[LeafSlot]; }
    Variant* Ref(Exec& x) const override { return &x.Globals[LeafSlot]; }
    void Assign(Exec& x, Variant&& value) const override { x.Globals[LeafSlot] = std::move(value); }
    int Slot() const { return LeafSlot; }
};

// A host object used by name. It sets no leaf kind and offers no storage, so the name can be read
// but not assigned; CompileTarget rejects it as a target outside 'with'.
class HostObjectRef final : public Expr {
public:
    explicit HostObjectRef(int slot) : m_slot(slot) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        // The object is fetched from its slot at each evaluation, so the node does not hold on to
        // the pointer that was there when the script was compiled.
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
    // The derived class is known at compile time, so Compute is called directly, without a second
    // virtual call.
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        static_cast<const Derived*>(this)->Compute(x, tmp);
        return tmp;
    }
    // `dest` may be a variable that the operands read: `v := v - 1` evaluates straight into the
    // slot of v. Each Compute must therefore finish reading its operands before it writes the
    // destination.
    void EvalInto(Exec& x, Variant& dest) const override { static_cast<const Derived*>(this)->Compute(x, dest); }
};

// One class is instantiated per operator, so the operator switch in FastArith is settled when this
// program is built and not on each evaluation.
template <rtl::VarOp Op>
class ArithExpr final : public ComputedExpr<ArithExpr<Op>> {
public:
    ArithExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    void Compute(Exec& x, Variant& out) const {
        LazyTmp lt, rt;
        const Variant& l = Operand(*m_l, x, lt);
        const Variant& r = Operand(*m_r, x, rt);
        // The fast path cannot raise an error, so the current node is recorded only after it has
        // declined.
        if (FastArith<Op>(l, r, out)) return;
        // Recorded after both operands have run, because evaluating them records their own nodes.
        // Set earlier, it would name a node inside an operand when the variant operator fails.
        x.At = this;
        out = rtl::VarBinaryOp(l, Op, r);
        // Addition also joins texts, so it is the operator here whose result can grow with each
        // use; the size check is confined to it.
        if (Op == rtl::VarOp::Add) CheckSize(x, out);
    }

private:
    ExprP m_l, m_r;
};

// Overrides EvalBool with the real comparison and lets Compute wrap it, the reverse of NotExpr.
// Conditions of 'if' and loops call EvalBool and so get a plain bool without building a Variant.
template <SOp Op>
class CompareExpr final : public ComputedExpr<CompareExpr<Op>> {
public:
    CompareExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    bool EvalBool(Exec& x) const override {
        LazyTmp lt, rt;
        const Variant& l = Operand(*m_l, x, lt);
        const Variant& r = Operand(*m_r, x, rt);
        bool result;
        // `result` is read only when CompareFast returns true; otherwise it is still
        // uninitialised.
        if (CompareFast<Op>(l, r, result)) return result;
        x.At = this;
        return CompareValues(Op, l, r);
    }
    void Compute(Exec& x, Variant& out) const { out.SetBoolean(EvalBool(x)); }

private:
    ExprP m_l, m_r;
};

// 'and' and 'or' skip the right operand when the left Boolean decides.
template <bool IsAnd>
class LogicExpr final : public ComputedExpr<LogicExpr<IsAnd>> {
public:
    LogicExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    bool EvalBool(Exec& x) const override {
        LazyTmp lt;
        const Variant& l = Operand(*m_l, x, lt);
        if (const bool* b = l.IfBoolean()) {
            // One test covers both operators. For 'and', a left value of false differs from IsAnd
            // (true) and yields false; for 'or', a left value of true differs from IsAnd (false)
            // and yields true.
            if (*b != IsAnd) return !IsAnd;
            // The left side was a Boolean that did not decide, so the whole expression has the
            // value of the right side: true and b is b, false or b is b.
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
        // The same deciding rule as in EvalBool. The right operand is not evaluated at all here,
        // so `(i > 0) and (a[i] = 1)` does not touch a[i] when i is 0.
        if (lb && *lb != IsAnd) {
            out.SetBoolean(!IsAnd);
            return;
        }
        const Variant& r = Operand(*m_r, x, rt);
        // With two Booleans, and a left one that did not decide, the right one is the result.
        if (lb) {
            if (const bool* rb = r.IfBoolean()) {
                out.SetBoolean(*rb);
                return;
            }
        }
        x.At = this;
        // Reached when at least one side is not a Boolean. Both operands have been evaluated by
        // now, so there is no short cut for such values.
        out = rtl::VarBinaryOp(l, IsAnd ? rtl::VarOp::And : rtl::VarOp::Or, r);
    }

private:
    ExprP m_l, m_r;
};

// Negates a Boolean directly and hands other kinds to the variant operator. The outcome need not
// be a Boolean then, which is why EvalBool passes it through Truth.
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

// Negates the common number kinds in place and leaves the other kinds, and the one int64 value
// that cannot be negated, to the variant operator.
class NegExpr final : public ComputedExpr<NegExpr> {
public:
    explicit NegExpr(ExprP e) : m_e(std::move(e)) {}
    void Compute(Exec& x, Variant& out) const {
        LazyTmp t;
        const Variant& v = Operand(*m_e, x, t);
        if (const int32_t* i = v.IfInt32()) {
            // Widened before the sign is changed: the negative of -2147483648 is 2147483648, which
            // fits in int64 but would overflow int32.
            SetInt(out, -static_cast<int64_t>(*i));
            return;
        }
        // INT64_MIN has no positive counterpart in int64, and negating it is undefined behaviour
        // in C++, so it goes to VarNegate.
        if (const int64_t* i = v.IfInt64(); i && *i != INT64_MIN) {
            out.SetInt64(-*i);
            return;
        }
        if (const double* d = v.IfDouble()) {
            out.SetDouble(-*d);
            return;
        }
        x.At = this;
        out = rtl::VarNegate(v);
    }

private:
    ExprP m_e;
};

// A long run of operators of one level, evaluated from the left without recursion.
class ChainExpr final : public Expr {
public:
    // One operator with its right operand. The left operand is whatever the links before it have
    // accumulated.
    struct Link {
        SOp Op;
        // A bare node that carries only the operator's line and column, so each operator in a long
        // chain keeps its own position although the chain is a single node.
        Node At;
        ExprP Operand;
    };
    ChainExpr(ExprP first, std::vector<Link> links) : m_first(std::move(first)), m_links(std::move(links)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        // The running value is an own copy. The first operand may be a variable, and a later
        // operand could call a routine that changes it.
        Variant acc;
        {
            Variant t;
            const Variant& v = m_first->Eval(x, t);
            acc = v;
        }
        for (const Link& link : m_links) {
            // For 'and' the value false decides, for 'or' the value true. The loop continues
            // instead of stopping, because a later link may have another operator that still
            // applies to the running value.
            if ((link.Op == SOp::And || link.Op == SOp::Or) && acc.kind() == Kind::Boolean &&
                acc.AsBoolean() == (link.Op == SOp::Or))
                continue;  // decided: the operand is not evaluated
            Variant t;
            const Variant& r = link.Operand->Eval(x, t);
            // Set after the operand has run, which records nodes of its own, and before the
            // operator is applied.
            x.At = &link.At;
            // The result gets a variable of its own because `acc` is still an input while
            // ApplyBinary runs.
            Variant next;
            ApplyBinary(&x, link.Op, acc, r, next);
            acc = std::move(next);
        }
        // The caller's temporary is written last, when no operand is needed any more.
        tmp = std::move(acc);
        return tmp;
    }

private:
    ExprP m_first;
    std::vector<Link> m_links;
};

// Tests a value against a set written out in the source, such as `x in [1, 3..5]`. No array is
// built: elements are evaluated one at a time and the search ends at the first match, so later
// elements may never run.
class InSetExpr final : public Expr {
public:
    struct Element {
        ExprP Low;
        ExprP High;  // null for a single value
    };
    InSetExpr(ExprP value, std::vector<Element> elements) : m_value(std::move(value)), m_elements(std::move(elements)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        Variant vt;
        const Variant& v = m_value->Eval(x, vt);
        x.At = this;
        bool found = false;
        for (const Element& e : m_elements) {
            Variant lt, ht;
            const Variant& low = e.Low->Eval(x, lt);
            // Evaluating an element records other nodes, so this one is set again before the
            // comparison, and once more after an upper bound.
            x.At = this;
            if (!e.High) {
                if (CompareValues(SOp::Eq, v, low)) {
                    found = true;
                    break;
                }
                continue;
            }
            // The upper bound is evaluated even when the value is already below the lower one.
            const Variant& high = e.High->Eval(x, ht);
            x.At = this;
            // Both ends belong to the range. For 4 in [1, 3..5], the element 1 is not equal, then
            // 4 >= 3 and 4 <= 5 give true. A reversed range of numbers such as 5..3 matches
            // nothing.
            if (CompareValues(SOp::Ge, v, low) && CompareValues(SOp::Le, v, high)) {
                found = true;
                break;
            }
        }
        tmp = Variant(found);
        return tmp;
    }

private:
    ExprP m_value;
    std::vector<Element> m_elements;
};

// The form of 'in' whose right side is not a literal set, for example a variable that holds an
// array. Here the whole right side is evaluated before the search starts.
class InArrayExpr final : public Expr {
public:
    InArrayExpr(ExprP l, ExprP r) : m_l(std::move(l)), m_r(std::move(r)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        Variant lt, rt;
        const Variant& l = m_l->Eval(x, lt);
        const Variant& r = m_r->Eval(x, rt);
        x.At = this;
        tmp = Variant(InArray(x, l, r));
        return tmp;
    }

private:
    ExprP m_l, m_r;
};

// Builds a new array on each evaluation, with the elements evaluated from left to right.
// CompileExpr uses it only when at least one element is not constant; otherwise the array is built
// once and kept as a constant.
class ArrayLitExpr final : public Expr {
public:
    explicit ArrayLitExpr(std::vector<ExprP> elements) : m_elements(std::move(elements)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        QVector<Variant> values;
        values.reserve(static_cast<int>(m_elements.size()));
        for (const ExprP& e : m_elements) {
            Variant t;
            values.push_back(e->Eval(x, t));
        }
        tmp = Variant::ArrayOf(values);
        return tmp;
    }

private:
    std::vector<ExprP> m_elements;
};

// ---- calls of script routines and library routines ---------------------------

// Enters a routine: call depth, native stack and the step budget.
class CallGuard {
public:
    // Entered before the frame is pushed, so a refused call has taken no slots from the value
    // stack.
    explicit CallGuard(Exec& x) : m_x(x) {
        // Counts the call against the step budget. It comes before the depth is raised, so a
        // failure here leaves the depth as it was.
        x.Step();
        // With a limit of 3 the depth may reach 3, and the entry that would make it 4 is refused.
        if (++x.Depth > x.In.Limit.MaxCallDepth) {
            // C++ does not run the destructor of an object whose constructor throws, so the count
            // is put back by hand here and in the next check.
            --x.Depth;
            x.Abort(QStringLiteral("Stack overflow: routine calls nested deeper than %1").arg(x.In.Limit.MaxCallDepth));
        }
        // The native stack grows downward, so an address below the limit means that too little
        // room is left. This catches calls that use much native stack each, well before the depth
        // limit is reached. A null limit switches the check off.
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

// Reserves the slots of one call and gives them back on each way out, exceptions included. It does
// not make the new frame current; Invoke does that once the arguments are in place.
class FrameGuard {
public:
    FrameGuard(Exec& x, int size) : m_x(x), m_size(size), m_saved(x.Frame) {
        // Push fills in the mark, and the same mark with the same size has to go back to Pop.
        m_frame = x.In.Stack.Push(size, m_mark);
    }
    ~FrameGuard() {
        // The caller's frame is made current again before the slots are released, so the frame
        // pointer does not refer to released slots. When the body throws, this is what restores
        // it.
        m_x.Frame = m_saved;
        m_x.In.Stack.Pop(m_frame, m_size, m_mark);
    }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
    Variant* Frame() const { return m_frame; }
    Variant* Saved() const { return m_saved; }

private:
    Exec& m_x;
    int m_size;
    Variant* m_saved;
    Variant* m_frame;
    ValueStack::Mark m_mark;
};

class CallRoutineExpr final : public Expr {
public:
    // The routine may not have a body yet when this node is made, since calls can refer to
    // routines compiled later; only the pointer is stored. CompileRoutineCall has matched the
    // number of arguments to the parameters, so ByRef[i] is in range.
    CallRoutineExpr(const Routine* routine, std::vector<ExprP> args) : m_routine(routine), m_args(std::move(args)) {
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
    // Lets a call without var parameters skip the write-back loop.
    bool m_hasByRef = false;

    // `dest` is written last, after the arguments have been read and the var
    // arguments written back.
    void Invoke(Exec& x, Variant& dest) const {
        const Routine& r = *m_routine;
        x.At = this;
        CallGuard call(x);
        FrameGuard frame(x, r.FrameSize);
        Variant* f = frame.Frame();
        // The caller's frame is still current, so the argument expressions see the caller's
        // variables. Their values go straight into slots 0 to n-1, which CompileRoutine gives to
        // the parameters.
        for (size_t i = 0; i < m_args.size(); ++i) m_args[i]->EvalInto(x, f[i]);
        x.Frame = f;
        // The returned flow is dropped on purpose: this is where 'exit' ends, so it leaves one
        // routine and not its caller.
        r.Body->Run(x);
        // The write-back below assigns to variables of the caller, so the caller's frame has to be
        // current first.
        x.Frame = frame.Saved();
        // Var parameters are copied in and copied out. The routine works on its own slots and the
        // caller's variable changes only on return, so a body that ends with an exception leaves
        // it as it was.
        if (m_hasByRef) {
            for (size_t i = 0; i < m_args.size(); ++i)
                if (r.ByRef[i]) m_args[i]->Assign(x, std::move(f[i]));
        }
        // A procedure has the result slot -1 and yields an empty value.
        if (r.ResultSlot >= 0)
            dest = std::move(f[r.ResultSlot]);
        else
            dest = Variant();
    }
};

// Calls a library routine with its arguments in temporary slots. No CallGuard is involved, so such
// a call does not add to the call depth.
class CallBuiltinExpr final : public Expr {
public:
    CallBuiltinExpr(const Builtin* fn, std::vector<ExprP> args) : m_fn(fn), m_args(std::move(args)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        const int n = static_cast<int>(m_args.size());
        ArgFrame args(x, n);
        args.Fill(m_args);
        x.At = this;
        // The result is collected separately and handed over after the var arguments have been
        // written back.
        Variant result;
        m_fn->Fn(x, args.Slots(), n, result);
        // Bit i stands for argument i: a mask of binary 10 means that only the second argument is
        // written back.
        if (m_fn->ByRefMask) {
            for (int i = 0; i < n; ++i)
                if (m_fn->ByRefMask & (1u << i)) m_args[static_cast<size_t>(i)]->Assign(x, std::move(args.Slots()[i]));
        }
        tmp = std::move(result);
        return tmp;
    }

private:
    const Builtin* m_fn;
    std::vector<ExprP> m_args;
};

// ---- host members ------------------------------------------------------------

rtl::TObject* ObjectOf(Exec& x, const Variant& v) {
    // Turns a value into a usable object pointer or fails with a fitting message. Callers use the
    // returned pointer without a test, so this must not return null.
    if (!v.IsObject()) {
        // Empty and Null count as a nil reference here, not as a wrong type, so a variable that
        // was not assigned yet gets the same message as nil.
        if (v.IsEmptyOrNull()) x.Fail(QStringLiteral("Object reference is nil"));
        x.Fail(QStringLiteral("Object expected but %1 found").arg(rtl::VarTypeName(v.VarType())));
    }
    rtl::TObject* obj = v.AsObject();
    if (!obj) x.Fail(QStringLiteral("Object reference is nil"));
    // The pointer is only compared with the set and not followed, so the test also works once the
    // object is gone. The check for an empty set spares the lookup while nothing has been freed.
    if (!x.In.Freed.empty() && x.In.Freed.count(obj)) x.Fail(QStringLiteral("Object has already been freed"));
    return obj;
}

// Finds the member for the object's class through the site's cache. Returns false
// when the class has no such member (and `mustExist` is false).
bool ResolveMember(Exec& x, const MemberSite& site, rtl::TObject& obj, const IHostClass*& cls, int& index,
                   bool mustExist) {
    // The run-time type is part of the cache key because one call site can meet objects of
    // different classes, for example in a loop over a list.
    const std::type_info& type = typeid(obj);
    // The generation is compared as well, so an entry made under another class generation is not
    // used again.
    if (site.Type == &type && site.Generation == x.In.ClassGeneration) {
        cls = site.Class;
        index = site.Index;
    } else {
        cls = x.In.ClassOf(obj);
        if (!cls) {
            // Nothing is cached for a class unknown to scripts, so the next evaluation asks again.
            if (!mustExist) return false;
            x.Fail(QStringLiteral("The object's class is not available to scripts"));
        }
        index = cls->FindMember(site.Name);
        // The site holds a single entry. A site that alternates between two classes replaces it
        // each time and resolves the name again; the result is the same, only slower.
        site.Type = &type;
        site.Generation = x.In.ClassGeneration;
        site.Class = cls;
        // A negative index is cached too, so a 'with' object that lacks a name does not cost a new
        // search on every pass.
        site.Index = index;
    }
    if (index >= 0) return true;
    if (mustExist) x.Fail(QStringLiteral("Class '%1' has no member '%2'").arg(cls->ClassName(), site.Name));
    return false;
}

// Freed objects never reach the host.
void CheckNotFreed(Exec& x, Args values) {
    if (x.In.Freed.empty()) return;
    for (const Variant& v : values)
        if (v.IsObject() && x.In.Freed.count(v.AsObject())) x.Fail(QStringLiteral("Object has already been freed"));
}

// Both bounds are inclusive: a member with MinArgs 1 and MaxArgs 3 takes one, two or three
// arguments.
void CheckArgCount(Exec& x, const HostMember& m, int count) {
    if (count < m.MinArgs) x.Fail(QStringLiteral("Not enough actual parameters for '%1'").arg(m.Name));
    if (count > m.MaxArgs) x.Fail(QStringLiteral("Too many actual parameters for '%1'").arg(m.Name));
}

// Reads a property or calls a method, class method or constructor. `obj` may be null only for the
// last two, which do not use it; a property or a method needs a real object.
const Variant& UseMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index,
                         const std::vector<ExprP>& args, bool parens, Variant& tmp, const Node& at) {
    const HostMember& m = cls.Member(index);
    if (m.Kind == MemberKind::Property) {
        // Empty parentheses after a property are accepted and mean a plain read; only actual
        // arguments are refused.
        if (!args.empty()) x.Fail(QStringLiteral("'%1' is a property: use [] for its indices").arg(m.Name));
        (void)parens;
        // A property with required indices is read through ReadIndexedMember, so arriving here
        // means that the script wrote no index.
        if (m.MinArgs > 0) x.Fail(QStringLiteral("Property '%1' needs an index").arg(m.Name));
        if (!m.Readable) x.Fail(QStringLiteral("Property '%1' cannot be read").arg(m.Name));
        tmp = cls.GetProperty(index, *obj, Args());
        x.In.Admit(tmp);
        return tmp;
    }
    const int n = static_cast<int>(args.size());
    CheckArgCount(x, m, n);
    ArgFrame frame(x, n);
    frame.Fill(args);
    // Evaluating the arguments has recorded other nodes, so the call's own node is set again
    // before the host is entered.
    x.At = &at;
    // Done after the last argument has been evaluated, because evaluating an argument may itself
    // free an object.
    CheckNotFreed(x, frame.Span());
    // Class methods and constructors get a null object even when the script reaches them through
    // an instance.
    tmp = cls.Invoke(index, m.Kind == MemberKind::Method ? obj : nullptr, frame.Span());
    // An object made by a constructor is handed to the interpreter's ownership before it is
    // admitted as a script value. Results of other members are only admitted.
    if (m.Kind == MemberKind::Constructor) x.In.TakeOwnership(tmp);
    x.In.Admit(tmp);
    return tmp;
}

// Assigns to a property without indices. The checks run from the general to the specific, so
// assigning to a method is reported as a bad target and not as a read-only property.
void AssignMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index, Variant&& value) {
    const HostMember& m = cls.Member(index);
    if (m.Kind != MemberKind::Property) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    if (m.MinArgs > 0) x.Fail(QStringLiteral("Property '%1' needs an index").arg(m.Name));
    if (!m.Writable) x.Fail(QStringLiteral("Property '%1' is read-only").arg(m.Name));
    CheckNotFreed(x, Args(&value, 1));
    cls.SetProperty(index, *obj, Args(), value);
}

// `obj.Name[i]` has two meanings. If the property itself takes indices, they are passed to it;
// otherwise the member is read first and the indices are applied to the value it gives.
const Variant& ReadIndexedMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index, Args indices,
                                 Variant& tmp, const Node& at) {
    const HostMember& m = cls.Member(index);
    if (m.Kind == MemberKind::Property && m.MinArgs > 0) {
        if (!m.Readable) x.Fail(QStringLiteral("Property '%1' cannot be read").arg(m.Name));
        const int n = static_cast<int>(indices.size());
        if (n < m.MinArgs || n > m.MaxArgs) x.Fail(QStringLiteral("Wrong number of indices for '%1'").arg(m.Name));
        tmp = cls.GetProperty(index, *obj, indices);
        x.In.Admit(tmp);
        return tmp;
    }
    static const std::vector<ExprP> noArgs;
    // The member's value has a holder of its own because `tmp` receives the indexed result while
    // that value is still being read.
    Variant vt;
    const Variant& v = UseMember(x, obj, cls, index, noArgs, false, vt, at);
    return IndexValue(x, v, indices, tmp, at);
}

// The writing counterpart of ReadIndexedMember. A property with indices takes the value directly;
// any other member has to yield an object, whose default property then takes the indices and the
// value.
void WriteIndexedMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index, Args indices, Variant&& value,
                        const Node& at) {
    const HostMember& m = cls.Member(index);
    if (m.Kind == MemberKind::Property && m.MinArgs > 0) {
        if (!m.Writable) x.Fail(QStringLiteral("Property '%1' is read-only").arg(m.Name));
        const int n = static_cast<int>(indices.size());
        if (n < m.MinArgs || n > m.MaxArgs) x.Fail(QStringLiteral("Wrong number of indices for '%1'").arg(m.Name));
        CheckNotFreed(x, indices);
        CheckNotFreed(x, Args(&value, 1));
        cls.SetProperty(index, *obj, indices, value);
        return;
    }
    // obj.List[i] := v where List is an object with a default property.
    static const std::vector<ExprP> noArgs;
    Variant vt;
    const Variant& target = UseMember(x, obj, cls, index, noArgs, false, vt, at);
    // Tested before ObjectOf, so a member that yields a number or a text is reported as a bad
    // assignment and not as a wrong type.
    if (!target.IsObject()) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    rtl::TObject* inner = ObjectOf(x, target);
    const IHostClass* innerCls = x.In.ClassOf(*inner);
    // A negative index means that the class has no default property.
    if (!innerCls || innerCls->DefaultProperty() < 0) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    x.At = &at;
    CheckNotFreed(x, indices);
    CheckNotFreed(x, Args(&value, 1));
    innerCls->SetProperty(innerCls->DefaultProperty(), *inner, indices, value);
}

// Script names ignore case, so Free, FREE and free are all recognised.
bool IsFree(const QString& name) { return name.compare(QLatin1String("free"), Qt::CaseInsensitive) == 0; }

// obj.Name, obj.Name(args)
class MemberExpr final : public MemberAccess {
public:
    MemberExpr(ExprP base, QString name, std::vector<ExprP> args, bool parens)
        : m_base(std::move(base)), m_args(std::move(args)), m_parens(parens) {
        m_site.Name = std::move(name);
        // `obj.Free` and `obj.Free()` are carried out by the interpreter itself and not looked up
        // in the host class. With an argument it is an ordinary member name.
        m_free = IsFree(m_site.Name) && m_args.empty();
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        x.At = this;
        // Has to come before ObjectOf, which would report the freed object as an error. The
        // pointer is only looked up in the set here.
        if (m_free && b.IsObject() && b.AsObject() && x.In.Freed.count(b.AsObject())) {
            tmp = Variant();  // freeing twice does nothing
            return tmp;
        }
        rtl::TObject* obj = ObjectOf(x, b);
        if (m_free) {
            x.In.FreeObject(obj);
            tmp = Variant();
            return tmp;
        }
        const IHostClass* cls;
        int index;
        // `cls` and `index` are uninitialised until this call fills them. With mustExist set, an
        // unknown member fails inside, so the boolean result need not be tested.
        ResolveMember(x, m_site, *obj, cls, index, true);
        return UseMember(x, obj, *cls, index, m_args, m_parens, tmp, *this);
    }
    void Assign(Exec& x, Variant&& value) const override {
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        x.At = this;
        rtl::TObject* obj = ObjectOf(x, b);
        // With parentheses the expression is a call, and the result of a call is not a target.
        if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
        const IHostClass* cls;
        int index;
        ResolveMember(x, m_site, *obj, cls, index, true);
        AssignMember(x, obj, *cls, index, std::move(value));
    }
    const Variant& EvalIndexed(Exec& x, Args indices, Variant& tmp) const override {
        // `obj.Get(1)[2]` calls the member first and then indexes the result. Without parentheses
        // the indices may belong to the property itself, so ReadIndexedMember decides.
        if (m_parens) {
            Variant vt;
            const Variant& v = Eval(x, vt);
            return IndexValue(x, v, indices, tmp, *this);
        }
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        x.At = this;
        rtl::TObject* obj = ObjectOf(x, b);
        const IHostClass* cls;
        int index;
        ResolveMember(x, m_site, *obj, cls, index, true);
        return ReadIndexedMember(x, obj, *cls, index, indices, tmp, *this);
    }
    void AssignIndexed(Exec& x, Args indices, Variant&& value) const override {
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        x.At = this;
        rtl::TObject* obj = ObjectOf(x, b);
        if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
        const IHostClass* cls;
        int index;
        ResolveMember(x, m_site, *obj, cls, index, true);
        WriteIndexedMember(x, obj, *cls, index, indices, std::move(value), *this);
    }

private:
    ExprP m_base;
    MemberSite m_site;
    std::vector<ExprP> m_args;
    // True when the source has parentheses, even empty ones; the argument list alone could not
    // tell `obj.Name` from `obj.Name()`.
    bool m_parens;
    bool m_free = false;
};

// TClassName.Member(args): class methods and constructors, resolved when compiling.
class ClassMemberExpr final : public Expr {
public:
    // The member index was found when compiling, so no cache is needed. The shared pointer keeps
    // the class description alive as long as the compiled program refers to it.
    ClassMemberExpr(std::shared_ptr<const IHostClass> cls, int index, std::vector<ExprP> args)
        : m_cls(std::move(cls)), m_index(index), m_args(std::move(args)) {}
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        x.At = this;
        // The null object is acceptable because CompileMember lets only class methods and
        // constructors through to this node.
        return UseMember(x, nullptr, *m_cls, m_index, m_args, true, tmp, *this);
    }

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
        // Each 'with' level has its own cache entry. The levels usually hold objects of different
        // classes, and with a single shared entry they would keep replacing each other's.
        m_sites.resize(m_slots.size());
        for (MemberSite& site : m_sites) site.Name = name;
        m_free = IsFree(name) && m_args.empty();
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        rtl::TObject* obj;
        const IHostClass* cls;
        int index;
        if (Find(x, obj, cls, index)) return UseMember(x, obj, *cls, index, m_args, m_parens, tmp, *this);
        // Set by Find when the name is Free and no 'with' object has a member of that name. The
        // object to free was chosen there.
        if (m_freeObject) {
            x.In.FreeObject(m_freeObject);
            tmp = Variant();
            return tmp;
        }
        // No 'with' object has the name, so the node compiled for its outside meaning runs
        // instead. Which of the two applies is decided on each evaluation, since the objects are
        // known only at run time.
        return Fallback(x)->Eval(x, tmp);
    }
    void Assign(Exec& x, Variant&& value) const override {
        rtl::TObject* obj;
        const IHostClass* cls;
        int index;
        if (Find(x, obj, cls, index)) {
            if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
            AssignMember(x, obj, *cls, index, std::move(value));
            return;
        }
        Fallback(x)->Assign(x, std::move(value));
    }
    const Variant& EvalIndexed(Exec& x, Args indices, Variant& tmp) const override {
        rtl::TObject* obj;
        const IHostClass* cls;
        int index;
        // With parentheses the member is called first and its result indexed, so that case goes on
        // to the general path below, where Eval repeats the search.
        if (Find(x, obj, cls, index) && !m_parens) return ReadIndexedMember(x, obj, *cls, index, indices, tmp, *this);
        Variant vt;
        // Covers a name from outside as well, for example a script array read inside a 'with'
        // block: its value is taken through the fallback and then indexed.
        const Variant& v = Eval(x, vt);
        return IndexValue(x, v, indices, tmp, *this);
    }
    void AssignIndexed(Exec& x, Args indices, Variant&& value) const override {
        rtl::TObject* obj;
        const IHostClass* cls;
        int index;
        if (Find(x, obj, cls, index)) {
            // `Name(args)[i] := v` would assign into the result of a call, which is refused as in
            // MemberExpr.
            if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
            WriteIndexedMember(x, obj, *cls, index, indices, std::move(value), *this);
            return;
        }
        x.At = this;
        x.Fail(QStringLiteral("Left side cannot be assigned to"));
    }

private:
    std::vector<int> m_slots;  // innermost first
    // Runs parallel to m_slots: entry i caches the lookup for the object in slot i.
    mutable std::vector<MemberSite> m_sites;
    ExprP m_fallback;
    std::vector<ExprP> m_args;
    bool m_parens;
    bool m_free = false;
    // A second result of Find, meaningful only until the next call of Find, which clears it first.
    mutable rtl::TObject* m_freeObject = nullptr;

    // Searches from the innermost object outward and stops at the first one whose class has the
    // name. The out parameters are of use to the caller only when it returns true.
    bool Find(Exec& x, rtl::TObject*& obj, const IHostClass*& cls, int& index) const {
        x.At = this;
        m_freeObject = nullptr;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            const Variant& v = x.Frame[m_slots[i]];
            if (!v.IsObject()) continue;
            obj = v.AsObject();
            // An object freed inside the block is skipped, so its names then refer to an outer
            // 'with' object or to the outside meaning.
            if (!obj || (!x.In.Freed.empty() && x.In.Freed.count(obj))) continue;
            if (ResolveMember(x, m_sites[i], *obj, cls, index, false)) return true;
            // Remembers the innermost live object and keeps looking, since an outer object may
            // have a real member of that name. A script routine or variable called Free takes
            // precedence through the fallback.
            if (m_free && !m_fallback && !m_freeObject) m_freeObject = obj;
        }
        return false;
    }
    const Expr* Fallback(Exec& x) const {
        // Whether the name exists can depend on the objects, so an unknown name inside 'with' is
        // reported at run time. `front()` needs at least one site, which holds because the node is
        // created only inside a 'with' block.
        if (!m_fallback) {
            x.At = this;
            x.Fail(QStringLiteral("Undeclared identifier: '%1'").arg(m_sites.front().Name));
        }
        return m_fallback.get();
    }
};

// base[indices]
class IndexExpr final : public Expr {
public:
    IndexExpr(ExprP base, std::vector<ExprP> indices) : m_base(std::move(base)), m_indices(std::move(indices)) {
        // The kind of base is settled once here instead of on each evaluation. The pointer refers
        // to the node that m_base owns, so both live equally long.
        m_member = dynamic_cast<const MemberAccess*>(m_base.get());
    }
    const Variant& Eval(Exec& x, Variant& tmp) const override {
        const int n = static_cast<int>(m_indices.size());
        ArgFrame idx(x, n);
        idx.Fill(m_indices);
        // After a member name the indices may be arguments of the property, so the member node
        // gets them and decides. Evaluating the base first would read the property without its
        // indices.
        if (m_member) return m_member->EvalIndexed(x, idx.Span(), tmp);
        Variant bt;
        const Variant& b = m_base->Eval(x, bt);
        return IndexValue(x, b, idx.Span(), tmp, *this);
    }
    // Gives the storage of an array element, or null when there is none, as for a host member, a
    // text or an object. Through it `a[1][2] := v` works: the inner `a[1]` supplies its storage as
    // the base of the outer index.
    Variant* Ref(Exec& x) const override {
        if (m_member) return nullptr;
        const int n = static_cast<int>(m_indices.size());
        ArgFrame idx(x, n);
        idx.Fill(m_indices);
        // Indices are evaluated before the storage is taken: evaluating them may
        // change the variable.
        Variant* b = m_base->Ref(x);
        x.At = this;
        if (!b || !b->IsArray()) return nullptr;
        return Element(x, *b, idx.Span());
    }
    void Assign(Exec& x, Variant&& value) const override {
        const int n = static_cast<int>(m_indices.size());
        ArgFrame idx(x, n);
        idx.Fill(m_indices);
        if (m_member) {
            m_member->AssignIndexed(x, idx.Span(), std::move(value));
            return;
        }
        // Taken after the indices have been evaluated, as in Ref, because they may change the
        // variable.
        Variant* b = m_base->Ref(x);
        x.At = this;
        if (b) {
            // Arrays and texts are changed where they are stored. An object is left to its default
            // property further down, and other kinds cannot be indexed.
            switch (b->kind()) {
                case Kind::Array:
                    *Element(x, *b, idx.Span()) = std::move(value);
                    return;
                case Kind::String: {
                    // Text positions start at 1: for the text cat, assigning b to position 1
                    // changes s[0] and gives bat. The index and the new character are checked
                    // before the variable is cleared, so a refused assignment leaves the text as
                    // it was.
                    if (n != 1) x.Fail(QStringLiteral("A text takes one index"));
                    QString s = b->AsString();
                    const int i = idx.Slots()[0].AsInteger();
                    if (i < 1 || i > s.size())
                        x.Fail(QStringLiteral("Text index %1 out of range (length %2)").arg(i).arg(s.size()));
                    const QString c = value.AsString();
                    if (c.size() != 1) x.Fail(QStringLiteral("A single character expected"));
                    *b = Variant();  // so that the text is not shared while it changes
                    s[i - 1] = c.at(0);
                    *b = Variant(s);
                    return;
                }
                case Kind::Object:
                    break;
                default:
                    x.Fail(QStringLiteral("Array, text or object expected before '['"));
            }
        }
        Variant bt;
        const Variant& base = m_base->Eval(x, bt);
        x.At = this;
        // Reached when the base has no storage of its own or holds an object. Only an object with
        // a default property can take the value then.
        if (!base.IsObject()) x.Fail(QStringLiteral("Left side cannot be assigned to"));
        rtl::TObject* obj = ObjectOf(x, base);
        const IHostClass* cls = x.In.ClassOf(*obj);
        if (!cls) x.Fail(QStringLiteral("The object's class is not available to scripts"));
        const int dp = cls->DefaultProperty();
        if (dp < 0) x.Fail(QStringLiteral("Class '%1' has no default property").arg(cls->ClassName()));
        CheckNotFreed(x, idx.Span());
        CheckNotFreed(x, Args(&value, 1));
        cls->SetProperty(dp, *obj, idx.Span(), value);
    }

private:
    ExprP m_base;
    std::vector<ExprP> m_indices;
    const MemberAccess* m_member = nullptr;

    // Finds an element in one of three ways: a single index, one index per dimension of a
    // multi-dimensional array, or a walk through arrays held inside arrays.
    static Variant* Element(Exec& x, Variant& array, Args indices) {
        if (indices.size() == 1) return &array[indices[0].AsInteger()];
        // Two indices on a two-dimensional array address one element together, so they are passed
        // as a group.
        if (static_cast<int>(indices.size()) == array.DimCount()) {
            QVector<int> at;
            for (const Variant& i : indices) at.push_back(i.AsInteger());
            return &array.At(at);
        }
        // For an array of arrays, `a[1, 2]` means `a[1][2]`: each index steps into the element
        // found by the one before it, and each level is checked to be an array first.
        Variant* current = &array;
        for (const Variant& i : indices) {
            if (!current->IsArray()) x.Fail(QStringLiteral("Array expected"));
            current = &(*current)[i.AsInteger()];
        }
        return current;
    }
};

// ---- statements --------------------------------------------------------------

Flow RunList(Exec& x, const std::vector<StmtP>& list) {
    // The first statement that ends with break, continue or exit stops the list. The flow is
    // handed up until a loop or a routine call takes it.
    for (const StmtP& s : list) {
        const Flow f = s->Run(x);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

class CompoundStmt final : public Stmt {
public:
    explicit CompoundStmt(std::vector<StmtP> list) : m_list(std::move(list)) {}
    Flow Run(Exec& x) const override { return RunList(x, m_list); }

private:
    std::vector<StmtP> m_list;
};

// Runs an expression for its effects; the value stays in a temporary and is dropped.
class ExprStmt final : public Stmt {
public:
    explicit ExprStmt(ExprP e) : m_e(std::move(e)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        Variant t;
        m_e->Eval(x, t);
        return Flow::Normal;
    }

private:
    ExprP m_e;
};

// The general assignment, used when the target is not a plain variable. The value is evaluated
// before the target, so for `a[F] := G` the routine G runs first.
class AssignStmt final : public Stmt {
public:
    AssignStmt(ExprP target, ExprP value) : m_target(std::move(target)), m_value(std::move(value)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        Variant t;
        const Variant& v = m_value->Eval(x, t);
        // A value that was computed into the temporary can be moved. Otherwise `v` refers to a
        // variable or a constant that must keep its value, so `a[1] := b` has to copy b.
        if (&v == &t)
            m_target->Assign(x, std::move(t));
        else
            m_target->Assign(x, Variant(v));
        return Flow::Normal;
    }

private:
    ExprP m_target, m_value;
};

// Assigns to a plain variable by letting the value node write into the slot, which saves a
// temporary and a move.
template <bool Global>
class AssignVarStmt final : public Stmt {
public:
    AssignVarStmt(int slot, ExprP value) : m_slot(slot), m_value(std::move(value)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        // The slot's address is taken before the value is evaluated. It has to stay valid while
        // nested calls push frames of their own, and the value nodes must write it last, since the
        // expression may read the same variable.
        m_value->EvalInto(x, Global ? x.Globals[m_slot] : x.Frame[m_slot]);
        return Flow::Normal;
    }

private:
    int m_slot;
    ExprP m_value;
};

// v := v + a + b ... where the operands cannot change v: texts are appended in
// place, so building a text in a loop does not copy it every time.
template <bool Global>
class AppendStmt final : public Stmt {
public:
    // The two lists run parallel: positions[i] is the place of the '+' in front of operands[i].
    AppendStmt(int slot, std::vector<ExprP> operands, std::vector<Node> positions)
        : m_slot(slot), m_operands(std::move(operands)), m_positions(std::move(positions)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        Variant& target = Global ? x.Globals[m_slot] : x.Frame[m_slot];
        // A single operand needs no argument frame, which keeps the common `s := s + x` in a loop
        // cheap.
        if (m_operands.size() == 1) {
            LazyTmp t;
            const Variant& r = Operand(*m_operands[0], x, t);
            x.At = &m_positions[0];
            Append(x, target, r);
            return Flow::Normal;
        }
        // Several operands: all are read before the variable changes, and the
        // variable keeps its value when one of the additions fails.
        const int n = static_cast<int>(m_operands.size());
        ArgFrame values(x, n);
        values.Fill(m_operands);
        const Variant* r = values.Slots();
        if (QString* text = target.IfString()) {
            // The final length is added up before anything is appended, so a text that would be
            // too long is refused while the variable still has its old value.
            qsizetype total = text->size();
            bool allText = true;
            // Stops at the first operand that is not a text; the total is then incomplete but no
            // longer used.
            for (int i = 0; i < n && allText; ++i) {
                const QString* s = r[i].IfString();
                allText = s != nullptr;
                if (s) total += s->size();
            }
            if (allText) {
                CheckLength(x, total);
                // The operands sit in slots of their own, so the variable may appear among them:
                // with v holding ab, `v := v + v + v` appends ab twice and gives six characters,
                // not eight.
                for (int i = 0; i < n; ++i) text->append(*r[i].IfString());
                return Flow::Normal;
            }
        }
        // Mixed kinds are added one after the other from the left, as written, because the
        // grouping can matter when numbers and texts meet. The work is done on a copy, which
        // replaces the variable only at the end.
        Variant acc = target;
        for (int i = 0; i < n; ++i) {
            x.At = &m_positions[static_cast<size_t>(i)];
            Add(x, acc, r[i]);
        }
        target = std::move(acc);
        return Flow::Normal;
    }

private:
    int m_slot;
    std::vector<ExprP> m_operands;
    std::vector<Node> m_positions;

    static void CheckLength(Exec& x, qsizetype length) {
        // A text of exactly the maximum length is still allowed.
        if (length > x.In.Limit.MaxStringLength)
            x.Fail(QStringLiteral("Text longer than %1 characters").arg(x.In.Limit.MaxStringLength));
    }
    static void Add(Exec& x, Variant& acc, const Variant& r) {
        // Passing `acc` as both operand and result is permitted, because FastArith reads its
        // inputs before it writes.
        if (FastArith<rtl::VarOp::Add>(acc, r, acc)) return;
        acc = rtl::VarBinaryOp(acc, rtl::VarOp::Add, r);
        CheckSize(x, acc);
    }
    // target := target + r, appending to a text in place (r may be target itself).
    static void Append(Exec& x, Variant& target, const Variant& r) {
        if (QString* text = target.IfString()) {
            if (const QString* s = r.IfString()) {
                // The check comes before the append, so on failure the variable keeps its old
                // text.
                CheckLength(x, text->size() + s->size());
                if (s == text)
                    text->append(QString(*s));
                else
                    text->append(*s);
                return;
            }
        }
        Add(x, target, r);
    }
};

// Either branch may be null, because CompileStmt returns null for an empty statement; such a
// branch simply does nothing.
class IfStmt final : public Stmt {
public:
    IfStmt(ExprP cond, StmtP then, StmtP otherwise)
        : m_cond(std::move(cond)), m_then(std::move(then)), m_else(std::move(otherwise)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        if (m_cond->EvalBool(x)) return m_then ? m_then->Run(x) : Flow::Normal;
        return m_else ? m_else->Run(x) : Flow::Normal;
    }

private:
    ExprP m_cond;
    StmtP m_then, m_else;
};

class WhileStmt final : public Stmt {
public:
    WhileStmt(ExprP cond, StmtP body) : m_cond(std::move(cond)), m_body(std::move(body)) {}
    Flow Run(Exec& x) const override {
        for (;;) {
            // Each pass costs a step, even with an empty body, so `while true do;` still runs into
            // the step budget instead of hanging.
            x.Step();
            x.At = this;
            if (!m_cond->EvalBool(x)) return Flow::Normal;
            // A null body is an empty statement; the condition alone drives the loop then.
            if (!m_body) continue;
            const Flow f = m_body->Run(x);
            // The loop takes up Break itself and passes Exit on to the routine. Continue needs no
            // case, because the body has already been cut short and the next pass begins anyway.
            if (f == Flow::Break) return Flow::Normal;
            if (f == Flow::Exit) return f;
        }
    }

private:
    ExprP m_cond;
    StmtP m_body;
};

class RepeatStmt final : public Stmt {
public:
    RepeatStmt(std::vector<StmtP> body, ExprP cond) : m_body(std::move(body)), m_cond(std::move(cond)) {}
    // The body runs at least once. Continue ends the body early and falls through to the
    // condition, so it does not skip the test.
    Flow Run(Exec& x) const override {
        for (;;) {
            x.Step();
            const Flow f = RunList(x, m_body);
            if (f == Flow::Break) return Flow::Normal;
            if (f == Flow::Exit) return f;
            x.At = this;
            if (m_cond->EvalBool(x)) return Flow::Normal;
        }
    }

private:
    std::vector<StmtP> m_body;
    ExprP m_cond;
};

// Counts with a variable of its own and copies it into the script variable on each pass. A body
// that assigns to the loop variable therefore changes neither the number of passes nor the next
// value.
class ForStmt final : public Stmt {
public:
    ForStmt(ExprP var, ExprP from, ExprP to, bool downto, StmtP body)
        : m_var(std::move(var)), m_from(std::move(from)), m_to(std::move(to)), m_downto(downto), m_body(std::move(body)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        int64_t from, to;
        {
            Variant t1, t2;
            // Both limits are evaluated once, before the first pass, so changing them inside the
            // body has no effect on the loop.
            from = m_from->Eval(x, t1).AsInt64();
            x.At = this;
            to = m_to->Eval(x, t2).AsInt64();
        }
        // With an empty range, such as 5 to 3, the loop variable is not touched at all.
        if (m_downto ? from < to : from > to) return Flow::Normal;
        // The end is tested after the body and before the counter moves, so a loop up to INT64_MAX
        // does not overflow. For 1 to 3 the passes see 1, 2 and 3, and the loop variable is still
        // 3 afterwards unless the body changed it.
        for (int64_t i = from;; m_downto ? --i : ++i) {
            x.Step();
            // The storage is fetched anew on each pass. CompileFor only lets local and global
            // variables through, and both supply it.
            SetInt(*m_var->Ref(x), i);
            if (m_body) {
                const Flow f = m_body->Run(x);
                if (f == Flow::Break) break;
                if (f == Flow::Exit) return f;
            }
            if (i == to) break;
        }
        return Flow::Normal;
    }

private:
    ExprP m_var, m_from, m_to;
    bool m_downto;
    StmtP m_body;
};

class CaseStmt final : public Stmt {
public:
    // Labels are values computed when compiling. High is used only when IsRange is set.
    struct Label {
        Variant Low, High;
        bool IsRange = false;
    };
    struct Branch {
        std::vector<Label> Labels;
        StmtP Body;
    };
    CaseStmt(ExprP selector, std::vector<Branch> branches, StmtP otherwise)
        : m_selector(std::move(selector)), m_branches(std::move(branches)), m_else(std::move(otherwise)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        Variant t;
        const Variant& v = m_selector->Eval(x, t);
        x.At = this;
        // Branches and labels are tried in source order and the first match wins, so a value
        // covered by two branches runs only the earlier one. Control does not fall through into
        // the next branch.
        for (const Branch& b : m_branches) {
            for (const Label& l : b.Labels) {
                const bool match = l.IsRange ? CompareValues(SOp::Ge, v, l.Low) && CompareValues(SOp::Le, v, l.High)
                                             : CompareValues(SOp::Eq, v, l.Low);
                if (match) return b.Body ? b.Body->Run(x) : Flow::Normal;
            }
        }
        // No match and no 'else' is not an error; the statement then does nothing.
        return m_else ? m_else->Run(x) : Flow::Normal;
    }

private:
    ExprP m_selector;
    std::vector<Branch> m_branches;
    StmtP m_else;
};

// Serves for break, continue and exit: it only returns the flow, which the enclosing lists, loops
// and calls act upon.
class FlowStmt final : public Stmt {
public:
    explicit FlowStmt(Flow f) : m_flow(f) {}
    Flow Run(Exec&) const override { return m_flow; }

private:
    Flow m_flow;
};

// Joins a message with the position the run has reached. It has to be called before any handler or
// finally part runs, since those move the position on.
ScriptFailure Failure(Exec& x, const QString& message) { return ScriptFailure{message, x.Line(), x.Column()}; }

// Converts the exceptions it catches into one form, a message with a position, and runs the
// handler with it. A break or exit inside the handler is returned like that of any other
// statement.
class TryExceptStmt final : public Stmt {
public:
    TryExceptStmt(std::vector<StmtP> body, std::vector<StmtP> handler)
        : m_body(std::move(body)), m_handler(std::move(handler)) {}
    Flow Run(Exec& x) const override {
        try {
            return RunList(x, m_body);
        } catch (const ScriptFailure& e) {
            return Handle(x, e);
        } catch (const rtl::Exception& e) {
            return Handle(x, Failure(x, e.Message()));
        } catch (const std::bad_alloc&) {
            // Running out of memory is not offered to the script. The clause has to stand before
            // the one for std::exception, its base class, or it would not be reached.
            throw;
        } catch (const std::exception& e) {
            return Handle(x, Failure(x, QString::fromUtf8(e.what())));
        }
    }

private:
    std::vector<StmtP> m_body, m_handler;

    Flow Handle(Exec& x, const ScriptFailure& e) const {
        struct Pop {
            Exec& x;
            ~Pop() { x.Handling.pop_back(); }
        };
        // The failure being handled is kept on a stack because handlers can nest. A 'raise'
        // without operand rethrows the top entry, which belongs to the innermost handler running.
        x.Handling.push_back(e);
        // Created after the push, so it removes exactly the entry that was added, also when the
        // handler itself throws.
        Pop pop{x};
        return RunList(x, m_handler);
    }
};

class TryFinallyStmt final : public Stmt {
public:
    TryFinallyStmt(std::vector<StmtP> body, std::vector<StmtP> fin) : m_body(std::move(body)), m_finally(std::move(fin)) {}
    Flow Run(Exec& x) const override {
        Flow f;
        try {
            f = RunList(x, m_body);
        } catch (const ScriptAbort&) {
            // An aborted run does not execute the finally part; neither does running out of
            // memory, below.
            throw;
        } catch (const ScriptFailure&) {
            // The flow of the finally part is ignored here, so an 'exit' inside it does not
            // swallow the failure. If the finally part itself throws, that new exception replaces
            // this one.
            RunList(x, m_finally);
            throw;
        } catch (const rtl::Exception& e) {
            // The position is recorded before the finally part runs. Converting the exception
            // keeps that position for handlers further out.
            const ScriptFailure failure = Failure(x, e.Message());
            RunList(x, m_finally);
            throw failure;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            const ScriptFailure failure = Failure(x, QString::fromUtf8(e.what()));
            RunList(x, m_finally);
            throw failure;
        }
        const Flow g = RunList(x, m_finally);
        // A break, continue or exit in the finally part overrides how the body ended. Otherwise
        // the body's own flow goes on, so an 'exit' in the body still leaves the routine after the
        // finally part has run.
        return g != Flow::Normal ? g : f;
    }

private:
    std::vector<StmtP> m_body, m_finally;
};

class RaiseStmt final : public Stmt {
public:
    explicit RaiseStmt(ExprP e) : m_e(std::move(e)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        if (!m_e) {
            if (x.Handling.empty()) x.Fail(QStringLiteral("'raise' without an exception only works in an except block"));
            // Throws a copy of the stored failure, with its original message and position, so the
            // entry can be removed while the exception travels on.
            throw x.Handling.back();
        }
        Variant t;
        const Variant& v = m_e->Eval(x, t);
        x.At = this;
        QString message;
        if (!v.IsObject()) x.Fail(QStringLiteral("Exception object expected after 'raise'"));
        rtl::TObject* obj = ObjectOf(x, v);
        if (!ExceptionMessage(obj, message)) x.Fail(QStringLiteral("Exception object expected after 'raise'"));
        // Only the message travels on, so the exception object is released here, after its message
        // has been read.
        x.In.FreeObject(obj);
        throw ScriptFailure{message, Line, Column};
    }

private:
    ExprP m_e;
};

class WithStmt final : public Stmt {
public:
    WithStmt(std::vector<std::pair<int, ExprP>> objects, StmtP body) : m_objects(std::move(objects)), m_body(std::move(body)) {}
    // Each object is stored in its slot before the next one is evaluated, because a later object
    // may be named through an earlier one, as in `with A, B do` where B is a property of A.
    Flow Run(Exec& x) const override {
        for (const auto& [slot, e] : m_objects) {
            Variant t;
            const Variant& v = e->Eval(x, t);
            x.At = this;
            // Called only for its checks: nil, a freed object or another kind of value fails here
            // and not at the first name used in the body.
            ObjectOf(x, v);
            // The slot keeps the object for the whole block, so assigning a new value to the
            // variable it came from does not redirect the names inside.
            x.Frame[slot] = v;
        }
        return m_body ? m_body->Run(x) : Flow::Normal;
    }

private:
    std::vector<std::pair<int, ExprP>> m_objects;
    StmtP m_body;
};

// ---- the compiler ------------------------------------------------------------

template <class T, class... A>
std::unique_ptr<T> At(const SPos& pos, A&&... args) {
    // Creates a node on the heap and stamps it with its source position. The later node moves are
    // moves of the owning pointer, so addresses inside the node stay valid.
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    node->Line = pos.Line;
    node->Column = pos.Column;
    return node;
}

// What is known while one routine or the main block is compiled. It is dropped afterwards; only
// the frame size and the result slot go into the compiled routine.
struct Scope {
    QHash<QString, int> Vars;
    QHash<QString, Variant> Consts;
    // Also serves as the number of the next free slot. Parameters, the result, local variables and
    // hidden 'with' slots are all taken from it.
    int FrameSize = 0;
    QString SelfName;  // folded name of the function being compiled
    // -1 outside functions, which is how CompileTarget and Invoke tell whether there is a result.
    int ResultSlot = -1;
    std::vector<int> WithSlots;  // innermost last
    // Counts the loops around the current statement; break and continue are accepted only when it
    // is above zero.
    int LoopDepth = 0;
};

// The outcome of looking up a name. Slot is set for locals, globals and host objects, where it is
// an index into three different lists; the other fields belong to one kind each.
struct Resolved {
    enum class K { None, Local, Global, Const, Routine, HostObject, HostClass, Builtin } Kind = K::None;
    int Slot = -1;
    Variant Value;
    Routine* Fn = nullptr;
    const Builtin* Lib = nullptr;
    std::shared_ptr<const IHostClass> Class;
};

// Handles a single program: Run gives the finished program away and leaves this object without
// one.
class Compiler {
public:
    Compiler(Interpreter::Impl& in) : m_in(in) {}

    std::unique_ptr<Program> Run(const SProgram& syntax);

private:
    Interpreter::Impl& m_in;
    std::unique_ptr<Program> m_prog;
    QHash<QString, int> m_globalVars;
    QHash<QString, Variant> m_globalConsts;
    // Null while global declarations are compiled, so code that can run at that stage has to test
    // it.
    Scope* m_scope = nullptr;
    // Only the difference between two readings is used: CompileAssign compares the counter before
    // and after compiling operands to see whether one of them could change the variable.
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
    // A local name is checked only against its own routine, so it may hide a global one. Host and
    // library names are not checked either, which lets a script declare its own version of them.
    bool taken;
    if (global)
        taken = m_globalVars.contains(folded) || m_globalConsts.contains(folded) || m_prog->ByName.contains(folded);
    else
        taken = m_scope->Vars.contains(folded) || m_scope->Consts.contains(folded);
    if (taken) Error(pos, QStringLiteral("Identifier redeclared: '%1'").arg(name));
}

// The order of the searches is the precedence of names: locals, then the script's globals and
// routines, then what the host supplies, then the library. The first hit wins, and K::None means
// that the name is unknown.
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
        // The routine is owned by the program and lives on the heap, so this pointer stays valid
        // while further routines are added.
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
    // The constant is written straight into the result; the kind is set only when one was found.
    if (FindBuiltinConstant(folded, r.Value)) {
        r.Kind = Resolved::K::Const;
        return r;
    }
    return r;
}

Variant Compiler::ConstValue(const SExpr& e) {
    // Relies on the folding in CompileExpr and MakeBinary: `2 * 3` is already a single constant 6
    // when it comes back. A name can be used only if it is a constant declared earlier or supplied
    // from outside.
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
            // Inside 'with', a plain name may belong to one of the objects, which is known only at
            // run time, so it needs the node that searches them first.
            if (m_scope && !m_scope->WithSlots.empty()) return CompileWithName(e, {}, false);
            return CompileName(e);
        case SExprKind::Unary: {
            ExprP operand = CompileExpr(*e.Kids[0]);
            // A unary plus adds no node of its own.
            if (e.Op == SOp::Plus) return operand;
            // Folding the sign into the constant is what allows -1 as a case label or in a
            // constant declaration.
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
            // An array of constants is built once and reused on each evaluation, and it can stand
            // in a constant declaration.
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
            // The base may turn out to be a member or 'with' name node; IndexExpr recognises that
            // in its constructor.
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
        // A routine name without parentheses is a call without arguments, so it is an error if the
        // routine has parameters. Inside a function, its own name read this way is a recursive
        // call, while on the left of an assignment it means the result.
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
    // Script routines have no optional parameters, so the count has to match exactly. Only the
    // header is needed for this, and Run has filled in all headers before the first body is
    // compiled.
    const int n = static_cast<int>(args.size());
    if (n < fn->ParamCount) Error(at.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(fn->Name));
    if (n > fn->ParamCount) Error(at.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(fn->Name));
    std::vector<ExprP> compiled;
    for (int i = 0; i < n; ++i) {
        // An argument for a var parameter is written back after the call, so it has to be
        // something that can be assigned to; a literal is refused here.
        if (fn->ByRef[static_cast<size_t>(i)])
            compiled.push_back(CompileTarget(*args[static_cast<size_t>(i)]));
        else
            compiled.push_back(CompileExpr(*args[static_cast<size_t>(i)]));
    }
    // A script routine may assign to globals or to its var arguments, so each call is counted as
    // able to change variables, whatever its body does.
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
    // A library routine counts as a side effect only when it has var parameters, so `s := s +
    // Name(x)` with an ordinary library function can still append in place.
    if (fn->ByRefMask) ++m_sideEffects;
    return At<CallBuiltinExpr>(at.Pos, fn, std::move(compiled));
}

ExprP Compiler::CompileCall(const SExpr& e) {
    const SExpr& callee = *e.Kids[0];
    std::vector<const SExpr*> args;
    for (size_t i = 1; i < e.Kids.size(); ++i) args.push_back(e.Kids[i].get());
    // A call on a member carries its arguments into the member node, because property, method or
    // constructor is decided there.
    if (callee.Kind == SExprKind::Member) return CompileMember(callee, args, true);
    if (callee.Kind != SExprKind::Name) Error(e.Pos, QStringLiteral("Routine name expected before '('"));
    // The name may be a method of a 'with' object, which goes before the routine of the same name.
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
    // Member access may run host code, so it is counted even when it turns out to be a plain
    // property read.
    ++m_sideEffects;
    if (base.Kind == SExprKind::Name) {
        const Resolved r = Lookup(Fold(base.Text));
        // A class name before the dot is resolved completely here: the member is looked up, its
        // kind is checked and its arguments are counted, so nothing is left to search at run time.
        if (r.Kind == Resolved::K::HostClass) {
            const int index = r.Class->FindMember(member.Text);
            if (index < 0)
                Error(member.Pos, QStringLiteral("Class '%1' has no member '%2'").arg(r.Class->ClassName(), member.Text));
            const HostMember& m = r.Class->Member(index);
            // Properties and ordinary methods work on an instance, which a class name does not
            // supply.
            if (m.Kind != MemberKind::ClassMethod && m.Kind != MemberKind::Constructor)
                Error(member.Pos, QStringLiteral("'%1' needs an object of class '%2'").arg(m.Name, r.Class->ClassName()));
            const int n = static_cast<int>(args.size());
            if (n < m.MinArgs) Error(member.Pos, QStringLiteral("Not enough actual parameters for '%1'").arg(m.Name));
            if (n > m.MaxArgs) Error(member.Pos, QStringLiteral("Too many actual parameters for '%1'").arg(m.Name));
            return At<ClassMemberExpr>(member.Pos, r.Class, index, CompileArgs(args));
        }
        // Inside 'with' the check is skipped, because the name could refer to a member of one of
        // the 'with' objects instead of the named object.
        if (r.Kind == Resolved::K::HostObject && (!m_scope || m_scope->WithSlots.empty())) {
            // A named object: check the member now, so a misspelt name is a compile error.
            rtl::TObject* obj = m_in.Objects[static_cast<size_t>(r.Slot)].Object;
            const IHostClass* cls = obj ? m_in.ClassOf(*obj) : nullptr;
            // Without a class description the member is resolved at run time. Free is left out as
            // well, since MemberExpr handles it and the class need not have such a member.
            if (cls && !(IsFree(member.Text) && args.empty())) {
                const int index = cls->FindMember(member.Text);
                if (index < 0)
                    Error(member.Pos, QStringLiteral("Class '%1' has no member '%2'").arg(cls->ClassName(), member.Text));
                const HostMember& m = cls->Member(index);
                const int n = static_cast<int>(args.size());
                if (m.Kind == MemberKind::Property) {
                    // Needed indices are not reported here: the same member node may be the base
                    // of an IndexExpr that supplies them.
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
    // A preset fallback comes from CompileTarget and stands for the function result. Without one,
    // the fallback is built from the ordinary meaning of the name.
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
    // The scope lists the innermost object last, while the node searches from the front, so the
    // order is reversed here.
    std::vector<int> slots(m_scope->WithSlots.rbegin(), m_scope->WithSlots.rend());
    // The arguments are compiled a second time for this node. The fallback call already owns its
    // own copies, and a node can have only one owner; just one of the two sets is evaluated.
    return At<WithNameExpr>(e.Pos, e.Text, std::move(slots), std::move(fallback), CompileArgs(args), parens);
}

ExprP Compiler::MakeBinary(SOp op, const SPos& pos, ExprP l, ExprP r) {
    // Two constants are computed now and replaced by the result, which also lets expressions such
    // as `60 * 60` serve as constants. 'in' is left out and stays a run-time node.
    if (l->IsConstant() && r->IsConstant() && op != SOp::In) {
        try {
            Variant out;
            // No run is in progress while compiling, so there is no Exec to pass. An operation
            // that fails, such as `1 div 0`, is compiled normally, and a script that never reaches
            // it is not affected.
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
    // A literal set after 'in' is handled without building an array, and this is the one place
    // where ranges may appear in it.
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
    // The nodes nest to the left, so `10 - 4 - 3` becomes (10 - 4) - 3 and gives 3. Each step also
    // folds constants as far as the left part is constant.
    if (n <= MaxNestedChain) {
        ExprP acc = CompileExpr(*e.Kids[0]);
        for (size_t i = 1; i < n; ++i)
            acc = MakeBinary(e.Ops[i - 1], e.OpPos[i - 1], std::move(acc), CompileExpr(*e.Kids[i]));
        return acc;
    }
    // Nested nodes would need one level of native recursion per operator. A long generated sum
    // would strain the stack, so it becomes one node that loops over its links.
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
            // Assigning to the function's own name sets its result. A parameter or local variable
            // of the same name takes precedence, hence the test of Vars.
            const bool isSelf =
                m_scope && m_scope->ResultSlot >= 0 && folded == m_scope->SelfName && !m_scope->Vars.contains(folded);
            // A member of a 'with' object comes first even for the function's own name; the result
            // slot is passed on as the fallback.
            if (m_scope && !m_scope->WithSlots.empty())
                return CompileWithName(e, {}, false, isSelf ? At<LocalVar>(e.Pos, m_scope->ResultSlot) : nullptr);
            if (isSelf) return At<LocalVar>(e.Pos, m_scope->ResultSlot);
            const Resolved r = Lookup(folded);
            if (r.Kind == Resolved::K::Local) return At<LocalVar>(e.Pos, r.Slot);
            if (r.Kind == Resolved::K::Global) return At<GlobalVar>(e.Pos, r.Slot);
            if (r.Kind == Resolved::K::None) Error(e.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(e.Text));
            // The name is known but is a constant, a routine or a host name, none of which can
            // take a value.
            Error(e.Pos, QStringLiteral("Left side cannot be assigned to"));
        }
        case SExprKind::Index:
            // Whether the element can be written depends on what the base holds, so it is checked
            // at run time by IndexExpr::Assign.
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
        // Empty statements are dropped, so RunList can call each entry without testing for null.
        if (c) out.push_back(std::move(c));
    }
    return out;
}

StmtP Compiler::CompileStmt(const SStmt& s) {
    switch (s.Kind) {
        case SStmtKind::Empty:
            // Null stands for a statement that does nothing. The nodes with a single body or
            // branch have to allow for it.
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
            // Raised only around the body, which is the part where break and continue refer to
            // this loop.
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
    // Only a plain variable has a slot that can be written directly. Inside 'with', the target is
    // a WithNameExpr, so both casts give null and the general assignment at the end is used.
    const auto* local = dynamic_cast<const LocalVar*>(t.get());
    const auto* global = dynamic_cast<const GlobalVar*>(t.get());
    if (local || global) {
        const int slot = local ? local->Slot() : global->Slot();
        // v := v + ...: append in place when nothing on the right can change v.
        if (value.Kind == SExprKind::Binary && value.Kids[0]->Kind == SExprKind::Name &&
            std::all_of(value.Ops.begin(), value.Ops.end(), [](SOp op) { return op == SOp::Add; })) {
            // The first operand has to be the same variable as the target: same kind and same
            // slot. Comparing the slot number alone would confuse local 0 with global 0.
            const Resolved r = Lookup(Fold(value.Kids[0]->Text));
            const bool same = ((local && r.Kind == Resolved::K::Local) || (global && r.Kind == Resolved::K::Global)) &&
                              r.Slot == slot && (!m_scope || m_scope->WithSlots.empty());
            // An assignment through the function's own name takes the general path, even when the
            // right side begins with Result.
            const bool assignsResult = local && Fold(target.Text) == m_scope->SelfName && m_scope->ResultSlot == slot;
            if (same && !assignsResult) {
                // For `s := s + t + '!'` the operands t and '!' leave the counter unchanged and an
                // AppendStmt is built. For `s := s + F(x)` the call to F raises it, because F
                // might assign to s, so the value is compiled normally.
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
        // Compiles the whole right side from the syntax tree. Operands compiled on trial above are
        // simply discarded.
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
        // 'exit', 'break' and 'continue' are not reserved words here: a variable or routine that
        // the script declares under one of these names takes precedence.
        const bool declared = r.Kind == Resolved::K::Local || r.Kind == Resolved::K::Global ||
                              r.Kind == Resolved::K::Routine;
        if (!declared) {
            // Also allowed in the main block, where it ends the block.
            if (folded == QLatin1String("exit")) return At<FlowStmt>(s.Pos, Flow::Exit);
            if (folded == QLatin1String("break") || folded == QLatin1String("continue")) {
                // Checked while compiling, so at run time a Break or Continue always has a loop
                // around it that takes it up.
                if (m_scope->LoopDepth == 0) Error(e.Pos, QStringLiteral("BREAK or CONTINUE outside of loop"));
                return At<FlowStmt>(s.Pos, folded == QLatin1String("break") ? Flow::Break : Flow::Continue);
            }
        }
        // A variable or constant on its own is not a statement. Unknown names pass this test and
        // are reported by CompileExpr, and inside 'with' the decision has to wait until run time.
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
    // The 'with' objects are not consulted, because the loop writes its counter into storage and a
    // host property has none.
    const Resolved r = Lookup(folded);
    if (r.Kind == Resolved::K::Local)
        target = At<LocalVar>(var.Pos, r.Slot);
    else if (r.Kind == Resolved::K::Global)
        target = At<GlobalVar>(var.Pos, r.Slot);
    else if (r.Kind == Resolved::K::None)
        Error(var.Pos, QStringLiteral("Undeclared identifier: '%1'").arg(var.Text));
    else
        Error(var.Pos, QStringLiteral("For loop control variable must be a variable"));
    // The limits are compiled before the loop depth is raised; they are evaluated once and are not
    // part of the loop body.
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
        // Labels have to be constant, so they are reduced to values now and a run only compares.
        // Overlapping labels are not reported; CaseStmt takes the first match.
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
        // The object gets a slot without a name, so scripts cannot reach it directly. It lies in
        // the frame, so each level of a recursive routine has its own; the number is not reused
        // after the block.
        const int slot = m_scope->FrameSize++;
        // Added after its own expression has been compiled, so an object cannot be looked up in
        // itself.
        m_scope->WithSlots.push_back(slot);
        objects.emplace_back(slot, std::move(obj));
    }
    StmtP body = CompileStmt(*s.Body[0]);
    // Removes exactly the objects of this statement; those of an enclosing 'with' stay visible.
    m_scope->WithSlots.resize(before);
    return At<WithStmt>(s.Pos, std::move(objects), std::move(body));
}

// `scope` has to be the current scope already, because CheckNew and ConstValue both work on
// m_scope.
void Compiler::DeclareLocals(Scope& scope, const SDecls& decls) {
    for (const SVarDecl& v : decls.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, false);
        scope.Vars.insert(folded, scope.FrameSize++);
    }
    for (const SConstDecl& c : decls.Consts) {
        const QString folded = Fold(c.Name);
        CheckNew(folded, c.Pos, c.Name, false);
        // Constants take no slot; their value is built into each node that uses them. They may
        // refer to constants declared before them, but a variable is refused as not constant.
        scope.Consts.insert(folded, ConstValue(*c.Value));
    }
}

void Compiler::CompileRoutine(const SRoutine& syntax, Routine& routine) {
    Scope scope;
    // Set before the first name is checked, since CheckNew reads it for local names.
    m_scope = &scope;
    for (const SParam& p : syntax.Params) {
        const QString folded = Fold(p.Name);
        CheckNew(folded, p.Pos, p.Name, false);
        // Parameters have to come first: Invoke stores argument i in slot i. For a function with
        // parameters a and b the slots are a = 0, b = 1, Result = 2, and local variables from 3
        // on.
        scope.Vars.insert(folded, scope.FrameSize++);
    }
    if (syntax.IsFunction) {
        const QString result = QStringLiteral("result");
        // Result is an ordinary variable name in a function, so a parameter called Result is
        // reported as redeclared; a local variable of that name is reported later in the same way.
        CheckNew(result, syntax.Pos, QStringLiteral("Result"), false);
        scope.ResultSlot = scope.FrameSize++;
        scope.Vars.insert(result, scope.ResultSlot);
        scope.SelfName = Fold(syntax.Name);
    }
    DeclareLocals(scope, syntax.Locals);
    routine.Body = CompileStmt(*syntax.Body);
    // Invoke runs the body without testing for null, so an empty body is replaced by an empty
    // block.
    if (!routine.Body) routine.Body = std::make_unique<CompoundStmt>(std::vector<StmtP>{});
    routine.ResultSlot = scope.ResultSlot;
    // Read after the body has been compiled, because each 'with' object in it adds a slot. Taken
    // earlier, the frame could be too small.
    routine.FrameSize = scope.FrameSize;
    // The scope lives on this function's stack, so the pointer must not outlast it.
    m_scope = nullptr;
}

std::unique_ptr<Program> Compiler::Run(const SProgram& syntax) {
    m_prog = std::make_unique<Program>();
    // Globals and routine headers first, so routines may call each other in any order.
    for (const SVarDecl& v : syntax.Globals.Vars) {
        const QString folded = Fold(v.Name);
        CheckNew(folded, v.Pos, v.Name, true);
        // Globals are numbered in order of declaration, and the final count tells how many slots a
        // run needs.
        m_globalVars.insert(folded, m_prog->GlobalCount++);
    }
    for (const SConstDecl& c : syntax.Globals.Consts) {
        const QString folded = Fold(c.Name);
        CheckNew(folded, c.Pos, c.Name, true);
        // Constants are evaluated after the global variables are known and before any routine is,
        // so a constant cannot be made from a script routine.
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
        // Filled in now, because calls compiled before this routine's own body already need to
        // know which arguments are var.
        for (const SParam& p : r->Params) routine->ByRef.push_back(p.ByRef);
        // The map gets the plain pointer before the owner moves into the list. The Routine itself
        // does not move, so the pointer stays good.
        m_prog->ByName.insert(folded, routine.get());
        m_prog->Routines.push_back(std::move(routine));
    }
    // The second pass compiles the bodies. Both lists were filled in the same order, so the index
    // pairs each syntax tree with its routine.
    for (size_t i = 0; i < syntax.Routines.size(); ++i) CompileRoutine(*syntax.Routines[i], *m_prog->Routines[i]);
    // A program without a main block is accepted; Main then stays null.
    if (syntax.Main) {
        auto main = std::make_unique<Routine>();
        main->Name = QStringLiteral("main block");
        main->Line = syntax.Main->Pos.Line;
        main->Column = syntax.Main->Pos.Column;
        // The main block has no parameters and no result. Its frame holds only the hidden slots of
        // 'with' objects, since its variables are the globals.
        Scope scope;
        m_scope = &scope;
        main->Body = CompileStmt(*syntax.Main);
        main->FrameSize = scope.FrameSize;
        m_scope = nullptr;
        m_prog->Main = std::move(main);
    }
    // Ownership goes to the caller. The pointer is a member and not a local variable, so the move
    // has to be written out.
    return std::move(m_prog);
}

}  // namespace

// Uses a fresh compiler for each program, so no names carry over between scripts. Errors in the
// script leave it as a CompileError with a position, and the half-built program is released.
std::unique_ptr<Program> CompileProgram(const SProgram& syntax, Interpreter::Impl& in) { return Compiler(in).Run(syntax); }

}  // namespace script::detail
