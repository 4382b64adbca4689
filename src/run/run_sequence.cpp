#include "run/run_sequence.hpp"

#include <string>

#include "console/console.hpp"
#include "listing/element_list_scan.hpp"
#include "listing/node_table_scan.hpp"
#include "listing/passes_over_time.hpp"
#include "output/time_history_writer.hpp"
#include "platform/stops.hpp"
#include "run/run_notes.hpp"
#include "version.hpp"

namespace corvel {

namespace {

constexpr std::string_view kBanner = "\n\n corvel  ver 1.1    08/20/2004";

// The banner's version is the project's, as far as it shows it (major and
// minor).
constexpr bool banner_shows_version() {
  const std::string_view major_minor =
      kVersion.substr(0, kVersion.find('.', kVersion.find('.') + 1));
  const std::string_view after = kBanner.substr(kBanner.find("ver ") + 4);
  return after.starts_with(major_minor) && after.substr(major_minor.size()).starts_with(" ");
}
static_assert(banner_shows_version(), "the banner's version is not the project's");

// The listing name, refused when the word is longer than the name field. A
// name with a NUL byte is refused too: it would open a different file. A
// name that does not open is followed by the reason.
bool open_input(ExtractionState& state, ConsoleInput& answers, const ReadOptions& reading) {
  const std::size_t length = read_word(answers, state.input_name, kNameChars);
  const bool usable = length > 0 && length <= kNameChars &&
                      std::char_traits<char>::length(state.input_name) == length;
  platform::OpenError error;
  if (usable &&
      open_listing(*state.input_stream, state.directory, state.input_name, reading, error)) {
    say(state.console_out, " File: %s opened. \n", state.input_name);
    return true;
  }
  say(state.console_out, kFailedToOpenFile, state.input_name);
  say_why_not_opened(state.console_out, state.input_name, length, error);
  return false;
}

void ask(ExtractionState& state, std::string_view question) {
  say(state.console_out, question);
  std::fflush(state.console_out);
}

}  // namespace

int run_extraction(ExtractionState& state, const RunIo& io) {
  reset_extraction_state(state);
  state.console_in = io.console_in;
  state.console_out = io.console_out;
  state.directory = io.directory;
  const ReaderHandle reader = make_listing_reader();
  const WriterHandle writer = make_writer();
  state.input_stream = reader.get();

  say(state.console_out, kBanner);
  say(state.console_out, "\n\n by the corvel developers \n contact: see README.md \n");
  if (!io.unused_arguments.empty()) {
    say(state.console_out, " Note: corvel takes no arguments; these are not used: %s \n",
        io.unused_arguments);
  }

  ConsoleInput answers(state.console_in);
  ask(state, "\n\n Enter input filename \n");
  if (!open_input(state, answers, io.reading)) {
    std::fflush(state.console_out);
    state.input_stream = nullptr;
    return kExitFailure;
  }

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
  platform::defer_stops();
  const bool all_written = write_time_histories(state, *writer) == WritingEnd::kAllWritten;
  if (!platform::end_deferred_stops()) {
    // Every history is whole under its name, the one before or the new one.
    say(state.console_out, kStoppedNote);
    platform::end_stopped_run();
  }
  const std::int64_t failed_line = failed_at_line(*state.input_stream);
  say_end_notes(state, failed_line);
  std::fflush(state.console_out);

  close_listing(*state.input_stream);
  state.input_stream = nullptr;
  return all_written && failed_line == 0 ? kExitSuccess : kExitFailure;
}

}  // namespace corvel
