#include "output/number_field.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/compiler.hpp"

namespace corvel {

namespace {

constexpr int kShownDigits = 5;
constexpr int kShownLimit = 100000;  // 10^kShownDigits

// The five digits kept after their half-up rounding, which may carry them
// to 100000: one digit more, and the exponent one higher.
Shown carried(std::uint64_t kept, int exponent) {
  if (kept >= kShownLimit) return {static_cast<int>(kept / 10), exponent + 1};
  return {static_cast<int>(kept), exponent};
}

// floor(log10 v) for a v whose top bit is 2^top_bit is this estimate
// (78913 / 2^18 is just below log10 2) or one above it; the 128-bit way
// corrects it by what its products show, the float way by a table.
constexpr int decimal_exponent_estimate(int top_bit) {
  return (top_bit * 78913) >> 18;
}

}  // namespace

// Exact for every double: to_chars gives 17 significant digits rounded to
// nearest on the 18th. That differs from half-up only on an exact tie with an
// even 17th digit, which never carries and so never changes the five digits
// kept.
Shown shown_by_to_chars(double magnitude) {
  constexpr int kPrecision = 16;  // digits after the point: 17 significant
  char text[32];
  const char* end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, kPrecision)
          .ptr;
  // text is "d.dddddddddddddddde[+-]xx[x]"
  std::uint64_t kept = static_cast<std::uint64_t>(text[0] - '0');
  for (int i = 2; i < 2 + kShownDigits - 1; ++i)
    kept = kept * 10 + static_cast<std::uint64_t>(text[i] - '0');
  const char* exponent_text = text + 19;
  int exponent = 0;
  std::from_chars(exponent_text + (*exponent_text == '+' ? 1 : 0), end, exponent);
  if (text[2 + kShownDigits - 1] >= '5') ++kept;
  return carried(kept, exponent);
}

namespace {

// --- Fast path in integers: X = floor(v * 10^k) with exactly 18 digits, then
// half up on the 18th and on the 6th, as the rule says. It applies where 128
// bits hold v's mantissa times 10^k, about 1e-5 to 1e18 for doubles and
// 1e-14 to 1e18 for widened floats: where stresses and times lie.

// An unsigned 128-bit integer, with the few operations the path needs.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

// a * m, which the callers keep below 2^128.
constexpr Wide times(Wide a, std::uint64_t m) {
  const Product128 low = multiply_64x64(a.low, m);
  return {low.high + a.high * m, low.low};
}

constexpr Wide shifted_left(Wide a, int n) {  // 0 <= n < 128
  if (n == 0) return a;
  if (n >= 64) return {a.low << (n - 64), 0};
  return {(a.high << n) | (a.low >> (64 - n)), a.low << n};
}

constexpr Wide shifted_right(Wide a, int n) {  // 0 <= n
  if (n >= 128) return {0, 0};
  if (n == 0) return a;
  if (n >= 64) return {0, a.high >> (n - 64)};
  return {a.high >> n, (a.low >> n) | (a.high << (64 - n))};
}

constexpr int bit_width(Wide w) {
  return w.high != 0 ? 64 + static_cast<int>(std::bit_width(w.high))
                     : static_cast<int>(std::bit_width(w.low));
}

constexpr int kMaxPower = 38;  // 10^38 < 2^128

struct Power {
  Wide value;
  int bits;
};

constexpr std::array<Power, kMaxPower + 1> kPowers = [] {
  std::array<Power, kMaxPower + 1> p{};
  Wide value{0, 1};
  for (std::size_t i = 0; i <= kMaxPower; ++i, value = times(value, 10))
    p[i] = {value, bit_width(value)};
  return p;
}();

constexpr std::uint64_t k10To17 = 100000000000000000ULL;
constexpr std::uint64_t k10To18 = 10 * k10To17;
constexpr std::uint64_t k10To12 = 1000000000000ULL;

enum class Scaled { kFits, kTooBig, kUnsupported };

// floor(mantissa * 2^binary_exponent * 10^k) into x, when it can be had exactly.
Scaled floor_scaled(std::uint64_t mantissa, int binary_exponent, int k, std::uint64_t& x) {
  if (k < 0 || k > kMaxPower) return Scaled::kUnsupported;
  const Power& power = kPowers[static_cast<std::size_t>(k)];
  const int bits = static_cast<int>(std::bit_width(mantissa)) + power.bits;
  if (bits > 127 || (binary_exponent > 0 && bits + binary_exponent > 127)) {
    return Scaled::kUnsupported;
  }
  Wide product = times(power.value, mantissa);
  product = binary_exponent >= 0 ? shifted_left(product, binary_exponent)
                                 : shifted_right(product, -binary_exponent);
  if (product.high != 0 || product.low >= k10To18) return Scaled::kTooBig;
  x = product.low;
  return Scaled::kFits;
}

}  // namespace

bool shown_by_integers(double magnitude, Shown& shown) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t mantissa = bits & kFraction;
  int binary_exponent = -1074;  // subnormal
  if (biased != 0) {
    mantissa |= kFraction + 1;
    binary_exponent = biased - 1075;
  }
  const int zeros = std::countr_zero(mantissa);  // fewer bits reach further
  mantissa >>= static_cast<unsigned>(zeros);
  binary_exponent += zeros;

  int exponent =
      decimal_exponent_estimate(binary_exponent + static_cast<int>(std::bit_width(mantissa)) - 1);
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::uint64_t x = 0;
    switch (floor_scaled(mantissa, binary_exponent, 17 - exponent, x)) {
      case Scaled::kUnsupported:
        return false;
      case Scaled::kTooBig:
        ++exponent;
        continue;
      case Scaled::kFits:
        break;
    }
    if (x < k10To17) {
      --exponent;
      continue;
    }
    const std::uint64_t digits17 = (x + 5) / 10;
    shown = carried((digits17 + k10To12 / 2) / k10To12, exponent);
    return true;
  }
  return false;
}

namespace {

// --- Fast path for a float's value (every stress): its 24 bits times a
// power of ten fit in 64 bits, so the five digits are one product and one
// shift, once the decimal exponent is known; a table by the float's binade
// gives it exactly, so nothing is tried twice. The rule's first rounding,
// to 17 digits, carries into the sixth digit only where the digits after
// the fifth lie less than 5e-13 below a half; that window is declined (with
// room: 2^-39), and those values take the 128-bit way. Inlined into the
// field, where a call cost a sixth of its time. No branch depends on the
// digits: in a column of stresses they follow no pattern.

// The binades the float way covers: values 2^-40 to 2^21, a little more
// than the decimal exponents -8 to 4 that its products reach.
constexpr int kFirstBinade = -40;
constexpr int kLastBinade = 20;

// A binade [2^top, 2^(top+1)) holds one power of ten at most: below it the
// decimal exponent is `estimate`, from `threshold` (a 24-bit mantissa) on
// it is one more. A threshold of 2^24 is never reached.
struct Binade {
  int estimate;
  std::uint64_t threshold;
};

constexpr std::uint64_t kBinadeEnd = std::uint64_t{1} << 24;

// The least 24-bit mantissa m with m * 2^(top - 23) >= 10^k, or 2^24 where
// that is past the binade.
constexpr std::uint64_t least_mantissa_reaching(int top, int k) {
  const int s = 23 - top;                // 3 to 63 over the table
  const auto power_of_ten = [](int n) {  // 10^n fits the low word for n up to 19
    return kPowers[static_cast<std::size_t>(n)].value.low;
  };
  if (k >= 0) {
    if (s >= 24) return kBinadeEnd;  // 10^k * 2^s >= 2^24
    return std::min(power_of_ten(k) << s, kBinadeEnd);
  }
  const std::uint64_t divisor = power_of_ten(-k);
  const std::uint64_t scaled = std::uint64_t{1} << s;
  return std::min(scaled / divisor + (scaled % divisor != 0 ? 1 : 0), kBinadeEnd);
}

constexpr std::array<Binade, kLastBinade - kFirstBinade + 1> kBinades = [] {
  std::array<Binade, kLastBinade - kFirstBinade + 1> table{};
  for (int top = kFirstBinade; top <= kLastBinade; ++top) {
    const int estimate = decimal_exponent_estimate(top);
    table[static_cast<std::size_t>(top - kFirstBinade)] = {
        estimate, least_mantissa_reaching(top, estimate + 1)};
  }
  return table;
}();

// The estimate is the exponent of the binade's least value (its power of
// ten lies at or below 2^top, the next one above), and no value of the
// binade reaches two more.
constexpr bool binades_hold() {
  for (int top = kFirstBinade; top <= kLastBinade; ++top) {
    const Binade& b = kBinades[static_cast<std::size_t>(top - kFirstBinade)];
    if (least_mantissa_reaching(top, b.estimate) > (kBinadeEnd >> 1)) return false;
    if (b.threshold <= (kBinadeEnd >> 1)) return false;
    if (least_mantissa_reaching(top, b.estimate + 2) != kBinadeEnd) return false;
  }
  return true;
}
static_assert(binades_hold());

CORVEL_ALWAYS_INLINE bool float_shown(float magnitude, Shown& shown) {
  constexpr int kMaxScale = 12;  // 2^24 * 10^12 < 2^64: the power's low word is all of it
  // 1. The value as m * 2^(top - 23), m of 24 bits; subnormals, infinities
  //    and NaNs lie outside the table's binades.
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const int top = static_cast<int>(bits >> 23) - 127;
  if (top < kFirstBinade || top > kLastBinade) return false;
  const std::uint64_t m = (bits & 0x7FFFFFU) | 0x800000U;
  // 2. The decimal exponent, exactly; v * 10^scale then has five digits
  //    before the point.
  const Binade& binade = kBinades[static_cast<std::size_t>(top - kFirstBinade)];
  const int exponent = binade.estimate + static_cast<int>(m >= binade.threshold);
  const int scale = 4 - exponent;
  if (scale < 0 || scale > kMaxScale) return false;
  const std::uint64_t product = m * kPowers[static_cast<std::size_t>(scale)].value.low;
  // 3. The five digits, and the fraction after them from bit 63 down (the
  //    shift is 3 to 63 over the table's binades).
  const int shift = 23 - top;
  const std::uint64_t whole = product >> shift;
  const std::uint64_t fraction = product << (64 - shift);
  // 4. Just below a half (2^63 - 2^25 up to it): the 17-digit rounding may
  //    carry. Declined.
  constexpr std::uint64_t kBelowHalf = (std::uint64_t{1} << 38) - 1;
  if ((fraction >> 25) == kBelowHalf) return false;
  // 5. Half up on the sixth digit; a carry to 100000 adds a digit.
  shown = carried(whole + (fraction >> 63), exponent);
  return true;
}

}  // namespace

bool shown_by_float(float magnitude, Shown& shown) {
  return float_shown(magnitude, shown);
}

namespace {

// "00" to "99", so that two digits are one copy.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void write_pair(char* at, int value) {
  std::memcpy(at, kDigitPairs.data() + 2 * static_cast<std::size_t>(value), 2);
}

void write_exponent(char* at, int exponent) {
  at[0] = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  at[1] = static_cast<char>('0' + magnitude / 100);
  write_pair(at + 2, magnitude % 100);
}

// The field of a shown value, its sign column from `negative`.
void write_field(char* field, bool negative, const Shown& shown) {
  field[0] = negative ? '-' : ' ';
  field[1] = static_cast<char>('0' + shown.digits / 10000);
  field[2] = '.';
  const int fraction = shown.digits % 10000;
  write_pair(field + 3, fraction / 100);
  write_pair(field + 5, fraction % 100);
  field[7] = 'e';
  write_exponent(field + 8, shown.exponent);
}

// Every value but a stress the float way takes: out of line, so that a
// stress's field needs none of the registers of the other ways.
CORVEL_NOINLINE void format_other_field(double value, char* field) {
  const bool negative = std::signbit(value) && value != 0.0;  // -0 prints as 0
  if (std::isinf(value)) {
    std::memcpy(field, negative ? "-1.#INFe+000" : " 1.#INFe+000", kNumberFieldWidth);
    return;
  }
  if (value == 0.0 || std::isnan(value)) {  // the tables never hold NaN
    std::memcpy(field, " 0.0000e+000", kNumberFieldWidth);
    return;
  }
  const double magnitude = std::fabs(value);
  Shown shown{};
  if (!shown_by_integers(magnitude, shown)) shown = shown_by_to_chars(magnitude);
  write_field(field, negative, shown);
}

}  // namespace

void format_number_field(double value, char* field) {
  // A stress is a float widened: nonzero and finite, the float way takes
  // it. Only a value in a float's range is narrowed to find out, since the
  // cast of one past it (a time of 1E+300) is undefined; an infinity and a
  // NaN fail that test.
  const double magnitude = std::fabs(value);
  Shown shown{};
  if (magnitude != 0.0 && magnitude <= static_cast<double>(std::numeric_limits<float>::max())) {
    const auto narrow = static_cast<float>(magnitude);
    if (static_cast<double>(narrow) == magnitude && float_shown(narrow, shown)) {
      write_field(field, std::signbit(value), shown);
      return;
    }
  }
  format_other_field(value, field);
}

}  // namespace corvel
