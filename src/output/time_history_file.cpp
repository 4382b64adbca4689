/*
 * Writes one bar's history as fixed-width rows, each pairing a time field formatted beforehand
 * with a stress formatted here, under a name built from the element id.
 */
#include "output/time_history_file.hpp"

#include <charconv>
#include <cstring>
#include <string_view>

namespace corvel {

namespace {

constexpr std::string_view kNameSuffix = "_stressTH.dat";
constexpr std::string_view kRowEnd = " \r\n";  // the format's " \n", its line end as CR LF
// 1 + 12 + 1 + 12 + 3 = 29 bytes per row, far below kWriteBufferSize, so next_bytes always has
// room.
constexpr std::size_t kRowSize = 1 + kNumberFieldWidth + 1 + kNumberFieldWidth + kRowEnd.size();

}  // namespace

void format_output_name(char* name, std::int32_t id) {
  char* end = std::to_chars(name, name + kOutputNameSize, id).ptr;
  std::memcpy(end, kNameSuffix.data(), kNameSuffix.size());
  end[kNameSuffix.size()] = '\0';
}

FileOutcome write_history_file(platform::Directory dir, const char* name,
                               const char (*time_fields)[kNumberFieldWidth], const float* stresses,
                               std::int32_t rows, OutputFile& out) {
  if (!open_output(out, dir, name)) return FileOutcome::kNotOpened;
  // Stops taking rows once the stream failed or the run was stopped; close_output then removes the
  // file.
  for (std::int32_t k = 0; k < rows && !out.failed && !out.stopped; ++k) {
    char* row = next_bytes(out, kRowSize);
    row[0] = ' ';
    std::memcpy(row + 1, time_fields[k], kNumberFieldWidth);
    row[1 + kNumberFieldWidth] = ' ';
    format_number_field(static_cast<double>(stresses[k]), row + 2 + kNumberFieldWidth);
    std::memcpy(row + 2 + 2 * kNumberFieldWidth, kRowEnd.data(), kRowEnd.size());
  }
  if (close_output(out)) return FileOutcome::kWritten;
  // When the stream both failed and was stopped, the stop decides the outcome.
  return out.stopped ? FileOutcome::kStopped : FileOutcome::kNotWritten;
}

}  // namespace corvel
