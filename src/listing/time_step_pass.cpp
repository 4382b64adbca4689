#include "listing/time_step_pass.hpp"

#include "listing/row_tokens.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

void take_time_step_line(ExtractionState& state, TokenSlots& slots, std::string_view line) {
  split_row(*state.input_stream, slots, line, kRowSplit);
  const double time = to_real(text_of(slots.slot[kTimeToken]));
  // A value that does not increase is dropped; one that does, when the
  // table is full, too, but not in silence.
  if (!(time > state.time_table[state.next_time_slot - 1])) return;
  if (state.next_time_slot >= kTimeSlots) {
    state.limits_met.time_table_full = true;
    return;
  }
  state.time_table[state.next_time_slot++] = time;
  ++state.time_count;
}

void read_time_steps(ExtractionState& state) {
  ListingReader& in = *state.input_stream;
  // Nothing after this pass looks at its lines, so they are read in place.
  LineView l;
  for (state.scan_counter = 0; state.scan_counter < kTimeStepReads; ++state.scan_counter) {
    if (!read_view(in, l)) break;
    if (line_holds(l, kTimeStepMark)) take_time_step_line(state, state.token_slots, l.text);
  }
  if (state.scan_counter == kTimeStepReads && bytes_left(in)) {
    note_read_limit(state, kTimeStepReads);
  }
  rewind_listing(in);
}

}  // namespace corvel
