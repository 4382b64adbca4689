// The time history files: names, rows, replacement, and what the run says
// and returns when a file cannot be opened or written.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <filesystem>

#include "harness.hpp"
#include "listing_builder.hpp"

namespace corvel::test {
namespace {

// Two time steps, a table each: row 1 from `rows`, row 2 from `later`.
std::string listing_of(const Rows& rows, const Rows& later) {
  return time_step_line("1.0E-03") + acceleration_table({1}) + bar_stress_table(rows) +
         time_step_line("2.0E-03") + bar_stress_table(later);
}

const std::string kFourElements =
    listing_of({{"11", "1.0E+00"}, {"12", "1.0E+00"}, {"13", "1.0E+00"}, {"14", "1.0E+00"}},
               {{"11", "-1.2345E+02"}, {"12", "2.0E+00"}, {"13", "3.0E+00"}, {"14", "4.0E+00"}});

std::string tail_after_counter(const std::string& console) {
  return console.substr(console.find(" \n", console.find("ref 2")) + 2);
}

TEST(TimeHistoryFiles, RowFormatNamesAndReplacement) {
  const RunResult r = run_listing(
      listing_of({{"-7", "1.0E+00"}, {"101", "1.0E+00"}}, {{"-7", "-1.2345E+02"}, {"101", "0.0"}}),
      "listing.lis 1 0\n",
      [](ScratchDir& d) { d.write_file("101_stressTH.dat", std::string(500, 'x')); });
  EXPECT_EQ(r.files.at("-7_stressTH.dat"),
            "  1.0000e-003  1.0000e+000 \r\n  2.0000e-003 -1.2345e+002 \r\n");
  EXPECT_EQ(r.files.at("101_stressTH.dat"),  // the longer old file is replaced
            "  1.0000e-003  1.0000e+000 \r\n  2.0000e-003  0.0000e+000 \r\n");
  EXPECT_EQ(r.status, 0);
}

// A history whose name is a link to a file in another folder, through a
// second link: the links stay, the file they end at is replaced whole, and
// no temporary file is left in either folder.
TEST(TimeHistoryFiles, ALinkKeepsPointingWhereItPoints) {
  if (kOnWindows) GTEST_SKIP() << "links are made by administrators alone on Windows";
  ScratchDir elsewhere;
  elsewhere.write_file("kept.dat", "the previous history\r\n");
  elsewhere.make_link("step.dat", "kept.dat");
  const std::string step = (elsewhere.path() / "step.dat").string();
  const RunResult r =
      run_listing(listing_of({{"101", "1.0E+00"}}, {{"101", "0.0"}}), "listing.lis 1 0\n",
                  [&](ScratchDir& d) { d.make_link("101_stressTH.dat", step); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.entries, (std::set<std::string>{"101_stressTH.dat", kListingName}));
  EXPECT_EQ(elsewhere.entries(), (std::set<std::string>{"kept.dat", "step.dat"}));
  EXPECT_TRUE(std::filesystem::is_symlink(elsewhere.path() / "step.dat"));
  EXPECT_EQ(read_file(elsewhere.path() / "kept.dat"),
            "  1.0000e-003  1.0000e+000 \r\n  2.0000e-003  0.0000e+000 \r\n");
}

#if !defined(_WIN32)
// A temporary file left by a process that was killed outright (SIGKILL)
// and had this process's number: it is no one's, and is replaced.
TEST(TimeHistoryFiles, ATemporaryFileLeftUnderThisProcesssNumberIsTakenOver) {
  const std::string left = "101_stressTH.dat.corvel-" + std::to_string(::getpid()) + ".tmp";
  const RunResult r =
      run_listing(listing_of({{"101", "1.0E+00"}}, {{"101", "0.0"}}), "listing.lis 1 0\n",
                  [&](ScratchDir& d) { d.write_file(left, "half a history"); });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.entries, (std::set<std::string>{"101_stressTH.dat", kListingName}));
}
#endif

TEST(TimeHistoryFiles, NoTimesGiveEmptyFilesAndNoElementsNoFiles) {
  RunResult r = run_listing(acceleration_table({1}) + bar_stress_table({{"5", "1.0E+00"}}) +
                            bar_stress_table({{"5", "2.0E+00"}}));
  EXPECT_EQ(r.files, (std::map<std::string, std::string>{{"5_stressTH.dat", ""}}));
  EXPECT_EQ(tail_after_counter(r.console),
            " File: 5_stressTH.dat opened. \n"
            " Note: no time value was found; the files hold no rows. \n");
  EXPECT_EQ(r.status, 0);
  r = run_listing(time_step_line("1.0E+00") + acceleration_table({1}));
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(tail_after_counter(r.console),
            " Note: no bar element was found after the first acceleration table; no files were "
            "written. \n");
  EXPECT_EQ(r.status, 0);
}

// A file every write to fails: a link to Linux's full device. Windows has
// no such device; the tests that need one say so and are skipped there.
constexpr const char* kFullDevice = "/dev/full";
bool have_full_device() {
  std::error_code ignored;
  return std::filesystem::is_character_file(kFullDevice, ignored);
}
constexpr const char* kNoFullDevice =
    "no /dev/full here, no device on which every write fails (the failure to open a file is "
    "tested by ADirectoryThatForbidsWriting and the golden runs)";

// A name taken by a folder, and a device every write to fails (through a
// link, which stays pointing at it): both are reported, in list order, and
// counted with the first one's reason; the others are still written. With
// few rows one thread writes every file; with many a helper thread writes
// the second half of the list (13 and 14) while the run writes the first.
TEST(TimeHistoryFiles, FailuresAreReportedAndTheOthersStillWritten) {
  if (!have_full_device()) GTEST_SKIP() << kNoFullDevice;
  const Rows rows = {{"11", "2.5E+00"}, {"12", "1.0E+00"}, {"13", "1.0E+00"}, {"14", "4.0E+00"}};
  for (const int steps : {2, 2000}) {
    std::string listing = time_step_line("1.0E-03") + acceleration_table({1});
    for (int step = 1; step <= steps; ++step) {
      if (step > 1) listing += time_step_line(std::to_string(step) + ".0E-03");
      listing += bar_stress_table(rows);
    }
    const RunResult r = run_listing(listing, "listing.lis 1 0\n", [](ScratchDir& d) {
      d.make_dir("12_stressTH.dat");                // a name taken by a directory
      d.make_link("13_stressTH.dat", kFullDevice);  // every write fails: the device is full
    });
    EXPECT_EQ(tail_after_counter(r.console),
              " File: 11_stressTH.dat opened. \n"
              " Failed to open file: 12_stressTH.dat \n"
              " File: 13_stressTH.dat opened. \n"
              " Failed to write file: 13_stressTH.dat \n"
              " File: 14_stressTH.dat opened. \n"
              " Note: 2 history files could not be written; the first: 12_stressTH.dat (a "
              "folder has that name). \n")
        << steps;
    EXPECT_EQ(r.status, 1) << steps;
    for (const auto& [name, stress] : {std::pair{"11_stressTH.dat", "  2.5000e+000 \r\n"},
                                       std::pair{"14_stressTH.dat", "  4.0000e+000 \r\n"}}) {
      const std::string& file = r.files.at(name);
      const std::string last_time = steps == 2 ? "  2.0000e-003" : "  2.0000e+000";
      EXPECT_EQ(file.size(), static_cast<std::size_t>(steps) * 29U) << steps;
      EXPECT_EQ(file.substr(0, 29), "  1.0000e-003" + std::string(stress)) << steps;
      EXPECT_EQ(file.substr(file.size() - 29), last_time + stress) << steps;
    }
    // Nothing else is left: no temporary file, and the folder and the link
    // as they were.
    EXPECT_EQ(r.entries,
              (std::set<std::string>{"11_stressTH.dat", "12_stressTH.dat", "13_stressTH.dat",
                                     "14_stressTH.dat", kListingName}))
        << steps;
  }
}

// The note of files not written with the system's own words, which differ
// from system to system, as "WHY".
std::string system_words_as_why(const std::string& console) {
  const std::size_t open = console.rfind(" (");
  const std::size_t close = console.rfind("). \n");
  if (open == std::string::npos || close == std::string::npos || close < open + 3) return console;
  return console.substr(0, open + 2) + "WHY" + console.substr(close);
}

TEST(TimeHistoryFiles, AFileWhoseCloseFailsIsNotWhole) {
  // Closing is where a network file system or a full quota may first say
  // that the bytes did not reach the disk.
  ScratchDir dir;
  dir.write_file(kListingName, kFourElements);
  platform::set_close_fault("12_stressTH.dat");
  const RunResult r = run_in(dir.directory(), "listing.lis 1 0\n");
  platform::set_close_fault(nullptr);
  EXPECT_EQ(system_words_as_why(tail_after_counter(r.console)),
            " File: 11_stressTH.dat opened. \n"
            " File: 12_stressTH.dat opened. \n"
            " Failed to write file: 12_stressTH.dat \n"
            " File: 13_stressTH.dat opened. \n"
            " File: 14_stressTH.dat opened. \n"
            " Note: 1 history file could not be written: 12_stressTH.dat (WHY). \n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "12_stressTH.dat"));
  EXPECT_EQ(dir.entries().size(), 4U);  // the listing and three files: no temporary one
}

TEST(TimeHistoryFiles, ADirectoryThatForbidsWriting) {
  // Permission bits do not stop root, so the run is given a directory that
  // has been removed: nothing can be created in it, for any user.
  ScratchDir dir;
  dir.write_file(kListingName, kFourElements);
  dir.make_dir("gone");
  const std::string gone_path = (dir.path() / "gone").string();
  platform::Directory gone{};
  ASSERT_TRUE(platform::open_directory(gone_path.c_str(), gone));
  std::filesystem::remove(dir.path() / "gone");

  const RunResult r = run_in(gone, (dir.path() / kListingName).string() + " 1 0\n");
  platform::close_directory(gone);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(system_words_as_why(tail_after_counter(r.console)),
            " Failed to open file: 11_stressTH.dat \n Failed to open file: 12_stressTH.dat \n"
            " Failed to open file: 13_stressTH.dat \n Failed to open file: 14_stressTH.dat \n"
            " Note: 4 history files could not be written; the first: 11_stressTH.dat (WHY). \n");
}

}  // namespace
}  // namespace corvel::test
