/*
 * Builds random listing text for the reader tests from a seeded mt19937, so one seed always gives
 * the same text. listing() writes a fixed opening and element list, then repeats steps of a time
 * line, a bar stress table of row pairs, and filler until the byte target is met. any_lines()
 * strings unrelated lines together instead. Most lines pass through spoilt(), which changes only 6
 * in 100.
 */
#include "random_listing.hpp"

#include "listing_builder.hpp"

namespace corvel::test {

std::string RandomListing::number() {
  static const char* const kShapes[] = {"1.2345E+02", "-6.7E-03", "1.5D+02", "2.0e+01",  "7",
                                        "-0.0",       "1E+400",   "abc",     "3.25E-41", "9.9"};
  // below(10) picks each of the ten shapes equally often, so tokens that are not numbers ("abc")
  // or are beyond a double's range ("1E+400") turn up too.
  return kShapes[below(10)];
}

std::string RandomListing::row_pair(int id) {
  const std::string id_text = chance(3) ? std::to_string(id) + "S" : std::to_string(id);
  std::string first = "  " + id_text;
  // 5 rows in 100 carry 0 to 7 numbers instead of 8.
  const int tokens = chance(5) ? below(8) : 8;  // a short row keeps an older slot 8
  for (int i = 0; i < tokens; ++i)
    first += "  " + number();
  if (chance(90)) first += " 1.0E+00";  // numeric
  std::string second = "           -1.0E+00 -2.0E+00";
  if (chance(4)) second = "      TEXT ONLY";
  return spoilt(first + "\n") + spoilt(second + "\n");
}

// A line as it may come: with a NUL inside, a CR before its line feed, a CR
// alone, or run on past a read.
std::string RandomListing::spoilt(std::string line) {
  // Expects a non-empty line ending in a line feed, because the edits below use size()-1 and
  // back().
  if (!chance(6)) return line;
  switch (below(4)) {
    case 0:
      line.insert(static_cast<std::size_t>(below(static_cast<int>(line.size()))), 1, '\0');
      break;
    case 1:
      line.insert(line.size() - 1, "\r");
      break;
    case 2:
      line.back() = '\r';
      line += "\n";
      break;
    default:
      // 150 to 449 spaces before the line feed make the line longer than one read.
      line.insert(line.size() - 1, std::string(static_cast<std::size_t>(150 + below(300)), ' '));
  }
  return line;
}

std::string RandomListing::filler() {
  return std::string(static_cast<std::size_t>(below(120)), chance(50) ? ' ' : 'x') + "\n";
}

std::string RandomListing::listing(std::size_t bytes) {
  std::string out = kPageHeading + spoilt(time_step_line(std::to_string(below(2) - 1) + ".0")) +
                    acceleration_table({101, 102, 103});
  // The element count holds for the whole listing, and the list table is never spoilt, so the
  // listed ids are always 11 to 10+elements.
  const int elements = 1 + below(6);
  std::string list_table = "     SUBCASE 1\n" + kBarStressHeaderLine + " H\n H\n H\n";
  for (int e = 0; e < elements; ++e)
    list_table += row_pair(11 + e);
  out += list_table + "  MAXIMUM\n";
  for (int step = 1; out.size() < bytes; ++step) {
    for (int i = below(4); i > 0; --i)
      out += filler();
    // step+below(3)-1 is step-1, step or step+1, so times may repeat or fall back.
    out += spoilt(time_step_line(std::to_string(step + below(3) - 1) + ".5E-03"));
    out += spoilt("     SUBCASE 1\n") + spoilt(kBarStressHeaderLine) + " H\n H\n H\n";
    for (int e = 0; e < elements; ++e) {
      if (chance(8)) out += filler();
      // One row in ten names an id from 11 to 12+elements, which may repeat an id or fall outside
      // the list.
      out += row_pair(11 + (chance(90) ? e : below(elements + 2)));
    }
    if (chance(90)) out += spoilt("  MAXIMUM  1.0E+00\n");
  }
  return out;
}

std::string RandomListing::any_line() {
  switch (below(9)) {
    case 0:
      return spoilt(time_step_line(number()));
    case 1:
      return spoilt(kBarStressHeaderLine);
    case 2:
      return row_pair(below(100));
    case 3:
      return spoilt("  MAXIMUM  1.0E+00\n");
    case 4:
      return spoilt("  101 0 1.0E+00 2 3 4 5 " + number() + "\n");
    case 5: {
      std::string random(static_cast<std::size_t>(below(300)), ' ');
      for (char& c : random)
        c = chance(80) ? "MSFE+-= \t\r0123456789.B"[below(23)] : static_cast<char>(below(256));
      return random + "\n";
    }
    default:
      return spoilt(filler());
  }
}

std::string RandomListing::any_lines(std::size_t bytes) {
  std::string out;
  // Stops only once the target is reached, so the output can run past it by one line.
  while (out.size() < bytes)
    out += any_line();
  return out;
}

}  // namespace corvel::test
