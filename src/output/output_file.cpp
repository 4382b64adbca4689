/*
 * Gathers a file's bytes in one buffer and writes them out when it fills or the file closes. The
 * first write failure and any stop are kept in the record, and close then decides whether the file
 * gets its name.
 */
#include "output/output_file.hpp"

#include "platform/stops.hpp"

namespace corvel {

namespace {

// After a failure the buffer is still emptied without being written, so callers can keep taking
// room. The stop is checked once per buffer.
void flush(OutputFile& out) {
  if (!out.failed && !platform::write_all(out.file.file, out.buffer, out.used, out.error)) {
    out.failed = true;
  }
  out.used = 0;
  if (platform::stop_requested()) out.stopped = true;
}

}  // namespace

// Resets every flag, so one OutputFile serves file after file.
bool open_output(OutputFile& out, platform::Directory dir, const char* name) {
  out.failed = false;
  out.stopped = false;
  out.used = 0;
  out.error = {};
  return platform::begin_replacement(dir, name, out.file, out.error);
}

char* next_bytes(OutputFile& out, std::size_t n) {
  if (out.used + n > kWriteBufferSize) flush(out);
  char* at = out.buffer + out.used;
  out.used += n;
  return at;
}

bool close_output(OutputFile& out) {
  flush(out);
  if (out.failed || out.stopped) {
    platform::abandon_replacement(out.file);
    return false;
  }
  if (!platform::finish_replacement(out.file, out.error)) out.failed = true;
  return !out.failed;
}

}  // namespace corvel
