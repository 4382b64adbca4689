// The NEON kernel: 16 bytes a compare, four registers a 64-byte step. NEON
// is part of every arm64 processor.

#include "bytes/kernels.hpp"

#if CORVEL_ARM64_NEON
#include <arm_neon.h>

namespace corvel::kernels {

namespace {

struct Step {
  uint8x16_t part[4];
};

Step load_step(const char* p) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
  return {{vld1q_u8(bytes), vld1q_u8(bytes + 16), vld1q_u8(bytes + 32), vld1q_u8(bytes + 48)}};
}

// One bit per byte of four compare results (0xFF or 0): each byte keeps
// the bit of its place in its group of eight, and pairwise adds gather the
// groups into 64 bits.
std::uint64_t mask64(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t s01 = vpaddq_u8(vandq_u8(m0, weights), vandq_u8(m1, weights));
  const uint8x16_t s23 = vpaddq_u8(vandq_u8(m2, weights), vandq_u8(m3, weights));
  const uint8x16_t sum = vpaddq_u8(vpaddq_u8(s01, s23), vpaddq_u8(s01, s23));
  return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

template <typename Test>
std::uint64_t mask_of(const Step& s, Test test) {
  return mask64(test(s.part[0]), test(s.part[1]), test(s.part[2]), test(s.part[3]));
}

uint8x16_t equal(uint8x16_t v, char c) {
  return vceqq_u8(v, vdupq_n_u8(static_cast<std::uint8_t>(c)));
}
// Tab to carriage return are the five bytes from 9 up.
uint8x16_t blank(uint8x16_t v) {
  return vorrq_u8(equal(v, ' '), vcltq_u8(vsubq_u8(v, vdupq_n_u8('\t')), vdupq_n_u8(5)));
}
uint8x16_t rare(uint8x16_t v) {
  return vorrq_u8(equal(v, kRareCapitals[0]),
                  vorrq_u8(equal(v, kRareCapitals[1]), equal(v, kRareCapitals[2])));
}
uint8x16_t sign(uint8x16_t v) {
  return vorrq_u8(equal(v, kExponentSigns[0]), equal(v, kExponentSigns[1]));
}

ByteClasses neon_step(const char* p) {
  const Step s = load_step(p);
  const Step next = load_step(p + 1);
  ByteClasses b{};
  b.line_feed = mask_of(s, [](uint8x16_t v) { return equal(v, kLineFeed); });
  b.nul = mask_of(s, [](uint8x16_t v) { return equal(v, kNul); });
  b.blank = mask_of(s, blank);
  b.rare = mask_of(s, rare);
  b.numeric =
      mask_of(s, [](uint8x16_t v) { return equal(v, kExponentLetter); }) & mask_of(next, sign);
  return b;
}

std::uint64_t neon_blank_step(const char* p) {
  return mask_of(load_step(p), blank);
}

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(neon, , neon_step, neon_blank_step)

}  // namespace corvel::kernels

#endif
