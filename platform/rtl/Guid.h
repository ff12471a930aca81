#pragma once
// GUIDs and their text forms: 38 characters, braces, upper-case hex digits in
// groups 8-4-4-4-12. Parsing accepts the form with or without braces and either
// case. The all-zero GUID is the "empty" GUID.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace rtl {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4{};

    static TGUID Empty() { return {}; }
    static TGUID NewGuid();  // random version-4 GUID
    // Raises EConvertError ("'<text>' is not a valid GUID value") for malformed text.
    static TGUID FromString(const QString& text);
    static bool TryParse(const QString& text, TGUID& out);
    // The same rules on 8-bit text (stored columns), without building a QString.
    static bool TryParseLatin1(const char* text, int length, TGUID& out);

    bool IsEmpty() const;
    QString ToString() const;         // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    void ToChars(char out[38]) const; // the braced form as 38 Latin-1 characters, no terminator
    QString ToStringNoBraces() const; // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
    QString ToHex32() const;          // 32 upper-case hex digits, no braces or dashes

    friend bool operator==(const TGUID&, const TGUID&) = default;
    friend auto operator<=>(const TGUID&, const TGUID&) = default;
};

size_t qHash(const TGUID& g, size_t seed = 0) noexcept;

}  // namespace rtl

template <>
struct std::hash<rtl::TGUID> {
    size_t operator()(const rtl::TGUID& g) const noexcept { return rtl::qHash(g); }
};
