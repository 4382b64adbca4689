#pragma once
// The 12-column number field of the time history files: "d.dddde+xxx" with a
// sign column, a three-digit exponent, and two-stage half-up rounding (to 17
// significant digits, then to 5), which no standard formatter produces.

#include <cstddef>

namespace corvel {

inline constexpr std::size_t kNumberFieldWidth = 12;

// Writes exactly kNumberFieldWidth bytes, no terminator.
void format_number_field(double value, char* field);

// The five digits shown for a positive finite value and the decimal exponent
// of the first, by three ways that must agree: from to_chars (any value), in
// 128-bit integers (most values, much faster; false where it does not
// apply), and in 64-bit integers for a float's value (most stresses; false
// where it does not apply).
struct Shown {
  int digits;  // 10000 to 99999
  int exponent;
  bool operator==(const Shown&) const = default;
};
Shown shown_by_to_chars(double magnitude);
bool shown_by_integers(double magnitude, Shown& shown);
bool shown_by_float(float magnitude, Shown& shown);

}  // namespace corvel
