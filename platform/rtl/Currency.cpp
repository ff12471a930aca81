#include "platform/rtl/Currency.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/internal/FloatDigits.h"

#include <cmath>

namespace rtl {

Currency Currency::FromDouble(double value) {
    // 922337203685477.5807 is the largest currency value; anything from 1E15 on is out of range.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    const detail::DecimalDigits d = detail::RoundToDecimals(value, 4, 40);
    if (d.IsZero()) return Currency{0};
    // digits * 10^(Exponent - count) is the value, so scaled = digits * 10^(Exponent - count + 4).
    unsigned __int128 mag = 0;
    for (char c : d.Digits) mag = mag * 10 + static_cast<unsigned>(c - '0');
    for (int i = d.Exponent - static_cast<int>(d.Digits.size()) + 4; i > 0; --i) mag *= 10;
    const bool negative = value < 0;
    const unsigned __int128 limit = negative ? (unsigned __int128)INT64_MAX + 1 : (unsigned __int128)INT64_MAX;
    if (mag > limit) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (negative) return Currency{static_cast<int64_t>(-static_cast<__int128>(mag))};
    return Currency{static_cast<int64_t>(mag)};
}

}  // namespace rtl
