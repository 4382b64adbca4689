#include "run/run_sequence.hpp"

#include <string>

#include "console/console.hpp"
#include "listing/passes.hpp"
#include "listing/passes_over_time.hpp"
#include "output/time_history_writer.hpp"

namespace corvel {

namespace {

// The listing name, refused when the word is longer than the name field. A
// name with a NUL byte is refused too: it would open a different file.
bool open_input(ExtractionState& state, ConsoleInput& answers, const ReadOptions& reading) {
  const std::size_t length = read_word(answers, state.input_name, kNameChars);
  const bool usable =
      length <= kNameChars && std::char_traits<char>::length(state.input_name) == length;
  return usable && open_listing(*state.input_stream, state.directory, state.input_name, reading);
}

void ask(ExtractionState& state, std::string_view question) {
  say(state.console_out, question);
  std::fflush(state.console_out);
}

// The notes that tell the user that a capacity or a read limit kept data
// out of the histories; the files alone cannot show it.
constexpr std::string_view kElementListNote =
    " Note: the element table holds more than 100 elements; the first 100 are written. \n";
constexpr std::string_view kTimeTableNote =
    " Note: the listing holds more than 199999 time values; the first 199999 are written. \n";
constexpr std::string_view kReadLimitNote =
    " Note: corvel stopped reading the listing at line %ld; anything after it is not in the "
    "histories. \n";
static_assert(kMaxElements == 100 && kTimeSlots - 1 == 199999, "the notes name the capacities");

void say_limits_met(ExtractionState& state) {
  const ExtractionState::LimitsMet& met = state.limits_met;
  if (met.element_list_full) say(state.console_out, kElementListNote);
  if (met.time_table_full) say(state.console_out, kTimeTableNote);
  if (met.stopped_reading_at != 0) say(state.console_out, kReadLimitNote, met.stopped_reading_at);
}

}  // namespace

int run_extraction(ExtractionState& state, const RunIo& io) {
  reset_extraction_state(state);
  state.console_in = io.console_in;
  state.console_out = io.console_out;
  state.directory = io.directory;
  const ReaderHandle reader = make_listing_reader();
  state.input_stream = reader.get();
  state.time_table[0] = kTimeFloor;

  say(state.console_out, "\n\n corvel  ver 1.1    08/20/2004");
  say(state.console_out, "\n\n by the corvel developers \n contact: see README.md \n");

  ConsoleInput answers(state.console_in);
  ask(state, "\n\n Enter input filename \n");
  if (!open_input(state, answers, io.reading)) {
    say(state.console_out, " Failed to open file: %s \n", state.input_name);
    std::fflush(state.console_out);
    state.input_stream = nullptr;
    return kExitFailure;
  }
  say(state.console_out, " File: %s opened. \n", state.input_name);

  say(state.console_out, "\n Select excitation axis \n");
  ask(state, "  1=X  2=Y  3=Z \n");
  read_integer_answer(answers, state.axis_code);

  scan_node_table(state);

  ask(state, "\n What is the reference node? \n");
  read_integer_answer(answers, state.reference_node);

  scan_element_list(state);
  say(state.console_out, "\n ref 1 \n");
  read_times_and_samples(state, io.share_reads);
  say(state.console_out, "\n\n ref 2    i=%ld \n", state.scan_counter);
  const bool all_written = write_time_histories(state);
  say_limits_met(state);
  std::fflush(state.console_out);

  close_listing(*state.input_stream);
  state.input_stream = nullptr;
  return all_written ? kExitSuccess : kExitFailure;
}

}  // namespace corvel
