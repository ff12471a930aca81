#pragma once
// Variant: the dynamically typed value of scripts, of reflected members (TValue's
// payload) and of log arguments. Kinds, conversions, comparisons and operators
// follow the original's variants:
//  - Empty converts to 0, "" and False; Null raises on conversion to a simple type
//    ("Could not convert variant of type (Null) into type (Double)"), except to text
//    through VarToStr, which gives "".
//  - Text converts to numbers with "." as decimal separator (the pinned profile);
//    Booleans convert to -1/0 as numbers and to "True"/"False" as text.
//  - Doubles convert to text with the general 15-digit form (FloatToStr).
//  - Arrays have one or more dimensions with their own low and high bounds and
//    are copied by value.

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <variant>

namespace rtl {

// Type codes of VarType(), as the original reports them.
namespace vt {
constexpr uint16_t varEmpty = 0x0000;
constexpr uint16_t varNull = 0x0001;
constexpr uint16_t varSmallint = 0x0002;
constexpr uint16_t varInteger = 0x0003;
constexpr uint16_t varSingle = 0x0004;
constexpr uint16_t varDouble = 0x0005;
constexpr uint16_t varCurrency = 0x0006;
constexpr uint16_t varDate = 0x0007;
constexpr uint16_t varOleStr = 0x0008;
constexpr uint16_t varDispatch = 0x0009;
constexpr uint16_t varError = 0x000A;
constexpr uint16_t varBoolean = 0x000B;
constexpr uint16_t varVariant = 0x000C;
constexpr uint16_t varUnknown = 0x000D;
constexpr uint16_t varShortInt = 0x0010;
constexpr uint16_t varByte = 0x0011;
constexpr uint16_t varWord = 0x0012;
constexpr uint16_t varLongWord = 0x0013;
constexpr uint16_t varInt64 = 0x0014;
constexpr uint16_t varUInt64 = 0x0015;
constexpr uint16_t varString = 0x0100;
constexpr uint16_t varUString = 0x0102;
constexpr uint16_t varArray = 0x2000;
}  // namespace vt

class Variant;

// One dimension of a variant array.
struct VarArrayBound {
    int Low = 0;
    int High = -1;
    int Count() const { return High - Low + 1; }
};

class Variant {
public:
    enum class Kind : uint8_t { Empty, Null, Boolean, Int32, Int64, Double, Currency, String, Date, Array, Object };

    Variant() = default;  // Empty
    Variant(bool v);
    Variant(int v);
    Variant(unsigned v);         // stored as Int64 when above INT32_MAX
    Variant(int64_t v);
    Variant(double v);
    Variant(rtl::Currency v);
    Variant(const QString& v);
    Variant(const char16_t* v);
    Variant(const char* v) = delete;  // say QStringLiteral: no silent encodings
    Variant(TObject* v);          // object reference, not owned; nullptr is an object reference to nothing

    static Variant Null();
    static Variant FromDateTime(TDateTime v);
    // Array of the given bounds filled with Empty, element type Variant.
    static Variant CreateArray(const QVector<VarArrayBound>& bounds);
    // One-dimensional array [0..n-1] of the given elements.
    static Variant ArrayOf(const QVector<Variant>& elements);
    static Variant ArrayOf(std::initializer_list<Variant> elements);

    Kind kind() const;
    uint16_t VarType() const;     // codes of namespace vt; arrays give varArray|varVariant
    bool IsEmpty() const { return kind() == Kind::Empty; }
    bool IsNull() const { return kind() == Kind::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsArray() const { return kind() == Kind::Array; }
    bool IsObject() const { return kind() == Kind::Object; }
    bool IsString() const { return kind() == Kind::String; }
    bool IsNumeric() const;       // Int32, Int64, Double, Currency (and Boolean? no)
    bool IsOrdinal() const;       // Boolean, Int32, Int64

    // Conversions; raise EVariantTypeCastError when not convertible (Null, objects,
    // arrays, text that is no number) and EConvertError-style messages for text.
    bool AsBoolean() const;       // numbers: <> 0; text: "True"/"False" ignoring case or a number
    int32_t AsInteger() const;    // doubles round half to even, as the original
    int64_t AsInt64() const;
    double AsDouble() const;
    rtl::Currency AsCurrency() const;
    TDateTime AsDateTime() const; // text is read with StrToDateTime
    QString AsString() const;     // Null raises; see VarToStr for the lenient form
    TObject* AsObject() const;    // raises unless Kind::Object (or Empty/Null: nullptr)

    // Arrays
    int DimCount() const;
    VarArrayBound Bounds(int dim = 1) const;  // dim is 1-based as in VarArrayLowBound
    int LowBound(int dim = 1) const { return Bounds(dim).Low; }
    int HighBound(int dim = 1) const { return Bounds(dim).High; }
    int ArrayLength() const;      // elements of the first dimension
    const Variant& operator[](int index) const;  // index within bounds, raises EVariantError otherwise
    Variant& operator[](int index);              // detaches a shared array
    const Variant& At(const QVector<int>& indices) const;
    Variant& At(const QVector<int>& indices);
    void ArrayRedim(int newHigh);               // last dimension, keeps elements

    // Hot paths (the script interpreter's arithmetic): the held value when the
    // variant holds exactly that kind, else null; and stores without a temporary.
    const int32_t* IfInt32() const noexcept { return std::get_if<int32_t>(&m_v); }
    const int64_t* IfInt64() const noexcept { return std::get_if<int64_t>(&m_v); }
    const double* IfDouble() const noexcept { return std::get_if<double>(&m_v); }
    const bool* IfBoolean() const noexcept { return std::get_if<bool>(&m_v); }
    const QString* IfString() const noexcept { return std::get_if<QString>(&m_v); }
    QString* IfString() noexcept { return std::get_if<QString>(&m_v); }
    void SetInt32(int32_t v) {
        if (auto* p = std::get_if<int32_t>(&m_v)) *p = v;
        else m_v.emplace<int32_t>(v);
    }
    void SetInt64(int64_t v) {
        if (auto* p = std::get_if<int64_t>(&m_v)) *p = v;
        else m_v.emplace<int64_t>(v);
    }
    void SetDouble(double v) {
        if (auto* p = std::get_if<double>(&m_v)) *p = v;
        else m_v.emplace<double>(v);
    }
    void SetBoolean(bool v) {
        if (auto* p = std::get_if<bool>(&m_v)) *p = v;
        else m_v.emplace<bool>(v);
    }

    bool operator==(const Variant& other) const;  // strict identity of kind and value (for tests and containers)
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    struct ArrayData {
        QVector<VarArrayBound> bounds;
        QVector<Variant> items;
    };
    struct DateBox { TDateTime value; };
    using Storage = std::variant<std::monostate, std::nullptr_t, bool, int32_t, int64_t, double, rtl::Currency,
                                 QString, DateBox, std::shared_ptr<ArrayData>, TObject*>;
    Storage m_v;
    void Detach();
    friend struct VariantAccess;
};

// Lenient text form: Empty and Null give "", everything else AsString.
QString VarToStr(const Variant& v);
QString VarTypeName(uint16_t varType);  // "Empty", "Null", "Integer", "Double", "String", ... as in error texts

// Comparison as the script language does it: result -1, 0, 1, or Unordered when one
// side is Null (Null equals only Null; Empty equals Empty, 0 and "").
// Text with number: the text is converted to a number; text with text: case-sensitive ordinal.
enum class VarCompareResult { LessThan = -1, Equal = 0, GreaterThan = 1, NotEqual = 2 };
VarCompareResult VarCompareValue(const Variant& a, const Variant& b);
bool VarSameValue(const Variant& a, const Variant& b);  // VarCompareValue == Equal

// Operators with the original's promotion rules: Integer op Integer stays integer
// (Int64 on overflow), any Double gives Double, "+" of two texts concatenates, text
// with number converts the text to a number, Null in any operand gives Null.
// Errors raise EVariantError / EDivByZero / EVariantTypeCastError.
enum class VarOp { Add, Subtract, Multiply, Divide, IntDivide, Modulus, ShiftLeft, ShiftRight, And, Or, Xor };
Variant VarBinaryOp(const Variant& a, VarOp op, const Variant& b);
Variant VarNegate(const Variant& v);
Variant VarNot(const Variant& v);  // Boolean not on Booleans, bitwise not on integers

}  // namespace rtl
