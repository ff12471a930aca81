#pragma once
// Interpreter for the programs' Pascal-syntax scripts.
//
// One instance holds one program at a time plus the host registrations (objects,
// classes, constants) that scripts may use. Clear drops the program and keeps the
// registrations, so a host can prepare an instance once and then run many texts.
// All state is per instance: a host method called from a script may run another
// instance while the first one waits.
//
// Errors never escape as exceptions. Compile and run-time errors go to the error
// handler with message, line and column (1-based); the failed call returns an
// empty value. Every call from the host runs under an instruction budget and a
// deadline, and script recursion is bounded.
//
// The language: Pascal syntax, names and keywords without regard to ASCII case;
// every value is an rtl::Variant and variables must be declared (types are
// accepted and not enforced). var/const/type sections: record types (a record is
// a value, copied when assigned; its variables start with their fields) and
// enumerations (constants 0, 1, ...); procedures and functions with value, var and
// out parameters, default values, Result or assignment to the function name, Exit,
// routines nested in routines (they see the variables around them); an optional
// main block; begin/end, if, case (lists, ranges, else), for to/downto, while,
// repeat, break, continue, try..except (also with "on E: EClass do" handlers and
// else; E.Message, E.ClassName), try..finally, raise (with Exception.Create(text),
// or alone to re-raise), with; short-circuit and/or; texts indexed from 1; arrays
// [a, b] and VarArrayCreate indexed from their low bound (0 for literals);
// 'x in [a, b..c]'. Operators and conversions are those of rtl::Variant. Errors of
// the library carry the class of the run-time library's error (EConvertError ...);
// other errors are of class Exception.

#include "platform/script/HostBinding.h"

#include "platform/rtl/Variant.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace script {

struct ScriptError {
    enum class Phase : uint8_t { Compile, Run };
    Phase Kind = Phase::Compile;
    QString Message;
    int Line = 0;
    int Column = 0;
};

struct Limits {
    // Steps (statements, loop turns, routine calls) one host call may take.
    int64_t InstructionBudget = 200'000'000;
    // Wall-clock time one host call may take; 0 for none.
    int DeadlineMs = 5000;
    // Script routine calls nested deeper than this end the run.
    int MaxCallDepth = 200;
    // Longest text and largest array a script may build.
    int MaxStringLength = 16 * 1024 * 1024;
    int MaxArrayLength = 4 * 1024 * 1024;
};

class Interpreter {
public:
    using ErrorHandler = std::function<void(const ScriptError& error)>;
    using MessageHandler = std::function<void(const QString& text)>;

    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // ---- registrations (kept by Clear) ----
    // A class scripts can name (class methods, constructors) and that objects handed
    // to scripts are bound through. Defining a class with the same name replaces it.
    void DefineClass(std::shared_ptr<const IHostClass> hostClass);
    // A named object; its class is found among the defined classes when used. The
    // object stays owned by the host and must outlive its use by scripts. Adding a
    // name again rebinds it, also for an already compiled program.
    void AddObject(const QString& name, rtl::TObject* object);
    void AddObject(const QString& name, rtl::TObject* object, std::shared_ptr<const IHostClass> hostClass);
    // A named constant, seen by programs compiled afterwards.
    void AddConstant(const QString& name, const rtl::Variant& value);

    void SetErrorHandler(ErrorHandler handler);
    // Receives the texts of ShowMessage.
    void SetMessageHandler(MessageHandler handler);
    void SetLimits(const Limits& limits);
    const Limits& GetLimits() const;

    // ---- the program ----
    // Replaces the program's text; it is compiled on first use.
    void SetSource(const QString& source);
    const QString& Source() const;
    // Compiles the text when not yet done; false after a compile error (reported once).
    bool Compile();
    // Drops the program, its variables and the objects it created.
    void Clear();

    // Whether the compiled program declares a procedure or function of this name.
    bool HasRoutine(const QString& name);
    // Calls a routine with arguments; its result (empty for procedures). On any
    // error the result is empty and `ok` (when given) is false. An object the
    // script created and returns stays owned by the interpreter until Clear.
    rtl::Variant Call(const QString& name, const QVector<rtl::Variant>& args = {}, bool* ok = nullptr);
    // Runs the main block (begin ... end.); true when it ran without error.
    bool Execute();

    // The last error reported, cleared by SetSource and Clear.
    const std::optional<ScriptError>& LastError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace script
