// The notes at the end of a run that say a capacity or a read limit kept
// data out of the histories: each from a listing just past its limit, none
// from one just short of it, with the same files and exit status either way,
// and the same notes whether the two passes over time share a read or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "expected_console.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "reference_model.hpp"

namespace corvel::test {
namespace {

constexpr std::string_view kElementNote =
    " Note: the element table holds more than 100 elements; the first 100 are written. \n";
constexpr std::string_view kTimeNote =
    " Note: the listing holds more than 199999 time values; the first 199999 are written. \n";
std::string read_limit_note(long line) {
  return " Note: corvel stopped reading the listing at line " + std::to_string(line) +
         "; anything after it is not in the histories. \n";
}

// What the console holds after the line of the last file.
std::string after_files(const std::string& console) {
  const std::size_t ref2 = console.find("\n\n ref 2");
  const std::size_t last_file = console.rfind("_stressTH.dat");
  std::size_t from = last_file != std::string::npos && last_file > ref2 ? last_file : ref2;
  return console.substr(console.find('\n', from + 3) + 1);
}

// The notes of the limits met, without the notes that follow them.
std::string limit_notes(const std::string& console) {
  std::string notes;
  const std::string after = after_files(console);
  for (std::size_t at = 0; at < after.size();) {
    const std::size_t end = after.find('\n', at) + 1;
    const std::string line = after.substr(at, end - at);
    for (const std::string_view note : {kElementNote, kTimeNote, std::string_view(" Note: corvel")})
      if (line.starts_with(note.substr(0, 30))) notes += line;
    at = end;
  }
  return notes;
}

// Lines of one byte and a line feed, so that a listing reaches a read limit
// cheaply.
std::string filler(long lines) {
  std::string s;
  s.reserve(static_cast<std::size_t>(2 * lines));
  for (long i = 0; i < lines; ++i)
    s += "x\n";
  return s;
}

long lines_of(const std::string& listing) {
  return static_cast<long>(std::count(listing.begin(), listing.end(), '\n'));
}

// Runs with the passes over time sharing a read and not: the same console,
// files and status. Returns the usual run.
RunResult run_both_ways(const std::string& listing, const std::string& what) {
  const RunResult usual = run_listing(listing);
  for_every_way({0}, false, [&](ReadWays ways, const std::string& how) {
    const RunResult other = run_listing(listing, "listing.lis 1 0\n", {}, ways);
    EXPECT_EQ(usual.console, other.console) << what << ", " << how;
    EXPECT_EQ(usual.files, other.files) << what << ", " << how;
    EXPECT_EQ(usual.status, other.status) << what << ", " << how;
  });
  return usual;
}

TEST(LimitNotes, ElementTableOfMoreThanAHundred) {
  for (const int listed : {99, 100, 101, 150}) {
    Rows rows;
    for (int id = 1; id <= listed; ++id)
      rows.emplace_back(std::to_string(id), "1.0E+00");
    const std::string listing = time_step_line("1.0E+00") + acceleration_table({1}) +
                                bar_stress_table(rows) + bar_stress_table(rows);
    const RunResult r = run_both_ways(listing, std::to_string(listed));
    EXPECT_EQ(limit_notes(r.console), listed > 100 ? std::string(kElementNote) : "") << listed;
    EXPECT_EQ(r.files.size(), listed > 100 ? 100U : static_cast<std::size_t>(listed));
    EXPECT_EQ(r.status, 0);
  }
}

TEST(LimitNotes, AlsoAfterAFileThatFailed) {
  Rows rows;
  for (int id = 1; id <= 101; ++id)
    rows.emplace_back(std::to_string(id), "1.0E+00");
  const RunResult r =
      run_listing(acceleration_table({1}) + bar_stress_table(rows), "listing.lis 1 0\n",
                  [](ScratchDir& d) { d.make_dir("100_stressTH.dat"); });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" Failed to open file: 100_stressTH.dat \n" + std::string(kElementNote)),
            std::string::npos);
}

TEST(LimitNotes, TimeTableOfMoreThan199999Values) {
  const std::string start = acceleration_table({1}) + bar_stress_table({{"11", "1.0E+00"}});
  std::string times;
  for (int step = 1; step <= 199999; ++step)
    times += "TIME STEP = 1 TIME = " + std::to_string(step) + "\n";
  struct Case {
    const char* what;
    std::string last;
    bool note;
  };
  const Case cases[] = {
      {"full, then the last value again", "TIME STEP = 1 TIME = 199999\n", false},
      {"full, then a smaller value", "TIME STEP = 1 TIME = 5\n", false},
      {"full, then a greater value", "TIME STEP = 1 TIME = 200000\n", true},
  };
  for (const Case& c : cases) {
    const RunResult r = run_both_ways(start + times + c.last, c.what);
    EXPECT_EQ(limit_notes(r.console), c.note ? std::string(kTimeNote) : "") << c.what;
    EXPECT_EQ(r.files.at("11_stressTH.dat").size(), 199999U * 29U) << c.what;
    EXPECT_EQ(r.status, 0);
  }
}

// The passes over time read to the end of the listing, however long: a
// step just past 2000000 reads and one past 5000000 are in the files, under
// their own times, with no note, and the counter counts every outer read.
TEST(LimitNotes, ThePassesOverTimeReadPastTwoAndFiveMillionReads) {
  std::string listing = acceleration_table({1}) + bar_stress_table({{"11", "1.0E+00"}});
  listing += filler(2000050 - lines_of(listing)) + time_step_line("1.0") +
             bar_stress_table({{"11", "2.0E+00"}});
  listing += filler(5000050 - lines_of(listing)) + time_step_line("2.0") +
             bar_stress_table({{"11", "3.0E+00"}});
  const RunResult r = run_both_ways(listing, "past five million reads");
  EXPECT_EQ(limit_notes(r.console), "");
  EXPECT_EQ(r.files.at("11_stressTH.dat"),
            row(" 1.0000e+000", " 2.0000e+000") + row(" 2.0000e+000", " 3.0000e+000"));
  const ModelRun model = model_run(listing);
  EXPECT_GT(model.counter, 5000000);
  EXPECT_NE(r.console.find("\n\n ref 2    i=" + std::to_string(model.counter) + " \n"),
            std::string::npos);
  EXPECT_EQ(model.notes, after_files(r.console));
  EXPECT_EQ(r.status, 0);
}

// Without any bar stress header the locate step spends its 2000000 reads:
// on a listing just that long it reaches the end, on a longer one it stops.
TEST(LimitNotes, LocateStepReadLimit) {
  for (const long lines : {1999999L, 2000000L, 2000001L}) {
    const std::string listing = filler(lines);
    const RunResult r = run_both_ways(listing, std::to_string(lines));
    EXPECT_EQ(limit_notes(r.console), lines > 2000000 ? read_limit_note(2000000) : "") << lines;
    EXPECT_NE(r.console.find("i=2000000 "), std::string::npos);
    EXPECT_EQ(model_run(listing).notes, after_files(r.console)) << lines;
  }
}

// The element list's table past the locate step's 2000000 reads: the
// stresses are not found, but the times are, to the end of the listing,
// and the files have their rows.
TEST(LimitNotes, TheLocateStepsLimitStopsTheStressesNotTheTimes) {
  std::string listing = acceleration_table({1});
  listing += filler(2000000 - lines_of(listing)) + bar_stress_table({{"11", "1.0E+00"}}) +
             time_step_line("1.0") + bar_stress_table({{"11", "2.0E+00"}}) + time_step_line("2.0") +
             bar_stress_table({{"11", "3.0E+00"}});
  const RunResult r = run_both_ways(listing, "header past the locate step");
  EXPECT_EQ(limit_notes(r.console), read_limit_note(2000000));
  EXPECT_EQ(r.files.at("11_stressTH.dat"),
            row(" 1.0000e+000", " 0.0000e+000") + row(" 2.0000e+000", " 0.0000e+000"));
  EXPECT_EQ(model_run(listing).notes, after_files(r.console));
}

// The node table scan's 5000000 reads, on a listing without an
// acceleration header but with a bar stress table at its top, which the
// collection step reads on from: a listing of exactly 5000000 lines is read
// to its end; one line more stops the scan, and the collection, which has
// no read limit, reads past it.
TEST(LimitNotes, NodeTableScanReadLimit) {
  const std::string start = bar_stress_table({{"11", "1.0E+00"}});
  for (const long extra : {0L, 1L, 3L}) {
    const std::string listing = start + filler(5000000 - lines_of(start) + extra);
    const std::string what = std::to_string(lines_of(listing)) + " lines";
    const RunResult r = run_both_ways(listing, what);
    EXPECT_EQ(limit_notes(r.console), extra > 0 ? read_limit_note(5000000) : "") << what;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(model_run(listing).notes, after_files(r.console)) << what;
  }
}

// A listing that meets two read limits: without either header, the node
// table scan stops at its 5000000th read and the locate step at its
// 2000000th, both with lines left. The note names the smaller, and the
// counter stops at the limit.
TEST(LimitNotes, OfTwoLimitsMetTheSmallerIsNamed) {
  const std::string listing = filler(5000001);
  const RunResult r = run_both_ways(listing, "two limits");
  EXPECT_EQ(limit_notes(r.console), read_limit_note(2000000));
  EXPECT_NE(r.console.find("\n\n ref 2    i=2000000 \n"), std::string::npos);
  EXPECT_EQ(model_run(listing).notes, after_files(r.console));
}

}  // namespace
}  // namespace corvel::test
