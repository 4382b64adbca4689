// The seam through which a test stops a run at a step of its files
// (files.hpp), the same on every system.

#include "platform/output_steps.hpp"

#include <atomic>

namespace corvel::platform {

namespace {

std::atomic<OutputStepHook> hook{nullptr};

}  // namespace

void set_output_step_hook(OutputStepHook to) {
  hook.store(to);
}

void output_step_done(OutputStep step) {
  if (const OutputStepHook call = hook.load(std::memory_order_relaxed)) call(step);
}

}  // namespace corvel::platform
