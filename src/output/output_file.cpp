#include "output/output_file.hpp"

namespace corvel {

namespace {

void flush(OutputFile& out) {
  if (!out.failed && !platform::write_all(out.file, out.buffer, out.used)) out.failed = true;
  out.used = 0;
}

}  // namespace

bool open_output(OutputFile& out, platform::Directory dir, const char* name) {
  out.failed = false;
  out.used = 0;
  return platform::create_output_file(dir, name, out.file);
}

char* next_bytes(OutputFile& out, std::size_t n) {
  if (out.used + n > kWriteBufferSize) flush(out);
  char* at = out.buffer + out.used;
  out.used += n;
  return at;
}

bool close_output(OutputFile& out) {
  flush(out);
  if (!platform::close_file(out.file)) out.failed = true;
  return !out.failed;
}

}  // namespace corvel
