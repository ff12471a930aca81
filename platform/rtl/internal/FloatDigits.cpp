#include "platform/rtl/internal/FloatDigits.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace rtl::detail {

namespace {

void StripZeros(DecimalDigits& d) {
    size_t lead = 0;
    while (lead < d.Digits.size() && d.Digits[lead] == '0') ++lead;
    if (lead == d.Digits.size()) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    d.Digits.erase(0, lead);
    d.Exponent -= static_cast<int>(lead);
    size_t end = d.Digits.size();
    while (end > 0 && d.Digits[end - 1] == '0') --end;
    d.Digits.resize(end);
}

// Parses to_chars scientific output "d[.ddd]e[+-]xx" into digits and exponent,
// keeping every digit printed (no zeros stripped).
DecimalDigits ParseScientificRaw(const char* first, const char* last) {
    DecimalDigits d;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p)
        if (*p != '.') d.Digits.push_back(*p);
    int exp10 = 0;
    if (p != last) exp10 = std::atoi(std::string(p + 1, last).c_str());
    d.Exponent = exp10 + 1;
    return d;
}

DecimalDigits ParseScientific(const char* first, const char* last) {
    DecimalDigits d = ParseScientificRaw(first, last);
    StripZeros(d);
    return d;
}

// Parses to_chars fixed output "ddd[.ddd]".
DecimalDigits ParseFixed(const std::string& text) {
    DecimalDigits d;
    int intDigits = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        d.Digits.push_back(c);
        if (!afterPoint) ++intDigits;
    }
    d.Exponent = intDigits;
    StripZeros(d);
    return d;
}

DecimalDigits ToScientific(double a, int significant) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant - 1);
    return ParseScientific(buf, r.ptr);
}

std::string ToFixed(double a, int decimals) {
    std::string buf(static_cast<size_t>(340 + decimals), '\0');
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::fixed, decimals);
    buf.resize(static_cast<size_t>(r.ptr - buf.data()));
    return buf;
}

// True when a * 10^t is exactly an integer plus one half, i.e. rounding at t places
// after the point is an exact tie. With a = M * 2^E (M odd), 2 * a * 10^t =
// M * 5^t * 2^(t+E+1) must be an odd integer.
bool IsHalfAt(double a, int t) {
    int e = 0;
    const double f = std::frexp(a, &e);
    uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
    int exp2 = e - 53;
    if (m == 0) return false;
    while ((m & 1U) == 0) {
        m >>= 1;
        ++exp2;
    }
    if (t + exp2 + 1 != 0) return false;
    if (t >= 0) return true;
    const int k = -t;
    if (k > 22) return false;  // 5^23 exceeds any 53-bit mantissa
    uint64_t p = 1;
    for (int i = 0; i < k; ++i) p *= 5;
    return m % p == 0;
}

}  // namespace

void RoundDigits(DecimalDigits& d, int keep) {
    if (d.IsZero() || keep >= static_cast<int>(d.Digits.size())) return;
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') {
            d.Digits[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        } else {
            ++d.Digits[static_cast<size_t>(i)];
        }
    }
    StripZeros(d);
}

DecimalDigits RoundToSignificant(double value, int significant) {
    const double a = std::fabs(value);
    if (significant < 1) significant = 1;
    if (a == 0.0 || !std::isfinite(a)) return {};
    // One digit more than asked, correctly rounded. Rounding that string half up
    // gives the right answer unless its last digit is a 5, which may itself come
    // from rounding; then an exact tie test decides.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant);
    DecimalDigits wider = ParseScientificRaw(buf, r.ptr);
    if (wider.Digits.back() != '5' || IsHalfAt(a, significant - wider.Exponent)) {
        RoundDigits(wider, significant);
        StripZeros(wider);
        return wider;
    }
    // A 5 that is not an exact tie: the correctly rounded result is the nearest.
    return ToScientific(a, significant);
}

DecimalDigits RoundToDecimals(double value, int decimals, int maxSignificant) {
    const double a = std::fabs(value);
    if (decimals < 0) decimals = 0;
    if (a == 0.0 || !std::isfinite(a)) return {};
    // Leading digit position; a carry in this estimate only moves us to the
    // significant-digit path when it would give the same result.
    const DecimalDigits probe = ToScientific(a, maxSignificant);
    if (probe.Exponent + decimals >= maxSignificant) return RoundToSignificant(a, maxSignificant);
    if (IsHalfAt(a, decimals)) {
        DecimalDigits exact = ParseFixed(ToFixed(a, decimals + 1));
        RoundDigitsToDecimals(exact, decimals);
        return exact;
    }
    return ParseFixed(ToFixed(a, decimals));
}

DecimalDigits ShortestDigits(double value) {
    const double a = std::fabs(value);
    if (a == 0.0 || !std::isfinite(a)) return {};
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    return ParseScientific(buf, r.ptr);
}

DecimalDigits CurrencyDigits(Currency value) {
    DecimalDigits d;
    const int64_t s = value.Scaled;
    const uint64_t mag = s < 0 ? uint64_t(0) - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
    d.Digits = std::to_string(mag);
    d.Exponent = static_cast<int>(d.Digits.size()) - 4;
    StripZeros(d);
    d.Negative = s < 0;
    return d;
}

QString FormatGeneralDigits(const DecimalDigits& d, int precision, QChar decimalSeparator) {
    if (d.IsZero()) return QStringLiteral("0");
    const int n = static_cast<int>(d.Digits.size());
    const int e = d.Exponent;
    QString out;
    if (e >= -3 && e <= precision) {
        if (e <= 0) {
            out += QLatin1Char('0');
            out += decimalSeparator;
            out += QString(-e, QLatin1Char('0'));
            out += QLatin1String(d.Digits.data(), n);
        } else {
            if (n <= e) {
                out += QLatin1String(d.Digits.data(), n);
                out += QString(e - n, QLatin1Char('0'));
            } else {
                out += QLatin1String(d.Digits.data(), e);
                out += decimalSeparator;
                out += QLatin1String(d.Digits.data() + e, n - e);
            }
        }
    } else {
        out += QLatin1Char(d.Digits[0]);
        if (n > 1) {
            out += decimalSeparator;
            out += QLatin1String(d.Digits.data() + 1, n - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(e - 1);
    }
    return out;
}

}  // namespace rtl::detail
