/*
 * Builds one table of script names with their values and registers it with an interpreter.
 * ScriptConstants fills the table on its first call, and later calls return a reference to the
 * same vector. AddScriptConstants walks that vector from front to back, so the order of the add
 * and AddSequence calls is the registration order. Values are integers or texts, and several names
 * share one number, so a value alone does not identify its constant.
 */
#include "engine/expression/ScriptConstants.h"

#include "platform/script/Interpreter.h"

#include <cstdint>

namespace {

// An ARGB colour as scripts see it: the 32 bits as a signed integer.
rtl::Variant Colour(uint32_t argb) { return rtl::Variant(static_cast<int>(static_cast<int32_t>(argb))); }

// Names that take the values first, first + 1, ... in order.
void AddSequence(std::vector<std::pair<QString, rtl::Variant>>& table, int first,
                 std::initializer_list<const char*> names) {
    // Numbering follows position: three names from 0 get 0, 1 and 2. A name inserted in the middle
    // shifts each later value of its group, so a new name belongs at the end.
    int value = first;
    for (const char* name : names) table.emplace_back(QString::fromLatin1(name), rtl::Variant(value++));
}

}  // namespace

const std::vector<std::pair<QString, rtl::Variant>>& ScriptConstants() {
    static const std::vector<std::pair<QString, rtl::Variant>> table = [] {
        std::vector<std::pair<QString, rtl::Variant>> t;
        auto add = [&t](const char* name, const rtl::Variant& value) { t.emplace_back(QString::fromLatin1(name), value); };
        // Full alpha sets the top bit, so the value is negative for scripts: 0xFF009900 becomes
        // -16738048.
        add("KelvaneBrandGreen", Colour(0xFF009900u));
        add("KelvaneLightGreen", Colour(0xFFD6EFD5u));
        add("KelvanePrimaryBlue", Colour(0xFF007FCFu));
        add("KelvaneLightBlue", Colour(0xFFBAE2FBu));
        add("KelvaneDarkGray", Colour(0xFF222222u));
        add("KelvaneMediumGray", Colour(0xFF777777u));
        add("KelvaneLightGray", Colour(0xFFCCCCCCu));
        add("KelvaneVeryLightGray", Colour(0xFFEEEEEEu));
        add("KelvaneDangerRed", Colour(0xFFCC0000u));
        add("KelvaneActiveYellow", Colour(0xFFFFF7CCu));
        add("CPDFAnnotationSignature", rtl::Variant(QStringLiteral("signature")));
        add("CPDFAnnotationCheckmark", rtl::Variant(QStringLiteral("checkmark")));
        add("CPDFAnnotationText", rtl::Variant(QStringLiteral("text")));
        add("CPDFAnnotationDate", rtl::Variant(QStringLiteral("date")));
        AddSequence(t, 0,
                    {"CRecommnededInstallationStateNotInstalled", "CRecommnededInstallationStateInstalled",
                     "CRecommnededInstallationStateInstalledFailed"});
        // Runs from hisUnchanged = 0 to hisRecovered = 13.
        AddSequence(t, 0,
                    {"hisUnchanged", "hisAssessed", "hisNotInstalled", "hisInstalled", "hisInstallFailed",
                     "hisNotInspected", "hisInspected", "hisInspectFailed", "hisNotInstalledCallback",
                     "hisInstalledCallback", "hisInstallCallbackFailed", "hisCreated", "hisDeleted", "hisRecovered"});
        // These are codes and not truth values: valFalse is 1, so a plain non-zero test would take
        // it for true.
        add("valTrue", rtl::Variant(2));
        add("valDefault", rtl::Variant(0));
        add("valFalse", rtl::Variant(1));
        add("valIgnore", rtl::Variant(-1));
        add("valDontChange", rtl::Variant(-1));
        add("valIsEmpty", rtl::Variant(-1));
        // Counts from 0 again, so valEquals equals valDefault and valLess equals valFalse; the
        // last, valAlways, is 10.
        AddSequence(t, 0,
                    {"valEquals", "valLess", "valGreater", "valNotEqual", "valLessOrEqual", "valGreaterOrEqual",
                     "valInRange", "valNotInRange", "valIsNullOrEmpty", "valIsNotNullOrEmpty", "valAlways"});
        return t;
    }();
    return table;
}

void AddScriptConstants(script::Interpreter& in) {
    for (const auto& [name, value] : ScriptConstants()) in.AddConstant(name, value);
}
