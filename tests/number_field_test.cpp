#include "output/number_field.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace corvel {
namespace {

std::string field(double value) {
  char text[kNumberFieldWidth];
  format_number_field(value, text);
  return {text, kNumberFieldWidth};
}

struct FieldCase {
  double value;
  const char* expected;
};

TEST(NumberField, ExactDecimalRoundedTwiceHalfUp) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const FieldCase cases[] = {
      // A correctly rounding formatter writes 1.0010e+00 here: the double lies
      // just below 1.00105, but its 17 digits end in a 5.
      {1.00105, " 1.0011e+000"},
      {0.00390625, " 3.9063e-003"},  // exactly halfway: away from zero
      // The double lies below 1.00145; its 18th digit is a 5, which rounds
      // the 17 digits up to ...14500..., and those round the fifth up.
      {1.00145, " 1.0015e+000"},
      {2.00145, " 2.0015e+000"},
      {9.99995, " 1.0000e+001"},  // the carry raises the exponent
      {0.001, " 1.0000e-003"},
      {-123.45, "-1.2345e+002"},
      {0.0, " 0.0000e+000"},
      {-0.0, " 0.0000e+000"},
      {kInf, " 1.#INFe+000"},
      {-kInf, "-1.#INFe+000"},
      {std::numeric_limits<double>::quiet_NaN(), " 0.0000e+000"},
      {static_cast<double>(std::numeric_limits<float>::infinity()), " 1.#INFe+000"},
      {1.0, " 1.0000e+000"},
      {-250.0, "-2.5000e+002"},
      {1e100, " 1.0000e+100"},
      {1.7976931348623157e308, " 1.7977e+308"},
      {9.99995e307, " 1.0000e+308"},
      {-9.99995e307, "-1.0000e+308"},
      {4.9406564584124654e-324, " 4.9407e-324"},  // smallest subnormal
      {2.2250738585072014e-308, " 2.2251e-308"},
      {1.23445, " 1.2345e+000"},  // double just below: 17 digits 1.2344499999999999
      {1.2344499999, " 1.2344e+000"},
      {1.23455, " 1.2346e+000"},
      {99999.5, " 1.0000e+005"},
      {99999.49999999999, " 9.9999e+004"},
      // 17 digits of 1.000049999999999999 are 1.0000500000000000: half up.
      {1.0000499999999999, " 1.0000e+000"},
      {1.00005, " 1.0001e+000"},
      {static_cast<double>(0.1F), " 1.0000e-001"},
      {static_cast<double>(-123.45F), "-1.2345e+002"},
      {static_cast<double>(1.00105F), " 1.0010e+000"},  // the float lies below 1.001045
      {static_cast<double>(3.4028235e38F), " 3.4028e+038"},
      {static_cast<double>(1e-45F), " 1.4013e-045"},
      // Past a float's range (a time may be): never narrowed, which the
      // asan preset's float-cast-overflow check would catch.
      {1e300, " 1.0000e+300"},
      {-3.4028236e38, "-3.4028e+038"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(field(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

// The integer fast path against the to_chars path, over values spread across
// every binade both paths meet, floats widened included.
TEST(NumberField, IntegerPathAgreesWithToChars) {
  std::uint64_t seed = 0x9e3779b97f4a7c15ULL;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  int fast = 0;
  for (int i = 0; i < 400000; ++i) {
    double value = 0;
    if (i % 2 == 0) {
      value = std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 160) - 130);
    } else {
      const float f = static_cast<float>(std::ldexp(static_cast<double>(next() % (1U << 24)),
                                                    static_cast<int>(next() % 120) - 80));
      value = static_cast<double>(f);
    }
    if (value == 0.0) continue;
    Shown by_integers{};
    if (!shown_by_integers(value, by_integers)) continue;
    ++fast;
    ASSERT_EQ(by_integers, shown_by_to_chars(value)) << std::hexfloat << value;
  }
  EXPECT_GT(fast, 100000);  // the fast path is really exercised
  // Around each power of ten the path reaches, where its guess of the
  // decimal exponent and the double nearest the power disagree first.
  for (int n = -25; n <= 20; ++n) {
    double value = std::pow(10.0, n);
    for (int step = 0; step < 4; ++step)
      value = std::nextafter(value, 0.0);
    for (int step = 0; step < 9; ++step, value = std::nextafter(value, 1e300)) {
      for (const double v : {value, static_cast<double>(static_cast<float>(value))}) {
        Shown by_integers{};
        if (!shown_by_integers(v, by_integers)) continue;
        ASSERT_EQ(by_integers, shown_by_to_chars(v)) << std::hexfloat << v;
      }
    }
  }
}

// The float way against the exact one: floats of every exponent it reaches,
// the floats next to every sixth-digit half at each decimal exponent of
// stresses, where its rounding and its declined window lie, and the floats
// next to each power of ten.
TEST(ShownByFloat, AgreesWithToCharsWhereverItApplies) {
  std::mt19937_64 next(20261212);
  long taken = 0;
  const auto check = [&](float f) {
    Shown by_float{};
    if (!(f > 0.0F) || !shown_by_float(f, by_float)) return;
    ++taken;
    ASSERT_EQ(by_float, shown_by_to_chars(static_cast<double>(f))) << std::hexfloat << f;
  };
  for (int i = 0; i < 400000; ++i) {
    // Any float, and one of the binades from 2^-28 to 2^18, where stresses lie.
    const auto bits = static_cast<std::uint32_t>(next());
    const auto binade = static_cast<std::uint32_t>(99 + next() % 47) << 23;
    check(std::bit_cast<float>(bits & 0x7FFFFFFFU));
    check(std::bit_cast<float>((bits & 0x7FFFFFU) | binade));
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (int exponent = -9; exponent <= 6; ++exponent) {
    for (int draw = 0; draw < 3000; ++draw) {
      const auto digits = static_cast<double>(10000 + next() % 90000);
      const double half = (digits + 0.5) * std::pow(10.0, exponent - 4);
      float f = static_cast<float>(half);
      for (int step = 0; step < 3; ++step)
        f = std::nextafter(f, 0.0F);
      for (int step = 0; step < 7; ++step, f = std::nextafter(f, 1e30F)) {
        check(f);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  // Around every power of ten the float way reaches, where its table of
  // binades decides the decimal exponent: a wrong decision shows once the
  // sixth digit rounds up, 5e-5 above the power and beyond.
  for (int exponent = -12; exponent <= 7; ++exponent) {
    for (int step_of_5e6 = -30; step_of_5e6 <= 30; ++step_of_5e6) {
      float f = static_cast<float>(std::pow(10.0, exponent) * (1.0 + 5e-6 * step_of_5e6));
      f = std::nextafter(f, 0.0F);
      for (int step = 0; step < 3; ++step, f = std::nextafter(f, 1e30F)) {
        check(f);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(taken, 300000);  // the float way is really taken
}

}  // namespace
}  // namespace corvel
