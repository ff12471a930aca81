/*
 * Holds one value of varying type as a tag plus a union, and converts it on reading. The tag tells
 * which union member is live, so copying, moving, destroying and comparing all switch on it first.
 * String, Bytes and Variant payloads own memory and need explicit construction and destruction;
 * the others are plain bits, and an object is a bare pointer that is not owned. Most readers
 * answer the common tags directly and send the rest through AsVariant, so the variant's conversion
 * rules decide those cases. FromVariant goes the other way and unpacks simple variants into tags
 * of their own.
 */
#include "platform/meta/Value.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace meta {

// Does not return, which lets AsChar, AsGuid and others end on this call without a return value.
void TValue::RaiseInvalidCast() {
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// A union does not destroy its members, so the live one is destroyed by hand. Resetting the tag to
// Empty makes a second call harmless. An object pointer is dropped without deleting the object.
void TValue::DestroyPayload() noexcept {
    switch (m_tag) {
    case Tag::String: m_u.str.~QString(); break;
    case Tag::Bytes: m_u.bytes.~QByteArray(); break;
    case Tag::Variant: delete m_u.var; break;
    default: break;
    }
    m_tag = Tag::Empty;
    m_u.i64 = 0;
}

// The target must hold no owning payload, because it is overwritten without being released. The
// copy constructor meets this by calling it on a new object.
void TValue::CopyPayload(const TValue& other) {
    switch (other.m_tag) {
    case Tag::String: new (&m_u.str) QString(other.m_u.str); break;
    case Tag::Bytes: new (&m_u.bytes) QByteArray(other.m_u.bytes); break;
    // Each value gets its own heap variant, since DestroyPayload deletes it; a shared pointer
    // would be deleted twice.
    case Tag::Variant: m_u.var = new rtl::Variant(*other.m_u.var); break;
    case Tag::Guid: new (&m_u.guid) rtl::TGUID(other.m_u.guid); break;
    // Eight bytes cover numbers, Booleans, characters and object pointers whichever of them is
    // live. A GUID takes sixteen, hence its own case above.
    default: std::memcpy(static_cast<void*>(&m_u), &other.m_u, sizeof(int64_t)); break;
    }
    m_tag = other.m_tag;
}

// As with CopyPayload, the target must own nothing on entry. The source ends up Empty but keeps
// its m_type.
void TValue::MovePayload(TValue&& other) noexcept {
    switch (other.m_tag) {
    case Tag::String: new (&m_u.str) QString(std::move(other.m_u.str)); break;
    case Tag::Bytes: new (&m_u.bytes) QByteArray(std::move(other.m_u.bytes)); break;
    // Clearing the source pointer hands over ownership, so the DestroyPayload call below deletes
    // null, which does nothing.
    case Tag::Variant: m_u.var = other.m_u.var; other.m_u.var = nullptr; break;
    case Tag::Guid: new (&m_u.guid) rtl::TGUID(other.m_u.guid); break;
    default: std::memcpy(static_cast<void*>(&m_u), &other.m_u, sizeof(int64_t)); break;
    }
    m_tag = other.m_tag;
    // A moved-from QString or QByteArray is still a constructed object and needs its destructor,
    // so the source is destroyed as well.
    other.DestroyPayload();
}

TValue::TValue(const TValue& other) : m_type(other.m_type) { CopyPayload(other); }

TValue::TValue(TValue&& other) noexcept : m_type(other.m_type) { MovePayload(std::move(other)); }

TValue& TValue::operator=(const TValue& other) {
    if (this != &other) {
        // Copying first means that an allocation failure leaves this value as it was; the move
        // that follows cannot throw.
        TValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TValue& TValue::operator=(TValue&& other) noexcept {
    if (this != &other) {
        // Relies on the order of Tag: the owning tags String, Bytes and Variant must not come
        // before String, or their memory would leak here.
        if (m_tag >= Tag::String) DestroyPayload();
        m_type = other.m_type;
        MovePayload(std::move(other));
    }
    return *this;
}

TValue TValue::FromVariant(const rtl::Variant& v) {
    using K = rtl::Variant::Kind;
    switch (v.kind()) {
    case K::Empty: return TValue();
    case K::Null: return Null();
    case K::Boolean: return TValue(v.AsBoolean());
    case K::Int32: return TValue(v.AsInteger());
    case K::Int64: return TValue(v.AsInt64());
    case K::Double: return TValue(v.AsDouble());
    case K::Currency: return TValue(v.AsCurrency());
    case K::String: return TValue(v.AsString());
    case K::Date: return FromDateTime(v.AsDateTime());
    case K::Object: return TValue(v.AsObject());
    // An array has no tag of its own, so it is kept whole as a heap copy under Tag::Variant.
    case K::Array: break;
    }
    TValue r;
    r.m_tag = Tag::Variant;
    r.m_u.var = new rtl::Variant(v);
    return r;
}

// The trip through a variant can lose the tag: Char and Guid become text, and Bytes become an
// array of integers. FromVariant does not turn these back.
rtl::Variant TValue::AsVariant() const {
    switch (m_tag) {
    case Tag::Empty: return rtl::Variant();
    case Tag::Null: return rtl::Variant::Null();
    case Tag::Boolean: return rtl::Variant(m_u.b);
    case Tag::Int32: return rtl::Variant(m_u.i32);
    case Tag::Int64: return rtl::Variant(m_u.i64);
    case Tag::Double: return rtl::Variant(m_u.d);
    case Tag::Currency: return rtl::Variant(rtl::Currency::FromScaled(m_u.i64));
    case Tag::DateTime: return rtl::Variant::FromDateTime(m_u.d);
    case Tag::Char: return rtl::Variant(QString(QChar(m_u.ch)));
    case Tag::Guid: return rtl::Variant(m_u.guid.ToString());
    case Tag::Object: return rtl::Variant(m_u.obj);
    case Tag::String: return rtl::Variant(m_u.str);
    case Tag::Bytes: {
        QVector<rtl::Variant> items;
        items.reserve(m_u.bytes.size());
        // The cast to uint8_t comes first because char may be signed: the byte 0xFF becomes 255,
        // not -1.
        for (char c : m_u.bytes) items.push_back(rtl::Variant(static_cast<int>(static_cast<uint8_t>(c))));
        return rtl::Variant::ArrayOf(items);
    }
    case Tag::Variant: return *m_u.var;
    }
    return rtl::Variant();
}

// Empty reads as false, while Null has no case and gets whatever a Null variant gives.
bool TValue::AsBooleanSlow() const {
    switch (m_tag) {
    case Tag::Boolean: return m_u.b;
    case Tag::Empty: return false;
    case Tag::Int32: return m_u.i32 != 0;
    case Tag::Int64: return m_u.i64 != 0;
    default: return AsVariant().AsBoolean();
    }
}

// Int64 and Double are not narrowed here but left to the variant's conversion.
int32_t TValue::AsIntegerSlow() const {
    switch (m_tag) {
    case Tag::Int32: return m_u.i32;
    case Tag::Empty: return 0;
    case Tag::Char: return m_u.ch;
    default: return AsVariant().AsInteger();
    }
}

uint32_t TValue::AsCardinal() const {
    // Read as 64 bits so that the whole Cardinal range fits and can be checked: 4294967295 passes,
    // 4294967296 and -1 raise EConvertError.
    const int64_t v = AsInt64();
    if (v < 0 || v > int64_t(std::numeric_limits<uint32_t>::max())) {
        throw rtl::EConvertError(QStringLiteral("Value %1 is out of the range of Cardinal").arg(v));
    }
    return static_cast<uint32_t>(v);
}

int64_t TValue::AsInt64Slow() const {
    switch (m_tag) {
    case Tag::Int32: return m_u.i32;
    case Tag::Int64: return m_u.i64;
    case Tag::Empty: return 0;
    case Tag::Char: return m_u.ch;
    default: return AsVariant().AsInt64();
    }
}

// Differs from AsInt64Slow in its Boolean case, which fixes True at 1 instead of leaving the
// number to the variant.
int64_t TValue::AsOrdinal() const {
    switch (m_tag) {
    case Tag::Int32: return m_u.i32;
    case Tag::Int64: return m_u.i64;
    case Tag::Boolean: return m_u.b ? 1 : 0;
    case Tag::Char: return m_u.ch;
    case Tag::Empty: return 0;
    default: return AsVariant().AsInt64();
    }
}

double TValue::AsDoubleSlow() const {
    switch (m_tag) {
    case Tag::Double:
    case Tag::DateTime: return m_u.d;
    case Tag::Int32: return m_u.i32;
    case Tag::Int64: return static_cast<double>(m_u.i64);
    // Currency is held as an integer scaled by 10000, so 125000 reads as 12.5.
    case Tag::Currency: return rtl::Currency::FromScaled(m_u.i64).ToDouble();
    case Tag::Empty: return 0.0;
    default: return AsVariant().AsDouble();
    }
}

rtl::TDateTime TValue::AsDateTimeSlow() const {
    switch (m_tag) {
    case Tag::DateTime:
    case Tag::Double: return m_u.d;
    case Tag::Int32: return m_u.i32;
    case Tag::Empty: return 0.0;
    default: return AsVariant().AsDateTime();
    }
}

rtl::Currency TValue::AsCurrency() const {
    switch (m_tag) {
    case Tag::Currency: return rtl::Currency::FromScaled(m_u.i64);
    // Widening comes before the multiplication: 2147483647 times 10000 overflows 32 bits but fits
    // in 64.
    case Tag::Int32: return rtl::Currency::FromScaled(int64_t(m_u.i32) * 10000);
    case Tag::Double: return rtl::Currency::FromDouble(m_u.d);
    case Tag::Empty: return rtl::Currency();
    default: return AsVariant().AsCurrency();
    }
}

QString TValue::AsStringSlow() const {
    switch (m_tag) {
    case Tag::String: return m_u.str;
    case Tag::Empty:
    case Tag::Null: return QString();
    case Tag::Char: return QString(QChar(m_u.ch));
    case Tag::Guid: return m_u.guid.ToString();
    // Refused outright, because the default branch would hand them to the variant as an object or
    // an array.
    case Tag::Object:
    case Tag::Bytes: RaiseInvalidCast();
    default: return AsVariant().AsString();
    }
}

// Accepts text of exactly one UTF-16 unit, so a character needing a surrogate pair raises. Empty
// and empty text give a null QChar, but Null raises. Int32 65 gives the letter A, and 65536
// raises.
QChar TValue::AsChar() const {
    switch (m_tag) {
    case Tag::Char: return QChar(m_u.ch);
    case Tag::Empty: return QChar();
    case Tag::String:
        if (m_u.str.size() == 1) return m_u.str.at(0);
        if (m_u.str.isEmpty()) return QChar();
        break;
    case Tag::Int32:
        if (m_u.i32 >= 0 && m_u.i32 <= 0xFFFF) return QChar(char16_t(m_u.i32));
        break;
    default: break;
    }
    RaiseInvalidCast();
}

// Text is parsed by FromString; numbers, dates and the remaining tags raise.
rtl::TGUID TValue::AsGuid() const {
    switch (m_tag) {
    case Tag::Guid: return m_u.guid;
    case Tag::Empty:
    case Tag::Null: return rtl::TGUID();
    case Tag::String: return m_u.str.isEmpty() ? rtl::TGUID() : rtl::TGUID::FromString(m_u.str);
    default: RaiseInvalidCast();
    }
}

rtl::TObject* TValue::AsObjectSlow() const {
    switch (m_tag) {
    case Tag::Object: return m_u.obj;
    case Tag::Empty:
    case Tag::Null: return nullptr;
    case Tag::Variant: return m_u.var->AsObject();
    default: RaiseInvalidCast();
    }
}

// Text is not encoded into bytes but raises, and so does the integer array that AsVariant makes of
// Bytes.
QByteArray TValue::AsBytes() const {
    switch (m_tag) {
    case Tag::Bytes: return m_u.bytes;
    case Tag::Empty:
    case Tag::Null: return QByteArray();
    default: RaiseInvalidCast();
    }
}

// Compares without conversion, so Int32 1 and Int64 1 differ. The declared type m_type is ignored,
// and objects are equal by address.
bool TValue::operator==(const TValue& other) const {
    if (m_tag != other.m_tag) return false;
    switch (m_tag) {
    case Tag::Empty:
    case Tag::Null: return true;
    case Tag::Boolean: return m_u.b == other.m_u.b;
    case Tag::Int32: return m_u.i32 == other.m_u.i32;
    case Tag::Int64:
    case Tag::Currency: return m_u.i64 == other.m_u.i64;
    case Tag::Double:
    // NaN counts as equal to NaN, unlike in plain floating-point comparison, so a value holding it
    // still equals its own copy.
    case Tag::DateTime: return m_u.d == other.m_u.d || (std::isnan(m_u.d) && std::isnan(other.m_u.d));
    case Tag::Char: return m_u.ch == other.m_u.ch;
    case Tag::Guid: return m_u.guid == other.m_u.guid;
    case Tag::Object: return m_u.obj == other.m_u.obj;
    case Tag::String: return m_u.str == other.m_u.str;
    case Tag::Bytes: return m_u.bytes == other.m_u.bytes;
    case Tag::Variant: return *m_u.var == *other.m_u.var;
    }
    return false;
}

}  // namespace meta
