#pragma once
// Internal to the JSON layer: the output buffer and the string escaping shared by
// the document writer (JsonWriter.cpp) and the stream writer (JsonStreamWriter.cpp),
// so both write every string to the same bytes.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace json::detail {

// Asks the system to back a large output buffer with huge pages (JsonWriter.cpp):
// a text of many megabytes is written into fresh memory, and taking it a small page
// at a time costs a fault per page, which can outweigh the writing itself. Only
// buffers the allocator maps on their own (from 32 MB) are advised, so that no advice
// stays behind on memory the allocator hands out again; the bytes are the same.
void AdviseLargeBuffer(void* data, size_t bytes);
constexpr size_t kLargeBufferBytes = size_t(32) << 20;
// Backs the first `bytes` of an output buffer with memory at once, in one call
// (JsonWriter.cpp): a text of 256 KB and more whose length is known about beforehand
// is written into pages taken together rather than faulted in one by one as the
// writing reaches them, which on a virtual machine costs more than the writing, and
// waits whenever a huge page is not at hand. Pages already backed (a buffer reused)
// are left as they are.
void PrefaultBuffer(void* data, size_t bytes);
constexpr size_t kPrefaultBytes = size_t(256) << 10;

// Appends to a QString (UTF-16) or a QByteArray (UTF-8) through a raw pointer,
// growing geometrically; the container is cut to length at the end.
template <class Container, class CharT>
class TextOutput {
public:
    explicit TextOutput(Container& target) : m_target(&target) {}

    void Reserve(size_t extra) {
        if (m_length + extra > m_capacity)
            Grow(m_length + extra);
    }
    // Room for `total` units in all, taken at once: a text whose length is known about
    // beforehand is written without growing (it grows as usual beyond it). A text of
    // 256 KB and more gets an eighth more room than expected, so that one that comes
    // out a little longer (a document whose numbers changed) is not copied into room
    // twice its size, which takes fresh memory a small page at a time; the room beyond
    // `total` is backed only if the text reaches it.
    void ReserveTotal(size_t total) {
        const bool large = total * sizeof(CharT) >= kPrefaultBytes;
        const size_t room = large ? total + total / 8 : total;
        if (room > m_capacity)
            Resize(room);
        if (large)
            PrefaultBuffer(m_data + m_length, (total - std::min(total, m_length)) * sizeof(CharT));
    }
    void PutUnchecked(CharT c) { m_data[m_length++] = c; }
    void Put(CharT c) {
        Reserve(1);
        PutUnchecked(c);
    }
    void PutAscii(const char* text, size_t length) {
        Reserve(length);
        if constexpr (std::is_same_v<CharT, char>) {
            std::memcpy(m_data + m_length, text, length);
        } else {
            for (size_t i = 0; i < length; ++i)
                m_data[m_length + i] = CharT(text[i]);
        }
        m_length += length;
    }
    void PutRun(const CharT* text, size_t length) {
        Reserve(length);
        std::memcpy(m_data + m_length, text, length * sizeof(CharT));
        m_length += length;
    }
    size_t Length() const { return m_length; }
    // The room after the text, for a writer that has reserved what it writes there and
    // then counts it in with Advance.
    CharT* Tail() { return m_data + m_length; }
    void Advance(size_t count) { m_length += count; }
    // Cuts the container to the text written; the output is empty afterwards.
    void Finish() {
        m_target->truncate(qsizetype(m_length));
        m_data = nullptr;
        m_length = 0;
        m_capacity = 0;
    }

private:
    void Grow(size_t needed) {
        // The first reservation is taken as asked (a writer that knows the length to
        // expect reserves it); later ones double.
        size_t capacity = m_capacity ? m_capacity : std::max<size_t>(needed, 256);
        while (capacity < needed)
            capacity *= 2;
        Resize(capacity);
    }
    void Resize(size_t capacity) {
        // A buffer of megabytes is taken at the size the allocator always maps on its
        // own, so that huge pages can be advised for it (the room beyond the text is
        // address space only: pages never written are never backed).
        if (capacity * sizeof(CharT) >= kLargeBufferBytes / 8 && capacity * sizeof(CharT) < kLargeBufferBytes)
            capacity = kLargeBufferBytes / sizeof(CharT);
        m_target->resize(qsizetype(capacity));
        m_data = reinterpret_cast<CharT*>(m_target->data());
        m_capacity = capacity;
        if (capacity * sizeof(CharT) >= kLargeBufferBytes)
            AdviseLargeBuffer(m_data, capacity * sizeof(CharT));
    }

    Container* m_target;
    CharT* m_data = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
};

// Without branches, so that a block of units is checked in one go.
inline bool IsPlainAscii(char16_t c) { return (unsigned(c) - 0x20u < 0x60u) & (c != u'"') & (c != u'\\'); }
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

template <class Out, class CharT>
void WriteEscape(Out& out, char16_t c) {
    static const char hex[] = "0123456789abcdef";
    out.Reserve(6);
    out.PutUnchecked(CharT('\\'));
    switch (c) {
    case u'"': out.PutUnchecked(CharT('"')); return;
    case u'\\': out.PutUnchecked(CharT('\\')); return;
    case u'\b': out.PutUnchecked(CharT('b')); return;
    case u'\f': out.PutUnchecked(CharT('f')); return;
    case u'\n': out.PutUnchecked(CharT('n')); return;
    case u'\r': out.PutUnchecked(CharT('r')); return;
    case u'\t': out.PutUnchecked(CharT('t')); return;
    default: break;
    }
    out.PutUnchecked(CharT('u'));
    out.PutUnchecked(CharT(hex[(c >> 12) & 0xF]));
    out.PutUnchecked(CharT(hex[(c >> 8) & 0xF]));
    out.PutUnchecked(CharT(hex[(c >> 4) & 0xF]));
    out.PutUnchecked(CharT(hex[c & 0xF]));
}

template <class Out, class CharT>
void WritePair(Out& out, char16_t high, char16_t low) {
    if constexpr (std::is_same_v<CharT, char>) {
        const uint32_t cp = 0x10000 + ((uint32_t(high) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
        out.Reserve(4);
        out.PutUnchecked(char(0xF0 | (cp >> 18)));
        out.PutUnchecked(char(0x80 | ((cp >> 12) & 0x3F)));
        out.PutUnchecked(char(0x80 | ((cp >> 6) & 0x3F)));
        out.PutUnchecked(char(0x80 | (cp & 0x3F)));
    } else {
        out.Reserve(2);
        out.PutUnchecked(CharT(high));
        out.PutUnchecked(CharT(low));
    }
}

// A string in double quotes, escaped the standard way: \" \\ \b \f \n \r \t, the
// other control characters as \u00XX (lower-case hex), every other character as is
// (UTF-8 in the byte form); a lone surrogate, which has no UTF-8 form, as its
// \uXXXX escape so it reads back the same.
template <class Out, class CharT>
void WriteStringFrom(Out& out, const char16_t* s, size_t n, size_t i);

template <class Out, class CharT>
void WriteString(Out& out, const char16_t* s, size_t n) {
    out.Reserve(n + 2);
    if constexpr (std::is_same_v<CharT, char>) {
        // Most strings are plain ASCII: their units are copied straight into the room,
        // eight at a time while a block holds nothing to escape or encode; from the first
        // unit that needs more, the general loop goes on.
        char* to = out.Tail() + 1;
        to[-1] = '"';
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            bool plain = true;
            for (size_t k = 0; k < 8; ++k) plain &= IsPlainAscii(s[i + k]);
            if (!plain) break;
            for (size_t k = 0; k < 8; ++k) to[i + k] = char(s[i + k]);
        }
        for (; i < n && IsPlainAscii(s[i]); ++i) to[i] = char(s[i]);
        if (i == n) {
            to[n] = '"';
            out.Advance(n + 2);
            return;
        }
        out.Advance(i + 1);
        WriteStringFrom<Out, CharT>(out, s, n, i);
    } else {
        out.PutUnchecked(CharT('"'));
        WriteStringFrom<Out, CharT>(out, s, n, 0);
    }
}

// The rest of a string from unit `i` on, and its closing quote.
template <class Out, class CharT>
void WriteStringFrom(Out& out, const char16_t* s, size_t n, size_t i) {
    constexpr bool Utf8 = std::is_same_v<CharT, char>;
    while (i < n) {
        if constexpr (Utf8) {
            size_t run = i;
            while (run < n && IsPlainAscii(s[run]))
                ++run;
            if (run > i) {
                out.Reserve(run - i);
                for (size_t k = i; k < run; ++k)
                    out.PutUnchecked(char(s[k]));
                i = run;
                continue;
            }
        } else {
            size_t run = i;
            while (run < n && s[run] >= 0x20 && s[run] != u'"' && s[run] != u'\\' &&
                   (s[run] < 0xD800 || s[run] > 0xDFFF))
                ++run;
            if (run > i) {
                out.PutRun(reinterpret_cast<const CharT*>(s + i), run - i);
                i = run;
                continue;
            }
        }
        const char16_t c = s[i];
        if (c < 0x20 || c == u'"' || c == u'\\') {
            WriteEscape<Out, CharT>(out, c);
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
                WritePair<Out, CharT>(out, c, s[i + 1]);
                i += 2;
            } else {
                WriteEscape<Out, CharT>(out, c);  // lone surrogate
                ++i;
            }
        } else {
            if constexpr (Utf8) {
                out.Reserve(3);
                if (c < 0x800) {
                    out.PutUnchecked(char(0xC0 | (c >> 6)));
                    out.PutUnchecked(char(0x80 | (c & 0x3F)));
                } else {
                    out.PutUnchecked(char(0xE0 | (c >> 12)));
                    out.PutUnchecked(char(0x80 | ((c >> 6) & 0x3F)));
                    out.PutUnchecked(char(0x80 | (c & 0x3F)));
                }
            } else {
                out.Put(CharT(c));
            }
            ++i;
        }
    }
    out.Put(CharT('"'));
}

// The bytes WriteString writes for the string in UTF-8, quotes included, counted
// without writing it.
inline size_t QuotedUtf8Length(const char16_t* s, size_t n) {
    size_t length = 2;
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (IsPlainAscii(c)) {
            ++length;
        } else if (c < 0x20 || c == u'"' || c == u'\\') {
            const bool shortEscape = c == u'"' || c == u'\\' || c == u'\b' || c == u'\f' || c == u'\n' ||
                                     c == u'\r' || c == u'\t';
            length += shortEscape ? 2 : 6;
        } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(s[i + 1])) {
            length += 4;
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            length += 6;  // lone surrogate
        } else {
            length += c < 0x800 ? 2 : 3;
        }
    }
    return length;
}

}  // namespace json::detail
