#include "listing/element_list_scan.hpp"
#include "console/console.hpp"
#include "listing/model_table.hpp"
#include "listing/row_tokens.hpp"
#include "reader/listing_reader.hpp"
#include "text/conversions.hpp"

namespace corvel {

namespace {

// Row pairs of the table up to its end line; returns the ids appended. A full
// list still splits each accepted row, so the token slots end as they would.
std::int32_t list_row_pairs(ExtractionState& state) {
  ListingReader& in = *state.input_stream;
  Line& first = line(state, 0);
  Line& second = line(state, 1);
  std::int32_t appended = 0;
  while (read_line(in, first)) {
    if (contains(text_of(first), kElementListEnd) || contains(text_of(first), kTableEnd)) break;
    if (!is_numeric_row(text_of(first))) continue;
    if (!read_line(in, second)) break;
    if (!is_numeric_row(text_of(second))) continue;
    split_row(in, state.token_slots, text_of(first), kRowSplit);
    if (state.element_count >= kMaxElements) {
      state.limits_met.element_list_full = true;
      continue;
    }
    const std::int32_t id = to_integer(text_of(state.token_slots.slot[kIdToken]));
    say(state.console_out, " %ld \n", id);
    state.element_list[state.element_count++] = id;
    ++appended;
  }
  return appended;
}

}  // namespace

void scan_element_list(ExtractionState& state) {
  say(state.console_out, "\n\n elements \n");
  // Without a table the stream stays where the search stopped.
  if (!find_model_table(state, kBarStressHeader)) return;
  const std::int32_t appended = list_row_pairs(state);
  say(state.console_out, "\n\n %d elements detected \n\n", appended);
  rewind_listing(*state.input_stream);
}

}  // namespace corvel
