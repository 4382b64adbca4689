// The SWAR primitives: eight bytes at a time in one 64-bit integer, for any
// compiler and processor. Only a row's blanks are found with them:
// classifying whole blocks this way costs more than the line index saves,
// so a run with this kernel has its blocks searched for what their index
// needs instead (reader/block.hpp).

#include <bit>
#include <cstring>

#include "bytes/kernel_algorithm.hpp"

namespace corvel::kernels {

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

struct Swar {
  // Eight words, byte i of each in bits 8i to 8i + 7, whatever the byte order.
  struct Bytes {
    std::uint64_t word[8];
  };
  static Bytes load(const char* p) {
    Bytes v;
    std::memcpy(v.word, p, sizeof v.word);
    if constexpr (std::endian::native == std::endian::big) {
      for (std::uint64_t& w : v.word) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i)
          swapped |= ((w >> (8 * i)) & 0xFF) << (8 * (7 - i));
        w = swapped;
      }
    }
    return v;
  }
  // The high bit of each byte that passes, word by word.
  using Mask = Bytes;
  template <typename Test>
  static Mask each_word(const Bytes& v, Test high_bits) {
    Mask m;
    for (int i = 0; i < 8; ++i)
      m.word[i] = high_bits(v.word[i]);
    return m;
  }
  // Exact: the low seven bits are added without a carry between bytes.
  static Mask equal(const Bytes& v, char c) {
    return each_word(v, [c](std::uint64_t w) {
      const std::uint64_t x = w ^ (kEachByte * static_cast<unsigned char>(c));
      return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
    });
  }
  // Bytes below 0x80 that reach lo when lo is added up to 0x80, and stay
  // below 0x80 when hi + 1 is.
  static Mask in_range(const Bytes& v, char lo, char hi) {
    return each_word(v, [lo, hi](std::uint64_t w) {
      const std::uint64_t low = w & kLowBits;
      const std::uint64_t at_least_lo = low + kEachByte * static_cast<std::uint64_t>(0x80 - lo);
      const std::uint64_t at_most_hi =
          ~(low + kEachByte * static_cast<std::uint64_t>(0x80 - hi - 1));
      return at_least_lo & at_most_hi & ~w & kHighBits;
    });
  }
  static Mask either(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 8; ++i)
      m.word[i] = a.word[i] | b.word[i];
    return m;
  }
  static Mask both(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 8; ++i)
      m.word[i] = a.word[i] & b.word[i];
    return m;
  }
  // The eight high bits of each word as bits 0 to 7: each lands in the top
  // byte of the product without a carry (2^7 apart in the multiplier, 2^8
  // in the word).
  static std::uint64_t bits(const Mask& m) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= ((m.word[i] * 0x0002040810204081ULL) >> 56) << (8 * i);
    return bits;
  }
};

}  // namespace

CORVEL_KERNEL_BLANKS(swar, , Swar)

}  // namespace corvel::kernels
