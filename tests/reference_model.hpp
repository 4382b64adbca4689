#pragma once
// A plain reading of a listing, written from the rules alone: the listing is
// a string read one byte at a time, a line is a std::string, a token split
// is a loop over bytes, and the whole run (the scans, the passes and the
// sample column rule) is modelled in a few direct loops. No block, index,
// view, look-ahead or thread: what the product reads fast must read the
// same as this.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvel::test {

// The listing read as the rules say, byte by byte. A read that needs the
// byte at `fails_from` fails there, and from then on the listing ends
// before that byte, rewound or not.
class PlainListing {
 public:
  explicit PlainListing(std::string_view bytes, std::size_t fails_from = std::string_view::npos)
      : bytes_(bytes), fails_from_(fails_from) {}

  // Up to and including the next line feed, or 199 bytes; the text ends at
  // its first NUL. False at end of file, `line` untouched.
  bool read_line(std::string& line);
  // The node row pattern: returns the fields converted (or -1 at end of
  // file before the first) and the first field's value.
  int read_node_row(std::int32_t& id);
  void rewind() { pos_ = 0; }
  // The offset of the next byte a read takes.
  std::size_t offset() const { return pos_; }
  // The line (1 + the line feeds before it) that holds the byte at `at`.
  long line_at(std::size_t at) const;
  bool at_end() const { return pos_ >= bytes_.size() || (failed_ && pos_ >= fails_from_); }
  // The line that holds the byte a read failed at, or 0.
  long failed_line() const;

 private:
  int peek();
  bool skip_blanks();
  bool take_sign();
  bool integer_field(std::int32_t& value);
  bool real_field();

  std::string_view bytes_;
  std::size_t fails_from_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The first `count` blank-separated tokens of a text, each cut to 19 bytes.
std::vector<std::string> plain_tokens(std::string_view text, std::size_t count);

struct ModelRun {
  std::string console;  // from the axis question on, up to the counter line
  std::string notes;    // what the run says after its files of the limits it met
  std::vector<double> times;
  std::vector<std::int32_t> elements;
  std::vector<std::vector<float>> stresses;  // per element, per column written
  std::int64_t counter = 0;
  std::vector<std::string> slots;  // the token slots at the end
};

// The note of `count` stress values not found, the first for element `id`
// at `time` (as the files write it).
std::string missing_values_note(long count, const std::string& id, const std::string& time);

// The run of the listing with the answers "1" and "0", its reads failing
// from `fails_from` on.
ModelRun model_run(std::string_view listing, std::size_t fails_from = std::string_view::npos);

}  // namespace corvel::test
