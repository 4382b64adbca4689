// The mapped listing on POSIX systems (mapping.hpp): mmap, and a bus error
// handler that turns a read past a shrunk file's end into a page of zeros
// and a flag.

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/mapping.hpp"

namespace corvel::platform {

namespace {

// The guarded mappings: a fixed table the handler reads without locks. An
// entry is claimed (`in_use`), then its range set, its start last: the
// handler looks only at entries whose start is set. It is freed after its
// mapping is gone, start first.
constexpr int kGuards = 64;
struct Guard {
  std::atomic<bool> in_use{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<bool> failed{false};
  std::atomic<std::uintptr_t> first_page{0};  // the lowest page that read as zeros
};
Guard guards[kGuards];
std::atomic<UnmapHook> unmap_hook{nullptr};
std::uintptr_t page_size = 4096;
struct sigaction handler_before;

// A page of zeros over `page`; false when the system refuses it.
//
// POSIX does not count mmap among the calls a signal handler may make; the
// system call beneath it is one. Made directly, it is also unseen by a
// sanitizer that would take the new page for a write racing the reads of
// another thread, whose bytes the reader takes as maybe zero by design: at
// each block it asks whether the file still holds what was mapped. Every
// argument goes as a whole `long`: the kernel reads the offset as 64 bits,
// where an int passed through the ellipsis may carry stray upper bits
// (arm64), and a refused call leaves the fault to recur.
bool map_zeros(std::uintptr_t page) {
#if defined(SYS_mmap)
  const long got =
      ::syscall(SYS_mmap, static_cast<long>(page), static_cast<long>(page_size), long{PROT_READ},
                long{MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED}, -1L, 0L);
  return got == static_cast<long>(page);
#else
  return ::mmap(reinterpret_cast<void*>(page), page_size, PROT_READ,
                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == reinterpret_cast<void*>(page);
#endif
}

void on_bus_error(int signal, siginfo_t* info, void* context) {
  const int errno_before = errno;  // the interrupted code may be about to read it
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Guard& g : guards) {
    const std::uintptr_t start = g.start.load(std::memory_order_acquire);
    if (start == 0 || at < start || at >= g.end.load(std::memory_order_acquire)) continue;
    // The page the file no longer backs becomes a page of zeros, and the
    // read that faulted is made again. Where no page can be had, the fault
    // ends the process as if no handler were there, rather than recur.
    const std::uintptr_t page = at & ~(page_size - 1);
    if (!map_zeros(page)) break;
    std::uintptr_t lowest = g.first_page.load(std::memory_order_acquire);
    while ((lowest == 0 || page < lowest) &&
           !g.first_page.compare_exchange_weak(lowest, page, std::memory_order_acq_rel)) {
    }
    g.failed.store(true, std::memory_order_release);
    errno = errno_before;
    return;
  }
  // Not a mapped listing's: as if this handler were not there.
  if ((handler_before.sa_flags & SA_SIGINFO) != 0) {
    handler_before.sa_sigaction(signal, info, context);
  } else if (handler_before.sa_handler != SIG_DFL && handler_before.sa_handler != SIG_IGN) {
    handler_before.sa_handler(signal);
  } else {
    // The fault comes again as the handler returns, and now ends the process.
    ::signal(SIGBUS, SIG_DFL);
  }
}

// Installed once, when the first mapping is made.
bool install_handler() {
  static const bool installed = [] {
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size > 0) page_size = static_cast<std::uintptr_t>(size);
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, &handler_before) == 0;
  }();
  return installed;
}

int claim_guard(std::uintptr_t start, std::uintptr_t end) {
  for (int n = 0; n < kGuards; ++n) {
    Guard& g = guards[n];
    bool taken = false;
    if (!g.in_use.compare_exchange_strong(taken, true, std::memory_order_acq_rel)) continue;
    g.failed.store(false, std::memory_order_release);
    g.first_page.store(0, std::memory_order_release);
    g.end.store(end, std::memory_order_release);
    g.start.store(start, std::memory_order_release);
    return n;
  }
  return -1;
}

}  // namespace

bool map_file(File f, std::uint64_t size, Mapping& out) {
  out = Mapping{};
  if (size == 0 || size > SIZE_MAX / 2 || !install_handler()) return false;
  const auto length = static_cast<std::size_t>(size);
  void* bytes = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, static_cast<int>(f.handle), 0);
  if (bytes == MAP_FAILED) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(bytes);
  const int guard = claim_guard(start, start + length);
  if (guard < 0) {
    ::munmap(bytes, length);
    return false;
  }

  out = Mapping{static_cast<const char*>(bytes), size, guard};
  return true;
}

void unmap_file(Mapping& m) {
  if (m.bytes == nullptr) return;
  // The guard lets go of the addresses before they are given back: once
  // unmapped they may be mapped again by anyone, and a bus error there
  // must not be taken for this listing's (and answered with zeros).
  guards[m.guard].start.store(0, std::memory_order_release);
  ::munmap(const_cast<char*>(m.bytes), static_cast<std::size_t>(m.size));
  if (const UnmapHook hook = unmap_hook.load(std::memory_order_relaxed)) hook(m.bytes);
  guards[m.guard].in_use.store(false, std::memory_order_release);
  m = Mapping{};
}

void set_unmap_hook(UnmapHook hook) {
  unmap_hook.store(hook);
}

bool guards_address(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Guard& g : guards) {
    const std::uintptr_t start = g.start.load(std::memory_order_acquire);
    if (start != 0 && at >= start && at < g.end.load(std::memory_order_acquire)) return true;
  }
  return false;
}

void release_pages(const Mapping& m, std::uint64_t from, std::uint64_t to) {
  if (m.bytes == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(m.bytes);
  const std::uintptr_t first = (start + from + page_size - 1) & ~(page_size - 1);
  const std::uintptr_t last = (start + (to < m.size ? to : m.size)) & ~(page_size - 1);
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void map_ahead(const Mapping& m, std::uint64_t from, std::uint64_t to) {
#if defined(MADV_POPULATE_READ)
  if (m.bytes == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(m.bytes);
  const std::uintptr_t first = (start + from) & ~(page_size - 1);
  const std::uintptr_t last = start + (to < m.size ? to : m.size);
  // An older system's EINVAL, or a shrunk file's EFAULT (never a signal),
  // leaves the pages to the faults of the reads themselves.
  if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_READ);
#else
  static_cast<void>(m);
  static_cast<void>(from);
  static_cast<void>(to);
#endif
}

bool mapping_failed(const Mapping& m, File f, std::uint64_t& first_zero) {
  if (m.bytes == nullptr) return false;
  first_zero = m.size;
  // A shrink reads as zeros without a fault up to the end of its last page.
  struct stat info {};
  if (is_open(f) && ::fstat(static_cast<int>(f.handle), &info) == 0 &&
      static_cast<std::uint64_t>(info.st_size) < first_zero) {
    first_zero = static_cast<std::uint64_t>(info.st_size);
  }
  const Guard& g = guards[m.guard];
  if (g.failed.load(std::memory_order_acquire)) {
    const std::uint64_t page =
        g.first_page.load(std::memory_order_acquire) - reinterpret_cast<std::uintptr_t>(m.bytes);
    if (page < first_zero) first_zero = page;
  }
  return first_zero < m.size;
}

}  // namespace corvel::platform
