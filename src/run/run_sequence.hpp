#pragma once
// The whole run, from banner to last file. The console streams and the
// directory the listing and the files are found in are passed in, so that a
// test, a benchmark or a fuzzer drives a complete run in-process.

#include <cstdio>
#include <string_view>

#include "platform/files.hpp"
#include "reader/listing_reader.hpp"
#include "state/extraction_state.hpp"

namespace corvel {

struct RunIo {
  std::FILE* console_in;
  std::FILE* console_out;
  platform::Directory directory;  // the run's current directory
  // One read of the listing for the time step and sample passes where both
  // start at its first byte; tests turn it off to compare with two reads.
  bool share_reads = true;
  ReadOptions reading{};
  // The program's arguments, which a run does not use (run/arguments.hpp),
  // one blank between them; empty when there were none.
  std::string_view unused_arguments{};
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Runs one extraction from the state's start values, whatever ran before in
// the process. Returns the exit status: failure when the listing or any time
// history file could not be opened or written.
int run_extraction(ExtractionState& state, const RunIo& io);

}  // namespace corvel
