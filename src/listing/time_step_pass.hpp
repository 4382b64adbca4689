#pragma once
// The time step pass: the strictly increasing "TIME STEP =" values.

#include <string_view>

#include "state/extraction_state.hpp"

namespace corvel {

// Fills the time table from the listing as the stream stands; always
// rewinds.
void read_time_steps(ExtractionState& state);

// What the pass does with one time step line: split it into `slots`, keep
// its time if it exceeds the last one kept.
void take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line);

}  // namespace corvel
