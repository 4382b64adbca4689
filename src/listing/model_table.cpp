#include "listing/model_table.hpp"

#include "console/console.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

constexpr int kHeadingLines = 3;

}  // namespace

bool find_model_table(ExtractionState& state, const Fragment& header) {
  ListingReader& in = *state.input_stream;
  for (state.scan_counter = 0; state.scan_counter < kModelScanReads; ++state.scan_counter) {
    if (!advance_window(in, state.line_window)) return false;
    if (contains(text_of(line(state, 3)), header)) {
      say(state.console_out, "\n %s \n", text_of(line(state, 3)));
      // Nothing is taken from these slots here; the split only sets what
      // later splits of shorter lines leave in place.
      split_row(in, state.token_slots, text_of(line(state, 1)), kHeadingSplit);
      for (int heading = 0; heading < kHeadingLines; ++heading)
        read_line(in, line(state, 0));
      return true;
    }
  }
  if (bytes_left(in)) note_read_limit(state, kModelScanReads);
  return false;
}

}  // namespace corvel
