/*
 * Tests a double against a closed band around a target.
 */
#include "platform/rtl/Math.h"

namespace rtl {

bool IsWithinTolerance(double Value, double Target, double Tolerance) {
    // A NaN in any argument gives false.
    return Target - Tolerance <= Value && Value <= Target + Tolerance;
}

}  // namespace rtl
