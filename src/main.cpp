// corvel: bar stress time histories from a transient analysis listing.
// Asks for the listing on the console, writes one file per bar element into
// the current directory.

#include <cstdio>

#include "console/console.hpp"
#include "platform/files.hpp"
#include "platform/stops.hpp"
#include "run/arguments.hpp"
#include "run/run_notes.hpp"
#include "run/run_sequence.hpp"

namespace {

// The benchmark builds this program a second time without the read-ahead
// helper, to measure what the helper costs a batch that leaves no
// processor idle.
#if defined(CORVEL_WITHOUT_READ_AHEAD)
constexpr bool kReadAhead = false;
#else
constexpr bool kReadAhead = true;
#endif

// And once reading the listing's blocks rather than mapping it, to measure
// what the mapping saves.
#if defined(CORVEL_READ_NOT_MAPPED)
constexpr bool kMapped = false;
#else
constexpr bool kMapped = true;
#endif

}  // namespace

int main(int argc, char** argv) {
  corvel::platform::use_binary_mode(stdin);
  corvel::platform::use_binary_mode(stdout);
  const corvel::Arguments arguments = corvel::read_arguments(argc, argv);
  if (arguments.asked == corvel::Asked::kVersion) {
    corvel::say_version(stdout);
    return corvel::kExitSuccess;
  }
  if (arguments.asked == corvel::Asked::kHelp) {
    corvel::say_help(stdout);
    return corvel::kExitSuccess;
  }
  corvel::platform::catch_stops(corvel::kStoppedNote);
  corvel::RunIo io{stdin, stdout, corvel::platform::current_directory()};
  io.unused_arguments = arguments.unused;
  io.reading.read_ahead = kReadAhead;
  io.reading.mapped = kMapped;
  const corvel::StateHandle state = corvel::make_extraction_state();
  if (!state) {
    corvel::say(stdout, " Note: there is not enough memory for a run. \n");
    return corvel::kExitFailure;
  }
  const int status = corvel::run_extraction(*state, io);
  corvel::hold_own_window_open(stdin, stdout);
  return status;
}
