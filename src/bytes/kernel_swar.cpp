// The SWAR kernel: eight bytes at a time in one 64-bit integer, for any
// compiler and processor. It finds a row's blanks for the split; classifying
// whole blocks this way costs more than the line index saves, so a run with
// this kernel has its blocks searched for what their index needs instead
// (reader/block.hpp).

#include <bit>
#include <cstring>

#include "bytes/kernels.hpp"

namespace corvel::kernels {

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

// Eight bytes with byte i in bits 8i to 8i + 7, whatever the byte order.
std::uint64_t load_word(const char* p) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i)
      swapped |= ((w >> (8 * i)) & 0xFF) << (8 * (7 - i));
    w = swapped;
  }
  return w;
}

// The high bit of each byte that equals c. Exact: the low seven bits are
// added without a carry between bytes.
std::uint64_t equal_bytes(std::uint64_t w, char c) {
  const std::uint64_t x = w ^ (kEachByte * static_cast<unsigned char>(c));
  return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}

// The high bit of each blank byte: a space, or tab to carriage return (9 to
// 13), which are the bytes below 0x80 at or above 9 and below 14.
std::uint64_t blank_bytes(std::uint64_t w) {
  const std::uint64_t low = w & kLowBits;
  const std::uint64_t at_least_tab = low + kEachByte * (0x80 - '\t');
  const std::uint64_t below_shift_out = ~(low + kEachByte * (0x80 - ('\r' + 1)));
  return (at_least_tab & below_shift_out & ~w & kHighBits) | equal_bytes(w, ' ');
}

// The eight high bits as bits 0 to 7: each lands in the top byte of the
// product without a carry (2^7 apart in the multiplier, 2^8 in the word).
std::uint64_t gather_high_bits(std::uint64_t high) {
  return (high * 0x0002040810204081ULL) >> 56;
}

}  // namespace

void blanks_swar(const char* p, std::size_t n, TextBlanks& out) {
  for (std::size_t w = 0; w < class_steps(n); ++w)
    out.word[w] = 0;
  for (std::size_t at = 0; at < n; at += 8) {
    out.word[at / kStepBytes] |= gather_high_bits(blank_bytes(load_word(p + at)))
                                 << (at % kStepBytes);
  }
}

}  // namespace corvel::kernels
