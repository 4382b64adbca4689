#pragma once
// What a run says when the files alone cannot show what happened: why the
// listing did not open, and, after the line of its last file, the notes of
// the limits met and of what the listing lacked or the run could not do.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.hpp"
#include "state/extraction_state.hpp"

namespace corvel {

// The line after " Failed to open file: ..." for the listing's name: what
// was typed (`length` bytes, its text `name`) and what the system said.
void say_why_not_opened(std::FILE* out, const char* name, std::size_t length,
                        const platform::OpenError& error);

// The cells (list position, time row) below the element and time counts
// that the stress sample pass never stored: how many, and the first by
// time row and then by position.
struct MissingCells {
  std::int64_t count = 0;
  std::int32_t row = 0;
  std::int32_t position = 0;
};
MissingCells find_missing_cells(const ExtractionState& state);

// The console's last line when a stop from outside ended the run
// (platform/stops.hpp).
inline constexpr std::string_view kStoppedNote =
    " Note: the run was stopped before it ended; the histories it had not written are not in "
    "the folder. \n";

// Every note after the files, in their order; `failed_line` is where a read
// of the listing failed, or 0.
void say_end_notes(ExtractionState& state, std::int64_t failed_line);

}  // namespace corvel
