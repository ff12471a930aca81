#include "platform/pdf/internal/ContentText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace pdf::detail {

namespace {

// The characters of WinAnsi's codes 0x80..0x9F (0 where the code is unused); codes
// 0x20..0x7E and 0xA0..0xFF are those of Latin-1.
constexpr char32_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The WinAnsi code of a character, 0 when it has none.
unsigned char WinAnsiCode(char32_t c) {
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i)
        if (kWinAnsiHigh[i] == c) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

}  // namespace

QByteArray EncodeWinAnsi(const QString& text, QString* replaced) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c == 0x2033) {  // the system's texts stand U+2033 for the quotation mark
            bytes.append('"');
            continue;
        }
        const unsigned char code = WinAnsiCode(c);
        if (code) {
            bytes.append(static_cast<char>(code));
            continue;
        }
        bytes.append('?');
        if (replaced) replaced->append(QString::fromUcs4(&c, 1));
    }
    return bytes;
}

std::string StringLiteral(const QByteArray& bytes) {
    std::string out = "(";
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\' || b == '(' || b == ')') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b < 0x20 || b > 0x7E) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            out += octal;
        } else {
            out += static_cast<char>(b);
        }
    }
    out += ')';
    return out;
}

std::string Number(double value) {
    if (!std::isfinite(value)) return "0";
    char text[64];
    const int written = std::snprintf(text, sizeof text, "%.4f", value);
    // The trailing zeros and a point left bare go; the digits are trimmed in the
    // buffer and copied once (an assignment into the string after trimming it is one
    // GCC's -Wrestrict takes for an overlapping copy).
    std::string_view digits(text, std::clamp(written, 0, int(sizeof text) - 1));
    while (!digits.empty() && digits.back() == '0') digits.remove_suffix(1);
    if (!digits.empty() && digits.back() == '.') digits.remove_suffix(1);
    if (digits.empty() || digits == "-0") return "0";
    return std::string(digits);
}

QString StandardFontName(const QString& name) {
    static const QStringList kFonts = {
        QStringLiteral("Helvetica"),        QStringLiteral("Helvetica-Bold"),
        QStringLiteral("Helvetica-Oblique"), QStringLiteral("Helvetica-BoldOblique"),
        QStringLiteral("Times-Roman"),      QStringLiteral("Times-Bold"),
        QStringLiteral("Times-Italic"),     QStringLiteral("Times-BoldItalic"),
        QStringLiteral("Courier"),          QStringLiteral("Courier-Bold"),
        QStringLiteral("Courier-Oblique"),  QStringLiteral("Courier-BoldOblique"),
    };
    QString key = name.trimmed();
    for (const QString& font : kFonts)
        if (font.compare(key, Qt::CaseInsensitive) == 0) return font;
    // Italic and oblique name the same slanted face.
    const bool times = key.startsWith(QLatin1String("times"), Qt::CaseInsensitive);
    if (times) key.replace(QLatin1String("oblique"), QLatin1String("Italic"), Qt::CaseInsensitive);
    else key.replace(QLatin1String("italic"), QLatin1String("Oblique"), Qt::CaseInsensitive);
    for (const QString& font : kFonts)
        if (font.compare(key, Qt::CaseInsensitive) == 0) return font;
    return {};
}

}  // namespace pdf::detail
