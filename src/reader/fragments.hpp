#pragma once
// The fixed texts by which the scans and passes recognise a listing. Each is
// matched case-sensitively anywhere in a line's text.

#include <cstring>
#include <string_view>

#include "bytes/byte_classes.hpp"

namespace corvel {

struct Fragment {
  constexpr Fragment() = default;
  constexpr explicit Fragment(std::string_view fragment)
      : text(fragment), has_marker_capital(holds_marker_capital(fragment)) {}
  std::string_view text = " ";
  // A line known to hold no marker capital cannot hold this fragment.
  bool has_marker_capital = false;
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
