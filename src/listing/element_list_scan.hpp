#pragma once
// The element list scan: which bar elements the run extracts.

#include "state/extraction_state.hpp"

namespace corvel {

// Builds the element list from the next bar stress table; rewinds only when
// it found one.
void scan_element_list(ExtractionState& state);

}  // namespace corvel
