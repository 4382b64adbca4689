// The platform layer on POSIX systems (files.hpp).

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

#include "platform/files.hpp"

namespace corvel::platform {

namespace {

int fd_of(File f) {
  return static_cast<int>(f.handle);
}
int fd_of(Directory d) {
  return static_cast<int>(d.handle);
}

}  // namespace

Directory current_directory() {
  return {AT_FDCWD, ""};
}

bool open_directory(const char* path, Directory& out) {
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  out = {fd, path};
  return true;
}

void close_directory(Directory& dir) {
  if (dir.handle >= 0) ::close(fd_of(dir));
  dir.handle = -1;
}

bool open_listing_file(Directory dir, const char* name, File& out, std::uint64_t& size) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // refused below anyway, and has no effect on a regular file.
  const int fd = ::openat(fd_of(dir), name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  out.handle = fd;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

std::size_t read_some(File f, char* into, std::size_t capacity) {
  ssize_t got = 0;
  do {
    got = ::read(fd_of(f), into, capacity);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void rewind_file(File f) {
  ::lseek(fd_of(f), 0, SEEK_SET);
}

bool create_output_file(Directory dir, const char* name, File& out) {
  const int fd = ::openat(fd_of(dir), name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  out.handle = fd;
  return true;
}

bool write_all(File f, const char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t wrote = ::write(fd_of(f), bytes + done, n - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool close_file(File& f) {
  if (!is_open(f)) return true;
  const bool closed = ::close(fd_of(f)) == 0;
  f.handle = File::kNone;
  return closed;
}

unsigned processors_available() {
#if defined(__linux__)
  cpu_set_t cpus;
  if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
    return static_cast<unsigned>(CPU_COUNT(&cpus));
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

void use_binary_mode(std::FILE*) {
  // POSIX streams never translate line ends.
}

}  // namespace corvel::platform
