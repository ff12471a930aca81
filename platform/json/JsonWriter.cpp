/*
 * Turns a node tree into compact JSON text, as UTF-16 in a QString or as UTF-8 bytes, and gives
 * the kernel paging hints for output buffers. The ToJson functions each create a container, let a
 * DocumentWriter walk the tree depth first into it, and return it once the output is finished. One
 * template serves both encodings.
 */
#include "platform/json/JsonWriter.h"

#include "platform/json/internal/JsonTextOutput.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace json {

void detail::AdviseLargeBuffer(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole huge pages inside the buffer are advised; the rest keeps small pages.
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // The start is rounded up and the end down. With 4 MiB of data starting at address 3 MiB,
    // begin is 4 MiB and end is 6 MiB (from 7), so one huge page is advised.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    // A small buffer can round to an end below begin, and the unsigned difference would then wrap
    // to a huge length.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

void detail::PrefaultBuffer(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Whole small pages inside the range; the kernel backs them with huge pages where
    // the buffer was advised for them. A kernel without the request refuses it, and the
    // pages come as the writing reaches them.
    constexpr uintptr_t kPage = 4096;
    // The same inward rounding keeps neighbouring memory out: address 5000 with 10000 bytes gives
    // 8192 to 12288, one page.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

namespace {

template <class Container, class CharT>
class DocumentWriter {
public:
    explicit DocumentWriter(Container& target, size_t reserve = 256) : m_out(target) { m_out.Reserve(reserve); }

    void Write(const Node& node) {
        WriteNode(node);
        // Called once after the root and not in WriteNode, which runs again for each nested node.
        m_out.Finish();
    }

private:
    using Out = detail::TextOutput<Container, CharT>;
    Out m_out;

    void WriteString(const QString& value) {
        detail::WriteString<Out, CharT>(m_out, reinterpret_cast<const char16_t*>(value.constData()), size_t(value.size()));
    }

    // Uses one level of recursion per level of nesting, which for parsed trees is bounded by
    // MaxDepth.
    void WriteNode(const Node& node) {
        switch (node.Type()) {
        case NodeType::Null: m_out.PutAscii("null", 4); break;
        case NodeType::False: m_out.PutAscii("false", 5); break;
        case NodeType::True: m_out.PutAscii("true", 4); break;
        case NodeType::Number: {
            // The number's stored text goes out as it is, with no conversion through a double that
            // could round it.
            const std::string& text = static_cast<const Number&>(node).Latin1Text();
            m_out.PutAscii(text.data(), text.size());
            break;
        }
        case NodeType::String: WriteString(static_cast<const String&>(node).Value()); break;
        case NodeType::Object: {
            m_out.Put(CharT('{'));
            bool first = true;
            for (const auto& pair : static_cast<const Object&>(node).Pairs()) {
                // The comma goes before each member but the first, so an empty object gives {} and
                // no comma trails.
                if (!first)
                    m_out.Put(CharT(','));
                first = false;
                WriteString(pair.name);
                m_out.Put(CharT(':'));
                // The value is dereferenced unchecked: a JSON null must be a Null node, not an
                // empty pointer.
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
};

}  // namespace

QString ToJson(const Node& node) {
    QString text;
    DocumentWriter<QString, char16_t>(text).Write(node);
    return text;
}

QString ToJson(const Node& node, qsizetype expectedLength) {
    QString text;
    // An estimate that is too small, zero or negative becomes 256 before the cast, since a
    // negative one would turn into an enormous size_t.
    DocumentWriter<QString, char16_t>(text, size_t(std::max<qsizetype>(expectedLength, 256))).Write(node);
    return text;
}

qsizetype QuotedUtf8Length(QStringView text) {
    return qsizetype(detail::QuotedUtf8Length(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

QByteArray ToJsonUtf8(const Node& node) {
    QByteArray text;
    DocumentWriter<QByteArray, char>(text).Write(node);
    return text;
}

}  // namespace json
