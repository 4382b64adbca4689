// The program's arguments: --version and --help answer, anything else is
// not used and the run says so after its banner; no argument changes
// nothing.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness.hpp"
#include "listing_builder.hpp"
#include "run/arguments.hpp"
#include "run/run_sequence.hpp"

namespace corvel::test {
namespace {

// Each case pairs an argv with what it asks for and the text left unused: "-h" and "/?" also ask
// for help, and other arguments are joined by single spaces, so the trailing empty argument in the
// last case leaves "a.lis -v " with a space at its end.
TEST(Arguments, WhatEachAsks) {
  struct Case {
    std::vector<const char*> argv;
    Asked asked;
    std::string unused;
  };
  const Case cases[] = {
      {{"corvel"}, Asked::kRun, ""},
      {{"corvel", "--version"}, Asked::kVersion, ""},
      {{"corvel", "--help"}, Asked::kHelp, ""},
      {{"corvel", "-h"}, Asked::kHelp, ""},
      {{"corvel", "/?"}, Asked::kHelp, ""},
      {{"corvel", "C:\\runs\\bridge 2.lis"}, Asked::kRun, "C:\\runs\\bridge 2.lis"},
      {{"corvel", "a.lis", "-v", ""}, Asked::kRun, "a.lis -v "},
  };
  for (const Case& c : cases) {
    const Arguments a = read_arguments(static_cast<int>(c.argv.size()), c.argv.data());
    // The last argument labels a failing case.
    EXPECT_EQ(a.asked, c.asked) << c.argv.back();
    EXPECT_EQ(a.unused, c.unused) << c.argv.back();
  }
}

// Gathers what `say` writes to a stream by writing into a temporary file, rewinding it and reading
// it back byte by byte.
template <class Say>
std::string console_of(Say say) {
  std::FILE* f = std::tmpfile();
  say(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;)
    text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

// The version line must give three version numbers, an optional architecture, exactly one kernel
// name and the compression forms read, then end in a newline.
TEST(Arguments, TheVersionLineNamesTheBuildsKernels) {
  const std::string out = console_of([](std::FILE* f) { say_version(f); });
  EXPECT_TRUE(std::regex_match(
      out,
      std::regex(R"(corvel \d+\.\d+\.\d+ \(((x86-64|arm64), )?(portable|SSE2|AVX2|AVX-512|NEON); )"
                 R"(listings plain(, gzip- or zstd-| or gzip-)compressed\)
)"))) << out;
}

TEST(Arguments, ARunSaysOnceWhichWereNotUsedAndGoesOn) {
  const std::string listing = acceleration_table({1}) + bar_stress_table({{"11", "1.0E+00"}});
  const RunResult plain = run_listing(listing);
  ScratchDir dir;
  dir.write_file(kListingName, listing);
  const RunResult with = run_in(dir.directory(), "listing.lis 1 0\n", {}, "a.lis --fast");
  const std::string credit = " contact: see README.md \n";
  const std::string note = " Note: corvel takes no arguments; these are not used: a.lis --fast \n";
  std::string expected = plain.console;
  // The expected console is the plain run's with the note placed right after the credit line, so
  // it appears once and after the banner.
  expected.insert(expected.find(credit) + credit.size(), note);
  EXPECT_EQ(with.console, expected);
  EXPECT_EQ(with.status, plain.status);
}

}  // namespace
}  // namespace corvel::test
