#pragma once
// Nullable<T>: a value with a has-value flag. Two nulls are equal, one null differs
// from any value; reading a null as a required value raises.

#include "platform/rtl/Exception.h"

#include <optional>
#include <utility>

namespace rtl {

[[noreturn]] void RaiseNullValue();

template <typename T>
class Nullable {
public:
    Nullable() = default;
    Nullable(const T& v) : m_value(v) {}  // NOLINT(google-explicit-constructor): as assignable as the original
    Nullable(T&& v) : m_value(std::move(v)) {}
    Nullable(std::nullopt_t) {}

    static Nullable Null() { return Nullable(); }

    bool HasValue() const noexcept { return m_value.has_value(); }
    bool IsNull() const noexcept { return !m_value.has_value(); }
    const T& Value() const {
        if (!m_value) RaiseNullValue();
        return *m_value;
    }
    T ValueOrDefault(const T& def = T()) const { return m_value ? *m_value : def; }
    void SetNull() { m_value.reset(); }
    void SetValue(const T& v) { m_value = v; }

    friend bool operator==(const Nullable& a, const Nullable& b) { return a.m_value == b.m_value; }
    friend bool operator!=(const Nullable& a, const Nullable& b) { return !(a == b); }

private:
    std::optional<T> m_value;
};

}  // namespace rtl
