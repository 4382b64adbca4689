#pragma once
// A helper thread that fills the spare block of a listing while the run
// reads the current one: copying a block out of the page cache, classifying
// and indexing it is a fifth of a run, and a second processor can do it
// meanwhile. The run and its helper hand the spare back and forth through
// one atomic state: the run wants it filled, the helper fills it and says it
// is ready, the run takes it and wants the block it left filled next.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace corvel {

// Both sides spin on `spare`: it gets cache lines of its own, or every write
// the run makes to its neighbours would send the line back and forth (128
// bytes covers the pairs of lines some processors fetch together).
inline constexpr std::size_t kOwnCacheLines = 128;

struct alignas(kOwnCacheLines) ReadAhead {
  enum : int { kIdle, kWanted, kReady };
  std::atomic<int> spare{kIdle};
  // A side that has spun long enough sleeps on `changed`; the other wakes
  // it when it changes `spare`, and only then takes the mutex.
  std::atomic<int> sleepers{0};
  std::mutex mutex;
  std::condition_variable changed;
  void (*fill_spare)(void* context) = nullptr;
  void* context = nullptr;
  bool started = false;  // a helper thread serves this record for the process's life
};

// Starts the helper, once per record: from then on, whenever the spare is
// wanted, it calls fill_spare(context). False when no thread can be had or
// no second processor is free to run it (spinning for one on a single
// processor would only take turns with the run); the run then fills each
// block itself.
bool start_read_ahead(ReadAhead& ahead, void (*fill_spare)(void*), void* context);

// The run's side. The run touches what the helper fills (the spare block,
// the file's offset) only while no fill is wanted.
void want_spare(ReadAhead& ahead);
// Returns once the spare is filled, wanting it first when it is idle.
void take_spare(ReadAhead& ahead);
// No fill is in flight and none is waiting when this returns.
void settle_read_ahead(ReadAhead& ahead);

}  // namespace corvel
