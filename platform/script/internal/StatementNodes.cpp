// The statement nodes whose bodies are not in the header: loops, case, try,
// raise and with.

#include "platform/script/internal/StatementNodes.h"

#include <exception>
#include <new>

namespace script::detail {

namespace {

// A host or library error as a script failure at the running construct.
ScriptFailure Failure(Exec& x, const QString& message, const QString& className = QString()) {
    return ScriptFailure{message, x.Line(), x.Column(), className};
}

}  // namespace

// A Continue from the body needs no case of its own: any flow other than Break or Exit just starts
// the next turn.
Flow WhileStmt::Run(Exec& x) const {
    for (;;) {
        x.Step();
        // Set again on each turn, because the statements of the body leave x.At on themselves and
        // the condition belongs to the loop.
        x.At = this;
        if (!m_cond->EvalBool(x)) return Flow::Normal;
        const Flow f = m_body.Run(x);
        if (f == Flow::Break) return Flow::Normal;
        if (f == Flow::Exit) return f;
    }
}

Flow RepeatStmt::Run(Exec& x) const {
    for (;;) {
        x.Step();
        const Flow f = RunList(x, m_body);
        if (f == Flow::Break) return Flow::Normal;
        if (f == Flow::Exit) return f;
        // A Continue lands here too, so it still tests the condition; the loop ends when that is
        // true.
        x.At = this;
        if (m_cond->EvalBool(x)) return Flow::Normal;
    }
}

Flow ForStmt::Run(Exec& x) const {
    x.At = this;
    int64_t from, to;
    {
        // Eval may return a reference to its scratch variant, so each bound is read while its own
        // scratch is alive.
        Variant t1, t2;
        from = m_from->Eval(x, t1).AsInt64();
        x.At = this;
        to = m_to->Eval(x, t2).AsInt64();
    }
    // An empty range leaves before the loop variable is written, so the variable keeps its old
    // value.
    if (m_downto ? from < to : from > to) return Flow::Normal;
    for (int64_t i = from;; m_downto ? --i : ++i) {
        x.Step();
        // The count lives in i and is only copied out, so a body that assigns the loop variable
        // does not change the number of turns.
        SetInt(*m_var->Ref(x), i);
        const Flow f = m_body.Run(x);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
        // Tested before the step, so i never passes the bound: 3 to 5 runs 3, 4, 5 and stops, and
        // a bound at the largest int64 does not overflow.
        if (i == to) break;
    }
    return Flow::Normal;
}

Flow CaseStmt::Run(Exec& x) const {
    x.At = this;
    Variant t;
    const Variant& v = m_selector->Eval(x, t);
    x.At = this;
    // The first match in source order wins: with 1..5 before a label 3, the value 3 runs the
    // range's branch. A matching branch without a body ends the statement and does not fall to the
    // else part.
    for (const Branch& b : m_branches) {
        for (const Label& l : b.Labels) {
            const bool match = l.IsRange ? CompareValues(SOp::Ge, v, l.Low) && CompareValues(SOp::Le, v, l.High)
                                         : CompareValues(SOp::Eq, v, l.Low);
            if (match) return b.Body ? b.Body->Run(x) : Flow::Normal;
        }
    }
    return m_else ? m_else->Run(x) : Flow::Normal;
}

Flow TryExceptStmt::HandleOn(Exec& x, const On& on, const ScriptFailure& e) const {
    // E lives for the handler: its object is freed when the handler ends, however.
    struct Release {
        Exec& x;
        int slot;
        rtl::TObject* object;
        Variant* frame;
        ~Release() {
            if (!object) return;
            // The slot is emptied before the object is freed, so the frame does not keep a
            // reference to a dead object.
            frame[slot] = Variant();
            x.In.FreeObject(object);
        }
    } release{x, on.Slot, nullptr, x.Frame};
    if (on.Slot >= 0) {
        const Variant object(NewExceptionObject(e.Message, e.ClassName));
        x.In.TakeOwnership(object);
        release.object = object.AsObject();
        x.Frame[on.Slot] = object;
    }
    return on.Body ? on.Body->Run(x) : Flow::Normal;
}

// Serves Run only: inline, so it is inlined there.
inline Flow TryExceptStmt::Handle(Exec& x, const ScriptFailure& e) const {
    struct Pop {
        Exec& x;
        ~Pop() { x.Handling.pop_back(); }
    };
    if (m_hasOn) {
        // Names are compared whole, without looking at ancestors. A failure without a class name
        // is taken only by an "exception" handler.
        const QString className = e.ClassName.isEmpty() ? QStringLiteral("exception") : FoldIdentifier(e.ClassName);
        for (const On& on : m_on) {
            if (on.ClassName != QLatin1String("exception") && on.ClassName != className) continue;
            // A bare raise in the handler reads the top of this stack; Pop removes the entry
            // however the handler is left, so nested handlers see their own error.
            x.Handling.push_back(e);
            Pop pop{x};
            return HandleOn(x, on, e);
        }
        if (!m_hasElse) throw e;
    }
    x.Handling.push_back(e);
    Pop pop{x};
    return RunList(x, m_handler);
}

Flow TryExceptStmt::Run(Exec& x) const {
    try {
        return RunList(x, m_body);
    } catch (const ScriptFailure& e) {
        return Handle(x, e);
    } catch (const rtl::Exception& e) {
        return Handle(x, Failure(x, e.Message(), e.ClassName()));
    } catch (const std::bad_alloc&) {
        // Has to stand before std::exception, its base class, or running out of memory would reach
        // the script's handler.
        throw;
    } catch (const std::exception& e) {
        return Handle(x, Failure(x, QString::fromUtf8(e.what())));
    }
}

Flow TryFinallyStmt::Run(Exec& x) const {
    Flow f;
    try {
        f = RunList(x, m_body);
    } catch (const ScriptAbort&) {
        // An abort skips the finally statements.
        throw;
    } catch (const ScriptFailure&) {
        RunList(x, m_finally);
        throw;
    } catch (const rtl::Exception& e) {
        // Built before the finally statements run, since they move x.At, from which the position
        // is taken.
        const ScriptFailure failure = Failure(x, e.Message(), e.ClassName());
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
    // A Break, Continue or Exit in the finally part replaces the flow of the body; otherwise a
    // body that ended with Exit still exits.
    return g != Flow::Normal ? g : f;
}

Flow RaiseStmt::Run(Exec& x) const {
    x.At = this;
    if (!m_e) {
        if (x.Handling.empty()) x.Fail(QStringLiteral("'raise' without an exception only works in an except block"));
        throw x.Handling.back();
    }
    Variant t;
    const Variant& v = m_e->Eval(x, t);
    x.At = this;
    QString message;
    if (!v.IsObject()) x.Fail(QStringLiteral("Exception object expected after 'raise'"));
    rtl::TObject* obj = ObjectOf(x, v);
    if (!ExceptionMessage(obj, message)) x.Fail(QStringLiteral("Exception object expected after 'raise'"));
    // The text was read out above, so the object can go; the failure carries only that text and
    // this statement's position.
    x.In.FreeObject(obj);
    throw ScriptFailure{message, Line, Column, QString()};
}

Flow WithStmt::Run(Exec& x) const {
    // Each object is stored before the next expression is evaluated, so a later one can build on
    // an earlier slot.
    for (const auto& [slot, e] : m_objects) {
        Variant t;
        const Variant& v = e->Eval(x, t);
        x.At = this;
        ObjectOf(x, v);
        x.Frame[slot] = v;
    }
    return m_body ? m_body->Run(x) : Flow::Normal;
}

}  // namespace script::detail
