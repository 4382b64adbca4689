// The platform layer on Windows (files.hpp): Win32 file handles, which read
// and write raw bytes (no line-end translation, no end of file at ^Z) with
// 64-bit offsets. A Directory is named by its path.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <thread>

#include "platform/files.hpp"

namespace corvel::platform {

namespace {

HANDLE handle_of(File f) {
  return reinterpret_cast<HANDLE>(f.handle);
}

// Room for a directory's path and a listing name of the longest accepted.
constexpr std::size_t kPathBytes = 8192;

bool is_absolute(const char* name) {
  const bool drive = name[0] != '\0' && name[1] == ':';
  return name[0] == '\\' || name[0] == '/' || drive;
}

// `name` in `dir`, as the bytes typed: joined to the directory's path
// unless the directory is the current one or the name is absolute. False
// when the whole path does not fit.
bool path_in(Directory dir, const char* name, char (&path)[kPathBytes]) {
  const std::size_t name_size = std::strlen(name);
  const std::size_t dir_size =
      dir.path == nullptr || dir.path[0] == '\0' || is_absolute(name) ? 0 : std::strlen(dir.path);
  if (dir_size + 1 + name_size + 1 > kPathBytes) return false;
  std::size_t at = 0;
  if (dir_size > 0) {
    std::memcpy(path, dir.path, dir_size);
    at = dir_size;
    path[at++] = '\\';
  }
  std::memcpy(path + at, name, name_size + 1);
  return true;
}

}  // namespace

Directory current_directory() {
  return {File::kNone, ""};
}

bool open_directory(const char* path, Directory& out) {
  const DWORD attributes = ::GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  out = {File::kNone, path};
  return true;
}

void close_directory(Directory& dir) {
  dir.path = "";
}

bool open_listing_file(Directory dir, const char* name, File& out, std::uint64_t& size) {
  char path[kPathBytes];
  if (!path_in(dir, name, path)) return false;
  const HANDLE h =
      ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A disk file only: NUL, CON, COM1 and pipes open too.
  LARGE_INTEGER bytes{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &bytes)) {
    ::CloseHandle(h);
    return false;
  }
  out.handle = reinterpret_cast<std::intptr_t>(h);
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

std::size_t read_at(File f, std::uint64_t offset, char* into, std::size_t capacity) {
  std::size_t done = 0;
  while (done < capacity) {
    // A synchronous handle reads at the offset the OVERLAPPED record names.
    OVERLAPPED at{};
    const std::uint64_t from = offset + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const std::size_t left = capacity - done;
    const auto wanted = static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000);
    DWORD got = 0;
    if (!::ReadFile(handle_of(f), into + done, wanted, &got, &at) || got == 0) break;
    done += got;
  }
  return done;
}

bool create_output_file(Directory dir, const char* name, File& out) {
  char path[kPathBytes];
  if (!path_in(dir, name, path)) return false;
  const HANDLE h = ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out.handle = reinterpret_cast<std::intptr_t>(h);
  return true;
}

bool write_all(File f, const char* bytes, std::size_t n) {
  while (n > 0) {
    DWORD wrote = 0;
    const auto chunk = static_cast<DWORD>(n < 0x40000000 ? n : 0x40000000);
    if (!::WriteFile(handle_of(f), bytes, chunk, &wrote, nullptr) || wrote == 0) return false;
    bytes += wrote;
    n -= wrote;
  }
  return true;
}

bool close_file(File& f) {
  if (!is_open(f)) return true;
  const bool closed = ::CloseHandle(handle_of(f)) != 0;
  f.handle = File::kNone;
  return closed;
}

unsigned processors_available() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

void run_when_idle() {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

void use_binary_mode(std::FILE* stream) {
  ::_setmode(::_fileno(stream), _O_BINARY);
}

}  // namespace corvel::platform
