#pragma once
// The two passes over time, the time step pass and then the stress sample
// pass, each to the end of the listing. Where both would read the listing
// from its first byte (the element list scan rewound it), one read of the
// file serves both: the time step pass watches the sample pass's reads
// instead of reading the listing itself. The result is the same as two
// reads, byte for byte, and this module alone knows what that takes
// (passes_over_time.cpp): the reader and the token split know nothing of
// it, and the sample pass only keeps account of the token slots it owes
// (SlotsOwed). Either way the sample pass reads the steps the time step
// lines mark as it reads its rows, so that each stress goes to the step it
// was printed under.

#include "state/extraction_state.hpp"

namespace corvel {

// Runs both passes, over one read when `share_reads` and both start at the
// listing's first byte, else one after the other.
void read_times_and_samples(ExtractionState& state, bool share_reads);

}  // namespace corvel
