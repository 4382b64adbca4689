#include "listing/passes_over_time.hpp"

#include <algorithm>
#include <cmath>

#include "listing/row_tokens.hpp"
#include "listing/stress_sample_pass.hpp"
#include "listing/time_step_pass.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

// The watch over the sample pass's reads: the steps the time step lines
// marked so far, found with slots of the watch's own. Over one shared read
// it is the time step pass itself, and the sample pass owes the state's
// slots it has not split itself (SlotsOwed): when the read has ended, the
// owed slots take the time step pass's values and the owed samples the
// stress of its slot. Over the second of two reads it only finds again the
// steps the pass marked.
struct StepWatch {
  ExtractionState* state;
  TokenSlots slots;
  std::int64_t steps = 0;
};

void take_watched_line(void* context, std::string_view line) {
  auto& watch = *static_cast<StepWatch*>(context);
  if (take_time_step_line(*watch.state, watch.slots, line)) ++watch.steps;
}

void find_watched_step(void* context, std::string_view line) {
  auto& watch = *static_cast<StepWatch*>(context);
  if (marks_next_step(*watch.state, watch.slots, line, watch.steps)) ++watch.steps;
}

void settle_owed(ExtractionState& state, const StepWatch& watch, const SlotsOwed& owed) {
  for (int n = owed.split_through + 1; n <= kTokenSlots; ++n)
    state.token_slots.slot[n] = watch.slots.slot[n];
  const float owed_stress = stress_value(watch.slots.slot[kStressToken]);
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
    StepWatch again{&state, state.token_slots};
    read_time_steps(state);
    watch_lines(in, LineWatch{kTimeStepMark, find_watched_step, &again});
    SlotsOwed nothing_owed;
    collect_stress_samples(state, nothing_owed, again.steps);
    end_watch(in);
    return;
  }
  StepWatch pass{&state, state.token_slots};
  SlotsOwed owed{0};
  watch_lines(in, LineWatch{kTimeStepMark, take_watched_line, &pass});
  collect_stress_samples(state, owed, pass.steps);
  // The sample pass's search for its first table may stop at its read
  // limit: the time step pass reads on to the end.
  for (LineView rest; read_view(in, rest);) {
  }
  end_watch(in);
  settle_owed(state, pass, owed);
}

}  // namespace corvel
