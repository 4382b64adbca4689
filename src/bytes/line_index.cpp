#include "bytes/line_index.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace corvel {

void index_from_classes(const ByteClasses* classes, std::size_t size, LineIndex& out) {
  IndexCursor cursor;
  const std::size_t steps = class_steps(size);
  for (std::size_t w = 0; w < steps; ++w) {
    std::uint64_t feeds = classes[w].line_feed;
    if (w + 1 == steps && size % kStepBytes != 0) {
      feeds &= (std::uint64_t{1} << (size % kStepBytes)) - 1;  // the bits past the data are not its
    }
    index_step(classes[w], feeds, kStepBytes * w, out, cursor);
  }
  out.count = cursor.count;
}

namespace {

// The searches go over a block a piece at a time, so that each piece is
// read from memory once, by the first search, and from the nearest cache
// by the others (the line feeds', a call a line, wait on memory far
// more than a search over many bytes does).
constexpr std::size_t kSearchPiece = std::size_t{32} << 10;

// Whether the n bytes from p hold a NUL: the search that reads a piece from
// memory. One search through the piece waits on memory at each page's
// start, where the processor's own prefetcher stops, and nothing in
// standard C++ asks for bytes ahead of their use; so the piece is searched
// as four streams, a kilobyte of each quarter in turn, and the processor
// fetches from four places at once. A piece from memory: 14.5 -> 10
// microseconds a block in one search against two to four streams.
constexpr std::size_t kNulStreams = 4;
constexpr std::size_t kNulStreamStep = 1024;

bool holds_nul(const char* p, std::size_t n) {
  const std::size_t quarter = n / kNulStreams;
  for (std::size_t at = 0; at < quarter; at += kNulStreamStep) {
    const std::size_t step = std::min(kNulStreamStep, quarter - at);
    for (std::size_t stream = 0; stream < kNulStreams; ++stream) {
      if (std::memchr(p + stream * quarter + at, kNul, step) != nullptr) return true;
    }
  }
  // The bytes past the last whole quarter.
  return std::memchr(p + kNulStreams * quarter, kNul, n - kNulStreams * quarter) != nullptr;
}

// Marks the lines from `first` to `count` - 1, which hold the bytes from
// `from` up to `to`, that hold a marker capital.
void mark_capitals(const char* bytes, const char* from, const char* to, std::size_t first,
                   std::size_t count, LineIndex& out) {
  // Each marker capital marks the line it lies in, and the search for it
  // goes on from the next line: the lines that hold one (headings) often
  // hold many.
  for (char capital : kMarkerCapitals) {
    std::size_t k = first;
    for (const char* p = from; k < count && (p = static_cast<const char*>(std::memchr(
                                                 p, capital, static_cast<std::size_t>(to - p))));) {
      const auto at = static_cast<std::size_t>(p - bytes);
      while (out.end[k] < at)
        ++k;
      out.kind[k] |= kMarkerCapital;
      p = bytes + out.end[k] + 1;
      ++k;
    }
  }
}

}  // namespace

bool index_by_search(const char* bytes, std::size_t size, LineIndex& out) {
  const char* const end = bytes + size;
  // A numeric row holds an exponent sign in its first number, and its last
  // number nearly always ends the line ("2.5518E-01"): the line's end is
  // looked at as its line feed is found, while its bytes are at hand, and
  // only a line that fails that is searched.
  constexpr std::size_t kFromLast = 4;  // "E-01"
  std::size_t count = 0;
  bool nul = false;
  const char* start = bytes;  // of the line whose end is searched for
  for (const char* piece = bytes; piece < end;) {
    const char* const limit =
        static_cast<std::size_t>(end - piece) > kSearchPiece ? piece + kSearchPiece : end;
    nul = nul || holds_nul(piece, static_cast<std::size_t>(limit - piece));
    const std::size_t first = count;
    const char* const first_start = start;
    for (const char* p = start; (p = static_cast<const char*>(std::memchr(
                                     p, kLineFeed, static_cast<std::size_t>(limit - p))));
         start = ++p) {
      const std::string_view text{start, static_cast<std::size_t>(p - start)};
      const bool exponent = (text.size() >= kFromLast &&
                             starts_exponent_sign(*(p - kFromLast), *(p - kFromLast + 1))) ||
                            holds_exponent_sign(text);
      out.end[count] = static_cast<std::uint32_t>(p - bytes);
      out.kind[count++] = exponent ? kExponentSign : 0;
    }
    // The bytes after the last line feed belong to no line of this index.
    mark_capitals(bytes, first_start, start, first, count, out);
    piece = limit;
  }
  out.count = count;
  return nul;
}

}  // namespace corvel
