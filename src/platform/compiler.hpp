#pragma once
// Every compiler- and processor-specific construct of corvel, each with a
// standard C++ fallback. With CORVEL_PORTABLE defined, the build takes the
// fallbacks only, as an unknown compiler or processor would get them.

#include <cstddef>
#include <cstdint>

#if !defined(CORVEL_PORTABLE) && (defined(__GNUC__) || defined(__clang__))
#define CORVEL_GNU 1
#else
#define CORVEL_GNU 0
#endif

// The instruction sets the byte kernels are written for (src/bytes/).
#if CORVEL_GNU && defined(__x86_64__)
#define CORVEL_X86_64 1
#else
#define CORVEL_X86_64 0
#endif
#if CORVEL_GNU && defined(__aarch64__) && defined(__ARM_NEON)
#define CORVEL_ARM64_NEON 1
#else
#define CORVEL_ARM64_NEON 0
#endif

#if CORVEL_GNU
// A kernel's loop is written once and inlined into a function compiled for
// each instruction set; without the attribute it could stay a call to the
// generic version.
#define CORVEL_ALWAYS_INLINE [[gnu::always_inline]] inline
// Compiles one function for an instruction set beyond the build's baseline;
// the dispatch calls it only where the processor has that set.
#define CORVEL_TARGET(features) [[gnu::target(features)]]
// Keeps a rare path out of its caller, so that the common path around it
// needs none of its registers.
#define CORVEL_NOINLINE [[gnu::noinline]]
#else
#define CORVEL_ALWAYS_INLINE inline
#define CORVEL_TARGET(features)
#define CORVEL_NOINLINE
#endif

namespace corvel {

inline bool cpu_has_avx2() {
#if CORVEL_X86_64
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool cpu_has_avx512bw() {
#if CORVEL_X86_64
  return __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

// Asks for the cache line `ahead` bytes past p before it is read. It never
// faults, wherever that lies, so a loop may ask past the end of its data.
// Inlined always: a call left standing (into a kernel compiled for another
// instruction set) is taken for one without effect, and dropped.
CORVEL_ALWAYS_INLINE void prefetch(const char* p, std::size_t ahead) {
#if CORVEL_GNU
  // As an integer: the address may lie outside any object.
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + ahead));
#else
  static_cast<void>(p);
  static_cast<void>(ahead);
#endif
}

// The same ask for a line wanted later, not next: into the second-level
// cache, so that it takes no room from the bytes in use.
CORVEL_ALWAYS_INLINE void prefetch_for_later(const char* p, std::size_t ahead) {
#if CORVEL_GNU
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + ahead), 0,
                     2);
#else
  static_cast<void>(p);
  static_cast<void>(ahead);
#endif
}

// Whether the two above ask anything: without them, work done only to make
// their asks land is wasted.
inline constexpr bool kPrefetches = CORVEL_GNU != 0;

// The full 128-bit product of two 64-bit numbers.
struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

constexpr Product128 multiply_64x64(std::uint64_t a, std::uint64_t b) {
#if CORVEL_GNU && defined(__SIZEOF_INT128__)
  __extension__ using Native = unsigned __int128;
  const Native p = static_cast<Native>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  // Four 32 x 32 bit products, added with their carries.
  const std::uint64_t a_low = a & 0xFFFFFFFFU, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFU, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_high = a_high * b_high;
  const std::uint64_t middle =
      (low_low >> 32) + (high_low & 0xFFFFFFFFU) + (low_high & 0xFFFFFFFFU);
  return {high_high + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFU)};
#endif
}

}  // namespace corvel
