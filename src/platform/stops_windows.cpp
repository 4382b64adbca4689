// A run stopped from outside, on Windows (stops.hpp): Ctrl-C, Ctrl-Break
// and the console window closing. The system calls the handler on a thread
// of its own, while the run's thread goes on: the console's lock
// (ConsoleMessage) keeps the note from landing inside a message, and a stop
// that ends the process at once ends it with the code Ctrl-C's own ending
// gives, STATUS_CONTROL_C_EXIT.

#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/files.hpp"
#include "platform/stop_state.hpp"
#include "platform/stops.hpp"

namespace corvel::platform {

namespace {

std::atomic<bool> stopped{false};
const char* note_bytes = nullptr;
std::size_t note_size = 0;

constexpr UINT kControlCExit = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

[[noreturn]] void end_process() {
  ::TerminateProcess(::GetCurrentProcess(), kControlCExit);
  ::ExitProcess(kControlCExit);  // not reached
}

BOOL WINAPI on_stop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  stopped.store(true);
  if (stop_ends_the_process_now()) {
    const ConsoleMessage whole_messages_only(stdout);
    write_console(stdout, note_bytes, note_size);
    std::fflush(stdout);
    end_process();
  }
  // The window closing ends the process once this returns: it waits for the
  // run to end itself (the system ends it after some seconds regardless).
  if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void catch_stops(std::string_view note) {
  note_bytes = note.data();
  note_size = note.size();
  ::SetConsoleCtrlHandler(on_stop, TRUE);
}

void end_stopped_run() {
  if (!stopped.load()) return;
  std::fflush(stdout);
  end_process();
}

HelperThreadSignals::HelperThreadSignals() : saved_{} {}
HelperThreadSignals::~HelperThreadSignals() = default;

}  // namespace corvel::platform
