#pragma once
// The state that a stop's handler and the runs writing histories hand over
// (the table in stops.hpp), moved in one place for every system's handler:
// lock-free atomics alone, so that a signal handler may move it.

namespace corvel::platform {

// A stop came (the handler's side): true when no run writes histories, and
// the handler must end the process at once; false when the runs that write
// are asked to stop, or a stop came before.
bool stop_ends_the_process_now();

}  // namespace corvel::platform
