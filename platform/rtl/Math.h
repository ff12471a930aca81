#pragma once
// Numeric comparisons.

namespace rtl {

// True when Target - Tolerance <= Value <= Target + Tolerance.
bool IsWithinTolerance(double Value, double Target, double Tolerance);

}  // namespace rtl
