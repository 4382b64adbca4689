// The one dispatch point of the byte kernels: each kernel's entries, and
// the widest kernel the processor has, chosen once.

#include "bytes/kernel.hpp"
#include "bytes/kernel_algorithm.hpp"

namespace corvel {

namespace {

// A block's line index from the kernel's classes of its bytes.
template <ClassifyBytes classify>
bool index_by_classes(const char* p, std::size_t n, ByteClasses* scratch, LineIndex& out) {
  const bool nul = n > 0 && classify(p, n, scratch);
  index_from_classes(scratch, n, out);
  return nul;
}

// A block's line index where the kernel classifies no blocks.
bool index_searching(const char* p, std::size_t n, ByteClasses*, LineIndex& out) {
  return index_by_search(p, n, out);
}

#define CORVEL_KERNEL(id, name)                                                                  \
  Kernel {                                                                                       \
    KernelId::id, #name, kernels::classify_##name, kernels::index_##name, kernels::blanks_##name \
  }

constexpr Kernel kKernels[] = {
    // The definition: its index from its stored classes.
    {KernelId::kReference, "reference", kernels::classify_reference,
     index_by_classes<kernels::classify_reference>, kernels::blanks_reference},
    {KernelId::kSwar, "swar", nullptr, index_searching, kernels::blanks_swar},
#if CORVEL_X86_64
    CORVEL_KERNEL(kSse2, sse2),
    CORVEL_KERNEL(kAvx2, avx2),
    CORVEL_KERNEL(kAvx512, avx512),
#endif
#if CORVEL_ARM64_NEON
    CORVEL_KERNEL(kNeon, neon),
#endif
};
#undef CORVEL_KERNEL

const Kernel* find(KernelId id) {
  for (const Kernel& k : kKernels) {
    if (k.id == id) return &k;
  }
  return nullptr;
}

bool processor_has(KernelId id) {
  switch (id) {
    case KernelId::kAvx2:
      return cpu_has_avx2();
    case KernelId::kAvx512:
      return cpu_has_avx512bw();
    default:
      return true;  // the reference, SWAR and the build's baseline sets (SSE2, NEON)
  }
}

const Kernel& widest_available() {
  // The reference kernel is the definition, not a choice.
  const Kernel* best = find(KernelId::kSwar);
  for (KernelId id : {KernelId::kNeon, KernelId::kSse2, KernelId::kAvx2, KernelId::kAvx512}) {
    if (kernel_available(id)) best = find(id);
  }
  return *best;
}

}  // namespace

bool kernel_available(KernelId id) {
  return find(id) != nullptr && processor_has(id);
}

const Kernel& kernel(KernelId id) {
  return *find(id);
}

const Kernel& best_kernel() {
  // Chosen on first use, so that nothing depends on the order of static
  // initialisation, and never changed.
  static const Kernel& best = widest_available();
  return best;
}

}  // namespace corvel
