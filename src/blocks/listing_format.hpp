#pragma once
// What a listing file is, by its first bytes, whatever its name: plain
// text, compressed (gzip, zstd), or an archive of another kind that corvel
// does not read, named so that the user can tell what to do.

#include <cstddef>
#include <string_view>

namespace corvel {

enum class ListingFormat : unsigned char {
  kPlain,
  kGzip,   // 1F 8B: gzip, pigz and bgzip, one member or several
  kZstd,   // 28 B5 2F FD: zstd, frames one after another
  kZip,    // PK 03 04, or the marks of an empty or spanned zip
  kXz,     // FD 37 7A 58 5A 00
  kBzip2,  // "BZh", a level digit and the first block's mark
  k7z,     // 37 7A BC AF 27 1C
};

// The most first bytes the test looks at.
inline constexpr std::size_t kFormatMarkBytes = 10;

// The format the `n` first bytes of a file show; plain when they show none.
ListingFormat format_of(const unsigned char* first, std::size_t n);

// The format's name, as a note says it ("gzip", "zip", ...).
std::string_view format_name(ListingFormat format);

// This build reads listings of the format: plain and gzip always, zstd
// where the build has libzstd.
bool format_read(ListingFormat format);

// What this build reads, as a note and --version say it.
std::string_view formats_read();

}  // namespace corvel
