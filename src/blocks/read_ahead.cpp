#include "blocks/read_ahead.hpp"

#include <chrono>
#include <system_error>

#include "platform/files.hpp"
#include "platform/stops.hpp"

namespace corvel {

namespace {

using SlotState = ReadAhead::SlotState;

// The run reads a block of rows in about 50 microseconds, the ring's other
// seven in 350: a helper that naps this long (with the timer's slack, and a
// virtual processor's wake-up) finds a free slot well before the run finds
// the ring empty.
constexpr auto kNap = std::chrono::microseconds(50);

// About 10 milliseconds of naps with nothing to do: the run is doing
// something else, and the helper sleeps until the run wakes it. Where a
// wait cannot be that short (Windows), the helper sleeps at once.
constexpr int kNapsBeforeSleep = 200;

// A sleeping helper woken with fewer free slots would fill one and sleep
// again.
constexpr int kRefillSlots = kRingSlots / 2;

// A fill of a block from a stream takes 0.1 to 0.5 milliseconds on a
// processor of its own.
constexpr auto kLongestFillWait = std::chrono::milliseconds(2);
// A virtual processor is now and then taken away for as long by its host.
constexpr int kLongWaits = 3;
// Waits in a row that end with a fill on the run's processor: the two take
// turns there, not side by side.
constexpr int kMostFillsOnRunProcessor = 8;

// How often a run that waits for fills looks whether a processor is idle
// (a small file's read: about 0.05 % of the waits' time at 32).
constexpr int kWaitsBetweenLooks = 32;
constexpr int kBusyLooks = 2;

// No processor is idle for the helper: more threads are ready to run than
// there are processors, the run and the helper in its fill among them.
bool no_processor_idle() {
  const int runnable = platform::runnable_threads();
  return runnable > static_cast<int>(platform::processors_available());
}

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

// Called by the run: the helper, woken, may find itself on the run's
// processor, which it leaves again.
void wake_helper(ReadAhead& a) {
  a.helper_sleeps = false;
  a.run_processor = platform::current_processor();
  a.helper_wakes.notify_one();
}

// The helper may claim a block now: one is left to fill, a slot is free,
// and the stream, where there is one, is not the run's.
bool claimable(const ReadAhead& a) {
  return a.next_claim <= a.last_block && free_slot(a) >= 0 && !a.run_has_stream && !a.retired;
}

bool filling(const ReadAhead& a) {
  for (const ReadAhead::Slot& s : a.slots) {
    if (s.state == SlotState::kFilling) return true;
  }
  return false;
}

void claim_locked(ReadAhead& a, FillClaim& claim) {
  claim.slot = free_slot(a);
  claim.block = a.next_claim++;
  claim.generation = a.generation;
  // The run reads block next_take - 1 until it takes the next.
  claim.run_done_before = a.next_take > 0 ? a.next_take - 1 : 0;
  a.slots[claim.slot] = {claim.block, claim.generation, SlotState::kFilling};
}

void serve(ReadAhead& a) {
  platform::run_when_idle(a.run_processor);
  const int naps_before_sleep = platform::short_waits() ? kNapsBeforeSleep : 0;
  for (;;) {
    FillClaim claim;
    {
      std::unique_lock lock(a.mutex);
      for (int naps = 0; !a.stopping && !claimable(a); ++naps) {
        // With the file's last block filled, only a restart brings work.
        if (naps < naps_before_sleep && a.next_claim <= a.last_block) {
          a.helper_wakes.wait_for(lock, kNap);
        } else {
          a.helper_sleeps = true;
          a.helper_wakes.wait(lock);
          if (!a.helper_sleeps) platform::run_when_idle(a.run_processor);
        }
      }
      if (a.stopping) return;
      claim_locked(a, claim);
    }
    finish_fill(
        a, claim,
        a.fill(a.context, claim.slot, claim.block, claim.run_done_before, claim.generation));
  }
}

}  // namespace

bool start_read_ahead(ReadAhead& ahead,
                      bool (*fill)(void*, int, std::uint64_t, std::uint64_t, unsigned),
                      void* context, bool in_order) {
  if (platform::processors_available() < 2) return false;
  ahead.fill = fill;
  ahead.context = context;
  ahead.in_order = in_order;
  ahead.run_has_stream = ahead.run_waits = ahead.retired = false;
  ahead.fill_processor = -1;
  ahead.fills_on_run_processor = 0;
  ahead.waits_to_look = 1;
  ahead.busy_looks = ahead.long_waits = 0;
  ahead.run_processor = platform::current_processor();
  for (ReadAhead::Slot& s : ahead.slots)
    s = {};
  ahead.next_take = ahead.next_claim = 0;
  ahead.awaited = kNoBlock;
  ahead.last_block = std::numeric_limits<std::uint64_t>::max();
  ahead.held = -1;
  ahead.helper_sleeps = ahead.stopping = false;
  try {
    const platform::HelperThreadSignals stops_stay_with_the_run;
    ahead.helper = std::thread(serve, std::ref(ahead));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool claim_fill(ReadAhead& a, FillClaim& claim) {
  const std::lock_guard lock(a.mutex);
  if (a.stopping || !claimable(a)) return false;
  claim_locked(a, claim);
  return true;
}

void finish_fill(ReadAhead& a, const FillClaim& claim, bool last) {
  const std::lock_guard lock(a.mutex);
  ReadAhead::Slot& slot = a.slots[claim.slot];
  // Dropped when the run went back to the start, or read the block itself.
  const bool dropped =
      claim.generation != a.generation || (claim.block < a.next_take && claim.block != a.awaited);
  slot.state = dropped ? SlotState::kFree : SlotState::kReady;
  if (!dropped && last && claim.block < a.last_block) a.last_block = claim.block;
  ++a.fills_ended;
  if (a.in_order) a.fill_processor = platform::current_processor();
  if (a.run_waits) {
    a.run_waits = false;
    a.fill_ends.notify_one();
  }
}

namespace {

int take_locked(ReadAhead& a, std::uint64_t block) {
  a.held = -1;
  a.awaited = kNoBlock;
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

int ready_slot(const ReadAhead& a, std::uint64_t block) {
  for (int k = 0; k < kRingSlots; ++k) {
    const ReadAhead::Slot& s = a.slots[k];
    if (s.state == SlotState::kReady && s.block == block) return k;
  }
  return -1;
}

}  // namespace

int take_ready(ReadAhead& a, std::uint64_t block) {
  const std::lock_guard lock(a.mutex);
  return take_locked(a, block);
}

int take_in_order(ReadAhead& a, std::uint64_t block) {
  const std::lock_guard lock(a.mutex);
  // A fill may still make the block ready, and the stream is its until then.
  if (ready_slot(a, block) < 0 && filling(a)) {
    a.fills_seen = a.fills_ended;
    return kFillUnderWay;
  }
  const int slot = take_locked(a, block);
  if (slot < 0) a.run_has_stream = true;  // next_claim has moved past the block
  return slot;
}

int look_in_order(ReadAhead& a, std::uint64_t block) {
  const std::lock_guard lock(a.mutex);
  const int slot = ready_slot(a, block);
  if (slot >= 0) return slot;
  if (filling(a)) {
    a.fills_seen = a.fills_ended;
    return kFillUnderWay;
  }
  a.run_has_stream = true;
  return kStreamIsTheRuns;
}

void wait_for_fill(ReadAhead& a) {
  // Looked at before the lock is taken: the look reads a file. One busy
  // look may be a moment's (a system thread woken); a batch's stay busy.
  if (--a.waits_to_look <= 0) {
    a.waits_to_look = kWaitsBetweenLooks;
    a.busy_looks = no_processor_idle() ? a.busy_looks + 1 : 0;
  }
  std::unique_lock lock(a.mutex);
  if (a.busy_looks >= kBusyLooks) a.retired = true;
  // Woken by the helper, the run would often be moved onto the helper's
  // processor and, busy there, keep the idle-priority helper off it: the
  // two would take turns on one processor. So where waits can be that short
  // the run naps on its own processor, as the helper does, and looks again.
  const bool naps = platform::short_waits();
  const auto since = std::chrono::steady_clock::now();
  bool counted = false;
  while (filling(a) && a.fills_ended == a.fills_seen) {
    if (!counted && std::chrono::steady_clock::now() - since > kLongestFillWait) {
      counted = true;
      if (++a.long_waits >= kLongWaits) a.retired = true;
    }
    if (naps) {
      a.fill_ends.wait_for(lock, kNap);
    } else {
      a.run_waits = true;
      a.fill_ends.wait_for(lock, kLongestFillWait);
    }
  }
  const int here = platform::current_processor();
  if (here < 0 || a.fill_processor != here) {
    a.fills_on_run_processor = 0;
  } else if (++a.fills_on_run_processor >= kMostFillsOnRunProcessor) {
    a.retired = true;
  }
}

void give_back_stream(ReadAhead& a) {
  const std::lock_guard lock(a.mutex);
  a.run_has_stream = false;
}

bool read_next_meanwhile(ReadAhead& a, std::uint64_t block) {
  const std::lock_guard lock(a.mutex);
  // The helper fills its blocks in order: the one it claimed last is the
  // one before next_claim.
  if (a.next_claim != block + 1 || block >= a.last_block) return false;
  for (const ReadAhead::Slot& s : a.slots) {
    if (s.state == SlotState::kFilling && s.block == block && s.generation == a.generation) {
      a.next_claim = block + 2;
      a.awaited = block;
      return true;
    }
  }
  return false;
}

bool claim_next(ReadAhead& a, std::uint64_t block) {
  const std::lock_guard lock(a.mutex);
  if (a.next_claim != block + 1 || block >= a.last_block) return false;
  a.next_claim = block + 2;
  return true;
}

void restart_read_ahead(ReadAhead& a) {
  const std::lock_guard lock(a.mutex);
  ++a.generation;
  for (ReadAhead::Slot& s : a.slots) {
    if (s.state == SlotState::kReady) s.state = SlotState::kFree;
  }
  a.held = -1;
  a.next_take = a.next_claim = 0;
  a.awaited = kNoBlock;
  a.last_block = std::numeric_limits<std::uint64_t>::max();
  if (a.helper_sleeps) wake_helper(a);
}

void stop_read_ahead(ReadAhead& a) {
  platform::hurry_to_end(a.helper);
  {
    const std::lock_guard lock(a.mutex);
    a.stopping = true;
    a.helper_wakes.notify_one();
  }
  if (a.helper.joinable()) a.helper.join();
}

}  // namespace corvel
