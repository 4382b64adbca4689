#pragma once
// A decimal number as its digits and a power of ten, gathered one digit at
// a time by the grammar (grammar.hpp), and its exact value as a double.

#include <cstdint>

namespace corvel {

inline constexpr int kSignificantDigits = 24;

// The first 24 significant digits are kept; later ones only move the
// decimal exponent.
struct DecimalDigits {
  char digits[kSignificantDigits];
  int count = 0;
  std::int64_t exponent = 0;  // value = digits * 10^exponent
  std::uint64_t leading = 0;  // the kept digits as an integer while they are few
  bool any_digit = false;

  void add_integer_digit(char c) {
    any_digit = true;
    if (count == 0 && c == '0') return;  // leading zeros are not significant
    if (count < kSignificantDigits) {
      keep(c);
    } else {
      ++exponent;
    }
  }
  void add_fraction_digit(char c) {
    any_digit = true;
    if (count == 0 && c == '0') {
      --exponent;
      return;
    }
    if (count < kSignificantDigits) {
      keep(c);
      --exponent;
    }
  }

 private:
  void keep(char c) {
    digits[count++] = c;
    leading =
        leading * 10 + static_cast<std::uint64_t>(c - '0');  // wraps past 19 digits, unused then
  }
};

// Exponent digits saturate here; far beyond any double's range either way.
inline constexpr std::int64_t kExponentCap = 100000000;

struct ExponentDigits {
  std::int64_t value = 0;
  void add(char c) {
    if (value < kExponentCap) value = value * 10 + (c - '0');
  }
};

// The nearest double; beyond the range an infinity, below it a zero, each
// with the number's sign.
double decimal_to_double(bool negative, const DecimalDigits& mantissa, std::int64_t exponent);

// Up to 15 digits are exact in a double, and so is every power of ten up to
// 10^22: one multiplication or division by one then rounds correctly.
inline constexpr int kExactDigits = 15;
inline constexpr int kExactPowers = 22;
inline constexpr double kPowersOfTen[kExactPowers + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace corvel
