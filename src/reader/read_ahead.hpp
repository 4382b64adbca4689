#pragma once
// A helper thread that fills the next blocks of a listing into a small ring
// while the run works on the current one: copying a block out of the page
// cache, classifying and indexing it is a fifth of a run, and a second
// processor can do it meanwhile.
//
// Neither side spins. A side with nothing to do sleeps on a condition
// variable; the other wakes it only when it sleeps and there is enough to
// do: the run when a block is ready, the helper when half the ring is free
// again, so that a run whose helper keeps ahead pays a wake-up every few
// blocks, not one a block. Every change of the hand-over is made under one
// mutex, taken once a block by each side.

#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvel {

// The slots of the ring: the run reads one while the helper fills up to the
// others. Six blocks keep a run that waits on the file fed, and at 128 KiB
// each are far within the memory a run may take.
inline constexpr int kRingSlots = 6;

struct ReadAhead {
  std::mutex mutex;
  std::condition_variable helper_wakes;
  std::condition_variable run_wakes;
  // Fills a slot; true when it holds the file's end.
  bool (*fill)(void* context, int slot, bool from_start) = nullptr;
  void* context = nullptr;

  // Under `mutex`: slots [next_ready, next_ready + ready) are filled and not
  // yet taken; the helper fills next_fill = next_ready + ready next.
  int ready = 0;
  int next_ready = 0;
  int held = -1;            // the slot the run reads, which no fill may touch
  bool at_end = false;      // the last slot filled holds the file's end
  bool restart = false;     // the next fill reads from the first byte again
  unsigned generation = 0;  // counts restarts: a fill begun before one is dropped
  bool helper_sleeps = false;
  bool run_sleeps = false;
  bool stopping = false;

  std::thread helper;
};

// Starts the helper: from then on it calls fill(context, slot, from_start)
// for each slot it fills, outside the mutex, reading from the first byte
// when from_start. False when no second processor is free to run it or no
// thread can be had; the run then fills each block itself.
bool start_read_ahead(ReadAhead& ahead, bool (*fill)(void*, int, bool), void* context);

// The run's side. take_filled returns the next filled slot, sleeping until
// the helper has one; the slot taken before is free again from then on.
int take_filled(ReadAhead& ahead);
// Drops every filled slot: the next one taken holds the file's first block.
void restart_read_ahead(ReadAhead& ahead);
// Stops the helper and joins it; no fill is in flight when this returns.
void stop_read_ahead(ReadAhead& ahead);

}  // namespace corvel
