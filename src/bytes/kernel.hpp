#pragma once
// The byte kernels and their one dispatch point. A kernel computes the byte
// classes (byte_classes.hpp) many bytes at a time: the reference kernel one
// byte at a time from the definitions, the SWAR kernel eight at a time in
// plain integers (any compiler, any processor), and the vector kernels
// (SSE2, AVX2, AVX-512BW on x86-64, NEON on arm64) 16 to 64 at a time. Every kernel gives the same
// bits; the tests compare each with the reference.

#include <cstddef>

#include "bytes/byte_classes.hpp"
#include "bytes/line_index.hpp"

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

// The line index of the n <= kIndexBytes bytes from p (slack as above),
// with `scratch` room for class_steps(n) classes; true when one of the n
// bytes is a NUL.
using IndexLines = bool (*)(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out);

struct Kernel {
  KernelId id;
  const char* name;
  // Whole blocks of the listing. Null where classifying every byte costs
  // more than the index saves: the kernel's index then searches the bytes.
  ClassifyBytes classify;
  IndexLines index;   // a block of the listing
  FindBlanks blanks;  // a row to split
};

bool kernel_available(KernelId id);
// The kernel of that id; it must be available.
const Kernel& kernel(KernelId id);

// The widest kernel the processor has: the one a run uses unless a test
// hands its reader another (ReadOptions).
const Kernel& best_kernel();

}  // namespace corvel
