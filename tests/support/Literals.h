#pragma once
// Text literals in tests: L("Größe") is the QString of that UTF-8 text.

#include <QString>

namespace testsupport {

inline QString L(const char* text) { return QString::fromUtf8(text); }

}  // namespace testsupport
