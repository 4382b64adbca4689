// The AVX2 kernel: 32 bytes a compare, where the processor has AVX2.

#include "bytes/kernels.hpp"

#if CORVEL_X86_64
#include <immintrin.h>

namespace corvel::kernels {

namespace {

CORVEL_TARGET("avx2") std::uint64_t mask32(__m256i bits) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(bits));
}
CORVEL_TARGET("avx2") __m256i equal32(__m256i v, char c) {
  return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}
// Bytes from 0x80 up compare as negative, so never as tab to carriage return.
CORVEL_TARGET("avx2") __m256i blank32(__m256i v) {
  const __m256i controls = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8('\t' - 1)),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8('\r' + 1), v));
  return _mm256_or_si256(equal32(v, ' '), controls);
}
CORVEL_TARGET("avx2") __m256i load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

CORVEL_TARGET("avx2") ByteClasses avx2_step(const char* p) {
  ByteClasses b{};
  for (int part = 0; part < 2; ++part) {
    const char* at = p + 32 * part;
    const __m256i v = load32(at);
    const __m256i next = load32(at + 1);
    const __m256i rare = _mm256_or_si256(
        equal32(v, kRareCapitals[0]),
        _mm256_or_si256(equal32(v, kRareCapitals[1]), equal32(v, kRareCapitals[2])));
    const __m256i numeric = _mm256_and_si256(
        equal32(v, kExponentLetter),
        _mm256_or_si256(equal32(next, kExponentSigns[0]), equal32(next, kExponentSigns[1])));
    const int shift = 32 * part;
    b.line_feed |= mask32(equal32(v, kLineFeed)) << shift;
    b.nul |= mask32(equal32(v, kNul)) << shift;
    b.blank |= mask32(blank32(v)) << shift;
    b.rare |= mask32(rare) << shift;
    b.numeric |= mask32(numeric) << shift;
  }
  return b;
}

CORVEL_TARGET("avx2") std::uint64_t avx2_blank_step(const char* p) {
  return mask32(blank32(load32(p))) | mask32(blank32(load32(p + 32))) << 32;
}

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(avx2, CORVEL_TARGET("avx2"), avx2_step, avx2_blank_step)

}  // namespace corvel::kernels

#endif
