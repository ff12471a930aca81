// libFuzzer target: arbitrary text through the lexer, parser and compiler, and
// when it compiles, its main block under tight limits. Any crash, sanitizer
// report or escaping exception is a finding.

#include "platform/script/Interpreter.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

// A named object with no members known to scripts, so member syntax on a named
// object reaches the compiler's checks.
class Dummy : public rtl::TObject {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    static Dummy dummy;
    script::Interpreter in;
    script::Limits limits;
    limits.InstructionBudget = 20000;
    limits.DeadlineMs = 200;
    limits.MaxCallDepth = 64;
    limits.MaxStringLength = 64 * 1024;
    limits.MaxArrayLength = 4096;
    in.SetLimits(limits);
    in.AddObject(QStringLiteral("TAVO"), &dummy);
    in.AddConstant(QStringLiteral("KelvaneDangerRed"), rtl::Variant(-3407872));
    in.SetErrorHandler([](const script::ScriptError&) {});
    in.SetSource(source);
    if (in.Compile()) {
        in.Execute();
        in.HasRoutine(QStringLiteral("Calculate"));
    }
    return 0;
}
