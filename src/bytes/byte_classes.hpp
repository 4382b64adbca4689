#pragma once
// The classes of a listing's bytes that the reads and the row tests ask
// about, and the single definition of each:
// - a line feed, where a read ends;
// - a NUL, where a line's text ends;
// - a marker capital, M, S or F: "MAXIMUM" and every header but the
//   acceleration one hold one, and so does a first line that the sample pass
//   rejects, while the numeric rows of a listing hold none;
// - an exponent sign, the "E" of "E-" or "E+" (the numeric row test);
// - a blank, which separates tokens (the row split).
// The kernels (kernel.hpp) compute these classes many bytes at a time from
// the constants here; the tests compare each kernel with the definitions.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvel {

inline constexpr char kLineFeed = '\n';
inline constexpr char kNul = '\0';
inline constexpr std::array<char, 3> kMarkerCapitals = {'M', 'S', 'F'};
inline constexpr char kExponentLetter = 'E';
inline constexpr std::array<char, 2> kExponentSigns = {'-', '+'};
// Blanks: space, and tab to carriage return (tab, line feed, vertical tab,
// form feed, carriage return), whatever the locale.
inline constexpr char kSpace = ' ';
inline constexpr char kFirstControlBlank = '\t';
inline constexpr char kLastControlBlank = '\r';

constexpr bool is_blank(char c) {
  return c == kSpace || (c >= kFirstControlBlank && c <= kLastControlBlank);
}
static_assert(kLastControlBlank - kFirstControlBlank == 4 && is_blank('\n') && is_blank('\v') &&
              is_blank('\f') && !is_blank('\b') && !is_blank('\x0e'));
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_marker_capital(char c) {
  return std::find(kMarkerCapitals.begin(), kMarkerCapitals.end(), c) != kMarkerCapitals.end();
}
// The byte starts "E-" or "E+".
constexpr bool starts_exponent_sign(char c, char next) {
  return c == kExponentLetter &&
         std::find(kExponentSigns.begin(), kExponentSigns.end(), next) != kExponentSigns.end();
}

// The tests on a whole text, for the texts no index has answered for.
constexpr bool holds_marker_capital(std::string_view text) {
  return std::any_of(text.begin(), text.end(), is_marker_capital);
}
constexpr bool holds_exponent_sign(std::string_view text) {
  for (std::size_t at = text.find(kExponentLetter); at != std::string_view::npos;
       at = text.find(kExponentLetter, at + 1)) {
    if (at + 1 < text.size() && starts_exponent_sign(text[at], text[at + 1])) return true;
  }
  return false;
}

// Bit i of each word is byte i of a 64-byte step: the classes a block's
// line index is made from.
struct ByteClasses {
  std::uint64_t line_feed;
  std::uint64_t nul;
  std::uint64_t marker;    // a marker capital
  std::uint64_t exponent;  // the byte starts "E-" or "E+"
};

inline constexpr std::size_t kStepBytes = 64;

// Steps needed for n bytes.
constexpr std::size_t class_steps(std::size_t n) {
  return (n + kStepBytes - 1) / kStepBytes;
}

// The blanks of a short text (a line, at most kTextBytes), bit i of word
// i / 64 for byte i.
inline constexpr std::size_t kTextBytes = 256;
inline constexpr std::size_t kTextWords = class_steps(kTextBytes);
struct TextBlanks {
  std::uint64_t word[kTextWords];
};

}  // namespace corvel
