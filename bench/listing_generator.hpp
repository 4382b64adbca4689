#pragma once
// Realistic transient analysis listings, deterministic from a seed: a
// preamble, optionally the initial state (an acceleration table and a bar
// stress table on a page of their own, before any time step line), then per
// time step a page with its "TIME STEP =" line, an acceleration table and a
// bar stress table, continued on a new page under the repeated header where
// a page is full. Used by the benchmark and for the bundled example.

#include <cstdint>
#include <cstdio>

namespace corvel::bench {

struct ListingOptions {
  int steps = 10;
  int bars = 5;  // at most 100 are extracted
  int nodes = 4;
  std::uint64_t seed = 1;
  int page_lines = 55;
  long max_lines = 0;  // stop before a step would pass this many lines; 0 = no limit
  double time_step = 0.005;
  bool initial_state = false;
  double damping = 0.0;   // per second, of the stress oscillation
  int remarks_every = 0;  // every n-th step prints three solver remark lines first; 0 = none
};

struct ListingSummary {
  long lines = 0;
  long bytes = 0;
  int steps = 0;
};

// Writes the listing to `out`.
ListingSummary write_listing(std::FILE* out, const ListingOptions& options);

}  // namespace corvel::bench
