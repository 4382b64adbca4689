// The AVX2 primitives: 32 bytes a compare, two to a step, where the
// processor has AVX2.

#include "bytes/kernel_algorithm.hpp"

#if CORVEL_X86_64
#include <immintrin.h>

namespace corvel::kernels {

namespace {

struct Avx2 {
  struct Bytes {
    __m256i part[2];
  };
  using Mask = Bytes;  // 0xFF for a byte that passes, 0 for one that fails
  CORVEL_TARGET("avx2") static Bytes load(const char* p) {
    return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))}};
  }
  CORVEL_TARGET("avx2") static Mask equal(const Bytes& v, char c) {
    const __m256i b = _mm256_set1_epi8(c);
    return {{_mm256_cmpeq_epi8(v.part[0], b), _mm256_cmpeq_epi8(v.part[1], b)}};
  }
  // Bytes from 0x80 up compare as negative, so never as within lo to hi.
  CORVEL_TARGET("avx2") static Mask in_range(const Bytes& v, char lo, char hi) {
    const __m256i below = _mm256_set1_epi8(static_cast<char>(lo - 1));
    const __m256i above = _mm256_set1_epi8(static_cast<char>(hi + 1));
    Mask m;
    for (int i = 0; i < 2; ++i) {
      m.part[i] = _mm256_and_si256(_mm256_cmpgt_epi8(v.part[i], below),
                                   _mm256_cmpgt_epi8(above, v.part[i]));
    }
    return m;
  }
  CORVEL_TARGET("avx2") static Mask either(const Mask& a, const Mask& b) {
    return {{_mm256_or_si256(a.part[0], b.part[0]), _mm256_or_si256(a.part[1], b.part[1])}};
  }
  CORVEL_TARGET("avx2") static Mask both(const Mask& a, const Mask& b) {
    return {{_mm256_and_si256(a.part[0], b.part[0]), _mm256_and_si256(a.part[1], b.part[1])}};
  }
  CORVEL_TARGET("avx2") static Bytes lowest(const Bytes& a, const Bytes& b) {
    return {{_mm256_min_epu8(a.part[0], b.part[0]), _mm256_min_epu8(a.part[1], b.part[1])}};
  }
  CORVEL_TARGET("avx2") static std::uint64_t bits(const Mask& m) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m.part[0]))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m.part[1]))} << 32;
  }
};

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(avx2, CORVEL_TARGET("avx2"), Avx2)

}  // namespace corvel::kernels

#endif
