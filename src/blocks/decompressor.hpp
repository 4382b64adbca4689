#pragma once
// A compressed listing read as the plain one would be: its decompressed
// bytes at an offset, from one stream decompressed in order (gzip through
// zlib, one member after another; zstd through libzstd, one frame after
// another, where the build has it). A read before the stream's place
// starts the stream again from the file's first byte; a read past it
// decompresses on to it. A file damaged or cut short (a bad byte, a wrong
// checksum, a copy that stopped, a failed read of the file) ends the
// decompressed bytes where the good ones end, and the read that meets that
// end fails there, as a failing disk's read would.
//
// Memory: the input and output buffers below, and the decompressor's own
// window (32 KiB for gzip; for zstd what the frames ask, at most 16 MiB).

#include <cstdint>
#include <memory>

#include "blocks/listing_format.hpp"
#include "platform/files.hpp"

namespace corvel {

struct Decompressor;
struct DecompressorDeleter {
  void operator()(Decompressor* d) const;
};
using DecompressorHandle = std::unique_ptr<Decompressor, DecompressorDeleter>;

// A decompressor of `file`, whose format is gzip or zstd (format_read);
// null where none can be had. The file stays the caller's.
DecompressorHandle open_decompressor(platform::File file, ListingFormat format);

// Up to `n` decompressed bytes from `offset` into `into`: fewer at the end,
// and `failed` when the bytes end because the file is damaged or cut short.
platform::ReadResult read_decompressed(Decompressor& d, std::uint64_t offset, char* into,
                                       std::size_t n);

// A decompressed byte exists at `offset`.
bool decompressed_byte_at(Decompressor& d, std::uint64_t offset);

}  // namespace corvel
