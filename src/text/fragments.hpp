#pragma once
// The fixed texts by which the scans and passes recognise a listing. Each is
// matched case-sensitively anywhere in a line's text.

#include <cstring>
#include <string_view>

#include "bytes/byte_classes.hpp"

namespace corvel {

// How common a byte is in a listing, most common first: blanks and the
// bytes of numbers, then the capitals in their order of frequency in
// English. A byte not here is rarer than every byte that is.
inline constexpr std::string_view kCommonBytes = " 0123456789.E-+TAOINSRHLDCUMFPGWYBVKXJQZ";

// The place of a fragment's rarest byte (the first of equals): a search for
// the fragment looks for that byte, which few lines hold and fewer hold
// often, where its first byte ("S" of a heading) may be in every word.
constexpr std::size_t rarest_byte(std::string_view fragment) {
  std::size_t at = 0;
  std::size_t rank = 0;
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    const std::size_t r = kCommonBytes.find(fragment[i]);
    const std::size_t this_rank = r == std::string_view::npos ? kCommonBytes.size() : r;
    if (i == 0 || this_rank > rank) {
      at = i;
      rank = this_rank;
    }
  }
  return at;
}

struct Fragment {
  constexpr Fragment() = default;
  constexpr explicit Fragment(std::string_view fragment)
      : text(fragment),
        has_marker_capital(holds_marker_capital(fragment)),
        anchor(rarest_byte(fragment)) {}
  std::string_view text = " ";
  // A line known to hold no marker capital cannot hold this fragment.
  bool has_marker_capital = false;
  std::size_t anchor = 0;  // the byte searched for
};

// Letters one space apart, words three: two spaces before "I N" is not it.
inline constexpr Fragment kBarStressHeader{"S T R E S S E S   I N   B A R   E L E M E N T S"};
inline constexpr Fragment kAccelerationHeader{"A C C E L"};
inline constexpr Fragment kTimeStepMark{"TIME STEP ="};
inline constexpr Fragment kTableEnd{"MAXIMUM"};
inline constexpr Fragment kElementListEnd{"VON MISES STRESS"};
// Capitals that disqualify a first line of a row pair in the sample pass.
inline constexpr char kRejectS = 'S';
inline constexpr char kRejectF = 'F';

// The marker capitals are the letters the sample pass's first tests look
// for, so a line known to hold none passes those tests without a search.
static_assert(is_marker_capital(kTableEnd.text[0]) && is_marker_capital(kRejectS) &&
              is_marker_capital(kRejectF));
static_assert(kTableEnd.text[kTableEnd.anchor] == 'X' &&
              kTimeStepMark.text[kTimeStepMark.anchor] == '=' &&
              kBarStressHeader.text[kBarStressHeader.anchor] == 'B');

// A fragment anywhere in a text, found by its byte at `anchor`: most
// lines lack it altogether, which one memchr tells.
inline bool contains(std::string_view text, std::string_view fragment, std::size_t anchor = 0) {
  if (fragment.size() > text.size()) return false;
  const char* p = text.data() + anchor;
  const char* const last = text.data() + (text.size() - fragment.size()) + anchor;
  while (p <= last) {
    p = static_cast<const char*>(
        std::memchr(p, fragment[anchor], static_cast<std::size_t>(last - p) + 1));
    if (p == nullptr) return false;
    if (std::memcmp(p - anchor, fragment.data(), fragment.size()) == 0) return true;
    ++p;
  }
  return false;
}
inline bool contains(std::string_view text, const Fragment& fragment) {
  return contains(text, fragment.text, fragment.anchor);
}

}  // namespace corvel
