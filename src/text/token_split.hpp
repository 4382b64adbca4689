#pragma once
// The row split: a line's text cut into blank-separated tokens, the first
// of them put into the token slots.

#include <cstdint>
#include <string_view>

#include "bytes/kernel.hpp"
#include "text/line.hpp"

namespace corvel {

// Puts the first `slot_count` tokens of `text` into slots 1, 2, ...; slots
// past the last token keep what they held, and a text of blanks only changes
// no slot. A token is cut to 19 bytes and the rest of it skipped. `text`
// must be a line as read (a Line, a LineView or a watched line): each token
// is copied with one fixed-size copy that may read into their slack.
// Returns the number of tokens put into slots. The kernel finds the blanks.
int split_row(const Kernel& kernel, TokenSlots& slots, std::string_view text, int slot_count);

// The first and the eighth token of a row with nine tokens or more, found
// without copying any into slots (what the sample pass takes): the texts
// split_row would put into slots 1 and 8, each cut to 19 bytes. False for a
// row with fewer (first and eighth then mean nothing). `text` must be a
// line as read, as for split_row.
bool find_first_and_eighth(const Kernel& kernel, std::string_view text, std::string_view& first,
                           std::string_view& eighth);

}  // namespace corvel
