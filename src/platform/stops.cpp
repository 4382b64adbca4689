// The hand-over between a stop and the runs that write histories
// (stops.hpp, stop_state.hpp), the same on every system.

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/stop_state.hpp"
#include "platform/stops.hpp"

namespace corvel::platform {

namespace {

// The runs of the process writing histories now, and the two marks.
constexpr int kAsked = 1 << 30;
constexpr int kStopping = 1 << 29;
constexpr int kWritingRuns = kStopping - 1;
std::atomic<int> state{0};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler moves the state");

}  // namespace

bool stop_ends_the_process_now() {
  for (int s = state.load();;) {
    if ((s & (kAsked | kStopping)) != 0) return false;
    const int next = (s & kWritingRuns) == 0 ? kStopping : s | kAsked;
    if (state.compare_exchange_weak(s, next)) return next == kStopping;
  }
}

void defer_stops() {
  for (int s = state.load(); (s & kStopping) == 0;) {
    if (state.compare_exchange_weak(s, s + 1)) return;
  }
  for (;;)  // a stop is ending the process
    std::this_thread::sleep_for(std::chrono::hours(1));
}

bool stop_requested() {
  return (state.load(std::memory_order_relaxed) & kAsked) != 0;
}

bool end_deferred_stops() {
  return (state.fetch_sub(1) & kAsked) == 0;
}

}  // namespace corvel::platform
