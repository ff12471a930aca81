// Shared run-time operations of the nodes: operators on values, indexing, members.

#include "platform/script/internal/Nodes.h"

#include <cmath>

namespace script::detail {

namespace {

rtl::VarOp ArithOp(SOp op) {
    switch (op) {
        case SOp::Add: return rtl::VarOp::Add;
        case SOp::Sub: return rtl::VarOp::Subtract;
        case SOp::Mul: return rtl::VarOp::Multiply;
        case SOp::Divide: return rtl::VarOp::Divide;
        case SOp::IntDiv: return rtl::VarOp::IntDivide;
        case SOp::Mod: return rtl::VarOp::Modulus;
        case SOp::Shl: return rtl::VarOp::ShiftLeft;
        case SOp::Shr: return rtl::VarOp::ShiftRight;
        case SOp::And: return rtl::VarOp::And;
        case SOp::Or: return rtl::VarOp::Or;
        case SOp::Xor: return rtl::VarOp::Xor;
        default: break;
    }
    return rtl::VarOp::Add;
}

int IndexOf(const Variant& v) { return v.AsInteger(); }

}  // namespace

// Eval may build its result in tmp or return a reference to a value held elsewhere, and the
// address tells which. Only the temporary may be moved from; moving from the other would empty a
// value that still has an owner, so that one is copied.
void Expr::EvalInto(Exec& x, Variant& dest) const {
    Variant tmp;
    const Variant& v = Eval(x, tmp);
    if (&v == &tmp)
        dest = std::move(tmp);
    else
        dest = v;
}

bool Expr::EvalBool(Exec& x) const {
    Variant tmp;
    return Truth(Eval(x, tmp));
}

// The base version rejects the assignment. x.At is set first so that the failure is reported at
// this expression.
void Expr::Assign(Exec& x, Variant&& value) const {
    (void)value;
    x.At = this;
    x.Fail(QStringLiteral("Left side cannot be assigned to"));
}

bool CompareValues(SOp op, const Variant& l, const Variant& r) {
    if ((op == SOp::Eq || op == SOp::Ne) && (l.IsObject() || r.IsObject())) {
        // Object references compare by identity; unassigned and Null count as nil.
        auto ref = [](const Variant& v, bool& isRef) -> const rtl::TObject* {
            if (v.IsObject()) return v.AsObject();
            isRef = v.IsEmptyOrNull();
            return nullptr;
        };
        bool leftIsRef = true, rightIsRef = true;
        // Comparing an object with 5 leaves rightIsRef false, so Eq gives false and Ne gives true
        // without a value comparison. A nil object reference against Null yields two null pointers
        // and counts as equal.
        const rtl::TObject* a = ref(l, leftIsRef);
        const rtl::TObject* b = ref(r, rightIsRef);
        const bool same = leftIsRef && rightIsRef && a == b;
        return op == SOp::Eq ? same : !same;
    }
    const rtl::VarCompareResult c = rtl::VarCompareValue(l, r);
    // Ne is the exact complement of Eq, but the orderings name the results they accept. A result
    // that is neither less, equal nor greater therefore makes Ne true and Lt, Gt, Le and Ge false.
    switch (op) {
        case SOp::Eq: return c == rtl::VarCompareResult::Equal;
        case SOp::Ne: return c != rtl::VarCompareResult::Equal;
        case SOp::Lt: return c == rtl::VarCompareResult::LessThan;
        case SOp::Gt: return c == rtl::VarCompareResult::GreaterThan;
        case SOp::Le: return c == rtl::VarCompareResult::LessThan || c == rtl::VarCompareResult::Equal;
        case SOp::Ge: return c == rtl::VarCompareResult::GreaterThan || c == rtl::VarCompareResult::Equal;
        default: break;
    }
    return false;
}

bool InArray(Exec& x, const Variant& l, const Variant& r) {
    if (!r.IsArray()) x.Fail(QStringLiteral("Set or array expected after 'in'"));
    if (r.DimCount() != 1) x.Fail(QStringLiteral("'in' needs a one-dimensional array"));
    // The array's own bounds drive the loop, so the low bound need not be 0. If High is below Low,
    // the loop body does not run and the answer is false.
    const VarArrayBound b = r.Bounds(1);
    for (int i = b.Low; i <= b.High; ++i) {
        try {
            if (CompareValues(SOp::Eq, l, r[i])) return true;
        } catch (const rtl::EVariantError&) {
            // values that cannot be compared (a number and a word) are not equal
        }
    }
    return false;
}

void ApplyBinary(Exec* x, SOp op, const Variant& l, const Variant& r, Variant& out) {
    switch (op) {
        case SOp::Eq: case SOp::Ne: case SOp::Lt: case SOp::Gt: case SOp::Le: case SOp::Ge:
            out = Variant(CompareValues(op, l, r));
            return;
        case SOp::In:
            // Without an Exec there is no Fail to call, so the error is raised as a variant error
            // instead.
            if (!x) throw rtl::EVariantError(QStringLiteral("Set or array expected after 'in'"));
            out = Variant(InArray(*x, l, r));
            return;
        default:
            break;
    }
    out = rtl::VarBinaryOp(l, ArithOp(op), r);
    if (x && op == SOp::Add) CheckSize(*x, out);
}

// Results are placed in tmp, so the returned reference lives only as long as the caller's tmp.
// x.At is set before the first access so that failures point at the indexing node.
const Variant& IndexValue(Exec& x, const Variant& base, Args indices, Variant& tmp, const Node& at) {
    x.At = &at;
    switch (base.kind()) {
        case Kind::Array: {
            const int dims = base.DimCount();
            if (indices.size() == 1) {
                tmp = base[IndexOf(indices[0])];
                return tmp;
            }
            if (static_cast<int>(indices.size()) == dims) {
                QVector<int> at2;
                for (const Variant& i : indices) at2.push_back(IndexOf(i));
                tmp = base.At(at2);
                return tmp;
            }
            // a[i, j] on an array of arrays reads a[i][j].
            Variant current = base[IndexOf(indices[0])];
            // Each step passes a single index, so the recursive call cannot come back to this
            // loop. The element may also be a text: names[2, 3] fetches element 2 and then its
            // third character. The result goes to next because current is still being read.
            for (size_t k = 1; k < indices.size(); ++k) {
                Variant next;
                IndexValue(x, current, indices.subspan(k, 1), next, at);
                current = std::move(next);
            }
            tmp = std::move(current);
            return tmp;
        }
        case Kind::String: {
            if (indices.size() != 1) x.Fail(QStringLiteral("A text takes one index"));
            const QString s = base.AsString();
            const int i = IndexOf(indices[0]);
            // Text indices start at 1: with length 4, index 1 reads s.at(0) and index 4 reads
            // s.at(3), while 0 and 5 fail.
            if (i < 1 || i > s.size())
                x.Fail(QStringLiteral("Text index %1 out of range (length %2)").arg(i).arg(s.size()));
            tmp = Variant(QString(s.at(i - 1)));
            return tmp;
        }
        case Kind::Object: {
            rtl::TObject* obj = base.AsObject();
            if (!obj) x.Fail(QStringLiteral("Object reference is nil"));
            // This test has to come before ClassOf, which is handed the object itself and must not
            // be given one that was freed.
            if (!x.In.Freed.empty() && x.In.Freed.count(obj)) x.Fail(QStringLiteral("Object has already been freed"));
            const IHostClass* cls = x.In.ClassOf(*obj);
            if (!cls) x.Fail(QStringLiteral("The object's class is not available to scripts"));
            const int dp = cls->DefaultProperty();
            if (dp < 0) x.Fail(QStringLiteral("Class '%1' has no default property").arg(cls->ClassName()));
            tmp = cls->GetProperty(dp, *obj, indices);
            x.In.Admit(tmp);
            return tmp;
        }
        default:
            x.Fail(QStringLiteral("Array, text or object expected before '['"));
    }
}

}  // namespace script::detail
