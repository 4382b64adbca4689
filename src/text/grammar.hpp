#pragma once
// The number grammars of the listing and of the console's answers, written
// once over a cursor, so that a token, the listing's byte stream (node
// rows) and standard input (the answers) read numbers alike. A cursor has
// `int peek()`, the next byte or -1 at the end, and `void take()`. What a
// grammar takes stays taken: a stream can put back only the byte it
// stopped at, which is the next one read.

#include <cstdint>

#include "bytes/byte_classes.hpp"
#include "text/decimal.hpp"

namespace corvel {

template <typename Cursor>
bool next_is(Cursor& c, char byte) {
  return c.peek() == static_cast<unsigned char>(byte);
}

template <typename Cursor>
bool digit_next(Cursor& c) {
  const int b = c.peek();
  return b >= 0 && is_digit(static_cast<char>(b));
}

template <typename Cursor>
void skip_blanks(Cursor& c) {
  for (int b = c.peek(); b >= 0 && is_blank(static_cast<char>(b)); b = c.peek())
    c.take();
}

// An optional "+" or "-"; true for "-".
template <typename Cursor>
bool take_sign(Cursor& c) {
  const bool negative = next_is(c, '-');
  if (negative || next_is(c, '+')) c.take();
  return negative;
}

// An optional sign, then decimal digits, modulo 2^32. False, with `value`
// untouched, when no digit follows (a sign taken stays taken).
template <typename Cursor>
bool read_integer(Cursor& c, std::int32_t& value) {
  const bool negative = take_sign(c);
  if (!digit_next(c)) return false;
  std::uint32_t magnitude = 0;
  for (; digit_next(c); c.take())
    magnitude = magnitude * 10U + static_cast<std::uint32_t>(c.peek() - '0');
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  return true;
}

// The exponent letters a decimal takes: "E" and "e" everywhere, "D" and
// "d" also in a token.
enum class ExponentLetters : std::uint8_t { kE, kEOrD };

// An optional sign, digits, an optional "." and fraction digits, and after
// at least one digit an optional exponent: a letter, an optional sign and
// digits. A letter (and sign) without a digit after it adds no exponent.
// False, with `value` untouched, when there is no digit before it.
template <typename Cursor>
bool read_decimal(Cursor& c, ExponentLetters letters, double& value) {
  const bool negative = take_sign(c);
  DecimalDigits mantissa;
  for (; digit_next(c); c.take())
    mantissa.add_integer_digit(static_cast<char>(c.peek()));
  if (next_is(c, '.')) {
    c.take();
    for (; digit_next(c); c.take())
      mantissa.add_fraction_digit(static_cast<char>(c.peek()));
  }
  if (!mantissa.any_digit) return false;
  std::int64_t exponent = 0;
  const bool letter = next_is(c, 'E') || next_is(c, 'e') ||
                      (letters == ExponentLetters::kEOrD && (next_is(c, 'D') || next_is(c, 'd')));
  if (letter) {
    c.take();
    const bool exponent_negative = take_sign(c);
    ExponentDigits digits;
    for (; digit_next(c); c.take())
      digits.add(static_cast<char>(c.peek()));
    exponent = exponent_negative ? -digits.value : digits.value;
  }
  value = decimal_to_double(negative, mantissa, exponent);
  return true;
}

}  // namespace corvel
