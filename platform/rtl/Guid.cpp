/*
 * Converts GUIDs between their fields, 16 bytes and text. Bytes and FromBytes define one byte
 * order that generating, parsing, printing and hashing share, so text that is printed parses back
 * to the same value. Both parsers go through ParseChars, and the string forms are all cut from
 * what ToChars writes.
 */
#include "platform/rtl/Guid.h"

#include "platform/rtl/Exception.h"

#include <QHashFunctions>
#include <QRandomGenerator>

#include <type_traits>

namespace rtl {

namespace {

int HexDigit(char16_t u) {
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The 16 bytes in text order (D1, D2, D3 big-endian, then D4).
std::array<uint8_t, 16> Bytes(const TGUID& g) {
    std::array<uint8_t, 16> b{};
    // Shifts make the result independent of the machine's byte order: D1 = 0x01020304 gives 01 02
    // 03 04.
    b[0] = uint8_t(g.D1 >> 24);
    b[1] = uint8_t(g.D1 >> 16);
    b[2] = uint8_t(g.D1 >> 8);
    b[3] = uint8_t(g.D1);
    b[4] = uint8_t(g.D2 >> 8);
    b[5] = uint8_t(g.D2);
    b[6] = uint8_t(g.D3 >> 8);
    b[7] = uint8_t(g.D3);
    for (int i = 0; i < 8; ++i) b[8 + i] = g.D4[i];
    return b;
}

TGUID FromBytes(const std::array<uint8_t, 16>& b) {
    TGUID g;
    // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24
    // would not fit.
    g.D1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    g.D2 = uint16_t(b[4] << 8 | b[5]);
    g.D3 = uint16_t(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
    return g;
}

}  // namespace

TGUID TGUID::NewGuid() {
    std::array<uint8_t, 16> b{};
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) b[i * 4 + k] = uint8_t(words[i] >> (8 * k));
    // This byte prints as the start of the third group: 0xAB becomes 0x4B, so that group begins
    // with 4.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10, so the fourth group begins with 8, 9, A or B: 0xFF becomes 0xBF.
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return FromBytes(b);
}

namespace {

// Parses the 38-character braced or 36-character form from any character type.
template <typename Ch>
bool ParseChars(const Ch* s, int n, TGUID& out) {
    if (n == 38) {
        // Braces must come as a pair. Once they are checked, stepping past the first leaves the
        // same 36 characters as the bare form.
        if (s[0] != Ch('{') || s[37] != Ch('}')) return false;
        ++s;
        n = 36;
    } else if (n != 36) {
        return false;
    }
    std::array<uint8_t, 16> b{};
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashPlace) {
            if (s[i] != Ch('-')) return false;
            continue;
        }
        // Going through the unsigned type keeps a negative char, such as byte 0xE9, at 0x00E9
        // instead of sign-extending it to 0xFFE9.
        const int v = HexDigit(static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(s[i])));
        if (v < 0) return false;
        // The high digit comes first: "A5" makes the byte 0x0A, then 0xA5.
        b[nibble / 2] = uint8_t(b[nibble / 2] << 4 | v);
        ++nibble;
    }
    // Written only after all 36 characters pass, so a failed parse leaves the caller's value as it
    // was.
    out = FromBytes(b);
    return true;
}

}  // namespace

bool TGUID::TryParse(const QString& text, TGUID& out) {
    return ParseChars(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int>(text.size()), out);
}

bool TGUID::TryParseLatin1(const char* text, int length, TGUID& out) {
    return text != nullptr && ParseChars(text, length, out);
}

TGUID TGUID::FromString(const QString& text) {
    TGUID g;
    if (!TryParse(text, g)) throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return g;
}

bool TGUID::IsEmpty() const { return *this == TGUID{}; }

void TGUID::ToChars(char out[38]) const {
    static const char kHex[] = "0123456789ABCDEF";
    const auto b = Bytes(*this);
    int p = 0;
    out[p++] = '{';
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes split the 16 into 4, 2, 2, 2 and 6, which print as 8-4-4-4-12
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out[p++] = '-';
        out[p++] = kHex[b[i] >> 4];
        out[p++] = kHex[b[i] & 0x0F];
    }
    out[p] = '}';
}

QString TGUID::ToString() const {
    char text[38];
    ToChars(text);
    return QString::fromLatin1(text, 38);
}

QString TGUID::ToStringNoBraces() const {
    char text[38];
    ToChars(text);
    return QString::fromLatin1(text + 1, 36);
}

QString TGUID::ToHex32() const {
    QString s = ToStringNoBraces();
    s.remove(QLatin1Char('-'));
    return s;
}

size_t qHash(const TGUID& g, size_t seed) noexcept {
    const auto b = Bytes(g);
    return qHashBits(b.data(), b.size(), seed);
}

}  // namespace rtl
