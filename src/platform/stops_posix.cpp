// A run stopped from outside, on POSIX systems (stops.hpp): the handler of
// SIGTERM, SIGINT and SIGHUP, which does only what a signal handler may
// (atomics, write, sigaction, raise).

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/stop_state.hpp"
#include "platform/stops.hpp"

namespace corvel::platform {

namespace {

std::atomic<int> stop_signal{0};
const char* note_bytes = nullptr;
std::size_t note_size = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler keeps the signal");
static_assert(sizeof(sigset_t) <= 256, "HelperThreadSignals keeps a mask");

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kStopSignals)
    sigaddset(&set, s);
  return set;
}

void write_note() {
  std::size_t done = 0;
  while (done < note_size) {
    const ssize_t n = ::write(STDOUT_FILENO, note_bytes + done, note_size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return;
    }
  }
}

[[noreturn]] void end_as_signalled(int sig) {
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  ::sigaction(sig, &usual, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);  // not reached: the signal ends the process
}

void on_stop(int sig) {
  const int saved_errno = errno;
  int expected = stop_signal.load();
  if (expected == 0) stop_signal.compare_exchange_strong(expected, sig);
  if (stop_ends_the_process_now()) {
    write_note();
    end_as_signalled(stop_signal.load());
  }
  errno = saved_errno;
}

}  // namespace

void catch_stops(std::string_view note) {
  note_bytes = note.data();
  note_size = note.size();
  struct sigaction handler {};
  handler.sa_handler = on_stop;
  handler.sa_mask = stop_signals();
  handler.sa_flags = SA_RESTART;
  for (const int s : kStopSignals) {
    // A signal ignored when the program started (SIGHUP under nohup, SIGINT
    // in a background job of some shells) stays ignored.
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &handler, nullptr);
  }
}

void end_stopped_run() {
  const int sig = stop_signal.load();
  if (sig != 0) end_as_signalled(sig);
}

HelperThreadSignals::HelperThreadSignals() : saved_{} {
  const sigset_t blocked = stop_signals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::memcpy(saved_, &before, sizeof before);
}

HelperThreadSignals::~HelperThreadSignals() {
  sigset_t before;
  std::memcpy(&before, saved_, sizeof before);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace corvel::platform
