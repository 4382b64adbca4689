#include "text/conversions.hpp"

#include "output/number_field.hpp"

#include <gtest/gtest.h>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace corvel {
namespace {

struct IntegerCase {
  const char* text;
  std::int32_t expected;
};

TEST(IntegerConversion, SignsDigitsAndWrapAround) {
  const IntegerCase cases[] = {
      {"11", 11},
      {"-7", -7},
      {"+42", 42},
      {"  \t15", 15},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"+-3", 0},
      {"2147483647", 2147483647},
      {"2147483648", -2147483647 - 1},  // wraps modulo 2^32
      {"4294967297", 1},
      {"-4294967295", 1},
      {"99999999999999999999", static_cast<std::int32_t>(1661992959)},
      {"1.5E+02", 1},
      // Plain runs of digits, read without the grammar, and the bytes just
      // outside the digits in such a run.
      {"0", 0},
      {"000000001", 1},
      {"123456789", 123456789},
      {"1234567890", 1234567890},
      {"12345678:", 12345678},
      {"/1", 0},
      {"1 2", 1},
      {"9\n", 9},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_integer(c.text), c.expected) << c.text;
}

struct RealCase {
  const char* text;
  double expected;
};

TEST(RealConversion, DecimalForms) {
  const RealCase cases[] = {
      {"1.5", 1.5},
      {"-2.25", -2.25},
      {"+.5", 0.5},
      {"5.", 5.0},
      {"  3", 3.0},
      {"1.5D+02", 150.0},
      {"1.5d2", 150.0},
      {"2.5e-1", 0.25},
      {"1.0E+01", 10.0},
      {"1.234-105", 1.234},  // a sign after the digits ends the number
      {"1e", 1.0},           // an exponent letter without digits is ignored
      {"1E+", 1.0},
      {"2.5ex", 2.5},
      {"7.0,5", 7.0},  // only "." is a decimal point
      {"1,5", 1.0},
      {"abc", 0.0},
      {"-.", 0.0},
      {"+", 0.0},
      {".", 0.0},
      {"", 0.0},
      {"0x1p3", 0.0},  // no hexadecimal form
      {"1.00105", 1.00105},
      {"0.1", 0.1},
      {"123456789012345678901234", 123456789012345678901234.0},
      {"1.0E-320", 1.0E-320},  // subnormal, kept
      {"4.9406564584124654E-324", 4.9406564584124654E-324},
      {"1.7976931348623157E+308", 1.7976931348623157E+308},
  };
  for (const auto& c : cases)
    EXPECT_EQ(to_real(c.text), c.expected) << c.text;
}

// The one-operation way of the exact value holds only while the digits fit
// a double's 53 bits: 16 digits above 2^53 rounded once to a double and
// again by the power of ten would land a unit off. Each is the correctly
// rounded double, as from_chars reads it, and written as such.
TEST(RealConversion, DigitsBeyondADoublesMantissaRoundOnce) {
  const char* texts[] = {"9.103250000000001", "9007199254740993",     "9.007199254740993",
                         "1.000000000000001", "4.503599627370497E+0", "9.999999999999999E-3",
                         "12345678901234567", "0.9007199254740993",   "8.999999999999999E+22"};
  for (const char* text : texts) {
    double want = 0.0;
    std::from_chars(text, text + std::strlen(text), want);
    EXPECT_EQ(to_real(text), want) << text;
  }
  char field[kNumberFieldWidth];
  format_number_field(to_real("9.103250000000001"), field);
  EXPECT_EQ(std::string_view(field, kNumberFieldWidth), " 9.1033e+000");
}

TEST(RealConversion, NoSyntaxForInfinityOrNan) {
  for (const char* text : {"inf", "-inf", "INF", "nan", "NaN", "infinity"}) {
    const double value = to_real(text);
    EXPECT_EQ(value, 0.0) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(RealConversion, OverflowAndUnderflowKeepTheSign) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_real("1E+400"), kInf);
  EXPECT_EQ(to_real("-1E+400"), -kInf);
  EXPECT_EQ(to_real("1.8E308"), kInf);
  EXPECT_EQ(to_real("1E+99999999999999999999"), kInf);  // exponent digits saturate
  for (const char* text : {"1E-400", "2E-324", "1E-99999999999999999999", "-0", "-0.0E+00"}) {
    const double value = to_real(text);
    EXPECT_EQ(value, 0.0) << text;
    EXPECT_EQ(std::signbit(value), text[0] == '-') << text;
  }
  EXPECT_TRUE(std::signbit(to_real("-1E-400")));
}

TEST(RealConversion, OnlyTwentyFourSignificantDigitsCount) {
  // Digit 25 on only scales: these agree with the 24-digit prefix times ten.
  const std::string twenty_four = "123456789012345678901234";
  EXPECT_EQ(to_real(twenty_four + "9"), to_real(twenty_four + "0"));
  EXPECT_EQ(to_real(twenty_four + "999"), to_real(twenty_four + "000"));
  // Leading zeros are not significant, before or after the point.
  EXPECT_EQ(to_real("0000.000" + twenty_four + "9"), to_real("0.000" + twenty_four));
  // A 25th digit would round this 24-digit value up: only truncation may apply.
  EXPECT_EQ(to_real("1.000000000000000000000005"), 1.0);
  // 400 digits: the value is 10^399 scaled from 24 kept digits.
  EXPECT_EQ(to_real(std::string(400, '1')), to_real(std::string(24, '1') + "E376"));
  EXPECT_EQ(to_real("0." + std::string(400, '0') + "1E+401"), 1.0);
}

TEST(SingleRounding, NearestFloatOrSignedInfinity) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(to_single(0.1), 0.1F);
  EXPECT_EQ(to_single(-123.45), -123.45F);
  EXPECT_EQ(to_single(3.4028234663852886e38), 3.4028234663852886e38F);  // FLT_MAX
  EXPECT_EQ(to_single(3.40282356e38), 3.4028234663852886e38F);          // below the halfway
  EXPECT_EQ(to_single(0x1.ffffffp127), kInf);                           // halfway goes up
  EXPECT_EQ(to_single(1e39), kInf);
  EXPECT_EQ(to_single(-1e300), -kInf);
  EXPECT_EQ(to_single(std::numeric_limits<double>::infinity()), kInf);
  EXPECT_EQ(to_single(1e-50), 0.0F);
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

// The shared read stores a sample whose slot is still owed as a NaN
// (kOwedSample) and settles every NaN when the time step pass has ended:
// that is sound only because no token converts to a NaN stress.
TEST(SingleRounding, NoTokenConvertsToTheOwedSampleMarker) {
  const char* const shapes[] = {"nan",    "NaN",           "-nan",   "inf",     "-inf",
                                "1E+400", "-1E+400",       "1E-400", "1.0E+39", "-1.0E+39",
                                "0x1p3",  "1e99999",       "-0",     "1.#INF",  "1.#IND",
                                "9e-46",  "3.4028236E+38", "",       "."};
  for (const char* text : shapes)
    EXPECT_FALSE(std::isnan(to_single(to_real(text)))) << text;
  std::mt19937 rng(17);
  const std::string alphabet = "0123456789.eEdD+-naifNAIF \t#x";
  for (int round = 0; round < 100000; ++round) {
    std::string token(rng() % 30, ' ');
    for (char& c : token)
      c = alphabet[rng() % alphabet.size()];
    ASSERT_FALSE(std::isnan(to_single(to_real(token)))) << token;
  }
}

}  // namespace
}  // namespace corvel

namespace corvel {
namespace {

std::string bits_of(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return std::to_string(bits);
}

// Every token the general reading takes a number from, built from the
// grammar's parts (sign, digits, point, fraction, exponent letter, sign and
// digits) with what may follow a number; where the quick reading takes the
// token at all, it must give the same double, bit for bit. The parts reach
// its limits: 15 and 16 digits, leading zeros, four and five exponent
// digits, powers of ten at 10^22 and past it, and a sign straight after
// the digits (which ends the number: 2.5+003 is 2.5).
TEST(QuickRealReading, GivesTheGeneralValueOnEveryShapeItTakes) {
  const char* const signs[] = {"", "+", "-"};
  const char* const integers[] = {
      "", "0", "7", "12", "000123", "999999999999999", "1234567890123456", "00000000000000000001"};
  const char* const fractions[] = {
      "", ".", ".5", ".25", ".123", ".0001", ".12345", ".1234567890", ".99999999999999"};
  const char* const letters[] = {"", "E", "e", "D", "d"};
  const char* const exponents[] = {"",    "0",   "3",     "-3",   "+03",   "22", "-22", "23",
                                   "-23", "308", "-0400", "9999", "99999", "+",  "-"};
  const char* const tails[] = {"", "x", "+003", "-1", ".5", "E5", " 7"};
  long taken = 0;
  for (const char* sign : signs)
    for (const char* integer : integers)
      for (const char* fraction : fractions)
        for (const char* letter : letters)
          for (const char* exponent : exponents)
            for (const char* tail : tails) {
              if (*letter == '\0' && *exponent != '\0') continue;
              const std::string token =
                  std::string(sign) + integer + fraction + letter + exponent + tail;
              double quick = 0.0;
              if (!to_real_quick(token, quick)) continue;
              ++taken;
              ASSERT_EQ(bits_of(quick), bits_of(to_real_general(token))) << token;
            }
  EXPECT_GT(taken, 10000);  // the quick reading is tried, not declined throughout
}

// The printed shape "d.ddddE+dd" is tested a word at a time: a byte just
// outside a class in each of its places (the bytes either side of the
// exponent's signs, the letters', the digits', and with the top bit set),
// and the shape a byte short or long.
TEST(QuickRealReading, ThePrintedShapeWithAStrayByteInEachPlace) {
  for (const std::string shape : {"5.0246E+03", "5.0246E-03", "9.9999E-22", "1.0000E+17"}) {
    for (std::size_t at = 0; at < shape.size(); ++at) {
      for (const char stray :
           {'/', ':',  '.', ',', 'E', 'e', 'D', 'd', 'C', 'F',    'c',    'f',
            ' ', '\0', '+', '-', '*', '(', ')', '0', '9', '\x80', '\xfa', '\xff'}) {
        for (const char* sign : {"", "-", "+"}) {
          std::string token = sign + shape;
          token[std::char_traits<char>::length(sign) + at] = stray;
          for (const std::string& t : {token, token + "5", token.substr(0, token.size() - 1)}) {
            double quick = 0.0;
            if (to_real_quick(t, quick)) {
              ASSERT_EQ(bits_of(quick), bits_of(to_real_general(t))) << t;
            }
          }
        }
      }
    }
  }
}

TEST(QuickRealReading, TakesTheShapesAListingPrintsAndDeclinesTheRest) {
  double v = 0.0;
  for (const char* listing_shape : {"-1.2345E+02", "5.000000E-03", "0.0", "12", "8.5490E-01"})
    EXPECT_TRUE(to_real_quick(listing_shape, v)) << listing_shape;
  for (const char* other : {"", " 1.0", "abc", ".", "1234567890123456", "1E+12345", "1E+23"})
    EXPECT_FALSE(to_real_quick(other, v)) << other;
}

}  // namespace
}  // namespace corvel
