#pragma once
// Random listings for comparing the product's reading with the plain one:
// the lines a listing is recognised by (row pairs, headers, "MAXIMUM" and
// time step lines, node rows) among lines that test the reads' edges (NUL
// bytes, CR LF and CR-only ends, lines longer than a read, empty lines,
// random bytes), with lengths that put every kind of line at every offset
// around block ends.

#include <random>
#include <string>

namespace corvel::test {

class RandomListing {
 public:
  explicit RandomListing(unsigned seed) : rng_(seed) {}

  // A listing of at least `bytes` bytes: an acceleration table, the table the
  // element list comes from, then steps of a time step line and a bar stress
  // table, each line drawn with some chance of being spoilt.
  std::string listing(std::size_t bytes);
  // Lines of every kind in no order, for the reader alone.
  std::string any_lines(std::size_t bytes);

 private:
  int below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  std::string number();
  std::string row_pair(int id);
  std::string spoilt(std::string line);
  std::string filler();
  std::string any_line();

  std::mt19937 rng_;
};

}  // namespace corvel::test
