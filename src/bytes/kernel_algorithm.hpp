#pragma once
// The byte classes written once over an instruction set's primitives, and
// the entry points each kernel compiles from them (dispatch.cpp calls
// them). An instruction set supplies only these, each over one 64-byte
// step: loads, compares (and the two ways to join their results), and the
// extraction of a mask:
//   Bytes load(const char* p)                    the 64 bytes from p;
//   Mask equal(const Bytes&, char c)             byte i is c;
//   Mask in_range(const Bytes&, char lo, char hi)
//                                                lo <= byte i <= hi, for lo
//                                                and hi below 0x80;
//   Mask either(Mask, Mask), both(Mask, Mask)    or, and;
//   Bytes lowest(const Bytes&, const Bytes&)     byte i the smaller of the
//                                                two, unsigned;
//   uint64 bits(Mask)                            bit i for byte i.
// The loops are inlined into each kernel's entry points, so that they are
// compiled for that kernel's instruction set.

#include <array>
#include <cstddef>
#include <cstdint>

#include "bytes/byte_classes.hpp"
#include "bytes/line_index.hpp"
#include "platform/compiler.hpp"

namespace corvel::kernels {

template <typename Isa, std::size_t n>
CORVEL_ALWAYS_INLINE typename Isa::Mask any_of(const typename Isa::Bytes& v,
                                               const std::array<char, n>& set) {
  typename Isa::Mask m = Isa::equal(v, set[0]);
  for (std::size_t i = 1; i < n; ++i)
    m = Isa::either(m, Isa::equal(v, set[i]));
  return m;
}

// The classes the line index reads, of the step whose bytes v load from p;
// no NUL bits.
template <typename Isa>
CORVEL_ALWAYS_INLINE ByteClasses line_classes(const typename Isa::Bytes& v, const char* p) {
  const typename Isa::Bytes next = Isa::load(p + 1);
  return {Isa::bits(Isa::equal(v, kLineFeed)), 0, Isa::bits(any_of<Isa>(v, kMarkerCapitals)),
          Isa::bits(Isa::both(Isa::equal(v, kExponentLetter), any_of<Isa>(next, kExponentSigns)))};
}

template <typename Isa>
CORVEL_ALWAYS_INLINE ByteClasses classes_of_step(const char* p) {
  const typename Isa::Bytes v = Isa::load(p);
  ByteClasses c = line_classes<Isa>(v, p);
  c.nul = Isa::bits(Isa::equal(v, kNul));
  return c;
}

template <typename Isa>
CORVEL_ALWAYS_INLINE std::uint64_t blanks_of_step(const char* p) {
  const typename Isa::Bytes v = Isa::load(p);
  return Isa::bits(
      Isa::either(Isa::equal(v, kSpace), Isa::in_range(v, kFirstControlBlank, kLastControlBlank)));
}

// Classes of the n bytes from p into class_steps(n) entries of out; true
// when one of the n bytes is a NUL. Loads read whole steps and one byte
// more, so up to kStepBytes bytes past the data must be readable.
template <typename Isa>
CORVEL_ALWAYS_INLINE bool classify_steps(const char* p, std::size_t n, ByteClasses* out) {
  std::uint64_t nul = 0;
  for (std::size_t i = 0; i < class_steps(n); ++i) {
    out[i] = classes_of_step<Isa>(p + kStepBytes * i);
    // The last step's bits past the data are not the data's.
    const std::size_t left = n - kStepBytes * i;
    nul |= out[i].nul & (left >= kStepBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1);
  }
  return nul != 0;
}

// How far ahead of its step the index asks for the listing's bytes: a
// page. The index is the first to read a mapped block, from memory, and
// the processor's own prefetcher stops at each page's end; on Intel
// processors that left the index waiting on memory, at a third of a run.
inline constexpr std::size_t kPrefetchAhead = 4096;

// The line index of the n bytes from p, each step indexed as it is
// classified (its classes never stored); true when one of the n bytes is a
// NUL. The same slack rule as classify_steps.
template <typename Isa>
CORVEL_ALWAYS_INLINE bool index_steps(const char* p, std::size_t n, LineIndex& out) {
  IndexCursor cursor;
  std::uint64_t nul = 0;
  const std::size_t whole = n / kStepBytes;
  if (whole > 0) {
    // Whether a whole step holds a NUL is asked of their smallest bytes once
    // at the end: a mask's bits cost more than a minimum, a step.
    typename Isa::Bytes least = Isa::load(p);
    for (std::size_t i = 0; i < whole; ++i) {
      prefetch(p + kStepBytes * i, kPrefetchAhead);
      const typename Isa::Bytes v = Isa::load(p + kStepBytes * i);
      least = Isa::lowest(least, v);
      const ByteClasses c = line_classes<Isa>(v, p + kStepBytes * i);
      index_step(c, c.line_feed, kStepBytes * i, out, cursor);
    }
    nul = Isa::bits(Isa::equal(least, kNul));
  }
  if (n % kStepBytes != 0) {
    const ByteClasses c = classes_of_step<Isa>(p + kStepBytes * whole);
    const std::uint64_t data = (std::uint64_t{1} << (n % kStepBytes)) - 1;
    nul |= c.nul & data;
    index_step(c, c.line_feed & data, kStepBytes * whole, out, cursor);
  }
  out.count = cursor.count;
  return nul != 0;
}

template <typename Isa>
CORVEL_ALWAYS_INLINE void blanks_in_steps(const char* p, std::size_t n, TextBlanks& out) {
  for (std::size_t i = 0; i < class_steps(n); ++i)
    out.word[i] = blanks_of_step<Isa>(p + kStepBytes * i);
}

// A kernel's entry points from its instruction set's primitives, each
// compiled with the kernel's attributes (its instruction set).
#define CORVEL_KERNEL_BLANKS(name, attributes, Isa)                              \
  attributes void blanks_##name(const char* p, std::size_t n, TextBlanks& out) { \
    blanks_in_steps<Isa>(p, n, out);                                             \
  }
#define CORVEL_KERNEL_ENTRY_POINTS(name, attributes, Isa)                                    \
  attributes bool classify_##name(const char* p, std::size_t n, ByteClasses* out) {          \
    return classify_steps<Isa>(p, n, out);                                                   \
  }                                                                                          \
  attributes bool index_##name(const char* p, std::size_t n, ByteClasses*, LineIndex& out) { \
    return index_steps<Isa>(p, n, out);                                                      \
  }                                                                                          \
  CORVEL_KERNEL_BLANKS(name, attributes, Isa)

bool classify_reference(const char* p, std::size_t n, ByteClasses* out);
void blanks_reference(const char* p, std::size_t n, TextBlanks& out);

void blanks_swar(const char* p, std::size_t n, TextBlanks& out);

#if CORVEL_X86_64
bool classify_sse2(const char* p, std::size_t n, ByteClasses* out);
bool index_sse2(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out);
void blanks_sse2(const char* p, std::size_t n, TextBlanks& out);
bool classify_avx2(const char* p, std::size_t n, ByteClasses* out);
bool index_avx2(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out);
void blanks_avx2(const char* p, std::size_t n, TextBlanks& out);
bool classify_avx512(const char* p, std::size_t n, ByteClasses* out);
bool index_avx512(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out);
void blanks_avx512(const char* p, std::size_t n, TextBlanks& out);
#endif

#if CORVEL_ARM64_NEON
bool classify_neon(const char* p, std::size_t n, ByteClasses* out);
bool index_neon(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out);
void blanks_neon(const char* p, std::size_t n, TextBlanks& out);
#endif

}  // namespace corvel::kernels
