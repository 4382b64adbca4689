#include "listing/passes_over_time.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "listing/row_tokens.hpp"
#include "listing/stress_sample_pass.hpp"
#include "listing/time_step_pass.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

// The time step pass watches up to its own read limit: the sample pass must
// read at least as far unless the listing ends first. Its locate step reads
// on (or counts on at the end of the file) to its limit, and its collection
// step, once started, to its own.
static_assert(kLocateReads >= kTimeStepReads && kCollectReads >= kTimeStepReads,
              "one read serves the time step pass only while the sample pass reads as far");

// The shared read's record, for one run: the time step pass splits into
// slots of its own while the sample pass owes the state's slots it has not
// split itself (SlotsOwed); when the time step pass has ended, the owed
// slots take its values and the owed samples the stress of its slot.
struct SharedRead {
  ExtractionState* state;
  TokenSlots time_slots;
  SlotsOwed owed;
};

void take_watched_line(void* context, std::string_view line) {
  auto& read = *static_cast<SharedRead*>(context);
  take_time_step_line(*read.state, read.time_slots, line);
}

void settle_owed(ExtractionState& state, const SharedRead& read) {
  for (int n = read.owed.split_through + 1; n <= kTokenSlots; ++n)
    state.token_slots.slot[n] = read.time_slots.slot[n];
  const float owed_stress = stress_value(read.time_slots.slot[kStressToken]);
  for (std::int32_t e = 0; e < state.element_count; ++e) {
    float* row = state.stress_table[e];
    std::replace_if(
        row, row + state.stress_columns_written, [](float v) { return std::isnan(v); },
        owed_stress);
  }
}

}  // namespace

void read_times_and_samples(ExtractionState& state, bool share_reads) {
  ListingReader& in = *state.input_stream;
  if (!share_reads || !at_first_byte(in)) {
    read_time_steps(state);
    SlotsOwed nothing_owed;
    collect_stress_samples(state, nothing_owed);
    return;
  }
  SharedRead read{&state, state.token_slots, SlotsOwed{0}};
  watch_lines(in, LineWatch{kTimeStepMark, kTimeStepReads, take_watched_line, &read});
  collect_stress_samples(state, read.owed);
  if (watch_stopped_early(in)) note_read_limit(state, kTimeStepReads);
  end_watch(in);
  settle_owed(state, read);
}

}  // namespace corvel
