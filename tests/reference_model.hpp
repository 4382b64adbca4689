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

// The listing read as the rules say, byte by byte.
class PlainListing {
 public:
  explicit PlainListing(std::string_view bytes) : bytes_(bytes) {}

  // Up to and including the next line feed, or 199 bytes; the text ends at
  // its first NUL. False at end of file, `line` untouched.
  bool read_line(std::string& line);
  // The node row pattern: returns the fields converted (or -1 at end of
  // file before the first) and the first field's value.
  int read_node_row(std::int32_t& id);
  void rewind() { pos_ = 0; }
  bool at_end() const { return pos_ >= bytes_.size(); }

 private:
  int peek() const { return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1; }
  bool skip_blanks();
  bool take_sign();
  bool integer_field(std::int32_t& value);
  bool real_field();

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The first `count` blank-separated tokens of a text, each cut to 19 bytes.
std::vector<std::string> plain_tokens(std::string_view text, std::size_t count);

struct ModelRun {
  std::string console;  // from the axis question on, up to the counter line
  std::string notes;    // what the run says after its files of the limits it met
  std::vector<double> times;
  std::vector<std::int32_t> elements;
  std::vector<std::vector<float>> stresses;  // per element, per column written
  std::int32_t counter = 0;
  std::vector<std::string> slots;  // the token slots at the end
};

// The run of the listing with the answers "1" and "0".
ModelRun model_run(std::string_view listing);

}  // namespace corvel::test
