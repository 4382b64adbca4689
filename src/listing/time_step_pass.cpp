#include "listing/time_step_pass.hpp"

#include <algorithm>

#include "listing/row_tokens.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

double time_of(const ExtractionState& state, TokenSlots& slots, std::string_view line) {
  split_row(*state.input_stream, slots, line, kRowSplit);
  return to_real(text_of(slots.slot[kTimeToken]));
}

}  // namespace

bool take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line) {
  const double time = time_of(state, slots, line);
  // A value that does not increase is dropped; one that does, when the
  // table is full, too, but not in silence, and it still marks a step.
  if (!(time > state.time_table[state.next_time_slot - 1])) return false;
  if (state.next_time_slot >= kTimeSlots) {
    state.limits_met.time_table_full = true;
    return true;
  }
  state.time_table[state.next_time_slot++] = time;
  ++state.time_count;
  return true;
}

bool marks_next_step(const ExtractionState& state, TokenSlots& slots, std::string_view line,
                     std::int64_t steps) {
  // Step k's time is in slot k; past a full table the last slot stays the
  // one to exceed.
  const std::int64_t last = std::min<std::int64_t>(steps, kTimeSlots - 1);
  return time_of(state, slots, line) > state.time_table[last];
}

void read_time_steps(ExtractionState& state) {
  ListingReader& in = *state.input_stream;
  // Nothing after this pass looks at its lines, so they are read in place.
  LineView l;
  for (state.scan_counter = 0; read_view(in, l); ++state.scan_counter) {
    if (line_holds(l, kTimeStepMark)) take_time_step_line(state, state.token_slots, l.text);
  }
  rewind_listing(in);
}

}  // namespace corvel
