#pragma once
// What the JSON tests share: readable Qt values in failure messages, UTF-8 literals
// as texts, and the non-finite numbers of the NaN policy tests.

#include "tests/support/QtPrinters.h"

#include <QString>
#include <limits>

inline QString U8(const char* text) { return QString::fromUtf8(text); }

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double Inf = std::numeric_limits<double>::infinity();
