#pragma once
// The one record of a run: the data every scan, pass and the writer share,
// field for field as the run's data model names them. The tables are
// fixed-capacity, reserved once in zeroed pages from the system
// (make_extraction_state), so that the 80 MB stress table costs only the
// pages a run writes. Each run has its own: two runs in one process do not
// meet. The machinery that reads and writes keeps records of its own.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/files.hpp"
#include "state/capacities.hpp"
#include "text/line.hpp"

namespace corvel {

struct ListingReader;

struct ExtractionState {
  // Where the run talks and where its listing and files are; set by
  // run_extraction from what it is given.
  std::FILE* console_in = nullptr;
  std::FILE* console_out = nullptr;
  platform::Directory directory{};

  char input_name[kNameChars + 1];
  ListingReader* input_stream = nullptr;  // the run's reader, open on the listing
  std::int32_t axis_code;
  std::int32_t reference_node;

  double time_table[kTimeSlots];
  std::int32_t next_time_slot;
  std::int32_t time_count;
  std::int32_t element_list[kMaxElements];
  std::int32_t element_count;
  float stress_table[kMaxElements][kSampleColumns];
  // Bit k of row e: the stress sample pass stored a value in that cell. A
  // cell it never stored reads 0.0 like a stored 0.0, and the run must say
  // which it wrote.
  std::uint64_t stored_cells[kMaxElements][kStoredCellWords];

  Line line_window[kWindowLines];
  TokenSlots token_slots;
  std::int64_t scan_counter;

  char output_name[kOutputNameSize];

  // One past the highest stress column a run has written, so that the next
  // run in the same process clears only what the last one touched.
  std::int32_t stress_columns_written;

  // What the capacities and read limits kept out of the histories, for the
  // notes at the end of the run.
  struct LimitsMet {
    bool element_list_full;           // a row pair the element list had no room for
    bool time_table_full;             // an increasing time the time table had no room for
    std::int32_t stopped_reading_at;  // the smallest read limit that stopped a loop early, or 0
  } limits_met;

  // What else the files cannot show, for the notes after the limits'.
  struct PassedOver {
    std::int64_t count;       // stress values for a cell that held one already
    std::int32_t first_id;    // the first one's element
    std::int64_t first_line;  // and the line of the listing its row pair begins at
  };
  struct NotWritten {
    std::int32_t count;           // history files not opened or not written whole
    std::int32_t first_position;  // the first one's in the list
    platform::WriteError first_why;
  };
  struct Findings {
    bool acceleration_header_found;        // by the node table scan
    bool output_is_listing[kMaxElements];  // the file of that position is the listing
    PassedOver passed_over;                // by the stress sample pass
    NotWritten not_written;                // by the writer, the listing itself aside
  } findings;
};

// A loop over the listing stopped at its read limit with bytes left to read.
void note_read_limit(ExtractionState& state, std::int32_t limit);

// A state for a run, in zeroed pages that cost memory only once written;
// null when the system has no room for it.
struct StateDeleter {
  void operator()(ExtractionState* state) const;
};
using StateHandle = std::unique_ptr<ExtractionState, StateDeleter>;
StateHandle make_extraction_state();

// Puts every field back to its start value, clearing only the table cells an
// earlier run in this process can have written.
void reset_extraction_state(ExtractionState& state);

inline void mark_stored(ExtractionState& state, int row, std::int32_t column) {
  state.stored_cells[row][column / 64] |= std::uint64_t{1} << (column % 64);
}
inline bool is_stored(const ExtractionState& state, int row, std::int32_t column) {
  return (state.stored_cells[row][column / 64] >> (column % 64) & 1U) != 0;
}

inline Line& line(ExtractionState& state, int n) {
  return state.line_window[n];
}

}  // namespace corvel
