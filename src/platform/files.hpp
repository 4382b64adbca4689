#pragma once
// The operating system as corvel uses it: one listing opened as a regular
// file, read as raw bytes at any offset; time history files created,
// written and closed; the directory a run works in; a console that passes
// bytes unchanged. Every OS call of the
// product sits behind these functions: files_posix.cpp implements them for
// Linux and other POSIX systems.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace corvel::platform {

// An open file: the OS's own handle, or none.
struct File {
  static constexpr std::intptr_t kNone = -1;
  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  std::intptr_t handle = kNone;
};

inline bool is_open(File f) {
  return f.handle != File::kNone;
}

// Where a run finds its listing and creates its files. POSIX names it by an
// open descriptor (which outlives a rename or removal of its path), other
// systems by its path; `path` is not owned.
struct Directory {
  std::intptr_t handle;
  const char* path;
};

// The process's current directory.
Directory current_directory();

// The directory at `path`, for a run in it (tests, fuzzers); false when it
// cannot be opened. Close it with close_directory.
bool open_directory(const char* path, Directory& out);
void close_directory(Directory& dir);

// Why a listing did not open, the same on every system for the cases a
// user can mend; anything else is the system's own message.
enum class OpenFailure : std::uint8_t {
  kNone,
  kNoSuchFile,  // the file, or a folder on its path, does not exist
  kFolder,
  kNotRegularFile,  // a device, a pipe
  kDenied,
  kArchive,  // a compressed archive this build does not read; its format is the message
  kOther,
};
struct OpenError {
  OpenFailure why = OpenFailure::kNone;
  char message[200] = {};  // kOther: the system's text, without a final period
};

// Opens `name` in `dir` for reading as raw bytes, only when it is a regular
// file: a directory, pipe or device is refused, since a run must be able to
// rewind and a pipe or device could block or never end. The open itself
// never waits (on a FIFO, say). `size` is the file's size in bytes. On
// failure `error` says why.
bool open_listing_file(Directory dir, const char* name, File& out, std::uint64_t& size,
                       OpenError& error);

// What a read_at brought: `bytes` read; `failed` when the read stopped at an
// error rather than at the end of the file.
struct ReadResult {
  std::size_t bytes;
  bool failed;
};

// Reads the `capacity` bytes from byte `offset` of the file into `into`,
// or as many as there are before its end or an error. The file's own
// position is neither used nor moved, so that going back to the start costs
// no call. An interrupted read is retried.
ReadResult read_at(File f, std::uint64_t offset, char* into, std::size_t capacity);

// `name` in `dir` is the open file `f` itself, by whatever name or link:
// writing to it would destroy it. False when `name` names nothing.
bool is_same_file(File f, Directory dir, const char* name);

// --- Threads.

// The processors this process may run on, at least 1.
unsigned processors_available();

// The processor the calling thread runs on now, or -1 where the system
// does not say.
int current_processor();

// The calling thread runs only on a processor that nothing else wants: a
// helper that does work the run would otherwise do itself then never takes
// a processor from a working thread. Where the system has no such class of
// thread, nothing changes. If it runs on `run_processor` (the run's, or -1),
// it moves to another processor it may run on, and may run on the same ones
// as before: a new thread starts on its creator's processor, and there an
// idle-priority thread waits behind the run until the system balances its
// load, which on a virtual machine can take tens of milliseconds.
void run_when_idle(int run_processor);

// A thread can wait tens of microseconds and wake on time: POSIX systems'
// timers let it; Windows rounds a wait to its timer's tick (about 16 ms).
bool short_waits();

// The threads of the whole system that run or are ready to run just now,
// the caller among them; -1 where the system does not say (Linux says, in
// /proc/loadavg, for the price of a small file's read).
int runnable_threads();

// Lets such a helper, told to end, run as soon as the calling thread waits
// for it: on a machine whose processors are all busy an idle-priority
// thread may otherwise wait milliseconds (seen: 10 ms a run) for one to be
// free. Linux moves it to the caller's processor, Windows gives it the
// normal priority back.
void hurry_to_end(std::thread& helper);

// Why an output file could not be made or written whole, the same on every
// system for the cases a user can mend; anything else is the system's own
// message.
enum class WriteFailure : std::uint8_t {
  kNone,
  kFolder,    // a folder has the file's name
  kNoSpace,   // the device is full
  kQuota,     // the user's disk quota is used up
  kDenied,    // no permission to write there
  kReadOnly,  // the file system is mounted read-only
  kOther,
};
struct WriteError {
  WriteFailure why = WriteFailure::kNone;
  char message[200] = {};  // kOther: the system's text, without a final period
};

// The longest path of an output file this layer makes, its terminator
// included, with room for the temporary name's suffix.
inline constexpr std::size_t kOutputPathBytes = 4096 + 64;

// A file written under a temporary name and given its own name only when
// whole, so that a file of that name is always either the one before or the
// new one, whole: a failed or stopped write leaves the one before.
struct Replacement {
  Directory dir{};
  File file;
  // The name is no regular file (a FIFO, a device): it is written as it
  // is, without a temporary name.
  bool in_place = false;
  char target[kOutputPathBytes] = {};     // the file the name ends at, through its links
  char temporary[kOutputPathBytes] = {};  // where the bytes go meanwhile
  bool close_faults = false;              // a test's close fault names it (set_close_fault)
};

// Begins the file `name` in `dir`: a new file under a temporary name in the
// folder of the file the name ends at (a symbolic link keeps pointing where
// it points, and that file is the one replaced), a name no history file
// has; with the mode of the file it will replace. A name that is a folder
// fails (kFolder); a name that is no regular file is opened in place. Bytes
// are written as given, with no line-end translation.
bool begin_replacement(Directory dir, const char* name, Replacement& out, WriteError& error);

// Closes the file and gives it its name, replacing any file of that name at
// once. False, with the temporary file removed, when the close or the
// rename failed; the file before stays then.
bool finish_replacement(Replacement& r, WriteError& error);

// Closes the file and removes it; a file written in place stays as far as
// it was written.
void abandon_replacement(Replacement& r);

// --- Seams for tests (test_hooks.cpp), never set in a real run: each
// lets a test make the system fail, or stop a run, where it chooses.

// Reads of a listing (read_at) of any byte at or past `from` fail, as a
// failing disk or a dropped network share would; with `once`, only the
// first such read, as a share that drops for a moment and comes back.
// File::kNever: none fail.
void set_read_fault(std::uint64_t from, bool once);
// Where reads fail from now, or File::kNever: a listing read in place
// (mapped) is read, not mapped, from there, so that the fault is met.
std::uint64_t read_fault_from();

// Closing the output file whose name is `name` reports an error, as a
// network file system or a full quota may when the bytes reach the disk;
// null: none does.
void set_close_fault(const char* name);

// Called on the thread that writes, after each step of an output file
// (begun, each write, named), so that a test can stop a run between any
// two of them.
enum class OutputStep : std::uint8_t { kBegun, kWrote, kNamed };
using OutputStepHook = void (*)(OutputStep step);
void set_output_step_hook(OutputStepHook hook);

// On POSIX systems, called in place of the system's read of a listing at
// an offset (pread), as it is:
// it returns the bytes read, 0 at the end, or -1 with errno set, so that a
// test fails a read as a disk does (EIO).
using SystemReadHook = long (*)(std::intptr_t handle, char* into, std::size_t n,
                                std::uint64_t offset);
void set_system_read_hook(SystemReadHook hook);

// Writes all `n` bytes; false, with why in `error`, when any of them could
// not be written (the device is full, say). An interrupted write is retried.
bool write_all(File f, const char* bytes, std::size_t n, WriteError& error);

// Closes the file (no-op when none is open); false when the close reports
// an error, which for an output file means it may not be whole.
bool close_file(File& f);

// --- The console. A redirected stream is bytes on every system, and so is
// a terminal on POSIX. A console window on Windows is Unicode: answers typed
// into one are read as Unicode and handed on as UTF-8, and text written to
// one is shown as Unicode.

// Makes a console stream pass bytes unchanged, so that the console shows,
// and a redirection stores, the same bytes on every system.
void use_binary_mode(std::FILE* stream);

// Standard input that begins with a UTF-16 little-endian byte order mark
// is UTF-16, as Windows PowerShell 5 saves a text file (Windows only).
bool utf16_answers();

// The stream is a console window (never on POSIX).
bool is_console_window(std::FILE* stream);

// What the console window `in` holds next (as a rule the rest of a line the
// user typed), as UTF-8: at most `capacity` bytes (at least 8) into `into`.
// Returns the bytes read, 0 at the end of input. Only for a console window.
std::size_t read_console_window(std::FILE* in, char* into, std::size_t capacity);

// One console message written whole: on Windows, where a stop's handler
// runs on a thread of its own (stops.hpp), nothing else is written to the
// console while one lives. On POSIX the handler interrupts the run's own
// thread, and this takes no lock.
class ConsoleMessage {
 public:
  explicit ConsoleMessage(std::FILE* out);
  ~ConsoleMessage();
  ConsoleMessage(const ConsoleMessage&) = delete;
  ConsoleMessage& operator=(const ConsoleMessage&) = delete;
};

// Writes the bytes to `out`: to a console window as text, read as UTF-8
// where they are valid UTF-8, else in the window's code page (as a byte
// write would show them); to any other stream as they are.
void write_console(std::FILE* out, const char* bytes, std::size_t n);

// The processes that share this process's console window, this one
// included; 0 without one. A window this process alone holds was made for
// it (a double-click in Explorer) and closes with it.
unsigned console_window_processes();

}  // namespace corvel::platform
