#include "reader/read_ahead.hpp"

#include <system_error>

#include "platform/files.hpp"

namespace corvel {

namespace {

// A helper woken with fewer free slots would fill one and sleep again.
constexpr int kRefillSlots = kRingSlots / 2;

// Slots the helper may fill now: neither filled and waiting nor read.
int free_slots(const ReadAhead& a) {
  return kRingSlots - a.ready - (a.held >= 0 ? 1 : 0);
}

void serve(ReadAhead& a) {
  std::unique_lock lock(a.mutex);
  for (;;) {
    while (!a.stopping && !a.restart && (a.at_end || free_slots(a) == 0)) {
      a.helper_sleeps = true;
      a.helper_wakes.wait(lock);
    }
    a.helper_sleeps = false;
    if (a.stopping) return;
    const bool from_start = a.restart;
    a.restart = false;
    const unsigned generation = a.generation;
    const int slot = (a.next_ready + a.ready) % kRingSlots;
    lock.unlock();
    const bool end = a.fill(a.context, slot, from_start);
    lock.lock();
    if (generation != a.generation) continue;  // the run went back to the start meanwhile
    ++a.ready;
    a.at_end = end;
    if (a.run_sleeps) {
      a.run_sleeps = false;
      a.run_wakes.notify_one();
    }
  }
}

}  // namespace

bool start_read_ahead(ReadAhead& ahead, bool (*fill)(void*, int, bool), void* context) {
  // On a single processor the helper would only take turns with the run.
  if (platform::processors_available() < 2) return false;
  ahead.fill = fill;
  ahead.context = context;
  ahead.ready = ahead.next_ready = 0;
  ahead.held = -1;
  ahead.at_end = ahead.restart = ahead.stopping = false;
  ahead.helper_sleeps = ahead.run_sleeps = false;
  try {
    ahead.helper = std::thread(serve, std::ref(ahead));
  } catch (const std::system_error&) {
    return false;  // no thread: the run fills each block itself
  }
  return true;
}

int take_filled(ReadAhead& a) {
  std::unique_lock lock(a.mutex);
  a.held = -1;
  // After the file's end the helper fills nothing more, and the slot that
  // holds the end still does.
  if (a.ready == 0 && a.at_end) {
    a.held = (a.next_ready + kRingSlots - 1) % kRingSlots;
    return a.held;
  }
  while (a.ready == 0) {
    a.run_sleeps = true;
    a.run_wakes.wait(lock);
  }
  a.run_sleeps = false;
  a.held = a.next_ready;
  a.next_ready = (a.next_ready + 1) % kRingSlots;
  --a.ready;
  if (a.helper_sleeps && free_slots(a) >= kRefillSlots) {
    a.helper_sleeps = false;
    a.helper_wakes.notify_one();
  }
  return a.held;
}

void restart_read_ahead(ReadAhead& a) {
  const std::lock_guard lock(a.mutex);
  ++a.generation;
  a.restart = true;
  a.ready = 0;
  a.held = -1;
  a.at_end = false;
  if (a.helper_sleeps) {
    a.helper_sleeps = false;
    a.helper_wakes.notify_one();
  }
}

void stop_read_ahead(ReadAhead& a) {
  {
    const std::lock_guard lock(a.mutex);
    a.stopping = true;
    a.helper_wakes.notify_one();
  }
  if (a.helper.joinable()) a.helper.join();
}

}  // namespace corvel
