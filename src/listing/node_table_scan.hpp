#pragma once
// The node table scan: the first scan of a run.

#include "state/extraction_state.hpp"

namespace corvel {

// Echoes the node ids of the first acceleration table; leaves the stream just
// behind its rows.
void scan_node_table(ExtractionState& state);

}  // namespace corvel
