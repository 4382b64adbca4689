// The reader's search for a fragment in a line whose kind it does not know
// (a line whose kind is known is answered by line_holds itself): a line
// that ends before the next occurrence of the fragment's rare byte in its
// block cannot hold the fragment, and one memchr finds that occurrence for
// many lines.

#include <cstring>

#include "reader/reader_record.hpp"

namespace corvel {

bool search_line(ListingReader& in, const LineView& line, const Fragment& fragment) {
  const char* text = line.text.data();
  if (in.block != nullptr && text >= in.bytes && text < in.bytes + in.end) {
    const auto from = static_cast<std::size_t>(text - in.bytes);
    ListingReader::Ahead& ahead = in.ahead[static_cast<unsigned char>(fragment.rare)];
    if (ahead.block != in.blocks_read || ahead.next < from) {
      ahead.block = in.blocks_read;
      const void* hit = std::memchr(text, fragment.rare, in.end - from);
      ahead.next =
          hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.bytes) : in.end;
    }
    if (ahead.next >= from + line.text.size()) return false;
  }
  return contains(line.text, fragment);
}

}  // namespace corvel
