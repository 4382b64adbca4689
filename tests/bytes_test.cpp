// The byte kernels against the definitions of each byte class, and the line
// index built from their classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "blocks/block.hpp"
#include "bytes/kernel.hpp"

namespace corvel {
namespace {

// Bytes that some class holds, and bytes near them, far more often than
// chance would give them.
std::string random_bytes(std::mt19937& rng, std::size_t n) {
  static const std::string interesting =
      std::string("\n\0 \t\r\v\f\x08\x0e\x80\xff\x89\x8a\x8d\xa0", 15) + "MSFEe+-.0123456789AXD";
  std::string s(n, ' ');
  for (char& c : s) {
    c = rng() % 4 == 0 ? static_cast<char>(rng() % 256) : interesting[rng() % interesting.size()];
  }
  return s;
}

// Each class of one step, byte by byte from the definitions, the byte after
// the data counting as none of the signs.
struct DefinedClasses : ByteClasses {
  std::uint64_t blank;
};
DefinedClasses defined_classes(const std::string& bytes, std::size_t step) {
  DefinedClasses b{};
  for (std::size_t i = 0; i < kStepBytes && step * kStepBytes + i < bytes.size(); ++i) {
    const std::size_t at = step * kStepBytes + i;
    const char next = at + 1 < bytes.size() ? bytes[at + 1] : '\0';
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (bytes[at] == kLineFeed) b.line_feed |= bit;
    if (bytes[at] == kNul) b.nul |= bit;
    if (is_blank(bytes[at])) b.blank |= bit;
    if (is_marker_capital(bytes[at])) b.marker |= bit;
    if (starts_exponent_sign(bytes[at], next)) b.exponent |= bit;
  }
  return b;
}

std::uint64_t bits_in_data(std::size_t n, std::size_t step) {
  const std::size_t left = n - step * kStepBytes;
  return left >= kStepBytes ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

TEST(ByteClasses, TheDefinitions) {
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    EXPECT_EQ(is_blank(byte), blank) << c;
    EXPECT_EQ(is_marker_capital(byte), c == 'M' || c == 'S' || c == 'F') << c;
    EXPECT_EQ(starts_exponent_sign(byte, '-'), c == 'E') << c;
    EXPECT_EQ(starts_exponent_sign('E', byte), c == '-' || c == '+') << c;
  }
}

// Every available kernel, over texts of every length up to a few steps, the
// data followed by readable slack as in a block and a Line.
TEST(ByteClasses, EveryKernelGivesTheDefinedBits) {
  std::mt19937 rng(7);
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    const Kernel& k = kernel(id);
    SCOPED_TRACE(k.name);
    for (int round = 0; round < 3000; ++round) {
      const std::size_t n = rng() % (kTextBytes + 1);
      const std::string storage = random_bytes(rng, n + kReadSlack);
      const std::string data = storage.substr(0, n);

      TextBlanks blanks;
      k.blanks(storage.data(), n, blanks);
      for (std::size_t step = 0; step < class_steps(n); ++step) {
        ASSERT_EQ(blanks.word[step] & bits_in_data(n, step),
                  defined_classes(data, step).blank & bits_in_data(n, step))
            << "length " << n;
      }
      if (k.classify == nullptr) continue;
      std::vector<ByteClasses> got(class_steps(n) + 1);
      const bool nul = k.classify(storage.data(), n, got.data());
      ASSERT_EQ(nul, data.find('\0') != std::string::npos);
      for (std::size_t step = 0; step < class_steps(n); ++step) {
        const std::uint64_t in_data = bits_in_data(n, step);
        const ByteClasses want = defined_classes(data, step);
        ASSERT_EQ(got[step].line_feed & in_data, want.line_feed) << "length " << n;
        ASSERT_EQ(got[step].nul & in_data, want.nul);
        ASSERT_EQ(got[step].marker & in_data, want.marker);
        // The last byte's sign bit looks past the data, at the slack.
        const std::uint64_t but_last = step + 1 == class_steps(n) ? in_data >> 1 : in_data;
        ASSERT_EQ(got[step].exponent & but_last, want.exponent & but_last);
      }
    }
  }
}

TEST(ByteClasses, TheDispatchPicksAnAvailableKernelAndNamesEach) {
  const KernelId best = best_kernel().id;
  EXPECT_TRUE(kernel_available(best));
  EXPECT_NE(best, KernelId::kReference);  // the definition, never the choice
  EXPECT_EQ(&best_kernel(), &kernel(best));
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    EXPECT_EQ(kernel(id).id, id);
    EXPECT_NE(kernel(id).index, nullptr);
    EXPECT_NE(kernel(id).blanks, nullptr);
  }
}

// Each line feed of `data` and what its line holds, from the text alone.
void expect_index_of(std::string_view data, const LineIndex& index) {
  std::size_t k = 0;
  for (std::size_t at = 0, start = 0; at < data.size(); ++at) {
    if (data[at] != '\n') continue;
    ASSERT_LT(k, index.count);
    ASSERT_EQ(index.end[k], at);
    ASSERT_EQ(line_start(index, k), start);
    const std::string_view line = data.substr(start, at + 1 - start);
    const bool marker = line.find_first_of("MSF") != std::string_view::npos;
    const bool numeric =
        line.find("E-") != std::string_view::npos || line.find("E+") != std::string_view::npos;
    ASSERT_EQ((index.kind[k] & kMarkerCapital) != 0, marker) << "line feed at " << at;
    ASSERT_EQ((index.kind[k] & kExponentSign) != 0, numeric) << "line feed at " << at;
    ++k;
    start = at + 1;
  }
  ASSERT_EQ(index.count, k);
}

// Every kernel's index of a block (from its classes, or by search where it
// classifies none) holds each line feed, what its line holds, and whether
// the block holds a NUL.
TEST(LineIndex, HoldsEachLineFeedAndWhatItsLineHolds) {
  std::mt19937 rng(5);
  static LineIndex index;
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = rng() % 2000;
    const std::string storage = random_bytes(rng, n + kReadSlack);
    const std::string_view data = std::string_view(storage).substr(0, n);
    for (KernelId id : kAllKernels) {
      if (!kernel_available(id)) continue;
      SCOPED_TRACE(kernel(id).name);
      std::vector<ByteClasses> classes(class_steps(n) + 1);
      const bool nul = kernel(id).index(storage.data(), n, classes.data(), index);
      expect_index_of(data, index);
      ASSERT_EQ(nul, data.find('\0') != std::string_view::npos);
    }
  }
  // Lines whose last bytes make, or nearly make, an exponent sign: the
  // search looks there before it searches a line.
  const std::string ends = "1.0E-01\n1.0E+1\nE-01\nE-0\n-01E\nx E\n+01\nE\n-\nE-01\r\nab\nE+\n" +
                           std::string(kReadSlack, '\n');
  const std::string_view data = std::string_view(ends).substr(0, ends.size() - kReadSlack);
  for (KernelId id : kAllKernels) {
    if (!kernel_available(id)) continue;
    SCOPED_TRACE(kernel(id).name);
    std::vector<ByteClasses> classes(class_steps(data.size()) + 1);
    kernel(id).index(ends.data(), data.size(), classes.data(), index);
    expect_index_of(data, index);
  }
}

// Whole blocks, whose index may be made a piece at a time: line feeds,
// marker capitals, exponent signs and NULs on and beside every 4 KiB edge,
// lines across many edges, and a block with one line feed or none.
TEST(LineIndex, WholeBlocksWithWhatTheIndexAsksOnEveryEdge) {
  std::mt19937 rng(7);
  static LineIndex index;
  const std::string on_edges[] = {"\n", "M", "S", "F", "E-", "E+", "x", "\n\n", "F\n"};
  for (int round = 0; round < 24; ++round) {
    std::string storage(kIndexBytes + kReadSlack, 'x');
    // Lines of a few bytes to longer than a piece, by round.
    const std::size_t spacing = std::size_t{1} << (4 + round % 14);
    for (std::size_t at = 0; at < kIndexBytes; at += 1 + rng() % (2 * spacing))
      storage[at] = '\n';
    for (std::size_t edge = 4096; edge < kIndexBytes; edge += 4096) {
      const std::string& text = on_edges[rng() % std::size(on_edges)];
      storage.replace(edge - rng() % 3, text.size(), text);
    }
    // A NUL alone, on the last byte before one 16 KiB edge after another.
    if (round % 3 == 0)
      storage[(std::size_t{16} << 10) * static_cast<std::size_t>(1 + round / 3) - 1] = '\0';
    if (round == 22) std::fill_n(storage.begin(), kIndexBytes - 1, 'M');  // one line feed at most
    if (round == 23) std::fill_n(storage.begin(), kIndexBytes, 'S');      // none
    const std::string_view data = std::string_view(storage).substr(0, kIndexBytes);
    for (KernelId id : kAllKernels) {
      if (!kernel_available(id)) continue;
      SCOPED_TRACE(std::string(kernel(id).name) + ", round " + std::to_string(round));
      std::vector<ByteClasses> classes(class_steps(kIndexBytes) + 1);
      const bool nul = kernel(id).index(storage.data(), kIndexBytes, classes.data(), index);
      expect_index_of(data, index);
      ASSERT_EQ(nul, data.find('\0') != std::string_view::npos);
    }
  }
}

// A single NUL anywhere in a block is seen, and no NUL is seen in a block
// without one: at every kilobyte's first and last byte, at the block's
// ends, and in the bytes past the last whole quarter of a piece the search
// splits in four, for blocks whose pieces split evenly and blocks whose
// last piece does not.
TEST(LineIndex, SeesANulWhereverItLies) {
  static LineIndex index;
  constexpr std::size_t kPiece = std::size_t{32} << 10;  // what the search takes at a time
  const std::size_t sizes[] = {1, 3, 1027, kPiece + 5, kIndexBytes - 1, kIndexBytes};
  for (const std::size_t n : sizes) {
    std::string storage(n + kReadSlack, 'x');
    for (std::size_t at = 0; at < n; at += 61)
      storage[at] = '\n';
    std::vector<std::size_t> places = {0, n - 1};
    for (std::size_t at = 1024; at < n; at += 1024) {
      places.push_back(at - 1);
      places.push_back(at);
    }
    for (std::size_t back = 1; back <= 4 && back <= n; ++back)
      places.push_back(n - back);
    for (KernelId id : kAllKernels) {
      if (!kernel_available(id)) continue;
      SCOPED_TRACE(std::string(kernel(id).name) + ", " + std::to_string(n) + " bytes");
      std::vector<ByteClasses> classes(class_steps(n) + 1);
      ASSERT_FALSE(kernel(id).index(storage.data(), n, classes.data(), index));
      for (const std::size_t at : places) {
        const char was = storage[at];
        storage[at] = '\0';
        ASSERT_TRUE(kernel(id).index(storage.data(), n, classes.data(), index)) << "NUL at " << at;
        storage[at] = was;
      }
    }
  }
}

}  // namespace
}  // namespace corvel
