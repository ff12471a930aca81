// The expression nodes whose bodies are not in the header: chains and sets,
// library calls, host members and indexing.

#include "platform/script/internal/ExpressionNodes.h"

namespace script::detail {

// ---- operators --------------------------------------------------------------

const Variant& ChainExpr::Eval(Exec& x, Variant& tmp) const {
    // Holds the running left operand by value, so each link works on the result so far: 10 - 3 - 2
    // takes acc from 10 to 7 to 5, with no recursion however long the chain is.
    Variant acc;
    {
        // The first operand gets its own scope because v may refer to t; it is copied into acc
        // before t goes away.
        Variant t;
        const Variant& v = m_first->Eval(x, t);
        acc = v;
    }
    for (const Link& link : m_links) {
        // One comparison covers both operators: a Boolean acc decides 'and' when it is False and
        // 'or' when it is True. In False and f and g both calls are skipped, one link at a time. A
        // left value of another kind decides nothing, so its right operand is evaluated.
        if ((link.Op == SOp::And || link.Op == SOp::Or) && acc.kind() == Kind::Boolean &&
            acc.AsBoolean() == (link.Op == SOp::Or))
            continue;  // decided: the operand is not evaluated
        Variant t;
        const Variant& r = link.Operand->Eval(x, t);
        // Evaluating the operand may have left x.At on one of its own nodes, so it is set to this
        // operator just before the operator is applied.
        x.At = &link.At;
        // acc is still an operand while the result is computed, so the result is built apart and
        // moved in afterwards.
        Variant next;
        ApplyBinary(&x, link.Op, acc, r, next);
        acc = std::move(next);
    }
    tmp = std::move(acc);
    return tmp;
}

const Variant& InSetExpr::Eval(Exec& x, Variant& tmp) const {
    Variant vt;
    const Variant& v = m_value->Eval(x, vt);
    x.At = this;
    bool found = false;
    for (const Element& e : m_elements) {
        Variant lt, ht;
        const Variant& low = e.Low->Eval(x, lt);
        x.At = this;
        if (!e.High) {
            if (CompareValues(SOp::Eq, v, low)) {
                found = true;
                break;
            }
            continue;
        }
        // The upper bound is evaluated even when the value already lies below the lower one. Both
        // ends belong to the range; a reversed one such as 7..3 holds no number, since nothing is
        // both >= 7 and <= 3.
        const Variant& high = e.High->Eval(x, ht);
        x.At = this;
        if (CompareValues(SOp::Ge, v, low) && CompareValues(SOp::Le, v, high)) {
            found = true;
            break;
        }
    }
    tmp = Variant(found);
    return tmp;
}

const Variant& InArrayExpr::Eval(Exec& x, Variant& tmp) const {
    Variant lt, rt;
    const Variant& l = m_l->Eval(x, lt);
    const Variant& r = m_r->Eval(x, rt);
    x.At = this;
    tmp = Variant(InArray(x, l, r));
    return tmp;
}

const Variant& ArrayLitExpr::Eval(Exec& x, Variant& tmp) const {
    QVector<Variant> values;
    values.reserve(static_cast<int>(m_elements.size()));
    for (const ExprP& e : m_elements) {
        Variant t;
        // Eval may return a reference to a variable's storage or to t, so the element is copied
        // into the list while that reference still holds.
        values.push_back(e->Eval(x, t));
    }
    tmp = Variant::ArrayOf(values);
    return tmp;
}

// ---- calls of library routines ----------------------------------------------

const Variant& CallBuiltinExpr::Eval(Exec& x, Variant& tmp) const {
    const int n = static_cast<int>(m_args.size());
    ArgFrame args(x, n);
    args.Fill(m_args);
    x.At = this;
    Variant result;
    m_fn->Fn(x, args.Slots(), n, result);
    // Bit i of the mask marks argument i as a var argument: mask 5 (binary 101) writes back slots
    // 0 and 2. The slots are moved from, so nothing may read them afterwards.
    if (m_fn->ByRefMask) {
        for (int i = 0; i < n; ++i)
            if (m_fn->ByRefMask & (1u << i)) m_args[static_cast<size_t>(i)]->Assign(x, std::move(args.Slots()[i]));
    }
    // The result waits in its own variant until the var arguments are written back, the same order
    // as in CallRoutineExpr::Invoke.
    tmp = std::move(result);
    return tmp;
}

// ---- host members -----------------------------------------------------------

namespace {

// Finds the member for the object's class through the site's cache. Returns false
// when the class has no such member (and `mustExist` is false).
bool ResolveMember(Exec& x, const MemberSite& site, rtl::TObject& obj, const IHostClass*& cls, int& index,
                   bool mustExist) {
    const std::type_info& type = typeid(obj);
    // Each site remembers one class, the last one seen. An entry counts only while ClassGeneration
    // is unchanged, so the class pointer and index are looked up again after it moves. A site that
    // meets objects of alternating classes replaces its entry each time.
    if (site.Type == &type && site.Generation == x.In.ClassGeneration) {
        cls = site.Class;
        index = site.Index;
    } else {
        cls = x.In.ClassOf(obj);
        if (!cls) {
            // An unknown class leaves the cache untouched, so the next use of the site asks
            // ClassOf again.
            if (!mustExist) return false;
            x.Fail(QStringLiteral("The object's class is not available to scripts"));
        }
        index = cls->FindMember(site.Name);
        site.Type = &type;
        site.Generation = x.In.ClassGeneration;
        site.Class = cls;
        // A negative index is stored as well: a 'with' object that lacks the name is then passed
        // over without another search. The test below therefore has to serve both the cached and
        // the fresh result.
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

// Both limits are inclusive: with MinArgs 1 and MaxArgs 3, calls with 1, 2 or 3 arguments pass,
// while 0 and 4 fail.
void CheckArgCount(Exec& x, const HostMember& m, int count) {
    if (count < m.MinArgs) x.Fail(QStringLiteral("Not enough actual parameters for '%1'").arg(m.Name));
    if (count > m.MaxArgs) x.Fail(QStringLiteral("Too many actual parameters for '%1'").arg(m.Name));
}

// Reads a plain property or calls a method, class method or constructor. The property branch
// dereferences obj, so a caller that passes null must name a member of another kind. Arguments are
// evaluated only after their number has been checked, so a wrong count fails before any of them
// runs.
const Variant& UseMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index,
                         const std::vector<ExprP>& args, bool parens, Variant& tmp, const Node& at) {
    const HostMember& m = cls.Member(index);
    if (m.Kind == MemberKind::Property) {
        if (!args.empty()) x.Fail(QStringLiteral("'%1' is a property: use [] for its indices").arg(m.Name));
        (void)parens;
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
    x.At = &at;
    // Checked once all arguments are in place, because evaluating a later argument may free an
    // object that an earlier one refers to.
    CheckNotFreed(x, frame.Span());
    tmp = cls.Invoke(index, m.Kind == MemberKind::Method ? obj : nullptr, frame.Span());
    // Only a constructor's result is handed to TakeOwnership; objects returned by methods or read
    // from properties are not. This comes before Admit, which sees every value obtained here.
    if (m.Kind == MemberKind::Constructor) x.In.TakeOwnership(tmp);
    x.In.Admit(tmp);
    return tmp;
}

// Sets a property that needs no index. One that does is refused, because its indices can arrive
// only through WriteIndexedMember. All checks precede SetProperty, so a refused assignment leaves
// the host object as it was.
void AssignMember(Exec& x, rtl::TObject* obj, const IHostClass& cls, int index, Variant&& value) {
    const HostMember& m = cls.Member(index);
    if (m.Kind != MemberKind::Property) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    if (m.MinArgs > 0) x.Fail(QStringLiteral("Property '%1' needs an index").arg(m.Name));
    if (!m.Writable) x.Fail(QStringLiteral("Property '%1' is read-only").arg(m.Name));
    CheckNotFreed(x, Args(&value, 1));
    cls.SetProperty(index, *obj, Args(), value);
}

// Tells apart two meanings of obj.Name[i]. A property with MinArgs above 0 receives the indices
// itself: with both limits at 2, Cells[2, 3] passes both to GetProperty. Any other member is read
// or called first and its value is then indexed, so a method that needs no arguments can stand
// before the bracket.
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
    Variant vt;
    const Variant& v = UseMember(x, obj, cls, index, noArgs, false, vt, at);
    return IndexValue(x, v, indices, tmp, at);
}

// Mirrors ReadIndexedMember for writing. When the property takes no index itself, its value must
// be an object whose default property accepts the indices.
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
    // An array or text read from the member sits in vt and nothing here stores it back, so setting
    // an element of it would not reach the property. Only an object can take the write.
    if (!target.IsObject()) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    rtl::TObject* inner = ObjectOf(x, target);
    const IHostClass* innerCls = x.In.ClassOf(*inner);
    // A negative DefaultProperty means the class has none, and it must not be used as a member
    // index.
    if (!innerCls || innerCls->DefaultProperty() < 0) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    x.At = &at;
    CheckNotFreed(x, indices);
    CheckNotFreed(x, Args(&value, 1));
    innerCls->SetProperty(innerCls->DefaultProperty(), *inner, indices, value);
}

}  // namespace

const Variant& MemberExpr::Eval(Exec& x, Variant& tmp) const {
    Variant bt;
    const Variant& b = m_base->Eval(x, bt);
    x.At = this;
    // Must come before ObjectOf, which raises for a freed object. A nil base does not match here
    // and still fails in ObjectOf.
    if (m_free && b.IsObject() && b.AsObject() && x.In.Freed.count(b.AsObject())) {
        tmp = Variant();  // freeing twice does nothing
        return tmp;
    }
    rtl::TObject* obj = ObjectOf(x, b);
    // Free without arguments goes to the interpreter, not to a host member of that name. With
    // arguments m_free is false and the name is resolved like any other.
    if (m_free) {
        x.In.FreeObject(obj);
        tmp = Variant();
        return tmp;
    }
    const IHostClass* cls;
    int index;
    ResolveMember(x, m_site, *obj, cls, index, true);
    return UseMember(x, obj, *cls, index, m_args, m_parens, tmp, *this);
}

void MemberExpr::Assign(Exec& x, Variant&& value) const {
    // The base needs only a value, not storage: it refers to the object, and the property is set
    // on that object directly.
    Variant bt;
    const Variant& b = m_base->Eval(x, bt);
    x.At = this;
    rtl::TObject* obj = ObjectOf(x, b);
    // Tested after ObjectOf, so a nil or freed base is reported ahead of the misplaced assignment.
    if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    const IHostClass* cls;
    int index;
    ResolveMember(x, m_site, *obj, cls, index, true);
    AssignMember(x, obj, *cls, index, std::move(value));
}

const Variant& MemberExpr::EvalIndexed(Exec& x, Args indices, Variant& tmp) const {
    // Parentheses end the member access: obj.Items(1)[2] calls Items with 1 and indexes the
    // result. Without them the brackets may belong to the member itself, which ReadIndexedMember
    // decides.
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

void MemberExpr::AssignIndexed(Exec& x, Args indices, Variant&& value) const {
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

const Variant& ClassMemberExpr::Eval(Exec& x, Variant& tmp) const {
    // There is no object here, so UseMember gets null; the member was already resolved to m_index
    // and no site cache is needed.
    x.At = this;
    return UseMember(x, nullptr, *m_cls, m_index, m_args, true, tmp, *this);
}

// Find and Fallback serve only the members below: inline, so they are inlined there.
inline bool WithNameExpr::Find(Exec& x, rtl::TObject*& obj, const IHostClass*& cls, int& index) const {
    x.At = this;
    // The node is evaluated many times, so a candidate left by an earlier search has to be
    // cleared, or Eval could free an object from that earlier run.
    m_freeObject = nullptr;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const Variant& v = x.Frame[m_slots[i]];
        if (!v.IsObject()) continue;
        obj = v.AsObject();
        // A nil or freed 'with' object is passed over, not reported, and the name may still be
        // found in an outer object or outside the 'with'.
        if (!obj || (!x.In.Freed.empty() && x.In.Freed.count(obj))) continue;
        // Each slot has its own site, so nested 'with' objects of different classes do not push
        // each other out of the cache.
        if (ResolveMember(x, m_sites[i], *obj, cls, index, false)) return true;
        // Remembers the innermost live object that lacks a Free member, and only when the name
        // means nothing outside. The search goes on, so a host member called Free on an outer
        // object is used first.
        if (m_free && !m_fallback && !m_freeObject) m_freeObject = obj;
    }
    return false;
}

inline const Expr* WithNameExpr::Fallback(Exec& x) const {
    // Without a fallback the name is unknown everywhere. The message takes the name from the first
    // site, so the node needs at least one 'with' slot.
    if (!m_fallback) {
        x.At = this;
        x.Fail(QStringLiteral("Undeclared identifier: '%1'").arg(m_sites.front().Name));
    }
    return m_fallback.get();
}

const Variant& WithNameExpr::Eval(Exec& x, Variant& tmp) const {
    rtl::TObject* obj;
    const IHostClass* cls;
    int index;
    if (Find(x, obj, cls, index)) return UseMember(x, obj, *cls, index, m_args, m_parens, tmp, *this);
    // Meaningful only after Find has run and returned false, since Find both clears and sets the
    // field.
    if (m_freeObject) {
        x.In.FreeObject(m_freeObject);
        tmp = Variant();
        return tmp;
    }
    // The fallback is a complete expression; m_args and m_parens of this node are not applied to
    // it.
    return Fallback(x)->Eval(x, tmp);
}

void WithNameExpr::Assign(Exec& x, Variant&& value) const {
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

const Variant& WithNameExpr::EvalIndexed(Exec& x, Args indices, Variant& tmp) const {
    rtl::TObject* obj;
    const IHostClass* cls;
    int index;
    // With parentheses, or when no 'with' object has the name, Eval produces the value and the
    // indices are applied to it. Eval searches again, but Find only reads frame slots and
    // evaluates no script expression.
    if (Find(x, obj, cls, index) && !m_parens) return ReadIndexedMember(x, obj, *cls, index, indices, tmp, *this);
    Variant vt;
    const Variant& v = Eval(x, vt);
    return IndexValue(x, v, indices, tmp, *this);
}

void WithNameExpr::AssignIndexed(Exec& x, Args indices, Variant&& value) const {
    rtl::TObject* obj;
    const IHostClass* cls;
    int index;
    if (Find(x, obj, cls, index)) {
        if (m_parens) x.Fail(QStringLiteral("Left side cannot be assigned to"));
        WriteIndexedMember(x, obj, *cls, index, indices, std::move(value), *this);
        return;
    }
    x.At = this;
    x.Fail(QStringLiteral("Left side cannot be assigned to"));
}

// ---- indexing ---------------------------------------------------------------

// Serves Ref and Assign only: inline, so it is inlined there.
inline Variant* IndexExpr::Element(Exec& x, Variant& array, Args indices) {
    if (indices.size() == 1) return &array[indices[0].AsInteger()];
    // With as many indices as dimensions the element is addressed at once: a[1, 2] on a
    // two-dimensional array uses At with 1 and 2.
    if (static_cast<int>(indices.size()) == array.DimCount()) {
        QVector<int> at;
        for (const Variant& i : indices) at.push_back(i.AsInteger());
        return &array.At(at);
    }
    // Otherwise the indices step through nested arrays: a[1, 2] on a one-dimensional array of
    // arrays takes element 1, then element 2 of that. Each step is checked, since an element may
    // hold any kind of value.
    Variant* current = &array;
    for (const Variant& i : indices) {
        if (!current->IsArray()) x.Fail(QStringLiteral("Array expected"));
        current = &(*current)[i.AsInteger()];
    }
    return current;
}

const Variant& IndexExpr::Eval(Exec& x, Variant& tmp) const {
    const int n = static_cast<int>(m_indices.size());
    ArgFrame idx(x, n);
    // Indices run before the base, so in f()[g()] the call of g comes first.
    idx.Fill(m_indices);
    // The member gets the indices unapplied and evaluates its own base, because only it can tell
    // whether they are arguments of an indexed property.
    if (m_member) return m_member->EvalIndexed(x, idx.Span(), tmp);
    Variant bt;
    const Variant& b = m_base->Eval(x, bt);
    return IndexValue(x, b, idx.Span(), tmp, *this);
}

// Gives the element's own storage, so that a[1][2] := v can change the inner array in place. Null
// means there is no such storage: members are reached through the host, and a character of a text
// is not a variant. Callers must test for it.
Variant* IndexExpr::Ref(Exec& x) const {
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

void IndexExpr::Assign(Exec& x, Variant&& value) const {
    const int n = static_cast<int>(m_indices.size());
    ArgFrame idx(x, n);
    idx.Fill(m_indices);
    if (m_member) {
        m_member->AssignIndexed(x, idx.Span(), std::move(value));
        return;
    }
    // Taken only after the indices have run, for the reason given in Ref.
    Variant* b = m_base->Ref(x);
    x.At = this;
    if (b) {
        switch (b->kind()) {
            case Kind::Array:
                *Element(x, *b, idx.Span()) = std::move(value);
                return;
            case Kind::String: {
                if (n != 1) x.Fail(QStringLiteral("A text takes one index"));
                QString s = b->AsString();
                const int i = idx.Slots()[0].AsInteger();
                // Text positions count from 1: in 'abc' the indices 1 to 3 are valid, and index 2
                // changes s[1]. An empty text has no valid index.
                if (i < 1 || i > s.size())
                    x.Fail(QStringLiteral("Text index %1 out of range (length %2)").arg(i).arg(s.size()));
                const QString c = value.AsString();
                // Every check is made before the variable is emptied below, so a failed assignment
                // leaves the text unchanged.
                if (c.size() != 1) x.Fail(QStringLiteral("A single character expected"));
                *b = Variant();  // so that the text is not shared while it changes
                s[i - 1] = c.at(0);
                *b = Variant(s);
                return;
            }
            // The variable only refers to the object, so the write goes on to the default property
            // below.
            case Kind::Object:
                break;
            default:
                x.Fail(QStringLiteral("Array, text or object expected before '['"));
        }
    }
    // Reached when the base has no storage of its own, such as a function result, or when its
    // storage holds an object. Only an object can be written through in either case.
    Variant bt;
    const Variant& base = m_base->Eval(x, bt);
    x.At = this;
    if (!base.IsObject()) x.Fail(QStringLiteral("Left side cannot be assigned to"));
    rtl::TObject* obj = ObjectOf(x, base);
    const IHostClass* cls = x.In.ClassOf(*obj);
    if (!cls) x.Fail(QStringLiteral("The object's class is not available to scripts"));
    // The default property receives all the indices together; a negative number means the class
    // has none.
    const int dp = cls->DefaultProperty();
    if (dp < 0) x.Fail(QStringLiteral("Class '%1' has no default property").arg(cls->ClassName()));
    CheckNotFreed(x, idx.Span());
    CheckNotFreed(x, Args(&value, 1));
    cls->SetProperty(dp, *obj, idx.Span(), value);
}

}  // namespace script::detail
