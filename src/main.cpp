// corvel: bar stress time histories from a transient analysis listing.
// Asks for the listing on the console, writes one file per bar element into
// the current directory.

#include <cstdio>

#include "console/console.hpp"
#include "platform/files.hpp"
#include "platform/stops.hpp"
#include "run/run_notes.hpp"
#include "run/run_sequence.hpp"

int main() {
  corvel::platform::use_binary_mode(stdin);
  corvel::platform::use_binary_mode(stdout);
  corvel::platform::catch_stops(corvel::kStoppedNote);
  const corvel::RunIo io{stdin, stdout, corvel::platform::current_directory()};
  const corvel::StateHandle state = corvel::make_extraction_state();
  if (!state) {
    corvel::say(stdout, " Note: there is not enough memory for a run. \n");
    return corvel::kExitFailure;
  }
  const int status = corvel::run_extraction(*state, io);
  corvel::hold_own_window_open(stdin, stdout);
  return status;
}
