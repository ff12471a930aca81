#pragma once
// The named constants that item and audit scripts may use: the brand colours
// (ARGB, held as signed 32-bit integers as scripts read them), the annotation
// types of PDF documents, the installation states of recommended items, the
// stage states of the item history ("his") and the operation and truth codes of
// the bulk rules ("val").

#include "platform/rtl/Variant.h"

#include <QString>
#include <utility>
#include <vector>

namespace script {
class Interpreter;
}

// Every constant with its value, in registration order.
const std::vector<std::pair<QString, rtl::Variant>>& ScriptConstants();

// Adds the constants to an interpreter, in registration order.
void AddScriptConstants(script::Interpreter& in);
