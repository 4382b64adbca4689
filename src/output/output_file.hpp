#pragma once
// A file being written through one fixed buffer: begun under a temporary
// name, filled, and given its name only when whole (platform::Replacement),
// with the first failure on the way remembered, and a stop of the run
// (platform/stops.hpp) noticed at each write.

#include <cstddef>

#include "platform/files.hpp"

namespace corvel {

inline constexpr std::size_t kWriteBufferSize = std::size_t{1} << 16;

struct OutputFile {
  platform::Replacement file;
  platform::WriteError error;  // why the file is not whole, once it is not
  bool failed = false;
  bool stopped = false;  // the run was stopped while the file was written
  std::size_t used = 0;
  char buffer[kWriteBufferSize];
};

bool open_output(OutputFile& out, platform::Directory dir, const char* name);

// Room for the next n <= kWriteBufferSize bytes of the file, which the
// caller fills in full.
char* next_bytes(OutputFile& out, std::size_t n);

// Gives the file its name when every byte was written and the run was not
// stopped; otherwise removes it, and the file of that name before stays.
// False when the file did not get its name.
bool close_output(OutputFile& out);

}  // namespace corvel
