// The platform layer on Windows (files.hpp): Win32 file handles, which read
// and write raw bytes (no line-end translation, no end of file at ^Z) with
// 64-bit offsets, opened through the wide-character API by the \\?\ form of
// their full path, so that neither a code page nor the 260-character limit
// keeps a file from being found. A Directory is named by its path.

#include <fcntl.h>
#include <io.h>
#include <pthread.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <thread>

#include "platform/files.hpp"
#include "platform/test_hooks.hpp"

namespace corvel::platform {

namespace {

HANDLE handle_of(File f) {
  return reinterpret_cast<HANDLE>(f.handle);
}

// The longest path Windows takes, in UTF-16 units, with its terminator.
constexpr std::size_t kWidePath = 32768;
using WidePath = wchar_t[kWidePath];

// `text` read in code page `code_page`; false when its bytes are not valid
// there (UTF-8, say) or it does not fit.
bool widen(const char* text, UINT code_page, WidePath& out) {
  return ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text, -1, out,
                               static_cast<int>(kWidePath)) > 0;
}

bool starts_with(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

bool is_absolute(const wchar_t* name) {
  const bool drive = name[0] != L'\0' && name[1] == L':';
  return name[0] == L'\\' || name[0] == L'/' || drive;
}

// `name` in `dir` as the \\?\ form of its full path: joined to the
// directory's path unless the directory is the current one or the name is
// absolute, then made whole (GetFullPathNameW turns "/" into "\" and
// resolves "." and "..", which the \\?\ form no longer does). A device
// ("\\.\CON") stays as it is. False when it does not fit.
bool full_path(Directory dir, const wchar_t* name, WidePath& out) {
  WidePath joined;
  if (dir.path != nullptr && dir.path[0] != '\0' && !is_absolute(name)) {
    if (!widen(dir.path, CP_ACP, joined)) return false;
    const std::size_t at = std::wcslen(joined);
    if (at + 1 + std::wcslen(name) + 1 > kWidePath) return false;
    joined[at] = L'\\';
    std::wcscpy(joined + at + 1, name);
  } else {
    std::wcscpy(joined, name);
  }
  WidePath full;
  const DWORD n = ::GetFullPathNameW(joined, static_cast<DWORD>(kWidePath), full, nullptr);
  if (n == 0 || n >= kWidePath) return false;
  const wchar_t* prefix = L"\\\\?\\";
  const wchar_t* rest = full;
  if (starts_with(full, L"\\\\?\\") || starts_with(full, L"\\\\.\\")) {
    prefix = L"";
  } else if (starts_with(full, L"\\\\")) {
    prefix = L"\\\\?\\UNC\\";  // \\server\share
    rest = full + 2;
  }
  if (std::wcslen(prefix) + std::wcslen(rest) + 1 > kWidePath) return false;
  std::wcscpy(out, prefix);
  std::wcscat(out, rest);
  return true;
}

// The system's text for an error code, without the final period.
void system_words(DWORD code, char* message, std::size_t size) {
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), message,
                             static_cast<DWORD>(size), nullptr);
  while (n > 0 && (message[n - 1] == '.' || message[n - 1] == ' ' || message[n - 1] == '\n' ||
                   message[n - 1] == '\r'))
    --n;
  message[n] = '\0';
  if (n == 0) std::strcpy(message, "system error");
}

// Why a wide-character open of `path` failed, from the system's error code.
void explain(DWORD code, const wchar_t* path, OpenError& out) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      out.why = OpenFailure::kNoSuchFile;
      return;
    case ERROR_ACCESS_DENIED: {
      // A folder is refused as access denied.
      const DWORD attributes = ::GetFileAttributesW(path);
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      out.why = folder ? OpenFailure::kFolder : OpenFailure::kDenied;
      return;
    }
    default:
      break;
  }
  out.why = OpenFailure::kOther;
  system_words(code, out.message, sizeof out.message);
}

bool open_wide_listing(Directory dir, const wchar_t* name, File& out, std::uint64_t& size,
                       OpenError& error) {
  WidePath path;
  if (!full_path(dir, name, path)) {
    error.why = OpenFailure::kNoSuchFile;  // no file has a longer path
    return false;
  }
  const HANDLE h =
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    explain(::GetLastError(), path, error);
    // A device's name (CON, COM1) names no regular file, whatever the
    // system says when it will not open it.
    if (starts_with(path, L"\\\\.\\")) error.why = OpenFailure::kNotRegularFile;
    return false;
  }
  // A disk file only: NUL, CON, COM1 and pipes open too.
  LARGE_INTEGER bytes{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &bytes)) {
    error.why = OpenFailure::kNotRegularFile;
    ::CloseHandle(h);
    return false;
  }
  out.handle = reinterpret_cast<std::intptr_t>(h);
  size = static_cast<std::uint64_t>(bytes.QuadPart);
  return true;
}

// The identity of an open file: its volume and its number there.
bool identify(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(h, &info) != 0;
}

HANDLE console_handle(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

}  // namespace

Directory current_directory() {
  return {File::kNone, ""};
}

bool open_directory(const char* path, Directory& out) {
  WidePath wide;
  if (!widen(path, CP_ACP, wide)) return false;
  const DWORD attributes = ::GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  out = {File::kNone, path};
  return true;
}

void close_directory(Directory& dir) {
  dir.path = "";
}

// The bytes typed name the listing in the first of these readings that
// names a regular file: in the ANSI code page (as the ANSI API read them,
// so every name that opened so opens the same file), as UTF-8 (a file of
// answers saved by a current editor), and in the console's input code page
// (the OEM code page when standard input is no console window), in which a
// console window hands over what is typed. When none opens, the reason
// given is the most telling: a file that exists but cannot be read says
// more than a reading that names no file.
bool open_listing_file(Directory dir, const char* name, File& out, std::uint64_t& size,
                       OpenError& error) {
  const UINT readings[] = {CP_ACP, CP_UTF8,
                           is_console_window(stdin) ? ::GetConsoleCP() : ::GetOEMCP()};
  WidePath wide;
  error.why = OpenFailure::kNoSuchFile;
  for (const UINT code_page : readings) {
    if (!widen(name, code_page, wide)) continue;
    OpenError this_reading;
    if (open_wide_listing(dir, wide, out, size, this_reading)) return true;
    if (error.why == OpenFailure::kNoSuchFile) error = this_reading;
  }
  return false;
}

ReadResult read_at(File f, std::uint64_t offset, char* into, std::size_t capacity) {
  ReadResult r{0, false};
  while (r.bytes < capacity) {
    // A synchronous handle reads at the offset the OVERLAPPED record names.
    OVERLAPPED at{};
    const std::uint64_t from = offset + r.bytes;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const std::size_t left = capacity - r.bytes;
    const auto wanted = static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000);
    DWORD got = 0;
    if (!::ReadFile(handle_of(f), into + r.bytes, wanted, &got, &at)) {
      r.failed = ::GetLastError() != ERROR_HANDLE_EOF;
      break;
    }
    if (got == 0) break;
    r.bytes += got;
  }
  const FaultedRead faulted = apply_read_fault(offset, r.bytes);
  r.bytes = faulted.bytes;
  r.failed = r.failed || faulted.failed;
  return r;
}

bool is_same_file(File f, Directory dir, const char* name) {
  WidePath wide;
  WidePath path;
  if (!widen(name, CP_ACP, wide) || !full_path(dir, wide, path)) return false;
  // No access asked: only the file's identity is read, whoever holds it.
  const HANDLE h = ::CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION named{};
  BY_HANDLE_FILE_INFORMATION open_file{};
  const bool same = identify(h, named) && identify(handle_of(f), open_file) &&
                    named.dwVolumeSerialNumber == open_file.dwVolumeSerialNumber &&
                    named.nFileIndexHigh == open_file.nFileIndexHigh &&
                    named.nFileIndexLow == open_file.nFileIndexLow;
  ::CloseHandle(h);
  return same;
}

namespace {

// The reason a user can act on, for the error code of a file being
// written at `path`.
void explain_write(DWORD code, const wchar_t* path, WriteError& out) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      out.why = WriteFailure::kNoSpace;
      return;
    case ERROR_NOT_ENOUGH_QUOTA:
      out.why = WriteFailure::kQuota;
      return;
    case ERROR_WRITE_PROTECT:
      out.why = WriteFailure::kReadOnly;
      return;
    case ERROR_ACCESS_DENIED: {
      const DWORD attributes = ::GetFileAttributesW(path);
      const bool folder =
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      out.why = folder ? WriteFailure::kFolder : WriteFailure::kDenied;
      return;
    }
    default:
      break;
  }
  out.why = WriteFailure::kOther;
  system_words(code, out.message, sizeof out.message);
}

// The wide paths of a replacement, kept in its byte fields as UTF-16.
wchar_t* wide_field(char (&field)[kOutputPathBytes]) {
  return reinterpret_cast<wchar_t*>(field);
}

}  // namespace

bool begin_replacement(Directory dir, const char* name, Replacement& out, WriteError& error) {
  out.dir = dir;
  out.file = File{};
  out.in_place = false;
  WidePath wide;
  WidePath path;
  if (!widen(name, CP_ACP, wide) || !full_path(dir, wide, path)) {
    explain_write(ERROR_FILENAME_EXCED_RANGE, wide, error);
    return false;
  }
  static_assert(kOutputPathBytes % sizeof(wchar_t) == 0);
  constexpr std::size_t kUnits = kOutputPathBytes / sizeof(wchar_t);
  const wchar_t* suffix_format = L".corvel-";
  wchar_t suffix[48];
  std::swprintf(suffix, 48, L"%ls%lu.tmp", suffix_format, ::GetCurrentProcessId());
  if (std::wcslen(path) + std::wcslen(suffix) + 1 > kUnits) {
    explain_write(ERROR_FILENAME_EXCED_RANGE, path, error);
    return false;
  }
  std::wcscpy(wide_field(out.target), path);
  out.close_faults = close_fault_names(name);
  const DWORD attributes = ::GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error.why = WriteFailure::kFolder;
    return false;
  }
  // A device (NUL, CON) is written as it is.
  const bool device = starts_with(path, L"\\\\.\\");
  if (!device && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error.why = WriteFailure::kDenied;
    return false;
  }
  wchar_t* temporary = wide_field(out.temporary);
  std::wcscpy(temporary, path);
  if (!device) std::wcscat(temporary, suffix);
  const HANDLE h = ::CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    explain_write(::GetLastError(), temporary, error);
    return false;
  }
  out.file.handle = reinterpret_cast<std::intptr_t>(h);
  out.in_place = device;
  output_step_done(OutputStep::kBegun);
  return true;
}

bool finish_replacement(Replacement& r, WriteError& error) {
  const bool closed = ::CloseHandle(handle_of(r.file)) != 0;
  const DWORD close_error = !closed ? ::GetLastError() : r.close_faults ? ERROR_GEN_FAILURE : 0;
  r.file.handle = File::kNone;
  wchar_t* temporary = wide_field(r.temporary);
  if (close_error != 0) {
    explain_write(close_error, temporary, error);
    if (!r.in_place) ::DeleteFileW(temporary);
    return false;
  }
  if (!r.in_place && !::MoveFileExW(temporary, wide_field(r.target), MOVEFILE_REPLACE_EXISTING)) {
    explain_write(::GetLastError(), wide_field(r.target), error);
    ::DeleteFileW(temporary);
    return false;
  }
  output_step_done(OutputStep::kNamed);
  return true;
}

void abandon_replacement(Replacement& r) {
  if (!is_open(r.file)) return;
  ::CloseHandle(handle_of(r.file));
  r.file.handle = File::kNone;
  if (!r.in_place) ::DeleteFileW(wide_field(r.temporary));
}

bool write_all(File f, const char* bytes, std::size_t n, WriteError& error) {
  while (n > 0) {
    DWORD wrote = 0;
    const auto chunk = static_cast<DWORD>(n < 0x40000000 ? n : 0x40000000);
    if (!::WriteFile(handle_of(f), bytes, chunk, &wrote, nullptr) || wrote == 0) {
      explain_write(wrote == 0 && ::GetLastError() == 0 ? ERROR_DISK_FULL : ::GetLastError(), L"",
                    error);
      return false;
    }
    bytes += wrote;
    n -= wrote;
  }
  output_step_done(OutputStep::kWrote);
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

int current_processor() {
  return -1;  // not asked: Windows readies a thread on an idle processor where there is one
}

void run_when_idle(int) {
  ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

int runnable_threads() {
  return -1;
}

bool short_waits() {
  return false;
}

void hurry_to_end(std::thread& helper) {
  if (!helper.joinable()) return;
#if defined(__MINGW32__) && !defined(_MSC_VER)
  // The MinGW build's threads are POSIX threads over Windows ones.
  const HANDLE handle = ::pthread_gethandle(helper.native_handle());
#else
  const HANDLE handle = helper.native_handle();
#endif
  if (handle != nullptr) ::SetThreadPriority(handle, THREAD_PRIORITY_NORMAL);
}

void use_binary_mode(std::FILE* stream) {
  ::_setmode(::_fileno(stream), _O_BINARY);
}

bool utf16_answers() {
  return true;
}

bool is_console_window(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(console_handle(stream), &mode) != 0;
}

std::size_t read_console_window(std::FILE* in, char* into, std::size_t capacity) {
  // Up to three UTF-8 bytes a UTF-16 unit, four a surrogate pair; a pair
  // is never split between two reads.
  wchar_t text[512];
  const std::size_t units = capacity / 3 < 511 ? capacity / 3 : 511;
  DWORD got = 0;
  if (units < 2 ||
      !::ReadConsoleW(console_handle(in), text, static_cast<DWORD>(units - 1), &got, nullptr)) {
    return 0;
  }
  if (got > 0 && text[got - 1] >= 0xD800 && text[got - 1] < 0xDC00) {
    DWORD more = 0;
    if (::ReadConsoleW(console_handle(in), text + got, 1, &more, nullptr)) got += more;
  }
  if (got == 0) return 0;
  // ^Z typed at the start of a line ends the input, as it does for a byte read.
  if (text[0] == 0x1A) return 0;
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(got), into,
                                      static_cast<int>(capacity), nullptr, nullptr);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

namespace {
// Held by each console message and by a stop's handler (stops_windows.cpp).
SRWLOCK console_lock = SRWLOCK_INIT;
}  // namespace

ConsoleMessage::ConsoleMessage(std::FILE*) {
  ::AcquireSRWLockExclusive(&console_lock);
}
ConsoleMessage::~ConsoleMessage() {
  ::ReleaseSRWLockExclusive(&console_lock);
}

void write_console(std::FILE* out, const char* bytes, std::size_t n) {
  if (n == 0) return;
  if (!is_console_window(out)) {
    std::fwrite(bytes, 1, n, out);
    return;
  }
  std::fflush(out);  // what was written before through the stream comes first
  const HANDLE console = console_handle(out);
  const int size = static_cast<int>(n);
  UINT code_page = CP_UTF8;
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0) == 0) {
    code_page = ::GetConsoleOutputCP();
  }
  // A message at once (the longest holds a name of 4095 bytes); anything
  // longer a piece at a time, each cut between two characters of UTF-8.
  constexpr int kPiece = 4200;
  wchar_t text[kPiece];
  int done = 0;
  while (done < size) {
    int piece = size - done < kPiece ? size - done : kPiece;
    if (code_page == CP_UTF8) {
      while (done + piece < size &&
             (static_cast<unsigned char>(bytes[done + piece]) & 0xC0) == 0x80)
        --piece;
    }
    const int units = ::MultiByteToWideChar(code_page, 0, bytes + done, piece, text, kPiece);
    DWORD wrote = 0;
    if (units > 0) ::WriteConsoleW(console, text, static_cast<DWORD>(units), &wrote, nullptr);
    done += piece;
  }
}

unsigned console_window_processes() {
  DWORD list[4];
  return static_cast<unsigned>(::GetConsoleProcessList(list, 4));
}

}  // namespace corvel::platform
