// The constants scripts may use, read by scripts as they are registered.

#include "engine/expression/ScriptConstants.h"

#include "platform/script/Interpreter.h"

#include <gtest/gtest.h>

namespace {

using rtl::Variant;

// Checks the script constants against a separately kept copy, once directly in C++ and once
// through the interpreter. ExpectedConstants holds the names and values in registration order, and
// the first test walks it beside ScriptConstants() position by position. The second registers the
// constants with AddScriptConstants, generates a script from the same expected names and compares
// what the script returns. Adding, moving or renumbering a constant therefore needs the same edit
// in this copy.
struct Expected {
    const char* Name;
    Variant Value;
};

// The constants table, transcribed: the colours as signed 32-bit values of their
// hexadecimal ARGB form.
const std::vector<Expected>& ExpectedConstants() {
    // Built on the first call and shared by both tests. A colour's value is its ARGB number minus
    // 2^32: FF009900 is 4278229248, and 4278229248 - 4294967296 = -16738048. Several names share a
    // value, such as valIgnore and valIsEmpty at -1, so a value alone does not identify an entry.
    static const std::vector<Expected> table = {
        {"KelvaneBrandGreen", Variant(-16738048)},     // FF009900
        {"KelvaneLightGreen", Variant(-2691115)},      // FFD6EFD5
        {"KelvanePrimaryBlue", Variant(-16744497)},    // FF007FCF
        {"KelvaneLightBlue", Variant(-4529413)},       // FFBAE2FB
        {"KelvaneDarkGray", Variant(-14540254)},       // FF222222
        {"KelvaneMediumGray", Variant(-8947849)},      // FF777777
        {"KelvaneLightGray", Variant(-3355444)},       // FFCCCCCC
        {"KelvaneVeryLightGray", Variant(-1118482)},   // FFEEEEEE
        {"KelvaneDangerRed", Variant(-3407872)},       // FFCC0000
        {"KelvaneActiveYellow", Variant(-2100)},       // FFFFF7CC
        {"CPDFAnnotationSignature", Variant(QStringLiteral("signature"))},
        {"CPDFAnnotationCheckmark", Variant(QStringLiteral("checkmark"))},
        {"CPDFAnnotationText", Variant(QStringLiteral("text"))},
        {"CPDFAnnotationDate", Variant(QStringLiteral("date"))},
        {"CRecommnededInstallationStateNotInstalled", Variant(0)},
        {"CRecommnededInstallationStateInstalled", Variant(1)},
        {"CRecommnededInstallationStateInstalledFailed", Variant(2)},
        {"hisUnchanged", Variant(0)},
        {"hisAssessed", Variant(1)},
        {"hisNotInstalled", Variant(2)},
        {"hisInstalled", Variant(3)},
        {"hisInstallFailed", Variant(4)},
        {"hisNotInspected", Variant(5)},
        {"hisInspected", Variant(6)},
        {"hisInspectFailed", Variant(7)},
        {"hisNotInstalledCallback", Variant(8)},
        {"hisInstalledCallback", Variant(9)},
        {"hisInstallCallbackFailed", Variant(10)},
        {"hisCreated", Variant(11)},
        {"hisDeleted", Variant(12)},
        {"hisRecovered", Variant(13)},
        {"valTrue", Variant(2)},
        {"valDefault", Variant(0)},
        {"valFalse", Variant(1)},
        {"valIgnore", Variant(-1)},
        {"valDontChange", Variant(-1)},
        {"valIsEmpty", Variant(-1)},
        {"valEquals", Variant(0)},
        {"valLess", Variant(1)},
        {"valGreater", Variant(2)},
        {"valNotEqual", Variant(3)},
        {"valLessOrEqual", Variant(4)},
        {"valGreaterOrEqual", Variant(5)},
        {"valInRange", Variant(6)},
        {"valNotInRange", Variant(7)},
        {"valIsNullOrEmpty", Variant(8)},
        {"valIsNotNullOrEmpty", Variant(9)},
        {"valAlways", Variant(10)},
    };
    return table;
}

TEST(ScriptConstants, RegisteredInTableOrderWithTheirValues) {
    const auto& actual = ScriptConstants();
    const auto& expected = ExpectedConstants();
    // Stops the test on a length mismatch, because the loop indexes both lists with the same i and
    // would run past the end of a shorter one.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Names are compared exactly, including case and spelling. A failure prints the position,
        // since after a shifted entry the names no longer line up.
        EXPECT_EQ(actual[i].first, QString::fromLatin1(expected[i].Name)) << "entry " << i;
        EXPECT_EQ(actual[i].second, expected[i].Value) << expected[i].Name;
    }
}

// Every constant reaches scripts under its name, in any case, with its value.
TEST(ScriptConstants, ScriptsReadThem) {
    script::Interpreter in;
    std::vector<script::ScriptError> errors;
    // Script errors are collected here so the test can assert that there were none and print the
    // first message.
    in.SetErrorHandler([&](const script::ScriptError& e) { errors.push_back(e); });
    // Registered ahead of the source, so the names are known by the time the script is compiled.
    AddScriptConstants(in);
    QString source = QStringLiteral("function Run;\nbegin\n  Result := [");
    const auto& expected = ExpectedConstants();
    for (size_t i = 0; i < expected.size(); ++i) {
        // The separator goes before each name except the first, giving "Result :=
        // [KelvaneBrandGreen, KelvaneLightGreen, ...".
        if (i) source += QStringLiteral(", ");
        source += QString::fromLatin1(expected[i].Name);
    }
    // Closes Run and adds two more functions: Red spells a constant in lower case, and Colours
    // turns two of them into text.
    source += QStringLiteral("];\nend;\nfunction Red;\nbegin\n  Result := kelvanedangerred;\nend;\n"
                             "function Colours;\nbegin\n  Result := IntToStr(KelvaneDangerRed) + ' ' + "
                             "IntToStr(KelvaneBrandGreen);\nend;\n");
    in.SetSource(source);
    const Variant all = in.Call(QStringLiteral("Run"));
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(errors.empty()) << errors.front().Message.toStdString();
    // The length is settled before indexing; the cast matches the int that ArrayLength is compared
    // with.
    ASSERT_EQ(all.ArrayLength(), static_cast<int>(expected.size()));
    // Run lists the names in table order, so element i of the array belongs to entry i.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(all[static_cast<int>(i)], expected[i].Value) << expected[i].Name;
    EXPECT_EQ(in.Call(QStringLiteral("Red")), Variant(-3407872));
    // IntToStr must keep the sign: the colours come out as negative decimals, not as unsigned or
    // hexadecimal numbers.
    EXPECT_EQ(in.Call(QStringLiteral("Colours")), Variant(QStringLiteral("-3407872 -16738048")));
}

}  // namespace
