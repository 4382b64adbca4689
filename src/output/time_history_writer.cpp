#include "output/time_history_writer.hpp"

#include <system_error>
#include <thread>

#include "console/console.hpp"
#include "output/time_history_file.hpp"
#include "platform/stops.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

namespace {

struct FileWriter {
  char name[kOutputNameSize];
  OutputFile out;
};

}  // namespace

// Each time value's field, formatted once for all files, and two writers
// (this thread's and a helper's), each with its own name and stream, and
// the helper's outcomes and why a file failed.
struct WriterRecord {
  char time_fields[kTimeSlots][kNumberFieldWidth];
  FileWriter writers[2];
  FileOutcome outcomes[kMaxElements];
  platform::WriteError errors[kMaxElements];
};

void WriterDeleter::operator()(WriterRecord* record) const {
  delete record;
}

WriterHandle make_writer() {
  return WriterHandle(new WriterRecord);  // not value-initialised: nothing is read before written
}

namespace {

// Reads only the tables, which nothing changes while files are written, so
// two writers can run at once.
FileOutcome write_position(const ExtractionState& state, const WriterRecord& record,
                           std::int32_t position, FileWriter& w, platform::WriteError& error) {
  if (platform::stop_requested()) return FileOutcome::kStopped;
  format_output_name(w.name, state.element_list[position]);
  // A listing named like a history ("1001_stressTH.dat") would be replaced by it.
  if (is_the_listing(*state.input_stream, state.directory, w.name)) return FileOutcome::kIsListing;
  const FileOutcome outcome =
      write_history_file(state.directory, w.name, record.time_fields, state.stress_table[position],
                         state.time_count, w.out);
  error = w.out.error;
  return outcome;
}

void count_not_written(ExtractionState& state, std::int32_t position,
                       const platform::WriteError& error) {
  ExtractionState::NotWritten& not_written = state.findings.not_written;
  if (not_written.count++ > 0) return;
  not_written.first_position = position;
  not_written.first_why = error;
}

// False when the file is not whole.
bool report(ExtractionState& state, std::int32_t position, FileOutcome outcome,
            const platform::WriteError& error) {
  format_output_name(state.output_name, state.element_list[position]);
  if (outcome == FileOutcome::kNotOpened || outcome == FileOutcome::kIsListing) {
    say(state.console_out, kFailedToOpenFile, state.output_name);
    state.findings.output_is_listing[position] = outcome == FileOutcome::kIsListing;
    if (outcome == FileOutcome::kNotOpened) count_not_written(state, position, error);
    return false;
  }
  say(state.console_out, " File: %s opened. \n", state.output_name);
  if (outcome == FileOutcome::kNotWritten) {
    say(state.console_out, " Failed to write file: %s \n", state.output_name);
    count_not_written(state, position, error);
    return false;
  }
  return true;
}

// Below this many rows in all, starting a thread costs more than it saves.
constexpr std::int64_t kHelperWriterRows = 4096;

// Two writers may share the files only if no two positions name the same
// file: the list may hold an id twice, and its file is then written twice.
bool names_distinct(const ExtractionState& state) {
  for (std::int32_t i = 0; i < state.element_count; ++i) {
    for (std::int32_t j = 0; j < i; ++j) {
      if (state.element_list[i] == state.element_list[j]) return false;
    }
  }
  return true;
}

}  // namespace

WritingEnd write_time_histories(ExtractionState& state, WriterRecord& record) {
  // Time row k is slot k + 1; every file shares these fields.
  for (std::int32_t k = 0; k < state.time_count; ++k) {
    format_number_field(state.time_table[k + 1], record.time_fields[k]);
  }
  // Formatting and writing the files is most of this step, and the files
  // are independent: a helper thread writes the second half of the list
  // while this one writes the first. Where no thread can be had, this one
  // writes them all.
  const std::int32_t count = state.element_count;
  std::int32_t helper_from = count;
  std::thread helper;
  const bool worth_a_thread = std::int64_t{count} * state.time_count >= kHelperWriterRows;
  if (count >= 2 && worth_a_thread && names_distinct(state)) {
    helper_from = count / 2;
    try {
      const platform::HelperThreadSignals stops_stay_with_the_run;
      helper = std::thread([&state, &record, helper_from, count] {
        for (std::int32_t p = helper_from; p < count; ++p)
          record.outcomes[p] =
              write_position(state, record, p, record.writers[1], record.errors[p]);
      });
    } catch (const std::system_error&) {
      helper_from = count;
    }
  }
  bool all_written = true;
  bool stopped = false;
  for (std::int32_t p = 0; p < helper_from && !stopped; ++p) {
    const FileOutcome outcome =
        write_position(state, record, p, record.writers[0], record.errors[p]);
    stopped = outcome == FileOutcome::kStopped;
    if (!stopped) all_written &= report(state, p, outcome, record.errors[p]);
  }
  if (helper.joinable()) helper.join();
  // The files are reported in list order: none after one not written whole
  // because of the stop.
  for (std::int32_t p = helper_from; p < count && !stopped; ++p) {
    stopped = record.outcomes[p] == FileOutcome::kStopped;
    if (!stopped) all_written &= report(state, p, record.outcomes[p], record.errors[p]);
  }
  if (stopped) return WritingEnd::kStopped;
  return all_written ? WritingEnd::kAllWritten : WritingEnd::kNotAllWritten;
}

}  // namespace corvel
