// The NEON primitives: 16 bytes a compare, four to a step. NEON is part of
// every arm64 processor.

#include "bytes/kernel_algorithm.hpp"

#if CORVEL_ARM64_NEON
#include <arm_neon.h>

namespace corvel::kernels {

namespace {

struct Neon {
  struct Bytes {
    uint8x16_t part[4];
  };
  using Mask = Bytes;  // 0xFF for a byte that passes, 0 for one that fails
  static Bytes load(const char* p) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    return {{vld1q_u8(b), vld1q_u8(b + 16), vld1q_u8(b + 32), vld1q_u8(b + 48)}};
  }
  static Mask equal(const Bytes& v, char c) {
    const uint8x16_t b = vdupq_n_u8(static_cast<std::uint8_t>(c));
    return {{vceqq_u8(v.part[0], b), vceqq_u8(v.part[1], b), vceqq_u8(v.part[2], b),
             vceqq_u8(v.part[3], b)}};
  }
  // lo to hi are the bytes whose distance above lo is at most hi - lo.
  static Mask in_range(const Bytes& v, char lo, char hi) {
    const uint8x16_t from = vdupq_n_u8(static_cast<std::uint8_t>(lo));
    const uint8x16_t width = vdupq_n_u8(static_cast<std::uint8_t>(hi - lo));
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = vcleq_u8(vsubq_u8(v.part[i], from), width);
    return m;
  }
  static Mask either(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = vorrq_u8(a.part[i], b.part[i]);
    return m;
  }
  static Mask both(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = vandq_u8(a.part[i], b.part[i]);
    return m;
  }
  static Bytes lowest(const Bytes& a, const Bytes& b) {
    Bytes m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = vminq_u8(a.part[i], b.part[i]);
    return m;
  }
  // Each byte keeps the bit of its place in its group of eight, and
  // pairwise adds gather the groups into 64 bits.
  static std::uint64_t bits(const Mask& m) {
    const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t s01 = vpaddq_u8(vandq_u8(m.part[0], weights), vandq_u8(m.part[1], weights));
    const uint8x16_t s23 = vpaddq_u8(vandq_u8(m.part[2], weights), vandq_u8(m.part[3], weights));
    const uint8x16_t sum = vpaddq_u8(vpaddq_u8(s01, s23), vpaddq_u8(s01, s23));
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
  }
};

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(neon, , Neon)

}  // namespace corvel::kernels

#endif
