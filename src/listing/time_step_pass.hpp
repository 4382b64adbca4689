#pragma once
// The time step pass: the strictly increasing "TIME STEP =" values, read to
// the end of the listing. A time step line whose time exceeds the last one
// kept marks a step: its time is kept, or, with the table full, the step is
// only counted. A row pair's stress belongs to the last step marked before
// it (stress_sample_pass.hpp).

#include <cstdint>
#include <string_view>

#include "state/extraction_state.hpp"

namespace corvel {

// Fills the time table from the listing as the stream stands; always
// rewinds.
void read_time_steps(ExtractionState& state);

// What the pass does with one time step line: split it into `slots`, keep
// its time if it exceeds the last one kept. True when the line marks a step.
bool take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line);

// The same line met again by a read after the pass, which has seen `steps`
// steps marked so far and splits into `slots` as the pass did (from the
// slots the pass began with): true when it marks the next. The table is
// only read.
bool marks_next_step(const ExtractionState& state, TokenSlots& slots, std::string_view line,
                     std::int64_t steps);

}  // namespace corvel
