#pragma once
// The shape a listing prints nearly every real in, "-2.5974E+02", read on a
// path of its own, and the one exact operation that path shares with the
// quick reading (conversions.cpp). Inline, so that a stress token's value
// costs its row no call.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/decimal.hpp"

namespace corvel {

// 10^scale as a product and a quotient, for scales -22 to 22 (index scale
// + 22): one of the two is 1.0.
constexpr std::array<double, 2 * kExactPowers + 1> scale_factors(bool up) {
  std::array<double, 2 * kExactPowers + 1> factors{};
  for (int scale = -kExactPowers; scale <= kExactPowers; ++scale) {
    const bool applies = up ? scale > 0 : scale < 0;
    factors[static_cast<std::size_t>(scale + kExactPowers)] =
        applies ? kPowersOfTen[scale < 0 ? -scale : scale] : 1.0;
  }
  return factors;
}
inline constexpr std::array<double, 2 * kExactPowers + 1> kScaledUp = scale_factors(true);
inline constexpr std::array<double, 2 * kExactPowers + 1> kScaledDown = scale_factors(false);

inline double with_sign(double magnitude, bool negative) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) |
                               static_cast<std::uint64_t>(negative) << 63);
}

// digits * 10^scale in one exact operation: a multiplication by 10^scale,
// or a division by 10^-scale. Both are made, one of them by 1.0 (which is
// exact), so that the sign of the scale, which follows no pattern in a
// column of stresses, is never branched on. False past 10^22 either way.
inline bool scaled(std::uint64_t digits, int scale, bool negative, double& value) {
  if (scale > kExactPowers || scale < -kExactPowers) return false;
  const auto magnitude = static_cast<double>(digits);
  const auto at = static_cast<std::size_t>(scale + kExactPowers);
  value = with_sign(magnitude * kScaledUp[at] / kScaledDown[at], negative);
  return true;
}

// The n bytes from p as one integer, the first in the lowest bits, on any
// byte order: one load where the first byte is the lowest already.
template <std::size_t n>
std::uint64_t bytes_low_first(const char* p) {
  static_assert(n <= sizeof(std::uint64_t));
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, n);
  } else {
    for (std::size_t i = 0; i < n; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  return word;
}

// "d.ddddE+dd" with an optional sign and nothing after it, into value;
// false for any other text, which the quick reading then takes. No branch
// depends on a byte's value but the one on the shape.
inline bool read_printed_number(std::string_view text, double& value) {
  constexpr std::size_t kPrintedSize = 10;  // "d.ddddE+dd"
  const char first = text.empty() ? '\0' : text[0];
  const bool negative = first == '-';
  const std::size_t sign_size = negative || first == '+' ? 1 : 0;
  if (text.size() - sign_size != kPrintedSize) return false;
  const char* const p = text.data() + sign_size;
  // 1. "d.ddddE+" as one word and the exponent's digits as another, each
  //    byte XORed with the byte of "0.0000E+00" in its place: a digit
  //    becomes its value, the point zero, E e D d become 0x00 0x20 0x01
  //    0x21, and the exponent's sign 0 for + and 6 for -.
  constexpr std::uint64_t kShape = 0x2B45'3030'3030'2E30;  // "0.0000E+", first byte lowest
  const std::uint64_t v = bytes_low_first<8>(p) ^ kShape;
  const std::uint64_t e = bytes_low_first<2>(p + 8) ^ 0x3030;
  // 2. Every byte tested at once. A value of 10 or more, or with its top
  //    bit set, shows a top bit once 0x76 is added (a carry out of a byte
  //    means its own top bit was set).
  constexpr std::uint64_t kDigitTops = 0x0000'8080'8080'0080;  // bytes 0, 2 to 5
  constexpr std::uint64_t kDigitAdds = 0x0000'7676'7676'0076;
  constexpr std::uint64_t kPoint = 0xFF00;
  constexpr std::uint64_t kNotALetter = 0x00DE'0000'0000'0000;  // all but bits 0x21 of byte 6
  const std::uint64_t stray = (((v + kDigitAdds) | v) & kDigitTops) | (v & (kPoint | kNotALetter)) |
                              (((e + 0x7676) | e) & 0x8080);
  const std::uint64_t exponent_sign = v >> 56;
  if ((stray != 0) | ((exponent_sign != 0) & (exponent_sign != 6))) return false;
  // 3. The five digits: the last four paired in one word (d2*10 + d3 and
  //    d4*10 + d5), the pairs joined by one product, the first digit added.
  std::uint64_t last_four = (v >> 16) & 0xFFFF'FFFF;
  last_four = (last_four * 10 + (last_four >> 8)) & 0x00FF'00FF;
  last_four = ((last_four * ((100 << 16) + 1)) >> 16) & 0xFFFF;
  const std::uint64_t digits = (v & 0xFF) * 10000 + last_four;
  const int magnitude = static_cast<int>((e & 0xFF) * 10 + (e >> 8));
  // 4. The exponent's sign without a branch; the scale takes the point's
  //    four places.
  const int exponent = exponent_sign != 0 ? -magnitude : magnitude;
  return scaled(digits, exponent - 4, negative, value);
}

}  // namespace corvel
