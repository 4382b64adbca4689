// The one dispatch point of the byte kernels: the widest kernel the
// processor has, chosen on first use so that nothing depends on the order
// of static initialisation.

#include <atomic>

#include "bytes/kernel.hpp"
#include "bytes/kernels.hpp"

namespace corvel {

namespace {

constexpr Kernel kKernels[] = {
    {KernelId::kReference, "reference", kernels::classify_reference, kernels::blanks_reference},
    {KernelId::kSwar, "swar", nullptr, kernels::blanks_swar},
#if CORVEL_X86_64
    {KernelId::kSse2, "sse2", kernels::classify_sse2, kernels::blanks_sse2},
    {KernelId::kAvx2, "avx2", kernels::classify_avx2, kernels::blanks_avx2},
    {KernelId::kAvx512, "avx512", kernels::classify_avx512, kernels::blanks_avx512},
#endif
#if CORVEL_ARM64_NEON
    {KernelId::kNeon, "neon", kernels::classify_neon, kernels::blanks_neon},
#endif
};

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

const Kernel& best_kernel() {
  // The reference kernel is the definition, not a choice.
  const Kernel* best = find(KernelId::kSwar);
  for (KernelId id : {KernelId::kNeon, KernelId::kSse2, KernelId::kAvx2, KernelId::kAvx512}) {
    if (kernel_available(id)) best = find(id);
  }
  return *best;
}

std::atomic<const Kernel*> chosen{nullptr};

}  // namespace

bool kernel_available(KernelId id) {
  return find(id) != nullptr && processor_has(id);
}

const Kernel& kernel(KernelId id) {
  return *find(id);
}

const Kernel& active_kernel() {
  const Kernel* k = chosen.load(std::memory_order_relaxed);
  if (k == nullptr) {
    k = &best_kernel();
    chosen.store(k, std::memory_order_relaxed);
  }
  return *k;
}

void use_kernel(KernelId id) {
  chosen.store(&kernel(id), std::memory_order_relaxed);
}

void use_best_kernel() {
  chosen.store(&best_kernel(), std::memory_order_relaxed);
}

}  // namespace corvel
