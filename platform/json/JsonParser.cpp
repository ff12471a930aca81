#include "platform/json/JsonParser.h"

#include <QHashFunctions>
#include <QLatin1StringView>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace json {

EJsonParseError::EJsonParseError(const QString& reason, qint64 offset, qint64 line, qint64 column)
    : EJsonException(QStringLiteral("JSON parse error at line %1, column %2 (offset %3): %4")
                         .arg(line)
                         .arg(column)
                         .arg(offset)
                         .arg(reason)),
      m_reason(reason),
      m_offset(offset),
      m_line(line),
      m_column(column) {}

namespace {

// Texts of the document being read, kept by their hash so that a text read again
// shares the one kept instead of being allocated again: open addressing with linear
// probes, at most half the slots used, up to `maxTexts` texts, past which texts are
// still read but no longer kept.
class TextTable {
public:
    explicit TextTable(size_t maxTexts) : m_maxTexts(maxTexts) {}

    // The text of `length` units at `text` (Latin-1 bytes or UTF-16 units) kept before,
    // else a new one, kept for what follows.
    template <class Unit>
    QString Get(const Unit* text, size_t length, size_t hash) {
        if (const QString* found = Find(text, length, hash))
            return *found;
        QString made = Make(text, length);
        Keep(made, hash);
        return made;
    }

    // `made`, or the equal text kept before; `made` is kept when there was none.
    QString Share(QString made, size_t hash) {
        if (const QString* found =
                Find(reinterpret_cast<const char16_t*>(made.utf16()), size_t(made.size()), hash))
            return *found;
        Keep(made, hash);
        return made;
    }

    template <class Unit>
    static QString Make(const Unit* text, size_t length) {
        if constexpr (std::is_same_v<Unit, char>)
            return QString::fromLatin1(text, qsizetype(length));
        else
            return QString(reinterpret_cast<const QChar*>(text), qsizetype(length));
    }

private:
    static constexpr size_t InitialSlots = 64;
    struct Slot {
        size_t hash = 0;
        bool used = false;
        QString value;
    };

    template <class Unit>
    const QString* Find(const Unit* text, size_t length, size_t hash) const {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask; m_slots[at].used; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.hash == hash && size_t(slot.value.size()) == length && Equal(slot.value, text, length))
                return &slot.value;
        }
        return nullptr;
    }

    void Keep(const QString& value, size_t hash) {
        if (m_used >= m_maxTexts)
            return;
        if (m_slots.empty())
            m_slots.resize(InitialSlots);
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        Place(Slot{hash, true, value});
        ++m_used;
    }

    void Grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (Slot& slot : old)
            if (slot.used)
                Place(std::move(slot));
    }

    // Into the first free slot from the hash's own (there is one: at most half are used).
    void Place(Slot slot) {
        const size_t mask = m_slots.size() - 1;
        size_t at = slot.hash & mask;
        while (m_slots[at].used)
            at = (at + 1) & mask;
        m_slots[at] = std::move(slot);
    }

    template <class Unit>
    static bool Equal(const QString& value, const Unit* text, size_t length) {
        if constexpr (std::is_same_v<Unit, char>)
            return value == QLatin1StringView(text, qsizetype(length));
        else
            return std::memcmp(value.utf16(), text, length * sizeof(char16_t)) == 0;
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    size_t m_maxTexts;
};

// The same keys come back thousands of times in one document ("$typename", "ID",
// member names); short plain keys are shared instead of allocated each time. The
// table grows with the distinct keys (an object-graph document has several hundred:
// every member of every class in it), up to a bound past which keys are allocated.
template <class CharT>
class KeyCache {
public:
    static constexpr size_t MaxKeyLength = 40;

    // `plain`: no escapes; for UTF-8 also ASCII only.
    QString Get(const CharT* text, size_t length) {
        if (length > MaxKeyLength)
            return TextTable::Make(text, length);
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint32_t(text[i])) * 16777619u;
        return m_table.Get(text, length, hash);
    }

private:
    TextTable m_table{8192};
};

// A long text can come back whole in one document (an item's transport text held by
// a measure and again by each proposal's copy of that measure). A long string value
// equal to one read before in the same document shares that text instead of holding
// a copy of its own, so the copies take no memory and comparing them is a pointer
// check. A value of a million characters and more (a picture, a file's content) is
// taken to be one of its kind and is not hashed.
class LongTexts {
public:
    static constexpr size_t MinLength = 256;
    static constexpr size_t MaxLength = size_t(1) << 20;

    static bool Shared(size_t length) { return length >= MinLength && length < MaxLength; }

    // The text of `length` units at `text` (Latin-1 bytes or UTF-16 units).
    template <class Unit>
    QString Get(const Unit* text, size_t length) {
        return m_table.Get(text, length, qHashBits(text, length * sizeof(Unit)));
    }

    // `made` (a value unescaped as it was read), or the equal text read before.
    QString Share(QString made) {
        const size_t hash = qHashBits(made.utf16(), size_t(made.size()) * sizeof(char16_t));
        return m_table.Share(std::move(made), hash);
    }

private:
    TextTable m_table{16384};
};

template <class CharT>
class Parser {
public:
    using Unit = std::make_unsigned_t<CharT>;

    Parser(const CharT* text, size_t size) : m_begin(text), m_p(text), m_end(text + size) {}

    std::unique_ptr<Node> ParseDocument() {
        SkipSpace();
        if (m_p == m_end)
            Fail(m_p, QStringLiteral("no JSON value (empty text)"));
        std::unique_ptr<Node> root = ParseValue();
        SkipSpace();
        if (m_p != m_end)
            Fail(m_p, QStringLiteral("%1 after the JSON value").arg(Describe(m_p)));
        return root;
    }

private:
    static constexpr bool Utf8 = std::is_same_v<CharT, char>;

    const CharT* m_begin;
    const CharT* m_p;
    const CharT* m_end;
    int m_depth = 0;
    std::vector<Object::Pair> m_pairs;              // members of the objects being read
    std::vector<std::unique_ptr<Node>> m_items;     // elements of the arrays being read
    KeyCache<CharT> m_keys;
    LongTexts m_longTexts;

    Unit At(const CharT* p) const { return Unit(*p); }

    void SkipSpace() {
        while (m_p < m_end) {
            Unit c = At(m_p);
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                break;
            ++m_p;
        }
    }

    [[noreturn]] void Fail(const CharT* at, const QString& reason) const {
        qint64 line = 1;
        qint64 column = 1;
        for (const CharT* p = m_begin; p < at; ++p) {
            Unit c = At(p);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if (Utf8 ? (c & 0xC0) != 0x80 : (c < 0xDC00 || c > 0xDFFF)) {
                ++column;  // a continuation byte or low surrogate is part of the character before
            }
        }
        throw EJsonParseError(reason, qint64(at - m_begin), line, column);
    }

    QString Describe(const CharT* p) const {
        if (p >= m_end)
            return QStringLiteral("end of text");
        Unit c = At(p);
        if (c > 0x20 && c < 0x7F)
            return QStringLiteral("unexpected character '%1'").arg(QChar(char16_t(c)));
        if (Utf8 && c >= 0x80)
            return QStringLiteral("unexpected byte 0x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        return QStringLiteral("unexpected character U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }

    [[noreturn]] void FailUnexpected(const CharT* p) const {
        Fail(p, p >= m_end ? QStringLiteral("unexpected end of text") : Describe(p));
    }

    void Expect(char c) {
        if (m_p >= m_end || At(m_p) != Unit(c))
            Fail(m_p, m_p >= m_end ? QStringLiteral("unexpected end of text, expected '%1'").arg(QLatin1Char(c))
                                   : QStringLiteral("%1, expected '%2'").arg(Describe(m_p)).arg(QLatin1Char(c)));
        ++m_p;
    }

    void Enter() {
        if (++m_depth > MaxDepth)
            Fail(m_p, QStringLiteral("objects and arrays nested deeper than %1 levels").arg(MaxDepth));
    }

    std::unique_ptr<Node> ParseValue() {
        if (m_p >= m_end)
            FailUnexpected(m_p);
        switch (At(m_p)) {
        case '{': return ParseObject();
        case '[': return ParseArray();
        case '"': return std::make_unique<String>(ParseString(false));
        case 't': ParseLiteral("true"); return std::make_unique<Boolean>(true);
        case 'f': ParseLiteral("false"); return std::make_unique<Boolean>(false);
        case 'n': ParseLiteral("null"); return std::make_unique<Null>();
        default: break;
        }
        Unit c = At(m_p);
        if (c == '-' || (c >= '0' && c <= '9'))
            return ParseNumber();
        FailUnexpected(m_p);
    }

    void ParseLiteral(const char* word) {
        const CharT* start = m_p;
        for (const char* w = word; *w; ++w, ++m_p)
            if (m_p >= m_end || At(m_p) != Unit(*w))
                Fail(start, QStringLiteral("invalid literal, expected '%1'").arg(QLatin1StringView(word)));
    }

    std::unique_ptr<Node> ParseObject() {
        Enter();
        ++m_p;  // '{'
        const size_t base = m_pairs.size();
        SkipSpace();
        if (m_p < m_end && At(m_p) == '}') {
            ++m_p;
        } else {
            for (;;) {
                if (m_p >= m_end || At(m_p) != '"')
                    Fail(m_p, m_p >= m_end ? QStringLiteral("unexpected end of text, expected a member name")
                                           : QStringLiteral("%1, expected a member name in double quotes")
                                                 .arg(Describe(m_p)));
                QString name = ParseString(true);
                SkipSpace();
                Expect(':');
                SkipSpace();
                std::unique_ptr<Node> value = ParseValue();
                m_pairs.push_back(Object::Pair{std::move(name), std::move(value)});
                SkipSpace();
                if (m_p < m_end && At(m_p) == ',') {
                    ++m_p;
                    SkipSpace();
                    continue;
                }
                if (m_p < m_end && At(m_p) == '}') {
                    ++m_p;
                    break;
                }
                Fail(m_p, m_p >= m_end ? QStringLiteral("unexpected end of text, expected ',' or '}'")
                                       : QStringLiteral("%1, expected ',' or '}'").arg(Describe(m_p)));
            }
        }
        auto object = std::make_unique<Object>();
        object->Reserve(int(m_pairs.size() - base));
        for (size_t i = base; i < m_pairs.size(); ++i)
            object->Add(std::move(m_pairs[i].name), std::move(m_pairs[i].value));
        m_pairs.resize(base);
        --m_depth;
        return object;
    }

    std::unique_ptr<Node> ParseArray() {
        Enter();
        ++m_p;  // '['
        const size_t base = m_items.size();
        SkipSpace();
        if (m_p < m_end && At(m_p) == ']') {
            ++m_p;
        } else {
            for (;;) {
                m_items.push_back(ParseValue());
                SkipSpace();
                if (m_p < m_end && At(m_p) == ',') {
                    ++m_p;
                    SkipSpace();
                    continue;
                }
                if (m_p < m_end && At(m_p) == ']') {
                    ++m_p;
                    break;
                }
                Fail(m_p, m_p >= m_end ? QStringLiteral("unexpected end of text, expected ',' or ']'")
                                       : QStringLiteral("%1, expected ',' or ']'").arg(Describe(m_p)));
            }
        }
        auto array = std::make_unique<Array>();
        array->Reserve(int(m_items.size() - base));
        for (size_t i = base; i < m_items.size(); ++i)
            array->Add(std::move(m_items[i]));
        m_items.resize(base);
        --m_depth;
        return array;
    }

    std::unique_ptr<Node> ParseNumber() {
        const CharT* start = m_p;
        auto digit = [&] { return m_p < m_end && At(m_p) >= '0' && At(m_p) <= '9'; };
        auto fail = [&] { Fail(m_p, QStringLiteral("invalid number: %1").arg(Describe(m_p))); };
        if (At(m_p) == '-')
            ++m_p;
        if (!digit())
            fail();
        if (At(m_p) == '0') {
            ++m_p;
            if (digit())
                Fail(m_p - 1, QStringLiteral("invalid number: leading zero"));
        } else {
            while (digit())
                ++m_p;
        }
        if (m_p < m_end && At(m_p) == '.') {
            ++m_p;
            if (!digit())
                fail();
            while (digit())
                ++m_p;
        }
        if (m_p < m_end && (At(m_p) == 'e' || At(m_p) == 'E')) {
            ++m_p;
            if (m_p < m_end && (At(m_p) == '+' || At(m_p) == '-'))
                ++m_p;
            if (!digit())
                fail();
            while (digit())
                ++m_p;
        }
        std::string text(size_t(m_p - start), '\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char(start[i]);
        return std::make_unique<Number>(std::move(text), Number::Trusted{});
    }

    static int HexValue(Unit c) {
        if (c >= '0' && c <= '9')
            return int(c - '0');
        if (c >= 'a' && c <= 'f')
            return int(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return int(c - 'A' + 10);
        return -1;
    }

    // m_p is at the opening quote; on return it is past the closing quote.
    QString ParseString(bool isKey) {
        const CharT* open = m_p;
        const CharT* start = ++m_p;
        // First pass: find the closing quote so the result is allocated once.
        bool plain = true;
        const CharT* q = start;
        for (;;) {
            if (q >= m_end)
                Fail(open, QStringLiteral("unterminated string"));
            Unit c = At(q);
            if (c == '"')
                break;
            if (c == '\\') {
                plain = false;
                q += 2;
                continue;
            }
            if (c < 0x20)
                Fail(q, QStringLiteral("control character U+%1 in a string must be escaped")
                            .arg(uint(c), 4, 16, QLatin1Char('0')));
            if (Utf8 && c >= 0x80)
                plain = false;
            ++q;
        }
        const size_t length = size_t(q - start);
        m_p = q + 1;
        if (plain) {
            if (isKey)
                return m_keys.Get(start, length);
            if (LongTexts::Shared(length))
                return m_longTexts.Get(start, length);
            if constexpr (Utf8)
                return QString::fromLatin1(start, qsizetype(length));
            else
                return QString(reinterpret_cast<const QChar*>(start), qsizetype(length));
        }

        QString out(qsizetype(length), Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        char16_t* const outBegin = o;
        const CharT* p = start;
        while (p < q) {
            Unit c = At(p);
            if (c == '\\') {
                Unit e = At(p + 1);
                switch (e) {
                case '"': *o++ = u'"'; break;
                case '\\': *o++ = u'\\'; break;
                case '/': *o++ = u'/'; break;
                case 'b': *o++ = u'\b'; break;
                case 'f': *o++ = u'\f'; break;
                case 'n': *o++ = u'\n'; break;
                case 'r': *o++ = u'\r'; break;
                case 't': *o++ = u'\t'; break;
                case 'u': {
                    unsigned value = 0;
                    for (int k = 2; k < 6; ++k) {
                        int h = (p + k < q) ? HexValue(At(p + k)) : -1;
                        if (h < 0)
                            Fail(p, QStringLiteral("invalid \\u escape, four hexadecimal digits expected"));
                        value = value * 16 + unsigned(h);
                    }
                    *o++ = char16_t(value);
                    p += 6;
                    continue;
                }
                default:
                    Fail(p, QStringLiteral("invalid escape sequence"));
                }
                p += 2;
                continue;
            }
            if constexpr (Utf8) {
                if (c < 0x80) {
                    *o++ = char16_t(c);
                    ++p;
                    continue;
                }
                p = DecodeUtf8(p, q, o);
            } else {
                *o++ = char16_t(c);
                ++p;
            }
        }
        out.truncate(qsizetype(o - outBegin));
        if (out.capacity() > 2 * out.size() + 64)
            out.squeeze();
        if (!isKey && LongTexts::Shared(size_t(out.size())))
            return m_longTexts.Share(std::move(out));
        return out;
    }

    // One multi-byte UTF-8 sequence at p (lead byte >= 0x80), written as UTF-16.
    const CharT* DecodeUtf8(const CharT* p, const CharT* end, char16_t*& o) const {
        Unit c = At(p);
        int extra;
        uint32_t cp;
        Unit lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
            if (c == 0xE0)
                lo = 0xA0;  // no overlong forms
            else if (c == 0xED)
                hi = 0x9F;  // no encoded surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;  // nothing above U+10FFFF
        } else {
            Fail(p, QStringLiteral("invalid UTF-8 sequence"));
        }
        for (int k = 1; k <= extra; ++k) {
            if (p + k >= end)
                Fail(p, QStringLiteral("invalid UTF-8 sequence"));
            Unit cc = At(p + k);
            Unit min = (k == 1) ? lo : Unit(0x80);
            Unit max = (k == 1) ? hi : Unit(0xBF);
            if (cc < min || cc > max)
                Fail(p, QStringLiteral("invalid UTF-8 sequence"));
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        return p + extra + 1;
    }
};

}  // namespace

// The nodes of one document share an arena (Json.h); a document takes about as many
// bytes of nodes as its text has characters, and more for short values.
std::unique_ptr<Node> ParseUtf8(QByteArrayView text) {
    detail::NodeArenaScope arena(size_t(text.size()) * 2);
    return Parser<char>(text.data(), size_t(text.size())).ParseDocument();
}

std::unique_ptr<Node> Parse(QStringView text) {
    detail::NodeArenaScope arena(size_t(text.size()) * 2);
    return Parser<char16_t>(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())).ParseDocument();
}

}  // namespace json
