#pragma once
// A file being written through one fixed buffer: opened (replacing any file
// of its name), filled, and closed, with any failure on the way remembered.

#include <cstddef>

#include "platform/files.hpp"

namespace corvel {

inline constexpr std::size_t kWriteBufferSize = std::size_t{1} << 16;

struct OutputFile {
  platform::File file;
  bool failed = false;
  std::size_t used = 0;
  char buffer[kWriteBufferSize];
};

bool open_output(OutputFile& out, platform::Directory dir, const char* name);

// Room for the next n <= kWriteBufferSize bytes of the file, which the
// caller fills in full.
char* next_bytes(OutputFile& out, std::size_t n);

// False when any write or the close failed: the file is then not whole.
bool close_output(OutputFile& out);

}  // namespace corvel
