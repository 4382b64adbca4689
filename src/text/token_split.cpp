#include "text/token_split.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "bytes/kernel.hpp"

namespace corvel {

namespace {

// The blanks of a line's text, from bit 0 on, with the bits from the text's
// end on set too, so that its last token ends there.
TextBlanks blanks_of(const Kernel& kernel, std::string_view text) {
  TextBlanks b;
  kernel.blanks(text.data(), text.size(), b);
  const std::size_t last = text.size() / kStepBytes;
  const std::size_t in_last = text.size() % kStepBytes;
  b.word[last] = in_last == 0 ? ~std::uint64_t{0} : b.word[last] | ~std::uint64_t{0} << in_last;
  return b;
}

}  // namespace

namespace {

// The token from `start` to its first blank (the text's end is one), cut
// to 19 bytes.
std::string_view token_from(const TextBlanks& b, std::string_view text, std::size_t start) {
  std::size_t w = start / kStepBytes;
  std::uint64_t blanks = b.word[w] & (~std::uint64_t{0} << (start % kStepBytes));
  while (blanks == 0)
    blanks = b.word[++w];
  const std::size_t end = w * kStepBytes + static_cast<std::size_t>(std::countr_zero(blanks));
  // A start lies in the text (the blanks past its end are set), so the
  // view needs no bounds check of its own.
  return {text.data() + start, std::min(end - start, kTokenChars)};
}

}  // namespace

bool find_first_and_eighth(const Kernel& kernel, std::string_view text, std::string_view& first,
                           std::string_view& eighth) {
  const TextBlanks b = blanks_of(kernel, text);
  const std::size_t last = text.size() / kStepBytes;
  // 1. A token starts at a byte that is not blank after one that is; before
  //    the text counts as blank. The starts are cleared lowest first, word
  //    by word: the first is noted on the way, and the lowest left after
  //    seven cleared is the eighth.
  std::uint64_t carry = 1;
  std::uint64_t starts = 0;
  std::size_t first_start = 0;
  int to_clear = 7;
  std::size_t w = 0;
  for (;; ++w) {
    if (w > last) return false;
    const std::uint64_t blank = b.word[w];
    starts = ~blank & ((blank << 1) | carry);
    carry = blank >> 63;
    if (to_clear == 7 && starts != 0) {
      first_start = w * kStepBytes + static_cast<std::size_t>(std::countr_zero(starts));
    }
    for (; starts != 0 && to_clear > 0; --to_clear)
      starts &= starts - 1;
    if (starts != 0) break;
  }
  first = token_from(b, text, first_start);
  eighth = token_from(b, text, w * kStepBytes + static_cast<std::size_t>(std::countr_zero(starts)));
  // 2. A ninth start after the eighth, in its word or a later one.
  starts &= starts - 1;
  while (starts == 0) {
    if (++w > last) return false;
    const std::uint64_t blank = b.word[w];
    starts = ~blank & ((blank << 1) | carry);
    carry = blank >> 63;
  }
  return true;
}

int split_row(const Kernel& kernel, TokenSlots& slots, std::string_view text, int slot_count) {
  static_assert(kLineChars < kTextBytes);
  const TextBlanks b = blanks_of(kernel, text);
  // The edges of the tokens are the bytes whose blankness differs from the
  // byte before (before the text counts as blank). They alternate, a
  // token's first byte and the blank after its last, and the text's end is
  // blank, so every token that starts also ends. Each token goes into its
  // slot as its end is met, cut to 19 bytes, with one fixed-size copy that
  // may read into the line's slack.
  int tokens = 0;
  std::size_t start = 0;
  bool in_token = false;
  std::uint64_t carry = 1;
  for (std::size_t w = 0; w <= text.size() / kStepBytes; ++w) {
    const std::uint64_t blank = b.word[w];
    for (std::uint64_t edges = blank ^ ((blank << 1) | carry); edges != 0; edges &= edges - 1) {
      const std::size_t at = w * kStepBytes + static_cast<std::size_t>(std::countr_zero(edges));
      in_token = !in_token;
      if (in_token) {
        start = at;
        continue;
      }
      Token& token = slots.slot[++tokens];
      const std::size_t size = std::min(at - start, kTokenChars);
      std::memcpy(token.text, text.data() + start, kTokenSize);
      token.text[size] = '\0';
      token.size = static_cast<std::uint8_t>(size);
      if (tokens == slot_count) return tokens;
    }
    carry = blank >> 63;
  }
  return tokens;
}

}  // namespace corvel
