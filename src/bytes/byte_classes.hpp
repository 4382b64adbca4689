#pragma once
// The classes of a listing's bytes that the reads and the row tests ask
// about, and the single definition of each: a byte is a line feed (where a
// read ends), a NUL (where a line's text ends), a blank (the token split), a
// rare capital M, S or F (the first letter of "MAXIMUM" and the capitals a
// sample row must not hold; few lines of a listing hold any of them), or
// the 'E' of "E-" or "E+" (the numeric row test). The kernels (kernel.hpp)
// compute these classes many bytes at a time; each is tested against the
// definitions here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvel {

inline constexpr char kLineFeed = '\n';
inline constexpr char kNul = '\0';
inline constexpr std::array<char, 3> kRareCapitals = {'M', 'S', 'F'};
inline constexpr char kExponentLetter = 'E';
inline constexpr std::array<char, 2> kExponentSigns = {'-', '+'};

// Space, tab, line feed, vertical tab, form feed and carriage return,
// whatever the locale; a table, since the split asks of every byte of a row.
inline constexpr std::array<bool, 256> kBlankBytes = [] {
  std::array<bool, 256> blank{};
  for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
    blank[static_cast<unsigned char>(c)] = true;
  return blank;
}();

constexpr bool is_blank(char c) {
  return kBlankBytes[static_cast<unsigned char>(c)];
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_rare_capital(char c) {
  return c == kRareCapitals[0] || c == kRareCapitals[1] || c == kRareCapitals[2];
}
// The byte starts "E-" or "E+".
constexpr bool starts_exponent_sign(char c, char next) {
  return c == kExponentLetter && (next == kExponentSigns[0] || next == kExponentSigns[1]);
}

// Bit i of each word is byte i of a 64-byte step.
struct ByteClasses {
  std::uint64_t line_feed;
  std::uint64_t nul;
  std::uint64_t blank;
  std::uint64_t rare;
  std::uint64_t numeric;  // the byte starts "E-" or "E+"
};

inline constexpr std::size_t kStepBytes = 64;

// Steps needed for n bytes.
constexpr std::size_t class_steps(std::size_t n) {
  return (n + kStepBytes - 1) / kStepBytes;
}

// The blanks of a short text (a line, at most kTextBytes), bit i of word
// i / 64 for byte i.
inline constexpr std::size_t kTextBytes = 256;
struct TextBlanks {
  std::uint64_t word[class_steps(kTextBytes)];
};

}  // namespace corvel
