// The SSE2 primitives: 16 bytes a compare, four to a step. SSE2 is part of
// every x86-64 processor.

#include "bytes/kernels.hpp"

#if CORVEL_X86_64
#include <emmintrin.h>

namespace corvel::kernels {

namespace {

struct Sse2 {
  struct Bytes {
    __m128i part[4];
  };
  static Bytes load(const char* p) {
    Bytes v;
    for (int i = 0; i < 4; ++i)
      v.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return v;
  }
  static std::uint64_t mask(__m128i m, int i) {
    return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << (16 * i);
  }
  static std::uint64_t equal(const Bytes& v, char c) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i)
      bits |= mask(_mm_cmpeq_epi8(v.part[i], _mm_set1_epi8(c)), i);
    return bits;
  }
  // Bytes from 0x80 up compare as negative, so never as within lo to hi.
  static std::uint64_t in_range(const Bytes& v, char lo, char hi) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits |=
          mask(_mm_and_si128(_mm_cmpgt_epi8(v.part[i], _mm_set1_epi8(static_cast<char>(lo - 1))),
                             _mm_cmplt_epi8(v.part[i], _mm_set1_epi8(static_cast<char>(hi + 1)))),
               i);
    }
    return bits;
  }
};

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(sse2, , Sse2)

}  // namespace corvel::kernels

#endif
