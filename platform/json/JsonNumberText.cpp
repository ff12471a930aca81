#include "platform/json/JsonNumberText.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace json {

namespace {

size_t IntegerText(int64_t value, char* out) {
    return size_t(std::to_chars(out, out + NumberTextCapacity, value).ptr - out);
}

// The run-time library's own text, for the few values its rounding decides by an
// exact tie test.
size_t LibraryText(double value, char* out) {
    const QString text = rtl::FloatToStrGeneral(value, 15, rtl::InvariantFormatSettings());
    const size_t length = std::min(size_t(text.size()), NumberTextCapacity);
    for (size_t i = 0; i < length; ++i)
        out[i] = char(text[qsizetype(i)].unicode());
    return length;
}

// Powers of ten that a long double holds exactly (5^27 fits its 64-bit mantissa).
constexpr long double kPowersOfTen[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                        1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                        1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// The fifteen digits of a value rounded half up (`whole` plus one when `up`), scaled by
// 10^k: the digits 1e14..1e15 and the exponent of 0.ddd x 10^exponent.
void SetRounded(uint64_t whole, bool up, int k, uint64_t& digits, int& exponent) {
    digits = whole + (up ? 1 : 0);
    exponent = 15 - k;
    if (digits == 1000000000000000ull) {
        digits = 100000000000000ull;
        ++exponent;
    }
}

// The exact way for the common case: a value below 2^53 with a fraction, scaled by up
// to 10^22 (|value| = m x 2^e2 with m below 2^53, so m x 10^k stays below 2^127): the
// scaled value's whole part and fraction in 128-bit integers, with no rounding at all.
// `biased` is the value's biased binary exponent; e10 its decimal exponent or one
// below. False when the value is outside that range.
bool RoundToFifteenDigitsExactly(uint64_t bits, int biased, int e10, uint64_t& digits, int& exponent) {
    static constexpr uint64_t kPowers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                           10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                           100000000000ull, 1000000000000ull, 10000000000000ull,
                                           100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                           100000000000000000ull, 1000000000000000000ull,
                                           10000000000000000000ull};
    if (biased == 0) return false;  // subnormal
    const uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int shift = 1075 - biased;  // magnitude = m / 2^shift
    if (shift <= 0 || shift > 120) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 14 - e10;
        if (k < 0 || k > 22) return false;
        unsigned __int128 scaled = (unsigned __int128)m * kPowers[k < 19 ? k : 19];
        if (k > 19) scaled *= kPowers[k - 19];
        const unsigned __int128 whole = scaled >> shift;
        if (whole >= 1000000000000000ull) {
            ++e10;
            continue;
        }
        if (whole < 100000000000000ull) return false;
        const unsigned __int128 fraction = scaled - (whole << shift);
        // Half up, as the run-time library rounds an exact tie.
        SetRounded(uint64_t(whole), fraction >= ((unsigned __int128)1 << (shift - 1)), k, digits, exponent);
        return true;
    }
    return false;
}

// |value| rounded to fifteen significant digits (SetRounded); false when the case
// needs the library's exact way. Outside the exact integer range the magnitude is
// scaled by one exact power of ten in 64-bit precision, so the scaled value is off by
// less than 6E-5 of its last digit: only a fraction that close to a half could round
// the other way.
bool RoundToFifteenDigits(double magnitude, uint64_t& digits, int& exponent) {
    // The binary exponent from the bits (subnormals from the library).
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const int biased = int(bits >> 52) & 0x7FF;
    const int e2 = biased != 0 ? biased - 1023 : std::ilogb(magnitude);
    int e10 = (e2 * 78913) >> 18;  // floor(log10), or one below
    if (RoundToFifteenDigitsExactly(bits, biased, e10, digits, exponent)) return true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 14 - e10;
        if (k < -27 || k > 27)
            return false;
        const long double scaled =
            k >= 0 ? (long double)magnitude * kPowersOfTen[k] : (long double)magnitude / kPowersOfTen[-k];
        if (scaled >= 1e15L) {
            ++e10;
            continue;
        }
        if (scaled < 1e14L)
            return false;
        // Positive and below 1E15: the conversion truncates to the floor.
        const auto whole = uint64_t(scaled);
        const long double fraction = scaled - (long double)whole;
        if (fraction > 0.4999L && fraction < 0.5001L)
            return false;
        SetRounded(whole, fraction > 0.5L, k, digits, exponent);
        return true;
    }
    return false;
}

}  // namespace

size_t GeneralNumberText(double value, char* out) {
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    const double magnitude = std::fabs(value);
    // A whole value of at most 15 digits is its digits.
    if (magnitude < 1e15 && magnitude == std::trunc(magnitude))
        return IntegerText(int64_t(value), out);

    char digits[17];
    int count = 0;
    int exponent = 0;  // value = 0.d1d2... x 10^exponent
    uint64_t rounded = 0;
    if (RoundToFifteenDigits(magnitude, rounded, exponent)) {
        std::to_chars(digits, digits + sizeof digits, rounded);
        count = 15;
    } else {
        // Sixteen correctly rounded digits ("d.ddddddddddddddde+xx"), rounded half up
        // to fifteen as the run-time library does; a sixteenth digit 5 may itself come
        // from rounding, and the library settles that case with an exact test.
        char wide[40];
        const char* end = std::to_chars(wide, wide + sizeof wide, magnitude, std::chars_format::scientific, 15).ptr;
        if (end - wide < 19 || wide[1] != '.' || wide[17] != 'e' || wide[16] == '5')
            return LibraryText(value, out);
        digits[0] = wide[0];
        std::memcpy(digits + 1, wide + 2, 14);
        std::from_chars(wide[18] == '+' ? wide + 19 : wide + 18, end, exponent);
        exponent += 1;
        count = 15;
        if (wide[16] > '5') {
            int i = 14;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0) {
                digits[0] = '1';
                ++exponent;
            } else {
                ++digits[i];
            }
        }
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;

    char* o = out;
    if (value < 0)
        *o++ = '-';
    if (exponent >= -3 && exponent <= 15) {
        if (exponent <= 0) {
            *o++ = '0';
            *o++ = '.';
            for (int k = 0; k < -exponent; ++k)
                *o++ = '0';
            std::memcpy(o, digits, size_t(count));
            o += count;
        } else if (count <= exponent) {
            std::memcpy(o, digits, size_t(count));
            o += count;
            for (int k = count; k < exponent; ++k)
                *o++ = '0';
        } else {
            std::memcpy(o, digits, size_t(exponent));
            o += exponent;
            *o++ = '.';
            std::memcpy(o, digits + exponent, size_t(count - exponent));
            o += count - exponent;
        }
    } else {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, size_t(count - 1));
            o += count - 1;
        }
        *o++ = 'E';
        o = std::to_chars(o, out + NumberTextCapacity, exponent - 1).ptr;
    }
    return size_t(o - out);
}

size_t NumberText(double value, char* out) {
    if (!std::isfinite(value))
        throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation"));
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && magnitude == std::trunc(magnitude))
        return IntegerText(int64_t(value), out);
    const size_t length = GeneralNumberText(value, out);
    for (size_t i = 0; i < length; ++i)
        if (out[i] == '.' || out[i] == 'E')
            return length;
    // No point and no exponent: below 1E15 in magnitude, so the truncation fits.
    return IntegerText(int64_t(std::trunc(value)), out);
}

}  // namespace json
