#include "text/conversions.hpp"

#include <cmath>
#include <limits>

#include "platform/compiler.hpp"
#include "text/grammar.hpp"
#include "text/printed_number.hpp"

namespace corvel {

namespace {

struct TextCursor {
  std::string_view text;
  std::size_t at = 0;
  int peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; }
  void take() { ++at; }
};

CORVEL_NOINLINE std::int32_t integer_by_grammar(std::string_view text) {
  TextCursor c{text};
  skip_blanks(c);
  std::int32_t value = 0;
  read_integer(c, value);
  return value;
}

}  // namespace

std::int32_t to_integer(std::string_view text) {
  // A run of digits and nothing else (an element's id, as a listing prints
  // it) is read without the grammar's cursor, modulo 2^32 as the grammar
  // reads it; the rest by the grammar, out of line.
  if (!text.empty()) {
    std::uint32_t value = 0;
    bool digits = true;
    for (const char c : text) {
      const auto digit = static_cast<std::uint32_t>(c - '0');
      digits &= digit <= 9;
      value = value * 10 + digit;
    }
    if (digits) return static_cast<std::int32_t>(value);
  }
  return integer_by_grammar(text);
}

double to_real_general(std::string_view text) {
  TextCursor c{text};
  skip_blanks(c);
  double value = 0.0;
  read_decimal(c, ExponentLetters::kEOrD, value);
  return value;
}

namespace {

std::uint32_t digit_at(const char* p) {
  return static_cast<std::uint32_t>(*p - '0');
}

// Signs are taken without branching on them: in a column of stresses they
// follow no pattern a branch predictor could learn.
bool sign_at(const char* p, const char* end, bool& negative) {
  const char c = p < end ? *p : '\0';
  negative = c == '-';
  return negative | (c == '+');
}

// The shape a listing prints its numbers in, "d.dddd" and an exponent
// letter: all seven bytes tested at once, without a branch per byte.
bool printed_shape(const char* p, const char* end, std::uint64_t& digits) {
  if (end - p < 7) return false;
  const std::uint32_t d0 = digit_at(p), d2 = digit_at(p + 2), d3 = digit_at(p + 3),
                      d4 = digit_at(p + 4), d5 = digit_at(p + 5);
  const char letter = static_cast<char>(p[6] | 0x20);  // lower case
  const bool shape = (d0 <= 9) & (p[1] == '.') & (d2 <= 9) & (d3 <= 9) & (d4 <= 9) & (d5 <= 9) &
                     ((letter == 'e') | (letter == 'd'));
  digits = ((d0 * 10 + d2) * 10 + d3) * 100 + d4 * 10 + d5;
  return shape;
}

bool quick_reading(std::string_view text, double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // 1. Sign, digits, point, fraction digits, gathered into one integer;
  //    leading zeros count as digits, which keeps the loop to one test.
  //    The printed shape's "d.dddd" is read without the loop (with its
  //    usual exponent it is read_printed_number's, and never comes here).
  bool negative = false;
  p += sign_at(p, end, negative);
  std::uint64_t digits = 0;
  int count = 0;
  int fraction_digits = 0;
  if (printed_shape(p, end, digits)) {
    p += 6;
    count = 5;
    fraction_digits = 4;
  } else {
    digits = 0;
    for (; p < end && digit_at(p) <= 9; ++p, ++count)
      digits = digits * 10 + digit_at(p);
    if (p < end && *p == '.') {
      for (++p; p < end && digit_at(p) <= 9; ++p, ++fraction_digits)
        digits = digits * 10 + digit_at(p);
    }
    count += fraction_digits;
  }
  if (count == 0 || count > kExactDigits) return false;
  // 2. An exponent only after a letter; a sign right after the digits ends
  //    the number. No digit after the letter adds nothing.
  int scale = -fraction_digits;
  if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    const char* q = p + 1;
    bool exponent_negative = false;
    q += sign_at(q, end, exponent_negative);
    int exponent = 0;
    for (int length = 0; q < end && digit_at(q) <= 9; ++q) {
      if (++length > 4) return false;
      exponent = exponent * 10 + static_cast<int>(digit_at(q));
    }
    scale += exponent_negative ? -exponent : exponent;
  }
  return scaled(digits, scale, negative, value);
}

CORVEL_NOINLINE double to_real_unprinted(std::string_view text) {
  double quick = 0.0;
  if (quick_reading(text, quick)) return quick;
  return to_real_general(text);
}

}  // namespace

bool to_real_quick(std::string_view text, double& value) {
  return read_printed_number(text, value) || quick_reading(text, value);
}

double to_real(std::string_view text) {
  double printed = 0.0;
  if (read_printed_number(text, printed)) return printed;
  return to_real_unprinted(text);
}

float to_single(double value) {
  // Halfway between FLT_MAX and the next power of two: from here on a float
  // rounds to infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (std::isfinite(value) && std::fabs(value) >= kOverflow) {
    return std::signbit(value) ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

}  // namespace corvel
