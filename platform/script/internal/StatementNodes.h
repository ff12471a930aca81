#pragma once
// Internal: the statement nodes of compiled scripts. Small statements and the
// assignment templates are defined here in full; loops, case, try, raise and with
// keep their bodies in StatementNodes.cpp.

#include "platform/script/internal/ExpressionNodes.h"

#include <utility>
#include <vector>

namespace script::detail {

// Runs statements in order until one leaves the normal flow.
inline Flow RunList(Exec& x, const std::vector<StmtP>& list) {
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
    std::vector<StmtP> TakeList() { return std::move(m_list); }

private:
    std::vector<StmtP> m_list;
};

// The body of a loop: one statement, or the statements of a begin..end block held
// here, so that a turn does not pass through the block's node.
class LoopBody {
public:
    explicit LoopBody(StmtP body) {
        if (auto* block = dynamic_cast<CompoundStmt*>(body.get()))
            m_block = block->TakeList();
        else
            m_single = std::move(body);
    }
    Flow Run(Exec& x) const { return m_single ? m_single->Run(x) : RunList(x, m_block); }

private:
    StmtP m_single;
    std::vector<StmtP> m_block;
};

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

class AssignStmt final : public Stmt {
public:
    AssignStmt(ExprP target, ExprP value) : m_target(std::move(target)), m_value(std::move(value)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
        Variant t;
        const Variant& v = m_value->Eval(x, t);
        if (&v == &t)
            m_target->Assign(x, std::move(t));
        else
            m_target->Assign(x, Variant(v));
        return Flow::Normal;
    }

private:
    ExprP m_target, m_value;
};

template <bool Global>
class AssignVarStmt final : public Stmt {
public:
    AssignVarStmt(int slot, ExprP value) : m_slot(slot), m_value(std::move(value)) {}
    Flow Run(Exec& x) const override {
        x.At = this;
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
    AppendStmt(int slot, std::vector<ExprP> operands, std::vector<Node> positions)
        : m_slot(slot), m_operands(std::move(operands)), m_positions(std::move(positions)) {
        if (m_operands.size() == 1 && m_operands[0]->NumFast) m_numOperand = m_operands[0].get();
    }
    Flow Run(Exec& x) const override {
        x.At = this;
        if (m_numOperand) {
            // A number plus a number without a variant in between.
            Variant& target = Global ? x.Globals[m_slot] : x.Frame[m_slot];
            const Num v = ArithNum<rtl::VarOp::Add>(ViewNum(target), OperandNum(*m_numOperand, x));
            if (v.Kind != Num::K::None) {
                StoreNum(target, v);
                return Flow::Normal;
            }
        }
        RunValues(x);
        return Flow::Normal;
    }

private:
    int m_slot;
    std::vector<ExprP> m_operands;
    std::vector<Node> m_positions;
    const Expr* m_numOperand = nullptr;  // the only operand, when it has NumFast

    [[gnu::noinline]] void RunValues(Exec& x) const {
        Variant& target = Global ? x.Globals[m_slot] : x.Frame[m_slot];
        if (m_operands.size() == 1) {
            LazyTmp t;
            const Variant& r = Operand(*m_operands[0], x, t);
            x.At = &m_positions[0];
            Append(x, target, r);
            return;
        }
        // Several operands: all are read before the variable changes, and the
        // variable keeps its value when one of the additions fails.
        const int n = static_cast<int>(m_operands.size());
        ArgFrame values(x, n);
        values.Fill(m_operands);
        const Variant* r = values.Slots();
        if (QString* text = target.IfString()) {
            qsizetype total = text->size();
            bool allText = true;
            for (int i = 0; i < n && allText; ++i) {
                const QString* s = r[i].IfString();
                allText = s != nullptr;
                if (s) total += s->size();
            }
            if (allText) {
                CheckLength(x, total);
                for (int i = 0; i < n; ++i) text->append(*r[i].IfString());
                return;
            }
        }
        Variant acc = target;
        for (int i = 0; i < n; ++i) {
            x.At = &m_positions[static_cast<size_t>(i)];
            Add(x, acc, r[i]);
        }
        target = std::move(acc);
    }

    static void CheckLength(Exec& x, qsizetype length) {
        if (length > x.In.Limit.MaxStringLength)
            x.Fail(QStringLiteral("Text longer than %1 characters").arg(x.In.Limit.MaxStringLength));
    }
    [[gnu::always_inline]] static void Add(Exec& x, Variant& acc, const Variant& r) {
        if (FastArith<rtl::VarOp::Add>(acc, r, acc)) return;
        acc = rtl::VarBinaryOp(acc, rtl::VarOp::Add, r);
        CheckSize(x, acc);
    }
    // target := target + r, appending to a text in place (r may be target itself).
    static void Append(Exec& x, Variant& target, const Variant& r) {
        if (QString* text = target.IfString()) {
            if (const QString* s = r.IfString()) {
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
    Flow Run(Exec& x) const override;

private:
    ExprP m_cond;
    LoopBody m_body;
};

class RepeatStmt final : public Stmt {
public:
    RepeatStmt(std::vector<StmtP> body, ExprP cond) : m_body(std::move(body)), m_cond(std::move(cond)) {}
    Flow Run(Exec& x) const override;

private:
    std::vector<StmtP> m_body;
    ExprP m_cond;
};

class ForStmt final : public Stmt {
public:
    ForStmt(ExprP var, ExprP from, ExprP to, bool downto, StmtP body)
        : m_var(std::move(var)), m_from(std::move(from)), m_to(std::move(to)), m_downto(downto),
          m_body(std::move(body)) {}
    Flow Run(Exec& x) const override;

private:
    ExprP m_var, m_from, m_to;
    bool m_downto;
    LoopBody m_body;
};

class CaseStmt final : public Stmt {
public:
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
    Flow Run(Exec& x) const override;

private:
    ExprP m_selector;
    std::vector<Branch> m_branches;
    StmtP m_else;
};

class FlowStmt final : public Stmt {
public:
    explicit FlowStmt(Flow f) : m_flow(f) {}
    Flow Run(Exec&) const override { return m_flow; }

private:
    Flow m_flow;
};

class TryExceptStmt final : public Stmt {
public:
    // "on [E:] EClass do" handler: the folded class name ("exception" takes every
    // error) and the frame slot of E (-1 without).
    struct On {
        QString ClassName;
        int Slot = -1;
        StmtP Body;
    };
    TryExceptStmt(std::vector<StmtP> body, std::vector<StmtP> handler)
        : m_body(std::move(body)), m_handler(std::move(handler)) {}
    // With "on" handlers: `otherwise` is the else part, run when no handler takes the
    // error; without an else part such an error passes on.
    TryExceptStmt(std::vector<StmtP> body, std::vector<On> on, std::vector<StmtP> otherwise, bool hasElse)
        : m_body(std::move(body)), m_handler(std::move(otherwise)), m_on(std::move(on)), m_hasOn(true),
          m_hasElse(hasElse) {}
    Flow Run(Exec& x) const override;

private:
    std::vector<StmtP> m_body, m_handler;
    std::vector<On> m_on;
    bool m_hasOn = false;
    bool m_hasElse = false;

    Flow Handle(Exec& x, const ScriptFailure& e) const;
    Flow HandleOn(Exec& x, const On& on, const ScriptFailure& e) const;
};

class TryFinallyStmt final : public Stmt {
public:
    TryFinallyStmt(std::vector<StmtP> body, std::vector<StmtP> fin) : m_body(std::move(body)), m_finally(std::move(fin)) {}
    Flow Run(Exec& x) const override;

private:
    std::vector<StmtP> m_body, m_finally;
};

class RaiseStmt final : public Stmt {
public:
    explicit RaiseStmt(ExprP e) : m_e(std::move(e)) {}
    Flow Run(Exec& x) const override;

private:
    ExprP m_e;
};

class WithStmt final : public Stmt {
public:
    WithStmt(std::vector<std::pair<int, ExprP>> objects, StmtP body) : m_objects(std::move(objects)), m_body(std::move(body)) {}
    Flow Run(Exec& x) const override;

private:
    std::vector<std::pair<int, ExprP>> m_objects;
    StmtP m_body;
};

}  // namespace script::detail
