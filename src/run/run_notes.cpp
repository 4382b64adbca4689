/*
 * Writes the notes a run ends with, and the note for a listing that could not be opened, to the
 * console through say, with % placeholders filled from a list of texts. say_end_notes reads the
 * limits met, the findings and the stored-cell bits of the ExtractionState in a fixed order:
 * limits, read failure, outputs that are the listing, unwritten files, an empty result, missing
 * values, then passed-over values. Each note that names an element's file first formats that name
 * into state.output_name, so those notes share one buffer and are written one after another.
 */
#include "run/run_notes.hpp"

#include <bit>
#include <cstring>
#include <string_view>

#include "blocks/listing_format.hpp"
#include "console/console.hpp"
#include "output/number_field.hpp"
#include "output/time_history_file.hpp"

namespace corvel {

namespace {

constexpr std::string_view kElementListNote =
    " Note: the element table holds more than 100 elements; the first 100 are written. \n";
constexpr std::string_view kTimeTableNote =
    " Note: the listing holds more than 199999 time values; the first 199999 are written. \n";
constexpr std::string_view kReadLimitNote =
    " Note: corvel stopped reading the listing at line %ld; anything after it is not in the "
    "histories. \n";
// The capacities are spelled out as numbers in the note texts; these asserts stop a change of
// kMaxElements, kTimeSlots or kNameChars from leaving the notes wrong.
static_assert(kMaxElements == 100 && kTimeSlots - 1 == 199999, "the notes name the capacities");
static_assert(kNameChars == 4095, "the note names the longest name");

constexpr std::string_view kReadFailedNote =
    " Note: reading the listing failed at line %ld; anything after it is not in the histories. \n";
constexpr std::string_view kIsListingNote =
    " Note: %s is the listing itself; it was not written over. \n";
constexpr std::string_view kNoAccelerationNote =
    " Note: no acceleration table was found; no files were written. \n";
constexpr std::string_view kNoBarElementNote =
    " Note: no bar element was found after the first acceleration table; no files were "
    "written. \n";
constexpr std::string_view kNoTimeNote =
    " Note: no time value was found; the files hold no rows. \n";
constexpr std::string_view kMissingValuesNote =
    " Note: %d stress values were not found in the listing; the files hold 0.0 for them, the "
    "first for element %d at time %s. \n";
constexpr std::string_view kMissingValueNote =
    " Note: 1 stress value was not found in the listing; the files hold 0.0 for it, for element "
    "%d at time %s. \n";

constexpr std::string_view kNotWrittenNote =
    " Note: 1 history file could not be written: %s (%s). \n";
constexpr std::string_view kNotWrittenNotes =
    " Note: %d history files could not be written; the first: %s (%s). \n";

constexpr std::string_view kPassedOverNote =
    " Note: %d stress values were passed over, each under a time that already had one for its "
    "element; the first of them: element %d at line %ld. \n";
constexpr std::string_view kPassedOverOneNote =
    " Note: 1 stress value was passed over, under a time that already had one for its element: "
    "element %d at line %ld. \n";

// Row k's time as the files write it, without its leading blanks.
std::string_view time_as_written(const ExtractionState& state, std::int32_t row,
                                 char (&field)[kNumberFieldWidth]) {
  // Row k's time is read from time_table[row + 1] and formatted into the caller's field; the view
  // returned points into that field, so the field must outlive the view.
  format_number_field(state.time_table[row + 1], field);
  const std::string_view text(field, kNumberFieldWidth);
  return text.substr(text.find_first_not_of(' '));
}

void say_missing_cells(ExtractionState& state) {
  const MissingCells missing = find_missing_cells(state);
  if (missing.count == 0) return;
  char field[kNumberFieldWidth];
  const std::string_view time = time_as_written(state, missing.row, field);
  const Decimal id(state.element_list[missing.position]);
  if (missing.count == 1) {
    // One missing value gets its own wording without a count; more give the count and name the
    // first, the one with the earliest row.
    say(state.console_out, kMissingValueNote, {id.text(), time});
  } else {
    say(state.console_out, kMissingValuesNote, {Decimal(missing.count).text(), id.text(), time});
  }
}

std::string_view why_not_written(const platform::WriteError& error) {
  using platform::WriteFailure;
  switch (error.why) {
    case WriteFailure::kFolder:
      return "a folder has that name";
    case WriteFailure::kNoSpace:
      return "no space is left on the device";
    case WriteFailure::kQuota:
      return "the disk quota is used up";
    case WriteFailure::kDenied:
      return "permission to write was denied";
    case WriteFailure::kReadOnly:
      return "the file system is read-only";
    // With no specific case, the note carries the system's own message text instead.
    case WriteFailure::kNone:
    case WriteFailure::kOther:
      break;
  }
  return error.message;
}

void say_not_written(ExtractionState& state) {
  const ExtractionState::NotWritten& not_written = state.findings.not_written;
  if (not_written.count == 0) return;
  // Only the position of the first unwritten file was kept, so its name is rebuilt here from that
  // element's id.
  format_output_name(state.output_name, state.element_list[not_written.first_position]);
  const std::string_view why = why_not_written(not_written.first_why);
  if (not_written.count == 1) {
    say(state.console_out, kNotWrittenNote, {state.output_name, why});
  } else {
    say(state.console_out, kNotWrittenNotes,
        {Decimal(not_written.count).text(), state.output_name, why});
  }
}

void say_passed_over(ExtractionState& state) {
  const ExtractionState::PassedOver& passed = state.findings.passed_over;
  if (passed.count == 0) return;
  const Decimal id(passed.first_id);
  const Decimal line(passed.first_line);
  if (passed.count == 1) {
    say(state.console_out, kPassedOverOneNote, {id.text(), line.text()});
  } else {
    say(state.console_out, kPassedOverNote, {Decimal(passed.count).text(), id.text(), line.text()});
  }
}

}  // namespace

void say_why_not_opened(std::FILE* out, const char* name, std::size_t length,
                        const platform::OpenError& error) {
  using platform::OpenFailure;
  if (length == 0) {
    say(out, " Note: no name was given. \n");
  } else if (length > kNameChars) {
    say(out, " Note: the name is longer than 4095 bytes. \n");
  } else if (std::strlen(name) != length || error.why == OpenFailure::kNoSuchFile) {
    // No file's name holds a NUL byte.
    say(out, " Note: there is no such file. \n");
  } else if (error.why == OpenFailure::kFolder) {
    say(out, " Note: that is a folder, not a file. \n");
  } else if (error.why == OpenFailure::kNotRegularFile) {
    say(out, " Note: that is not a regular file. \n");
  } else if (error.why == OpenFailure::kDenied) {
    say(out, " Note: permission to read it was denied. \n");
  } else if (error.why == OpenFailure::kArchive) {
    // Here error.message names the archive's kind, and formats_read lists the listing forms this
    // build reads.
    say(out, " Note: that is a %s archive; corvel reads a listing %s. \n",
        {error.message, formats_read()});
  } else {
    say(out, " Note: the system refused to open it: %s. \n", error.message);
  }
}

// Counts, over every element, the rows whose stored-cell bit is clear, and keeps the earliest such
// row; a tie goes to the element at the lower position, since only a strictly earlier row replaces
// the one kept.
MissingCells find_missing_cells(const ExtractionState& state) {
  MissingCells missing;
  const std::int32_t rows = state.time_count;
  std::int32_t first_row = rows;
  for (std::int32_t p = 0; p < state.element_count; ++p) {
    const std::uint64_t* stored = state.stored_cells[p];
    for (std::int32_t word = 0; word * 64 < rows; ++word) {
      std::uint64_t absent = ~stored[word];
      // Bits past the last row are masked off in the final, partial word. With 70 rows, word 1
      // covers rows 64 to 69, so 70 - 64 = 6 and the mask (1 << 6) - 1 keeps its six low bits.
      // With 128 rows no word is partial, and the mask is never applied.
      if (rows - word * 64 < 64) absent &= (std::uint64_t{1} << (rows - word * 64)) - 1;
      if (absent == 0) continue;
      missing.count += std::popcount(absent);
      // The lowest clear bit gives the element's earliest missing row in that word.
      const std::int32_t row = word * 64 + std::countr_zero(absent);
      if (row < first_row) {
        first_row = row;
        missing.row = row;
        missing.position = p;
      }
    }
  }
  return missing;
}

void say_end_notes(ExtractionState& state, std::int64_t failed_line) {
  std::FILE* out = state.console_out;
  const ExtractionState::LimitsMet& met = state.limits_met;
  if (met.element_list_full) say(out, kElementListNote);
  if (met.time_table_full) say(out, kTimeTableNote);
  // stopped_reading_at is a listing line; 0 means the read limit was never met.
  if (met.stopped_reading_at != 0) say(out, kReadLimitNote, met.stopped_reading_at);

  // A failed_line of 0 means no read failed.
  if (failed_line != 0) say(out, kReadFailedNote, failed_line);
  for (std::int32_t p = 0; p < state.element_count; ++p) {
    if (!state.findings.output_is_listing[p]) continue;
    format_output_name(state.output_name, state.element_list[p]);
    say(out, kIsListingNote, state.output_name);
  }
  say_not_written(state);
  // With no element, the run wrote nothing, and the note says whether it got as far as an
  // acceleration table. The no-time note is given only when elements exist.
  if (state.element_count == 0) {
    say(out, state.findings.acceleration_header_found ? kNoBarElementNote : kNoAccelerationNote);
  } else if (state.time_count == 0) {
    say(out, kNoTimeNote);
  }
  say_missing_cells(state);
  say_passed_over(state);
}

}  // namespace corvel
