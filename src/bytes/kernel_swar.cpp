// The SWAR kernel: eight bytes at a time in one 64-bit integer, for any
// compiler and processor. Only a row's blanks are found this way:
// classifying whole blocks costs more than the line index saves, so a run
// with this kernel has its blocks searched for what their index needs
// instead (blocks/block.hpp). The blank test is written out here rather
// than made of compare and range primitives: together in one word they take
// half the steps, and the portable build splits every row with it.

#include <bit>
#include <cstring>

#include "bytes/kernel_algorithm.hpp"

namespace corvel::kernels {

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

// The eight bytes from p, byte i in bits 8i to 8i + 7, whatever the byte
// order.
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

// The high bit of each byte of w that is a blank (a space, or tab to
// carriage return). The tests run on the low seven bits, where adding a
// byte's limit never carries into the next byte, and bytes from 0x80 up are
// excluded at the end.
constexpr std::uint64_t blank_high_bits(std::uint64_t w) {
  const std::uint64_t low = w & kLowBits;
  const std::uint64_t space = ~((low ^ (kEachByte * ' ')) + kLowBits);  // zero after the xor
  const std::uint64_t from_tab = low + kEachByte * (0x80 - '\t');
  const std::uint64_t past_cr = low + kEachByte * (0x80 - '\r' - 1);
  return (space | (from_tab & ~past_cr)) & ~w & kHighBits;
}
static_assert(blank_high_bits(0x2009'0A0B'0C0D'0E08) == 0x8080'8080'8080'0000 &&
              blank_high_bits(0xA089'8D20'1F21'0000) == 0x0000'0080'0000'0000);

// The eight high bits of a word as bits 0 to 7: each lands in the top byte
// of the product without a carry (2^7 apart in the multiplier, 2^8 in the
// word).
constexpr std::uint64_t gathered(std::uint64_t high_bits) {
  return (high_bits * 0x0002040810204081ULL) >> 56;
}

}  // namespace

void blanks_swar(const char* p, std::size_t n, TextBlanks& out) {
  for (std::size_t i = 0; i < class_steps(n); ++i) {
    std::uint64_t bits = 0;
    for (std::size_t j = 0; j < 8; ++j)
      bits |= gathered(blank_high_bits(load_word(p + kStepBytes * i + 8 * j))) << (8 * j);
    out.word[i] = bits;
  }
}

}  // namespace corvel::kernels
