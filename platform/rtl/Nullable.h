#pragma once
// Nullable<T>: a value with a has-value flag. Two nulls are equal, one null differs
// from any value; reading a null as a required value raises.
//
// Entities hold hundreds of nullable members, so the common kinds keep the null state
// inside the value's own size instead of beside it (see NullableStorage):
//   double  8 bytes  null is one quiet NaN payload; a value carrying that payload is
//                    stored as the default quiet NaN (NaN payloads carry no number)
//   QString 24 bytes null is a raw-data string over a private marker no other string
//                    points at; a null QString remains a value
//   bool    1 byte   0, 1, or 2 for null
// Other types keep std::optional.

#include "platform/rtl/Exception.h"

#include <QString>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace rtl {

[[noreturn]] void RaiseNullValue();

namespace detail {

// The value beside a flag: the general case.
template <typename T>
class NullableStorage {
public:
    NullableStorage() = default;
    explicit NullableStorage(const T& v) : m_value(v) {}
    explicit NullableStorage(T&& v) : m_value(std::move(v)) {}

    bool HasValue() const noexcept { return m_value.has_value(); }
    const T& Get() const noexcept { return *m_value; }
    void Reset() noexcept { m_value.reset(); }
    void Assign(const T& v) { m_value = v; }

private:
    std::optional<T> m_value;
};

template <>
class NullableStorage<double> {
public:
    NullableStorage() = default;
    explicit NullableStorage(double v) noexcept : m_value(Admit(v)) {}

    bool HasValue() const noexcept { return std::bit_cast<uint64_t>(m_value) != kNullBits; }
    const double& Get() const noexcept { return m_value; }
    void Reset() noexcept { m_value = std::bit_cast<double>(kNullBits); }
    void Assign(double v) noexcept { m_value = Admit(v); }

private:
    // A quiet NaN with a payload no arithmetic produces from numbers.
    static constexpr uint64_t kNullBits = 0x7FF84E554C4C0000ULL;
    static double Admit(double v) noexcept {
        return std::bit_cast<uint64_t>(v) == kNullBits ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    double m_value = std::bit_cast<double>(kNullBits);
};

template <>
class NullableStorage<bool> {
public:
    NullableStorage() = default;
    explicit NullableStorage(bool v) noexcept : m_state(v) {}

    bool HasValue() const noexcept { return m_state != kNull; }
    const bool& Get() const noexcept { return m_state == 1 ? kTrue : kFalse; }
    void Reset() noexcept { m_state = kNull; }
    void Assign(bool v) noexcept { m_state = v; }

private:
    static constexpr uint8_t kNull = 2;
    static constexpr bool kTrue = true;
    static constexpr bool kFalse = false;
    uint8_t m_state = kNull;
};

template <>
class NullableStorage<QString> {
public:
    NullableStorage() noexcept : m_value(NullMarker()) {}
    explicit NullableStorage(const QString& v) : m_value(v) {}
    explicit NullableStorage(QString&& v) noexcept : m_value(std::move(v)) {}
    NullableStorage(const NullableStorage&) = default;
    NullableStorage& operator=(const NullableStorage&) = default;
    // A moved-from null stays null (a moved-from string would read as the null string).
    NullableStorage(NullableStorage&& other) noexcept : m_value(std::move(other.m_value)) {
        if (!HasValue()) other.m_value = NullMarker();
    }
    NullableStorage& operator=(NullableStorage&& other) noexcept {
        m_value = std::move(other.m_value);
        if (!HasValue()) other.m_value = NullMarker();
        return *this;
    }

    bool HasValue() const noexcept { return m_value.data_ptr().data() != kMarker; }
    const QString& Get() const noexcept { return m_value; }
    void Reset() noexcept { m_value = NullMarker(); }
    void Assign(const QString& v) { m_value = v; }

private:
    // A string without allocation over a marker only this class points at.
    static inline const char16_t kMarker[1] = {0};
    static QString NullMarker() noexcept { return QString::fromRawData(reinterpret_cast<const QChar*>(kMarker), 0); }
    QString m_value;
};

}  // namespace detail

template <typename T>
class Nullable {
public:
    Nullable() = default;
    Nullable(const T& v) : m_storage(v) {}  // NOLINT(google-explicit-constructor): as assignable as the original
    Nullable(T&& v) : m_storage(std::move(v)) {}
    Nullable(std::nullopt_t) {}

    static Nullable Null() { return Nullable(); }

    bool HasValue() const noexcept { return m_storage.HasValue(); }
    bool IsNull() const noexcept { return !m_storage.HasValue(); }
    const T& Value() const {
        if (!HasValue()) RaiseNullValue();
        return m_storage.Get();
    }
    T ValueOrDefault(const T& def = T()) const { return HasValue() ? m_storage.Get() : def; }
    void SetNull() { m_storage.Reset(); }
    void SetValue(const T& v) { m_storage.Assign(v); }

    friend bool operator==(const Nullable& a, const Nullable& b) {
        if (a.HasValue() != b.HasValue()) return false;
        return !a.HasValue() || a.m_storage.Get() == b.m_storage.Get();
    }
    friend bool operator!=(const Nullable& a, const Nullable& b) { return !(a == b); }

private:
    detail::NullableStorage<T> m_storage;
};

}  // namespace rtl
