#pragma once
// Fixed-point currency: a 64-bit integer scaled by 10,000, as the original stores it.

#include <compare>
#include <cstdint>

namespace rtl {

struct Currency {
    int64_t Scaled = 0;  // value * 10000

    static Currency FromScaled(int64_t scaled) { return Currency{scaled}; }
    // Rounds half away from zero to four decimals; raises EInvalidOp when out of range or not finite.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }

    friend bool operator==(const Currency&, const Currency&) = default;
    friend auto operator<=>(const Currency&, const Currency&) = default;
};

}  // namespace rtl
