/*
 * Runs compiled scripts for a host and keeps the state that outlives a single run. Source is
 * compiled on first need, by a query, a call or an execution, and the outcome is kept until the
 * source is replaced or cleared. Each host call passes through Impl::Run, which sets up or joins
 * an Exec, places a frame on the value stack, runs the routine's body and turns exceptions into
 * reported errors. Globals and script-created objects live as long as the compiled program, so
 * values carry over from one call to the next. Active marks a run in progress, and operations that
 * would pull the program or a class binding from under it are refused.
 */
#include "platform/script/internal/Runtime.h"

#include "platform/script/internal/Parser.h"

#include <pthread.h>

#include <algorithm>

namespace script::detail {

// ---- limits ----------------------------------------------------------------

void Exec::CheckLimits() {
    // The budget is handed out in chunks so that Step usually only decrements a counter. With a
    // budget of 10000, the refills at steps 1, 4097 and 8193 take 4096, 4096 and 1808; step 10001
    // finds nothing left and aborts.
    if (BudgetLeft <= 0)
        Abort(QStringLiteral("Script stopped: it took more than %1 steps").arg(In.Limit.InstructionBudget));
    const int64_t chunk = std::min<int64_t>(BudgetLeft, 4096);
    BudgetLeft -= chunk;
    Countdown = chunk;
    // The clock is read only at a refill, so an expired deadline is noticed up to 4096 steps late,
    // and time spent inside one long host call counts only at the next refill.
    if (HasDeadline && std::chrono::steady_clock::now() > Deadline)
        Abort(QStringLiteral("Script stopped: it ran longer than %1 ms").arg(In.Limit.DeadlineMs));
}

// The position comes from At, the construct being run; while At is null, line and column are 0.
void Exec::Fail(const QString& message) const { throw ScriptFailure{message, Line(), Column(), QString()}; }

void Exec::Abort(const QString& message) const { throw ScriptAbort{message, Line(), Column()}; }

void CheckSize(Exec& x, const Variant& v) {
    // A text of exactly MaxStringLength passes; one character more raises a failure that the
    // script itself can catch.
    if (v.IsString() && v.AsString().size() > x.In.Limit.MaxStringLength)
        x.Fail(QStringLiteral("Text longer than %1 characters").arg(x.In.Limit.MaxStringLength));
}

// ---- value stack -------------------------------------------------------------

Variant* ValueStack::Push(int count, Mark& mark) {
    // The mark records the position before any block change, so Pop can return to the previous
    // block as well as to the previous top.
    mark.Block = m_block;
    mark.Top = m_top;
    // A frame is never split across blocks. With 1000 of 1024 slots taken, a frame of 30 starts
    // the next block at 0, and the last 24 slots stay unused until the stack returns here.
    if (m_block < 0 || m_top + count > m_blocks[static_cast<size_t>(m_block)].Size) {
        ++m_block;
        m_top = 0;
        // A block past the current one is left over from deeper calls and holds no live frame, so
        // one that is too small can be replaced. Growing m_blocks moves only the owning pointers;
        // the slot arrays, and references into them, stay where they are.
        if (static_cast<size_t>(m_block) == m_blocks.size() || m_blocks[static_cast<size_t>(m_block)].Size < count) {
            Block b;
            b.Size = std::max(count, 1024);
            b.Slots = std::make_unique<Variant[]>(static_cast<size_t>(b.Size));
            if (static_cast<size_t>(m_block) == m_blocks.size())
                m_blocks.push_back(std::move(b));
            else
                m_blocks[static_cast<size_t>(m_block)] = std::move(b);
        }
    }
    Variant* frame = m_blocks[static_cast<size_t>(m_block)].Slots.get() + m_top;
    m_top += count;
    return frame;
}

void ValueStack::Pop(Variant* frame, int count, const Mark& mark) {
    // Slots are rebuilt as empty variants because Push hands them out without initialising them; a
    // later routine would otherwise see old values in its locals. Frames must be popped in reverse
    // order of pushing, since the mark simply overwrites the current position.
    for (int i = 0; i < count; ++i) {
        frame[i].~Variant();
        new (&frame[i]) Variant();
    }
    m_block = mark.Block;
    m_top = mark.Top;
}

namespace {

// Lowest address the native stack of this thread may reach while scripts run,
// leaving room for the deepest expression nesting the parser accepts and for the
// host code a script calls.
const char* StackLimitOfThisThread() {
    // Worked out once per thread. If the query fails, the null result is cached too and not tried
    // again.
    thread_local const char* limit = nullptr;
    thread_local bool known = false;
    if (!known) {
        known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* low = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0) {
                // The stack grows down towards low, so the reserve is added to it. An 8 MiB stack
                // keeps 1 MiB free, a 512 KiB stack keeps a quarter, 128 KiB.
                const size_t reserve = std::min<size_t>(size / 4, 1024 * 1024);
                limit = static_cast<const char*>(low) + reserve;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return limit;
}

}  // namespace

}  // namespace script::detail

namespace script {

using detail::Exec;
using detail::ScriptAbort;
using detail::ScriptFailure;

// The built-in exception class takes index 0 before the host can register anything. A host class
// with the same folded name later replaces it in that slot.
Interpreter::Impl::Impl() {
    auto exception = detail::ExceptionClass();
    ClassByName.insert(FoldIdentifier(exception->ClassName()), 0);
    Classes.push_back(std::move(exception));
}

Interpreter::Impl::~Impl() {
    // The program goes before the objects: nodes may refer to class bindings only.
    Prog.reset();
    Globals.clear();
    Owned.clear();
}

void Interpreter::Impl::Report(ScriptError error) {
    // Stored before the handler is called, so LastError already gives this error inside the
    // handler, and also when no handler is set.
    Last = error;
    if (!OnError) return;
    try {
        OnError(error);
    } catch (...) {
        // A failing handler must not turn a script error into a host exception.
    }
}

// Must not be called during a run: Run holds a reference to a routine of Prog and pointers into
// Globals. SetSource and Clear check Active first.
void Interpreter::Impl::DropProgram() {
    Prog.reset();
    Globals.clear();
    Owned.clear();
    Freed.clear();
    ProgramState = State::Empty;
    Last.reset();
}

bool Interpreter::Impl::EnsureCompiled() {
    if (ProgramState == State::Compiled) return true;
    // A failed compilation is remembered, so repeated calls do not compile and report the same
    // errors again; DropProgram is what leads back to Empty.
    if (ProgramState == State::Failed) return false;
    try {
        std::unique_ptr<detail::SProgram> syntax = detail::ParseProgram(Source);
        Prog = detail::CompileProgram(*syntax, *this);
        // Sized once per compilation. Run gives Exec a raw pointer to this storage, so it must not
        // be resized while a script runs.
        Globals.assign(static_cast<size_t>(Prog->GlobalCount), rtl::Variant());
        for (const auto& [slot, value] : Prog->GlobalInits) Globals[static_cast<size_t>(slot)] = value;
        ProgramState = State::Compiled;
        return true;
    } catch (const detail::ParseError& e) {
        Report(ScriptError{ScriptError::Phase::Compile, e.Message, e.Line, e.Column});
    } catch (const detail::CompileError& e) {
        Report(ScriptError{ScriptError::Phase::Compile, e.Message, e.Line, e.Column});
    } catch (const rtl::Exception& e) {
        // These exceptions carry no script position, so 0, 0 is reported.
        Report(ScriptError{ScriptError::Phase::Compile, e.Message(), 0, 0});
    } catch (const std::exception& e) {
        Report(ScriptError{ScriptError::Phase::Compile, QString::fromUtf8(e.what()), 0, 0});
    }
    // Prog may already be set if filling the globals threw, so it is dropped to match the Failed
    // state.
    Prog.reset();
    ProgramState = State::Failed;
    return false;
}

const IHostClass* Interpreter::Impl::ClassOf(const rtl::TObject& object) {
    // The dynamic type is the cache key, so the search through Classes happens once per type.
    const std::type_index type(typeid(object));
    if (auto it = ClassOfType.find(type); it != ClassOfType.end()) return it->second;
    const IHostClass* found = nullptr;
    for (const auto& c : Classes)
        if (c->Type() == type) {
            found = c.get();
            break;
        }
    if (!found)
        for (const auto& c : Classes)
            if (c->IsInstance(object)) {
                found = c.get();
                break;
            }
    // A miss is cached as null as well, which is why DefineClass has to clear this map: a new
    // class may accept a type that had no binding.
    ClassOfType.emplace(type, found);
    return found;
}

void Interpreter::Impl::TakeOwnership(const rtl::Variant& value) {
    if (!value.IsObject()) return;
    rtl::TObject* obj = value.AsObject();
    // A second unique_ptr for the same address would delete the object twice, so objects already
    // owned are left alone.
    if (!obj || Owned.count(obj)) return;
    Owned.emplace(obj, std::unique_ptr<rtl::TObject>(obj));
    // The allocator may reuse the address of a freed object; without this the new object would be
    // taken for the freed one.
    Freed.erase(obj);
}

void Interpreter::Impl::FreeObject(rtl::TObject* object) {
    // Objects of the host stay alive: scripts only free what they created.
    auto it = Owned.find(object);
    if (it == Owned.end()) return;
    // Recorded before the erase, which runs the destructor, so the object already counts as freed
    // while it is being destroyed.
    Freed.insert(object);
    Owned.erase(it);
}

bool Interpreter::Impl::Run(const detail::Routine& routine, const QVector<rtl::Variant>& args, rtl::Variant& result) {
    result = rtl::Variant();
    // With MinArgs 1 and ParamCount 3, one to three arguments are accepted. The check comes before
    // any run state is touched, so this exit has nothing to restore.
    if (args.size() < routine.MinArgs || args.size() > routine.ParamCount) {
        const QString expected = routine.MinArgs == routine.ParamCount
                                     ? QString::number(routine.ParamCount)
                                     : QStringLiteral("%1 to %2").arg(routine.MinArgs).arg(routine.ParamCount);
        Report(ScriptError{ScriptError::Phase::Run,
                           QStringLiteral("'%1' expects %2 argument(s) but was called with %3")
                               .arg(routine.Name, expected)
                               .arg(args.size()),
                           routine.Line, routine.Column});
        return false;
    }
    // A host method may call back into this same instance: that run shares the
    // outer run's limits.
    const bool nested = Active != nullptr;
    Exec own(*this);
    Exec& x = nested ? *Active : own;
    if (!nested) {
        x.Globals = Globals.data();
        // Raised to at least 1, so a zero or negative setting still allows one step.
        x.BudgetLeft = std::max<int64_t>(Limit.InstructionBudget, 1);
        // Zero makes the first Step call CheckLimits, which loads the first chunk of the budget.
        x.Countdown = 0;
        x.HasDeadline = Limit.DeadlineMs > 0;
        x.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit.DeadlineMs);
        x.StackLimit = detail::StackLimitOfThisThread();
        Active = &x;
    }
    // A nested run borrows the outer run's Exec, so the fields it changes are saved here and put
    // back below; the calling script then continues with its own frame and position.
    rtl::Variant* savedFrame = x.Frame;
    const detail::FrameLink* savedOuter = x.Outer;
    const detail::Node* savedAt = x.At;
    const int savedDepth = x.Depth;
    const size_t savedHandling = x.Handling.size();
    bool ok = false;
    try {
        detail::ValueStack::Mark mark;
        rtl::Variant* frame = Stack.Push(routine.FrameSize, mark);
        // Pops the frame on every way out of the try block, exceptions included, before a handler
        // below runs and the error handler can start another call.
        struct Release {
            detail::ValueStack& stack;
            rtl::Variant* frame;
            int size;
            detail::ValueStack::Mark mark;
            ~Release() { stack.Pop(frame, size, mark); }
        } release{Stack, frame, routine.FrameSize, mark};
        for (int i = 0; i < args.size(); ++i) {
            // Arguments are copied into the frame, so what the routine assigns to its parameters
            // does not reach the host's args.
            frame[i] = args[i];
            Admit(args[i]);
        }
        // Defaults starts at the first optional parameter. With MinArgs 1, ParamCount 3 and one
        // argument passed, slots 1 and 2 take Defaults[0] and Defaults[1].
        for (int i = static_cast<int>(args.size()); i < routine.ParamCount; ++i)
            frame[i] = routine.Defaults[static_cast<size_t>(i - routine.MinArgs)];
        x.Frame = frame;
        x.Outer = nullptr;  // the host calls routines of the program only
        x.Depth = savedDepth + 1;
        routine.Body->Run(x);
        // Taken out before Release empties the frame's slots.
        if (routine.ResultSlot >= 0) result = std::move(frame[routine.ResultSlot]);
        // Otherwise the host would receive a pointer to a deleted object. The throw lands in the
        // first handler below, and the result is emptied at the end.
        if (result.IsObject() && Freed.count(result.AsObject()))
            throw ScriptFailure{QStringLiteral("The result is an object that has already been freed"), routine.Line,
                                routine.Column, QString()};
        ok = true;
    } catch (const ScriptFailure& e) {
        Report(ScriptError{ScriptError::Phase::Run, e.Message, e.Line, e.Column});
    } catch (const ScriptAbort& e) {
        Report(ScriptError{ScriptError::Phase::Run, e.Message, e.Line, e.Column});
    } catch (const rtl::Exception& e) {
        // At has not been restored yet, so the position is that of the construct that was running
        // when the host code threw.
        Report(ScriptError{ScriptError::Phase::Run, e.Message(), x.Line(), x.Column()});
    } catch (const std::bad_alloc&) {
        Report(ScriptError{ScriptError::Phase::Run, QStringLiteral("Out of memory"), x.Line(), x.Column()});
    } catch (const std::exception& e) {
        Report(ScriptError{ScriptError::Phase::Run, QString::fromUtf8(e.what()), x.Line(), x.Column()});
    } catch (...) {
        Report(ScriptError{ScriptError::Phase::Run, QStringLiteral("Unknown error"), x.Line(), x.Column()});
    }
    x.Frame = savedFrame;
    x.Outer = savedOuter;
    x.At = savedAt;
    x.Depth = savedDepth;
    // Drops errors whose except blocks were left by an exception, so a later "raise;" in the outer
    // script finds its own error last.
    x.Handling.resize(savedHandling);
    if (!nested) Active = nullptr;
    if (!ok) result = rtl::Variant();
    return ok;
}

// ---- public API ----------------------------------------------------------------

Interpreter::Interpreter() : d(std::make_unique<Impl>()) {}
// Defined here, where Impl is a complete type, as destroying the unique_ptr requires.
Interpreter::~Interpreter() = default;

void Interpreter::DefineClass(std::shared_ptr<const IHostClass> hostClass) {
    if (!hostClass) return;
    const QString folded = FoldIdentifier(hostClass->ClassName());
    if (auto it = d->ClassByName.constFind(folded); it != d->ClassByName.constEnd()) {
        // Registering the same binding again changes nothing, so it is accepted even while a
        // script runs.
        if (d->Classes[static_cast<size_t>(it.value())] == hostClass) return;
        if (d->Active) {  // a running script may be using the old binding
            d->Report(ScriptError{ScriptError::Phase::Run,
                                  QStringLiteral("Class '%1' cannot be redefined while a script runs").arg(hostClass->ClassName()),
                                  0, 0});
            return;
        }
        // The index stays the same, so ClassByName needs no update. New names are appended and are
        // allowed during a run.
        d->Classes[static_cast<size_t>(it.value())] = std::move(hostClass);
    } else {
        d->ClassByName.insert(folded, static_cast<int>(d->Classes.size()));
        d->Classes.push_back(std::move(hostClass));
    }
    d->ClassOfType.clear();
    ++d->ClassGeneration;
}

void Interpreter::AddObject(const QString& name, rtl::TObject* object) {
    d->Freed.erase(object);  // a new object may sit where a freed one was
    const QString folded = FoldIdentifier(name);
    if (auto it = d->ObjectByName.constFind(folded); it != d->ObjectByName.constEnd()) {
        // The slot is reused, so its index stays valid and refers to the new object from now on.
        d->Objects[static_cast<size_t>(it.value())].Object = object;
        return;
    }
    d->ObjectByName.insert(folded, static_cast<int>(d->Objects.size()));
    d->Objects.push_back(detail::HostObjectSlot{name, object});
}

void Interpreter::AddObject(const QString& name, rtl::TObject* object, std::shared_ptr<const IHostClass> hostClass) {
    // The steps are independent: with a null class, or a redefinition refused during a run, the
    // object is still registered.
    DefineClass(std::move(hostClass));
    AddObject(name, object);
}

void Interpreter::AddConstant(const QString& name, const rtl::Variant& value) {
    d->Constants.insert(FoldIdentifier(name), value);
}

void Interpreter::SetErrorHandler(ErrorHandler handler) { d->OnError = std::move(handler); }
void Interpreter::SetMessageHandler(MessageHandler handler) { d->OnMessage = std::move(handler); }
// During a run, a new budget or deadline waits for the next outer run, which copies them at its
// start; CheckSize reads the maximum text length afresh each time.
void Interpreter::SetLimits(const Limits& limits) { d->Limit = limits; }
const Limits& Interpreter::GetLimits() const { return d->Limit; }

void Interpreter::SetSource(const QString& source) {
    if (d->Active) {
        d->Report(ScriptError{ScriptError::Phase::Run, QStringLiteral("The script cannot be replaced while it runs"), 0, 0});
        return;
    }
    // Happens even when the text is unchanged: globals are lost and the objects the script created
    // and still owns are destroyed, so the host must not keep pointers to them.
    d->DropProgram();
    d->Source = source;
}

const QString& Interpreter::Source() const { return d->Source; }

bool Interpreter::Compile() {
    if (d->Active) return d->ProgramState == Impl::State::Compiled;
    return d->EnsureCompiled();
}

void Interpreter::Clear() {
    if (d->Active) {
        d->Report(ScriptError{ScriptError::Phase::Run, QStringLiteral("The script cannot be cleared while it runs"), 0, 0});
        return;
    }
    d->DropProgram();
    d->Source.clear();
}

bool Interpreter::HasRoutine(const QString& name) {
    // Asking may compile the script, and so may report a compile error through the handler.
    if (!Compile() || !d->Prog) return false;
    return d->Prog->ByName.contains(FoldIdentifier(name));
}

rtl::Variant Interpreter::Call(const QString& name, const QVector<rtl::Variant>& args, bool* ok) {
    rtl::Variant result;
    bool success = false;
    if (Compile() && d->Prog) {
        const auto it = d->Prog->ByName.constFind(FoldIdentifier(name));
        if (it == d->Prog->ByName.constEnd())
            d->Report(ScriptError{ScriptError::Phase::Run, QStringLiteral("Routine '%1' not found").arg(name), 0, 0});
        else
            success = d->Run(*it.value(), args, result);
    }
    // An empty result does not by itself mean failure, since a procedure also returns one; ok
    // tells the two apart.
    if (ok) *ok = success;
    return result;
}

bool Interpreter::Execute() {
    if (!Compile() || !d->Prog) return false;
    // A script without a main block counts as executed successfully.
    if (!d->Prog->Main) return true;
    rtl::Variant ignored;
    return d->Run(*d->Prog->Main, {}, ignored);
}

// A successful run does not reset this, so an older error may still be here; SetSource and Clear
// empty it.
const std::optional<ScriptError>& Interpreter::LastError() const { return d->Last; }

}  // namespace script
