// The seams through which a test stops a run at a step of its files or
// fails a read of the listing as a disk would (files.hpp): null in a real
// run.

#include "platform/test_hooks.hpp"

#include <atomic>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace corvel::platform {

namespace {

std::atomic<OutputStepHook> step_hook{nullptr};
std::atomic<SystemReadHook> read_hook{nullptr};

}  // namespace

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
