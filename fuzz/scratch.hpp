#pragma once
// The folder the run targets write their listing into and run in: on tmpfs,
// made at the first input and removed with what is left in it when the
// fuzzer ends (libFuzzer ends through exit when its time is up), so that
// fuzzing leaves nothing behind in memory.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files.hpp"

namespace corvel::fuzz {

inline char scratch_path[] = "/dev/shm/corvel-fuzz-XXXXXX";

inline void remove_scratch() {
  ::unlink((std::string(scratch_path) + "/listing.lis").c_str());
  ::rmdir(scratch_path);
}

inline platform::Directory scratch_directory() {
  static platform::Directory dir = [] {
    platform::Directory opened{};
    if (::mkdtemp(scratch_path) == nullptr || !platform::open_directory(scratch_path, opened)) {
      std::abort();
    }
    std::atexit(remove_scratch);
    return opened;
  }();
  return dir;
}

// Writes the listing.lis the run reads, in `dir`.
inline void write_listing(int dir, const std::uint8_t* data, std::size_t size) {
  const int fd = ::openat(dir, "listing.lis", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote <= 0) std::abort();
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  ::close(fd);
}

}  // namespace corvel::fuzz
