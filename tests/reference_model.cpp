/*
 * Models a whole run over a listing held in memory. PlainListing reads it byte by byte, and Model
 * runs four scans in a fixed order: the node table, the element list, the time steps and the
 * stress samples. The element scan and the time pass each rewind, so each following pass starts at
 * the listing's first byte. The stress pass needs the element ids from the element scan and the
 * step offsets from the time pass. Everything found goes into one ModelRun, whose notes sum up the
 * limits met.
 */
#include "reference_model.hpp"

#include <algorithm>

#include "output/number_field.hpp"
#include "text/conversions.hpp"

namespace corvel::test {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool digit(int c) {
  return c >= '0' && c <= '9';
}
bool has(const std::string& line, std::string_view fragment) {
  return line.find(fragment) != std::string::npos;
}
bool numeric(const std::string& line) {
  return has(line, "E-") || has(line, "E+");
}
// A time as the files write it, without its leading blanks.
std::string written_time(double time) {
  // format_number_field fills exactly kNumberFieldWidth bytes, right-aligned with blanks, so the
  // leading blanks are cut after building the string.
  char field[kNumberFieldWidth];
  format_number_field(time, field);
  const std::string text(field, kNumberFieldWidth);
  return text.substr(text.find_first_not_of(' '));
}

}  // namespace

int PlainListing::peek() {
  // Touching the failing byte sets failed_ for good. at_end then stops every later read before
  // that offset, even after rewind(), which does not clear failed_.
  if (pos_ < bytes_.size() && pos_ >= fails_from_) failed_ = true;
  return at_end() ? -1 : static_cast<unsigned char>(bytes_[pos_]);
}

long PlainListing::line_at(std::size_t at) const {
  return 1 + static_cast<long>(
                 std::count(bytes_.begin(), bytes_.begin() + static_cast<long>(at), '\n'));
}

long PlainListing::failed_line() const {
  return failed_ ? line_at(fails_from_) : 0;
}

bool PlainListing::read_line(std::string& line) {
  if (peek() < 0) return false;
  std::string read;
  // A line longer than 199 bytes comes back in pieces. A 250-byte line gives 199 bytes, and the
  // next call gives the other 51 with the feed.
  while (read.size() < 199 && peek() >= 0) {
    const char c = bytes_[pos_++];
    read += c;
    if (c == '\n') break;
  }
  // With no NUL, find gives npos and the whole read is kept.
  line = read.substr(0, read.find('\0'));
  return true;
}

bool PlainListing::skip_blanks() {
  while (peek() >= 0 && blank(static_cast<char>(peek())))
    ++pos_;
  return peek() >= 0;
}

bool PlainListing::take_sign() {
  // Takes at most one sign, and reports true only for '-'. A '+' is consumed but reports false.
  if (peek() == '+' || peek() == '-') return bytes_[pos_++] == '-';
  return false;
}

bool PlainListing::integer_field(std::int32_t& value) {
  const bool negative = take_sign();
  if (!digit(peek())) return false;
  std::uint32_t magnitude = 0;
  // The digits build up in unsigned arithmetic, which wraps modulo 2^32 instead of overflowing.
  // The sign is applied as an unsigned negation before the conversion back to int32.
  while (digit(peek()))
    magnitude = magnitude * 10U + static_cast<std::uint32_t>(bytes_[pos_++] - '0');
  value = static_cast<std::int32_t>(negative ? 0U - magnitude : magnitude);
  return true;
}

// Checks the shape of a real number but keeps no value. At least one mantissa digit is needed on
// either side of the point, so ".5" and "5." pass and "." fails. Exponent digits are optional
// after 'E'.
bool PlainListing::real_field() {
  take_sign();
  bool any = false;
  while (digit(peek())) {
    ++pos_;
    any = true;
  }
  if (peek() == '.') {
    ++pos_;
    while (digit(peek())) {
      ++pos_;
      any = true;
    }
  }
  if (!any) return false;
  if (peek() == 'E' || peek() == 'e') {
    ++pos_;
    take_sign();
    while (digit(peek()))
      ++pos_;
  }
  return true;
}

int PlainListing::read_node_row(std::int32_t& id) {
  for (int field = 0; field < 8; ++field) {
    // skip_blanks also passes line feeds, so one node row may run over several lines. A field that
    // fails to convert leaves pos_ on its first bad byte for the next call.
    if (!skip_blanks()) return field == 0 ? -1 : field;
    std::int32_t ignored = 0;
    const bool converted = field == 0   ? integer_field(id)
                           : field == 1 ? integer_field(ignored)
                                        : real_field();
    if (!converted) return field;
  }
  return 8;
}

// A token longer than 19 bytes is cut, but all of its bytes are still passed over. The result
// holds fewer than `count` tokens when the text runs out first.
std::vector<std::string> plain_tokens(std::string_view text, std::size_t count) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (tokens.size() < count) {
    while (at < text.size() && blank(text[at]))
      ++at;
    if (at == text.size()) break;
    std::string token;
    for (; at < text.size() && !blank(text[at]); ++at) {
      if (token.size() < 19) token += text[at];
    }
    tokens.push_back(token);
  }
  return tokens;
}

namespace {

struct Model {
  Model(std::string_view listing, std::size_t fails_from) : in(listing, fails_from) {}

  PlainListing in;
  ModelRun out;
  // The last four lines read; window[3] is the newest.
  std::string window[4];
  // Token slots 1 to 9; slot 0 is never written. A split with fewer tokens leaves the higher slots
  // as an earlier split left them.
  std::string slots[10];

  void split(const std::string& line, std::size_t count) {
    const std::vector<std::string> tokens = plain_tokens(line, count);
    for (std::size_t i = 0; i < tokens.size(); ++i)
      slots[i + 1] = tokens[i];
  }

  bool advance_window() {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = window[3];
    return in.read_line(window[3]);
  }

  // The smallest read limit that ended a loop with bytes left, and the
  // capacities met: the notes at the end of a run.
  std::int32_t stopped_at = 0;
  bool list_full = false;
  bool times_full = false;
  bool acceleration_found = false;
  std::vector<std::vector<bool>> stored;  // per element, per column
  // Nothing is recorded when the loop ran out exactly at end of file.
  void stopped(std::int32_t limit) {
    if (!in.at_end() && (stopped_at == 0 || limit < stopped_at)) stopped_at = limit;
  }

  bool find_table(std::string_view header) {
    // out.counter counts the lines read while searching. On a match, the slots take the tokens of
    // the line two before the header, and the three lines after the header are read and dropped.
    for (out.counter = 0; out.counter < 5000000; ++out.counter) {
      if (!advance_window()) return false;
      if (has(window[3], header)) {
        out.console += "\n " + window[3] + " \n";
        split(window[1], 8);
        for (int i = 0; i < 3; ++i)
          in.read_line(window[0]);
        return true;
      }
    }
    stopped(5000000);
    return false;
  }

  void node_table_scan() {
    out.console += "\n\n nodes \n";
    // The element scan goes on from where this scan stopped, so a bar table before the
    // acceleration table is never seen.
    if (!find_table("A C C E L")) return;
    acceleration_found = true;
    int nodes = 0;
    std::int32_t id = 0;
    while (in.read_node_row(id) >= 1) {
      out.console += "\n " + std::to_string(id);
      ++nodes;
    }
    out.console += "\n\n " + std::to_string(nodes) + " nodes detected \n\n";
  }

  void element_list_scan() {
    out.console += "\n\n elements \n";
    if (!find_table("S T R E S S E S   I N   B A R   E L E M E N T S")) return;
    int appended = 0;
    // Only the first table after the header is listed, as pairs of lines that both hold an
    // exponent; the first token of the first line is the id. Ids are not made unique, so a
    // repeated id takes another entry.
    while (in.read_line(window[0])) {
      if (has(window[0], "VON MISES STRESS") || has(window[0], "MAXIMUM")) break;
      if (!numeric(window[0])) continue;
      if (!in.read_line(window[1])) break;
      if (!numeric(window[1])) continue;
      split(window[0], 9);
      if (out.elements.size() >= 100) {
        list_full = true;
        continue;
      }
      const std::int32_t id = to_integer(slots[1]);
      out.console += " " + std::to_string(id) + " \n";
      out.elements.push_back(id);
      ++appended;
    }
    out.console += "\n\n " + std::to_string(appended) + " elements detected \n\n";
    // When no header was found, the early return skips this rewind. The time pass then starts at
    // end of file and finds no time.
    in.rewind();
  }

  // Where each time step line that marks a step begins: those whose time
  // exceeds the last one kept, kept or not.
  std::vector<std::size_t> steps_at;

  void time_step_pass() {
    std::string line;
    for (out.counter = 0;; ++out.counter) {
      // The offset is taken before the read, so steps_at holds where each step line begins, in
      // ascending order.
      const std::size_t at = in.offset();
      if (!in.read_line(line)) break;
      if (!has(line, "TIME STEP =")) continue;
      split(line, 9);
      const double time = to_real(slots[7]);
      const double last = out.times.empty() ? -999.0 : out.times.back();
      // Only a strictly larger time marks a step; the first needs to exceed -999, and a NaN never
      // does. After 199999 kept times, steps are still marked, but compared with the last kept
      // time.
      if (!(time > last)) continue;
      steps_at.push_back(at);
      if (out.times.size() < 199999) {
        out.times.push_back(time);
      } else {
        times_full = true;
      }
    }
    in.rewind();
  }

  long passed_over = 0;
  std::int32_t first_passed_id = 0;
  long first_passed_line = 0;

  // The pair whose first line begins at `at` goes to the time row of the
  // last step marked before it; a cell keeps the first value it gets.
  void store(std::size_t e, std::size_t at, std::int32_t id, float value) {
    // The number of marks before `at`. With steps_at {100, 500}, a pair at 300 gives 1, so column
    // 0, and a pair at 600 gives 2, so column 1. A pair before the first mark gets 0 and is
    // dropped, like an initial state.
    const auto marked = static_cast<std::size_t>(
        std::lower_bound(steps_at.begin(), steps_at.end(), at) - steps_at.begin());
    if (marked == 0 || marked - 1 >= 199999) return;
    const std::size_t column = marked - 1;
    std::vector<float>& row = out.stresses[e];
    // The row grows with 0.0, so a cell never stored is written as 0.0.
    if (row.size() <= column) row.resize(column + 1, 0.0F);
    if (stored[e].size() <= column) stored[e].resize(column + 1, false);
    if (stored[e][column]) {
      if (passed_over++ == 0) {
        first_passed_id = id;
        first_passed_line = in.line_at(at);
      }
      return;
    }
    row[column] = value;
    stored[e][column] = true;
  }

  void table() {
    std::string& first = window[0];
    std::string& second = window[1];
    for (;;) {
      const std::size_t at = in.offset();
      if (!in.read_line(first)) return;
      if (has(first, "MAXIMUM")) return;
      if (!numeric(first)) continue;
      // A numeric line holding an uppercase S or F is not taken as a row.
      if (has(first, "S") || has(first, "F")) continue;
      if (!in.read_line(second)) return;
      if (!numeric(second)) continue;
      split(first, 9);
      const std::int32_t id = to_integer(slots[1]);
      const float value = to_single(to_real(slots[8]));
      for (std::size_t e = 0; e < out.elements.size(); ++e) {
        // Every list entry with this id gets the value, so a repeated id is filled in each of its
        // entries.
        if (out.elements[e] == id) store(e, at, id, value);
      }
    }
  }

  void stress_sample_pass() {
    out.stresses.assign(out.elements.size(), {});
    stored.assign(out.elements.size(), {});
    const std::string_view header = "S T R E S S E S   I N   B A R   E L E M E N T S";
    bool read = false;
    bool after_a_time_step = false;
    for (out.counter = 0; out.counter < 2000000; ++out.counter) {
      // At end of file the last line stays and is tested again until the
      // count runs out; it cannot hold the header, so the count jumps there.
      read = in.read_line(window[0]);
      // Setting the count to one below the limit makes the loop's increment end it. Because read
      // is false, stopped is not called.
      if (!read) out.counter = 2000000 - 1;
      if (!has(window[0], header)) {
        after_a_time_step = after_a_time_step || has(window[0], "TIME STEP =");
        continue;
      }
      out.console += "\n bar stress \n";
      // The first table is read as a table when a time step line came
      // before it; its pairs are stored only under a step marked before.
      if (after_a_time_step) table();
      // The counter restarts here, so the final count is the number of lines read after the first
      // header. table() returns on "MAXIMUM", and this loop then looks for the next header from
      // there.
      for (out.counter = 0; in.read_line(window[0]); ++out.counter) {
        if (has(window[0], header)) table();
      }
      return;
    }
    if (read) stopped(2000000);
  }

  std::string notes() const {
    std::string n;
    // The notes always come in this order, each at most once.
    if (list_full) {
      n += " Note: the element table holds more than 100 elements; the first 100 are written. \n";
    }
    if (times_full) {
      n += " Note: the listing holds more than 199999 time values; the first 199999 are "
           "written. \n";
    }
    if (stopped_at != 0) {
      n += " Note: corvel stopped reading the listing at line " + std::to_string(stopped_at) +
           "; anything after it is not in the histories. \n";
    }
    if (in.failed_line() != 0) {
      n += " Note: reading the listing failed at line " + std::to_string(in.failed_line()) +
           "; anything after it is not in the histories. \n";
    }
    if (out.elements.empty()) {
      n += acceleration_found ? " Note: no bar element was found after the first acceleration "
                                "table; no files were written. \n"
                              : " Note: no acceleration table was found; no files were written. \n";
    } else if (out.times.empty()) {
      n += " Note: no time value was found; the files hold no rows. \n";
    }
    n += missing_note();
    if (passed_over == 1) {
      n += " Note: 1 stress value was passed over, under a time that already had one for its "
           "element: element " +
           std::to_string(first_passed_id) + " at line " + std::to_string(first_passed_line) +
           ". \n";
    } else if (passed_over > 1) {
      n += " Note: " + std::to_string(passed_over) +
           " stress values were passed over, each under a time that already had one for its "
           "element; the first of them: element " +
           std::to_string(first_passed_id) + " at line " + std::to_string(first_passed_line) +
           ". \n";
    }
    return n;
  }

  // The cells below the element and time counts never stored, and the
  // first by time row, then by position.
  std::string missing_note() const {
    long count = 0;
    std::size_t first_row = 0;
    std::size_t first_position = 0;
    // Both loops run downward, so the last missing cell found is the lowest time row, and within
    // it the lowest position. With 2 elements and row 2 unfilled in both, count is 2, first_row is
    // 2 and first_position is 0.
    for (std::size_t k = out.times.size(); k-- > 0;) {
      for (std::size_t e = out.elements.size(); e-- > 0;) {
        if (k < stored[e].size() && stored[e][k]) continue;
        ++count;
        first_row = k;
        first_position = e;
      }
    }
    if (count == 0) return "";
    return missing_values_note(count, std::to_string(out.elements[first_position]),
                               written_time(out.times[first_row]));
  }
};

}  // namespace

std::string missing_values_note(long count, const std::string& id, const std::string& time) {
  // A count of 1 takes the singular wording; any other count the plural one.
  if (count == 1) {
    return " Note: 1 stress value was not found in the listing; the files hold 0.0 for it, for "
           "element " +
           id + " at time " + time + ". \n";
  }
  return " Note: " + std::to_string(count) +
         " stress values were not found in the listing; the files hold 0.0 for them, the first "
         "for element " +
         id + " at time " + time + ". \n";
}

ModelRun model_run(std::string_view listing, std::size_t fails_from) {
  Model m(listing, fails_from);
  // The console text between the passes stands for the prompts and echoes of a run.
  m.out.console = "\n Select excitation axis \n  1=X  2=Y  3=Z \n";
  m.node_table_scan();
  m.out.console += "\n What is the reference node? \n";
  m.element_list_scan();
  m.out.console += "\n ref 1 \n";
  m.time_step_pass();
  m.stress_sample_pass();
  m.out.console += "\n\n ref 2    i=" + std::to_string(m.out.counter) + " \n";
  // Copies slots 1 to 9 as the last split left them.
  m.out.slots.assign(m.slots + 1, m.slots + 10);
  m.out.notes = m.notes();
  return m.out;
}

}  // namespace corvel::test
