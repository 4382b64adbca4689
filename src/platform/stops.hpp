#pragma once
// A run stopped from outside: SIGTERM (a cluster's time limit, `scancel`),
// SIGINT (Ctrl-C) and SIGHUP (the terminal closing) on POSIX systems;
// Ctrl-C, Ctrl-Break and the console window closing on Windows. Such a stop
// must leave nothing half: no temporary file, no history cut short, and a
// console that says the run was stopped, as its last line.
//
// While no history is being written, a stop ends the process at once: its
// note is written and the process ends as the signal ends one. While
// histories are written (between defer_stops and end_deferred_stops), a
// stop only marks itself; the writers look (stop_requested), put away what
// they began, and the run ends itself the same way (end_stopped_run).
// Where catch_stops was never called (tests, fuzzers driving runs
// in-process), no stop is ever seen.
//
// The hand-over, one atomic state moved by compare-and-swap: the count of
// runs writing histories now (runs in one process, tests and fuzzers, may
// write at once), and two marks.
//   state                  the handler on a stop     the run
//   no run writing         mark stopping; note;      defer_stops: count + 1
//                          end the process at once
//   runs writing           mark asked                defer_stops: count + 1;
//                                                    end_deferred_stops: count - 1,
//                                                    true
//   asked                  (nothing more)            stop_requested() true;
//                                                    end_deferred_stops: count - 1,
//                                                    false
//   stopping               (nothing more)            defer_stops waits for the end
// On POSIX the signals are blocked in the run's helper threads
// (HelperThreadSignals), so the handler always runs on the run's thread.

#include <string_view>

namespace corvel::platform {

// Installs the handlers; `note` (a constant of the program's) is what the
// console, standard output, gets when a stop ends the run.
void catch_stops(std::string_view note);

// The run begins writing histories; returns once a stop that came before
// it could end the process, and never if one did.
void defer_stops();

// A stop came while histories were written.
bool stop_requested();

// The run ends writing histories: false when a stop came meanwhile, which
// the run must then end with end_stopped_run.
bool end_deferred_stops();

// Ends the process as the stop that came would have ended it. Returns only
// when no stop came (in-process runs).
void end_stopped_run();

// While one lives, the calling thread takes none of the stop signals, and
// neither does a thread it starts: the run's helper threads are started
// under one.
class HelperThreadSignals {
 public:
  HelperThreadSignals();
  ~HelperThreadSignals();
  HelperThreadSignals(const HelperThreadSignals&) = delete;
  HelperThreadSignals& operator=(const HelperThreadSignals&) = delete;

 private:
  unsigned char saved_[256];  // the thread's signal mask before (a sigset_t on POSIX)
};

}  // namespace corvel::platform
