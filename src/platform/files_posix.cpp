// The platform layer on POSIX systems (files.hpp).

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/files.hpp"
#include "platform/test_hooks.hpp"

namespace corvel::platform {

namespace {

int fd_of(File f) {
  return static_cast<int>(f.handle);
}
int fd_of(Directory d) {
  return static_cast<int>(d.handle);
}

// The system's text into an error's own field, cut to fit, without the
// final period the messages of some systems carry.
template <std::size_t N>
void copy_message(const std::string& text, char (&message)[N]) {
  std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  while (n > 0 &&
         (text[n - 1] == '.' || text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r'))
    --n;
  text.copy(message, n);
  message[n] = '\0';
}

// The reason a user can act on, for an errno of open or fstat.
void explain(int error, OpenError& out) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      out.why = OpenFailure::kNoSuchFile;
      return;
    case EACCES:
    case EPERM:
      out.why = OpenFailure::kDenied;
      return;
    default:
      out.why = OpenFailure::kOther;
      copy_message(std::generic_category().message(error), out.message);
  }
}

// The reason a user can act on, for an errno of a file being written.
void explain_write(int error, WriteError& out) {
  switch (error) {
    case EISDIR:
      out.why = WriteFailure::kFolder;
      return;
    case ENOSPC:
      out.why = WriteFailure::kNoSpace;
      return;
#if defined(EDQUOT)
    case EDQUOT:
      out.why = WriteFailure::kQuota;
      return;
#endif
    case EACCES:
    case EPERM:
      out.why = WriteFailure::kDenied;
      return;
    case EROFS:
      out.why = WriteFailure::kReadOnly;
      return;
    default:
      out.why = WriteFailure::kOther;
      copy_message(std::generic_category().message(error), out.message);
  }
}

// The length of the folder part of `path`, its last slash included.
std::size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// Follows `r.target` through its symbolic links, within `hops` of them, to
// the file they end at. `info` is that file's, when there is one.
bool follow_links(Replacement& r, struct stat& info, bool& exists, WriteError& error) {
  constexpr int kMostLinks = 40;  // as the system's own lookups allow
  for (int hops = 0;; ++hops) {
    exists = ::fstatat(fd_of(r.dir), r.target, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists || !S_ISLNK(info.st_mode)) return true;
    char link[kOutputPathBytes];
    const ssize_t n = ::readlinkat(fd_of(r.dir), r.target, link, sizeof link - 1);
    if (hops == kMostLinks || n < 0) {
      explain_write(n < 0 ? errno : ELOOP, error);
      return false;
    }
    // A relative link is read from the folder the link is in.
    const std::size_t keep = link[0] == '/' ? 0 : folder_length(r.target);
    if (keep + static_cast<std::size_t>(n) + 64 >= kOutputPathBytes) {
      explain_write(ENAMETOOLONG, error);
      return false;
    }
    std::memcpy(r.target + keep, link, static_cast<std::size_t>(n));
    r.target[keep + static_cast<std::size_t>(n)] = '\0';
  }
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

bool open_listing_file(Directory dir, const char* name, File& out, std::uint64_t& size,
                       OpenError& error) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // refused below anyway, and has no effect on a regular file.
  const int fd = ::openat(fd_of(dir), name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    explain(errno, error);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int fstat_error = errno;
    if (info.st_mode == 0) {
      explain(fstat_error, error);
    } else {
      error.why = S_ISDIR(info.st_mode) ? OpenFailure::kFolder : OpenFailure::kNotRegularFile;
    }
    ::close(fd);
    return false;
  }
  out.handle = fd;
  size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

ReadResult read_at(File f, std::uint64_t offset, char* into, std::size_t capacity) {
  ReadResult r{0, false};
  while (r.bytes < capacity) {
    const long got = system_read(f.handle, into + r.bytes, capacity - r.bytes, offset + r.bytes);
    if (got > 0) {
      r.bytes += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      r.failed = true;
      break;
    }
  }
  const FaultedRead faulted = apply_read_fault(offset, r.bytes);
  r.bytes = faulted.bytes;
  r.failed = r.failed || faulted.failed;
  return r;
}

bool is_same_file(File f, Directory dir, const char* name) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd_of(f), &open_file) == 0 && ::fstatat(fd_of(dir), name, &named, 0) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool begin_replacement(Directory dir, const char* name, Replacement& out, WriteError& error) {
  out.dir = dir;
  out.file = File{};
  out.in_place = false;
  const std::size_t length = std::strlen(name);
  if (length + 64 >= kOutputPathBytes) {
    explain_write(ENAMETOOLONG, error);
    return false;
  }
  std::memcpy(out.target, name, length + 1);
  struct stat info {};
  bool exists = false;
  if (!follow_links(out, info, exists, error)) return false;
  out.close_faults = close_fault_names(name);
  if (exists && S_ISDIR(info.st_mode)) {
    error.why = WriteFailure::kFolder;
    return false;
  }
  if (exists && !S_ISREG(info.st_mode)) {
    const int fd = ::openat(fd_of(dir), out.target, O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      explain_write(errno, error);
      return false;
    }
    out.file.handle = fd;
    out.in_place = true;
    output_step_done(OutputStep::kBegun);
    return true;
  }
  // A file this user may not write stays as it is, as a write in place
  // would leave it.
  if (exists && ::faccessat(fd_of(dir), out.target, W_OK, AT_EACCESS) != 0) {
    explain_write(errno, error);
    return false;
  }
  const std::string suffix = ".corvel-" + std::to_string(::getpid()) + ".tmp";
  const std::size_t at = std::strlen(out.target);
  std::memcpy(out.temporary, out.target, at);
  std::memcpy(out.temporary + at, suffix.c_str(), suffix.size() + 1);
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::openat(fd_of(dir), out.temporary, kNew, 0666);
  if (fd < 0 && errno == EEXIST) {
    // One left by a process that had this number before is no one's now.
    ::unlinkat(fd_of(dir), out.temporary, 0);
    fd = ::openat(fd_of(dir), out.temporary, kNew, 0666);
  }
  if (fd < 0) {
    explain_write(errno, error);
    return false;
  }
  if (exists) ::fchmod(fd, info.st_mode & 07777);
  out.file.handle = fd;
  output_step_done(OutputStep::kBegun);
  return true;
}

bool finish_replacement(Replacement& r, WriteError& error) {
  const int closed = ::close(fd_of(r.file));
  const int close_error = closed != 0 ? errno : r.close_faults ? EIO : 0;
  r.file.handle = File::kNone;
  if (close_error != 0) {
    explain_write(close_error, error);
    if (!r.in_place) ::unlinkat(fd_of(r.dir), r.temporary, 0);
    return false;
  }
  if (!r.in_place && ::renameat(fd_of(r.dir), r.temporary, fd_of(r.dir), r.target) != 0) {
    explain_write(errno, error);
    ::unlinkat(fd_of(r.dir), r.temporary, 0);
    return false;
  }
  output_step_done(OutputStep::kNamed);
  return true;
}

void abandon_replacement(Replacement& r) {
  if (!is_open(r.file)) return;
  ::close(fd_of(r.file));
  r.file.handle = File::kNone;
  if (!r.in_place) ::unlinkat(fd_of(r.dir), r.temporary, 0);
}

bool write_all(File f, const char* bytes, std::size_t n, WriteError& error) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t wrote = ::write(fd_of(f), bytes + done, n - done);
    if (wrote > 0) {
      done += static_cast<std::size_t>(wrote);
    } else if (wrote == 0 || errno != EINTR) {
      explain_write(wrote == 0 ? ENOSPC : errno, error);
      return false;
    }
  }
  output_step_done(OutputStep::kWrote);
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

int current_processor() {
#if defined(__linux__)
  return ::sched_getcpu();
#else
  return -1;
#endif
}

void run_when_idle(int run_processor) {
#if defined(__linux__)
  cpu_set_t allowed;
  const auto cpu = static_cast<std::size_t>(run_processor);
  if (run_processor >= 0 && run_processor < CPU_SETSIZE &&
      ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_ISSET(cpu, &allowed) &&
      CPU_COUNT(&allowed) > 1 && ::sched_getcpu() == run_processor) {
    // Leaving the run's processor out moves the thread now; putting it back
    // lets the system move it again later, as it would any thread.
    cpu_set_t others = allowed;
    CPU_CLR(cpu, &others);
    if (::sched_setaffinity(0, sizeof others, &others) == 0) {
      ::sched_setaffinity(0, sizeof allowed, &allowed);
    }
  }
#else
  static_cast<void>(run_processor);
#endif
#if defined(SCHED_IDLE)
  const sched_param lowest{};
  ::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &lowest);
#endif
}

int runnable_threads() {
#if defined(__linux__)
  // "0.52 0.58 0.59 3/1024 4242": the fourth field's first number.
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  const std::string_view line(text, static_cast<std::size_t>(n));
  std::size_t at = 0;
  for (int field = 0; field < 3 && at != std::string_view::npos; ++field) {
    at = line.find(' ', at);
    if (at != std::string_view::npos) ++at;
  }
  if (at == std::string_view::npos) return -1;
  int runnable = 0;
  const auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), runnable);
  return error == std::errc() && end < line.data() + line.size() && *end == '/' ? runnable : -1;
#else
  return -1;
#endif
}

bool short_waits() {
  return true;
}

void hurry_to_end(std::thread& helper) {
#if defined(__linux__)
  const int cpu = ::sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !helper.joinable()) return;
  cpu_set_t here;
  CPU_ZERO(&here);
  CPU_SET(static_cast<std::size_t>(cpu), &here);
  ::pthread_setaffinity_np(helper.native_handle(), sizeof here, &here);
#else
  static_cast<void>(helper);
#endif
}

void use_binary_mode(std::FILE*) {
  // POSIX streams never translate line ends.
}

bool utf16_answers() {
  // such a file is no text a POSIX tool reads
  return false;
}

bool is_console_window(std::FILE*) {
  return false;  // a terminal passes the bytes typed, which are the name
}

std::size_t read_console_window(std::FILE*, char*, std::size_t) {
  return 0;
}

ConsoleMessage::ConsoleMessage(std::FILE*) {}
ConsoleMessage::~ConsoleMessage() = default;

void write_console(std::FILE* out, const char* bytes, std::size_t n) {
  std::fwrite(bytes, 1, n, out);
}

unsigned console_window_processes() {
  return 0;
}

}  // namespace corvel::platform
