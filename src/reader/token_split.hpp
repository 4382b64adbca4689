#pragma once
// The row split: a line's text cut into blank-separated tokens, the first
// of them put into the token slots.

#include <cstdint>
#include <string_view>

#include "bytes/kernel.hpp"
#include "reader/line.hpp"

namespace corvel {

// Puts the first `slot_count` tokens of `text` into slots 1, 2, ...; slots
// past the last token keep what they held, and a text of blanks only changes
// no slot. A token is cut to 19 bytes and the rest of it skipped. `text`
// must be a line as read (a Line, a LineView or a watched line): each token
// is copied with one fixed-size copy that may read into their slack.
// Returns the number of tokens put into slots. The kernel finds the blanks.
int split_row(const Kernel& kernel, TokenSlots& slots, std::string_view text, int slot_count);

// The same tokens found without copying any into slots, for a pass that
// takes only some of them: where the first `at_most` tokens start, and the
// text's blanks (its end counting as one) for where each ends. `text` must
// be a line as read, as for split_row.
struct RowTokens {
  std::string_view text;
  std::uint64_t blank[kTextWords];
  std::uint8_t start[kTokenSlots + 1];  // start[n] for token n, from 1
  int count;                            // tokens found, at most `at_most`
};
RowTokens find_row_tokens(const Kernel& kernel, std::string_view text, int at_most);

// Token n (from 1 to the count), cut to 19 bytes: the text split_row would
// put into slot n.
std::string_view token_text(const RowTokens& row, int n);

}  // namespace corvel
