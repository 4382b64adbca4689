// The seams through which a test stops a run at a step of its files or
// fails a read of the listing as a disk would (files.hpp): null in a real
// run.

#include "platform/test_hooks.hpp"

#include <atomic>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace corvel::platform {

namespace {

std::atomic<OutputStepHook> step_hook{nullptr};
std::atomic<std::uint64_t> read_fault{File::kNever};
std::atomic<bool> read_fault_once{false};
std::atomic<const char*> close_fault{nullptr};
std::atomic<SystemReadHook> read_hook{nullptr};

}  // namespace

void set_read_fault(std::uint64_t from, bool once) {
  read_fault_once.store(once);
  read_fault.store(from);
}

std::uint64_t read_fault_from() {
  return read_fault.load(std::memory_order_relaxed);
}

FaultedRead apply_read_fault(std::uint64_t offset, std::size_t bytes) {
  std::uint64_t from = read_fault.load(std::memory_order_relaxed);
  if (bytes == 0 || offset + bytes <= from) return {bytes, false};
  // A fault that comes back to life is met by one read alone, whichever
  // meets it first.
  if (read_fault_once.load(std::memory_order_relaxed) &&
      !read_fault.compare_exchange_strong(from, File::kNever)) {
    return {bytes, false};
  }
  return {from > offset ? static_cast<std::size_t>(from - offset) : 0, true};
}

void set_close_fault(const char* name) {
  close_fault.store(name);
}

bool close_fault_names(const char* name) {
  const char* faulty = close_fault.load(std::memory_order_relaxed);
  return faulty != nullptr && std::strcmp(faulty, name) == 0;
}

void set_output_step_hook(OutputStepHook hook) {
  step_hook.store(hook);
}

void set_system_read_hook(SystemReadHook hook) {
  read_hook.store(hook);
}

void output_step_done(OutputStep step) {
  if (const OutputStepHook call = step_hook.load(std::memory_order_relaxed)) call(step);
}

#if !defined(_WIN32)
long system_read(std::intptr_t handle, char* into, std::size_t n, std::uint64_t offset) {
  if (const SystemReadHook call = read_hook.load(std::memory_order_relaxed)) {
    return call(handle, into, n, offset);
  }
  return static_cast<long>(::pread(static_cast<int>(handle), into, n, static_cast<off_t>(offset)));
}
#endif

}  // namespace corvel::platform
