#include "reader/read_ahead.hpp"

#include <chrono>
#include <system_error>

#include "platform/files.hpp"

namespace corvel {

namespace {

using SlotState = ReadAhead::SlotState;

// A helper woken with fewer free slots would fill one and sleep again.
constexpr int kRefillSlots = kRingSlots / 2;

// Longer than a fill of a block takes on a processor of its own (about 30
// microseconds with the vector kernels, 80 without).
constexpr auto kLongestFill = std::chrono::microseconds(250);

int free_slot(const ReadAhead& a) {
  for (int k = 0; k < kRingSlots; ++k) {
    if (a.slots[k].state == SlotState::kFree && k != a.held) return k;
  }
  return -1;
}

int free_slots(const ReadAhead& a) {
  int n = 0;
  for (int k = 0; k < kRingSlots; ++k)
    n += a.slots[k].state == SlotState::kFree && k != a.held;
  return n;
}

void wake_helper(ReadAhead& a) {
  a.helper_sleeps = false;
  a.helper_wakes.notify_one();
}

void serve(ReadAhead& a) {
  platform::run_when_idle();
  std::unique_lock lock(a.mutex);
  for (;;) {
    int slot = -1;
    while (!a.stopping && (a.next_claim > a.last_block || (slot = free_slot(a)) < 0)) {
      a.helper_sleeps = true;
      a.helper_wakes.wait(lock);
    }
    if (a.stopping) return;
    const std::uint64_t block = a.next_claim++;
    const unsigned generation = a.generation;
    a.slots[slot] = {block, generation, SlotState::kFilling};
    lock.unlock();
    const bool last = a.fill(a.context, slot, block);
    lock.lock();
    // Dropped when the run went back to the start, or read the block itself.
    if (generation != a.generation || block < a.next_take) {
      a.slots[slot].state = SlotState::kFree;
      continue;
    }
    a.slots[slot].state = SlotState::kReady;
    if (last && block < a.last_block) a.last_block = block;
    if (a.run_waits) a.run_wakes.notify_one();
  }
}

// The helper is filling `block` now, since the run last went back to the
// start.
bool filling(const ReadAhead& a, std::uint64_t block) {
  for (const ReadAhead::Slot& s : a.slots) {
    if (s.state == SlotState::kFilling && s.block == block && s.generation == a.generation) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool start_read_ahead(ReadAhead& ahead, bool (*fill)(void*, int, std::uint64_t), void* context) {
  if (platform::processors_available() < 2) return false;
  ahead.fill = fill;
  ahead.context = context;
  for (ReadAhead::Slot& s : ahead.slots)
    s = {};
  ahead.next_take = ahead.next_claim = 0;
  ahead.last_block = std::numeric_limits<std::uint64_t>::max();
  ahead.held = -1;
  ahead.helper_sleeps = ahead.run_waits = ahead.stopping = false;
  try {
    ahead.helper = std::thread(serve, std::ref(ahead));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

int take_ready(ReadAhead& a, std::uint64_t block) {
  std::unique_lock lock(a.mutex);
  a.held = -1;
  // A block the helper is filling is ready in less time than the run would
  // take to read it again: the run waits for it, but no longer than a fill
  // takes, in case the helper lost its processor to a working thread.
  if (filling(a, block)) {
    a.run_waits = true;
    a.run_wakes.wait_for(lock, kLongestFill, [&] { return !filling(a, block); });
    a.run_waits = false;
  }
  a.next_take = block + 1;
  if (a.next_claim < a.next_take) a.next_claim = a.next_take;
  for (int k = 0; k < kRingSlots; ++k) {
    ReadAhead::Slot& s = a.slots[k];
    if (s.state != SlotState::kReady) continue;
    if (s.block == block) {
      a.held = k;
    } else if (s.block < block) {
      s.state = SlotState::kFree;  // passed over while the run read on by itself
    }
  }
  if (a.helper_sleeps && free_slots(a) >= kRefillSlots) wake_helper(a);
  return a.held;
}

void restart_read_ahead(ReadAhead& a) {
  const std::lock_guard lock(a.mutex);
  ++a.generation;
  for (ReadAhead::Slot& s : a.slots) {
    if (s.state == SlotState::kReady) s.state = SlotState::kFree;
  }
  a.held = -1;
  a.next_take = a.next_claim = 0;
  a.last_block = std::numeric_limits<std::uint64_t>::max();
  if (a.helper_sleeps) wake_helper(a);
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
