// libFuzzer target for the script interpreter (scripts/fuzz fuzz_script_parser [seconds]).
// Arbitrary text goes through the lexer, parser and compiler; when it compiles, its
// main block runs and then a routine "Run" or "Calculate" when it declares one, under
// tight limits, against the objects of the interpreter tests: TAVO, Check and the
// string list (hand-written bindings) and Gadget and Shelf (classes known to scripts
// through the reflection registry only). Any crash, sanitizer report or escaping
// exception is a finding.

#include "ScriptTestSupport.h"

#include "platform/script/Interpreter.h"
#include "platform/script/RegistryBinding.h"

#include "tests_platform_script/ScriptRegistryTest.h"
#include "tests_platform_script/ScriptRegistryTestRegistration.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    static const bool registered = [] {
        RegisterScriptRegistryTestTypes();
        TTestGadget::Shared();  // made once, lives for the process
        return true;
    }();
    (void)registered;

    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Host objects outlive the interpreter that uses them.
    TTestGadget gadget;
    gadget.SetName(QStringLiteral("main"));
    TTestShelf shelf;
    {
        scripttest::TestHost host;
        script::Interpreter& in = host.In;
        script::Limits limits;
        limits.InstructionBudget = 20000;
        limits.DeadlineMs = 200;
        limits.MaxCallDepth = 64;
        limits.MaxStringLength = 64 * 1024;
        limits.MaxArrayLength = 4096;
        in.SetLimits(limits);
        if (!script::AddRegisteredObject(in, QStringLiteral("Gadget"), &gadget) ||
            !script::AddRegisteredObject(in, QStringLiteral("Shelf"), &shelf))
            std::abort();
        in.AddConstant(QStringLiteral("KelvaneDangerRed"), rtl::Variant(-3407872));
        in.SetSource(source);
        if (in.Compile()) {
            in.Execute();
            for (const QString& routine : {QStringLiteral("Run"), QStringLiteral("Calculate")}) {
                if (in.HasRoutine(routine)) in.Call(routine, {rtl::Variant(2), rtl::Variant(QStringLiteral("x"))});
            }
        }
    }
    // Gadgets a script made through a registry constructor are gone with the
    // interpreter; the main one and the shared one remain.
    if (TTestGadget::Live != 2) std::abort();
    return 0;
}
