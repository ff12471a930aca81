#pragma once
// Number and Boolean text conversions and the Format routine with the original
// run-time library's semantics, under the pinned format settings.

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace rtl {

// ---- floating-point text -------------------------------------------------------

// General form with `precision` significant digits (15 for doubles), rounded half
// away from zero on the exact binary value: fixed notation when the value written
// as 0.ddd x 10^e has -3 <= e <= precision (so 0.0001 stays fixed, 0.00001 is
// "1E-5"), else scientific, exactly as the original ("5", "0.3", "1E15", "5E-6",
// "1.23456789012346E17"), no trailing zeros, "NAN", "INF", "-INF". From 17 digits on
// a double shows its shortest exact form. The decimal separator comes from the settings.
QString FloatToStrGeneral(double value, int precision = 15, const TFormatSettings& fs = FormatSettings());
QString FloatToStr(double value, const TFormatSettings& fs = FormatSettings());  // general, 15 digits
QString CurrToStr(Currency value, const TFormatSettings& fs = FormatSettings());
// FormatFloat patterns: "0", "0.00", "#,##0.00", "0.####", "0.00E+00", sections ";".
QString FormatFloat(const QString& pattern, double value, const TFormatSettings& fs = FormatSettings());

// Strict number parsing: optional surrounding blanks, sign, digits, the settings'
// decimal separator, optional exponent. No thousands separators, no hex for floats.
// StrToFloat raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text, const TFormatSettings& fs = FormatSettings());
bool TryStrToFloat(const QString& text, double& out, const TFormatSettings& fs = FormatSettings());
double StrToFloatDef(const QString& text, double def, const TFormatSettings& fs = FormatSettings());

// Integer parsing: optional blanks, sign, decimal digits or "$"/"0x" hexadecimal;
// out of range is an error. StrToInt raises EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int32_t& out);
int32_t StrToIntDef(const QString& text, int32_t def);
int64_t StrToInt64(const QString& text);
bool TryStrToInt64(const QString& text, int64_t& out);
int64_t StrToInt64Def(const QString& text, int64_t def);
QString IntToStr(int64_t value);
QString IntToHex(int64_t value, int digits);

// Booleans: "True"/"False" (any case), or a number (0 is False); "'<text>' is not a valid boolean value".
bool StrToBool(const QString& text);
bool TryStrToBool(const QString& text, bool& out);
bool StrToBoolDef(const QString& text, bool def);
// UseBoolStrs false gives "-1"/"0" as the original.
QString BoolToStr(bool value, bool useBoolStrs = false);

// ---- Format -------------------------------------------------------------------

// The original's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the
// types d u x e f g n m p s and "%%". Width and precision may be "*" (taken from the
// arguments). Raises EConvertError "Format '<fmt>' invalid or incompatible with argument"
// on a mismatch or a missing argument.
QString Format(const QString& format, const QVector<Variant>& args, const TFormatSettings& fs = FormatSettings());
inline QString Format(const QString& format, std::initializer_list<Variant> args) {
    return Format(format, QVector<Variant>(args));
}

}  // namespace rtl
