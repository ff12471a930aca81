#pragma once
// Internal: what the expression and statement nodes share: value helpers,
// operators on values, indexing, argument frames and member call sites.

#include "platform/script/internal/Runtime.h"
#include "platform/script/internal/Syntax.h"

#include <typeinfo>

namespace script::detail {

using Kind = Variant::Kind;

// ---- value helpers ---------------------------------------------------------
// Forced inline, like the fast paths that use them: shared through a header, the
// compiler would otherwise call some of them out of line.

// An integer result: 32 bits when it fits and no operand was 64 bits wide.
[[gnu::always_inline]] inline void SetInt(Variant& out, int64_t v, bool wide = false) {
    if (!wide && v >= INT32_MIN && v <= INT32_MAX)
        out.SetInt32(static_cast<int32_t>(v));
    else
        out.SetInt64(v);
}

// Binary operator applied to two values (everything but short-circuit and 'in').
void ApplyBinary(Exec* x, SOp op, const Variant& l, const Variant& r, Variant& out);
bool CompareValues(SOp op, const Variant& l, const Variant& r);
// l in r, for an array r.
bool InArray(Exec& x, const Variant& l, const Variant& r);
// Reads base[indices] (arrays, characters of texts, default properties of objects).
const Variant& IndexValue(Exec& x, const Variant& base, Args indices, Variant& tmp, const Node& at);

// Space for arguments on the value stack: pushed by the constructor, filled by Fill,
// released by the destructor.
class ArgFrame {
public:
    ArgFrame(Exec& x, int count) : m_x(x), m_count(count) { m_slots = x.In.Stack.Push(count, m_mark); }
    ~ArgFrame() { m_x.In.Stack.Pop(m_slots, m_count, m_mark); }
    ArgFrame(const ArgFrame&) = delete;
    ArgFrame& operator=(const ArgFrame&) = delete;
    void Fill(const std::vector<ExprP>& args) {
        for (int i = 0; i < m_count; ++i) {
            const Variant& v = args[static_cast<size_t>(i)]->Eval(m_x, m_slots[i]);
            if (&v != &m_slots[i]) m_slots[i] = v;
        }
    }
    Variant* Slots() const { return m_slots; }
    Args Span() const { return Args(m_slots, static_cast<size_t>(m_count)); }

private:
    Exec& m_x;
    int m_count;
    Variant* m_slots;
    ValueStack::Mark m_mark;
};

// Per call site: the member found for the last class seen there.
struct MemberSite {
    QString Name;
    mutable const std::type_info* Type = nullptr;
    mutable uint64_t Generation = 0;
    mutable const IHostClass* Class = nullptr;
    mutable int Index = -1;
};

// Expressions that reach a member by name (obj.Name, or Name inside 'with'); an
// index after them may belong to an indexed property (obj.Items[i]).
class MemberAccess : public Expr {
public:
    virtual const Variant& EvalIndexed(Exec& x, Args indices, Variant& tmp) const = 0;
    virtual void AssignIndexed(Exec& x, Args indices, Variant&& value) const = 0;
};

}  // namespace script::detail
