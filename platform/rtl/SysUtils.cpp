/*
 * Turns numbers into text and text into numbers, and expands printf-like formats over a list of
 * Variants. Output goes through DecimalDigits first: a value is rounded to a digit string plus a
 * decimal exponent, and helpers then lay those digits out as fixed, exponent or general text.
 * FormatFloat splits its pattern into sections, scans the chosen one, renders the digits and
 * merges them with the literals. Format runs a one-shot Formatter that walks the format and takes
 * arguments in order. Parsing rests on ParseInteger and TryStrToFloat; the throwing and defaulting
 * forms wrap them and differ just in how they report failure.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/internal/FloatDigits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace rtl {

using detail::DecimalDigits;

namespace {

QString SpecialFloatText(double value) {
    // NaN has to be tested first: it compares false with everything, so the sign test below would
    // report it as INF.
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// A floating-point operand of the text forms: a double, or a currency value whose
// decimal digits are exact.
struct FloatOperand {
    // Chooses which of the two fields below holds the value; the other keeps its default.
    bool IsCurrency = false;
    double Double = 0.0;
    Currency Curr{};

    // Currency counts as finite, so a caller that finds a non-finite operand can read Double
    // without checking the kind.
    bool IsFinite() const { return IsCurrency || std::isfinite(Double); }
    // Negative zero has its sign bit set, hence the extra comparison that keeps it from counting
    // as negative.
    bool IsNegative() const { return IsCurrency ? Curr.Scaled < 0 : std::signbit(Double) && Double != 0.0; }
};

// Rounds to a count of significant digits, whatever the size of the value. Both kinds of operand
// end up in the same digit form, so the layout code need not know which it was given.
DecimalDigits Significant(const FloatOperand& v, int significant) {
    DecimalDigits d;
    if (v.IsCurrency) {
        d = detail::CurrencyDigits(v.Curr);
        detail::RoundDigits(d, significant);
    } else {
        d = detail::RoundToSignificant(v.Double, significant);
    }
    // The sign is set after rounding, so a value whose digits all round away carries no minus.
    d.Negative = v.IsNegative() && !d.IsZero();
    return d;
}

// Fixed rounding is capped at 15 significant digits for doubles (the digits a
// double carries); currency digits are exact.
DecimalDigits Decimals(const FloatOperand& v, int decimals) {
    DecimalDigits d;
    if (v.IsCurrency) {
        d = detail::CurrencyDigits(v.Curr);
        detail::RoundDigitsToDecimals(d, decimals);
    } else {
        d = detail::RoundToDecimals(v.Double, decimals, 15);
    }
    // With two decimals, -0.001 rounds to zero digits and prints as 0.00, not -0.00.
    d.Negative = v.IsNegative() && !d.IsZero();
    return d;
}

// Expects bare digits without a sign, since a sign would be counted as a digit. In 1234567 a
// separator follows the digits that have 6 and 3 digits after them, giving 1,234,567.
QString GroupThousands(const QString& digits, QChar separator) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        const int rest = n - 1 - i;
        if (rest > 0 && rest % 3 == 0) out += separator;
    }
    return out;
}

// Integer and fraction digit strings of `d` with exactly `decimals` fraction digits.
void SplitFixed(const DecimalDigits& d, int decimals, QString& intPart, QString& fracPart) {
    // The decimal point stands after the first Exponent digits: digits 125 with Exponent 2 mean
    // 12.5, and digits 5 with Exponent -1 mean 0.05.
    const int n = static_cast<int>(d.Digits.size());
    intPart.clear();
    fracPart.clear();
    // For zero or a value below one the integer part stays empty rather than "0". FixedText
    // supplies the zero itself, while FormatFloat leaves that to the pattern.
    if (!d.IsZero() && d.Exponent > 0) {
        for (int i = 0; i < d.Exponent; ++i) intPart += QLatin1Char(i < n ? d.Digits[static_cast<size_t>(i)] : '0');
    }
    for (int k = 0; k < decimals; ++k) {
        // The index is negative for zeros between the point and the first digit, and past the end
        // for trailing ones. For 0.05 with two decimals the indexes are -1 and 0, which gives 05.
        const int idx = d.Exponent + k;
        fracPart += QLatin1Char(!d.IsZero() && idx >= 0 && idx < n ? d.Digits[static_cast<size_t>(idx)] : '0');
    }
}

// Lays out the magnitude alone; the caller puts the sign in front, so a currency mark can go
// between the sign and the digits.
QString FixedText(const DecimalDigits& d, int decimals, bool thousands, const TFormatSettings& fs) {
    QString intPart, fracPart;
    SplitFixed(d, decimals, intPart, fracPart);
    if (intPart.isEmpty()) intPart = QStringLiteral("0");
    QString out = thousands ? GroupThousands(intPart, fs.ThousandSeparator) : intPart;
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        out += fracPart;
    }
    return out;
}

// Here precision counts all mantissa digits, including the one before the point. Digits 125 with
// Exponent 2 and precision 4 give 1.250E+001.
QString ExponentText(const DecimalDigits& d, int precision, const TFormatSettings& fs) {
    QString out;
    const std::string& g = d.Digits;
    out += QLatin1Char(g.empty() ? '0' : g[0]);
    if (precision > 1) {
        out += fs.DecimalSeparator;
        for (int i = 1; i < precision; ++i) out += QLatin1Char(i < static_cast<int>(g.size()) ? g[static_cast<size_t>(i)] : '0');
    }
    // The stored exponent puts the point before the first digit, the text puts it after that
    // digit, so the printed exponent is one less.
    const int exponent = d.IsZero() ? 0 : d.Exponent - 1;
    out += QLatin1Char('E');
    out += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QString::number(std::abs(exponent)).rightJustified(3, QLatin1Char('0'));
    return out;
}

// Doubles go to FloatToStrGeneral, which adds its own sign. Currency takes its digits from the
// currency value itself, so it is not passed through a double on the way.
QString GeneralText(const FloatOperand& v, int precision, const TFormatSettings& fs) {
    if (!v.IsCurrency) return FloatToStrGeneral(v.Double, precision, fs);
    DecimalDigits d = detail::CurrencyDigits(v.Curr);
    detail::RoundDigits(d, precision);
    QString out = detail::FormatGeneralDigits(d, precision, fs.DecimalSeparator);
    // The zero test follows the rounding, so the minus is dropped when no digits are left.
    if (v.Curr.Scaled < 0 && !d.IsZero()) out.prepend(QLatin1Char('-'));
    return out;
}

// ---- integer parsing -----------------------------------------------------------

int HexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    // The -1 ends the digit loop in ParseInteger with a failure, as it does for a non-decimal
    // character.
    return -1;
}

// Leading blanks, sign, decimal digits or "$"/"0x" hexadecimal, nothing after.
// Decimal values must fit the signed range; hexadecimal ones the unsigned range of
// `bits` and are taken as two's complement ("$FFFFFFFF" is -1), as the original does.
bool ParseInteger(const QString& text, int bits, int64_t& out) {
    // `bits` is expected to be 32 or 64. On failure `out` is left untouched.
    const int n = text.size();
    int i = 0;
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && text[i] == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // At least one digit must follow the sign and prefix, so an empty text, "-", "$" and "0x" are
    // all refused.
    if (i >= n) return false;
    // Shifting a 64-bit value by 64 is undefined in C++, so the full width takes its maximum from
    // numeric_limits.
    const uint64_t unsignedMax = bits == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << bits) - 1;
    // A negative decimal may be one larger in magnitude than a positive one: at 32 bits the limits
    // are 2147483648 and 2147483647.
    const uint64_t limit = hex ? unsignedMax : (negative ? (uint64_t(1) << (bits - 1)) : (uint64_t(1) << (bits - 1)) - 1);
    const unsigned base = hex ? 16 : 10;
    uint64_t mag = 0;
    for (; i < n; ++i) {
        const int digit = hex ? HexValue(text[i]) : (text[i].unicode() >= '0' && text[i].unicode() <= '9' ? text[i].unicode() - '0' : -1);
        if (digit < 0) return false;
        // Tests before multiplying, so mag cannot wrap. With limit 2147483647 and mag 214748364, a
        // next digit 7 gives a bound of 214748364 and passes, while 8 gives 214748363 and fails.
        if (mag > (limit - static_cast<uint64_t>(digit)) / base) return false;
        mag = mag * base + static_cast<uint64_t>(digit);
    }
    if (hex) {
        // Reinterpret as a signed value of the width, then apply the sign.
        int64_t v = bits == 64 ? static_cast<int64_t>(mag) : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(mag)));
        // Negating in unsigned arithmetic avoids signed overflow when v is the smallest 64-bit
        // value.
        if (negative) v = static_cast<int64_t>(uint64_t(0) - static_cast<uint64_t>(v));
        // Brings the negated value back to 32 bits: "-$80000000" becomes 2147483648 after the
        // negation and wraps to -2147483648 here.
        if (bits == 32) v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        out = v;
        return true;
    }
    // The magnitude can be 2^63 for the lowest 64-bit value, which has no positive signed form, so
    // the negation is done unsigned.
    out = negative ? static_cast<int64_t>(uint64_t(0) - mag) : static_cast<int64_t>(mag);
    return true;
}

}  // namespace

// ---- floating-point text ---------------------------------------------------------

QString FloatToStrGeneral(double value, int precision, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return SpecialFloatText(value);
    // Also catches negative zero, which compares equal to 0.0 and so prints without a sign.
    if (value == 0.0) return QStringLiteral("0");
    if (precision < 1) precision = 1;
    // From 17 digits on a double has no more to show: its shortest exact form is used
    // instead of digits of the binary noise.
    DecimalDigits d = precision >= 17 ? detail::ShortestDigits(value) : detail::RoundToSignificant(value, precision);
    QString out = detail::FormatGeneralDigits(d, precision, fs.DecimalSeparator);
    if (value < 0) out.prepend(QLatin1Char('-'));
    return out;
}

// Asks for 15 significant digits, so 0.1 + 0.2 prints as 0.3 although the stored double differs
// slightly.
QString FloatToStr(double value, const TFormatSettings& fs) { return FloatToStrGeneral(value, 15, fs); }

QString CurrToStr(Currency value, const TFormatSettings& fs) {
    FloatOperand v;
    v.IsCurrency = true;
    v.Curr = value;
    // Currency is not bound by the digits of a double, so up to 19 significant digits are asked
    // for instead of the 15 FloatToStr uses.
    return GeneralText(v, 19, fs);
}

// ---- FormatFloat -------------------------------------------------------------------

namespace {

// Splits a FormatFloat pattern into its ";" sections (quotes protect ";").
QStringList SplitSections(const QString& pattern) {
    // Quotes stay in the section text because ScanSection, RenderNumber and ApplySection each have
    // to recognise literals again. There is at least one section, even for an empty pattern.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            // A quote is closed by the same character that opened it, so an apostrophe inside
            // double quotes is plain text.
            if (c == quote) quote = QChar();
            current += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// What a section asks for, gathered before any digit is placed. The digits have to be rounded to
// the total number of placeholders, which is not known until the section has been read through.
struct SectionLayout {
    int IntPlaceholders = 0;
    int MinIntDigits = 0;
    int DecPlaceholders = 0;
    int MinDecDigits = 0;
    bool Thousands = false;
    bool Scientific = false;
};

// An E without a following sign is an ordinary literal. The caller must pass an index inside the
// string.
bool IsExponentAt(const QString& s, int i) {
    return (s[i] == QLatin1Char('E') || s[i] == QLatin1Char('e')) && i + 1 < s.size() &&
           (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'));
}

SectionLayout ScanSection(const QString& s) {
    SectionLayout l;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = s.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the section literal, and setting i to the size
            // ends the loop.
            i = end < 0 ? s.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++l.DecPlaceholders;
                // The last 0 after the point sets the minimum, even past a #: "0.0#0#" has four
                // decimal places and shows at least three.
                if (c == QLatin1Char('0')) l.MinDecDigits = l.DecPlaceholders;
            } else {
                if (c == QLatin1Char('0') && firstIntZero < 0) firstIntZero = l.IntPlaceholders;
                ++l.IntPlaceholders;
            }
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            l.Thousands = true;
        } else if (IsExponentAt(s, i)) {
            l.Scientific = true;
            break;  // the rest are exponent digits and literals
        }
    }
    // Placeholders from the first 0 onward must show a digit: "#,##0" needs one integer digit,
    // "0##" needs three.
    l.MinIntDigits = firstIntZero < 0 ? 0 : l.IntPlaceholders - firstIntZero;
    return l;
}

struct RenderedNumber {
    QString IntDigits;   // integer digits to show (may be empty)
    QString FracDigits;  // fraction digits to show (trailing zeros beyond the minimum dropped)
    QString Exponent;    // exponent text for scientific sections
    bool IsZero = true;
};

// Expects a magnitude, since the sign is FormatFloat's business, and the same section text that
// `l` was scanned from.
RenderedNumber RenderNumber(double a, const SectionLayout& l, const QString& section) {
    RenderedNumber r;
    if (!l.Scientific) {
        const DecimalDigits d = detail::RoundToDecimals(a, l.DecPlaceholders, 15);
        r.IsZero = d.IsZero();
        QString intPart, frac;
        SplitFixed(d, l.DecPlaceholders, intPart, frac);
        r.IntDigits = intPart;
        // Without a 0 in the integer part nothing is added, so 0.5 under "#.##" has no integer
        // digits and prints as .5, while "0.00" gives 0.50.
        if (r.IntDigits.size() < l.MinIntDigits) r.IntDigits = r.IntDigits.rightJustified(l.MinIntDigits, QLatin1Char('0'));
        while (frac.size() > l.MinDecDigits && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
        r.FracDigits = frac;
        return r;
    }
    // Each placeholder on either side of the point stands for one significant digit, kept between
    // 1 and the 15 used for doubles. 12345 under "0.00E+00" is rounded to the three digits 123.
    const int significant = std::clamp(l.IntPlaceholders + l.DecPlaceholders, 1, 15);
    const DecimalDigits d = detail::RoundToSignificant(a, significant);
    r.IsZero = d.IsZero();
    const int n = static_cast<int>(d.Digits.size());
    auto digitAt = [&](int i) { return QLatin1Char(i < n ? d.Digits[static_cast<size_t>(i)] : '0'); };
    if (!r.IsZero)
        for (int i = 0; i < l.IntPlaceholders; ++i) r.IntDigits += digitAt(i);
    if (r.IntDigits.size() < l.MinIntDigits) r.IntDigits = r.IntDigits.rightJustified(l.MinIntDigits, QLatin1Char('0'));
    QString frac;
    for (int i = 0; i < l.DecPlaceholders; ++i) frac += r.IsZero ? QLatin1Char('0') : digitAt(l.IntPlaceholders + i);
    while (frac.size() > l.MinDecDigits && frac.endsWith(QLatin1Char('0'))) frac.chop(1);
    r.FracDigits = frac;
    // Exponent: sign mode and minimum digits from the section's "E+00" part.
    const int exponent = r.IsZero ? 0 : d.Exponent - l.IntPlaceholders;
    // The search below skips quotes just as ScanSection does, so a section marked Scientific has
    // its exponent found again and the read of the sign after it stays in bounds.
    int at = 0;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = section.indexOf(c, i + 1);
            i = end < 0 ? section.size() : end;
        } else if (IsExponentAt(section, i)) {
            at = i;
            break;
        }
    }
    const bool alwaysSign = section[at + 1] == QLatin1Char('+');
    int minDigits = 0;
    // At most four zeros count toward the minimum width; ApplySection still skips the whole run of
    // zeros in the pattern.
    for (int i = at + 2; i < section.size() && section[i] == QLatin1Char('0') && minDigits < 4; ++i) ++minDigits;
    // Copies the letter from the pattern, so a lower-case e stays lower-case. A negative exponent
    // gets its sign with either form, a positive one just with "E+".
    r.Exponent = section[at];
    if (exponent < 0)
        r.Exponent += QLatin1Char('-');
    else if (alwaysSign)
        r.Exponent += QLatin1Char('+');
    r.Exponent += QString::number(std::abs(exponent)).rightJustified(minDigits, QLatin1Char('0'));
    return r;
}

// Walks the section once more, copying literals and replacing placeholders with the rendered
// digits. The layout and the digits must come from this same section, or the placeholder positions
// would not match.
QString ApplySection(const QString& s, const SectionLayout& l, const RenderedNumber& r, const TFormatSettings& fs) {
    QString out;
    const int intLen = r.IntDigits.size();
    int intIndex = 0;  // placeholder index in the integer part
    int decIndex = 0;
    bool afterPoint = false;
    bool exponentDone = false;
    auto emitIntDigit = [&](int pos) {
        out += r.IntDigits[pos];
        // Grouping goes by the digit's distance from the end of the integer part. Where the comma
        // stands in the pattern does not matter, just that there is one.
        const int rest = intLen - 1 - pos;
        if (l.Thousands && rest > 0 && rest % 3 == 0) out += fs.ThousandSeparator;
    };
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = s.indexOf(c, i + 1);
            // The text between the quotes is copied without them, and digits or points inside it
            // are not treated as placeholders.
            out += s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1);
            i = end < 0 ? s.size() : end;
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && exponentDone) {
            // placeholders after the exponent have no digits left to show
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && !afterPoint) {
            // Digits fill the placeholders from the right; the first one takes any surplus.
            const int pos = intLen - l.IntPlaceholders + intIndex;
            // For digits 12345 under "00-00" the first position is 5 - 4 + 0 = 1, so the first
            // placeholder writes 12, the next 3, then come the dash and 45: 123-45. With fewer
            // digits than placeholders the position is negative and nothing is written.
            if (intIndex == 0) {
                for (int p = 0; p <= pos && p < intLen; ++p) emitIntDigit(p);
            } else if (pos >= 0 && pos < intLen) {
                emitIntDigit(pos);
            }
            ++intIndex;
        } else if (c == QLatin1Char('.')) {
            if (!afterPoint) {
                // A pattern such as ".00" has no place for integer digits, so they are written
                // just before the point: 12.5 gives 12.50.
                if (l.IntPlaceholders == 0)
                    for (int p = 0; p < intLen; ++p) emitIntDigit(p);
                // The separator depends on there being digits after it, so 12 under "#.##" prints
                // as 12 with no trailing point.
                if (!r.FracDigits.isEmpty()) out += fs.DecimalSeparator;
                afterPoint = true;
            }
        } else if ((c == QLatin1Char('0') || c == QLatin1Char('#')) && afterPoint) {
            if (decIndex < r.FracDigits.size()) out += r.FracDigits[decIndex];
            ++decIndex;
        } else if (c == QLatin1Char(',')) {
            // thousands separators come from the grouping
        } else if (l.Scientific && !exponentDone && IsExponentAt(s, i)) {
            exponentDone = true;
            out += r.Exponent;
            // Steps over the letter, the sign and the zeros, which r.Exponent already stands for.
            // The step back afterwards makes up for the loop's own increment.
            i += 2;
            while (i < s.size() && s[i] == QLatin1Char('0')) ++i;
            --i;
        } else {
            out += c;
        }
    }
    // With neither a placeholder nor a point, the integer digits follow the literals. Zero has no
    // digits here, so a zero section made of plain text prints as just that text.
    if (l.IntPlaceholders == 0 && !afterPoint)
        for (int p = 0; p < intLen; ++p) emitIntDigit(p);
    return out;
}

}  // namespace

QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs) {
    // Infinity and NaN have no digits to place, so they get the general form whatever the pattern
    // says.
    if (pattern.isEmpty() || !std::isfinite(value)) return FloatToStrGeneral(value, 15, fs);
    const QStringList sections = SplitSections(pattern);
    auto sectionAt = [&](int index) -> int {
        // A missing or empty section falls back to the first, so "0.00;;-" formats negative values
        // with "0.00" and zero with "-".
        return index < sections.size() && !sections[index].isEmpty() ? index : 0;
    };
    const int wanted = value > 0 ? 0 : (value < 0 ? 1 : 2);
    int index = sectionAt(wanted);
    const double a = std::fabs(value);
    SectionLayout layout = ScanSection(sections[index]);
    RenderedNumber rendered = RenderNumber(a, layout, sections[index]);
    // A negative section of its own is expected to show the sign itself: -1.5 gives (1.50) under
    // "0.00;(0.00)" but -1.50 under "0.00" alone.
    bool minus = value < 0 && index == 0;
    // Whether the value rounds to zero is known only after rendering with its own section: -0.001
    // under "0.00;(0.00)" ends up as 0.00. A true zero already uses the right section and skips
    // this.
    if (rendered.IsZero && wanted != 2) {
        // Rounded to zero: the zero section (or the first) and no sign.
        index = sectionAt(2);
        layout = ScanSection(sections[index]);
        rendered = RenderNumber(0.0, layout, sections[index]);
        minus = false;
    }
    QString out = ApplySection(sections[index], layout, rendered, fs);
    if (minus) out.prepend(QLatin1Char('-'));
    return out;
}

// ---- parsing -----------------------------------------------------------------------

bool TryStrToFloat(const QString& text, double& out, const TFormatSettings& fs) {
    int i = 0;
    int n = text.size();
    while (i < n && text[i] == QLatin1Char(' ')) ++i;
    while (n > i && text[n - 1] == QLatin1Char(' ')) --n;
    // The number is rebuilt in the form std::from_chars reads: a point as decimal separator
    // whatever the settings say, and no leading plus, which from_chars refuses.
    std::string buf;
    buf.reserve(static_cast<size_t>(n - i) + 1);
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        if (negative) buf += '-';
        ++i;
    }
    auto isDigit = [&](int k) { return k < n && text[k].unicode() >= '0' && text[k].unicode() <= '9'; };
    int mantissaDigits = 0;
    int magnitude = 0;  // decimal position of the first non-zero digit, for range decisions
    bool seenNonZero = false;
    int intDigitsAfterNonZero = 0;
    int leadingFracZeros = 0;
    while (isDigit(i)) {
        const char c = static_cast<char>(text[i].unicode());
        if (c != '0') seenNonZero = true;
        // Counts integer digits from the first non-zero one, so leading zeros do not make a number
        // look larger: 00123 counts as three.
        if (seenNonZero) ++intDigitsAfterNonZero;
        buf += c;
        ++mantissaDigits;
        ++i;
    }
    if (i < n && text[i] == fs.DecimalSeparator) {
        buf += '.';
        ++i;
        while (isDigit(i)) {
            const char c = static_cast<char>(text[i].unicode());
            if (!seenNonZero) {
                if (c == '0')
                    ++leadingFracZeros;
                else
                    seenNonZero = true;
            }
            buf += c;
            ++mantissaDigits;
            ++i;
        }
    }
    // One digit on either side of the separator is enough, so "5." and ".5" pass while "." and "-"
    // fail.
    if (mantissaDigits == 0) return false;
    long exponent = 0;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        buf += 'e';
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
            expNegative = text[i] == QLatin1Char('-');
            if (expNegative) buf += '-';
            ++i;
        }
        if (!isDigit(i)) return false;
        while (isDigit(i)) {
            buf += static_cast<char>(text[i].unicode());
            // Stops growing after six digits, so a very long exponent cannot overflow. The full
            // text still goes to from_chars; this copy serves the range decision below.
            if (exponent < 100000) exponent = exponent * 10 + (text[i].unicode() - '0');
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != n) return false;
    double v = 0.0;
    const auto r = std::from_chars(buf.data(), buf.data() + buf.size(), v);
    if (r.ptr != buf.data() + buf.size()) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports both too large and too small as out of range and leaves v unset, so
        // the direction is worked out here. "1e400" gives 400 + 1 = 401, an overflow; "0.001e-400"
        // gives -400 - 2 = -402, an underflow.
        magnitude = static_cast<int>(exponent) + (intDigitsAfterNonZero > 0 ? intDigitsAfterNonZero : -leadingFracZeros);
        if (seenNonZero && magnitude > 0) return false;  // overflow
        v = negative ? -0.0 : 0.0;                        // underflow gives zero
    } else if (r.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& fs) {
    double v = 0.0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

// A number too large for a double yields the default too, while one too small counts as parsed and
// yields zero.
double StrToFloatDef(const QString& text, double def, const TFormatSettings& fs) {
    double v = 0.0;
    return TryStrToFloat(text, v, fs) ? v : def;
}

bool TryStrToInt(const QString& text, int32_t& out) {
    int64_t v = 0;
    if (!ParseInteger(text, 32, v)) return false;
    // ParseInteger has already held the value to 32 bits, so the cast loses nothing.
    out = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const QString& text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int32_t StrToIntDef(const QString& text, int32_t def) {
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : def;
}

bool TryStrToInt64(const QString& text, int64_t& out) { return ParseInteger(text, 64, out); }

int64_t StrToInt64(const QString& text) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int64_t StrToInt64Def(const QString& text, int64_t def) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

QString IntToStr(int64_t value) { return QString::number(value); }

// `digits` is a minimum width, so longer values are not cut. The value is taken as 64-bit two's
// complement: -1 gives sixteen F's, even if the caller started from a 32-bit integer.
QString IntToHex(int64_t value, int digits) {
    QString hex = QString::number(static_cast<uint64_t>(value), 16).toUpper();
    // A negative width becomes zero and a huge one is held to 256, which bounds the padding.
    digits = std::clamp(digits, 0, 256);
    if (hex.size() < digits) hex = hex.rightJustified(digits, QLatin1Char('0'));
    return hex;
}

bool TryStrToBool(const QString& text, bool& out) {
    double number = 0.0;
    // Numbers are tried first, so "0" is false and any other parsed number is true. Blanks around
    // a number are accepted, but the words below must match without them.
    if (TryStrToFloat(text, number)) {
        out = number != 0.0;
        return true;
    }
    if (SameText(text, QStringLiteral("True"))) {
        out = true;
        return true;
    }
    if (SameText(text, QStringLiteral("False"))) {
        out = false;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text) {
    bool v = false;
    if (!TryStrToBool(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return v;
}

bool StrToBoolDef(const QString& text, bool def) {
    bool v = false;
    return TryStrToBool(text, v) ? v : def;
}

// Both forms can be read back by TryStrToBool: "-1" is a non-zero number and the words match
// directly.
QString BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// ---- Format ---------------------------------------------------------------------------

namespace {

// Width and precision beyond this are taken as a malformed format rather than padding
// a text to gigabytes.
constexpr int kMaxFormatWidth = 1 << 20;

// Holds references to the format, arguments and settings, which must outlive it. Output and
// argument position are not reset, so one object serves one Run.
class Formatter {
public:
    Formatter(const QString& format, const QVector<Variant>& args, const TFormatSettings& fs)
        : m_format(format), m_args(args), m_fs(fs) {}

    QString Run() {
        const int n = m_format.size();
        int i = 0;
        while (i < n) {
            const QChar c = m_format[i];
            if (c != QLatin1Char('%')) {
                m_out += c;
                ++i;
                continue;
            }
            ++i;
            // A lone % at the end of the format is an error, not a literal.
            if (i >= n) Fail();
            if (m_format[i] == QLatin1Char('%')) {
                m_out += QLatin1Char('%');
                ++i;
                continue;
            }
            i = Specifier(i);
        }
        return m_out;
    }

private:
    // Being noreturn lets the value-returning methods end a branch with Fail and need no dummy
    // result.
    [[noreturn]] void Fail() const {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(m_format));
    }

    const Variant& NextArg() {
        if (m_next < 0 || m_next >= m_args.size()) Fail();
        // Moves on after each use, including for a "*" width or precision. An explicit index moves
        // the position too, so in "%1:s %s" the second item takes argument 2.
        return m_args[m_next++];
    }

    static bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

    bool AtNumber(int i) const {
        return i < m_format.size() && (m_format[i] == QLatin1Char('*') || IsAsciiDigit(m_format[i]));
    }

    // Digits, or "*" taking an integer argument. Call only when AtNumber(i).
    int Number(int& i) {
        const int n = m_format.size();
        if (m_format[i] == QLatin1Char('*')) {
            ++i;
            const Variant& v = NextArg();
            if (v.kind() != Variant::Kind::Int32 && v.kind() != Variant::Kind::Int64) Fail();
            const int64_t value = v.AsInt64();
            // The bounds are checked on the 64-bit value, before the cast to int could cut it.
            if (value > kMaxFormatWidth || value < -kMaxFormatWidth) Fail();
            return static_cast<int>(value);
        }
        int64_t value = 0;
        while (i < n && IsAsciiDigit(m_format[i])) {
            value = value * 10 + (m_format[i].unicode() - '0');
            // Checked after every digit, so a long run of digits fails early and cannot overflow.
            if (value > kMaxFormatWidth) Fail();
            ++i;
        }
        return static_cast<int>(value);
    }

    // "%" [index ":"] ["-"] [width] ["." precision] type; `i` is just after the "%".
    int Specifier(int i) {
        const int n = m_format.size();
        bool left = false;
        bool haveWidth = false;
        int width = 0;
        int precision = -1;
        if (AtNumber(i)) {
            // A leading number may be an index or a width, and just the colon after it tells:
            // "%2:5d" is argument 2 in width 5, "%5d" is width 5.
            const int first = Number(i);
            if (i < n && m_format[i] == QLatin1Char(':')) {
                if (first < 0) Fail();
                m_next = first;
                ++i;
            } else {
                width = first;
                haveWidth = true;
            }
        }
        if (!haveWidth) {
            if (i < n && m_format[i] == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            if (AtNumber(i)) width = Number(i);
        }
        if (width < 0) {  // a negative "*" width justifies to the left
            left = true;
            width = -width;
        }
        if (i < n && m_format[i] == QLatin1Char('.')) {
            ++i;
            // A point with no number means precision 0, which differs from no point at all: "%.f"
            // shows no decimals, "%f" shows two.
            precision = AtNumber(i) ? Number(i) : 0;
            if (precision < 0) precision = -1;  // a negative "*" precision counts as none
        }
        if (i >= n) Fail();
        const char16_t type = m_format[i].toLower().unicode();
        ++i;
        // The value is taken after any "*" width and precision, so "%*.*f" reads its arguments as
        // width, precision, value.
        QString item = Item(type, precision);
        // Width pads with blanks and does not shorten an item that is already longer.
        if (width > item.size())
            item = left ? item.leftJustified(width, QLatin1Char(' ')) : item.rightJustified(width, QLatin1Char(' '));
        m_out += item;
        return i;
    }

    // Integers are refused, so "%f" with an Int32 argument raises the format error instead of
    // converting it.
    FloatOperand FloatArg() {
        const Variant& v = NextArg();
        FloatOperand f;
        switch (v.kind()) {
        case Variant::Kind::Double:
        case Variant::Kind::Date:
            f.Double = v.AsDouble();
            break;
        case Variant::Kind::Currency:
            f.IsCurrency = true;
            f.Curr = v.AsCurrency();
            break;
        default:
            Fail();
        }
        return f;
    }

    QString Item(char16_t type, int precision) {
        switch (type) {
        case u'd':
        case u'u':
        case u'x': {
            const Variant& v = NextArg();
            if (v.kind() != Variant::Kind::Int32 && v.kind() != Variant::Kind::Int64) Fail();
            const bool is32 = v.kind() == Variant::Kind::Int32;
            const int64_t value = v.AsInt64();
            QString digits;
            bool negative = false;
            if (type == u'd') {
                negative = value < 0;
                // The magnitude is formed in unsigned arithmetic so that the lowest 64-bit value
                // comes out right.
                digits = QString::number(negative ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
            } else {
                // An Int32 is narrowed first so its sign extension does not show: -1 under "%x" is
                // FFFFFFFF as Int32 and sixteen F's as Int64.
                const uint64_t u = is32 ? static_cast<uint64_t>(static_cast<uint32_t>(value)) : static_cast<uint64_t>(value);
                digits = type == u'u' ? QString::number(u) : QString::number(u, 16).toUpper();
            }
            // Precision is a minimum number of digits, and the sign is added after the padding:
            // -42 under "%.5d" gives -00042.
            if (precision > digits.size()) digits = digits.rightJustified(precision, QLatin1Char('0'));
            return negative ? QLatin1Char('-') + digits : digits;
        }
        case u'e': {
            const FloatOperand f = FloatArg();
            if (!f.IsFinite()) return SpecialFloatText(f.Double);
            // Precision means significant digits here, so 1234.5 under "%.3e" gives 1.23E+003.
            const int p = precision < 0 ? 15 : std::clamp(precision, 1, 18);
            const DecimalDigits d = Significant(f, p);
            QString out = ExponentText(d, p, m_fs);
            return d.Negative ? QLatin1Char('-') + out : out;
        }
        case u'f':
        case u'n':
        case u'm': {
            const FloatOperand f = FloatArg();
            if (!f.IsFinite()) return SpecialFloatText(f.Double);
            const int p = precision < 0 ? 2 : std::clamp(precision, 0, 18);
            const DecimalDigits d = Decimals(f, p);
            // More integer digits than a double carries: the general form, as the original.
            if (!f.IsCurrency && d.Exponent > 15) return FloatToStrGeneral(f.Double, 15, m_fs);
            QString out = FixedText(d, p, type != u'f', m_fs);
            // The sign goes on after the dollar mark, so with comma and point as separators
            // -1234.5 under "%m" gives -$1,234.50.
            if (type == u'm') out.prepend(QLatin1Char('$'));
            return d.Negative ? QLatin1Char('-') + out : out;
        }
        case u'g': {
            const FloatOperand f = FloatArg();
            if (!f.IsFinite()) return SpecialFloatText(f.Double);
            return GeneralText(f, precision < 0 ? 15 : std::clamp(precision, 1, 18), m_fs);
        }
        case u'p': {
            const Variant& v = NextArg();
            if (v.kind() != Variant::Kind::Object) Fail();
            // Padded to two hex digits for each byte of a pointer, which makes 8 or 16 depending
            // on the platform.
            return QString::number(reinterpret_cast<quintptr>(v.AsObject()), 16).toUpper().rightJustified(
                int(sizeof(void*) * 2), QLatin1Char('0'));
        }
        case u's': {
            const Variant& v = NextArg();
            if (v.kind() != Variant::Kind::String) Fail();
            QString s = v.AsString();
            // For text, precision is a maximum length: "%.3s" of "abcdef" gives abc.
            if (precision >= 0 && precision < s.size()) s.truncate(precision);
            return s;
        }
        default:
            Fail();
        }
    }

    const QString& m_format;
    const QVector<Variant>& m_args;
    const TFormatSettings& m_fs;
    QString m_out;
    int m_next = 0;
};

}  // namespace

QString Format(const QString& format, const QVector<Variant>& args, const TFormatSettings& fs) {
    return Formatter(format, args, fs).Run();
}

}  // namespace rtl
