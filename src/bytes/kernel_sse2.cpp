// The SSE2 kernel: 16 bytes a compare. SSE2 is part of every x86-64
// processor.

#include "bytes/kernels.hpp"

#if CORVEL_X86_64
#include <emmintrin.h>

namespace corvel::kernels {

namespace {

std::uint64_t mask16(__m128i bits) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(bits));
}
__m128i equal16(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}
// Bytes from 0x80 up compare as negative, so never as tab to carriage return.
__m128i blank16(__m128i v) {
  const __m128i controls = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)),
                                         _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1)));
  return _mm_or_si128(equal16(v, ' '), controls);
}
__m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

ByteClasses sse2_step(const char* p) {
  ByteClasses b{};
  for (int part = 0; part < 4; ++part) {
    const char* at = p + 16 * part;
    const __m128i v = load16(at);
    const __m128i next = load16(at + 1);
    const __m128i rare =
        _mm_or_si128(equal16(v, kRareCapitals[0]),
                     _mm_or_si128(equal16(v, kRareCapitals[1]), equal16(v, kRareCapitals[2])));
    const __m128i numeric = _mm_and_si128(
        equal16(v, kExponentLetter),
        _mm_or_si128(equal16(next, kExponentSigns[0]), equal16(next, kExponentSigns[1])));
    const int shift = 16 * part;
    b.line_feed |= mask16(equal16(v, kLineFeed)) << shift;
    b.nul |= mask16(equal16(v, kNul)) << shift;
    b.blank |= mask16(blank16(v)) << shift;
    b.rare |= mask16(rare) << shift;
    b.numeric |= mask16(numeric) << shift;
  }
  return b;
}

std::uint64_t sse2_blank_step(const char* p) {
  std::uint64_t blank = 0;
  for (int part = 0; part < 4; ++part)
    blank |= mask16(blank16(load16(p + 16 * part))) << (16 * part);
  return blank;
}

}  // namespace

CORVEL_KERNEL_ENTRY_POINTS(sse2, , sse2_step, sse2_blank_step)

}  // namespace corvel::kernels

#endif
