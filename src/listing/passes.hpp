#pragma once
// The two model scans and the two passes over time, called in this order by
// the run. They meet only through the state and the position in which each
// leaves the shared input stream.

#include <limits>
#include <string_view>

#include "state/extraction_state.hpp"

namespace corvel {

// Echoes the node ids of the first acceleration table; leaves the stream just
// behind its rows.
void scan_node_table(ExtractionState& state);

// Builds the element list from the next bar stress table; rewinds only when
// it found one.
void scan_element_list(ExtractionState& state);

// Fills the time table with the strictly increasing "TIME STEP =" values;
// always rewinds.
void read_time_steps(ExtractionState& state);

// What the time step pass does with one time step line: split it into
// `slots`, keep its seventh token's value if it exceeds the last one kept.
void take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line);

// Skips the first bar stress table and fills the stress table from every
// later one; leaves its last count in the scan counter.
void collect_stress_samples(ExtractionState& state);

// The stress stored for a sample whose slot 8 is still owed (see
// passes_over_time.hpp). No conversion yields a NaN, so no sample read from
// a token is ever taken for it, and no run leaves one in the table.
inline const float kOwedSample = std::numeric_limits<float>::quiet_NaN();

}  // namespace corvel
