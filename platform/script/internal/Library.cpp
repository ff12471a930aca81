// The library routines scripts may call. Conversions and formats go through
// platform/rtl, so scripts produce the same texts as the rest of the system.
// Routines that reach files, processes, OLE objects or the interpreter itself are
// not part of it: their names are unknown to the compiler.

#include "platform/script/internal/Runtime.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace script::detail {

namespace {

using Kind = Variant::Kind;

// Stores the smaller integer kind that holds v, the same split the lexer uses for constants:
// 2147483647 is an Int32, 2147483648 an Int64.
void StoreInt(Variant& out, int64_t v) {
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        out = Variant(static_cast<int>(v));
    else
        out = Variant(v);
}

[[noreturn]] void InvalidOp() { throw rtl::EInvalidOp(QStringLiteral("Invalid floating point operation")); }

// Turns an infinite or undefined result into a script error instead of letting it flow on.
// Power(0, -1) is infinite and Power(-8, 0.5) is not a number, so both raise.
double Finite(double v) {
    if (!std::isfinite(v)) InvalidOp();
    return v;
}

// The bounds differ on purpose: 2^63 is the first double too large for int64_t, while -2^63 still
// fits. The test must come before the cast, since casting a double outside the range is undefined
// in C++.
int64_t ToInt64Checked(double v) {
    if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0) InvalidOp();
    return static_cast<int64_t>(v);
}

QString Text(const Variant& v) { return v.AsString(); }

// ---- conversions ----

void fIntToStr(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::IntToStr(a[0].AsInt64())); }
void fStrToInt(Exec&, Variant* a, int, Variant& r) { r = Variant(static_cast<int>(rtl::StrToInt(Text(a[0])))); }
void fStrToIntDef(Exec&, Variant* a, int, Variant& r) {
    r = Variant(static_cast<int>(rtl::StrToIntDef(Text(a[0]), a[1].AsInteger())));
}
void fFloatToStr(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::FloatToStr(a[0].AsDouble())); }
void fStrToFloat(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::StrToFloat(Text(a[0]))); }
void fStrToFloatDef(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::StrToFloatDef(Text(a[0]), a[1].AsDouble())); }
void fVarToStr(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::VarToStr(a[0])); }
// n is the number of arguments the script gave. The second one is optional, so n is tested before
// a[1] is read, and a missing flag counts as False.
void fBoolToStr(Exec&, Variant* a, int n, Variant& r) {
    r = Variant(rtl::BoolToStr(a[0].AsBoolean(), n > 1 && a[1].AsBoolean()));
}
// The result is a single UTF-16 unit, so codes above 0xFFFF are refused here, although a literal
// such as #$1F600 may use them.
void fChr(Exec&, Variant* a, int, Variant& r) {
    const int code = a[0].AsInteger();
    if (code < 0 || code > 0xFFFF)
        throw rtl::EArgumentException(QStringLiteral("Character code %1 out of range").arg(code));
    r = Variant(QString(QChar(static_cast<char16_t>(code))));
}
// There is no character kind, so a character is a text of length 1. An empty text, a longer one,
// or a character that takes two UTF-16 units falls through to the exception. Integers come back
// unchanged.
void fOrd(Exec&, Variant* a, int, Variant& r) {
    const Variant& v = a[0];
    switch (v.kind()) {
        case Kind::Boolean: r = Variant(v.AsBoolean() ? 1 : 0); return;
        case Kind::Int32:
        case Kind::Int64: r = v; return;
        case Kind::String: {
            const QString s = v.AsString();
            if (s.size() == 1) {
                r = Variant(static_cast<int>(s.at(0).unicode()));
                return;
            }
            break;
        }
        default: break;
    }
    throw rtl::EArgumentException(QStringLiteral("Ord needs a character, a Boolean or an integer"));
}

// ---- texts ----

void fCopy(Exec&, Variant* a, int, Variant& r) {
    const QString s = Text(a[0]);
    int64_t index = a[1].AsInt64();
    const int64_t count = a[2].AsInt64();
    // Moving the index up does not shorten the count: Copy('abcdef', -2, 3) gives 'abc'.
    if (index < 1) index = 1;
    if (count <= 0 || index > s.size()) {
        r = Variant(QString());
        return;
    }
    // The count is cut to what is left, so Copy('abcdef', 5, 10) takes min(10, 6 - 5 + 1) = 2
    // characters, 'ef'. Limiting it in 64 bits first keeps a huge count from being truncated by
    // the cast.
    r = Variant(s.mid(static_cast<qsizetype>(index - 1), static_cast<qsizetype>(std::min<int64_t>(count, s.size() - index + 1))));
}
void fPos(Exec&, Variant* a, int, Variant& r) {
    const QString sub = Text(a[0]);
    const QString s = Text(a[1]);
    // indexOf counts from 0 and returns -1 for no match, so adding 1 gives the script position or
    // 0. An empty sub is handled apart, because indexOf would find it at the start and the result
    // would be 1.
    r = Variant(sub.isEmpty() ? 0 : static_cast<int>(s.indexOf(sub)) + 1);
}
// Arrays answer with their element count; other values are converted to text first, so a number
// yields the length of its written form.
void fLength(Exec&, Variant* a, int, Variant& r) {
    if (a[0].IsArray())
        r = Variant(a[0].ArrayLength());
    else
        r = Variant(static_cast<int>(Text(a[0]).size()));
}
void fDelete(Exec&, Variant* a, int, Variant& r) {
    QString s = Text(a[0]);
    const int64_t index = a[1].AsInt64();
    const int64_t count = a[2].AsInt64();
    // Unlike Copy, an index below 1 is not moved up: the text then stays as it is.
    // Delete('abcdef', 2, 3) leaves 'aef'.
    if (index >= 1 && index <= s.size() && count > 0)
        s.remove(static_cast<qsizetype>(index - 1), static_cast<qsizetype>(std::min<int64_t>(count, s.size() - index + 1)));
    // Written back even if nothing was removed, so a variable that held another kind holds a text
    // afterwards. The result stays unassigned, as for the other routines that only change their
    // arguments.
    a[0] = Variant(s);
    r = Variant();
}
void fInsert(Exec& x, Variant* a, int, Variant& r) {
    const QString sub = Text(a[0]);
    QString s = Text(a[1]);
    int64_t index = a[2].AsInt64();
    // Positions outside the text are moved to the nearest end: Insert('X', 'abc', 10) uses index 4
    // and gives 'abcX'.
    if (index < 1) index = 1;
    if (index > s.size() + 1) index = s.size() + 1;
    // The new length is known in advance, so the limit is tested before the text grows.
    if (s.size() + sub.size() > x.In.Limit.MaxStringLength)
        x.Fail(QStringLiteral("Text longer than %1 characters").arg(x.In.Limit.MaxStringLength));
    s.insert(static_cast<qsizetype>(index - 1), sub);
    a[1] = Variant(s);
    r = Variant();
}
void fUpperCase(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::AsciiUpperCase(Text(a[0]))); }
void fLowerCase(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::AsciiLowerCase(Text(a[0]))); }
void fTrim(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::Trim(Text(a[0]))); }
void fTrimLeft(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::TrimLeft(Text(a[0]))); }
void fTrimRight(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::TrimRight(Text(a[0]))); }
// Flags are a set literal of rfReplaceAll and rfIgnoreCase.
void fStringReplace(Exec& x, Variant* a, int, Variant& r) {
    bool all = false, ignoreCase = false;
    const Variant& flags = a[3];
    if (flags.IsArray()) {
        // The loop follows the bounds of the array instead of assuming that it starts at 0. With a
        // high bound below the low one it does not run, and both flags stay off.
        const VarArrayBound b = flags.Bounds(1);
        for (int i = b.Low; i <= b.High; ++i) {
            // 0 and 1 are the values ConstantTable gives to rfReplaceAll and rfIgnoreCase; the two
            // places must change together.
            const int f = flags[i].AsInteger();
            if (f == 0)
                all = true;
            else if (f == 1)
                ignoreCase = true;
            else
                throw rtl::EArgumentException(QStringLiteral("Unknown replace flag %1").arg(f));
        }
    } else if (!flags.IsEmpty()) {
        // An empty variant means no flags. A bare rfReplaceAll without brackets is just the
        // integer 0 and ends here.
        throw rtl::EArgumentException(QStringLiteral("Replace flags must be a set such as [rfReplaceAll]"));
    }
    r = Variant(rtl::StringReplace(Text(a[0]), Text(a[1]), Text(a[2]), all, ignoreCase));
    // The length depends on the number of matches, so the size is checked on the finished text.
    CheckSize(x, r);
}
void fQuotedStr(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::QuotedStr(Text(a[0]))); }
void fFormat(Exec& x, Variant* a, int, Variant& r) {
    QVector<Variant> args;
    // A single value is treated like a list of one, so Format('%d', 5) equals Format('%d', [5]).
    if (a[1].IsArray()) {
        const VarArrayBound b = a[1].Bounds(1);
        for (int i = b.Low; i <= b.High; ++i) args.push_back(a[1][i]);
    } else {
        args.push_back(a[1]);
    }
    r = Variant(rtl::Format(Text(a[0]), args));
    CheckSize(x, r);
}
void fFormatFloat(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::FormatFloat(Text(a[0]), a[1].AsDouble())); }
void fCompareText(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::CompareText(Text(a[0]), Text(a[1]))); }
void fSameText(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::SameText(Text(a[0]), Text(a[1]))); }

// ---- numbers ----

bool IsInteger(const Variant& v) { return v.kind() == Kind::Int32 || v.kind() == Kind::Int64; }

void fAbs(Exec&, Variant* a, int, Variant& r) {
    const Variant& v = a[0];
    if (v.kind() == Kind::Int32) {
        // Widened to 64 bits first, because -2147483648 has no positive Int32 counterpart.
        // StoreInt then keeps 2147483648 as an Int64.
        StoreInt(r, std::llabs(static_cast<int64_t>(v.AsInteger())));
    } else if (v.kind() == Kind::Int64) {
        const int64_t i = v.AsInt64();
        // The smallest Int64 has no positive counterpart in 64 bits, and negating it would
        // overflow.
        if (i == std::numeric_limits<int64_t>::min()) InvalidOp();
        StoreInt(r, i < 0 ? -i : i);
    } else {
        r = Variant(std::fabs(v.AsDouble()));
    }
}
void fRound(Exec&, Variant* a, int, Variant& r) {
    // Integers skip the detour through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992. Trunc does the same.
    if (IsInteger(a[0])) {
        r = Variant(a[0].AsInt64());
        return;
    }
    // Half to even, as the original's Round.
    r = Variant(ToInt64Checked(std::nearbyint(a[0].AsDouble())));
}
void fTrunc(Exec&, Variant* a, int, Variant& r) {
    if (IsInteger(a[0])) {
        r = Variant(a[0].AsInt64());
        return;
    }
    // Cuts towards zero, so -2.7 becomes -2 and not -3.
    r = Variant(ToInt64Checked(std::trunc(a[0].AsDouble())));
}
// The whole part stays a double, so large values that Trunc refuses still work here.
void fInt(Exec&, Variant* a, int, Variant& r) { r = Variant(std::trunc(a[0].AsDouble())); }
// The sign is kept: Frac(-2.75) is -2.75 - (-2) = -0.75.
void fFrac(Exec&, Variant* a, int, Variant& r) {
    const double v = a[0].AsDouble();
    r = Variant(v - std::trunc(v));
}
void fSqrt(Exec&, Variant* a, int, Variant& r) {
    const double v = a[0].AsDouble();
    if (v < 0) InvalidOp();
    r = Variant(std::sqrt(v));
}
void fPower(Exec&, Variant* a, int, Variant& r) { r = Variant(Finite(std::pow(a[0].AsDouble(), a[1].AsDouble()))); }
// Two integers are compared exactly in 64 bits and stay integers. If either is of another kind,
// both become doubles, so Min(1, 2.5) returns 1 as a double. Max follows the same rule.
void fMin(Exec&, Variant* a, int, Variant& r) {
    if (IsInteger(a[0]) && IsInteger(a[1]))
        StoreInt(r, std::min(a[0].AsInt64(), a[1].AsInt64()));
    else
        r = Variant(std::min(a[0].AsDouble(), a[1].AsDouble()));
}
void fMax(Exec&, Variant* a, int, Variant& r) {
    if (IsInteger(a[0]) && IsInteger(a[1]))
        StoreInt(r, std::max(a[0].AsInt64(), a[1].AsInt64()));
    else
        r = Variant(std::max(a[0].AsDouble(), a[1].AsDouble()));
}
// Without an argument the result is a double from 0 up to but not including 1; with one it is an
// integer from 0 to range - 1. Both forms draw from the generator in x.In, so each draw moves on
// the sequence for the next.
void fRandom(Exec& x, Variant* a, int n, Variant& r) {
    if (n == 0) {
        r = Variant(std::uniform_real_distribution<double>(0.0, 1.0)(x.In.Random));
        return;
    }
    const int64_t range = a[0].AsInt64();
    // The distribution requires its lower bound not to exceed the upper one, so an empty range is
    // answered with 0 before it is built.
    if (range <= 0) {
        r = Variant(0);
        return;
    }
    // Both bounds of this distribution are inclusive, hence range - 1: Random(6) gives 0 to 5.
    StoreInt(r, std::uniform_int_distribution<int64_t>(0, range - 1)(x.In.Random));
}
// Uses the general variant addition, so the kind of the new value follows its rules and not those
// of StoreInt. The step is 1 if the script gives none.
void fInc(Exec&, Variant* a, int n, Variant& r) {
    a[0] = rtl::VarBinaryOp(a[0], rtl::VarOp::Add, n > 1 ? a[1] : Variant(1));
    r = Variant();
}
void fDec(Exec&, Variant* a, int n, Variant& r) {
    a[0] = rtl::VarBinaryOp(a[0], rtl::VarOp::Subtract, n > 1 ? a[1] : Variant(1));
    r = Variant();
}

// ---- dates ----

void fNow(Exec&, Variant*, int, Variant& r) { r = Variant::FromDateTime(rtl::Now()); }
void fDate(Exec&, Variant*, int, Variant& r) { r = Variant::FromDateTime(rtl::Date()); }
void fTime(Exec&, Variant*, int, Variant& r) { r = Variant::FromDateTime(rtl::Time()); }
void fEncodeDate(Exec&, Variant* a, int, Variant& r) {
    r = Variant::FromDateTime(rtl::EncodeDate(a[0].AsInteger(), a[1].AsInteger(), a[2].AsInteger()));
}
// The parts are decoded into locals first, so if the decoding throws, the script's variables keep
// their values.
void fDecodeDate(Exec&, Variant* a, int, Variant& r) {
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(a[0].AsDateTime(), y, m, d);
    a[1] = Variant(y);
    a[2] = Variant(m);
    a[3] = Variant(d);
    r = Variant();
}
void fFormatDateTime(Exec&, Variant* a, int, Variant& r) {
    r = Variant(rtl::FormatDateTime(Text(a[0]), a[1].AsDateTime()));
}
void fDateToStr(Exec&, Variant* a, int, Variant& r) { r = Variant(rtl::DateToStr(a[0].AsDateTime())); }
void fStrToDate(Exec&, Variant* a, int, Variant& r) { r = Variant::FromDateTime(rtl::StrToDate(Text(a[0]))); }
// Returns the new date and leaves a[0] alone, unlike Inc. Without a second argument it moves on by
// one day.
void fIncDay(Exec&, Variant* a, int n, Variant& r) {
    r = Variant::FromDateTime(rtl::IncDay(a[0].AsDateTime(), n > 1 ? a[1].AsInteger() : 1));
}
void fDaysBetween(Exec&, Variant* a, int, Variant& r) { StoreInt(r, rtl::DaysBetween(a[0].AsDateTime(), a[1].AsDateTime())); }

// ---- variants ----

void fVarIsNull(Exec&, Variant* a, int, Variant& r) { r = Variant(a[0].IsNull()); }
void fVarIsEmpty(Exec&, Variant* a, int, Variant& r) { r = Variant(a[0].IsEmpty()); }
void fVarIsArray(Exec&, Variant* a, int, Variant& r) { r = Variant(a[0].IsArray()); }
void fVarType(Exec&, Variant* a, int, Variant& r) { r = Variant(static_cast<int>(a[0].VarType())); }
// Run before the bounds are queried, so both bound routines report a value that is no array with
// the same message.
void NeedArray(const Variant& v) {
    if (!v.IsArray()) throw rtl::EVariantError(QStringLiteral("Variant is not an array"));
}
void fVarArrayHighBound(Exec&, Variant* a, int, Variant& r) {
    NeedArray(a[0]);
    r = Variant(a[0].HighBound(a[1].AsInteger()));
}
void fVarArrayLowBound(Exec&, Variant* a, int, Variant& r) {
    NeedArray(a[0]);
    r = Variant(a[0].LowBound(a[1].AsInteger()));
}
void fNull(Exec&, Variant*, int, Variant& r) { r = Variant::Null(); }
void fUnassigned(Exec&, Variant*, int, Variant& r) { r = Variant(); }
// VarArrayCreate([low1, high1, low2, high2 ...], varType): elements start unassigned.
void fVarArrayCreate(Exec& x, Variant* a, int, Variant& r) {
    const Variant& bounds = a[0];
    // The bounds come in pairs, so the list must have one dimension and an even, non-zero length.
    if (!bounds.IsArray() || bounds.DimCount() != 1 || bounds.ArrayLength() < 2 || bounds.ArrayLength() % 2 != 0)
        throw rtl::EArgumentException(QStringLiteral("VarArrayCreate needs bounds as [low, high, ...]"));
    a[1].AsInteger();  // the element type must be a type code; every element is a variant
    QVector<VarArrayBound> dims;
    int64_t total = 1;
    // The list itself need not start at 0, so its own low bound is added to the running offset i.
    const int low = bounds.LowBound(1);
    for (int i = 0; i < bounds.ArrayLength(); i += 2) {
        VarArrayBound b;
        b.Low = bounds[low + i].AsInteger();
        b.High = bounds[low + i + 1].AsInteger();
        // A high bound exactly one below the low bound is accepted as an empty dimension, as in
        // [0, -1]. The comparison is done in 64 bits, so Low - 1 cannot overflow.
        if (static_cast<int64_t>(b.High) < static_cast<int64_t>(b.Low) - 1)
            throw rtl::EArgumentException(QStringLiteral("VarArrayCreate: high bound below low bound"));
        // For [0, 2, 1, 4] total goes from 1 to 3 and then to 3 * 4 = 12. The limit is tested
        // after each dimension, and the array is created only once the loop has passed.
        total *= static_cast<int64_t>(b.High) - b.Low + 1;
        if (total > x.In.Limit.MaxArrayLength)
            x.Fail(QStringLiteral("Array larger than %1 elements").arg(x.In.Limit.MaxArrayLength));
        dims.push_back(b);
    }
    r = Variant::CreateArray(dims);
}
// A value that is not an object counts as not assigned instead of raising an error. The kind is
// tested first, so AsObject is called for objects only.
void fAssigned(Exec&, Variant* a, int, Variant& r) { r = Variant(a[0].IsObject() && a[0].AsObject() != nullptr); }

// ---- messages ----

void fShowMessage(Exec& x, Variant* a, int, Variant& r) {
    const QString text = Text(a[0]);
    // Without a handler the message is dropped. The text is converted before this test, so a
    // failing conversion shows up either way.
    if (x.In.OnMessage) x.In.OnMessage(text);
    r = Variant();
}

// The numbers in a row are the fewest and the most arguments, then a mask whose bit i is set where
// the routine assigns a[i]. DecodeDate writes a[1] to a[3], hence 0xE; Insert writes a[1], hence
// 0x2. Routines with optional arguments have to look at n, and a routine that starts writing
// another argument needs its bit here.
const Builtin kBuiltins[] = {
    {"IntToStr", 1, 1, 0, fIntToStr},
    {"StrToInt", 1, 1, 0, fStrToInt},
    {"StrToIntDef", 2, 2, 0, fStrToIntDef},
    {"FloatToStr", 1, 1, 0, fFloatToStr},
    {"StrToFloat", 1, 1, 0, fStrToFloat},
    {"StrToFloatDef", 2, 2, 0, fStrToFloatDef},
    {"VarToStr", 1, 1, 0, fVarToStr},
    {"BoolToStr", 1, 2, 0, fBoolToStr},
    {"Chr", 1, 1, 0, fChr},
    {"Ord", 1, 1, 0, fOrd},
    {"Copy", 3, 3, 0, fCopy},
    {"Pos", 2, 2, 0, fPos},
    {"Length", 1, 1, 0, fLength},
    {"Delete", 3, 3, 0x1, fDelete},
    {"Insert", 3, 3, 0x2, fInsert},
    {"UpperCase", 1, 1, 0, fUpperCase},
    {"LowerCase", 1, 1, 0, fLowerCase},
    {"Trim", 1, 1, 0, fTrim},
    {"TrimLeft", 1, 1, 0, fTrimLeft},
    {"TrimRight", 1, 1, 0, fTrimRight},
    {"StringReplace", 4, 4, 0, fStringReplace},
    {"QuotedStr", 1, 1, 0, fQuotedStr},
    {"Format", 2, 2, 0, fFormat},
    {"FormatFloat", 2, 2, 0, fFormatFloat},
    {"CompareText", 2, 2, 0, fCompareText},
    {"SameText", 2, 2, 0, fSameText},
    {"Abs", 1, 1, 0, fAbs},
    {"Round", 1, 1, 0, fRound},
    {"Trunc", 1, 1, 0, fTrunc},
    {"Int", 1, 1, 0, fInt},
    {"Frac", 1, 1, 0, fFrac},
    {"Sqrt", 1, 1, 0, fSqrt},
    {"Power", 2, 2, 0, fPower},
    {"Min", 2, 2, 0, fMin},
    {"Max", 2, 2, 0, fMax},
    {"Random", 0, 1, 0, fRandom},
    {"Inc", 1, 2, 0x1, fInc},
    {"Dec", 1, 2, 0x1, fDec},
    {"Now", 0, 0, 0, fNow},
    {"Date", 0, 0, 0, fDate},
    {"Time", 0, 0, 0, fTime},
    {"EncodeDate", 3, 3, 0, fEncodeDate},
    {"DecodeDate", 4, 4, 0xE, fDecodeDate},
    {"FormatDateTime", 2, 2, 0, fFormatDateTime},
    {"DateToStr", 1, 1, 0, fDateToStr},
    {"StrToDate", 1, 1, 0, fStrToDate},
    {"IncDay", 1, 2, 0, fIncDay},
    {"DaysBetween", 2, 2, 0, fDaysBetween},
    {"VarIsNull", 1, 1, 0, fVarIsNull},
    {"VarIsEmpty", 1, 1, 0, fVarIsEmpty},
    {"VarIsArray", 1, 1, 0, fVarIsArray},
    {"VarType", 1, 1, 0, fVarType},
    {"VarArrayHighBound", 2, 2, 0, fVarArrayHighBound},
    {"VarArrayLowBound", 2, 2, 0, fVarArrayLowBound},
    {"VarArrayCreate", 2, 2, 0, fVarArrayCreate},
    {"Null", 0, 0, 0, fNull},
    {"Unassigned", 0, 0, 0, fUnassigned},
    {"Assigned", 1, 1, 0, fAssigned},
    {"ShowMessage", 1, 1, 0, fShowMessage},
};

const QHash<QString, const Builtin*>& BuiltinTable() {
    static const QHash<QString, const Builtin*> table = [] {
        QHash<QString, const Builtin*> t;
        // b must stay a reference: the table stores the address of the row in kBuiltins, which
        // lasts as long as the program, and a copy would be gone after the loop step.
        for (const Builtin& b : kBuiltins) t.insert(FoldIdentifier(QString::fromLatin1(b.Name)), &b);
        return t;
    }();
    return table;
}

// Names are folded on insertion, so lookups must use the folded form as well. True and False stand
// here because the lexer has no keywords for them and delivers them as identifiers.
const QHash<QString, Variant>& ConstantTable() {
    static const QHash<QString, Variant> table = [] {
        QHash<QString, Variant> t;
        auto add = [&t](const char* name, const Variant& v) { t.insert(FoldIdentifier(QString::fromLatin1(name)), v); };
        add("True", Variant(true));
        add("False", Variant(false));
        // The type codes are plain integers, the same form VarType returns, so a script can
        // compare the two directly.
        add("varEmpty", Variant(int(rtl::vt::varEmpty)));
        add("varNull", Variant(int(rtl::vt::varNull)));
        add("varSmallint", Variant(int(rtl::vt::varSmallint)));
        add("varInteger", Variant(int(rtl::vt::varInteger)));
        add("varSingle", Variant(int(rtl::vt::varSingle)));
        add("varDouble", Variant(int(rtl::vt::varDouble)));
        add("varCurrency", Variant(int(rtl::vt::varCurrency)));
        add("varDate", Variant(int(rtl::vt::varDate)));
        add("varOleStr", Variant(int(rtl::vt::varOleStr)));
        add("varDispatch", Variant(int(rtl::vt::varDispatch)));
        add("varError", Variant(int(rtl::vt::varError)));
        add("varBoolean", Variant(int(rtl::vt::varBoolean)));
        add("varVariant", Variant(int(rtl::vt::varVariant)));
        add("varUnknown", Variant(int(rtl::vt::varUnknown)));
        add("varShortInt", Variant(int(rtl::vt::varShortInt)));
        add("varByte", Variant(int(rtl::vt::varByte)));
        add("varWord", Variant(int(rtl::vt::varWord)));
        add("varLongWord", Variant(int(rtl::vt::varLongWord)));
        add("varInt64", Variant(int(rtl::vt::varInt64)));
        add("varString", Variant(int(rtl::vt::varString)));
        add("varUString", Variant(int(rtl::vt::varUString)));
        add("varArray", Variant(int(rtl::vt::varArray)));
        add("rfReplaceAll", Variant(0));
        add("rfIgnoreCase", Variant(1));
        return t;
    }();
    return table;
}

// ---- Exception ----

class ScriptExceptionObject final : public rtl::TObject {
public:
    QString Message;
    // The class name is data and not a C++ type, so this one class can stand for exceptions of
    // different names; NewExceptionObject sets it.
    QString ClassName = QStringLiteral("Exception");
};

// Makes ScriptExceptionObject usable from scripts. Members are addressed by the numbers handed out
// during construction, and the methods below compare against the stored ones.
class ExceptionBinding final : public HostClassBase {
public:
    ExceptionBinding() {
        m_create = AddClassMethod(QStringLiteral("Create"), 1, 1, true);
        m_message = AddProperty(QStringLiteral("Message"), true);
        // The number of ClassName is not kept: the property methods treat a member other than
        // m_message as ClassName. A further property would need its own number and its own
        // branches.
        AddProperty(QStringLiteral("ClassName"), false);
    }
    QString ClassName() const override { return QStringLiteral("Exception"); }
    std::type_index Type() const override { return typeid(ScriptExceptionObject); }
    bool IsInstance(const rtl::TObject& object) const override {
        return dynamic_cast<const ScriptExceptionObject*>(&object) != nullptr;
    }
    Variant Invoke(int member, rtl::TObject*, Args args) const override {
        if (member != m_create) throw rtl::EArgumentException(QStringLiteral("Not a method"));
        // Converted before the object is allocated, so a failing conversion leaves nothing behind.
        const QString message = args[0].AsString();
        auto* e = new ScriptExceptionObject;
        e->Message = message;
        return Variant(static_cast<rtl::TObject*>(e));
    }
    Variant GetProperty(int member, rtl::TObject& self, Args) const override {
        // The static_cast checks nothing at run time, so self must be a ScriptExceptionObject;
        // IsInstance is the test for that.
        const auto& e = static_cast<ScriptExceptionObject&>(self);
        return Variant(member == m_message ? e.Message : e.ClassName);
    }
    void SetProperty(int member, rtl::TObject& self, Args, const Variant& value) const override {
        if (member != m_message) throw rtl::EArgumentException(QStringLiteral("ClassName is read-only"));
        static_cast<ScriptExceptionObject&>(self).Message = value.AsString();
    }

private:
    int m_create;
    int m_message;
};

}  // namespace

// Expects a name already passed through FoldIdentifier, and returns a null pointer for an unknown
// one. The row belongs to the static table and must not be deleted.
const Builtin* FindBuiltin(const QString& foldedName) { return BuiltinTable().value(foldedName, nullptr); }

// On an unknown name value is left as it was, so the caller has to look at the result first.
bool FindBuiltinConstant(const QString& foldedName, Variant& value) {
    const auto& table = ConstantTable();
    const auto it = table.constFind(foldedName);
    if (it == table.constEnd()) return false;
    value = it.value();
    return true;
}

// One binding is created on the first call and shared by later ones, so its member numbers are the
// same for each user.
std::shared_ptr<const IHostClass> ExceptionClass() {
    static const std::shared_ptr<const IHostClass> binding = std::make_shared<ExceptionBinding>();
    return binding;
}

// An empty className keeps the default "Exception". Nothing here holds on to the new object, so
// the caller takes it over.
rtl::TObject* NewExceptionObject(const QString& message, const QString& className) {
    auto* e = new ScriptExceptionObject;
    e->Message = message;
    if (!className.isEmpty()) e->ClassName = className;
    return e;
}

bool ExceptionMessage(const rtl::TObject* object, QString& message) {
    // The dynamic_cast yields null both for a null pointer and for an object of another class.
    // Either way the function returns false and leaves message untouched.
    const auto* e = dynamic_cast<const ScriptExceptionObject*>(object);
    if (!e) return false;
    message = e->Message;
    return true;
}

}  // namespace script::detail
