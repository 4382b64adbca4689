#pragma once
// The reader's own record: where it is in which block, the lines it keeps,
// and its watch. Only the reader's own files
// include this; scans and passes see listing_reader.hpp.

#include <cstddef>
#include <cstdint>

#include "blocks/block_source.hpp"
#include "reader/listing_reader.hpp"

namespace corvel {

struct ListingReader {
  BlockSource source;
  // The current block's bytes [pos, end), its line index where it has one,
  // and the first line feed of the index not yet passed.
  const Block* block = nullptr;
  const char* bytes = nullptr;
  std::size_t pos = 0;
  std::size_t end = 0;
  std::size_t next_line = 0;
  std::uint64_t end_offset = 0;  // the file offset of `end`
  // The next block's bytes, which each read of a line asks for ahead (see
  // BlockSource::next_in_place); null when not wanted.
  const char* next_bytes = nullptr;
  bool at_eof = false;  // sticky like a stdio end-of-file flag, cleared by rewind
  bool at_start = false;
  std::int64_t failed_line = 0;  // see failed_at_line; sticky until the listing is closed

  Line spill;  // a read that spans two blocks
  Line kept;   // the first line of a row pair, when the next read would move its block
  std::int64_t kept_line = 0;  // the line of the listing where `kept` begins

  LineWatch watch{};
  bool watching = false;
};

// True while a byte is left, refilling from the next block when needed.
bool has_byte(ListingReader& in);

}  // namespace corvel
