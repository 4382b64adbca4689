#pragma once
// The stress sample pass: the stress table, from the bar stress tables.

#include <cstdint>
#include <limits>

#include "state/extraction_state.hpp"

namespace corvel {

// While the time step pass rides on this pass's reads (passes_over_time.hpp),
// the token slots it would have left before this pass began are not known
// yet. The state's slots 1 to `split_through` hold what this pass split
// itself (a split fills slots from slot 1 on); the ones after are owed, and
// a sample taken from an owed stress token is stored as kOwedSample, a value
// no conversion yields, until the time step pass has ended and the debt is
// settled.
struct SlotsOwed {
  int split_through = kTokenSlots;  // nothing is owed while the passes read apart
};
inline const float kOwedSample = std::numeric_limits<float>::quiet_NaN();

// Fills the stress table from every table collected, the first one of the
// listing only when a time step line comes before it, reading to the end of
// the listing. `steps` is the count of steps the time step lines marked
// before the line just read, kept up by a watch over this pass's reads
// (passes_over_time.hpp): a row pair's stress goes to the time row of the
// last step marked before its first line, none when no step was; a cell
// that holds a value already keeps it, and the later one is counted as
// passed over. Leaves its last count in the scan counter.
void collect_stress_samples(ExtractionState& state, SlotsOwed& owed, const std::int64_t& steps);

}  // namespace corvel
