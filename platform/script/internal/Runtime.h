#pragma once
// Internal: the executable form of a compiled script (a tree of nodes with every
// name resolved to a slot, a routine or a host member) and the state of a run.

#include "platform/script/Interpreter.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <memory>
#include <random>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace script::detail {

using rtl::Variant;
using rtl::VarArrayBound;

struct Exec;

// Position of a construct in the script text.
struct Node {
    int Line = 0;
    int Column = 0;
    virtual ~Node() = default;
};

// A script-level error: try..except catches it. ClassName names the error's class
// for "on E: EClass do" (empty: Exception).
struct ScriptFailure {
    QString Message;
    int Line = 0;
    int Column = 0;
    QString ClassName;
};

// Ends the whole run (budget, deadline, runaway recursion): try..except does not
// catch it and finally blocks are skipped, so a script cannot hold on.
struct ScriptAbort {
    QString Message;
    int Line = 0;
    int Column = 0;
};

enum class Leaf : uint8_t { None, Local, Global, Const };

// A number taken out of its variant, as the arithmetic fast paths compute it: the
// kind says which variant kind it stands for, None that the value is no number the
// fast paths take. Small enough to travel in registers.
struct Num {
    enum class K : uint8_t { Int32, Int64, Double, None };
    K Kind = K::None;
    union {
        int64_t I = 0;  // Int32 and Int64
        double D;
    };
};

class Expr : public Node {
public:
    // Evaluates the expression. The result is either `tmp` or storage that stays
    // valid while the caller uses it (a variable or a constant); callers that keep
    // the value copy it.
    virtual const Variant& Eval(Exec& x, Variant& tmp) const = 0;
    // Evaluates into `dest`, which may be a variable the expression reads: nodes
    // read all their operands before they write.
    virtual void EvalInto(Exec& x, Variant& dest) const;
    // Evaluates a condition.
    virtual bool EvalBool(Exec& x) const;
    // The storage of a variable or array element, for assignment in place; null
    // when the expression has no storage of its own.
    virtual Variant* Ref(Exec& x) const {
        (void)x;
        return nullptr;
    }
    // Stores a value (assignment targets and var arguments).
    virtual void Assign(Exec& x, Variant&& value) const;
    // The value as a number, without a variant; kind None when the fast paths do not
    // take it (a value that is no number, an overflow, a division by zero). Only
    // called on nodes with NumFast set; the caller then evaluates again.
    virtual Num EvalNum(Exec& x) const {
        (void)x;
        return Num();
    }
    bool IsConstant() const { return LeafKind == Leaf::Const; }

    // Variables and constants are read by their parents without a virtual call.
    Leaf LeafKind = Leaf::None;
    int LeafSlot = -1;
    const Variant* LeafValue = nullptr;
    // A constant's value as a number (kind None for other constants).
    Num LeafNum;
    // Variables, constants and arithmetic on them: evaluating has no effect and
    // raises nothing before it writes, so EvalNum may be tried and, when it fails,
    // the node evaluated again through Eval.
    bool NumFast = false;
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

class Stmt : public Node {
public:
    virtual Flow Run(Exec& x) const = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Routine {
    QString Name;
    int Line = 0;
    int Column = 0;
    bool IsFunction = false;
    // 1 for routines of the program, one more for each routine they are nested in.
    int Level = 1;
    int ParamCount = 0;
    // Parameters from MinArgs on have default values.
    int MinArgs = 0;
    std::vector<Variant> Defaults;
    std::vector<bool> ByRef;
    int FrameSize = 0;
    int ResultSlot = -1;
    StmtP Body;
};

struct Program {
    std::vector<std::unique_ptr<Routine>> Routines;  // of the program, callable by the host
    std::vector<std::unique_ptr<Routine>> Nested;    // nested in routines
    QHash<QString, Routine*> ByName;  // folded name
    std::unique_ptr<Routine> Main;
    int GlobalCount = 0;
    // Globals that start with a value (records start with their fields).
    std::vector<std::pair<int, Variant>> GlobalInits;
};

// The frame of the routine a nested routine is declared in, and that routine's own
// link: nested routines reach the variables of the routines around them through it.
struct FrameLink {
    Variant* Frame = nullptr;
    const FrameLink* Up = nullptr;
};

// Local variables of the running routines. Frames never move while in use, so
// expressions may hold references to variables across nested calls.
class ValueStack {
public:
    struct Mark {
        int Block = -1;
        int Top = 0;
    };
    Variant* Push(int count, Mark& mark);
    // Empties the frame's slots (releasing their values) and returns to the mark.
    void Pop(Variant* frame, int count, const Mark& mark);

private:
    struct Block {
        std::unique_ptr<Variant[]> Slots;
        int Size = 0;
    };
    std::vector<Block> m_blocks;
    int m_block = -1;
    int m_top = 0;
};

struct HostObjectSlot {
    QString Name;
    rtl::TObject* Object = nullptr;
};

}  // namespace script::detail

namespace script {

struct Interpreter::Impl {
    // ---- registrations ----
    std::vector<std::shared_ptr<const IHostClass>> Classes;
    QHash<QString, int> ClassByName;  // folded name -> index in Classes
    std::vector<detail::HostObjectSlot> Objects;
    QHash<QString, int> ObjectByName;
    QHash<QString, rtl::Variant> Constants;
    std::unordered_map<std::type_index, const IHostClass*> ClassOfType;
    uint64_t ClassGeneration = 1;  // changes whenever the class bindings change
    ErrorHandler OnError;
    MessageHandler OnMessage;
    Limits Limit;

    // ---- the program ----
    enum class State : uint8_t { Empty, Compiled, Failed };
    QString Source;
    State ProgramState = State::Empty;
    std::unique_ptr<detail::Program> Prog;
    std::vector<rtl::Variant> Globals;

    // Objects created by the script's constructor calls, and those it freed (so a
    // stale reference gives an error instead of touching freed memory).
    std::unordered_map<rtl::TObject*, std::unique_ptr<rtl::TObject>> Owned;
    std::unordered_set<rtl::TObject*> Freed;

    // ---- runs ----
    detail::Exec* Active = nullptr;
    detail::ValueStack Stack;
    std::optional<ScriptError> Last;
    std::mt19937 Random{std::random_device{}()};

    Impl();
    ~Impl();

    bool EnsureCompiled();
    void DropProgram();
    void Report(ScriptError error);
    // Runs a routine as a host call; reports errors and returns false on failure.
    bool Run(const detail::Routine& routine, const QVector<rtl::Variant>& args, rtl::Variant& result);

    // The binding of an object: exact type first, then the first class accepting it.
    const IHostClass* ClassOf(const rtl::TObject& object);
    // Objects leaving the host for the script: no longer counted as freed.
    void Admit(const rtl::Variant& value) {
        if (!Freed.empty() && value.IsObject()) Freed.erase(value.AsObject());
    }
    void TakeOwnership(const rtl::Variant& value);
    void FreeObject(rtl::TObject* object);
};

}  // namespace script

namespace script::detail {

struct Exec {
    Interpreter::Impl& In;
    Variant* Frame = nullptr;
    const FrameLink* Outer = nullptr;  // the frames around the running nested routine
    Variant* Globals = nullptr;
    const Node* At = nullptr;  // the construct being run, for error positions
    int Depth = 0;
    int64_t Countdown = 0;   // steps until the next check of the limits
    int64_t BudgetLeft = 0;  // steps left beyond the countdown
    bool HasDeadline = false;
    std::chrono::steady_clock::time_point Deadline;
    const char* StackLimit = nullptr;  // lowest native stack address a call may reach
    std::vector<ScriptFailure> Handling;  // errors whose except blocks are running (for "raise;")

    explicit Exec(Interpreter::Impl& in) : In(in) {}

    void Step() {
        if (--Countdown <= 0) CheckLimits();
    }
    void CheckLimits();
    [[noreturn]] void Fail(const QString& message) const;
    [[noreturn]] void Abort(const QString& message) const;
    int Line() const { return At ? At->Line : 0; }
    int Column() const { return At ? At->Column : 0; }
};

// The condition of if/while/repeat.
inline bool Truth(const Variant& v) {
    if (const bool* b = v.IfBoolean()) return *b;
    return v.AsBoolean();  // converts numbers and texts; raises for Null, arrays and objects
}

// A temporary that is only constructed when a non-leaf operand needs one.
class LazyTmp {
public:
    LazyTmp() = default;
    ~LazyTmp() {
        if (m_live) reinterpret_cast<Variant*>(m_buf)->~Variant();
    }
    LazyTmp(const LazyTmp&) = delete;
    LazyTmp& operator=(const LazyTmp&) = delete;
    Variant& Get() {
        if (!m_live) {
            new (m_buf) Variant();
            m_live = true;
        }
        return *reinterpret_cast<Variant*>(m_buf);
    }

private:
    alignas(Variant) unsigned char m_buf[sizeof(Variant)];
    bool m_live = false;
};

// The value of an operand: variables and constants directly, other nodes evaluated.
[[gnu::always_inline]] inline const Variant& Operand(const Expr& e, Exec& x, LazyTmp& tmp) {
    switch (e.LeafKind) {
        case Leaf::Local: return x.Frame[e.LeafSlot];
        case Leaf::Global: return x.Globals[e.LeafSlot];
        case Leaf::Const: return *e.LeafValue;
        case Leaf::None: break;
    }
    return e.Eval(x, tmp.Get());
}

// ---- numbers outside variants ----
[[gnu::always_inline]] inline Num ViewNum(const Variant& v) {
    Num n;
    if (const int32_t* i = v.IfInt32()) {
        n.Kind = Num::K::Int32;
        n.I = *i;
    } else if (const int64_t* i = v.IfInt64()) {
        n.Kind = Num::K::Int64;
        n.I = *i;
    } else if (const double* d = v.IfDouble()) {
        n.Kind = Num::K::Double;
        n.D = *d;
    }
    return n;
}
[[gnu::always_inline]] inline void StoreNum(Variant& out, const Num& n) {
    switch (n.Kind) {
        case Num::K::Int32: out.SetInt32(static_cast<int32_t>(n.I)); return;
        case Num::K::Int64: out.SetInt64(n.I); return;
        case Num::K::Double: out.SetDouble(n.D); return;
        case Num::K::None: return;
    }
}
// An operand of a node with NumFast set, as a number.
[[gnu::always_inline]] inline Num OperandNum(const Expr& e, Exec& x) {
    if (e.LeafKind == Leaf::Local) return ViewNum(x.Frame[e.LeafSlot]);
    if (e.LeafKind == Leaf::Const) return e.LeafNum;
    if (e.LeafKind == Leaf::Global) return ViewNum(x.Globals[e.LeafSlot]);
    return e.EvalNum(x);
}
// Raises when a text or array built by the script exceeds the limits.
void CheckSize(Exec& x, const Variant& v);

struct CompileError {
    QString Message;
    int Line;
    int Column;
};

// Compiles a parsed program against the registrations of `in`; raises CompileError.
std::unique_ptr<Program> CompileProgram(const struct SProgram& syntax, Interpreter::Impl& in);

// ---- the library ----

using BuiltinFn = void (*)(Exec& x, Variant* args, int argc, Variant& result);

struct Builtin {
    const char* Name;
    int8_t MinArgs;
    int8_t MaxArgs;
    uint8_t ByRefMask;  // bit i set: argument i is a var parameter
    BuiltinFn Fn;
};

const Builtin* FindBuiltin(const QString& foldedName);
bool FindBuiltinConstant(const QString& foldedName, Variant& value);
// The class scripts raise errors with: Exception.Create('text').
std::shared_ptr<const IHostClass> ExceptionClass();
// The message of an exception object; false for other objects.
bool ExceptionMessage(const rtl::TObject* object, QString& message);
// A new exception object (owned by the caller) for "on E: EClass do".
rtl::TObject* NewExceptionObject(const QString& message, const QString& className);

}  // namespace script::detail
