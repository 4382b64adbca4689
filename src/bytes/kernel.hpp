#pragma once
// The byte kernels and their one dispatch point. A kernel computes the byte
// classes (byte_classes.hpp) many bytes at a time: the reference kernel one
// byte at a time from the definitions, the SWAR kernel eight at a time in
// plain integers (any compiler, any processor), and the vector kernels
// (SSE2, AVX2, AVX-512BW on x86-64, NEON on arm64) 16 to 64 at a time. Every kernel gives the same
// bits; the tests compare each with the reference.

#include <cstddef>

#include "bytes/byte_classes.hpp"

namespace corvel {

enum class KernelId { kReference, kSwar, kSse2, kAvx2, kAvx512, kNeon };
inline constexpr KernelId kAllKernels[] = {KernelId::kReference, KernelId::kSwar,
                                           KernelId::kSse2,      KernelId::kAvx2,
                                           KernelId::kAvx512,    KernelId::kNeon};

// Classes of the n bytes from p into class_steps(n) entries of out; true
// when one of the n bytes is a NUL. Loads read whole steps and one byte
// more, so up to kStepBytes bytes past the data must be readable; the bits
// for what they see there are not the data's.
using ClassifyBytes = bool (*)(const char* p, std::size_t n, ByteClasses* out);

// Blank bits of the n <= kTextBytes bytes from p, with the same slack rule;
// bits past n are not the data's.
using FindBlanks = void (*)(const char* p, std::size_t n, TextBlanks& out);

struct Kernel {
  KernelId id;
  const char* name;
  // Whole blocks of the listing, for their line index. Null where
  // classifying every byte costs more than the index saves: the reader then
  // searches the block for what its index needs.
  ClassifyBytes classify;
  FindBlanks blanks;  // a row to split
};

bool kernel_available(KernelId id);
// The kernel of that id; it must be available.
const Kernel& kernel(KernelId id);

// The kernel in use: the widest the processor has, chosen on first use.
const Kernel& active_kernel();

// For tests only: every later active_kernel() is `id` (available), or the
// processor's own choice again after use_best_kernel(). The program takes
// no configuration and never calls these.
void use_kernel(KernelId id);
void use_best_kernel();

}  // namespace corvel
