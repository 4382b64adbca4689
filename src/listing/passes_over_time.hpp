#pragma once
// The two passes over time, the time step pass and then the stress sample
// pass. Where both would read the listing from its first byte (the element
// list scan rewound it), one read of the file serves both: the time step
// pass watches the sample pass's reads, up to its own read limit, instead
// of reading the listing itself. The result is the same as two reads, byte
// for byte; this module owns what that takes:
//
// - The time step pass splits into slots of its own while it watches, since
//   the sample pass splits into the state's slots meanwhile.
// - Run one after the other, the sample pass would start from the slots the
//   time step pass left, known only when that pass ends. Until then every
//   slot of the state is owed; a split pays the slots it fills. A sample
//   whose slot 8 is still owed is stored as kOwedSample, and when the time
//   step pass has ended, the owed slots take its values and the owed
//   samples the stress of its slot 8.

#include "state/extraction_state.hpp"

namespace corvel {

// Runs both passes, over one read when `share_reads` and both start at the
// listing's first byte, else one after the other.
void read_times_and_samples(ExtractionState& state, bool share_reads);

}  // namespace corvel
