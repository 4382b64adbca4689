#pragma once
// The fixed texts by which the scans and passes recognise a listing. Each is
// matched case-sensitively anywhere in a line's text.

#include <cstring>
#include <string_view>

#include "bytes/byte_classes.hpp"

namespace corvel {

constexpr bool holds_rare_capital(std::string_view text) {
  for (char c : text) {
    if (is_rare_capital(c)) return true;
  }
  return false;
}

struct Fragment {
  constexpr Fragment() = default;
  constexpr Fragment(std::string_view fragment, char rare_byte)
      : text(fragment), rare(rare_byte), rare_capital(holds_rare_capital(fragment)) {}
  std::string_view text = " ";
  // A byte of the fragment that few lines of a listing hold: the reader
  // looks ahead for it to pass over lines that cannot hold the fragment.
  char rare = ' ';
  // The fragment holds one of the byte classes' rare capitals, so a line
  // known to hold none cannot hold the fragment.
  bool rare_capital = false;
};

// Letters one space apart, words three: two spaces before "I N" is not it.
inline constexpr Fragment kBarStressHeader{"S T R E S S E S   I N   B A R   E L E M E N T S", 'B'};
inline constexpr Fragment kAccelerationHeader{"A C C E L", 'A'};
inline constexpr Fragment kTimeStepMark{"TIME STEP =", '='};
inline constexpr Fragment kTableEnd{"MAXIMUM", 'M'};
inline constexpr Fragment kElementListEnd{"VON MISES STRESS", 'V'};
// Capitals that disqualify a first line of a row pair in the sample pass.
inline constexpr char kRejectS = 'S';
inline constexpr char kRejectF = 'F';

// The byte classes' rare capitals are exactly the letters the sample pass's
// first tests look for.
static_assert(kTableEnd.text[0] == kRareCapitals[0] && kRejectS == kRareCapitals[1] &&
              kRejectF == kRareCapitals[2]);
static_assert(kExponentLetter == 'E' && kExponentSigns[0] == '-' && kExponentSigns[1] == '+');

// A fragment anywhere in a text. Most lines lack the fragment's first byte
// altogether, which one memchr tells.
inline bool contains(std::string_view text, std::string_view fragment) {
  if (fragment.size() > text.size()) return false;
  const char* p = text.data();
  const char* const last = p + (text.size() - fragment.size());
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, fragment[0], static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr) return false;
    if (std::memcmp(p + 1, fragment.data() + 1, fragment.size() - 1) == 0) return true;
    ++p;
  }
  return false;
}
inline bool contains(std::string_view text, const Fragment& fragment) {
  return contains(text, fragment.text);
}

}  // namespace corvel
