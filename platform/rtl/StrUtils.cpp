#include "platform/rtl/StrUtils.h"

#include "platform/rtl/Exception.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace rtl {

namespace {

inline char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
inline char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

namespace {

// `s` with `map` applied to each unit; `s` itself, shared, when no unit changes (a text
// already in the case asked for is not copied).
template <char16_t (*map)(char16_t)>
QString MapUnits(const QString& s) {
    const char16_t* units = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    qsizetype first = 0;
    while (first < n && map(units[first]) == units[first]) ++first;
    if (first == n) return s;
    QString out = s;
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = first; i < n; ++i) data[i] = map(data[i]);
    return out;
}

}  // namespace

QString AsciiLowerCase(const QString& s) { return MapUnits<AsciiLower>(s); }

QString AsciiUpperCase(const QString& s) { return MapUnits<AsciiUpper>(s); }

namespace {

// Four UTF-16 units at once with A-Z lowered, every other unit as it is: a lane's
// 15 low bits plus 0x8000 - 'A' reach the lane's top bit from 'A' on, plus 0x8000 -
// '[' from '[' on, and no sum carries into the next lane.
inline uint64_t FoldFour(uint64_t units) {
    constexpr uint64_t kTop = 0x8000800080008000ull;
    const uint64_t low = units & ~kTop;
    const uint64_t fromA = low + 0x7FBF7FBF7FBF7FBFull;
    const uint64_t pastZ = low + 0x7FA57FA57FA57FA5ull;
    const uint64_t upper = fromA & ~pastZ & ~units & kTop;
    return units + (upper >> 10);  // the top bit shifted to 0x20
}

inline uint64_t FourUnits(const char16_t* p) {
    uint64_t units;
    std::memcpy(&units, p, sizeof units);
    return units;
}

}  // namespace

bool SameText(const QString& a, const QString& b) {
    const qsizetype n = a.size();
    if (n != b.size()) return false;
    const auto* p = reinterpret_cast<const char16_t*>(a.constData());
    const auto* q = reinterpret_cast<const char16_t*>(b.constData());
    if (p == q) return true;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const uint64_t x = FourUnits(p + i);
        const uint64_t y = FourUnits(q + i);
        if (x != y && FoldFour(x) != FoldFour(y)) return false;
    }
    for (; i < n; ++i)
        if (AsciiUpper(p[i]) != AsciiUpper(q[i])) return false;
    return true;
}

size_t SameTextHash(const QString& s) {
    const qsizetype n = s.size();
    const auto* p = reinterpret_cast<const char16_t*>(s.constData());
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t h = uint64_t(n) * kMultiplier;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        h = (h ^ FoldFour(FourUnits(p + i))) * kMultiplier;
        h ^= h >> 32;
    }
    uint64_t rest = 0;
    for (int shift = 0; i < n; ++i, shift += 16) rest |= uint64_t(AsciiLower(p[i])) << shift;
    h = (h ^ rest) * kMultiplier;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
}

int CompareText(const QString& a, const QString& b) {
    // The original folds a-z to upper case before comparing, so "_" sorts after letters.
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int ca = AsciiUpper(a[i].unicode());
        const int cb = AsciiUpper(b[i].unicode());
        if (ca != cb) return ca - cb;
    }
    return a.size() - b.size();
}

int CompareStr(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i]) return int(a[i].unicode()) - int(b[i].unicode());
    return a.size() - b.size();
}

QString UnicodeLowerCase(const QString& s) { return s.toLower(); }

QString Trim(const QString& s) {
    int first = 0;
    int last = s.size();
    while (first < last && s[first].unicode() <= u' ') ++first;
    while (last > first && s[last - 1].unicode() <= u' ') --last;
    return s.mid(first, last - first);
}

QString TrimLeft(const QString& s) {
    int first = 0;
    while (first < s.size() && s[first].unicode() <= u' ') ++first;
    return s.mid(first);
}

QString TrimRight(const QString& s) {
    int last = s.size();
    while (last > 0 && s[last - 1].unicode() <= u' ') --last;
    return s.left(last);
}

QString QuotedStr(const QString& s, QChar quote) {
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    for (QChar c : s) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern, bool replaceAll,
                      bool ignoreCase) {
    if (oldPattern.isEmpty()) return s;
    const QString haystack = ignoreCase ? AsciiUpperCase(s) : s;
    const QString needle = ignoreCase ? AsciiUpperCase(oldPattern) : oldPattern;
    QString out;
    int from = 0;
    while (true) {
        const int at = haystack.indexOf(needle, from);
        if (at < 0) break;
        out += QStringView(s).mid(from, at - from);
        out += newPattern;
        from = at + needle.size();
        if (!replaceAll) break;
    }
    out += QStringView(s).mid(from);
    return out;
}

// ---- comma text and delimited text ---------------------------------------------

namespace {

// Reads a quoted field starting at `i` (on the opening quote); a doubled quote
// stands for one. A missing closing quote takes the rest of the text.
QString ExtractQuoted(const QString& text, int& i, QChar quote) {
    QString out;
    ++i;
    const int n = text.size();
    while (i < n) {
        if (text[i] == quote) {
            if (i + 1 < n && text[i + 1] == quote) {
                out += quote;
                i += 2;
                continue;
            }
            ++i;
            return out;
        }
        out += text[i];
        ++i;
    }
    return out;
}

inline bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= u' '; }

}  // namespace

QStringList SplitCommaText(const QString& text) {
    const QChar delimiter = QLatin1Char(',');
    const QChar quote = QLatin1Char('"');
    QStringList items;
    const int n = text.size();
    int i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    while (i < n) {
        if (text[i] == quote) {
            items << ExtractQuoted(text, i, quote);
        } else {
            const int start = i;
            while (i < n && text[i].unicode() > u' ' && text[i] != delimiter) ++i;
            items << text.mid(start, i - start);
        }
        while (i < n && IsBlank(text[i])) ++i;
        if (i < n && text[i] == delimiter) {
            if (i + 1 == n) items << QString();
            ++i;
            while (i < n && IsBlank(text[i])) ++i;
        }
    }
    return items;
}

QString JoinCommaText(const QStringList& items) {
    const QChar quote = QLatin1Char('"');
    if (items.size() == 1 && items[0].isEmpty()) return QStringLiteral("\"\"");
    QString out;
    for (int k = 0; k < items.size(); ++k) {
        const QString& s = items[k];
        bool needsQuotes = false;
        for (QChar c : s) {
            if (c == quote || c == QLatin1Char(',') || c.unicode() <= u' ') {
                needsQuotes = true;
                break;
            }
        }
        if (k > 0) out += QLatin1Char(',');
        out += needsQuotes ? QuotedStr(s, quote) : s;
    }
    return out;
}

QStringList SplitDelimited(const QString& line, QChar delimiter, QChar quote, QVector<int>* fieldStarts) {
    QStringList fields;
    if (fieldStarts) fieldStarts->clear();
    const int n = line.size();
    int i = 0;
    while (i < n) {
        if (fieldStarts) fieldStarts->append(i);
        QString field;
        if (line[i] == quote) {
            field = ExtractQuoted(line, i, quote);
        }
        // Unquoted text, or text after a closing quote, belongs to the same field.
        const int start = i;
        while (i < n && line[i] != delimiter) ++i;
        field += QStringView(line).mid(start, i - start);
        fields << field;
        if (i < n) {  // on a delimiter
            ++i;
            if (i == n) {
                if (fieldStarts) fieldStarts->append(i);
                fields << QString();
            }
        }
    }
    return fields;
}

// ---- Base64 --------------------------------------------------------------------------

QString EncodeBase64(const QByteArray& data) {
    const QByteArray encoded = data.toBase64();
    QString out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2);
    for (int i = 0; i < encoded.size(); i += 76) {
        if (i > 0) out += QLatin1String("\r\n");
        out += QLatin1String(encoded.constData() + i, std::min<qsizetype>(76, encoded.size() - i));
    }
    return out;
}

// One pass over the text, four characters to three bytes as they come: the transport
// texts of a file's measures come to megabytes.
QByteArray DecodeBase64(const QString& text) {
    // The value of each ASCII character: 0..63 in the alphabet, then a space (skipped),
    // the padding "=" and anything else.
    enum : int8_t { kSpace = -1, kPad = -2, kInvalid = -3 };
    static const std::array<int8_t, 128> kValues = [] {
        std::array<int8_t, 128> values{};
        values.fill(kInvalid);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int v = 0; v < 64; ++v) values[size_t(uint8_t(alphabet[v]))] = int8_t(v);
        for (char c : {'\r', '\n', ' ', '\t'}) values[size_t(uint8_t(c))] = kSpace;
        values[size_t('=')] = kPad;
        return values;
    }();
    const auto fail = [] { throw EConvertError(QStringLiteral("Invalid Base64 text")); };
    QByteArray result(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* out = result.data();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = p + text.size();
    uint32_t bits = 0;  // the sextets of the quad being read
    int sextets = 0;
    qsizetype counted = 0;  // characters other than spaces
    int padding = 0;
    for (; p < end; ++p) {
        const char16_t c = *p;
        const int8_t v = c < 128 ? kValues[c] : int8_t(kInvalid);
        if (v >= 0) {
            // Only "=" may follow padding.
            if (padding > 0) fail();
            bits = (bits << 6) | uint32_t(v);
            if (++sextets == 4) {
                out[0] = char(bits >> 16);
                out[1] = char(bits >> 8);
                out[2] = char(bits);
                out += 3;
                sextets = 0;
                bits = 0;
            }
            ++counted;
        } else if (v == kPad) {
            ++padding;
            ++counted;
        } else if (v != kSpace) {
            fail();
        }
    }
    if (counted % 4 != 0 || padding > 2) fail();
    // A quad cut short by padding: two sextets give a byte, three give two.
    if (sextets == 2) {
        *out++ = char(bits >> 4);
    } else if (sextets == 3) {
        out[0] = char(bits >> 10);
        out[1] = char(bits >> 2);
        out += 2;
    }
    result.truncate(out - result.constData());
    return result;
}

}  // namespace rtl
