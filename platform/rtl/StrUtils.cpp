#include "platform/rtl/StrUtils.h"

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

inline char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
inline char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace

QString AsciiLowerCase(const QString& s) {
    QString out = s;
    for (QChar& c : out) c = QChar(AsciiLower(c.unicode()));
    return out;
}

QString AsciiUpperCase(const QString& s) {
    QString out = s;
    for (QChar& c : out) c = QChar(AsciiUpper(c.unicode()));
    return out;
}

bool SameText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i].unicode()) != AsciiUpper(b[i].unicode())) return false;
    return true;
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

QByteArray DecodeBase64(const QString& text) {
    QByteArray compact;
    compact.reserve(text.size());
    int padding = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'\r' || c == u'\n' || c == u' ' || c == u'\t') continue;
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (c == u'=') {
            ++padding;
        } else if (!alphabet || padding > 0) {
            // Only "=" may follow padding; anything outside the alphabet is an error.
            throw EConvertError(QStringLiteral("Invalid Base64 text"));
        }
        compact += static_cast<char>(c);
    }
    if (compact.size() % 4 != 0 || padding > 2) throw EConvertError(QStringLiteral("Invalid Base64 text"));
    auto result = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) throw EConvertError(QStringLiteral("Invalid Base64 text"));
    return *result;
}

}  // namespace rtl
