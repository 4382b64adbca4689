#pragma once
// The two model scans and the two passes over time, called in this order by
// the run. They meet only through the state and the position in which each
// leaves the shared input stream.

#include <string_view>

#include "state/extraction_state.hpp"
#include "text/conversions.hpp"

namespace corvel {

// The tokens the passes take their values from.
inline constexpr int kIdToken = 1;      // a row's element id
inline constexpr int kTimeToken = 7;    // a time step line's time
inline constexpr int kStressToken = 8;  // the stress of a row pair's first line

// A stress token's value, stored in single precision.
inline float stress_value(const Token& token) {
  return to_single(to_real(text_of(token)));
}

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
// `slots`, keep its time if it exceeds the last one kept.
void take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line);

// Skips the first bar stress table and fills the stress table from every
// later one; leaves its last count in the scan counter.
void collect_stress_samples(ExtractionState& state);

}  // namespace corvel
