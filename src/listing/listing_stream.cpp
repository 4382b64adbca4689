#include "listing/listing_stream.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>
#include <thread>

namespace corvel {

namespace {

// Reads the next block at the file's offset: a size of 0 at end of file or
// on a read error, which a listing reader treats alike.
void read_block(int fd, ReadBlock& block, ByteClasses* classes) {
  ssize_t got = 0;
  do {
    got = ::read(fd, block.bytes, kReadBufferSize);  // never into the slack
  } while (got < 0 && errno == EINTR);
  block.size = got > 0 ? static_cast<std::size_t>(got) : 0;
  block.has_nul = block.size > 0 && classify_bytes(block.bytes, block.size, classes);
  index_lines(classes, block.size, block.lines);
}

// --- Read-ahead. The run and its helper hand blocks back and forth through
// their states: the run sets kWanted, the helper reads the next part of the
// file into the block and sets kReady, the run takes it as current and, when
// it moves on, wants it filled again. Blocks are wanted and filled in ring
// order, so the helper reads the file in order. The run touches the file
// (offset, descriptor) only while no read is wanted. Each side spins a while
// before it sleeps: a block takes the run tens of microseconds, so the other
// side is usually back by then, and no wake-up costs a system call.

void cpu_relax() {
#if defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

constexpr int kSpins = 4000;  // tens of microseconds of pauses

void wait_until(std::atomic<int>& state, int want, std::atomic<bool>& asleep) {
  for (int i = 0; i < kSpins; ++i) {
    if (state.load(std::memory_order_acquire) == want) return;
    cpu_relax();
  }
  for (;;) {
    // Either the other side sees `asleep` and wakes this one, or this one
    // sees its store before sleeping.
    asleep.store(true);
    const int seen = state.load();
    if (seen != want) state.wait(seen);
    asleep.store(false);
    if (state.load() == want) return;
  }
}

void set_state(std::atomic<int>& state, int value, const std::atomic<bool>& other_asleep) {
  state.store(value);
  if (other_asleep.load()) state.notify_all();
}

int after(int block) {
  return (block + 1) % kReadBlocks;
}

[[noreturn]] void serve_read_ahead(ListingStream* s) {
  ReadAhead& a = s->ahead;
  for (int block = 0;; block = after(block)) {
    wait_until(a.state[block], ReadAhead::kWanted, a.helper_asleep);
    read_block(s->fd, s->blocks[block], s->read_classes);
    set_state(a.state[block], ReadAhead::kReady, a.reader_asleep);
  }
}

// A helper only pays where a second processor is free to run it; spinning
// for one on a single processor would only take turns with the run.
bool may_read_ahead() {
  cpu_set_t cpus;
  return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
}

void start_read_ahead(ListingStream& s, bool wanted) {
  if (wanted && !s.ahead.started && may_read_ahead()) {
    try {
      std::thread(serve_read_ahead, &s).detach();  // serves the stream for the process's life
      s.ahead.started = true;
    } catch (const std::system_error&) {
      // No thread: the run reads each block itself.
    }
  }
  s.ahead.in_use = wanted && s.ahead.started;
}

// No read is in flight and no block is waiting when this returns; the
// helper waits for the block after the last one wanted.
void settle_read_ahead(ListingStream& s) {
  if (!s.ahead.in_use) return;
  for (std::atomic<int>& state : s.ahead.state) {
    if (state.load() == ReadAhead::kWanted) {
      wait_until(state, ReadAhead::kReady, s.ahead.reader_asleep);
    }
  }
  for (std::atomic<int>& state : s.ahead.state)
    state.store(ReadAhead::kIdle);
  s.ahead.holding = false;
}

void want(ListingStream& s, int block) {
  set_state(s.ahead.state[block], ReadAhead::kWanted, s.ahead.helper_asleep);
  s.ahead.next_wanted = after(block);
}

// The next block of the file, read by the helper or, without one, here.
const ReadBlock& next_block(ListingStream& s) {
  ReadAhead& a = s.ahead;
  if (!a.in_use) {
    read_block(s.fd, s.blocks[s.current], s.read_classes);
    return s.blocks[s.current];
  }
  if (a.holding) {
    // The block left is no longer viewed: the helper fills it again after
    // the ones ahead of it.
    want(s, s.current);
    s.current = after(s.current);
  } else {
    // Nothing is wanted yet since the listing was opened or rewound.
    s.current = a.next_wanted;
    for (int i = 0; i < kReadBlocks; ++i)
      want(s, a.next_wanted);
  }
  wait_until(a.state[s.current], ReadAhead::kReady, a.reader_asleep);
  a.state[s.current].store(ReadAhead::kIdle);
  a.holding = true;
  return s.blocks[s.current];
}

}  // namespace

bool open_listing(ListingStream& stream, int directory_fd, const char* name, bool read_ahead) {
  close_listing(stream);
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // refused below anyway, and has no effect on regular files.
  int fd = ::openat(directory_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  stream.fd = fd;
  stream.pos = stream.end = 0;
  stream.at_eof = false;
  stream.at_start = true;
  // Handing blocks over costs more than it saves on a listing of a few.
  constexpr off_t kReadAheadFrom = 4 * static_cast<off_t>(kReadBufferSize);
  start_read_ahead(stream, read_ahead && info.st_size >= kReadAheadFrom);
  return true;
}

void close_listing(ListingStream& stream) {
  settle_read_ahead(stream);
  if (stream.fd >= 0) ::close(stream.fd);
  stream.fd = -1;
  stream.pos = stream.end = 0;
  stream.at_eof = false;
}

bool refill(ListingStream& stream) {
  if (stream.pos < stream.end) return true;
  if (stream.at_eof || stream.fd < 0) return false;
  stream.at_start = false;
  const ReadBlock& block = next_block(stream);
  if (block.size == 0) {
    stream.pos = stream.end = 0;
    stream.at_eof = true;
    return false;
  }
  stream.buffer = block.bytes;
  stream.lines = &block.lines;
  stream.next_line = 0;
  stream.known = {};
  stream.pos = 0;
  stream.end = block.size;
  stream.block_has_nul = block.has_nul;
  ++stream.fills;
  return true;
}

void rewind_listing(ListingStream& stream) {
  settle_read_ahead(stream);
  if (stream.fd >= 0) ::lseek(stream.fd, 0, SEEK_SET);
  stream.pos = stream.end = 0;
  stream.at_eof = false;
  stream.at_start = true;
}

}  // namespace corvel
