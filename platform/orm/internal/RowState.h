#pragma once
// The recorded state of a held row: the column values the object manager compares
// an object with to find its changed columns. The columns are kept one after the
// other in a compact encoding (a kind byte, then the payload unless the value is
// null or its kind's empty value), so an unchanged loaded object costs a few bytes
// per column rather than a typed value each.
//
// Decoded, a column gives the state value ReadCell gives for the stored value, and
// Same answers what SameCell answers for the state value that was recorded.

#include "platform/meta/Value.h"
#include "platform/orm/Mapping.h"
#include "platform/orm/SQLite.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orm::storage {

class RowState {
public:
    RowState() = default;
    RowState(RowState&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    RowState& operator=(RowState&& other) noexcept {
        if (this != &other) {
            Release();
            m_data = other.m_data;
            m_size = other.m_size;
            other.m_data = nullptr;
            other.m_size = 0;
        }
        return *this;
    }
    RowState(const RowState&) = delete;
    RowState& operator=(const RowState&) = delete;
    ~RowState() { Release(); }

    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }

private:
    friend class RowStateBuilder;
    // A state from kLargeBlockBytes up holds the builder's block itself; a smaller one
    // a copy of its exact size.
    void Release() noexcept;
    uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
};

// The bytes a state is built in: grown through the block allocator, so that a state
// of megabytes (a row with a long text) is written into memory kept from the last
// such state and handed to its RowState without a copy.
class StateBuffer {
public:
    StateBuffer() = default;
    StateBuffer(const StateBuffer&) = delete;
    StateBuffer& operator=(const StateBuffer&) = delete;
    ~StateBuffer();

    size_t size() const { return m_size; }
    char* data() { return m_data; }
    void clear() { m_size = 0; }
    void reserve(size_t capacity) {
        if (capacity > m_capacity) Grow(capacity);
    }
    void push_back(char c) {
        if (m_size == m_capacity) Grow(m_size + 1);
        m_data[m_size++] = c;
    }
    void append(const char* bytes, size_t count) {
        if (count == 0) return;
        if (m_size + count > m_capacity) Grow(m_size + count);
        std::memcpy(m_data + m_size, bytes, count);
        m_size += count;
    }
    // `count` more bytes, left for the caller to write.
    char* extend(size_t count) {
        if (m_size + count > m_capacity) Grow(m_size + count);
        char* at = m_data + m_size;
        m_size += count;
        return at;
    }
    // The block and its bytes; the buffer is empty afterwards.
    char* release() {
        char* data = m_data;
        m_data = nullptr;
        m_size = m_capacity = 0;
        return data;
    }

private:
    void Grow(size_t needed);
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

class RowStateReader;

// Builds states column by column, in state order, in a buffer reused for the next.
class RowStateBuilder {
public:
    void Clear() {
        m_buffer.clear();
        m_nulls = 0;
    }
    // The stored values of the statement's current row, the i-th column for the i-th
    // member. Raises EInvalidStoredValue as ReadCell does.
    // `from`: the first column to read, those before it put already.
    void AddRow(const Statement& statement, const std::vector<const TRttiOptimization*>& members, int from = 0);
    // A GUID column (the identifier) put as AddRow puts it, its value in `out` (the
    // empty GUID for NULL or empty text), so that a reader needing the value parses
    // the text once.
    void AddGuidColumn(const Statement& statement, int column, const TRttiOptimization& member, rtl::TGUID& out);
    // A state value (references: the identifier, or null).
    void AddValue(const TRttiOptimization& member, const meta::TValue& value);
    // The reader's current column as it was recorded; the reader moves past it.
    void AddRecorded(RowStateReader& reader);
    // Room for a state of `recorded` bytes with `values` put in besides (a text taken at
    // a byte a character, as most are), so that a state holding a long text is built
    // in a block of about its size (one an earlier state of that size gave back)
    // without its buffer growing on the way.
    void Reserve(size_t recorded, const std::vector<meta::TValue>& values);
    // The state built so far, in memory of its exact size; the builder is cleared.
    RowState Take();

private:
    void PutTag(uint8_t tag) {
        if (m_nulls) FlushNulls();
        m_buffer.push_back(char(tag));
    }
    // Nulls are counted and written as runs before the next column.
    void PutNull() { ++m_nulls; }
    // A column that is not NULL.
    void AddStored(const Statement& statement, int column, const TRttiOptimization& member);
    void FlushNulls();
    void PutCount(uint64_t count);
    void PutInteger(int64_t value);
    void PutDouble(double value);
    void PutText(const char16_t* units, size_t count);
    void PutGuid(const rtl::TGUID& guid);
    void PutBytes(const char* data, size_t count);
    StateBuffer m_buffer;
    size_t m_nulls = 0;  // nulls put and not written yet
};

// Reads the columns of a state in order.
class RowStateReader {
public:
    explicit RowStateReader(const RowState& state) : m_p(state.Data()), m_end(state.Data() + state.Size()) {}

    // The column as the state value ReadCell gives.
    meta::TValue Value(const TRttiOptimization& member);
    // Whether the column holds the same stored value as the state value `current`.
    bool Same(const TRttiOptimization& member, const meta::TValue& current);
    // Same for the value the member's field holds at `at` (a value member held in
    // its kind's C++ type, StoredValues.h), read without a TValue: 1 the same, 0 not;
    // -1 for a type not compared this way (the reader then stays at the column).
    int SameStored(const TRttiOptimization& member, const void* at);
    // Writes the column into the member's field of `obj` (identifier and value members).
    void ApplyTo(rtl::TObject* obj, const TRttiOptimization& member);
    // The same for an object just created: a column holding the value the field was
    // constructed with (null, or the empty value when the member is not nullable) is
    // passed over.
    void ApplyToNew(rtl::TObject* obj, const TRttiOptimization& member);
    // Passes over the nulls at the reader, `most` at the most; how many it passed.
    size_t SkipNulls(size_t most);
    // A GUID column (identifier or reference): false for null.
    bool Guid(rtl::TGUID& out);
    void Skip();

private:
    friend class RowStateBuilder;
    friend size_t UnchangedBytes(const RowState& state, const std::vector<size_t>& changed);
    // The text and number comparisons of Same, the column's tag read and not null.
    bool SameText(uint8_t tag, QStringView text);
    bool SameDouble(uint8_t tag, double now);
    bool SameInteger(uint8_t tag, ColumnKind kind, int64_t now);
    // The current column's kind byte (a column of a run of nulls: Null).
    uint8_t Tag() const;
    // Past the current column's kind byte, or one null of a run.
    void Next();
    int64_t Integer();
    double Double();
    rtl::TGUID GuidPayload();
    QString Text();
    QByteArray Bytes();
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint8_t m_runLeft = 0;  // nulls left in the run at m_p, once its first was read
};

// The bytes of the state's columns other than those at `changed` (ascending indexes).
size_t UnchangedBytes(const RowState& state, const std::vector<size_t>& changed);
// The GUID of the column at `index` (identifier or reference); false for null.
bool ColumnGuid(const RowState& state, size_t index, rtl::TGUID& out);
// The state with the column at `index` replaced by `value`.
RowState WithColumn(const TClassMapping& map, const RowState& state, size_t index, const meta::TValue& value);

}  // namespace orm::storage
