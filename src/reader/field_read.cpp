// The field read of node rows: the bytes of the listing one at a time, with
// the one byte a failed field stops at put back.

#include "reader/conversions.hpp"
#include "reader/reader_record.hpp"

namespace corvel {

namespace {

// Peeking leaves the byte unread, which is the one character put back.
int peek(ListingReader& in) {
  return has_byte(in) ? static_cast<unsigned char>(in.bytes[in.pos]) : -1;
}
void take(ListingReader& in) {
  ++in.pos;
}
bool digit_next(ListingReader& in) {
  const int c = peek(in);
  return c >= 0 && is_digit(static_cast<char>(c));
}

bool skip_blanks(ListingReader& in) {
  for (;;) {
    const int c = peek(in);
    if (c < 0) return false;
    if (!is_blank(static_cast<char>(c))) return true;
    take(in);
  }
}

bool take_sign(ListingReader& in) {
  const int c = peek(in);
  if (c == '+' || c == '-') {
    take(in);
    return c == '-';
  }
  return false;
}

bool read_integer_field(ListingReader& in, std::int32_t& value) {
  const bool negative = take_sign(in);
  if (!digit_next(in)) return false;
  std::uint32_t magnitude = 0;
  for (; digit_next(in); take(in)) {
    magnitude = magnitude * 10U + static_cast<std::uint32_t>(peek(in) - '0');
  }
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  return true;
}

bool read_real_field(ListingReader& in, double& value) {
  const bool negative = take_sign(in);
  DecimalDigits mantissa;
  for (; digit_next(in); take(in))
    mantissa.add_integer_digit(static_cast<char>(peek(in)));
  if (peek(in) == '.') {
    take(in);
    for (; digit_next(in); take(in))
      mantissa.add_fraction_digit(static_cast<char>(peek(in)));
  }
  if (!mantissa.any_digit) return false;

  // Only one byte can be put back, so an exponent letter and its sign stay
  // consumed even when no digit follows; the number is then what came before.
  std::int64_t exponent = 0;
  if (const int c = peek(in); c == 'E' || c == 'e') {
    take(in);
    const bool exponent_negative = take_sign(in);
    ExponentDigits digits;
    for (; digit_next(in); take(in))
      digits.add(static_cast<char>(peek(in)));
    exponent = exponent_negative ? -digits.value : digits.value;
  }
  value = decimal_to_double(negative, mantissa, exponent);
  return true;
}

}  // namespace

int read_fields(ListingReader& in, const FieldKind* kinds, int count, FieldValue* values) {
  for (int i = 0; i < count; ++i) {
    if (!skip_blanks(in)) return i == 0 ? kFieldsEof : i;
    const bool converted = kinds[i] == FieldKind::kInteger
                               ? read_integer_field(in, values[i].integer)
                               : read_real_field(in, values[i].real);
    if (!converted) return i;
  }
  return count;
}

}  // namespace corvel
