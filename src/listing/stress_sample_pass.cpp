#include "listing/stress_sample_pass.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "console/console.hpp"
#include "listing/element_positions.hpp"
#include "listing/row_tokens.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

// A row's element id and stress; a stress token the time step pass owes is
// not known yet.
struct RowSample {
  std::int32_t id;
  float stress;
};

// Nearly every row fills all nine slots, and nothing reads them until a
// shorter row or the end of the pass: such a row's text is held instead,
// and split into the slots only then.
struct HeldRow {
  Line text;
  bool held = false;
};

void put_held_row_into_slots(ExtractionState& state, HeldRow& row) {
  if (!row.held) return;
  split_row(*state.input_stream, state.token_slots, text_of(row.text), kRowSplit);
  row.held = false;
}

// A row pair's first line: the id and the stress taken from its tokens, and
// the token slots as the split of it leaves them.
RowSample take_sample_row(ExtractionState& state, SlotsOwed& owed, HeldRow& held,
                          std::string_view line) {
  const ListingReader& in = *state.input_stream;
  std::string_view id, stress;
  static_assert(kRowSplit == 9 && kIdToken == 1 && kStressToken == 8);
  if (find_first_and_eighth(in, line, id, stress)) {
    std::memcpy(held.text.text, line.data(), line.size());
    held.text.size = static_cast<std::uint8_t>(line.size());
    held.held = true;
    owed.split_through = kTokenSlots;
    return {to_integer(id), stress_value(stress)};
  }
  put_held_row_into_slots(state, held);
  const int tokens = split_row(in, state.token_slots, line, kRowSplit);
  owed.split_through = std::max(owed.split_through, tokens);
  const TokenSlots& slots = state.token_slots;
  return {to_integer(text_of(slots.slot[kIdToken])), owed.split_through >= kStressToken
                                                         ? stress_value(slots.slot[kStressToken])
                                                         : kOwedSample};
}

bool holds_rejected_capital(std::string_view text) {
  return text.find(kRejectS) != std::string_view::npos ||
         text.find(kRejectF) != std::string_view::npos;
}

// A row pair's place in the listing: the time row of the step it was
// printed under, and its first line, for the note of a value passed over.
struct PairAt {
  std::int64_t time_row;
  const LineView& first;
};

void pass_over(ExtractionState& state, std::int32_t id, const PairAt& at) {
  ExtractionState::PassedOver& passed = state.findings.passed_over;
  if (passed.count++ > 0) return;
  passed.first_id = id;
  passed.first_line = line_of_read(*state.input_stream, at.first);
}

// Stores the value at every position holding the id, in the pair's time
// row, where no value was stored before. A row before the first step or
// past the time table is not stored.
void store_sample(ExtractionState& state, const ElementPositions& index, const RowSample& row,
                  const PairAt& at) {
  static_assert(kSampleColumns >= kTimeSlots - 1);
  if (at.time_row < 0 || at.time_row >= kTimeSlots - 1) return;
  const auto column = static_cast<std::int32_t>(at.time_row);
  const Positions positions = positions_of(index, row.id);
  if ((positions.bits[0] | positions.bits[1]) == 0) return;
  for (int word = 0; word < 2; ++word) {
    for (std::uint64_t bits = positions.bits[word]; bits != 0; bits &= bits - 1) {
      const int e = word * 64 + std::countr_zero(bits);
      if (is_stored(state, e, column)) {
        pass_over(state, row.id, at);
        continue;
      }
      state.stress_table[e][column] = row.stress;
      mark_stored(state, e, column);
    }
  }
  state.stress_columns_written = std::max(state.stress_columns_written, column + 1);
}

// One bar stress table, from the line after its header to a "MAXIMUM" line
// or end of file. Its lines are not counted. Nothing after this pass looks
// at the lines it reads, so they are read in place.
void collect_table(ExtractionState& state, SlotsOwed& owed, HeldRow& held,
                   const ElementPositions& index, const std::int64_t& steps) {
  ListingReader& in = *state.input_stream;
  LineView first, second;
  while (read_view(in, first)) {
    // Only a line with a marker capital can end the table or be rejected.
    if (holds_marker_capital(first)) {
      if (contains(first.text, kTableEnd)) return;
      if (holds_rejected_capital(first.text)) continue;
    }
    if (!is_numeric_row(first)) continue;
    // A time step line holds a rejected capital, so the steps marked
    // before this line are those marked before its first byte; the second
    // line may mark the next.
    static_assert(kTimeStepMark.text.find(kRejectS) != std::string_view::npos);
    const std::int64_t step = steps;
    if (!read_second_line(in, first, second)) return;
    if (!is_numeric_row(second)) continue;
    const RowSample row = take_sample_row(state, owed, held, first.text);
    store_sample(state, index, row, PairAt{step - 1, first});
  }
}

// The tables from the one whose header the locate step found. That first
// table is collected only when it belongs to a time step, as every later
// one does; a table printed before the first time step is the initial
// state's, and its lines are read by the outer read as any others.
void collect_from_tables(ExtractionState& state, SlotsOwed& owed, HeldRow& held,
                         bool first_belongs_to_a_step, const std::int64_t& steps) {
  say(state.console_out, "\n bar stress \n");
  ElementPositions index;
  index_positions(index, state.element_list, state.element_count);
  ListingReader& in = *state.input_stream;
  if (first_belongs_to_a_step) collect_table(state, owed, held, index, steps);
  LineView l;
  for (state.scan_counter = 0; read_view(in, l); ++state.scan_counter) {
    if (line_holds(l, kBarStressHeader)) collect_table(state, owed, held, index, steps);
  }
}

void locate_and_collect(ExtractionState& state, SlotsOwed& owed, HeldRow& held,
                        const std::int64_t& steps) {
  Line& l = line(state, 0);
  bool after_a_time_step = false;
  for (state.scan_counter = 0; state.scan_counter < kLocateReads; ++state.scan_counter) {
    // The locate step does not stop at end of file: it keeps testing the last
    // line read until its count runs out. That line did not hold the header
    // (or the collection would have run), so the count can jump to its end.
    const bool read = read_line(*state.input_stream, l);
    if (contains(text_of(l), kBarStressHeader)) {
      collect_from_tables(state, owed, held, after_a_time_step, steps);
      return;
    }
    if (!read) state.scan_counter = kLocateReads - 1;
    after_a_time_step = after_a_time_step || contains(text_of(l), kTimeStepMark);
  }
  // Counted on at the end of the file, it stopped nothing.
  if (bytes_left(*state.input_stream)) note_read_limit(state, kLocateReads);
}

}  // namespace

void collect_stress_samples(ExtractionState& state, SlotsOwed& owed, const std::int64_t& steps) {
  HeldRow held;
  locate_and_collect(state, owed, held, steps);
  put_held_row_into_slots(state, held);
}

}  // namespace corvel
