#pragma once
// Number texts of doubles written straight into a character buffer, without a
// QString on the way: the JSON number rule of the writers, and the general 15-digit
// form it is built on.

#include <cstddef>

namespace json {

// Room for any text of these functions ("-1.23456789012346E-308" and shorter).
constexpr size_t NumberTextCapacity = 32;

// The general 15-digit form of a finite value, exactly as
// rtl::FloatToStrGeneral(value, 15, rtl::InvariantFormatSettings()) writes it
// ("5", "-0.3", "1234.5678", "1E15", "5E-5", "1.23456789012346E17"); returns the
// length. Non-finite values are the caller's to handle.
size_t GeneralNumberText(double value, char* out);

// The JSON number rule: whole values below 1E15 in magnitude as integers ("42",
// not "42.0"), others in the general 15-digit form ("2.5", "1E15", "5E-6"); a value
// whose general form has no point or exponent is written truncated toward zero, as
// an integer. NaN and the infinities raise rtl::EInvalidOp. Returns the length.
size_t NumberText(double value, char* out);

}  // namespace json
