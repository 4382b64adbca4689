// The AVX-512BW kernel: a whole 64-byte step a compare, into mask registers,
// where the processor has AVX-512BW.

#include "bytes/kernels.hpp"

#if CORVEL_X86_64
#include <immintrin.h>

namespace corvel::kernels {

namespace {

CORVEL_TARGET("avx512bw") std::uint64_t equal64(__m512i v, char c) {
  return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
}
// Tab to carriage return are the five bytes from 9 up.
CORVEL_TARGET("avx512bw") std::uint64_t blank64(__m512i v) {
  return equal64(v, ' ') | _mm512_cmplt_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('\t')),
                                                  _mm512_set1_epi8('\r' - '\t' + 1));
}

CORVEL_TARGET("avx512bw") ByteClasses avx512_step(const char* p) {
  const __m512i v = _mm512_loadu_si512(p);
  const __m512i next = _mm512_loadu_si512(p + 1);
  return {
      equal64(v, kLineFeed), equal64(v, kNul), blank64(v),
      equal64(v, kRareCapitals[0]) | equal64(v, kRareCapitals[1]) | equal64(v, kRareCapitals[2]),
      equal64(v, kExponentLetter) &
          (equal64(next, kExponentSigns[0]) | equal64(next, kExponentSigns[1]))};
}

CORVEL_TARGET("avx512bw") std::uint64_t avx512_blank_step(const char* p) {
  return blank64(_mm512_loadu_si512(p));
}

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(avx512, CORVEL_TARGET("avx512bw"), avx512_step, avx512_blank_step)

}  // namespace corvel::kernels

#endif
