#include "reader/read_ahead.hpp"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/compiler.hpp"
#include "platform/files.hpp"

namespace corvel {

namespace {

// Each side spins a while before it sleeps: a block takes the run about a
// hundred microseconds, so the other side is usually back by then, and no
// wake-up costs a system call. The spin is timed, not counted: a pause
// lasts from a few cycles to over a hundred, by processor.
constexpr auto kSpinFor = std::chrono::microseconds(300);
constexpr int kPausesPerLook = 32;

bool spin_until(const std::atomic<int>& spare, int want) {
  const auto until = std::chrono::steady_clock::now() + kSpinFor;
  do {
    for (int i = 0; i < kPausesPerLook; ++i) {
      if (spare.load(std::memory_order_acquire) == want) return true;
      cpu_relax();
    }
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

void wait_until(std::atomic<int>& spare, int want, std::atomic<bool>& asleep) {
  if (spin_until(spare, want)) return;
  for (;;) {
    // Either the other side sees `asleep` and wakes this one, or this one
    // sees its store before sleeping.
    asleep.store(true);
    const int seen = spare.load();
    if (seen != want) spare.wait(seen);
    asleep.store(false);
    if (spare.load() == want) return;
  }
}

void set_spare(std::atomic<int>& spare, int value, const std::atomic<bool>& other_asleep) {
  spare.store(value);
  if (other_asleep.load()) spare.notify_all();
}

[[noreturn]] void serve(ReadAhead* a) {
  for (;;) {
    wait_until(a->spare, ReadAhead::kWanted, a->helper_asleep);
    a->fill_spare(a->context);
    set_spare(a->spare, ReadAhead::kReady, a->reader_asleep);
  }
}

}  // namespace

bool start_read_ahead(ReadAhead& ahead, void (*fill_spare)(void*), void* context) {
  if (ahead.started) return true;
  if (platform::processors_available() < 2) return false;
  ahead.fill_spare = fill_spare;
  ahead.context = context;
  try {
    std::thread(serve, &ahead).detach();
    ahead.started = true;
  } catch (const std::system_error&) {
    // No thread: the run fills each block itself.
  }
  return ahead.started;
}

void want_spare(ReadAhead& ahead) {
  set_spare(ahead.spare, ReadAhead::kWanted, ahead.helper_asleep);
}

void take_spare(ReadAhead& ahead) {
  if (ahead.spare.load() == ReadAhead::kIdle) want_spare(ahead);
  wait_until(ahead.spare, ReadAhead::kReady, ahead.reader_asleep);
  ahead.spare.store(ReadAhead::kIdle);
}

void settle_read_ahead(ReadAhead& ahead) {
  if (!ahead.started) return;
  if (ahead.spare.load() == ReadAhead::kWanted) {
    wait_until(ahead.spare, ReadAhead::kReady, ahead.reader_asleep);
  }
  ahead.spare.store(ReadAhead::kIdle);
}

}  // namespace corvel
