#pragma once
// Internal to the run-time helpers: decimal digits of binary floating-point and
// currency values, rounded half away from zero on the exact decimal expansion
// (the rounding every text form of the original uses). Not part of the API.

#include "platform/rtl/Currency.h"

#include <QChar>
#include <QString>
#include <string>

namespace rtl::detail {

// value = 0.d1d2...dn x 10^Exponent; no leading or trailing zero digits; no digits for zero.
struct DecimalDigits {
    bool Negative = false;
    std::string Digits;
    int Exponent = 0;
    bool IsZero() const { return Digits.empty(); }
};

// |value| (finite) to `significant` digits (>= 1).
DecimalDigits RoundToSignificant(double value, int significant);
// |value| (finite) to `decimals` (>= 0) places after the point, but to no more than
// `maxSignificant` significant digits.
DecimalDigits RoundToDecimals(double value, int decimals, int maxSignificant);
// Shortest digits that read back as the same double.
DecimalDigits ShortestDigits(double value);
// Exact digits of a currency value (four decimals at most).
DecimalDigits CurrencyDigits(Currency value);
// Keeps `keep` significant digits of `d`, rounding half away from zero (keep <= 0 allowed).
void RoundDigits(DecimalDigits& d, int keep);
// Same, at `decimals` places after the point.
inline void RoundDigitsToDecimals(DecimalDigits& d, int decimals) { RoundDigits(d, d.Exponent + decimals); }

// The general form: fixed notation when -3 <= exponent <= precision, else d.dddE[-]x.
// No sign is written; the caller adds it.
QString FormatGeneralDigits(const DecimalDigits& d, int precision, QChar decimalSeparator);

}  // namespace rtl::detail
