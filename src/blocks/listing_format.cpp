/*
 * Tells a listing's format from its first bytes by comparing them with a table of fixed prefixes
 * in order, then a separate bzip2 test, and plain when nothing matches. It also names each format
 * for notes and says which ones this build reads, zstd only where CORVEL_ZSTD is set.
 */
#include "blocks/listing_format.hpp"

#include <cstring>

namespace corvel {

namespace {

// Each mark's length is given explicitly, so a zero byte inside a mark is compared rather than
// ending it.
struct Mark {
  ListingFormat format;
  std::string_view bytes;
};

// A text listing never starts with these: each holds bytes no line-printer
// report has, or, for bzip2, its letters then the block mark "1AY&SY".
constexpr Mark kMarks[] = {
    {ListingFormat::kGzip, {"\x1F\x8B", 2}},
    {ListingFormat::kZstd, {"\x28\xB5\x2F\xFD", 4}},
    {ListingFormat::kZip, {"PK\x03\x04", 4}},
    {ListingFormat::kZip, {"PK\x05\x06", 4}},
    {ListingFormat::kZip, {"PK\x07\x08", 4}},
    {ListingFormat::kXz, {"\xFD\x37\x7A\x58\x5A\x00", 6}},
    {ListingFormat::k7z, {"\x37\x7A\xBC\xAF\x27\x1C", 6}},
};

// Needs at least 10 first bytes (three letters, a level digit 1 to 9, a six-byte block mark), so a
// shorter file is never taken for bzip2.
bool is_bzip2(const unsigned char* first, std::size_t n) {
  return n >= 10 && std::memcmp(first, "BZh", 3) == 0 && first[3] >= '1' && first[3] <= '9' &&
         std::memcmp(first + 4, "1AY&SY", 6) == 0;
}

}  // namespace

// The first mark that fits within `n` and matches wins; a longer mark is skipped, so a 3-byte file
// can still be gzip but never zstd.
ListingFormat format_of(const unsigned char* first, std::size_t n) {
  for (const Mark& m : kMarks) {
    if (n >= m.bytes.size() && std::memcmp(first, m.bytes.data(), m.bytes.size()) == 0) {
      return m.format;
    }
  }
  return is_bzip2(first, n) ? ListingFormat::kBzip2 : ListingFormat::kPlain;
}

std::string_view format_name(ListingFormat format) {
  switch (format) {
    case ListingFormat::kPlain:
      return "plain";
    case ListingFormat::kGzip:
      return "gzip";
    case ListingFormat::kZstd:
      return "zstd";
    case ListingFormat::kZip:
      return "zip";
    case ListingFormat::kXz:
      return "xz";
    case ListingFormat::kBzip2:
      return "bzip2";
    case ListingFormat::k7z:
      return "7z";
  }
  return "unknown";
}

// Zip, xz, bzip2 and 7z are named by format_name but fall to false here.
bool format_read(ListingFormat format) {
  switch (format) {
    case ListingFormat::kPlain:
    case ListingFormat::kGzip:
      return true;
    case ListingFormat::kZstd:
      return CORVEL_ZSTD != 0;
    default:
      return false;
  }
}

std::string_view formats_read() {
  return CORVEL_ZSTD != 0 ? "plain, gzip- or zstd-compressed" : "plain or gzip-compressed";
}

}  // namespace corvel
