#include "platform/json/JsonWriter.h"

#include <cstring>
#include <type_traits>

namespace json {

namespace {

// Appends to a QString (UTF-16) or a QByteArray (UTF-8) through a raw pointer,
// growing geometrically; the container is cut to length at the end.
template <class Container, class CharT>
class Output {
public:
    explicit Output(Container& target) : m_target(target) { Grow(256); }

    void Reserve(size_t extra) {
        if (m_length + extra > m_capacity)
            Grow(m_length + extra);
    }
    void PutUnchecked(CharT c) { m_data[m_length++] = c; }
    void Put(CharT c) {
        Reserve(1);
        PutUnchecked(c);
    }
    void PutAscii(const char* text, size_t length) {
        Reserve(length);
        for (size_t i = 0; i < length; ++i)
            m_data[m_length + i] = CharT(text[i]);
        m_length += length;
    }
    void PutRun(const CharT* text, size_t length) {
        Reserve(length);
        std::memcpy(m_data + m_length, text, length * sizeof(CharT));
        m_length += length;
    }
    void Finish() { m_target.truncate(qsizetype(m_length)); }

private:
    void Grow(size_t needed) {
        size_t capacity = m_capacity ? m_capacity : 256;
        while (capacity < needed)
            capacity *= 2;
        m_target.resize(qsizetype(capacity));
        m_data = reinterpret_cast<CharT*>(m_target.data());
        m_capacity = capacity;
    }

    Container& m_target;
    CharT* m_data = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

template <class Container, class CharT>
class Writer {
public:
    explicit Writer(Container& target) : m_out(target) {}

    void Write(const Node& node) {
        WriteNode(node);
        m_out.Finish();
    }

private:
    static constexpr bool Utf8 = std::is_same_v<CharT, char>;
    Output<Container, CharT> m_out;

    void WriteNode(const Node& node) {
        switch (node.Type()) {
        case NodeType::Null: m_out.PutAscii("null", 4); break;
        case NodeType::False: m_out.PutAscii("false", 5); break;
        case NodeType::True: m_out.PutAscii("true", 4); break;
        case NodeType::Number: {
            const std::string& text = static_cast<const Number&>(node).Latin1Text();
            m_out.PutAscii(text.data(), text.size());
            break;
        }
        case NodeType::String: WriteString(static_cast<const String&>(node).Value()); break;
        case NodeType::Object: {
            m_out.Put(CharT('{'));
            bool first = true;
            for (const auto& pair : static_cast<const Object&>(node).Pairs()) {
                if (!first)
                    m_out.Put(CharT(','));
                first = false;
                WriteString(pair.name);
                m_out.Put(CharT(':'));
                WriteNode(*pair.value);
            }
            m_out.Put(CharT('}'));
            break;
        }
        case NodeType::Array: {
            m_out.Put(CharT('['));
            bool first = true;
            for (const auto& item : static_cast<const Array&>(node).Items()) {
                if (!first)
                    m_out.Put(CharT(','));
                first = false;
                WriteNode(*item);
            }
            m_out.Put(CharT(']'));
            break;
        }
        }
    }

    void WriteEscape(char16_t c) {
        static const char hex[] = "0123456789abcdef";
        m_out.Reserve(6);
        m_out.PutUnchecked(CharT('\\'));
        switch (c) {
        case u'"': m_out.PutUnchecked(CharT('"')); return;
        case u'\\': m_out.PutUnchecked(CharT('\\')); return;
        case u'\b': m_out.PutUnchecked(CharT('b')); return;
        case u'\f': m_out.PutUnchecked(CharT('f')); return;
        case u'\n': m_out.PutUnchecked(CharT('n')); return;
        case u'\r': m_out.PutUnchecked(CharT('r')); return;
        case u'\t': m_out.PutUnchecked(CharT('t')); return;
        default: break;
        }
        m_out.PutUnchecked(CharT('u'));
        m_out.PutUnchecked(CharT(hex[(c >> 12) & 0xF]));
        m_out.PutUnchecked(CharT(hex[(c >> 8) & 0xF]));
        m_out.PutUnchecked(CharT(hex[(c >> 4) & 0xF]));
        m_out.PutUnchecked(CharT(hex[c & 0xF]));
    }

    static bool IsPlainAscii(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\'; }
    static bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

    void WriteString(const QString& value) {
        const char16_t* s = reinterpret_cast<const char16_t*>(value.utf16());
        const size_t n = size_t(value.size());
        m_out.Reserve(n + 2);
        m_out.PutUnchecked(CharT('"'));
        size_t i = 0;
        while (i < n) {
            if constexpr (Utf8) {
                size_t run = i;
                while (run < n && IsPlainAscii(s[run]))
                    ++run;
                if (run > i) {
                    m_out.Reserve(run - i);
                    for (size_t k = i; k < run; ++k)
                        m_out.PutUnchecked(char(s[k]));
                    i = run;
                    continue;
                }
            } else {
                size_t run = i;
                while (run < n && s[run] >= 0x20 && s[run] != u'"' && s[run] != u'\\' &&
                       (s[run] < 0xD800 || s[run] > 0xDFFF))
                    ++run;
                if (run > i) {
                    m_out.PutRun(s + i, run - i);
                    i = run;
                    continue;
                }
            }
            const char16_t c = s[i];
            if (c < 0x20 || c == u'"' || c == u'\\') {
                WriteEscape(c);
                ++i;
            } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
                    WritePair(c, s[i + 1]);
                    i += 2;
                } else {
                    WriteEscape(c);  // lone surrogate
                    ++i;
                }
            } else {
                if constexpr (Utf8) {
                    m_out.Reserve(3);
                    if (c < 0x800) {
                        m_out.PutUnchecked(char(0xC0 | (c >> 6)));
                        m_out.PutUnchecked(char(0x80 | (c & 0x3F)));
                    } else {
                        m_out.PutUnchecked(char(0xE0 | (c >> 12)));
                        m_out.PutUnchecked(char(0x80 | ((c >> 6) & 0x3F)));
                        m_out.PutUnchecked(char(0x80 | (c & 0x3F)));
                    }
                } else {
                    m_out.Put(CharT(c));
                }
                ++i;
            }
        }
        m_out.Put(CharT('"'));
    }

    void WritePair(char16_t high, char16_t low) {
        if constexpr (Utf8) {
            const uint32_t cp = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
            m_out.Reserve(4);
            m_out.PutUnchecked(char(0xF0 | (cp >> 18)));
            m_out.PutUnchecked(char(0x80 | ((cp >> 12) & 0x3F)));
            m_out.PutUnchecked(char(0x80 | ((cp >> 6) & 0x3F)));
            m_out.PutUnchecked(char(0x80 | (cp & 0x3F)));
        } else {
            m_out.Reserve(2);
            m_out.PutUnchecked(CharT(high));
            m_out.PutUnchecked(CharT(low));
        }
    }
};

}  // namespace

QString ToJson(const Node& node) {
    QString text;
    Writer<QString, char16_t>(text).Write(node);
    return text;
}

QByteArray ToJsonUtf8(const Node& node) {
    QByteArray text;
    Writer<QByteArray, char>(text).Write(node);
    return text;
}

}  // namespace json
