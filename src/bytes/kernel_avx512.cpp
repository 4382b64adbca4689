// The AVX-512BW primitives: a whole 64-byte step a compare, straight into a
// mask register, where the processor has AVX-512BW.

#include "bytes/kernel_algorithm.hpp"

#if CORVEL_X86_64
#include <immintrin.h>

namespace corvel::kernels {

namespace {

struct Avx512 {
  struct Bytes {
    __m512i all;
  };
  using Mask = std::uint64_t;
  CORVEL_TARGET("avx512bw") static Bytes load(const char* p) { return {_mm512_loadu_si512(p)}; }
  CORVEL_TARGET("avx512bw") static Mask equal(const Bytes& v, char c) {
    return _mm512_cmpeq_epi8_mask(v.all, _mm512_set1_epi8(c));
  }
  // lo to hi are the bytes whose distance above lo is at most hi - lo.
  CORVEL_TARGET("avx512bw") static Mask in_range(const Bytes& v, char lo, char hi) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v.all, _mm512_set1_epi8(lo)),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
  }
  static Mask either(Mask a, Mask b) { return a | b; }
  static Mask both(Mask a, Mask b) { return a & b; }
  CORVEL_TARGET("avx512bw") static Bytes lowest(const Bytes& a, const Bytes& b) {
    return {_mm512_min_epu8(a.all, b.all)};
  }
  static std::uint64_t bits(Mask m) { return m; }
};

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(avx512, CORVEL_TARGET("avx512bw"), Avx512)

}  // namespace corvel::kernels

#endif
