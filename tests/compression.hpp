#pragma once
// Compressed forms of a listing as the tools write them, and the bytes a
// compressed file holds as the libraries' own one-go decompression gives
// them: written apart from the product's decompressor, for the tests and
// the fuzzer to hold it against.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvel::test {

// `bytes` compressed by gzip, a member every `member` bytes (as pigz and
// bgzip write them).
std::string gzip(std::string_view bytes, std::size_t member = std::string_view::npos);

// The bytes a gzip file holds up to where it ends or fails; `whole` when
// it ended whole.
std::string gunzip(const std::string& gz, bool& whole);

#if CORVEL_ZSTD
// `bytes` compressed by zstd, a frame every `frame` bytes, each with its
// checksum (as the zstd tool writes them).
std::string zstd_frames(std::string_view bytes, std::size_t frame);

// The bytes a zstd file holds up to where it ends or fails; with `check`
// false, its frames' checksums are not looked at.
std::string unzstd(const std::string& zst, bool& whole, bool check = true);

// The file fails only at a frame's checksum: its bytes decode without a
// fault the library sees. How many of that frame's bytes libzstd gives
// before it says so depends on the room a call gives it (a frame that fits
// the room is decoded in one go and none of it is given), so no one place
// is where its good bytes end.
bool only_checksums_fail(const std::string& zst);
#endif

}  // namespace corvel::test
