#include "text/decimal.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace corvel {

namespace {

// Leading-digit decimal exponents beyond these are infinite or zero for every
// mantissa, so from_chars never sees an exponent it could not hold.
constexpr std::int64_t kLargestDecade = 310;
constexpr std::int64_t kSmallestDecade = -330;

double signed_value(bool negative, double magnitude) {
  return negative ? -magnitude : magnitude;
}

}  // namespace

double decimal_to_double(bool negative, const DecimalDigits& mantissa, std::int64_t exponent) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  // 1. No significant digit is a zero, and a decade far out of range an
  //    infinity or a zero, whatever the digits.
  if (mantissa.count == 0) return signed_value(negative, 0.0);
  const std::int64_t scale = mantissa.exponent + exponent;
  const std::int64_t decade = scale + mantissa.count - 1;
  if (decade > kLargestDecade) return signed_value(negative, kInfinity);
  if (decade < kSmallestDecade) return signed_value(negative, 0.0);
  // 2. Few digits and a small power: one exact operation rounds correctly.
  if (mantissa.count <= kExactDigits && scale <= kExactPowers && scale >= -kExactPowers) {
    const auto value = static_cast<double>(mantissa.leading);
    return signed_value(negative,
                        scale >= 0 ? value * kPowersOfTen[scale] : value / kPowersOfTen[-scale]);
  }
  // 3. Otherwise from_chars, on the kept digits and the decimal exponent.
  char text[kSignificantDigits + 8];
  char* p = text;
  for (int i = 0; i < mantissa.count; ++i)
    *p++ = mantissa.digits[i];
  *p++ = 'e';
  p = std::to_chars(p, text + sizeof text, scale).ptr;
  double magnitude = 0.0;
  const auto result = std::from_chars(text, p, magnitude);
  if (result.ec == std::errc::result_out_of_range) magnitude = decade > 0 ? kInfinity : 0.0;
  return signed_value(negative, magnitude);
}

}  // namespace corvel
