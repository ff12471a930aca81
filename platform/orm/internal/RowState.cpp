/*
 * Packs the column values of one row into a compact byte string and reads them back, to rebuild
 * values, fill an object's fields or compare them with current ones. A builder appends columns
 * from a statement, from boxed values or from another state, and Take turns its buffer into a
 * RowState. A column is a kind byte, with a count and payload where the kind has them; neither a
 * name, an index nor the column's type is recorded. A reader must therefore walk from the front
 * with the members in the order they were written, and each read has to consume exactly one
 * column, or all later columns are misread. Nulls are the exception to one byte string per column:
 * a run of them shares two bytes, and the reader counts its way through.
 */
#include "platform/orm/internal/RowState.h"

#include "platform/orm/ObjectManager.h"
#include "platform/orm/internal/Storage.h"
#include "platform/meta/StoredValues.h"
#include "platform/rtl/LargeBlocks.h"
#include "platform/rtl/Nullable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace orm::storage {

namespace {

// Column encodings. Empty stands for the kind's empty value ('', 0, 0.0, False,
// the empty GUID, no bytes, no character), which most columns of a row hold.
// Texts whose characters are all below U+0100 take one byte per character (Latin1),
// others their UTF-16 code units (Text). Consecutive nulls, the bulk of an entity's
// slot columns, are one NullRun byte and a count byte (2 to 255).
enum : uint8_t { kNull, kEmpty, kInteger, kDouble, kText, kGuid, kBytes, kChar, kLatin1, kNullRun };

// Being noreturn, it can end the value-returning readers below without a dummy result.
[[noreturn]] void Corrupt() { throw EOrmException(QStringLiteral("A recorded row state is damaged")); }

// Moves the sign to the lowest bit so that small negative numbers stay short in the 7-bit
// encoding: 0, -1, 1, -2 become 0, 1, 2, 3. For -3, the shift gives -6 and the xor with all ones
// gives 5.
uint64_t ZigZag(int64_t v) { return (uint64_t(v) << 1) ^ uint64_t(v >> 63); }
// The inverse: 5 gives 2 xor -1, which is -3.
int64_t UnZigZag(uint64_t v) { return int64_t(v >> 1) ^ -int64_t(v & 1); }

// Writes a value into a field of type T or rtl::Nullable<T>.
template <class T>
void Put(void* address, bool nullable, T&& value) {
    using V = std::decay_t<T>;
    // The field type is taken from the argument, not from the field, so callers must cast to the
    // exact storage type first. An int64_t passed for a 32-bit field would write eight bytes into
    // four.
    if (nullable) *static_cast<rtl::Nullable<V>*>(address) = rtl::Nullable<V>(std::forward<T>(value));
    else *static_cast<V*>(address) = std::forward<T>(value);
}

// T cannot be deduced here and has to be named by the caller. A field that is not nullable has no
// way to hold a null and gets the default T() instead.
template <class T>
void PutNull(void* address, bool nullable) {
    if (nullable) static_cast<rtl::Nullable<T>*>(address)->SetNull();
    else *static_cast<T*>(address) = T();
}

}  // namespace

// ---- building ------------------------------------------------------------------------

void RowStateBuilder::PutInteger(int64_t value) {
    // Zero takes just the kind byte, so the reader has to treat kEmpty as 0 in an integer column.
    if (value == 0) {
        PutTag(kEmpty);
        return;
    }
    PutTag(kInteger);
    // Seven bits go into each byte, lowest first, and the high bit says that another byte follows.
    // 300 becomes 600 by ZigZag and is written as D8 04: 600 & 7F is 58, with the high bit D8, and
    // 600 >> 7 is 4.
    uint64_t v = ZigZag(value);
    while (v >= 0x80) {
        m_buffer.push_back(char(uint8_t(v) | 0x80));
        v >>= 7;
    }
    m_buffer.push_back(char(uint8_t(v)));
}

void RowStateBuilder::PutDouble(double value) {
    // Only the positive zero is the empty value: the negative one keeps its sign.
    if (value == 0 && !std::signbit(value)) {
        PutTag(kEmpty);
        return;
    }
    // The eight bytes are copied as they lie in memory, so any bit pattern, including NaN and
    // negative zero, comes back unchanged.
    PutTag(kDouble);
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    m_buffer.append(bytes, sizeof value);
}

// The same 7-bit groups as in PutInteger but without ZigZag, as a length has no sign. Lengths up
// to 127 take one byte, and ReadCount is the counterpart.
void RowStateBuilder::PutCount(uint64_t n) {
    while (n >= 0x80) {
        m_buffer.push_back(char(uint8_t(n) | 0x80));
        n >>= 7;
    }
    m_buffer.push_back(char(uint8_t(n)));
}

// The count is in UTF-16 units for both encodings, so a reader of kText must double it to get
// bytes. "abc" takes 5 bytes (kind, count 3, three characters), while a single U+03A9 takes 4
// (kind, count 1, two bytes). One unit of U+0100 or above puts the whole text into the wide form.
void RowStateBuilder::PutText(const char16_t* units, size_t count) {
    if (count == 0) {
        PutTag(kEmpty);
        return;
    }
    size_t i = 0;
    while (i < count && units[i] < 0x100) ++i;
    if (i == count) {
        PutTag(kLatin1);
        PutCount(count);
        char* out = m_buffer.extend(count);
        for (size_t k = 0; k < count; ++k) out[k] = char(uchar(units[k]));
        return;
    }
    PutTag(kText);
    PutCount(count);
    m_buffer.append(reinterpret_cast<const char*>(units), count * sizeof(char16_t));
}

void RowStateBuilder::PutGuid(const rtl::TGUID& guid) {
    if (guid.IsEmpty()) {
        PutTag(kEmpty);
        return;
    }
    // No count is written, since the payload is fixed at 16 bytes; the assertion keeps this in
    // step with the 16 that GuidPayload and the 17 that Skip use.
    PutTag(kGuid);
    static_assert(sizeof(rtl::TGUID) == 16);
    m_buffer.append(reinterpret_cast<const char*>(&guid), sizeof guid);
}

void RowStateBuilder::PutBytes(const char* data, size_t count) {
    if (count == 0) {
        PutTag(kEmpty);
        return;
    }
    PutTag(kBytes);
    PutCount(count);
    m_buffer.append(data, count);
}

// Result column i belongs to member i, so the query must select the columns in member order.
// Columns before from are not added here; the caller has to have put them in already, or the state
// starts at the wrong member.
void RowStateBuilder::AddRow(const Statement& st, const std::vector<const TRttiOptimization*>& members, int from) {
    const int count = int(members.size());
    for (int i = from; i < count; ++i) {
        const TRttiOptimization& member = *members[size_t(i)];
        // A database NULL in a column that is not nullable is recorded as the kind's empty value,
        // so it later compares equal to 0 or an empty text and not to null.
        if (!st.IsNull(i)) AddStored(st, i, member);
        else if (member.IsNullableColumn()) PutNull();
        else PutTag(kEmpty);
    }
}

// Records the column and also hands the parsed GUID to the caller, which saves decoding it a
// second time. A NULL and a zero-length text are treated alike: out is the empty GUID, and the
// state gets a null or an empty value depending on whether the column is nullable.
void RowStateBuilder::AddGuidColumn(const Statement& st, int column, const TRttiOptimization& member,
                                    rtl::TGUID& out) {
    out = rtl::TGUID();
    int length = 0;
    const char* text = st.IsNull(column) ? nullptr : st.ColumnUtf8(column, length);
    if (length == 0) {
        if (member.IsNullableColumn()) PutNull();
        else PutTag(kEmpty);
        return;
    }
    if (!ParseGuid(text, length, out)) InvalidStored(member, QString::fromUtf8(text, length));
    PutGuid(out);
}

// Expects a column that is not NULL, which AddRow has checked. The value is normalised to the form
// the member holds, not the form the database holds, so that a recorded column can be compared
// with a field directly.
void RowStateBuilder::AddStored(const Statement& st, int column, const TRttiOptimization& member) {
    switch (member.GetColumnKind()) {
        case ColumnKind::String: {
            int length = 0;
            const char* text = st.ColumnUtf8(column, length);
            // Plain ASCII is kept as it is; anything else goes through the decoder
            // the text members are read with.
            int i = 0;
            while (i < length && uchar(text[i]) < 0x80) ++i;
            // ASCII bytes are the same in UTF-8 and Latin1, so they can be copied without building
            // a QString. A text with U+00E9 cannot: UTF-8 holds it as C3 A9, whereas Latin1 needs
            // the single byte E9, which PutText produces after decoding.
            if (i == length) {
                if (length == 0) {
                    PutTag(kEmpty);
                    return;
                }
                PutTag(kLatin1);
                PutCount(uint64_t(length));
                m_buffer.append(text, size_t(length));
                return;
            }
            const QString decoded = QString::fromUtf8(text, length);
            PutText(reinterpret_cast<const char16_t*>(decoded.utf16()), size_t(decoded.size()));
            return;
        }
        case ColumnKind::Char: {
            const QString text = st.ColumnText(column);
            // A first character of U+0000 counts as no character, just as an empty text does.
            // Further characters of a longer text are dropped.
            if (text.isEmpty() || text.at(0).isNull()) {
                PutTag(kEmpty);
                return;
            }
            PutTag(kChar);
            const char16_t unit = text.at(0).unicode();
            m_buffer.append(reinterpret_cast<const char*>(&unit), 2);
            return;
        }
        case ColumnKind::Int32:
        // Narrowed to 32 bits before recording, the width that SameInteger and Value later use.
        case ColumnKind::EnumOrdinal: PutInteger(int32_t(st.ColumnInt64(column))); return;
        case ColumnKind::Int64:
        case ColumnKind::Currency: PutInteger(st.ColumnInt64(column)); return;
        case ColumnKind::Boolean: PutInteger(st.ColumnInt64(column) != 0 ? 1 : 0); return;
        case ColumnKind::Double:
        case ColumnKind::DateTime: PutDouble(st.ColumnDouble(column)); return;
        case ColumnKind::Guid: {
            rtl::TGUID guid;
            AddGuidColumn(st, column, member, guid);
            return;
        }
        // The ordinal is recorded in place of the name, so that both enum column kinds look the
        // same to the reader. A text that matches no name goes to InvalidStored.
        case ColumnKind::EnumName: {
            const QString text = st.ColumnText(column);
            const int ordinal = member.RealType()->EnumOrdinalOf(text);
            if (ordinal < 0) InvalidStored(member, text);
            PutInteger(ordinal);
            return;
        }
        case ColumnKind::Bytes: {
            const QByteArray bytes = st.ColumnBlob(column);
            PutBytes(bytes.constData(), size_t(bytes.size()));
            return;
        }
    }
    PutNull();
}

// The counterpart of AddStored for a value already in memory; both must produce the same encoding
// for the same value. An empty or null value is recorded as null even when the column is not
// nullable, unlike in AddRow.
void RowStateBuilder::AddValue(const TRttiOptimization& member, const meta::TValue& v) {
    if (v.IsEmptyOrNull()) {
        PutNull();
        return;
    }
    switch (member.GetColumnKind()) {
        case ColumnKind::String: {
            const QString text = v.AsString();  // a text payload is shared, not copied
            PutText(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
            return;
        }
        case ColumnKind::Char: {
            const QChar c = v.AsChar();
            if (c.isNull()) {
                PutTag(kEmpty);
                return;
            }
            PutTag(kChar);
            const char16_t unit = c.unicode();
            m_buffer.append(reinterpret_cast<const char*>(&unit), 2);
            return;
        }
        case ColumnKind::Int32:
        case ColumnKind::EnumOrdinal:
        case ColumnKind::EnumName:
        case ColumnKind::Int64: PutInteger(v.AsOrdinal()); return;
        case ColumnKind::Boolean: PutInteger(v.AsBoolean() ? 1 : 0); return;
        // Recorded as the scaled integer, which Value and ApplyTo turn back with FromScaled, so no
        // rounding through a double takes place.
        case ColumnKind::Currency: PutInteger(v.AsCurrency().Scaled); return;
        case ColumnKind::Double:
        case ColumnKind::DateTime: PutDouble(v.AsDouble()); return;
        case ColumnKind::Guid: PutGuid(v.AsGuid()); return;
        case ColumnKind::Bytes: {
            const QByteArray bytes = v.AsBytes();
            PutBytes(bytes.constData(), size_t(bytes.size()));
            return;
        }
    }
    PutNull();
}

// Writes the nulls counted in m_nulls, which must happen before anything else is appended or the
// columns would change places. 300 nulls become runs of 255 and 45; 256 become a run of 255 and
// one kNull byte, because a run of one would be longer than kNull and Tag rejects it.
void RowStateBuilder::FlushNulls() {
    size_t n = m_nulls;
    m_nulls = 0;
    for (; n >= 2; n -= std::min<size_t>(n, 255)) {
        m_buffer.push_back(char(kNullRun));
        m_buffer.push_back(char(uint8_t(std::min<size_t>(n, 255))));
    }
    if (n == 1) m_buffer.push_back(char(kNull));
}

// Copies one column from another state without decoding it, which needs no member and keeps the
// encoding. The reader ends up at the next column.
void RowStateBuilder::AddRecorded(RowStateReader& reader) {
    // A null cannot be copied as bytes, since it may be one of many sharing a run. It is counted
    // again instead, which also joins nulls that were separate in the source.
    if (reader.Tag() == kNull) {
        reader.Next();
        PutNull();
        return;
    }
    if (m_nulls) FlushNulls();
    // The raw append goes past the Put methods, so pending nulls had to be written first. Skip
    // then finds where the column ends.
    const uint8_t* from = reader.m_p;
    reader.Skip();
    m_buffer.append(reinterpret_cast<const char*>(from), size_t(reader.m_p - from));
}

// An estimate that spares repeated growth while a row is built. The 10 is the longest count: 64
// bits in groups of seven. A text is counted at one byte per character, its Latin1 size, although
// a wide one takes two.
void RowStateBuilder::Reserve(size_t recorded, const std::vector<meta::TValue>& values) {
    // A kind byte and a count come before a payload; other values take at most 17 bytes.
    constexpr size_t kHeader = 1 + 10;
    size_t bytes = recorded;
    for (const meta::TValue& v : values) {
        switch (v.GetTag()) {
            case meta::TValue::Tag::String: bytes += kHeader + size_t(v.AsString().size()); break;
            case meta::TValue::Tag::Bytes: bytes += kHeader + size_t(v.AsBytes().size()); break;
            default: bytes += 1 + 16; break;
        }
    }
    m_buffer.reserve(m_buffer.size() + bytes);
}

// Pending nulls are still outside the buffer and have to be written before its size is taken, or a
// row ending in nulls would lose its last columns.
RowState RowStateBuilder::Take() {
    if (m_nulls) FlushNulls();
    RowState state;
    const size_t size = m_buffer.size();
    // RowState keeps its size in 32 bits, so a longer row is refused and not cut short.
    if (size > UINT32_MAX) throw EOrmException(QStringLiteral("A row is too long to be recorded"));
    state.m_size = uint32_t(size);
    // A large buffer is handed over without copying, so the state owns the block from here on. A
    // smaller one is copied into an array of its exact length.
    if (size >= rtl::kLargeBlockBytes) {
        state.m_data = reinterpret_cast<uint8_t*>(m_buffer.release());
        return state;
    }
    state.m_data = new uint8_t[size];
    if (size) std::memcpy(state.m_data, m_buffer.data(), size);
    Clear();
    return state;
}

// The size alone tells how the memory was obtained, so this threshold must stay the same as in
// Take, and m_size must not change while the data is held. Clearing both members makes a repeated
// call harmless.
void RowState::Release() noexcept {
    if (m_size >= rtl::kLargeBlockBytes) rtl::FreeBlock(m_data);
    else delete[] m_data;
    m_data = nullptr;
    m_size = 0;
}

StateBuffer::~StateBuffer() { rtl::FreeBlock(m_data); }

// At least doubles the capacity, so appending byte by byte does not reallocate each time. The
// members are changed only after the allocation has succeeded.
void StateBuffer::Grow(size_t needed) {
    size_t capacity = std::max<size_t>({needed, m_capacity * 2, 256});
    auto* grown = static_cast<char*>(rtl::ResizeBlock(m_data, capacity));
    if (!grown) throw std::bad_alloc();
    m_data = grown;
    m_capacity = capacity;
}

// ---- reading -------------------------------------------------------------------------

uint8_t RowStateReader::Tag() const {
    if (m_p >= m_end) Corrupt();
    if (*m_p == kNullRun) {
        if (m_end - m_p < 2 || m_p[1] < 2) Corrupt();
        return kNull;
    }
    return *m_p;
}

// Passes the kind byte, leaving the reader at the payload, if there is one. Callers call Tag
// first, which checks that the bytes are there. In a run of 3 the position stays on the run byte
// while m_runLeft goes 2, 1, 0, and then moves past both bytes.
void RowStateReader::Next() {
    if (*m_p != kNullRun) {
        ++m_p;
        return;
    }
    if (m_runLeft == 0) m_runLeft = m_p[1];
    if (--m_runLeft == 0) m_p += 2;
}

// Expects the kind byte to be passed already. Ten groups of seven bits cover 64 bits, so a tenth
// byte that still announces another one is taken as damage.
int64_t RowStateReader::Integer() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_p >= m_end) Corrupt();
        const uint8_t b = *m_p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return UnZigZag(v);
    }
    Corrupt();
}

double RowStateReader::Double() {
    double d;
    if (m_end - m_p < int(sizeof d)) Corrupt();
    std::memcpy(&d, m_p, sizeof d);
    m_p += sizeof d;
    return d;
}

rtl::TGUID RowStateReader::GuidPayload() {
    rtl::TGUID g;
    if (m_end - m_p < 16) Corrupt();
    std::memcpy(static_cast<void*>(&g), m_p, 16);
    m_p += 16;
    return g;
}

namespace {

// A length as PutText and PutBytes write it.
size_t ReadCount(const uint8_t*& p, const uint8_t* end) {
    uint64_t n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p >= end) Corrupt();
        const uint8_t b = *p++;
        n |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80)) return size_t(n);
    }
    Corrupt();
}

}  // namespace

// Unlike Integer, Double and Bytes, this reads the kind byte itself, since the two text encodings
// differ in their payload. The caller must have made sure that it is kText or kLatin1; anything
// but kLatin1 is read as wide.
QString RowStateReader::Text() {
    const uint8_t tag = *m_p++;
    const size_t n = ReadCount(m_p, m_end);
    if (tag == kLatin1) {
        if (size_t(m_end - m_p) < n) Corrupt();
        QString text = QString::fromLatin1(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return text;
    }
    if (size_t(m_end - m_p) < n * 2) Corrupt();
    QString text(qsizetype(n), Qt::Uninitialized);
    // Copied and not read in place as 16-bit units, because the payload may start at an odd
    // address.
    std::memcpy(text.data(), m_p, n * 2);
    m_p += n * 2;
    return text;
}

QByteArray RowStateReader::Bytes() {
    const size_t n = ReadCount(m_p, m_end);
    if (size_t(m_end - m_p) < n) Corrupt();
    QByteArray bytes(reinterpret_cast<const char*>(m_p), qsizetype(n));
    m_p += n;
    return bytes;
}

// Advances by one column without needing its member. Integers have to be decoded to find their
// end, as they carry no length; the fixed sizes include the kind byte, such as 1 + 16 for a GUID.
void RowStateReader::Skip() {
    switch (Tag()) {
        case kNull:
        case kEmpty: Next(); return;
        case kInteger: ++m_p; Integer(); return;
        case kDouble: m_p += 1 + sizeof(double); return;
        case kGuid: m_p += 17; return;
        case kChar: m_p += 3; return;
        case kText: {
            ++m_p;
            const size_t n = ReadCount(m_p, m_end);
            m_p += n * 2;
            return;
        }
        case kLatin1:
        case kBytes: {
            ++m_p;
            const size_t n = ReadCount(m_p, m_end);
            m_p += n;
            return;
        }
    }
    Corrupt();
}

// Boxes the column in the type its member expects: the recorded kind gives the encoding, the
// member's column kind the meaning. The integer 1 thus becomes True, an enum ordinal or a currency
// of scaled value 1.
meta::TValue RowStateReader::Value(const TRttiOptimization& member) {
    const ColumnKind kind = member.GetColumnKind();
    const uint8_t tag = Tag();
    Next();
    switch (tag) {
        case kNull: return meta::TValue::Null();
        // The kind byte alone does not tell which empty value is meant, so the column kind
        // decides.
        case kEmpty:
            switch (kind) {
                case ColumnKind::String: return meta::TValue(QString());
                case ColumnKind::Char: return meta::TValue(QChar());
                case ColumnKind::Int32:
                case ColumnKind::EnumOrdinal:
                case ColumnKind::EnumName: return meta::TValue(int32_t(0));
                case ColumnKind::Int64: return meta::TValue(int64_t(0));
                case ColumnKind::Double: return meta::TValue(0.0);
                case ColumnKind::Currency: return meta::TValue(rtl::Currency());
                case ColumnKind::Boolean: return meta::TValue(false);
                case ColumnKind::DateTime: return meta::TValue::FromDateTime(0.0);
                case ColumnKind::Guid: return meta::TValue(rtl::TGUID());
                case ColumnKind::Bytes: return meta::TValue(QByteArray());
            }
            return meta::TValue();
        case kInteger: {
            const int64_t v = Integer();
            switch (kind) {
                case ColumnKind::Int32:
                case ColumnKind::EnumOrdinal:
                case ColumnKind::EnumName: return meta::TValue(int32_t(v));
                case ColumnKind::Currency: return meta::TValue(rtl::Currency::FromScaled(v));
                case ColumnKind::Boolean: return meta::TValue(v != 0);
                default: return meta::TValue(int64_t(v));
            }
        }
        case kDouble: {
            const double d = Double();
            return kind == ColumnKind::DateTime ? meta::TValue::FromDateTime(d) : meta::TValue(d);
        }
        case kText:
        // Text reads the kind byte itself, so the step made by Next is taken back.
        case kLatin1: --m_p; return meta::TValue(Text());
        case kGuid: return meta::TValue(GuidPayload());
        case kBytes: return meta::TValue(Bytes());
        case kChar: {
            char16_t unit;
            if (m_end - m_p < 2) Corrupt();
            std::memcpy(&unit, m_p, 2);
            m_p += 2;
            return meta::TValue(QChar(unit));
        }
    }
    Corrupt();
}

bool RowStateReader::SameText(uint8_t tag, QStringView text) {
    // Texts compare without decoding the recorded one.
    if (tag == kEmpty) {
        // Each path moves past the column even when the texts differ, so that the reader is ready
        // for the next member.
        ++m_p;
        return text.isEmpty();
    }
    if (tag == kLatin1) {
        ++m_p;
        const size_t n = ReadCount(m_p, m_end);
        if (size_t(m_end - m_p) < n) Corrupt();
        StoredTextSeam.Pass(text.utf16());
        const bool same = text == QLatin1StringView(reinterpret_cast<const char*>(m_p), qsizetype(n));
        m_p += n;
        return same;
    }
    if (tag != kText) {
        Skip();
        return false;
    }
    ++m_p;
    const size_t n = ReadCount(m_p, m_end);
    if (size_t(m_end - m_p) < n * 2) Corrupt();
    StoredTextSeam.Pass(text.utf16());
    // The lengths are compared first, which keeps memcmp from reading beyond the shorter current
    // text.
    const bool same = size_t(text.size()) == n && std::memcmp(text.utf16(), m_p, n * 2) == 0;
    m_p += n * 2;
    return same;
}

// Null must be ruled out by the caller. Two NaN values count as the same, otherwise such a field
// would appear changed at each comparison; a negative and a positive zero are the same too,
// although they are recorded differently.
bool RowStateReader::SameDouble(uint8_t tag, double now) {
    ++m_p;
    const double recorded = tag == kDouble ? Double() : 0.0;
    return recorded == now || (std::isnan(recorded) && std::isnan(now));
}

bool RowStateReader::SameInteger(uint8_t tag, ColumnKind kind, int64_t now) {
    ++m_p;
    const int64_t recorded = tag == kInteger ? Integer() : 0;
    switch (kind) {
        case ColumnKind::Int32:
        case ColumnKind::EnumOrdinal:
        // Both sides are cut to the width or meaning of the column before comparing; for a
        // Boolean, any two values other than 0 are the same.
        case ColumnKind::EnumName: return int32_t(now) == int32_t(recorded);
        case ColumnKind::Boolean: return (now != 0) == (recorded != 0);
        default: return now == recorded;
    }
}

// Compares a field in its own storage with the recorded column, without boxing it. Returns 1 for
// the same, 0 for different and -1 when this pairing of field and column is not handled here. With
// 1 or 0 the column is consumed; with -1 the reader has not moved, so the caller can still compare
// it by Same.
int RowStateReader::SameStored(const TRttiOptimization& member, const void* at) {
    const meta::TypeInfo* type = member.Field()->FieldType();
    const bool nullable = type->IsNullable();
    const meta::TypeKind kind = nullable ? type->ElementType()->Kind() : type->Kind();
    const ColumnKind column = member.GetColumnKind();
    // The value as LoadStoredValue boxes it and Same compares it, by kind.
    auto hasValue = [&](auto* dummy) {
        using T = std::remove_pointer_t<decltype(dummy)>;
        return !nullable || static_cast<const rtl::Nullable<T>*>(at)->HasValue();
    };
    // Returns a reference into the field, so a text is compared without being copied.
    auto value = [&](auto* dummy) -> const auto& {
        using T = std::remove_pointer_t<decltype(dummy)>;
        return nullable ? static_cast<const rtl::Nullable<T>*>(at)->Value() : *static_cast<const T*>(at);
    };
    // A nullable without value compares as a null state value does.
    auto noValue = [&]() {
        const uint8_t tag = Tag();
        Skip();
        return int(tag == kNull);
    };
    switch (kind) {
        case meta::TypeKind::String: {
            if (column != ColumnKind::String) return -1;
            if (!hasValue(static_cast<QString*>(nullptr))) return noValue();
            const uint8_t tag = Tag();
            if (tag == kNull) {
                Skip();
                return 0;
            }
            return SameText(tag, value(static_cast<QString*>(nullptr))) ? 1 : 0;
        }
        case meta::TypeKind::Double:
        case meta::TypeKind::DateTime:
        case meta::TypeKind::Date:
        case meta::TypeKind::Time: {
            if (column != ColumnKind::Double && column != ColumnKind::DateTime) return -1;
            static_assert(std::is_same_v<rtl::TDateTime, double>);
            if (!hasValue(static_cast<double*>(nullptr))) return noValue();
            const uint8_t tag = Tag();
            if (tag == kNull) {
                Skip();
                return 0;
            }
            return SameDouble(tag, value(static_cast<double*>(nullptr))) ? 1 : 0;
        }
        case meta::TypeKind::Int32:
        case meta::TypeKind::Int64:
        case meta::TypeKind::Boolean:
        case meta::TypeKind::Enum: {
            int64_t now = 0;
            if (kind == meta::TypeKind::Enum) {
                if (nullable || (column != ColumnKind::EnumOrdinal && column != ColumnKind::EnumName)) return -1;
                now = meta::StoredOrdinal(at);
            } else if (kind == meta::TypeKind::Int32) {
                if (column != ColumnKind::Int32) return -1;
                if (!hasValue(static_cast<int32_t*>(nullptr))) return noValue();
                now = value(static_cast<int32_t*>(nullptr));
            } else if (kind == meta::TypeKind::Int64) {
                if (column != ColumnKind::Int64) return -1;
                if (!hasValue(static_cast<int64_t*>(nullptr))) return noValue();
                now = value(static_cast<int64_t*>(nullptr));
            } else {
                if (column != ColumnKind::Boolean) return -1;
                if (!hasValue(static_cast<bool*>(nullptr))) return noValue();
                now = value(static_cast<bool*>(nullptr)) ? 1 : 0;
            }
            const uint8_t tag = Tag();
            if (tag == kNull) {
                Skip();
                return 0;
            }
            // Tag does not move the reader, so -1 can still be returned at this point.
            if (tag != kEmpty && tag != kInteger) return -1;
            return SameInteger(tag, column, now) ? 1 : 0;
        }
        default: return -1;
    }
}

// Compares a boxed value and always consumes the column. A null is the same as a null and nothing
// else: a recorded empty text against a null value is a difference.
bool RowStateReader::Same(const TRttiOptimization& member, const meta::TValue& current) {
    const uint8_t tag = Tag();
    if (current.IsEmptyOrNull()) {
        Skip();
        return tag == kNull;
    }
    if (tag == kNull) {
        Skip();
        return false;
    }
    switch (member.GetColumnKind()) {
        case ColumnKind::String: return SameText(tag, current.AsString());
        case ColumnKind::Double:
        case ColumnKind::DateTime: return SameDouble(tag, current.AsDouble());
        case ColumnKind::Int32:
        case ColumnKind::EnumOrdinal:
        case ColumnKind::EnumName:
        case ColumnKind::Int64:
        case ColumnKind::Boolean:
        case ColumnKind::Currency: {
            ++m_p;
            const int64_t recorded = tag == kInteger ? Integer() : 0;
            switch (member.GetColumnKind()) {
                case ColumnKind::Int32:
                case ColumnKind::EnumOrdinal:
                case ColumnKind::EnumName:
                    // Compared as the 32-bit values the state holds.
                    return current.GetTag() == meta::TValue::Tag::Int32 ? current.AsInteger() == int32_t(recorded)
                                                                         : current.AsOrdinal() == recorded;
                case ColumnKind::Boolean: return current.AsBoolean() == (recorded != 0);
                case ColumnKind::Currency: return current.AsCurrency().Scaled == recorded;
                default: return current.AsOrdinal() == recorded;
            }
        }
        case ColumnKind::Guid: {
            ++m_p;
            const rtl::TGUID recorded = tag == kGuid ? GuidPayload() : rtl::TGUID();
            return current.AsGuid() == recorded;
        }
        // Kinds without a direct comparison are decoded first. The reader still stands on the kind
        // byte, as Value requires.
        default: {
            const meta::TValue recorded = Value(member);
            return SameCell(member, recorded, current);
        }
    }
}

// Returns False for a null and then leaves out untouched; an empty GUID is a value and returns
// True.
bool RowStateReader::Guid(rtl::TGUID& out) {
    const uint8_t tag = Tag();
    Next();
    if (tag == kNull) return false;
    if (tag == kEmpty) {
        out = rtl::TGUID();
        return true;
    }
    if (tag != kGuid) Corrupt();
    out = GuidPayload();
    return true;
}

// Writes the column into the object's field. Where the recorded encoding does not fit the field's
// storage type, the switch is left before anything is consumed, and the setter at the end gets the
// column through Value.
void RowStateReader::ApplyTo(rtl::TObject* obj, const TRttiOptimization& member) {
    const meta::TypeInfo* type = member.MemberType();
    const bool nullable = type->IsNullable();
    const uint8_t tag = Tag();
    const bool isNull = tag == kNull;
    if (isNull && member.Field()->IsUnsetSlot(obj)) {
        // A sparse slot never written reads as null already: no storage for it.
        Next();
        return;
    }
    void* address = member.Field()->UnreportedAddress(obj);
    // The common storage types are written in place; others through the field's setter.
    switch (member.RealType()->Kind()) {
        case meta::TypeKind::String:
            if (tag != kNull && tag != kEmpty && tag != kText && tag != kLatin1) break;
            if (isNull || tag == kEmpty) {
                Next();
                if (isNull) PutNull<QString>(address, nullable);
                else Put(address, nullable, QString());
            } else {
                // There is no Next before this, because Text takes the kind byte itself.
                Put(address, nullable, Text());
            }
            return;
        case meta::TypeKind::Int32:
        case meta::TypeKind::UInt32:
        case meta::TypeKind::Int64:
        case meta::TypeKind::Currency:
        case meta::TypeKind::Boolean: {
            if (tag != kNull && tag != kEmpty && tag != kInteger) break;
            Next();
            const int64_t v = tag == kInteger ? Integer() : 0;
            switch (member.RealType()->Kind()) {
                // The casts choose the type that Put writes, so each must match the field's
                // storage type exactly.
                case meta::TypeKind::Int32:
                    if (isNull) PutNull<int32_t>(address, nullable);
                    else Put(address, nullable, int32_t(v));
                    return;
                case meta::TypeKind::UInt32:
                    if (isNull) PutNull<uint32_t>(address, nullable);
                    else Put(address, nullable, uint32_t(v));
                    return;
                case meta::TypeKind::Int64:
                    if (isNull) PutNull<int64_t>(address, nullable);
                    else Put(address, nullable, int64_t(v));
                    return;
                case meta::TypeKind::Currency:
                    if (isNull) PutNull<rtl::Currency>(address, nullable);
                    else Put(address, nullable, rtl::Currency::FromScaled(v));
                    return;
                default:
                    if (isNull) PutNull<bool>(address, nullable);
                    else Put(address, nullable, v != 0);
                    return;
            }
        }
        case meta::TypeKind::Double:
        case meta::TypeKind::DateTime:
        case meta::TypeKind::Date:
        case meta::TypeKind::Time: {
            if (tag != kNull && tag != kEmpty && tag != kDouble) break;
            Next();
            if (isNull) PutNull<double>(address, nullable);
            else Put(address, nullable, tag == kDouble ? Double() : 0.0);
            return;
        }
        case meta::TypeKind::Guid: {
            if (tag != kNull && tag != kEmpty && tag != kGuid) break;
            Next();
            if (isNull) PutNull<rtl::TGUID>(address, nullable);
            else Put(address, nullable, tag == kGuid ? GuidPayload() : rtl::TGUID());
            return;
        }
        default: break;
    }
    member.Field()->SetUnreported(obj, Value(member));
}

// Consumes nulls from the run or single null at the reader's position and returns how many, 0 when
// the next column is not null or the state has ended. With 10 left in a run and most at 4, it
// returns 4 and leaves 6 for later calls.
size_t RowStateReader::SkipNulls(size_t most) {
    if (m_p >= m_end) return 0;
    if (*m_p == kNull) {
        ++m_p;
        return 1;
    }
    if (*m_p != kNullRun) return 0;
    if (m_runLeft == 0) {
        if (m_end - m_p < 2 || m_p[1] < 2) Corrupt();
        m_runLeft = m_p[1];
    }
    const size_t n = std::min<size_t>(most, m_runLeft);
    m_runLeft = uint8_t(m_runLeft - n);
    if (m_runLeft == 0) m_p += 2;
    return n;
}

// For an object just constructed, whose fields still have their initial values: where that already
// equals what is recorded, the column is passed over and the field is not touched. On an object
// already in use this would leave old values standing.
void RowStateReader::ApplyToNew(rtl::TObject* obj, const TRttiOptimization& member) {
    if (member.IsConstructedEmpty()) {
        // An empty value in a nullable column is not a null, so it is not skipped here and goes on
        // to ApplyTo.
        if (member.IsNullableColumn()) {
            if (SkipNulls(1)) return;
        } else if (m_p < m_end && *m_p == kEmpty) {
            ++m_p;
            return;
        }
    }
    ApplyTo(obj, member);
}

// The state's size less the bytes of the changed columns. The indexes in changed must ascend
// without repeats, since the walk goes forward once and waits for each in turn. A null inside a
// run counts as 0 bytes, except the last of the run, on which the reader passes both.
size_t UnchangedBytes(const RowState& state, const std::vector<size_t>& changed) {
    size_t bytes = state.Size();
    RowStateReader reader(state);
    size_t next = 0;
    for (size_t i = 0; next < changed.size() && reader.m_p < reader.m_end; ++i) {
        const uint8_t* at = reader.m_p;
        reader.Skip();
        if (changed[next] != i) continue;
        bytes -= size_t(reader.m_p - at);
        ++next;
    }
    return bytes;
}

// Columns have no fixed offsets, so those before index are skipped one by one, and the cost grows
// with the index.
bool ColumnGuid(const RowState& state, size_t index, rtl::TGUID& out) {
    RowStateReader reader(state);
    for (size_t i = 0; i < index; ++i) reader.Skip();
    return reader.Guid(out);
}

// Builds a new state with one column replaced and leaves the given one as it is. An index beyond
// the members replaces nothing.
RowState WithColumn(const TClassMapping& map, const RowState& state, size_t index, const meta::TValue& value) {
    const auto& members = map.StateMembers();
    RowStateReader reader(state);
    RowStateBuilder builder;
    for (size_t i = 0; i < members.size(); ++i) {
        // Read for the replaced column as well, because this is what moves the reader on to the
        // next one.
        const meta::TValue cell = reader.Value(*members[i]);
        builder.AddValue(*members[i], i == index ? value : cell);
    }
    return builder.Take();
}

}  // namespace orm::storage
