#pragma once
// The vocabulary of the listing reader: a line as read, a view of one, the
// tokens a row split cuts a line into and the slots they go into.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvel {

inline constexpr std::size_t kLineChars = 199;  // a read stores at most this many bytes
inline constexpr std::size_t kLineSize = kLineChars + 1;
inline constexpr int kWindowLines = 4;  // L0 (oldest) to L3 (newest)

inline constexpr std::size_t kTokenChars = 19;
inline constexpr std::size_t kTokenSize = kTokenChars + 1;
inline constexpr int kTokenSlots = 9;    // slots 1 to 9
inline constexpr int kRowSplit = 9;      // slot count of every row split
inline constexpr int kHeadingSplit = 8;  // slot count of the split two lines above a header

// Bytes readable past the text of any line, view or block: a token is
// copied into its slot with one fixed-size copy, and a kernel loads whole
// 64-byte steps.
inline constexpr std::size_t kReadSlack = 64;
static_assert(kReadSlack >= kTokenSize);

// A line as read: at most 199 bytes and a terminator. size is the length of
// its text, which ends at its first NUL byte even when the read ran on.
struct Line {
  char text[kLineSize + kReadSlack];
  std::uint8_t size;
};

struct Token {
  char text[kTokenSize];
  std::uint8_t size;
};

// Slots 1 to 9 (slot[0] is unused, so that slot n is slot[n]).
struct TokenSlots {
  Token slot[kTokenSlots + 1];
};

inline std::string_view text_of(const Line& l) {
  return {l.text, l.size};
}
inline std::string_view text_of(const Token& t) {
  return {t.text, t.size};
}

// A line read in place: `text` stays valid until the next read of the
// listing. `kind` (a LineKind, bytes/line_index.hpp) holds the row tests'
// answers when the reader knew them
// from the line's block (`known`); otherwise they come from the text.
struct LineView {
  std::string_view text;
  std::uint8_t kind = 0;
  bool known = false;
};

}  // namespace corvel
