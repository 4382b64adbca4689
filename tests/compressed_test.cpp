// Listings archived compressed: read as the plain listing is, every way of
// reading, in the forms the tools write (gzip of one member or several,
// zstd of several frames), with member and frame ends at every kind of
// place; damaged or cut short, ended where the good bytes end, as a read
// that fails there; archives of other kinds named; a plain listing named
// like a compressed one read as plain.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "as_modelled.hpp"
#include "compression.hpp"
#include "harness.hpp"
#include "listing_builder.hpp"
#include "random_listing.hpp"
#include "reference_model.hpp"

namespace corvel::test {
namespace {

// A run of `file` as listing.lis against the plain model of the bytes it
// decompresses to, failing where those end short: read by the run alone,
// and by turns with a helper that decompresses ahead, at its pace, at one
// slow enough that the run finds it in the middle of the block it needs,
// and at one so slow that the run retires it and reads on alone; in one
// read and in two (a rewind while the helper decompresses).
enum class Helper { kNone, kUsual, kSlow, kStalled };
void expect_as_decompressed(const std::string& file, const std::string& decompressed, bool whole,
                            const std::vector<std::size_t>& block_sizes, const std::string& what,
                            bool slow_helpers = true) {
  // The model's listing fails at the byte after the good ones: one more
  // byte stands there for it to fail at.
  const ModelRun model =
      whole ? model_run(decompressed) : model_run(decompressed + "x", decompressed.size());
  for (const std::size_t size : block_sizes) {
    for (const Helper helper : {Helper::kNone, Helper::kUsual, Helper::kSlow, Helper::kStalled}) {
      if (!slow_helpers && (helper == Helper::kSlow || helper == Helper::kStalled)) continue;
      for (const bool share : {true, false}) {
        ReadWays ways;
        ways.block_size = size;
        ways.read_ahead = helper != Helper::kNone;
        ways.helper_pause_us = helper == Helper::kSlow ? 50 : helper == Helper::kStalled ? 3000 : 0;
        ways.share_reads = share;
        const RunResult r = run_listing(file, "listing.lis 1 0\n", {}, ways);
        const char* const how[] = {", no helper", ", helper", ", slow helper", ", stalled helper"};
        expect_as_modelled(decompressed, model, r,
                           what + ", blocks of " + std::to_string(size) +
                               how[static_cast<int>(helper)] +
                               (share ? ", one read" : ", two reads"));
        if (!whole) {
          EXPECT_EQ(r.status, 1) << what;
        }
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(CompressedListings, ReadAsThePlainListingIsInEveryForm) {
  std::vector<std::string> listings;
  for (unsigned seed = 1; seed <= 4; ++seed)
    listings.push_back(RandomListing(seed).listing(24 * 1024));
  listings.push_back(RandomListing(99).listing(3 * (std::size_t{1} << 17)));
  for (std::size_t i = 0; i < listings.size(); ++i) {
    const std::string& plain = listings[i];
    const std::string name = "listing " + std::to_string(i);
    const std::vector<std::size_t> sizes = {200, 4096, 0};
    expect_as_decompressed(gzip(plain), plain, true, sizes, name + ", gzip");
    expect_as_decompressed(gzip(plain, 777), plain, true, sizes, name + ", gzip members of 777");
    expect_as_decompressed(gzip(plain, 1 << 16), plain, true, sizes,
                           name + ", gzip members of 64 KiB");
#if CORVEL_ZSTD
    expect_as_decompressed(zstd_frames(plain, 4096), plain, true, sizes,
                           name + ", zstd frames of 4 KiB");
    expect_as_decompressed(zstd_frames(plain, plain.size()), plain, true, sizes, name + ", zstd");
#endif
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A byte damaged, and the file cut short, at offsets over the whole file:
// the listing ends where the good bytes end, the note names the line that
// holds the first byte that could not be had, and the run fails.
TEST(CompressedListings, DamagedOrCutShortEndsWhereTheGoodBytesEnd) {
  const std::string plain = RandomListing(7).listing(12 * 1024);
  struct Form {
    const char* name;
    std::string file;
    bool zstd;
  };
  std::vector<Form> forms = {{"gzip", gzip(plain), false},
                             {"gzip members of 1000", gzip(plain, 1000), false}};
#if CORVEL_ZSTD
  forms.push_back({"zstd frames of 3000", zstd_frames(plain, 3000), true});
#endif
  for (const Form& form : forms) {
    // The first four bytes name the format: without them the file is plain.
    for (std::size_t at = 4; at < form.file.size(); at += 1 + form.file.size() / 23) {
      std::string damaged = form.file;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
      std::string cut = form.file.substr(0, at);
      for (const auto& [file, how] :
           {std::pair{damaged, "damaged at "}, std::pair{cut, "cut at "}}) {
        bool whole = false;
#if CORVEL_ZSTD
        if (form.zstd && only_checksums_fail(file)) continue;
        const std::string decompressed = form.zstd ? unzstd(file, whole) : gunzip(file, whole);
#else
        const std::string decompressed = gunzip(file, whole);
#endif
        expect_as_decompressed(file, decompressed, whole, {4096},
                               std::string(form.name) + ", " + how + std::to_string(at), false);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Whether bytes are left where a search stops at its read limit is asked
// of the decompressor: a listing of just as many lines is read to its end,
// one line more is stopped, as the plain listings are.
TEST(CompressedListings, ReadLimitsMetAsInThePlainListing) {
  for (const std::size_t lines : {std::size_t{2000000}, std::size_t{2000001}}) {
    std::string plain;
    plain.reserve(2 * lines);
    for (std::size_t i = 0; i < lines; ++i)
      plain += "x\n";
    // Blocks of 200 bytes end where the 2000000th line does.
    ReadWays ways;
    ways.block_size = 200;
    const RunResult as_plain = run_listing(plain, "listing.lis 1 0\n", {}, ways);
    const RunResult as_gzip = run_listing(gzip(plain), "listing.lis 1 0\n", {}, ways);
    EXPECT_EQ(as_gzip.console, as_plain.console) << lines;
    EXPECT_EQ(as_gzip.status, as_plain.status) << lines;
  }
}

// What it cannot read, it names; a plain listing is plain whatever its
// name says.
TEST(CompressedListings, ArchivesOfOtherKindsAreNamed) {
  const std::string rest(200, 'x');
  struct Case {
    const char* format;
    std::string file;
  };
  std::vector<Case> cases = {
      {"zip", std::string("PK\x03\x04", 4) + rest},
      {"xz", std::string("\xFD\x37\x7A\x58\x5A\x00", 6) + rest},
      {"bzip2", "BZh91AY&SY" + rest},
      {"7z", std::string("\x37\x7A\xBC\xAF\x27\x1C", 6) + rest},
  };
#if !CORVEL_ZSTD
  cases.push_back({"zstd", std::string("\x28\xB5\x2F\xFD", 4) + rest});
#endif
  const std::string reads =
      CORVEL_ZSTD ? "plain, gzip- or zstd-compressed" : "plain or gzip-compressed";
  for (const Case& c : cases) {
    const RunResult r = run_listing(c.file);
    EXPECT_EQ(r.console, expected_opening().substr(0, expected_opening().find(" File:")) +
                             " Failed to open file: listing.lis \n Note: that is a " + c.format +
                             " archive; corvel reads a listing " + reads + ". \n")
        << c.format;
    EXPECT_EQ(r.status, 1) << c.format;
    EXPECT_TRUE(r.files.empty()) << c.format;
  }
  // "BZh" as a word at a listing's start is text, as is the example named .gz.
  const std::string listing = "BZh9 is no archive\n" + acceleration_table({1}) +
                              bar_stress_table({{"11", "1.0E+00"}}) + time_step_line("1.0E+00") +
                              bar_stress_table({{"11", "2.0E+00"}});
  const RunResult plain = run_listing(listing);
  const RunResult named = run_listing(listing, "listing.lis.gz 1 0\n", [&](ScratchDir& d) {
    d.write_file("listing.lis.gz", listing);
  });
  std::map<std::string, std::string> histories = named.files;
  histories.erase("listing.lis.gz");
  EXPECT_EQ(histories, plain.files);
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(plain.files.at("11_stressTH.dat"), "  1.0000e+000  2.0000e+000 \r\n");
}

}  // namespace
}  // namespace corvel::test
