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

void wait_until(ReadAhead& a, int want) {
  if (spin_until(a.spare, want)) return;
  // Either the other side sees `sleepers` and wakes this one, or this one
  // sees its store to `spare` before it sleeps.
  std::unique_lock lock(a.mutex);
  a.sleepers.fetch_add(1);
  a.changed.wait(lock, [&] { return a.spare.load() == want; });
  a.sleepers.fetch_sub(1);
}

void set_spare(ReadAhead& a, int value) {
  a.spare.store(value);
  if (a.sleepers.load() > 0) {
    const std::lock_guard lock(a.mutex);
    a.changed.notify_all();
  }
}

[[noreturn]] void serve(ReadAhead* a) {
  for (;;) {
    wait_until(*a, ReadAhead::kWanted);
    a->fill_spare(a->context);
    set_spare(*a, ReadAhead::kReady);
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
  set_spare(ahead, ReadAhead::kWanted);
}

void take_spare(ReadAhead& ahead) {
  if (ahead.spare.load() == ReadAhead::kIdle) want_spare(ahead);
  wait_until(ahead, ReadAhead::kReady);
  ahead.spare.store(ReadAhead::kIdle);
}

void settle_read_ahead(ReadAhead& ahead) {
  if (!ahead.started) return;
  if (ahead.spare.load() == ReadAhead::kWanted) wait_until(ahead, ReadAhead::kReady);
  ahead.spare.store(ReadAhead::kIdle);
}

}  // namespace corvel
