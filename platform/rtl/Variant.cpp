/*
 * Implements a dynamically typed value on top of a std::variant whose alternative index is the
 * kind. The As... methods convert a value to the wanted type or raise a cast error. Comparison and
 * operators look at both kinds, choose a common domain (text, Boolean, integer, currency, double
 * or date) and then convert through those methods. Array data sits behind a shared pointer, and
 * the writing accessors copy it first when another holder shares it. Null yields Null in the
 * operators, while the conversions other than AsObject refuse it.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace rtl {

// Lets the free functions here reach the private storage. The reads use std::get, which throws
// std::bad_variant_access for the wrong alternative, so callers check the kind first.
struct VariantAccess {
    using ArrayData = Variant::ArrayData;
    using DateBox = Variant::DateBox;
    static const Variant::Storage& S(const Variant& v) { return v.m_v; }
    static Variant::Storage& S(Variant& v) { return v.m_v; }
    static const ArrayData& Array(const Variant& v) { return *std::get<std::shared_ptr<ArrayData>>(v.m_v); }
    static Variant FromArray(ArrayData data) {
        Variant v;
        v.m_v = std::make_shared<ArrayData>(std::move(data));
        return v;
    }
};

namespace {

using Kind = Variant::Kind;

// Being [[noreturn]], this and the helpers below can end a branch of a value-returning function
// with no return after them.
[[noreturn]] void CastError(const Variant& v, uint16_t to) {
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(VarTypeName(v.VarType()), VarTypeName(to)));
}
[[noreturn]] void InvalidOp() { throw EVariantError(QStringLiteral("Invalid variant operation")); }
[[noreturn]] void Overflow() { throw EVariantError(QStringLiteral("Variant overflow")); }
[[noreturn]] void NotAnArray() { throw EVariantError(QStringLiteral("Variant is not an array")); }
[[noreturn]] void BadIndex() { throw EVariantError(QStringLiteral("Variant or safe array index out of bounds")); }

template <typename T>
const T& Get(const Variant& v) {
    return std::get<T>(VariantAccess::S(v));
}

// Round half to even: the original's variant-to-integer conversion.
double RoundEven(double x) {
    // std::round takes halves away from zero, so exact ties are redone by rounding half the value
    // and doubling it: 2.5 goes through 1.25 and 1 to 2, while 3.5 goes through 1.75 and 2 to 4.
    double r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
    return r;
}

int64_t DoubleToInt64(double d) {
    // NaN compares false with both limits below and would reach the cast, so it has to be caught
    // here.
    if (!std::isfinite(d)) Overflow();
    const double r = RoundEven(d);
    // The upper limit is exclusive because 2^63 is the first double past the int64_t range, while
    // -2^63 itself still fits. Casting a double outside the range is undefined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) Overflow();
    return static_cast<int64_t>(r);
}

// Rounds half to even in whole ten-thousandths, without a detour through double. The division
// truncates and the remainder carries the sign: 2.5 is 25000, giving 2 with remainder 5000, and
// stays at the even 2; -3.5 gives -3 with remainder -5000 and moves to -4.
int64_t CurrencyToInt64(Currency c) {
    int64_t q = c.Scaled / 10000;
    const int64_t rem = c.Scaled % 10000;
    const int64_t absRem = rem < 0 ? -rem : rem;
    if (absRem > 5000 || (absRem == 5000 && (q & 1) != 0)) q += rem < 0 ? -1 : 1;
    return q;
}

bool FitsInt32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// Picks the kind of an integer result: Int32 when no operand was wide and the value fits, else
// Int64. So 2147483647 + 1 widens to Int64, and an Int64 operand keeps even a small result at
// Int64.
Variant IntegerResult(int64_t v, bool wide) {
    if (!wide && FitsInt32(v)) return Variant(static_cast<int>(v));
    return Variant(v);
}

}  // namespace

// ---- construction and kinds --------------------------------------------------------

Variant::Variant(bool v) : m_v(std::in_place_type<bool>, v) {}
Variant::Variant(int v) : m_v(std::in_place_type<int32_t>, v) {}
// Moves to Int64 where Int32 would turn negative: 2147483647 is stored as Int32, 2147483648 as
// Int64.
Variant::Variant(unsigned v) {
    if (v > unsigned(std::numeric_limits<int32_t>::max()))
        m_v.emplace<int64_t>(int64_t(v));
    else
        m_v.emplace<int32_t>(int32_t(v));
}
Variant::Variant(int64_t v) : m_v(std::in_place_type<int64_t>, v) {}
Variant::Variant(double v) : m_v(std::in_place_type<double>, v) {}
Variant::Variant(rtl::Currency v) : m_v(std::in_place_type<rtl::Currency>, v) {}
Variant::Variant(const QString& v) : m_v(std::in_place_type<QString>, v) {}
// A null pointer gives an empty value of kind String, not the Empty kind.
Variant::Variant(const char16_t* v) : m_v(std::in_place_type<QString>, v ? QString::fromUtf16(v) : QString()) {}
Variant::Variant(TObject* v) : m_v(std::in_place_type<TObject*>, v) {}

// Null is a kind apart from the default-constructed Empty: operators answer Null with Null,
// whereas Empty takes part as 0, False or an empty text.
Variant Variant::Null() {
    Variant v;
    v.m_v.emplace<std::nullptr_t>(nullptr);
    return v;
}

// The DateBox wrapper gives dates a kind of their own, so AsString writes them as dates and
// ArithmeticOp can tell them from plain doubles.
Variant Variant::FromDateTime(TDateTime value) {
    Variant v;
    v.m_v.emplace<DateBox>(DateBox{value});
    return v;
}

Variant Variant::CreateArray(const QVector<VarArrayBound>& bounds) {
    if (bounds.isEmpty()) throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    int64_t total = 1;
    for (const VarArrayBound& b : bounds) {
        if (b.High < b.Low - 1) throw EVariantError(QStringLiteral("Error creating variant or safe array"));
        // The count is computed in 64 bits, and the check after each factor keeps the running
        // product within int, so that the next multiplication has room.
        total *= int64_t(b.High) - b.Low + 1;
        if (total > std::numeric_limits<int>::max())
            throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    }
    VariantAccess::ArrayData data;
    data.bounds = bounds;
    data.items.resize(static_cast<qsizetype>(total));
    return VariantAccess::FromArray(std::move(data));
}

Variant Variant::ArrayOf(const QVector<Variant>& elements) {
    VariantAccess::ArrayData data;
    // An empty list gets the bounds 0..-1, which is a one-dimensional array of length zero.
    data.bounds = {VarArrayBound{0, int(elements.size()) - 1}};
    data.items = elements;
    return VariantAccess::FromArray(std::move(data));
}

Variant Variant::ArrayOf(std::initializer_list<Variant> elements) { return ArrayOf(QVector<Variant>(elements)); }

// Depends on the storage listing its alternatives in the same order as Kind; changing one order
// without the other would mislabel values.
Variant::Kind Variant::kind() const { return static_cast<Kind>(m_v.index()); }

uint16_t Variant::VarType() const {
    switch (kind()) {
    case Kind::Empty: return vt::varEmpty;
    case Kind::Null: return vt::varNull;
    case Kind::Boolean: return vt::varBoolean;
    case Kind::Int32: return vt::varInteger;
    case Kind::Int64: return vt::varInt64;
    case Kind::Double: return vt::varDouble;
    case Kind::Currency: return vt::varCurrency;
    case Kind::String: return vt::varUString;
    case Kind::Date: return vt::varDate;
    case Kind::Array: return vt::varArray | vt::varVariant;
    case Kind::Object: return vt::varUnknown;
    }
    return vt::varEmpty;
}

bool Variant::IsNumeric() const {
    // Boolean and Date are left out although AsDouble converts both; IsOrdinal below does take
    // Boolean.
    const Kind k = kind();
    return k == Kind::Int32 || k == Kind::Int64 || k == Kind::Double || k == Kind::Currency;
}

bool Variant::IsOrdinal() const {
    const Kind k = kind();
    return k == Kind::Boolean || k == Kind::Int32 || k == Kind::Int64;
}

// ---- conversions ---------------------------------------------------------------------

bool Variant::AsBoolean() const {
    switch (kind()) {
    case Kind::Empty: return false;
    case Kind::Boolean: return Get<bool>(*this);
    case Kind::Int32: return Get<int32_t>(*this) != 0;
    case Kind::Int64: return Get<int64_t>(*this) != 0;
    case Kind::Double: return Get<double>(*this) != 0.0;
    case Kind::Currency: return Get<rtl::Currency>(*this).Scaled != 0;
    case Kind::Date: return Get<DateBox>(*this).value != 0.0;
    case Kind::String: {
        bool b = false;
        // TryStrToBool takes numbers as well as the two words, so "0" reads as False and "2" as
        // True.
        if (!TryStrToBool(Get<QString>(*this), b)) CastError(*this, vt::varBoolean);
        return b;
    }
    default: CastError(*this, vt::varBoolean);
    }
}

int64_t Variant::AsInt64() const {
    switch (kind()) {
    case Kind::Empty: return 0;
    // True is -1, all bits set, so that a bitwise And of True with an integer gives that integer
    // back; it also means True + 1 is 0.
    case Kind::Boolean: return Get<bool>(*this) ? -1 : 0;
    case Kind::Int32: return Get<int32_t>(*this);
    case Kind::Int64: return Get<int64_t>(*this);
    case Kind::Double: return DoubleToInt64(Get<double>(*this));
    case Kind::Currency: return CurrencyToInt64(Get<rtl::Currency>(*this));
    case Kind::Date: return DoubleToInt64(Get<DateBox>(*this).value);
    case Kind::String: {
        const QString& s = Get<QString>(*this);
        int64_t i = 0;
        // The integer parse comes first to keep every digit of long numbers, which a double would
        // round beyond 2^53. Only text it refuses, such as "1E3", is read as a float and rounded.
        if (TryStrToInt64(s, i)) return i;
        double d = 0;
        if (!TryStrToFloat(s, d)) CastError(*this, vt::varInt64);
        return DoubleToInt64(d);
    }
    default: CastError(*this, vt::varInt64);
    }
}

// Text has its own path here: "3000000000" fails the 32-bit parse, is then read as a double and
// ends in the overflow error, not the cast error.
int32_t Variant::AsInteger() const {
    if (kind() == Kind::String) {
        int32_t i = 0;
        if (TryStrToInt(Get<QString>(*this), i)) return i;
        double d = 0;
        if (!TryStrToFloat(Get<QString>(*this), d)) CastError(*this, vt::varInteger);
        const int64_t v = DoubleToInt64(d);
        if (!FitsInt32(v)) Overflow();
        return int32_t(v);
    }
    // AsInt64 would refuse these kinds too, but its message would name Int64 as the target type.
    if (kind() == Kind::Null || kind() == Kind::Array || kind() == Kind::Object) CastError(*this, vt::varInteger);
    const int64_t v = AsInt64();
    if (!FitsInt32(v)) Overflow();
    return int32_t(v);
}

double Variant::AsDouble() const {
    switch (kind()) {
    case Kind::Empty: return 0.0;
    case Kind::Boolean: return Get<bool>(*this) ? -1.0 : 0.0;
    case Kind::Int32: return Get<int32_t>(*this);
    // Beyond 2^53 this may round to a neighbouring value, so CompareNumbers orders integers
    // without coming here.
    case Kind::Int64: return double(Get<int64_t>(*this));
    case Kind::Double: return Get<double>(*this);
    case Kind::Currency: return Get<rtl::Currency>(*this).ToDouble();
    case Kind::Date: return Get<DateBox>(*this).value;
    case Kind::String: {
        double d = 0;
        if (!TryStrToFloat(Get<QString>(*this), d)) CastError(*this, vt::varDouble);
        return d;
    }
    default: CastError(*this, vt::varDouble);
    }
}

rtl::Currency Variant::AsCurrency() const {
    switch (kind()) {
    case Kind::Empty: return {};
    case Kind::Boolean:
    case Kind::Int32:
    case Kind::Int64: {
        int64_t scaled = 0;
        // Whole numbers scale exactly, up to 922337203685477 either way; larger ones raise instead
        // of wrapping. True becomes -1 here as well, through AsInt64.
        if (__builtin_mul_overflow(AsInt64(), int64_t(10000), &scaled)) Overflow();
        return rtl::Currency{scaled};
    }
    case Kind::Currency: return Get<rtl::Currency>(*this);
    case Kind::Double:
    case Kind::Date:
    // These kinds pass through double, so text is limited to a double's precision even where the
    // currency could hold more digits.
    case Kind::String: return rtl::Currency::FromDouble(AsDouble());
    default: CastError(*this, vt::varCurrency);
    }
}

TDateTime Variant::AsDateTime() const {
    switch (kind()) {
    case Kind::Date: return Get<DateBox>(*this).value;
    case Kind::String: {
        TDateTime d = 0;
        if (!TryStrToDateTime(Get<QString>(*this), d)) CastError(*this, vt::varDate);
        return d;
    }
    case Kind::Empty:
    case Kind::Boolean:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::Double:
    case Kind::Currency: return AsDouble();
    default: CastError(*this, vt::varDate);
    }
}

QString Variant::AsString() const {
    switch (kind()) {
    case Kind::Empty: return QString();
    case Kind::Boolean: return Get<bool>(*this) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int32: return QString::number(Get<int32_t>(*this));
    case Kind::Int64: return QString::number(Get<int64_t>(*this));
    case Kind::Double: return FloatToStr(Get<double>(*this));
    case Kind::Currency: return CurrToStr(Get<rtl::Currency>(*this));
    case Kind::Date: return DateTimeToStr(Get<DateBox>(*this).value);
    case Kind::String: return Get<QString>(*this);
    // Null ends up here and raises; VarToStr is the variant of this call that turns Null into an
    // empty string.
    default: CastError(*this, vt::varUString);
    }
}

TObject* Variant::AsObject() const {
    switch (kind()) {
    case Kind::Object: return Get<TObject*>(*this);
    case Kind::Empty:
    case Kind::Null: return nullptr;
    default: CastError(*this, vt::varUnknown);
    }
}

// ---- arrays -----------------------------------------------------------------------------

int Variant::DimCount() const { return IsArray() ? int(VariantAccess::Array(*this).bounds.size()) : 0; }

VarArrayBound Variant::Bounds(int dim) const {
    if (!IsArray()) NotAnArray();
    const auto& a = VariantAccess::Array(*this);
    // Dimensions count from 1, so Bounds(1) describes the first one, which varies slowest in the
    // element order.
    if (dim < 1 || dim > a.bounds.size()) BadIndex();
    return a.bounds[dim - 1];
}

int Variant::ArrayLength() const { return Bounds(1).Count(); }

namespace {

// Turns one index per dimension into a position in the flat item list, last dimension fastest.
// With bounds 0..2 and 1..4, the indices (2, 3) give 2 after the first step and 2 * 4 + (3 - 1) =
// 10 after the second.
qsizetype FlatIndex(const VariantAccess::ArrayData& a, const QVector<int>& indices) {
    if (indices.size() != a.bounds.size()) BadIndex();
    qsizetype flat = 0;
    for (qsizetype d = 0; d < indices.size(); ++d) {
        const VarArrayBound& b = a.bounds[d];
        // Each dimension is checked by itself, because a bad index can still land inside the list:
        // with those bounds (0, 5) would give 4, the position of (1, 1).
        if (indices[d] < b.Low || indices[d] > b.High) BadIndex();
        flat = flat * b.Count() + (indices[d] - b.Low);
    }
    return flat;
}

}  // namespace

// Gives this variant its own copy of the array when others share it, so that a write doesn't show
// through them. Requires an array, and must run before a writable reference to an element is
// handed out.
void Variant::Detach() {
    auto& p = std::get<std::shared_ptr<ArrayData>>(m_v);
    if (p.use_count() > 1) p = std::make_shared<ArrayData>(*p);
}

const Variant& Variant::operator[](int index) const {
    if (!IsArray()) NotAnArray();
    const auto& a = VariantAccess::Array(*this);
    if (a.bounds.size() != 1 || index < a.bounds[0].Low || index > a.bounds[0].High) BadIndex();
    return a.items[index - a.bounds[0].Low];
}

// The caller may write through the result, so a shared array is copied even for a mere read;
// reading through a const Variant avoids that copy.
Variant& Variant::operator[](int index) {
    if (!IsArray()) NotAnArray();
    const auto& a = VariantAccess::Array(*this);
    if (a.bounds.size() != 1 || index < a.bounds[0].Low || index > a.bounds[0].High) BadIndex();
    // Read before Detach, after which this variant may own a new block while `a` still refers to
    // the old one.
    const int low = a.bounds[0].Low;
    Detach();
    return std::get<std::shared_ptr<ArrayData>>(m_v)->items[index - low];
}

const Variant& Variant::At(const QVector<int>& indices) const {
    if (!IsArray()) NotAnArray();
    const auto& a = VariantAccess::Array(*this);
    return a.items[FlatIndex(a, indices)];
}

Variant& Variant::At(const QVector<int>& indices) {
    if (!IsArray()) NotAnArray();
    // The position is worked out first, so a bad index raises before any copy is made, and it
    // stays right afterwards because the copy has the same bounds.
    const qsizetype flat = FlatIndex(VariantAccess::Array(*this), indices);
    Detach();
    return std::get<std::shared_ptr<ArrayData>>(m_v)->items[flat];
}

// Changes the upper bound of the last dimension only, keeping the elements whose indices remain
// valid; added ones are Empty. The result is a new block, so other holders of the old array keep
// its size. A newHigh of Low - 1 empties the array.
void Variant::ArrayRedim(int newHigh) {
    if (!IsArray()) NotAnArray();
    const auto& old = VariantAccess::Array(*this);
    VarArrayBound last = old.bounds.back();
    if (newHigh < last.Low - 1) BadIndex();
    const int oldCount = last.Count();
    last.High = newHigh;
    const int newCount = last.Count();
    int64_t rowCount = 1;
    // Counts the rows, that is the product of all dimensions but the last; a one-dimensional array
    // has a single row.
    for (qsizetype d = 0; d + 1 < old.bounds.size(); ++d) rowCount *= old.bounds[d].Count();
    if (rowCount * newCount > std::numeric_limits<int>::max())
        throw EVariantError(QStringLiteral("Error creating variant or safe array"));
    ArrayData resized;
    resized.bounds = old.bounds;
    resized.bounds.back() = last;
    resized.items.resize(static_cast<qsizetype>(rowCount * newCount));
    // Rows move when their length changes, so a straight copy of the list won't do: growing rows
    // from 3 to 4 elements takes the start of row 1 from position 3 to position 4.
    const int keep = std::min(oldCount, newCount);
    // The last dimension varies fastest: each row keeps its first elements.
    for (int64_t r = 0; r < rowCount; ++r)
        for (int k = 0; k < keep; ++k) resized.items[r * newCount + k] = old.items[r * oldCount + k];
    // Comes last because `old` refers to the block that this assignment may free.
    m_v = std::make_shared<ArrayData>(std::move(resized));
}

// ---- identity -------------------------------------------------------------------------------

bool Variant::operator==(const Variant& other) const {
    // Equality is strict about the kind: Int32 5 and Double 5.0 differ here, although
    // VarCompareValue finds them equal.
    if (kind() != other.kind()) return false;
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null: return true;
    case Kind::Boolean: return Get<bool>(*this) == Get<bool>(other);
    case Kind::Int32: return Get<int32_t>(*this) == Get<int32_t>(other);
    case Kind::Int64: return Get<int64_t>(*this) == Get<int64_t>(other);
    case Kind::Double: {
        const double a = Get<double>(*this), b = Get<double>(other);
        // NaN matches NaN so that a variant equals its own copy; VarCompareValue reports NotEqual
        // for the same pair.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case Kind::Currency: return Get<rtl::Currency>(*this) == Get<rtl::Currency>(other);
    case Kind::String: return Get<QString>(*this) == Get<QString>(other);
    case Kind::Date: {
        const double a = Get<DateBox>(*this).value, b = Get<DateBox>(other).value;
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case Kind::Array: {
        const auto& a = VariantAccess::Array(*this);
        const auto& b = VariantAccess::Array(other);
        // Variants sharing one block are equal without a walk through the elements.
        if (&a == &b) return true;
        if (a.bounds.size() != b.bounds.size()) return false;
        for (qsizetype d = 0; d < a.bounds.size(); ++d)
            if (a.bounds[d].Low != b.bounds[d].Low || a.bounds[d].High != b.bounds[d].High) return false;
        // Bounds have already matched, so equal elements under 0..1 and 1..2 make different
        // arrays. The elements are compared with this same operator, nested arrays included.
        return a.items == b.items;
    }
    case Kind::Object: return Get<TObject*>(*this) == Get<TObject*>(other);
    }
    return false;
}

QString VarToStr(const Variant& v) { return v.IsEmptyOrNull() ? QString() : v.AsString(); }

QString VarTypeName(uint16_t varType) {
    // Indexed directly by type code from 0 up to varUInt64, so adding or dropping an entry in the
    // middle would shift the names after it.
    static const char* const kNames[] = {"Empty",    "Null",    "Smallint", "Integer", "Single",   "Double",
                                         "Currency", "Date",    "OleStr",   "Dispatch", "Error",   "Boolean",
                                         "Variant",  "Unknown", "Decimal",  "$000F",    "ShortInt", "Byte",
                                         "Word",     "LongWord", "Int64",   "UInt64"};
    // The mask strips the flag bits, and varArray is tested separately on the full code: an array
    // variant is named "Array Variant".
    const uint16_t base = varType & 0x0FFF;
    QString name;
    if (base <= vt::varUInt64)
        name = QLatin1String(kNames[base]);
    else if (base == vt::varString)
        name = QStringLiteral("String");
    else if (base == vt::varUString)
        name = QStringLiteral("UnicodeString");
    else
        name = QStringLiteral("$%1").arg(base, 4, 16, QLatin1Char('0')).toUpper();
    if (varType & vt::varArray) name.prepend(QStringLiteral("Array "));
    return name;
}

// ---- comparison -------------------------------------------------------------------------------

namespace {

// Kinds that AsInt64 converts without rounding or parsing. Empty counts as 0 and True as -1, so
// True compared with the number 1 is less, not equal.
bool IsIntegral(Kind k) { return k == Kind::Empty || k == Kind::Int32 || k == Kind::Int64 || k == Kind::Boolean; }

template <typename T>
VarCompareResult Order(const T& a, const T& b) {
    if (a < b) return VarCompareResult::LessThan;
    if (b < a) return VarCompareResult::GreaterThan;
    return VarCompareResult::Equal;
}

VarCompareResult CompareDoubles(double a, double b) {
    // Without this test NaN would come out as Equal, since Order finds neither side smaller.
    if (std::isnan(a) || std::isnan(b)) return VarCompareResult::NotEqual;
    return Order(a, b);
}

// Compares in the narrowest domain that is exact for both kinds: integers as int64_t, currency
// mixes in ten-thousandths, anything else as doubles. Text that isn't a number raises a cast error
// on that last path.
VarCompareResult CompareNumbers(const Variant& a, const Variant& b) {
    const Kind ka = a.kind(), kb = b.kind();
    if (IsIntegral(ka) && IsIntegral(kb)) return Order(a.AsInt64(), b.AsInt64());
    if ((ka == Kind::Currency || IsIntegral(ka)) && (kb == Kind::Currency || IsIntegral(kb))) {
        auto scaled = [](const Variant& v) -> __int128 {
            // An int64_t times 10000 can exceed 64 bits, hence the 128-bit type. Currency 1.5
            // against integer 2 becomes 15000 against 20000.
            return v.kind() == Kind::Currency ? __int128(v.AsCurrency().Scaled) : __int128(v.AsInt64()) * 10000;
        };
        return Order(scaled(a), scaled(b));
    }
    return CompareDoubles(a.AsDouble(), b.AsDouble());
}

}  // namespace

// The order of the tests is part of the result. Null is settled first, so Null against an array is
// NotEqual and not an error, and the text, Boolean and date rules must claim their pairs before
// CompareNumbers reads text as a number.
VarCompareResult VarCompareValue(const Variant& a, const Variant& b) {
    const Kind ka = a.kind(), kb = b.kind();
    if (ka == Kind::Null || kb == Kind::Null)
        return ka == kb ? VarCompareResult::Equal : VarCompareResult::NotEqual;
    if (ka == Kind::Array || kb == Kind::Array) InvalidOp();
    if (ka == Kind::Object || kb == Kind::Object) {
        if (ka == Kind::Object && kb == Kind::Object)
            return a.AsObject() == b.AsObject() ? VarCompareResult::Equal : VarCompareResult::NotEqual;
        const Variant& object = ka == Kind::Object ? a : b;
        const Variant& other = ka == Kind::Object ? b : a;
        // Empty stands for a null object pointer; an object against any other kind left at this
        // point is an error.
        if (other.IsEmpty())
            return object.AsObject() == nullptr ? VarCompareResult::Equal : VarCompareResult::NotEqual;
        InvalidOp();
    }
    if (ka == Kind::Empty && kb == Kind::Empty) return VarCompareResult::Equal;
    // Text with text (or with Empty as ""): ordinal, case-sensitive.
    if ((ka == Kind::String || ka == Kind::Empty) && (kb == Kind::String || kb == Kind::Empty)) {
        const int c = CompareStr(a.AsString(), b.AsString());
        return c < 0 ? VarCompareResult::LessThan : (c > 0 ? VarCompareResult::GreaterThan : VarCompareResult::Equal);
    }
    // Boolean with Boolean or text: as Booleans, False before True.
    if ((ka == Kind::Boolean && (kb == Kind::Boolean || kb == Kind::String)) ||
        (kb == Kind::Boolean && ka == Kind::String))
        return Order(int(a.AsBoolean()), int(b.AsBoolean()));
    // Text with a date: the text is read as a date.
    if ((ka == Kind::Date && kb == Kind::String) || (ka == Kind::String && kb == Kind::Date))
        return CompareDoubles(a.AsDateTime(), b.AsDateTime());
    return CompareNumbers(a, b);
}

bool VarSameValue(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == VarCompareResult::Equal; }

// ---- operators ----------------------------------------------------------------------------------

namespace {

// An operand of integer operations: its value and whether it needs 64 bits.
struct IntOperand {
    int64_t Value = 0;
    bool Wide = false;
};

IntOperand ToIntOperand(const Variant& v) {
    switch (v.kind()) {
    case Kind::Empty:
    case Kind::Boolean:
    case Kind::Int32: return {v.AsInt64(), false};
    // An Int64 operand counts as wide whatever its value, so the kind of the result doesn't depend
    // on how large the number happens to be.
    case Kind::Int64: return {v.AsInt64(), true};
    case Kind::Double:
    case Kind::Currency:
    case Kind::Date:
    case Kind::String: {
        // AsInt64 rounds half to even, so 7.5 takes part as 8. These kinds have no integer width
        // of their own and are wide only when the rounded value needs it.
        const int64_t value = v.AsInt64();
        return {value, !FitsInt32(value)};
    }
    default: InvalidOp();
    }
}

// VarBinaryOp answers Null before calling this, which leaves arrays and objects to refuse.
void CheckOperand(const Variant& v) {
    if (v.IsArray() || v.IsObject()) InvalidOp();
}

Variant DoubleOp(double a, VarOp op, double b) {
    switch (op) {
    case VarOp::Add: return Variant(a + b);
    case VarOp::Subtract: return Variant(a - b);
    case VarOp::Multiply: return Variant(a * b);
    default: break;
    }
    InvalidOp();
}

// Works on the scaled integers, so sums and differences are exact. A result outside the 64-bit
// range leaves the switch through break and is computed again as a Double.
Variant CurrencyOp(const Variant& a, VarOp op, const Variant& b) {
    const Currency ca = a.AsCurrency(), cb = b.AsCurrency();
    int64_t r = 0;
    switch (op) {
    case VarOp::Add:
        if (!__builtin_add_overflow(ca.Scaled, cb.Scaled, &r)) return Variant(Currency{r});
        break;
    case VarOp::Subtract:
        if (!__builtin_sub_overflow(ca.Scaled, cb.Scaled, &r)) return Variant(Currency{r});
        break;
    case VarOp::Multiply: {
        // Product of two scaled values, rescaled with rounding half to even.
        const __int128 p = __int128(ca.Scaled) * cb.Scaled;
        // Both factors carry the scale of 10000, so the product carries it twice and one is
        // divided out. For 1.5 * 0.0001, 15000 * 1 gives 1 with remainder 5000; the odd 1 goes up
        // to 2, which is 0.0002.
        __int128 q = p / 10000;
        const __int128 rem = p % 10000;
        const __int128 absRem = rem < 0 ? -rem : rem;
        if (absRem > 5000 || (absRem == 5000 && (q & 1) != 0)) q += rem < 0 ? -1 : 1;
        if (q >= std::numeric_limits<int64_t>::min() && q <= std::numeric_limits<int64_t>::max())
            return Variant(Currency{int64_t(q)});
        break;
    }
    default: InvalidOp();
    }
    return DoubleOp(ca.ToDouble(), op, cb.ToDouble());  // beyond the currency range
}

// The kinds decide the result in a fixed order: Date first, then Double or text, then Currency,
// then integers. Currency times Double is therefore a Double, and "2" * 3 is the Double 6.
Variant ArithmeticOp(const Variant& a, VarOp op, const Variant& b) {
    const Kind ka = a.kind(), kb = b.kind();
    if (ka == Kind::Date || kb == Kind::Date) {
        const double r = DoubleOp(a.AsDouble(), op, b.AsDouble()).AsDouble();
        // Moving a date by a number gives a date. The difference of two dates is a plain number of
        // days, as is every other mix, such as a number minus a date.
        const bool dateResult = (op == VarOp::Add && (ka == Kind::Date) != (kb == Kind::Date)) ||
                                (op == VarOp::Subtract && ka == Kind::Date && kb != Kind::Date);
        return dateResult ? Variant::FromDateTime(r) : Variant(r);
    }
    if (ka == Kind::Double || kb == Kind::Double || ka == Kind::String || kb == Kind::String)
        return DoubleOp(a.AsDouble(), op, b.AsDouble());
    if (ka == Kind::Currency || kb == Kind::Currency) return CurrencyOp(a, op, b);
    const int64_t x = a.AsInt64(), y = b.AsInt64();
    const bool wide = ka == Kind::Int64 || kb == Kind::Int64;
    int64_t r = 0;
    bool overflow = false;
    switch (op) {
    case VarOp::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case VarOp::Subtract: overflow = __builtin_sub_overflow(x, y, &r); break;
    case VarOp::Multiply: overflow = __builtin_mul_overflow(x, y, &r); break;
    default: InvalidOp();
    }
    // On 64-bit overflow the operation is repeated in double, giving an approximate Double in
    // place of a wrapped integer.
    if (overflow) return DoubleOp(double(x), op, double(y));
    return IntegerResult(r, wide);
}

Variant IntegerOp(const Variant& a, VarOp op, const Variant& b) {
    const IntOperand x = ToIntOperand(a), y = ToIntOperand(b);
    const bool wide = x.Wide || y.Wide;
    switch (op) {
    case VarOp::IntDivide:
        if (y.Value == 0) throw EDivByZero(QStringLiteral("Division by zero"));
        // The quotient would be 2^63, one past the int64_t range, and the integer division is
        // undefined, so the answer is given as a Double.
        if (x.Value == std::numeric_limits<int64_t>::min() && y.Value == -1) return Variant(-double(x.Value));
        // Division truncates toward zero and the remainder below takes the sign of the dividend:
        // -7 and 2 give -3 and -1. Fractions were rounded beforehand, so 7.6 divided by 2 is 8 / 2
        // = 4.
        return IntegerResult(x.Value / y.Value, wide);
    case VarOp::Modulus:
        if (y.Value == 0) throw EDivByZero(QStringLiteral("Division by zero"));
        // Any remainder by -1 is 0; answering directly avoids the undefined case of the smallest
        // int64_t.
        if (y.Value == -1) return IntegerResult(0, wide);
        return IntegerResult(x.Value % y.Value, wide);
    case VarOp::And: return IntegerResult(x.Value & y.Value, wide);
    case VarOp::Or: return IntegerResult(x.Value | y.Value, wide);
    case VarOp::Xor: return IntegerResult(x.Value ^ y.Value, wide);
    case VarOp::ShiftLeft:
    case VarOp::ShiftRight: {
        // Shifts keep the left operand's width; the count is masked as the processor does.
        if (x.Wide) {
            const unsigned n = unsigned(y.Value) & 63U;
            const uint64_t u = uint64_t(x.Value);
            return Variant(int64_t(op == VarOp::ShiftLeft ? u << n : u >> n));
        }
        const unsigned n = unsigned(y.Value) & 31U;
        // Going through unsigned makes the right shift bring in zeros, not copies of the sign: -1
        // shifted right by 1 is 2147483647. A count of 33 acts as 1.
        const uint32_t u = uint32_t(int32_t(x.Value));
        return Variant(int(int32_t(op == VarOp::ShiftLeft ? u << n : u >> n)));
    }
    default: InvalidOp();
    }
}

// Accepts the two words only. Numeric text stays out although AsBoolean reads it, so True And "1"
// is a bitwise operation with the integer result 1.
bool IsBooleanText(const Variant& v) {
    return v.IsString() && (SameText(v.AsString(), QStringLiteral("True")) || SameText(v.AsString(), QStringLiteral("False")));
}

}  // namespace

Variant VarBinaryOp(const Variant& a, VarOp op, const Variant& b) {
    // Tested before anything else, so Null with an array gives Null, and so does Null divided by
    // zero.
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    CheckOperand(a);
    CheckOperand(b);
    const Kind ka = a.kind(), kb = b.kind();
    switch (op) {
    case VarOp::Add:
        // Add joins text only when both sides are text or Empty and at least one is text: "2" +
        // "3" is "23", but "2" + 3 goes on to arithmetic and gives the Double 5.
        if ((ka == Kind::String || ka == Kind::Empty) && (kb == Kind::String || kb == Kind::Empty) &&
            (ka == Kind::String || kb == Kind::String))
            return Variant(a.AsString() + b.AsString());
        [[fallthrough]];
    case VarOp::Subtract:
    case VarOp::Multiply:
        if (ka == Kind::Empty && kb == Kind::Empty) return Variant(0);
        return ArithmeticOp(a, op, b);
    case VarOp::Divide: {
        // The quotient is a Double even for 6 / 2. Both operands are converted before the zero
        // test, so a dividend that can't be converted raises its cast error even when the divisor
        // is 0.
        const double divisor = b.AsDouble();
        const double dividend = a.AsDouble();
        if (divisor == 0.0) throw EDivByZero(QStringLiteral("Floating point division by zero"));
        return Variant(dividend / divisor);
    }
    case VarOp::And:
    case VarOp::Or:
    case VarOp::Xor:
        // Booleans (with Booleans, Empty or Boolean text) combine logically.
        if ((ka == Kind::Boolean || kb == Kind::Boolean) &&
            (ka == Kind::Boolean || ka == Kind::Empty || IsBooleanText(a)) &&
            (kb == Kind::Boolean || kb == Kind::Empty || IsBooleanText(b))) {
            // Empty reads as False here, and the result stays a Boolean; the integer path would
            // return a number instead.
            const bool x = a.AsBoolean(), y = b.AsBoolean();
            return Variant(op == VarOp::And ? (x && y) : op == VarOp::Or ? (x || y) : (x != y));
        }
        return IntegerOp(a, op, b);
    case VarOp::IntDivide:
    case VarOp::Modulus:
    case VarOp::ShiftLeft:
    case VarOp::ShiftRight: return IntegerOp(a, op, b);
    }
    InvalidOp();
}

Variant VarNegate(const Variant& v) {
    switch (v.kind()) {
    case Kind::Null: return Variant::Null();
    case Kind::Empty: return Variant(0);
    case Kind::Boolean:
    case Kind::Int32: {
        const int64_t x = v.AsInt64();
        // Negated in 64 bits, so -2147483648 becomes the Int64 2147483648 without overflow. True,
        // being -1, becomes the integer 1.
        return IntegerResult(-x, false);
    }
    case Kind::Int64: {
        const int64_t x = v.AsInt64();
        // The smallest int64_t has no positive counterpart in its type, so its negation is a
        // Double; the smallest Currency below is handled the same way.
        if (x == std::numeric_limits<int64_t>::min()) return Variant(-double(x));
        return Variant(int64_t(-x));
    }
    case Kind::Double:
    case Kind::String: return Variant(-v.AsDouble());
    case Kind::Currency: {
        const int64_t s = v.AsCurrency().Scaled;
        if (s == std::numeric_limits<int64_t>::min()) return Variant(-v.AsDouble());
        return Variant(Currency{-s});
    }
    case Kind::Date: return Variant::FromDateTime(-v.AsDateTime());
    default: InvalidOp();
    }
}

Variant VarNot(const Variant& v) {
    switch (v.kind()) {
    case Kind::Null: return Variant::Null();
    case Kind::Boolean: return Variant(!v.AsBoolean());
    case Kind::String:
        // The words "True" and "False" are negated logically; other text falls through to the
        // bitwise path, where "5" gives -6 and text that isn't a number raises a cast error.
        if (IsBooleanText(v)) return Variant(!v.AsBoolean());
        [[fallthrough]];
    case Kind::Empty:
    case Kind::Int32:
    case Kind::Int64:
    case Kind::Double:
    case Kind::Currency:
    case Kind::Date: {
        const IntOperand x = ToIntOperand(v);
        // Flips all bits of the rounded value, so Empty gives -1 and 2.5, rounded to 2, gives -3.
        // A wide operand keeps its result at Int64.
        return IntegerResult(~x.Value, x.Wide);
    }
    default: InvalidOp();
    }
}

}  // namespace rtl
