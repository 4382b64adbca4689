#pragma once
// The entry points of each kernel, for the dispatch (dispatch.cpp), and the
// loop they share: a kernel supplies the classes of one 64-byte step, and
// the loop over the steps is written once here, inlined into each kernel's
// entry point so that it is compiled for that kernel's instruction set.

#include <cstddef>
#include <cstdint>

#include "bytes/byte_classes.hpp"
#include "platform/compiler.hpp"

namespace corvel::kernels {

template <ByteClasses (*step)(const char*)>
CORVEL_ALWAYS_INLINE bool classify_steps(const char* p, std::size_t n, ByteClasses* out) {
  std::uint64_t nul = 0;
  for (std::size_t i = 0; i < class_steps(n); ++i) {
    out[i] = step(p + kStepBytes * i);
    // The last step's bits past the data are not the data's.
    const std::size_t left = n - kStepBytes * i;
    nul |= out[i].nul & (left >= kStepBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1);
  }
  return nul != 0;
}

template <std::uint64_t (*blank_step)(const char*)>
CORVEL_ALWAYS_INLINE void blanks_in_steps(const char* p, std::size_t n, TextBlanks& out) {
  for (std::size_t i = 0; i < class_steps(n); ++i)
    out.word[i] = blank_step(p + kStepBytes * i);
}

// A kernel's two entry points, from its step primitives, each compiled with
// the kernel's attributes (its instruction set).
#define CORVEL_KERNEL_ENTRY_POINTS(name, attributes, step, blank_step)              \
  attributes bool classify_##name(const char* p, std::size_t n, ByteClasses* out) { \
    return classify_steps<step>(p, n, out);                                         \
  }                                                                                 \
  attributes void blanks_##name(const char* p, std::size_t n, TextBlanks& out) {    \
    blanks_in_steps<blank_step>(p, n, out);                                         \
  }

bool classify_reference(const char* p, std::size_t n, ByteClasses* out);
void blanks_reference(const char* p, std::size_t n, TextBlanks& out);

void blanks_swar(const char* p, std::size_t n, TextBlanks& out);

#if CORVEL_X86_64
bool classify_sse2(const char* p, std::size_t n, ByteClasses* out);
void blanks_sse2(const char* p, std::size_t n, TextBlanks& out);
bool classify_avx2(const char* p, std::size_t n, ByteClasses* out);
void blanks_avx2(const char* p, std::size_t n, TextBlanks& out);
bool classify_avx512(const char* p, std::size_t n, ByteClasses* out);
void blanks_avx512(const char* p, std::size_t n, TextBlanks& out);
#endif

#if CORVEL_ARM64_NEON
bool classify_neon(const char* p, std::size_t n, ByteClasses* out);
void blanks_neon(const char* p, std::size_t n, TextBlanks& out);
#endif

}  // namespace corvel::kernels
