#include "reader/token_split.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bytes/kernel.hpp"

namespace corvel {

namespace {

// The blanks of a line's text, from bit 0 on, with the bits from the text's
// end on set too, so that its last token ends there.
TextBlanks blanks_of(std::string_view text) {
  TextBlanks b;
  active_kernel().blanks(text.data(), text.size(), b);
  const std::size_t last = text.size() / kStepBytes;
  const std::size_t in_last = text.size() % kStepBytes;
  b.word[last] = in_last == 0 ? ~std::uint64_t{0} : b.word[last] | ~std::uint64_t{0} << in_last;
  return b;
}

}  // namespace

int split_row(TokenSlots& slots, std::string_view text, int slot_count) {
  static_assert(kLineChars < kTextBytes);
  const TextBlanks b = blanks_of(text);
  // 1. The edges of the tokens: each byte whose blankness differs from the
  //    byte before it (before the text counts as blank). They alternate, a
  //    token's first byte and the blank after it, and the text's end is
  //    blank, so the edges found pair up. Every edge of a word is taken (a
  //    row's first two words hold its nine tokens); those past the slots
  //    wanted stay unused.
  std::uint8_t edge[kTextBytes + 1];
  const int wanted = 2 * slot_count;
  int edges = 0;
  std::uint64_t carry = 1;
  for (std::size_t w = 0; w <= text.size() / kStepBytes && edges < wanted; ++w) {
    const std::uint64_t blank = b.word[w];
    const std::size_t base = w * kStepBytes;
    for (std::uint64_t changes = blank ^ ((blank << 1) | carry); changes != 0;
         changes &= changes - 1) {
      edge[edges++] =
          static_cast<std::uint8_t>(base + static_cast<std::size_t>(std::countr_zero(changes)));
    }
    carry = blank >> 63;
  }
  // 2. Each token into its slot, cut to 19 bytes, with one fixed-size copy
  //    that may read into the line's slack.
  const int tokens = std::min(edges, wanted) / 2;
  for (int i = 0; i < tokens; ++i) {
    Token& token = slots.slot[i + 1];
    const std::size_t start = edge[2 * i];
    const std::size_t size = std::min(edge[2 * i + 1] - start, kTokenChars);
    std::memcpy(token.text, text.data() + start, kTokenSize);
    token.text[size] = '\0';
    token.size = static_cast<std::uint8_t>(size);
  }
  return tokens;
}

}  // namespace corvel
