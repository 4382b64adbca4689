#pragma once
// The run's files: one two-column time history per position of the element
// list, time against that element's stress, one row per collected time.

#include <cstdint>
#include <memory>

#include "state/extraction_state.hpp"

namespace corvel {

// The writer's own record (the formatted times, its streams), one a run,
// reserved when the run starts.
struct WriterRecord;
struct WriterDeleter {
  void operator()(WriterRecord* record) const;
};
using WriterHandle = std::unique_ptr<WriterRecord, WriterDeleter>;
WriterHandle make_writer();

// How the writing ended.
enum class WritingEnd : std::uint8_t {
  kAllWritten,
  kNotAllWritten,  // a file could not be opened or written; the others were
  kStopped,        // the run was stopped from outside (platform/stops.hpp)
};

// Writes "<id>_stressTH.dat" for every listed element into the run's
// directory and reports each on the console, in list order. A file that
// cannot be opened or written is reported, counted in the state's findings
// with why, and the others are still written. A stop of the run ends the
// writing: each file begun is put away, and no more are reported.
WritingEnd write_time_histories(ExtractionState& state, WriterRecord& record);

}  // namespace corvel
