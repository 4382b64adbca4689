#pragma once
// One time history file: "<id>_stressTH.dat", one row per time value, each
// " %12.4e %12.4e \n" with its line end written as CR LF.

#include <cstdint>

#include "output/number_field.hpp"
#include "output/output_file.hpp"
#include "state/capacities.hpp"

namespace corvel {

// "%ld_stressTH.dat" into `name` (kOutputNameSize bytes).
void format_output_name(char* name, std::int32_t id);

// kIsListing: the name is the listing's own file, which is never opened.
// kStopped: the run was stopped from outside while the file was written.
enum class FileOutcome : std::uint8_t { kWritten, kNotOpened, kNotWritten, kIsListing, kStopped };

// Writes the file named `name` in `dir`: row k pairs time_fields[k] (the
// formatted time, kNumberFieldWidth bytes) with stresses[k], for k below
// `rows`. Uses `out` as its stream; out.error says why a file was not
// opened or written. A file that could not be written whole does not get
// its name: a part of a history must not stay looking like one, and the
// file of that name before stays as it was.
FileOutcome write_history_file(platform::Directory dir, const char* name,
                               const char (*time_fields)[kNumberFieldWidth], const float* stresses,
                               std::int32_t rows, OutputFile& out);

}  // namespace corvel
