#include "reader/token_split.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bytes/kernel.hpp"

namespace corvel {

namespace {

// The blanks of a line's text, from bit 0 on, set also at and past the
// text's end so that a token ends there.
TextBlanks blanks_of(std::string_view text) {
  TextBlanks b;
  active_kernel().blanks(text.data(), text.size(), b);
  for (std::size_t w = 0; w < class_steps(kTextBytes); ++w) {
    const std::size_t done = w * kStepBytes;
    if (done >= text.size()) {
      b.word[w] = ~std::uint64_t{0};
    } else if (text.size() - done < kStepBytes) {
      b.word[w] |= ~std::uint64_t{0} << (text.size() - done);
    }
  }
  return b;
}

// The first `count` tokens, as [start, end) positions; returns how many
// there are. A token starts at a non-blank byte after a blank one and ends
// at a blank byte after a non-blank one; the end of the text counts as
// blank, so every token has its end, and starts and ends pair in order.
int token_bounds(const TextBlanks& b, std::size_t size, int count, std::size_t* starts,
                 std::size_t* ends) {
  int started = 0;
  int ended = 0;
  std::uint64_t carry = 1;  // before position 0 counts as blank
  for (std::size_t w = 0; w <= size / kStepBytes && ended < count; ++w) {
    const std::uint64_t blank = b.word[w];
    const std::uint64_t before = (blank << 1) | carry;
    carry = blank >> 63;
    const std::size_t base = w * kStepBytes;
    for (std::uint64_t bits = ~blank & before; bits != 0 && started < count; bits &= bits - 1) {
      starts[started++] = base + static_cast<std::size_t>(std::countr_zero(bits));
    }
    for (std::uint64_t bits = blank & ~before; bits != 0 && ended < count; bits &= bits - 1) {
      ends[ended++] = base + static_cast<std::size_t>(std::countr_zero(bits));
    }
  }
  return ended;
}

}  // namespace

int split_row(TokenSlots& slots, std::string_view text, int slot_count) {
  static_assert(kLineChars < kTextBytes);
  std::size_t starts[kTokenSlots];
  std::size_t ends[kTokenSlots];
  const int tokens = token_bounds(blanks_of(text), text.size(), slot_count, starts, ends);
  for (int i = 0; i < tokens; ++i) {
    Token& token = slots.slot[i + 1];
    const std::size_t size = std::min(ends[i] - starts[i], kTokenChars);
    std::memcpy(token.text, text.data() + starts[i], kTokenSize);  // within the read slack
    token.text[size] = '\0';
    token.size = static_cast<std::uint8_t>(size);
  }
  return tokens;
}

}  // namespace corvel
