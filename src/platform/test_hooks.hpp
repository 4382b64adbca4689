#pragma once
// The seams of files.hpp (set_output_step_hook, set_system_read_hook) as
// each system's file code calls them. In a real run no hook is set, and
// each call is the system's own.

#include <cstddef>
#include <cstdint>

#include "platform/files.hpp"

namespace corvel::platform {

// Calls the hook a test set, if any, after a step of an output file.
void output_step_done(OutputStep step);

// The bytes of a read at `offset` that brought `bytes` which the read fault
// leaves it (files.hpp: set_read_fault), and whether it failed there.
struct FaultedRead {
  std::size_t bytes;
  bool failed;
};
FaultedRead apply_read_fault(std::uint64_t offset, std::size_t bytes);

// A close of the output file `name` that the close fault makes fail.
bool close_fault_names(const char* name);

// The system's read of `n` bytes at `offset` of the open file `handle`
// (POSIX pread), or the hook a test set in its place.
long system_read(std::intptr_t handle, char* into, std::size_t n, std::uint64_t offset);

}  // namespace corvel::platform
