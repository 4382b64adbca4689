#include "reader/listing_reader.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bytes/kernel.hpp"
#include "harness.hpp"
#include "random_listing.hpp"
#include "reference_model.hpp"
#include "text/token_split.hpp"

namespace corvel {
namespace {

using test::open_fixture;

std::vector<std::string> all_reads(std::string_view listing) {
  ListingReader& in = open_fixture(listing);
  std::vector<std::string> reads;
  Line l{};
  while (read_line(in, l))
    reads.emplace_back(text_of(l));
  return reads;
}

struct ReadCase {
  const char* name;
  std::string listing;
  std::vector<std::string> reads;
};

TEST(ReadLine, SplitsTheByteStreamIntoBoundedReads) {
  const std::string long_line(250, 'x');
  const ReadCase cases[] = {
      {"line feeds kept", "ab\ncd\n", {"ab\n", "cd\n"}},
      {"carriage return kept", "ab\r\ncd\r\n", {"ab\r\n", "cd\r\n"}},
      {"CR alone is no line end", "ab\rcd\n", {"ab\rcd\n"}},
      {"last line without line feed", "ab\ncd", {"ab\n", "cd"}},
      {"empty lines", "\n\n", {"\n", "\n"}},
      {"empty file", "", {}},
      {"250 bytes are two reads",
       long_line + "\n",
       {std::string(199, 'x'), std::string(51, 'x') + "\n"}},
      {"199 bytes then the line feed alone",
       std::string(199, 'y') + "\n",
       {std::string(199, 'y'), "\n"}},
      {"198 bytes and the line feed fit",
       std::string(198, 'z') + "\n",
       {std::string(198, 'z') + "\n"}},
      {"NUL ends the text, the read runs on", std::string("ab\0cd\nef\n", 9), {"ab", "ef\n"}},
      {"NUL first", std::string("\0abc\n", 5), {""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(all_reads(c.listing), c.reads) << c.name;
}

TEST(ReadLine, EndOfFileLeavesTheLineAsItWasAndRewindStartsOver) {
  ListingReader& in = open_fixture("only\n");
  EXPECT_TRUE(at_first_byte(in));
  Line l{};
  ASSERT_TRUE(read_line(in, l));
  EXPECT_FALSE(at_first_byte(in));
  EXPECT_FALSE(read_line(in, l));
  EXPECT_FALSE(read_line(in, l));
  EXPECT_EQ(text_of(l), "only\n");
  rewind_listing(in);
  EXPECT_TRUE(at_first_byte(in));
  ASSERT_TRUE(read_line(in, l));
  EXPECT_EQ(text_of(l), "only\n");
}

TEST(AdvanceWindow, ShiftsOldestOutAndKeepsL3AtEndOfFile) {
  ListingReader& in = open_fixture("a\nb\nc\nd\ne\n");
  Line window[kWindowLines] = {};
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(advance_window(in, window));
  EXPECT_EQ(text_of(window[0]), "b\n");
  EXPECT_EQ(text_of(window[3]), "e\n");
  EXPECT_FALSE(advance_window(in, window));
  EXPECT_EQ(text_of(window[0]), "c\n");
  EXPECT_EQ(text_of(window[2]), "e\n");
  EXPECT_EQ(text_of(window[3]), "e\n");
}

Line make_line(std::string_view text) {
  Line l{};
  text.copy(l.text, text.size());
  l.size = static_cast<std::uint8_t>(text.size());
  return l;
}

std::vector<std::string> texts(const TokenSlots& slots) {
  std::vector<std::string> out;
  for (int i = 1; i <= kTokenSlots; ++i)
    out.emplace_back(text_of(slots.slot[i]));
  return out;
}

TEST(SplitRow, SlotsKeepOlderTokensAndLongTokensAreCut) {
  TokenSlots slots{};
  const auto split = [&](std::string_view text, int count) {
    const Line l = make_line(text);
    return split_row(best_kernel(), slots, text_of(l), count);
  };
  EXPECT_EQ(split(" 1 2 3 4 5 6 7 8 9 10\n", kRowSplit), 9);
  EXPECT_EQ(texts(slots), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9"}));

  EXPECT_EQ(split("a\tb\r\n", kRowSplit), 2);
  EXPECT_EQ(texts(slots), (std::vector<std::string>{"a", "b", "3", "4", "5", "6", "7", "8", "9"}));

  EXPECT_EQ(split("  \t\r\n", kRowSplit), 0);  // blanks only: nothing changes
  EXPECT_EQ(texts(slots)[0], "a");

  // A slot count of eight never touches slot 9.
  split("q w e r t y u i o p", kHeadingSplit);
  EXPECT_EQ(texts(slots), (std::vector<std::string>{"q", "w", "e", "r", "t", "y", "u", "i", "9"}));

  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  split(twenty.substr(0, 19) + " " + twenty + " " + std::string(150, '9') + " next", kRowSplit);
  EXPECT_EQ(texts(slots)[0], twenty.substr(0, 19));
  EXPECT_EQ(texts(slots)[1], twenty.substr(0, 19));  // cut, the rest skipped
  EXPECT_EQ(texts(slots)[2], std::string(19, '9'));
  EXPECT_EQ(texts(slots)[3], "next");
}

// The split finds token edges 64 bytes at a time: tokens that start, end or
// run across a step's last byte, and texts that end there, split as the
// plain loop over bytes does, with every kernel. Slots past the tokens keep
// a marker, so that a count or a slot too many shows. The first and the
// eighth found without slots (what the sample pass takes) are the same
// texts, found exactly where the row has nine tokens.
TEST(SplitRow, TokensAcrossEveryStepEdgeAsThePlainSplit) {
  std::vector<std::string> texts_to_split;
  for (const std::size_t edge : {std::size_t{64}, std::size_t{128}, std::size_t{192}}) {
    for (std::size_t at = edge - 3; at <= edge + 2 && at < kLineChars; ++at) {
      for (const std::size_t length :
           {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{25}}) {
        std::string text(at, ' ');
        for (std::size_t k = 3; k + 4 < at; k += 9)
          text.replace(k, 3, "1.5");  // tokens before, so that slots run out
        text += std::string(length, 'x');
        texts_to_split.push_back(text.substr(0, kLineChars));
        texts_to_split.push_back((text + "\t y\n").substr(0, kLineChars));
      }
    }
  }
  // Tokens from the first byte, none, and more than the slots.
  texts_to_split.insert(texts_to_split.end(),
                        {"", "x", " \t\r\n", "1001 5.0E+03\n", std::string(kLineChars, 'z'),
                         "    1001   5.0246E+03   6.2924E+02   9.2152E+01   1.7950E+03  -2.3980E+02"
                         "   9.9135E+03   1.9867E+03   2.5518E-01\n"});
  std::string many;
  for (int k = 0; many.size() + 2 <= kLineChars; ++k)
    many += std::string(1, static_cast<char>('a' + k % 26)) + (k % 3 == 0 ? "\v" : " ");
  texts_to_split.push_back(many);
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    for (const std::string& text : texts_to_split) {
      for (const int count : {kHeadingSplit, kRowSplit}) {
        TokenSlots slots{};
        for (Token& t : slots.slot) {
          t.text[0] = '#';
          t.text[1] = '\0';
          t.size = 1;
        }
        const Line l = make_line(text);
        const int got = split_row(kernel(id), slots, text_of(l), count);
        const std::vector<std::string> want =
            test::plain_tokens(text, static_cast<std::size_t>(count));
        ASSERT_EQ(got, static_cast<int>(want.size())) << kernel(id).name << " [" << text << "]";
        for (int n = 1; n <= kTokenSlots; ++n) {
          const std::string expected =
              n <= got ? want[static_cast<std::size_t>(n - 1)] : std::string("#");
          ASSERT_EQ(text_of(slots.slot[n]), expected)
              << kernel(id).name << " [" << text << "] slot " << n;
        }
        std::string_view first, eighth;
        const bool nine = find_first_and_eighth(kernel(id), text_of(l), first, eighth);
        ASSERT_EQ(nine, test::plain_tokens(text, kTokenSlots).size() == kTokenSlots)
            << kernel(id).name << " [" << text << "]";
        if (nine) {
          ASSERT_EQ(first, want[0]) << kernel(id).name << " [" << text << "]";
          ASSERT_EQ(eighth, want[7]) << kernel(id).name << " [" << text << "]";
        }
      }
    }
  }
}

TEST(IsNumericRow, ExponentMarkersOnly) {
  EXPECT_TRUE(is_numeric_row("   11  1.0E+00\n"));
  EXPECT_TRUE(is_numeric_row("x-2.5E-03"));
  EXPECT_FALSE(is_numeric_row("   11  1.0e+00\n"));
  EXPECT_FALSE(is_numeric_row("   11  1.5D+02\n"));
  EXPECT_FALSE(is_numeric_row("   11  1.0E5\n"));
  EXPECT_FALSE(is_numeric_row("E"));
  EXPECT_FALSE(is_numeric_row(std::string_view("ab\0E+", 5).substr(0, 2)));
}

// The search by a fragment's rarest byte finds what a plain search finds:
// the fragment anywhere, its rare byte also before it or past where it
// could fit, the text cut short of it, and each of its bytes changed.
TEST(Fragments, TheSearchByTheRarestByteIsThePlainSearch) {
  for (const Fragment& f :
       {kTimeStepMark, kBarStressHeader, kTableEnd, kElementListEnd, kAccelerationHeader}) {
    const std::string text(f.text);
    const char rare = text[f.anchor];
    std::vector<std::string> cases = {
        text,
        "  " + text + " \n",
        std::string(1, rare) + text,
        text.substr(0, f.anchor + 1) + text,  // a start that breaks off at the rare byte
        text.substr(0, text.size() - 1),
        text.substr(1),
        text.substr(0, text.size() - 1) + std::string(3, rare),
        std::string(text.size(), rare),
        "",
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      std::string changed = text;
      changed[i] = changed[i] == '#' ? '$' : '#';
      cases.push_back("   " + changed + "\n");
      cases.push_back(changed + text.substr(0, i));
    }
    for (const std::string& c : cases) {
      EXPECT_EQ(contains(c, f), c.find(text) != std::string::npos) << '"' << c << '"';
    }
  }
}

constexpr FieldKind kNodeRow[] = {FieldKind::kInteger, FieldKind::kInteger, FieldKind::kReal,
                                  FieldKind::kReal,    FieldKind::kReal,    FieldKind::kReal,
                                  FieldKind::kReal,    FieldKind::kReal};

struct FieldsCase {
  const char* name;
  std::string listing;
  int converted;
  std::int32_t node;
  const char* rest;  // what the next line read returns
};

TEST(ReadFields, ConvertsUntilAFieldFailsAndPutsOneByteBack) {
  const FieldsCase cases[] = {
      {"full row", "101 0 1.0E+00 2.0E+00 3 4 5 6\nX\n", 8, 101, "\n"},
      {"row over two lines", " 7\n 0 1 2\n3 4 5 6 tail\n", 8, 7, " tail\n"},
      {"letter in second field", "5 A 1.0\n", 1, 5, "A 1.0\n"},
      {"D exponent stops at the D", "5 0 1.0D+00 2\n", 3, 5, "D+00 2\n"},
      {"lone sign stays consumed", "-x\n", 0, 0, "x\n"},
      {"sign before text", "+PAGE 2\n", 0, 0, "PAGE 2\n"},
      {"exponent letter without digits", "5 0 1.0E+ 7 8 9 1 2 3\n", 8, 5, " 3\n"},
      {"lower-case exponent letter then letter", "5 0 2.5e x\n", 3, 5, "x\n"},
      {"point alone fails", "5 0 . 1\n", 2, 5, " 1\n"},
      {"no inf syntax", "5 0 inf\n", 2, 5, "inf\n"},
      {"hex stops at x", "5 0 0x10\n", 3, 5, "x10\n"},
      {"integer wraps", "4294967297 0\n", 2, 1, ""},  // the blanks before EOF are consumed
      {"text first", "PAGE 2\n", 0, 0, "PAGE 2\n"},
      {"NUL is not a blank", std::string("5\0 0\n", 5), 1, 5, ""},
  };
  for (const auto& c : cases) {
    ListingReader& in = open_fixture(c.listing);
    FieldValue values[8] = {};
    EXPECT_EQ(read_fields(in, kNodeRow, 8, values), c.converted) << c.name;
    if (c.converted > 0) {
      EXPECT_EQ(values[0].integer, c.node) << c.name;
    }
    Line l{};
    read_line(in, l);
    EXPECT_EQ(text_of(l), c.rest) << c.name;
  }
}

TEST(ReadFields, EndOfFileBeforeTheFirstField) {
  FieldValue values[8] = {};
  EXPECT_EQ(read_fields(open_fixture("  \n\t\n"), kNodeRow, 8, values), kFieldsEof);
  EXPECT_EQ(read_fields(open_fixture("9 1"), kNodeRow, 8, values), 2);
}

// --- Every read of the product against the plain reader: each operation
// of the interface, in a random order, on random listings, with every
// kernel, every way of reading and block sizes that put block ends at
// every offset of the lines. A view must read the same text as the plain
// line until the next read (the first line of a row pair until the read
// after), and answer the row tests and fragment searches as its text does.

struct Compare {
  ListingReader& in;
  test::PlainListing plain;
  std::mt19937& rng;
  std::string where;

  void same_text(std::string_view got, const std::string& want) { ASSERT_EQ(got, want) << where; }

  void same_answers(const LineView& view, const std::string& text) {
    ASSERT_EQ(is_numeric_row(view),
              text.find("E-") != std::string::npos || text.find("E+") != std::string::npos)
        << where;
    ASSERT_EQ(holds_marker_capital(view), text.find_first_of("MSF") != std::string::npos) << where;
    for (const Fragment& f : {kTimeStepMark, kBarStressHeader, kTableEnd}) {
      ASSERT_EQ(line_holds(view, f), text.find(f.text) != std::string::npos)
          << where << " " << f.text;
    }
  }

  // One operation on both; false when both reached the end.
  bool step() {
    std::string want;
    switch (rng() % 6) {
      case 0: {
        Line l{};
        const bool read = read_line(in, l);
        EXPECT_EQ(read, plain.read_line(want)) << where;
        if (read) same_text(text_of(l), want);
        return read;
      }
      case 1: {  // a row pair
        LineView first, second;
        std::string want_second;
        if (!read_view(in, first)) {
          EXPECT_FALSE(plain.read_line(want)) << where;
          return false;
        }
        EXPECT_TRUE(plain.read_line(want)) << where;
        same_text(first.text, want);
        same_answers(first, want);
        const bool read = read_second_line(in, first, second);
        EXPECT_EQ(read, plain.read_line(want_second)) << where;
        same_text(first.text, want);  // still valid after the second read
        if (read) {
          same_text(second.text, want_second);
          same_answers(second, want_second);
          TokenSlots slots{};
          split_row(in, slots, first.text, kRowSplit);
          const std::vector<std::string> tokens = test::plain_tokens(want, kRowSplit);
          for (std::size_t i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(text_of(slots.slot[i + 1]), tokens[i]) << where;
        }
        return read;
      }
      case 2: {
        std::int32_t want_id = 0;
        FieldValue values[8] = {};
        const int got = read_fields(in, kNodeRow, 8, values);
        EXPECT_EQ(got, plain.read_node_row(want_id)) << where;
        if (got >= 1) {
          EXPECT_EQ(values[0].integer, want_id) << where;
        }
        return got != kFieldsEof;
      }
      default: {
        LineView view;
        const bool read = read_view(in, view);
        EXPECT_EQ(read, plain.read_line(want)) << where;
        if (read) {
          same_text(view.text, want);
          same_answers(view, want);
        }
        return read;
      }
    }
  }
};

void compare_every_read(const std::string& listing, const ReadOptions& options,
                        const std::string& how, unsigned seed) {
  ListingReader& in = open_fixture(listing, options);
  std::mt19937 rng(seed);
  Compare c{in, test::PlainListing(listing), rng, how};
  for (int pass = 0; pass < 2; ++pass) {
    for (int op = 0; c.step(); ++op) {
      if (::testing::Test::HasFailure()) return;
      c.where = how + ", pass " + std::to_string(pass) + ", operation " + std::to_string(op);
    }
    rewind_listing(in);
    c.plain.rewind();
  }
}

// Lines of `total` bytes in all, each ending in a line feed and at most
// 100 bytes long.
std::string filler(std::size_t total) {
  std::string s;
  while (s.size() < total) {
    const std::size_t line = std::min<std::size_t>(total - s.size(), 100);
    s += std::string(line - 1, 'x') + "\n";
  }
  return s;
}

// The first line of a row pair must read the same after the second read,
// whatever is left of its block: the second read moves the block exactly
// when its 199 bytes are not all left there and no line feed comes first.
// The first line ends `left` bytes before its block's end, and the second
// line runs past that end or not.
TEST(RowPairs, TheFirstLineSurvivesTheSecondReadAtEveryEndOfItsBlock) {
  const std::string first = "  11  1.0E+00  2.0E+00\n";
  for (const std::size_t block : {std::size_t{256}, std::size_t{512}}) {
    for (std::size_t left = 185; left <= 215; ++left) {
      for (const int second_size : {150, 197, 198, 199, 200, 260, 450}) {
        const std::string second =
            std::string(static_cast<std::size_t>(second_size) - 5, '7') + "E+00\n";
        const std::string listing =
            filler(block - left - first.size()) + first + second + filler(6 * block);
        SCOPED_TRACE("blocks of " + std::to_string(block) + ", " + std::to_string(left) +
                     " bytes left, second line of " + std::to_string(second_size));
        ListingReader& in = open_fixture(listing, ReadOptions{block});
        LineView view, next;
        while (read_view(in, view) && view.text != first) {
        }
        ASSERT_EQ(view.text, first);
        ASSERT_TRUE(read_second_line(in, view, next));
        ASSERT_EQ(view.text, first);
        ASSERT_EQ(next.text, second.substr(0, kLineChars));
      }
    }
  }
}

std::vector<std::size_t> block_sizes() {
  return {64, 199, 200, 256, 777, 4096, 0};
}

TEST(ReadingWays, EveryReadIsThePlainReadersRead) {
  test::RandomListing random(3);
  const std::string lines = random.any_lines(48 * 1024);
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    for (std::size_t size : block_sizes()) {
      for (const bool ahead : {true, false}) {
        for (const bool mapped : {true, false}) {
          if (!mapped && &kernel(id) != &best_kernel()) continue;
          const std::string how = std::string(kernel(id).name) + ", blocks of " +
                                  std::to_string(size) + (ahead ? ", read ahead" : "") +
                                  (mapped ? ", mapped" : ", read");
          ReadOptions options;
          options.block_size = size;
          options.kernel = &kernel(id);
          options.read_ahead = ahead;
          options.mapped = mapped;
          compare_every_read(lines, options, how, static_cast<unsigned>(size));
        }
      }
    }
  }
}

TEST(ReadingWays, ListingsOfFullBlocks) {
  // Lines of 97 bytes never align with the usual block, so many straddle
  // one.
  test::RandomListing random(4);
  const std::string listing = random.any_lines(5 * (std::size_t{1} << 17));
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    for (const bool ahead : {true, false}) {
      for (const bool mapped : {true, false}) {
        if (!mapped && &kernel(id) != &best_kernel()) continue;
        ReadOptions options;
        options.kernel = &kernel(id);
        options.read_ahead = ahead;
        options.mapped = mapped;
        compare_every_read(listing, options,
                           std::string(kernel(id).name) + (ahead ? ", read ahead" : "") +
                               (mapped ? ", mapped" : ", read"),
                           9);
      }
    }
  }
}

// A run that stops reading for a while (its user answering a question)
// lets the helper fall asleep; the reads after each pause, and after a
// rewind, are still the plain reader's (and the helper wakes, or the run
// reads on by itself, without a hang).
TEST(ReadingWays, ReadsAfterTheHelperSleptAreThePlainReadersReads) {
  test::RandomListing random(5);
  const std::string listing = random.any_lines(24 * 4096);
  ReadOptions options;
  options.block_size = 4096;
  options.read_ahead = true;
  ListingReader& in = open_fixture(listing, options);
  std::mt19937 rng(5);
  Compare c{in, test::PlainListing(listing), rng, "with pauses"};
  constexpr auto kPause = std::chrono::milliseconds(30);  // longer than the helper naps
  for (int pass = 0; pass < 2; ++pass) {
    for (int op = 0; c.step(); ++op) {
      if (::testing::Test::HasFailure()) return;
      if (op % 500 == 0) std::this_thread::sleep_for(kPause);
      c.where = "pass " + std::to_string(pass) + ", operation " + std::to_string(op);
    }
    rewind_listing(in);
    c.plain.rewind();
    std::this_thread::sleep_for(kPause);
  }
}

}  // namespace
}  // namespace corvel
