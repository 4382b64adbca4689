#include "state/extraction_state.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <type_traits>

namespace corvel {

// calloc's zeroed pages hold an ExtractionState with every start value of
// zero, which its fields' initialisers all are.
static_assert(std::is_aggregate_v<ExtractionState> &&
                  std::is_trivially_destructible_v<ExtractionState>,
              "the state lives in memory from calloc");

void StateDeleter::operator()(ExtractionState* state) const {
  std::free(state);
}

StateHandle make_extraction_state() {
  return StateHandle(static_cast<ExtractionState*>(std::calloc(1, sizeof(ExtractionState))));
}

void reset_extraction_state(ExtractionState& state) {
  state.input_name[0] = '\0';
  state.axis_code = 0;
  state.reference_node = 0;

  // Slots past next_time_slot were never written.
  std::fill(state.time_table + 1, state.time_table + std::max(1, state.next_time_slot), 0.0);
  state.time_table[0] = kTimeFloor;
  state.next_time_slot = 1;
  state.time_count = 0;

  // Stores only reach rows below the element count and columns below the mark.
  for (int row = 0; row < state.element_count; ++row) {
    std::fill_n(state.stress_table[row], state.stress_columns_written, 0.0F);
    std::fill_n(state.stored_cells[row], (state.stress_columns_written + 63) / 64, 0U);
  }
  state.stress_columns_written = 0;
  std::fill(std::begin(state.element_list), std::end(state.element_list), 0);
  state.element_count = 0;

  for (Line& l : state.line_window) {
    l.text[0] = '\0';
    l.size = 0;
  }
  for (Token& t : state.token_slots.slot) {
    t.text[0] = '\0';
    t.size = 0;
  }
  state.scan_counter = 0;
  state.output_name[0] = '\0';
  state.limits_met = {};
  state.findings = {};
}

void note_read_limit(ExtractionState& state, std::int32_t limit) {
  std::int32_t& at = state.limits_met.stopped_reading_at;
  if (at == 0 || limit < at) at = limit;
}

}  // namespace corvel
