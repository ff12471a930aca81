#pragma once
// TValue: a typed value as reflection reads and writes it. It carries the declared
// type of the member it came from (or none) and a payload of one of the kinds the
// model's members hold. Scalars live inline, so reading a number or a reference
// through a descriptor needs no allocation; texts share their data (QString).
//
// The converting readers (AsInteger, AsString, ...) return the payload when it
// already has the asked kind and otherwise convert by the variant rules of
// rtl::Variant (Empty gives 0, "" and False; Null raises for numbers; text that
// holds a number converts). Null and Empty read as null through AsNullable.

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Guid.h"
#include "platform/rtl/Nullable.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace meta {

class TypeInfo;

// The exception root under a local name (RTL_EXCEPTION names the base twice).
using Exception = rtl::Exception;

// A reference of the wrong class, or a payload that cannot become the asked kind.
RTL_EXCEPTION(EInvalidCast, Exception)

class TValue {
public:
    // Kinds of payload. Kinds from String on own heap data.
    enum class Tag : uint8_t {
        Empty, Null, Boolean, Int32, Int64, Double, Currency, DateTime, Char, Guid, Object,
        String, Bytes, Variant,
    };

    TValue() noexcept { m_u.i64 = 0; }
    TValue(bool v) noexcept : m_tag(Tag::Boolean) { m_u.b = v; }
    TValue(int32_t v) noexcept : m_tag(Tag::Int32) { m_u.i32 = v; }
    TValue(int64_t v) noexcept : m_tag(Tag::Int64) { m_u.i64 = v; }
    TValue(uint32_t v) noexcept : m_tag(Tag::Int64) { m_u.i64 = v; }
    // qint64 is long long, which differs from int64_t (long) on this platform.
    template <class T, std::enable_if_t<std::is_same_v<T, long long> && !std::is_same_v<long long, int64_t>, int> = 0>
    TValue(T v) noexcept : m_tag(Tag::Int64) { m_u.i64 = v; }
    TValue(double v) noexcept : m_tag(Tag::Double) { m_u.d = v; }
    TValue(rtl::Currency v) noexcept : m_tag(Tag::Currency) { m_u.i64 = v.Scaled; }
    TValue(QChar v) noexcept : m_tag(Tag::Char) { m_u.ch = v.unicode(); }
    TValue(const rtl::TGUID& v) noexcept : m_tag(Tag::Guid) { new (&m_u.guid) rtl::TGUID(v); }
    TValue(rtl::TObject* v) noexcept : m_tag(Tag::Object) { m_u.obj = v; }
    TValue(const QString& v) : m_tag(Tag::String) { new (&m_u.str) QString(v); }
    TValue(QString&& v) noexcept : m_tag(Tag::String) { new (&m_u.str) QString(std::move(v)); }
    TValue(const QByteArray& v) : m_tag(Tag::Bytes) { new (&m_u.bytes) QByteArray(v); }
    TValue(const char* v) = delete;  // would silently become a Boolean
    template <class T>
    TValue(const rtl::Nullable<T>& v) : TValue() {
        if (v.HasValue()) *this = TValue(v.Value());
        else m_tag = Tag::Null;
    }

    static TValue Null() noexcept { TValue v; v.m_tag = Tag::Null; return v; }
    static TValue FromDateTime(rtl::TDateTime v) noexcept { TValue r; r.m_tag = Tag::DateTime; r.m_u.d = v; return r; }
    static TValue FromVariant(const rtl::Variant& v);

    TValue(const TValue& other);
    TValue(TValue&& other) noexcept;
    TValue& operator=(const TValue& other);
    TValue& operator=(TValue&& other) noexcept;
    ~TValue() { if (m_tag >= Tag::String) DestroyPayload(); }

    // The declared type of the member the value belongs to, or null.
    const TypeInfo* Type() const noexcept { return m_type; }
    TValue& SetType(const TypeInfo* type) noexcept { m_type = type; return *this; }

    Tag GetTag() const noexcept { return m_tag; }
    // Empty payload, a null (nullable without value) or a reference to nothing.
    bool IsEmpty() const noexcept {
        return m_tag == Tag::Empty || m_tag == Tag::Null || (m_tag == Tag::Object && !m_u.obj);
    }
    bool IsNull() const noexcept { return m_tag == Tag::Null; }
    bool IsEmptyOrNull() const noexcept { return m_tag == Tag::Empty || m_tag == Tag::Null; }
    bool IsObject() const noexcept { return m_tag == Tag::Object; }

    // The common cases are inline: reading a payload of the asked kind costs no call.
    bool AsBoolean() const { return m_tag == Tag::Boolean ? m_u.b : AsBooleanSlow(); }
    int32_t AsInteger() const { return m_tag == Tag::Int32 ? m_u.i32 : AsIntegerSlow(); }
    uint32_t AsCardinal() const;
    int64_t AsInt64() const { return m_tag == Tag::Int64 ? m_u.i64 : AsInt64Slow(); }
    // Ordinal value of an ordinal payload: integers, enumeration values, characters,
    // and Booleans as 1 and 0 (where AsInteger gives the variant's -1 for True).
    int64_t AsOrdinal() const;
    double AsDouble() const { return (m_tag == Tag::Double || m_tag == Tag::DateTime) ? m_u.d : AsDoubleSlow(); }
    rtl::Currency AsCurrency() const;
    rtl::TDateTime AsDateTime() const { return (m_tag == Tag::DateTime || m_tag == Tag::Double) ? m_u.d : AsDateTimeSlow(); }
    QString AsString() const& { return m_tag == Tag::String ? m_u.str : AsStringSlow(); }
    // From a temporary (descriptor->GetValue(obj).AsString()) the text is moved out.
    QString AsString() && { return m_tag == Tag::String ? std::move(m_u.str) : AsStringSlow(); }
    QChar AsChar() const;
    rtl::TGUID AsGuid() const;
    rtl::TObject* AsObject() const { return m_tag == Tag::Object ? m_u.obj : AsObjectSlow(); }
    QByteArray AsBytes() const;
    rtl::Variant AsVariant() const;

    // Reference of class T (or derived); a reference to another class raises EInvalidCast.
    template <class T>
    T* AsInstance() const {
        rtl::TObject* o = AsObject();
        if (!o) return nullptr;
        T* typed = dynamic_cast<T*>(o);
        if (!typed) RaiseInvalidCast();
        return typed;
    }

    // Reading by C++ type, as generated accessors do.
    template <class T> T As() const;
    template <class T>
    rtl::Nullable<T> AsNullable() const {
        if (IsEmptyOrNull()) return rtl::Nullable<T>();
        return rtl::Nullable<T>(As<T>());
    }

    // Same kind and equal payload (the declared type is not compared).
    bool operator==(const TValue& other) const;
    bool operator!=(const TValue& other) const { return !(*this == other); }

    [[noreturn]] static void RaiseInvalidCast();

private:
    union Payload {
        bool b;
        int32_t i32;
        int64_t i64;
        double d;
        char16_t ch;
        rtl::TGUID guid;
        rtl::TObject* obj;
        QString str;
        QByteArray bytes;
        rtl::Variant* var;
        Payload() noexcept : i64(0) {}
        ~Payload() {}
    };

    const TypeInfo* m_type = nullptr;
    Tag m_tag = Tag::Empty;
    Payload m_u;

    bool AsBooleanSlow() const;
    int32_t AsIntegerSlow() const;
    int64_t AsInt64Slow() const;
    double AsDoubleSlow() const;
    rtl::TDateTime AsDateTimeSlow() const;
    QString AsStringSlow() const;
    rtl::TObject* AsObjectSlow() const;
    void DestroyPayload() noexcept;
    void CopyPayload(const TValue& other);
    void MovePayload(TValue&& other) noexcept;
};

template <> inline bool TValue::As<bool>() const { return AsBoolean(); }
template <> inline int32_t TValue::As<int32_t>() const { return AsInteger(); }
template <> inline uint32_t TValue::As<uint32_t>() const { return AsCardinal(); }
template <> inline int64_t TValue::As<int64_t>() const { return AsInt64(); }
template <> inline double TValue::As<double>() const { return AsDouble(); }
template <> inline rtl::Currency TValue::As<rtl::Currency>() const { return AsCurrency(); }
template <> inline QString TValue::As<QString>() const { return AsString(); }
template <> inline QChar TValue::As<QChar>() const { return AsChar(); }
template <> inline rtl::TGUID TValue::As<rtl::TGUID>() const { return AsGuid(); }
template <> inline QByteArray TValue::As<QByteArray>() const { return AsBytes(); }
template <> inline rtl::Variant TValue::As<rtl::Variant>() const { return AsVariant(); }
template <> inline TValue TValue::As<TValue>() const { return *this; }

}  // namespace meta
