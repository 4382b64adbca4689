// The SSE2 primitives: 16 bytes a compare, four to a step. SSE2 is part of
// every x86-64 processor.

#include "bytes/kernel_algorithm.hpp"

#if CORVEL_X86_64
#include <emmintrin.h>

namespace corvel::kernels {

namespace {

struct Sse2 {
  struct Bytes {
    __m128i part[4];
  };
  using Mask = Bytes;  // 0xFF for a byte that passes, 0 for one that fails
  static Bytes load(const char* p) {
    Bytes v;
    for (int i = 0; i < 4; ++i)
      v.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return v;
  }
  static Mask equal(const Bytes& v, char c) {
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = _mm_cmpeq_epi8(v.part[i], _mm_set1_epi8(c));
    return m;
  }
  // Bytes from 0x80 up compare as negative, so never as within lo to hi.
  static Mask in_range(const Bytes& v, char lo, char hi) {
    Mask m;
    for (int i = 0; i < 4; ++i) {
      m.part[i] =
          _mm_and_si128(_mm_cmpgt_epi8(v.part[i], _mm_set1_epi8(static_cast<char>(lo - 1))),
                        _mm_cmplt_epi8(v.part[i], _mm_set1_epi8(static_cast<char>(hi + 1))));
    }
    return m;
  }
  static Mask either(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = _mm_or_si128(a.part[i], b.part[i]);
    return m;
  }
  static Mask both(const Mask& a, const Mask& b) {
    Mask m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = _mm_and_si128(a.part[i], b.part[i]);
    return m;
  }
  static Bytes lowest(const Bytes& a, const Bytes& b) {
    Bytes m;
    for (int i = 0; i < 4; ++i)
      m.part[i] = _mm_min_epu8(a.part[i], b.part[i]);
    return m;
  }
  static std::uint64_t bits(const Mask& m) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i)
      bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m.part[i]))} << (16 * i);
    return bits;
  }
};

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(sse2, , Sse2)

}  // namespace corvel::kernels

#endif
