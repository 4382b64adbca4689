#include "listing/passes_over_time.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "listing/passes.hpp"
#include "reader/listing_reader.hpp"
#include "reader/token_split.hpp"

namespace corvel {

namespace {

// The time step pass watches up to its own read limit: the sample pass must
// read at least as far unless the listing ends first. Its locate step reads
// on (or counts on at the end of the file) to its limit, and its collection
// step, once started, to its own.
static_assert(kLocateReads >= kTimeStepReads && kCollectReads >= kTimeStepReads,
              "one read serves the time step pass only while the sample pass reads as far");

// Run one after the other, the sample pass would start from the token slots
// the time step pass left, which are known only when that pass has read its
// last line. So, while the two share a read:
// - the time step pass splits into slots of its own;
// - the state's slots 1 to `split_through` hold what the sample pass split
//   itself (splits fill slots from slot 1 on); the others are owed by the
//   time step pass;
// - a sample taken from an owed stress token is stored as kOwedSample, a
//   value no conversion yields;
// and when the time step pass has ended, the owed slots take its values and
// the owed samples the stress of its slot.
struct SharedRead {
  ExtractionState* state = nullptr;
  TokenSlots time_slots{};
  int split_through = kTokenSlots;  // nothing is owed while the passes read apart
};
SharedRead shared;

const float kOwedSample = std::numeric_limits<float>::quiet_NaN();

void take_watched_line(void* context, std::string_view line) {
  auto& read = *static_cast<SharedRead*>(context);
  take_time_step_line(*read.state, read.time_slots, line);
}

void settle_owed(ExtractionState& state) {
  for (int n = shared.split_through + 1; n <= kTokenSlots; ++n)
    state.token_slots.slot[n] = shared.time_slots.slot[n];
  const float owed_stress = stress_value(shared.time_slots.slot[kStressToken]);
  for (std::int32_t e = 0; e < state.element_count; ++e) {
    float* row = state.stress_table[e];
    std::replace_if(
        row, row + state.stress_columns_written, [](float v) { return std::isnan(v); },
        owed_stress);
  }
  shared.split_through = kTokenSlots;
}

}  // namespace

RowSample split_sample_row(ExtractionState& state, std::string_view line) {
  const int tokens = split_row(state.token_slots, line, kRowSplit);
  shared.split_through = std::max(shared.split_through, tokens);
  const TokenSlots& slots = state.token_slots;
  return {to_integer(text_of(slots.slot[kIdToken])), shared.split_through >= kStressToken
                                                         ? stress_value(slots.slot[kStressToken])
                                                         : kOwedSample};
}

void read_times_and_samples(ExtractionState& state, bool share_reads) {
  ListingReader& in = *state.input_stream;
  if (!share_reads || !at_first_byte(in)) {
    read_time_steps(state);
    collect_stress_samples(state);
    return;
  }
  shared.state = &state;
  shared.time_slots = state.token_slots;
  shared.split_through = 0;
  watch_lines(in, LineWatch{kTimeStepMark, kTimeStepReads, take_watched_line, &shared});
  collect_stress_samples(state);
  if (watch_stopped_early(in)) note_read_limit(state, kTimeStepReads);
  end_watch(in);
  settle_owed(state);
}

}  // namespace corvel
