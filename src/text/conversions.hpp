#pragma once
// A token's text to a number, with the listing's own rules rather than the
// C library's: "D" exponents, no inf/nan/hex syntax, "." only, at most 24
// significant digits, wrap-around integers. Locale never matters.

#include <cstdint>
#include <string_view>

namespace corvel {

// Integer conversion of a token: blanks, optional sign, digits up to the first
// other character, modulo 2^32. No leading digits gives 0.
std::int32_t to_integer(std::string_view text);

// Real conversion of a token: the longest prefix that reads as a decimal
// number with an optional E, e, D or d exponent; 0.0 when there is none.
// The quick reading first, the grammar's where it declines.
double to_real(std::string_view text);

// The two readings to_real is made of, side by side so that the tests can
// hold one against the other. The general one reads by the grammar
// (grammar.hpp). The quick one reads the shapes a listing prints
// ("-1.2345E+02", "0.0", "12") without a leading blank: at most 15 digits,
// an exponent of at most four, a power of ten up to 10^22; it declines
// (false) anything else, and where it reads, it gives the general value.
double to_real_general(std::string_view text);
bool to_real_quick(std::string_view text, double& value);

// A stress is stored in single precision: the nearest float, or an infinity of
// the value's sign beyond the float range (the cast alone is undefined there).
float to_single(double value);

}  // namespace corvel
