#include "listing/passes_over_time.hpp"

#include <algorithm>
#include <cmath>

#include "listing/passes.hpp"
#include "reader/conversions.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

// The time step pass while it watches: the state it fills and its own slots.
struct WatchingPass {
  ExtractionState* state;
  TokenSlots slots;
};

void take_watched_line(void* context, std::string_view line) {
  auto& pass = *static_cast<WatchingPass*>(context);
  take_time_step_line(*pass.state, pass.slots, line);
}

constexpr std::uint32_t kEverySlot = ((2U << kTokenSlots) - 1) & ~1U;

// The state's slots as if the time step pass had run first: the slots the
// sample pass has not filled hold the time step pass's, and owed samples
// take the stress of its slot 8.
void settle_owed(ExtractionState& state, const TokenSlots& time_slots) {
  TokenSlots& slots = state.token_slots;
  for (int n = 1; n <= kTokenSlots; ++n) {
    if (is_owed(slots, n)) slots.slot[n] = time_slots.slot[n];
  }
  slots.owed = 0;
  const float owed_value = to_single(to_real(text_of(time_slots.slot[8])));
  for (std::int32_t e = 0; e < state.element_count; ++e) {
    float* row = state.stress_table[e];
    std::replace_if(
        row, row + state.stress_columns_written, [](float v) { return std::isnan(v); }, owed_value);
  }
}

}  // namespace

void read_times_and_samples(ExtractionState& state, bool share_reads) {
  ListingReader& in = *state.input_stream;
  if (!share_reads || !at_first_byte(in)) {
    read_time_steps(state);
    collect_stress_samples(state);
    return;
  }
  static WatchingPass pass;
  pass.state = &state;
  pass.slots = state.token_slots;
  state.token_slots.owed = kEverySlot;
  watch_lines(in, LineWatch{kTimeStepMark, kTimeStepReads, take_watched_line, &pass});
  collect_stress_samples(state);
  end_watch(in);
  settle_owed(state, pass.slots);
}

}  // namespace corvel
