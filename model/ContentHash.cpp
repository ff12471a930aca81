// Content hash of an area item.

#include "model/ContentHash.h"

#include "model/BusinessObjectAttributes.h"
#include "model/ClassMappings.h"
#include "model/ProjectFile.h"
#include "platform/json/JsonNumberText.h"
#include "platform/log/Log.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"

#include <QCryptographicHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Numbers are written with "." whatever the device's settings are.
QString NumberText(double value) { return rtl::FloatToStrGeneral(value, 15, rtl::InvariantFormatSettings()); }

QString DateTimeText(rtl::TDateTime value) {
    const rtl::TDateParts p = rtl::DecodeDateTime(value);
    return QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                             p.Second, p.MilliSecond);
}

// The hash input under construction: appends that stay inline, into room kept from
// earlier items.
class HashBytes {
public:
    // Room for `n` more bytes, to be written at the returned address.
    char* Grow(size_t n) {
        if (m_size + n > m_room.size()) m_room.resize(std::max(2 * m_room.size(), m_size + n + 256));
        char* at = m_room.data() + m_size;
        m_size += n;
        return at;
    }
    void append(const char* text, qsizetype n) { std::memcpy(Grow(size_t(n)), text, size_t(n)); }
    void append(const char* text) { append(text, qsizetype(std::strlen(text))); }
    void append(char c) { *Grow(1) = c; }
    void clear() { m_size = 0; }
    QByteArrayView View() const { return QByteArrayView(m_room.data(), qsizetype(m_size)); }

private:
    std::vector<char> m_room;
    size_t m_size = 0;
};

// One byte per UTF-16 code unit: the unit itself below 128, else '?'.
void AppendText(HashBytes& bytes, QStringView text) {
    const qsizetype n = text.size();
    if (n == 0) return;
    char* out = bytes.Grow(size_t(n));
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) out[i] = in[i] < 128 ? char(in[i]) : '?';
}

// A double in the general 15-digit form with "." (NumberText), written straight into
// the bytes; the texts of NaN and the infinities come from the run-time library.
void AppendNumber(HashBytes& bytes, double value) {
    if (!std::isfinite(value)) {
        AppendText(bytes, NumberText(value));
        return;
    }
    char text[json::NumberTextCapacity];
    bytes.append(text, qsizetype(json::GeneralNumberText(value, text)));
}

// "yyyy-mm-dd hh:nn:ss.zzz" of a date-time (DateTimeText), digit by digit.
void AppendDateTime(HashBytes& bytes, rtl::TDateTime value) {
    const rtl::TDateParts p = rtl::DecodeDateTime(value);
    if (p.Year < 0 || p.Year > 9999) {
        AppendText(bytes, DateTimeText(value));
        return;
    }
    char text[23];
    auto put = [&text](int at, int number, int digits) {
        for (int k = digits - 1; k >= 0; --k) {
            text[at + k] = char('0' + number % 10);
            number /= 10;
        }
    };
    put(0, p.Year, 4);
    text[4] = '-';
    put(5, p.Month, 2);
    text[7] = '-';
    put(8, p.Day, 2);
    text[10] = ' ';
    put(11, p.Hour, 2);
    text[13] = ':';
    put(14, p.Minute, 2);
    text[16] = ':';
    put(17, p.Second, 2);
    text[19] = '.';
    put(20, p.MilliSecond, 3);
    bytes.append(text, qsizetype(sizeof text));
}

void AppendDigits(HashBytes& bytes, int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes.append(digits, end - digits);
}

// AppendText(bytes, HashValueToText(type, value)) of the value a stored member holds
// at `at`, read in place by the declared type's kind (platform/meta/StoredValues.h),
// with the common kinds written straight into the bytes.
void AppendStoredHashValue(HashBytes& bytes, const meta::TypeInfo* type, const void* at) {
    switch (type->Kind()) {
    case meta::TypeKind::String: AppendText(bytes, *static_cast<const QString*>(at)); return;
    case meta::TypeKind::Int32: AppendDigits(bytes, *static_cast<const int32_t*>(at)); return;
    case meta::TypeKind::Boolean: bytes.append(*static_cast<const bool*>(at) ? '1' : '0'); return;
    case meta::TypeKind::Enum: AppendDigits(bytes, meta::StoredOrdinal(at)); return;
    case meta::TypeKind::UInt32: AppendDigits(bytes, *static_cast<const uint32_t*>(at)); return;
    case meta::TypeKind::Double: AppendNumber(bytes, *static_cast<const double*>(at)); return;
    case meta::TypeKind::DateTime: AppendDateTime(bytes, *static_cast<const rtl::TDateTime*>(at)); return;
    case meta::TypeKind::Nullable:
        switch (type->ElementType()->Kind()) {
        case meta::TypeKind::Int32:
            if (const auto& v = *static_cast<const rtl::Nullable<int32_t>*>(at); v.HasValue()) AppendDigits(bytes, v.Value());
            return;
        case meta::TypeKind::Double:
            if (const auto& v = *static_cast<const rtl::Nullable<double>*>(at); v.HasValue()) AppendNumber(bytes, v.Value());
            return;
        case meta::TypeKind::Boolean:
            if (const auto& v = *static_cast<const rtl::Nullable<bool>*>(at); v.HasValue()) bytes.append(v.Value() ? "-1" : "0");
            return;
        case meta::TypeKind::String:
            if (const auto& v = *static_cast<const rtl::Nullable<QString>*>(at); v.HasValue()) AppendText(bytes, v.Value());
            return;
        default: break;
        }
        break;
    default: break;
    }
    AppendText(bytes, HashValueToText(type, meta::LoadStoredValue(type, at)));
}

void AppendMappedValues(HashBytes& bytes, const TIBF_AreaItem& item, const TAreaItemClassMappingAccessor& accessor) {
    const meta::ClassInfo* itemClass = meta::ClassOf(&item);
    // Skipped columns are not read, so no lazy member of the item loads.
    for (const meta::PropertyInfo* column : accessor.Mapping()->HashedColumns()) {
        // A mapping of another target entity names that entity's columns, which an
        // area item does not have (the pointer test first: it settles nearly every column).
        if (column->Parent() != itemClass && !itemClass->InheritsFrom(column->Parent())) continue;
        // Members read in place where the getter returns its field unchanged; computed
        // getters through the value they return.
        if (const void* at = column->StoredAddress(&item)) AppendStoredHashValue(bytes, column->PropertyType(), at);
        else AppendText(bytes, HashValueToText(column, column->GetValue(&item)));
    }
    AppendText(bytes, item.ClassIdentifier());
    AppendText(bytes, item.Name());
}

// The digest as 32 upper-case hexadecimal digits. Each thread keeps its hash object.
QString DigestText(QByteArrayView bytes) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    thread_local QCryptographicHash md5(QCryptographicHash::Md5);
    md5.reset();
    md5.addData(bytes);
    const QByteArrayView digest = md5.resultView();
    QString text(2 * digest.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : digest) {
        *out++ = digits[uint8_t(byte) >> 4];
        *out++ = digits[uint8_t(byte) & 0xF];
    }
    return text;
}

// The hash input of one item, built in a buffer each thread keeps, and its digest.
QString DigestOfMappedValues(const TIBF_AreaItem& item, const TAreaItemClassMappingAccessor& accessor) {
    thread_local HashBytes bytes;
    bytes.clear();  // keeps the room of earlier items
    if (accessor.IsValidMapping()) AppendMappedValues(bytes, item, accessor);
    return DigestText(bytes.View());
}

}  // namespace

QString HashValueToText(const meta::PropertyInfo* property, const meta::TValue& value) {
    return HashValueToText(property->PropertyType(), value);
}

QString HashValueToText(const meta::TypeInfo* type, const meta::TValue& value) {
    switch (type->Kind()) {
    case meta::TypeKind::String: return value.AsString();
    case meta::TypeKind::Int32: return QString::number(value.AsInteger());
    case meta::TypeKind::Double: return NumberText(value.AsDouble());
    case meta::TypeKind::Nullable: {
        if (value.IsEmptyOrNull()) return QString();
        switch (type->ElementType()->Kind()) {
        case meta::TypeKind::Int32: return QString::number(value.AsInteger());
        case meta::TypeKind::Double: return NumberText(value.AsDouble());
        // The nullable Boolean writes True as -1, unlike the plain Boolean.
        case meta::TypeKind::Boolean: return value.AsBoolean() ? QStringLiteral("-1") : QStringLiteral("0");
        case meta::TypeKind::Currency: return rtl::CurrToStr(value.AsCurrency(), rtl::InvariantFormatSettings());
        case meta::TypeKind::String: return value.AsString();
        default: return QString();
        }
    }
    case meta::TypeKind::DateTime: return DateTimeText(value.AsDateTime());
    case meta::TypeKind::Boolean:
    case meta::TypeKind::Enum:
    case meta::TypeKind::Char:
    case meta::TypeKind::UInt32:
        return QString::number(value.AsOrdinal());
    case meta::TypeKind::Currency: return rtl::CurrToStr(value.AsCurrency(), rtl::InvariantFormatSettings());
    default: return QString();
    }
}

QByteArray GetObjectHashInput(const TIBF_AreaItem& item) {
    const TAreaItemClassMappingAccessor accessor(item.ClassIdentifier());
    if (!accessor.IsValidMapping()) return QByteArray();
    thread_local HashBytes bytes;
    bytes.clear();
    AppendMappedValues(bytes, item, accessor);
    return bytes.View().toByteArray();
}

QString GetObjectMD5Hash(const TIBF_AreaItem& item) {
    return DigestOfMappedValues(item, TAreaItemClassMappingAccessor(item.ClassIdentifier()));
}

rtl::Nullable<QString> GetAreaItemContentHash(const TIBF_AreaItem& item) {
    // Only a mapping for area items describes the item: one of another target entity
    // would hash class identifier and name alone and group unrelated items as well.
    const TAreaItemClassMappingAccessor accessor(&item);
    if (!accessor.IsValidMapping()) {
        if (accessor.Mapping())
            LogFormat(ltInfo,
                      QStringLiteral("Class mapping \"%s\" is not for area items: stored hash of item \"%s\" kept"),
                      {item.ClassIdentifier(), item.Name()});
        else
            LogFormat(ltInfo,
                      QStringLiteral("No class mapping for class identifier \"%s\": stored hash of item \"%s\" kept"),
                      {item.ClassIdentifier(), item.Name()});
        return rtl::Nullable<QString>();
    }
    return DigestOfMappedValues(item, accessor);
}
