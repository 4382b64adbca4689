#include "reader/block.hpp"

#include <bit>
#include <cstring>

namespace corvel {

void fill_block(platform::File file, std::uint64_t offset, std::size_t capacity,
                const Kernel& kernel, BlockClasses& classes, Block& block) {
  block.offset = offset;
  block.size = platform::read_at(file, offset, block.bytes, capacity);  // never into the slack
  if (kernel.classify != nullptr) {
    block.has_nul = block.size > 0 && kernel.classify(block.bytes, block.size, classes.step);
    index_lines(classes.step, block.size, block.lines);
  } else {
    block.has_nul = std::memchr(block.bytes, kNul, block.size) != nullptr;
    index_lines_by_search(block.bytes, block.size, block.lines);
  }
}

void index_lines(const ByteClasses* classes, std::size_t size, LineIndex& out) {
  std::size_t count = 0;
  // The kinds seen since the last line feed, in the steps before this one.
  std::uint8_t open = 0;
  for (std::size_t w = 0; w < class_steps(size); ++w) {
    const ByteClasses& c = classes[w];
    const std::size_t left = size - kStepBytes * w;
    std::uint64_t feeds = left >= 64 ? c.line_feed : c.line_feed & ((std::uint64_t{1} << left) - 1);
    std::uint64_t from = ~std::uint64_t{0};  // this step's bits after the last line feed
    while (feeds != 0) {
      const int at = std::countr_zero(feeds);
      const std::uint64_t upto = at == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << at) - 1;
      const std::uint64_t mine = from & upto;
      out.end[count] = static_cast<std::uint32_t>(kStepBytes * w + static_cast<std::size_t>(at));
      out.kind[count] = static_cast<std::uint8_t>(open | ((c.marker & mine) ? kMarkerCapital : 0) |
                                                  ((c.exponent & mine) ? kExponentSign : 0));
      ++count;
      open = 0;
      from = ~upto;
      feeds &= feeds - 1;
    }
    open |= static_cast<std::uint8_t>(((c.marker & from) ? kMarkerCapital : 0) |
                                      ((c.exponent & from) ? kExponentSign : 0));
  }
  out.count = count;
}

void index_lines_by_search(const char* bytes, std::size_t size, LineIndex& out) {
  const char* const end = bytes + size;
  std::size_t count = 0;
  for (const char* p = bytes;
       (p = static_cast<const char*>(std::memchr(p, kLineFeed, static_cast<std::size_t>(end - p))));
       ++p) {
    out.end[count] = static_cast<std::uint32_t>(p - bytes);
    out.kind[count++] = 0;
  }
  out.count = count;
  // Each marker capital marks the line it lies in; they are few, and lie in
  // the lines in order.
  for (char capital : kMarkerCapitals) {
    std::size_t k = 0;
    for (const char* p = bytes;
         k < count &&
         (p = static_cast<const char*>(std::memchr(p, capital, static_cast<std::size_t>(end - p))));
         ++p) {
      const auto at = static_cast<std::size_t>(p - bytes);
      while (k < count && out.end[k] < at)
        ++k;
      if (k < count) out.kind[k] |= kMarkerCapital;
    }
  }
  // An exponent sign is searched line by line: a numeric row has one in its
  // first number.
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t start = line_start(out, k);
    if (holds_exponent_sign({bytes + start, out.end[k] - start})) out.kind[k] |= kExponentSign;
  }
}

}  // namespace corvel
