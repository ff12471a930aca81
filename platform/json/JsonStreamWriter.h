#pragma once
// Compact JSON text written piece by piece, for writers that walk their own data
// instead of building a document first: as UTF-8 bytes, or as UTF-16 for a QString.
// Strings are escaped and numbers follow the number rule exactly as the document
// writer (JsonWriter.h) and the node factory (JsonNodeAdapters.h) write them, so a
// document written here is character for character the dump of the same document
// built as a tree.
//
// Commas are placed by the writer: a value or a name that follows another member
// of the same object or array gets one. The caller keeps the structure well formed
// (a name before each value of an object, begin and end paired).

#include "platform/json/internal/JsonTextOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>

namespace json {

class JsonStreamWriter {
public:
    enum class Encoding : uint8_t { Utf8, Utf16 };

    // A name written as the name of many pairs: its finished text (quoted, escaped,
    // with the colon) in both encodings.
    struct PreparedName {
        std::string utf8;
        std::u16string utf16;
    };
    static PreparedName Prepare(QStringView name);

    explicit JsonStreamWriter(Encoding encoding = Encoding::Utf8)
        : m_out8(m_bytes), m_out16(m_chars), m_wide(encoding == Encoding::Utf16) {}
    JsonStreamWriter(const JsonStreamWriter&) = delete;
    JsonStreamWriter& operator=(const JsonStreamWriter&) = delete;

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // The name of the next pair.
    void Name(QStringView name) {
        Separate();
        Emit([&](auto& out) { Quoted(out, name); out.Put(':'); });
        m_separate = false;
    }
    void Name(const PreparedName& name) {
        Separate();
        if (m_wide) m_out16.PutRun(name.utf16.data(), name.utf16.size());
        else m_out8.PutRun(name.utf8.data(), name.utf8.size());
        m_separate = false;
    }

    void Null() { Literal("null", 4); }
    // A pair whose value is null, in one step (the common case of sparse records).
    void NullPair(const PreparedName& name) {
        Separate();
        if (m_wide) {
            m_out16.Reserve(name.utf16.size() + 4);
            m_out16.PutRun(name.utf16.data(), name.utf16.size());
            m_out16.PutAscii("null", 4);
        } else {
            m_out8.Reserve(name.utf8.size() + 4);
            m_out8.PutRun(name.utf8.data(), name.utf8.size());
            m_out8.PutAscii("null", 4);
        }
        m_separate = true;
    }
    void Boolean(bool value) { value ? Literal("true", 4) : Literal("false", 5); }
    void Integer(int64_t value);
    // The number rule (JsonNumberText.h); NaN and the infinities raise rtl::EInvalidOp
    // and write nothing.
    void Number(double value);
    void String(QStringView value) {
        Separate();
        Emit([&](auto& out) { Quoted(out, value); });
        m_separate = true;
    }

    // Room for `units` bytes (UTF-8) or characters (UTF-16) in all, taken at once, so
    // that a text whose length is known about beforehand is written without growing.
    void ReserveTotal(size_t units) {
        Emit([units](auto& out) { out.ReserveTotal(units); });
    }

    // The text written so far, as UTF-8 bytes or as a QString; the writer starts afresh.
    QByteArray Take();
    QString TakeString();
    // Drops what was written.
    void Clear();

private:
    using Out8 = detail::TextOutput<QByteArray, char>;
    using Out16 = detail::TextOutput<QString, char16_t>;

    template <class F>
    void Emit(F&& write) {
        if (m_wide) write(m_out16);
        else write(m_out8);
    }
    template <class Out>
    static void Quoted(Out& out, QStringView text) {
        using CharT = std::conditional_t<std::is_same_v<Out, Out8>, char, char16_t>;
        detail::WriteString<Out, CharT>(out, reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    }
    void Separate() {
        if (m_separate) Emit([](auto& out) { out.Put(','); });
    }
    void Open(char c) {
        Separate();
        Emit([c](auto& out) { out.Put(c); });
        m_separate = false;
    }
    void Close(char c) {
        Emit([c](auto& out) { out.Put(c); });
        m_separate = true;
    }
    void Literal(const char* text, size_t length) {
        Separate();
        Emit([&](auto& out) { out.PutAscii(text, length); });
        m_separate = true;
    }

    QByteArray m_bytes;
    QString m_chars;
    Out8 m_out8;
    Out16 m_out16;
    bool m_wide;
    bool m_separate = false;
};

}  // namespace json
