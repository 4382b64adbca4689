// The console dialog: the "%s" and "%d" reads and the run's answers to them.

#include "console/console.hpp"

#include <gtest/gtest.h>

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "expected_console.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "run/run_sequence.hpp"

namespace corvel::test {
namespace {

// The code pages of a Western European Windows (and of Wine): ANSI 1252,
// OEM 437.
#if defined(_WIN32)
const bool kOnWesternWindows = ::GetACP() == 1252 && ::GetOEMCP() == 437;
#else
const bool kOnWesternWindows = false;
#endif

// Runs `read` on `input` and returns what it left for the next read.
template <typename Read>
std::string remainder_after(const std::string& input, Read read) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::rewind(file);
  std::string rest;
  {
    ConsoleInput in(file);
    read(in);
    for (int c = in.peek(); c >= 0; c = in.peek()) {
      rest += static_cast<char>(c);
      in.take();
    }
  }
  std::fclose(file);
  return rest;
}

struct DecimalCase {
  const char* input;
  std::int32_t value;
  const char* rest;
};

TEST(ReadDecimal, SkipsBlanksTakesSignAndDigitsLeavesTheRest) {
  const DecimalCase cases[] = {
      {"3\n", 3, "\n"},
      {" \n\t -12 x", -12, " x"},
      {"+7", 7, ""},
      {"42abc\n", 42, "abc\n"},
      {"abc\n", 0, "abc\n"},  // fails: the value stays, nothing consumed
      {"-\n5", 0, "\n5"},     // a sign alone stays consumed
      {"+-5", 0, "-5"},
      {"4294967297\n", 1, "\n"},  // modulo 2^32
      {"2147483648", -2147483647 - 1, ""},
      {"99999999999999999999", 1661992959, ""},
      {"   ", 0, ""},
  };
  for (const auto& c : cases) {
    std::int32_t value = 0;
    const std::string rest =
        remainder_after(c.input, [&](ConsoleInput& in) { read_integer_answer(in, value); });
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

struct WordCase {
  std::string input;
  std::string word;
  std::size_t length;
  std::string rest;
};

TEST(ReadWord, OneWordEndedByABlank) {
  const WordCase cases[] = {
      {"  \n\tlist.lis 1 0\n", "list.lis", 8, " 1 0\n"},  // fills the field
      {"my file.lis\n", "my", 2, " file.lis\n"},
      {"a\r\nb", "a", 1, "\r\nb"},
      {"name", "name", 4, ""},
      {"", "", 0, ""},
      {" \n ", "", 0, ""},
      {"abcdefghij rest", "abcdefgh", 10, " rest"},  // consumed whole, cut to the field
      // A quoted name runs to the next quote on its line, blanks included.
      {"\"a b.lis\" 2 101\n", "a b.lis", 7, " 2 101\n"},
      {" \n \"a\tb\"\n2", "a\tb", 3, "\n2"},
      {"\"a b\"c d\n", "a b", 3, "c d\n"},  // the dialog reads on after the quote
      {"\"\" 2\n", "", 0, " 2\n"},          // empty quotes: an empty name
      {"\"a\"", "a", 1, ""},
      {"\"long name.lis\"", "long nam", 13, ""},  // cut to the field like any word
      // Without a closing quote on its line, the word is read as any other.
      {"\"a b\n\"c\n", "\"a", 2, " b\n\"c\n"},
      {"\"a b", "\"a", 2, " b"},
      {"\"", "\"", 1, ""},
      // A quote inside a word, or a second word's, is a byte like any other.
      {"a\"b c\"\n", "a\"b", 3, " c\"\n"},
  };
  for (const auto& c : cases) {
    char word[9] = "XXXXXXXX";
    std::size_t length = 0;
    const std::string rest =
        remainder_after(c.input, [&](ConsoleInput& in) { length = read_word(in, word, 8); });
    EXPECT_EQ(word, c.word) << c.input;
    EXPECT_EQ(length, c.length) << c.input;
    EXPECT_EQ(rest, c.rest) << c.input;
  }
}

const std::string kFailedRun = expected_opening().substr(0, expected_opening().find(" File:"));

// The notes that say why a listing did not open: the same on every system.
const std::string kNoName = " Note: no name was given. \n";
const std::string kNoSuchFile = " Note: there is no such file. \n";
const std::string kFolder = " Note: that is a folder, not a file. \n";
const std::string kNotRegular = " Note: that is not a regular file. \n";
const std::string kDenied = " Note: permission to read it was denied. \n";
const std::string kTooLong = " Note: the name is longer than 4095 bytes. \n";

TEST(Dialog, AListingThatCannotBeOpenedEndsTheRunAndSaysWhy) {
  struct Case {
    const char* name;
    std::string answers;
    std::string shown;  // the name in the message
    std::string why;
  };
  const Case cases[] = {
      {"missing file", "nothing.lis 1 0\n", "nothing.lis", kNoSuchFile},
      {"a missing folder on the path", "none/listing.lis 1 0\n", "none/listing.lis", kNoSuchFile},
      {"a file taken for a folder", "listing.lis/x 1 0\n", "listing.lis/x", kNoSuchFile},
      {"empty standard input", "", "", kNoName},
      {"blanks only", " \n \n", "", kNoName},
      {"empty quotes", "\"\" 1 0\n", "", kNoName},
      {"a name with a blank is cut there", "listing .lis\n", "listing", kNoSuchFile},
      {"a directory", "sub 1 0\n", "sub", kFolder},
      {"a NUL byte in the name", std::string("listing.lis\0x 1 0\n", 18), "listing.lis",
       kNoSuchFile},
      // Devices: Windows opens its names in any folder, POSIX by their path.
      {"the null device", kOnWindows ? "NUL 1 0\n" : "/dev/null 1 0\n",
       kOnWindows ? "NUL" : "/dev/null", kNotRegular},
      {"the console device on Windows", "CON 1 0\n", "CON", kOnWindows ? kNotRegular : kNoSuchFile},
      {"a name longer than the field", std::string(4096, 'n') + "\n", std::string(4095, 'n'),
       kTooLong},
  };
  for (const auto& c : cases) {
    const RunResult r =
        run_listing("whatever\n", c.answers, [](ScratchDir& d) { d.make_dir("sub"); });
    EXPECT_EQ(r.console, kFailedRun + " Failed to open file: " + c.shown + " \n" + c.why) << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_TRUE(r.files.empty()) << c.name;
  }
}

#if !defined(_WIN32)
TEST(Dialog, APipeOrAnUnreadableFileIsRefusedWithoutWaiting) {
  // A FIFO with no writer: an open that waited for one would hang the run.
  RunResult r = run_listing("whatever\n", "pipe 1 0\n", [](ScratchDir& d) {
    ASSERT_EQ(::mkfifo((d.path() / "pipe").c_str(), 0600), 0);
  });
  EXPECT_EQ(r.console, kFailedRun + " Failed to open file: pipe \n" + kNotRegular);
  EXPECT_EQ(r.status, 1);
  const std::string denied = kFailedRun + " Failed to open file: locked \n" + kDenied;
  if (::geteuid() != 0) {
    r = run_listing("whatever\n", "locked 1 0\n", [](ScratchDir& d) {
      d.write_file("locked", "x");
      ::chmod((d.path() / "locked").c_str(), 0);
    });
    EXPECT_EQ(r.console, denied);
    return;
  }
#if defined(CORVEL_TESTS_EMULATED)
  GTEST_SKIP() << "as root, the denied open is tried in a child, which the emulator's fork is not";
#endif
  // Permission bits do not stop root: the run is made by a user who is not,
  // in a child, in files of that user's (the harness's own are root's).
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    try {
      const ScratchDir dir;
      dir.write_file("locked", "x");
      ::chmod((dir.path() / "locked").c_str(), 0);
      std::FILE* in = std::tmpfile();
      std::FILE* out = std::tmpfile();
      if (in == nullptr || out == nullptr) ::_exit(4);
      std::fputs("locked 1 0\n", in);
      std::rewind(in);
      const StateHandle state = make_extraction_state();
      run_extraction(*state, RunIo{in, out, dir.directory()});
      std::rewind(out);
      std::string console;
      for (int c; (c = std::fgetc(out)) != EOF;)
        console += static_cast<char>(c);
      ::_exit(console == denied ? 0 : 1);
    } catch (...) {
      ::_exit(5);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as user 65534: " << status;
}
#endif

TEST(Dialog, AnswersAfterMoreBlankLinesThanTheInputBufferHolds) {
  // The dialog's buffer holds 8 KiB: what was taken is dropped to make room.
  const std::string listing = time_step_line("1.0E+00");
  for (const std::size_t blanks : {std::size_t{8191}, std::size_t{8192}, std::size_t{20000}}) {
    const RunResult r = run_listing(listing, std::string(blanks, '\n') + "listing.lis 1 0\n");
    EXPECT_EQ(r.console.substr(0, expected_opening().size()), expected_opening()) << blanks;
    EXPECT_EQ(r.status, 0) << blanks;
  }
}

TEST(Dialog, NameCapacityIs4095Bytes) {
  const std::string fits(4095, 'n');
  const std::string listing = time_step_line("1.0E+00");
  // 4095 bytes fit the field but not the file system's name limit: the open
  // fails, reports the whole name it tried and what the system said.
  RunResult r = run_listing(listing, fits + " 1 0\n");
  const std::string failed = kFailedRun + " Failed to open file: " + fits + " \n";
  EXPECT_EQ(r.console.substr(0, failed.size()), failed);
  if (!kOnWindows) {
    EXPECT_EQ(r.console.substr(failed.size()),
              " Note: the system refused to open it: File name too long. \n");
  }

  const std::string too_long(4096, 'n');
  r = run_listing(listing, too_long + "\n");
  EXPECT_EQ(r.console, failed + kTooLong);
  EXPECT_EQ(r.status, 1);
}

TEST(Dialog, ANameOf4095BytesThatTheFileSystemTakes) {
  const std::string listing = time_step_line("1.0E+00");
  // A path of many short parts.
  std::string path;
  for (int i = 0; i < (4095 - 11) / 2; ++i)
    path += "./";
  path += "listing.lis";
  ASSERT_EQ(path.size(), 4095U);
  const RunResult r = run_listing(listing, path + " 1 0\n");
  EXPECT_EQ(r.console.substr(0, expected_opening(path).size()), expected_opening(path));
  EXPECT_EQ(r.status, 0);
}

// The listing named as users name it: in UTF-8 (a file of answers saved by
// a current editor), with letters of no single-byte code page, deep in a
// tree, or quoted with blanks as a drag into a console window pastes it; and
// on Windows in the code pages a Western European console hands over. The
// run is the same as under a plain name, but for the name it shows, which
// is the name as typed.
TEST(Dialog, NamesAsUsersTypeThem) {
  struct Case {
    const char* what;
    std::string file;   // its path in the run's directory, in UTF-8
    std::string typed;  // the answer's bytes
    std::string shown;
    bool western_windows_only;
  };
  const std::string deep = std::string(60, 'd') + "/" + std::string(60, 'e') + "/" +
                           std::string(60, 'p') + "/" + std::string(60, 't') + "/" +
                           std::string(40, 'h') + "/bridge.lis";
  const Case cases[] = {
      {"UTF-8", "r\xc3\xa9sultat.lis", "r\xc3\xa9sultat.lis", "r\xc3\xa9sultat.lis", false},
      {"Greek", "\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis",
       "\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis",
       "\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis", false},
      {"CJK", "\xe6\xa9\x8b\xe6\xa2\x81.lis", "\xe6\xa9\x8b\xe6\xa2\x81.lis",
       "\xe6\xa9\x8b\xe6\xa2\x81.lis", false},
      {"over 260 characters", deep, deep, deep, false},
      {"quoted, with blanks", "Bridge A7/run 3/bridge.lis", "\"Bridge A7/run 3/bridge.lis\"",
       "Bridge A7/run 3/bridge.lis", false},
      {"code page 1252", "r\xc3\xa9sultat.lis", "r\xe9sultat.lis", "r\xe9sultat.lis", true},
      // UTF-8 saved with a byte order mark, as an older Notepad does: the
      // mark is no part of the name, on any system.
      {"UTF-8 after a byte order mark", "r\xc3\xa9sultat.lis", "\xef\xbb\xbfr\xc3\xa9sultat.lis",
       "r\xc3\xa9sultat.lis", false},
      {"code page 437",
       "Br\xc3\xbc"
       "cke.lis",
       "Br\x81"
       "cke.lis",
       "Br\x81"
       "cke.lis",
       true},
  };
  const std::string listing = acceleration_table({1}) + bar_stress_table({{"11", "1.0E+00"}}) +
                              time_step_line("1.0") + bar_stress_table({{"11", "2.0E+00"}});
  const RunResult plain = run_listing(listing, "listing.lis 2 101\n");
  for (const Case& c : cases) {
    if (c.western_windows_only && !kOnWesternWindows) continue;
    const RunResult r = run_listing(listing, c.typed + " 2 101\n", [&](ScratchDir& d) {
      d.write_file_named_in_utf8(c.file, listing);
    });
    EXPECT_EQ(r.console,
              expected_opening(c.shown) + plain.console.substr(expected_opening().size()))
        << c.what;
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.files.at("11_stressTH.dat"), plain.files.at("11_stressTH.dat")) << c.what;
  }
}

TEST(Dialog, TheWindowIsHeldOpenOnlyWhenTheRunHasItAlone) {
  struct Case {
    bool input_is_window;
    bool output_is_window;
    unsigned processes;
    bool held;
  };
  const Case cases[] = {
      {true, true, 1, true},     // a double-click: the window is the run's alone
      {true, true, 2, false},    // started from a console, which stays open
      {true, true, 0, false},    // no console at all
      {false, true, 1, false},   // answers redirected
      {true, false, 1, false},   // output redirected
      {false, false, 0, false},  // a batch, or any POSIX run
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds_window_open(c.input_is_window, c.output_is_window, c.processes), c.held)
        << c.input_is_window << c.output_is_window << c.processes;
  }
}

TEST(Dialog, AnswersThatAreNotNumbers) {
  struct Case {
    const char* answers;
    std::int32_t axis;
    std::int32_t node;
  };
  const Case cases[] = {
      {"listing.lis 2 17\n", 2, 17},
      {"listing.lis x 5\n", 0, 0},   // both reads meet the x
      {"listing.lis 3x 5\n", 3, 0},  // the second read meets the x
      {"listing.lis - 5\n", 0, 5},   // the sign alone is consumed
      {"listing.lis + -\n", 0, 0},
      {"listing.lis 4294967299 -1\n", 3, -1},
      {"listing.lis", 0, 0},  // input ends
      {"listing.lis\n\n\n 1\n\n 2", 1, 2},
  };
  const std::string listing = kPageHeading;
  const RunResult expected = run_listing(listing, "listing.lis 1 0\n");
  for (const auto& c : cases) {
    const RunResult r = run_listing(listing, c.answers);
    EXPECT_EQ(r.console, expected.console) << c.answers;
    EXPECT_EQ(r.state->axis_code, c.axis) << c.answers;
    EXPECT_EQ(r.state->reference_node, c.node) << c.answers;
  }
}

}  // namespace
}  // namespace corvel::test
