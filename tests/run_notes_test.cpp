// What a run says when something went wrong that its files cannot show:
// each note from a small listing that shows it, read every way; the listing
// named as one of its own histories; a file the disk could not take whole;
// answers saved with a byte order mark or as UTF-16.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <csignal>
#endif

#include "console/console.hpp"
#include "expected_console.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "reference_model.hpp"

namespace corvel::test {
namespace {

// What the run says after the line of its last file (or after the counter).
std::string notes_of(const std::string& console) {
  const std::size_t at = console.find(" Note:");
  return at == std::string::npos ? "" : console.substr(at);
}

const std::string kNoTime = " Note: no time value was found; the files hold no rows. \n";

// Steps 1 to `steps`, each a time step line and a table of 11 and 12.
std::string steps_of(int steps, int from = 1) {
  std::string s;
  for (int step = from; step < from + steps; ++step) {
    const std::string n = std::to_string(step);
    s += time_step_line(n + ".0E-02") +
         bar_stress_table({{"11", n + ".1E+00"}, {"12", n + ".2E+00"}});
  }
  return s;
}

const std::string kList =
    acceleration_table({1}) + bar_stress_table({{"11", "0.0"}, {"12", "0.0"}});

TEST(RunNotes, EachFromAListingThatShowsItEveryWay) {
  struct Case {
    const char* what;
    std::string listing;
    std::string notes;
  };
  std::string binary(3000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i)
    binary[i] = static_cast<char>((i * 7919) % 251);
  const std::string per_step = time_step_line("1.0E-02") + acceleration_table({1}) +
                               bar_stress_table({{"11", "1.1E+00"}, {"12", "1.2E+00"}}) +
                               steps_of(3, 2);
  const std::string cut_short = kList + steps_of(3);
  std::string without_12 = kList + steps_of(2);
  without_12 += time_step_line("3.0E-02") + bar_stress_table({{"11", "3.1E+00"}});
  const Case cases[] = {
      {"an empty file", "", kNoAccelerationNote},
      {"a binary file", binary, kNoAccelerationNote},
      {"no bar element", acceleration_table({1}) + "  END OF RUN\n", kNoBarElementNote},
      {"a bar stress table only before the acceleration table",
       bar_stress_table({{"7", "1.0E+00"}}) + acceleration_table({1}), kNoBarElementNote},
      {"no time step line", kList + bar_stress_table({{"11", "1.0"}, {"12", "2.0"}}), kNoTime},
      {"an initial state, then a table a step", kList + steps_of(3), ""},
      {"a table a step and no initial state", per_step, ""},
      // The count of missing values takes its last 64 time rows by a mask.
      {"63 steps", kList + steps_of(63), ""},
      {"64 steps", kList + steps_of(64), ""},
      {"65 steps, the last without its table", kList + steps_of(64) + time_step_line("9.9E+01"),
       missing_values_note(2, "11", "9.9000e+001")},
      {"cut off inside the last step's table", cut_short.substr(0, cut_short.rfind("  12 ")),
       missing_values_note(1, "12", "3.0000e-002")},
      {"a row pair missing from one step's table", without_12,
       missing_values_note(1, "12", "3.0000e-002")},
      {"a time step line without a table", kList + steps_of(2) + time_step_line("3.0E-02"),
       missing_values_note(2, "11", "3.0000e-002")},
  };
  for (const Case& c : cases) {
    const ModelRun model = model_run(c.listing);
    EXPECT_EQ(model.notes, c.notes) << c.what;
    // Every way of reading with the usual kernel: the notes are the run's
    // matter, and the kernels are compared with the model elsewhere.
    for_every_way({0, 333}, false, [&](ReadWays ways, const std::string& how) {
      const RunResult r = run_listing(c.listing, "listing.lis 1 0\n", {}, ways);
      EXPECT_EQ(notes_of(r.console), c.notes) << c.what << ", " << how;
      EXPECT_EQ(r.status, 0) << c.what << ", " << how;
    });
  }
}

TEST(RunNotes, ATableAStepGivesARowAStepAndTheInitialStateIsPassedOver) {
  const std::string t1 = " 1.0000e-002", t2 = " 2.0000e-002", t3 = " 3.0000e-002";
  // No initial state: row k is step k's.
  RunResult r =
      run_listing(time_step_line("1.0E-02") + acceleration_table({1}) +
                  bar_stress_table({{"11", "1.1E+00"}, {"12", "1.2E+00"}}) + steps_of(2, 2));
  EXPECT_EQ(r.files.at("11_stressTH.dat"),
            row(t1, " 1.1000e+000") + row(t2, " 2.1000e+000") + row(t3, " 3.1000e+000"));
  // An initial state's table first: passed over, and row k is step k's too.
  r = run_listing(kList + steps_of(3));
  EXPECT_EQ(r.files.at("12_stressTH.dat"),
            row(t1, " 1.2000e+000") + row(t2, " 2.2000e+000") + row(t3, " 3.2000e+000"));
  EXPECT_EQ(notes_of(r.console), "");
}

// The listing named like one of its histories, reached by every kind of name.
TEST(RunNotes, TheListingIsNeverWrittenOver) {
  const std::string listing =
      acceleration_table({1}) + bar_stress_table({{"11", "0.0"}, {"12", "0.0"}, {"11", "0.0"}}) +
      time_step_line("1.0") + bar_stress_table({{"12", "2.0"}, {"11", "1.0"}});
  struct Case {
    const char* what;
    std::string answer;
    std::function<void(ScratchDir&)> prepare;
  };
  const Case cases[] = {
      {"by its name", "11_stressTH.dat",
       [&](ScratchDir& d) { d.write_file("11_stressTH.dat", listing); }},
      {"by ./name", "./11_stressTH.dat",
       [&](ScratchDir& d) { d.write_file("11_stressTH.dat", listing); }},
      {"through a hard link", kListingName,
       [&](ScratchDir& d) {
         std::filesystem::create_hard_link(d.path() / kListingName, d.path() / "11_stressTH.dat");
       }},
      {"through a symbolic link", kListingName,
       [&](ScratchDir& d) { d.make_link("11_stressTH.dat", kListingName); }},
  };
  for (const Case& c : cases) {
    if (kOnWindows && std::string(c.what) == "through a symbolic link")
      continue;  // needs a privilege
    ScratchDir dir;
    dir.write_file(kListingName, listing);
    c.prepare(dir);
    const RunResult r = run_in(dir.directory(), c.answer + " 1 0\n");
    const std::string failed = " Failed to open file: 11_stressTH.dat \n";
    const std::string note =
        " Note: 11_stressTH.dat is the listing itself; it was not written over. \n";
    EXPECT_NE(r.console.find(failed + " File: 12_stressTH.dat opened. \n" + failed + note),
              std::string::npos)
        << c.what << "\n"
        << r.console;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(read_file(dir.path() / "11_stressTH.dat"), listing) << c.what;
    EXPECT_EQ(read_file(dir.path() / kListingName), listing) << c.what;
    EXPECT_EQ(read_file(dir.path() / "12_stressTH.dat"), row(" 1.0000e+000", " 2.0000e+000"))
        << c.what;
  }
}

#if !defined(_WIN32)
// A disk that fills while the files are written: a limit on the size of a
// file makes every write past it fail, as a full disk's would, and leaves a
// part of each history behind, which the run must remove.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*old_handler_)(int);
};

TEST(RunNotes, AFileTheDiskCouldNotTakeWholeIsRemoved) {
  // 11 and 13 get 4000 rows, 116 KB each; 12 and 14 the same. With files
  // limited to 64 KiB every one stops part way; the helper thread writes
  // 13 and 14.
  std::string listing = acceleration_table({1}) +
                        bar_stress_table({{"11", "0"}, {"12", "0"}, {"13", "0"}, {"14", "0"}});
  for (int step = 1; step <= 4000; ++step) {
    listing += time_step_line(std::to_string(step) + ".0E-03") +
               bar_stress_table({{"11", "1.0"}, {"12", "2.0"}, {"13", "3.0"}, {"14", "4.0"}});
  }
  ScratchDir dir;
  dir.write_file(kListingName, listing);
  RunResult r;
  {
    const FileSizeLimit limit(64 * 1024);
    r = run_in(dir.directory(), "listing.lis 1 0\n");
  }
  std::string expected;
  for (const char* id : {"11", "12", "13", "14"}) {
    expected += std::string(" File: ") + id +
                "_stressTH.dat opened. \n Failed to write file: " + id + "_stressTH.dat \n";
  }
  expected +=
      " Note: 4 history files could not be written; the first: 11_stressTH.dat (File too "
      "large). \n";
  EXPECT_EQ(r.console.substr(r.console.find(" File: 11")), expected);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.entries(), std::set<std::string>{kListingName});
}
#endif

// Answers as a file of them may be saved: a UTF-8 byte order mark is passed
// over everywhere; UTF-16 with its mark, as Windows PowerShell 5 saves text,
// is read as UTF-16 where the system takes it so (Windows).
TEST(RunNotes, AnswersSavedWithAByteOrderMarkOrAsUtf16) {
  const std::string listing = kList + steps_of(2);
  const RunResult plain = run_listing(listing, "listing.lis 1 0\n");
  const RunResult marked = run_listing(listing, "\xEF\xBB\xBFlisting.lis 1 0\n");
  EXPECT_EQ(marked.console, plain.console);
  EXPECT_EQ(marked.files, plain.files);

  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("listing.lis\r\n1\r\n0\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  const RunResult wide = run_listing(listing, utf16);
  if (kOnWindows) {
    EXPECT_EQ(wide.console, plain.console);
    EXPECT_EQ(wide.files, plain.files);
  } else {
    EXPECT_EQ(wide.status, 1);  // a name with NUL bytes names no file
  }
}

// Reads `input` through a console input that takes UTF-16 answers.
std::string read_as_answers(const std::string& input, bool utf16) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::rewind(file);
  std::string read;
  {
    ConsoleInput in(file, utf16);
    for (int c = in.peek(); c >= 0; c = in.peek()) {
      read += static_cast<char>(c);
      in.take();
    }
  }
  std::fclose(file);
  return read;
}

TEST(RunNotes, StartMarksOfAnswers) {
  struct Case {
    const char* what;
    std::string input;
    bool utf16;
    std::string read;
  };
  const Case cases[] = {
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "a b\n",
       false, "a b\n"},
      {"UTF-8 mark alone", "\xEF\xBB\xBF", false, ""},
      {"a mark's first bytes only",
       "\xEF\xBB"
       "x",
       false,
       "\xEF\xBB"
       "x"},
      {"a mark not at the start", "a\xEF\xBB\xBF", false, "a\xEF\xBB\xBF"},
      {"UTF-16 mark where not taken",
       "\xFF\xFE"
       "a",
       false,
       "\xFF\xFE"
       "a"},
      {"UTF-16: ASCII, two- and three-byte letters",
       std::string("\xFF\xFE"
                   "a\0\xE9\0\x4B\x6A",
                   8),
       true, "a\xC3\xA9\xE6\xA9\x8B"},
      {"UTF-16: a surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), true,
       "\xF0\x9F\x98\x80"},
      {"UTF-16: a lone low surrogate and an odd last byte", std::string("\xFF\xFE\x00\xDCx", 5),
       true, "\xEF\xBF\xBD"},
      {"no UTF-16 mark: bytes", std::string("a\0", 2), true, std::string("a\0", 2)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_as_answers(c.input, c.utf16), c.read) << c.what;
}

}  // namespace
}  // namespace corvel::test
