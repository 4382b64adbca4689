#include "blocks/decompressor.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#if CORVEL_ZSTD
#include <zstd.h>
#endif

namespace corvel {

namespace {

constexpr std::size_t kInBytes = std::size_t{1} << 17;
constexpr std::size_t kOutBytes = std::size_t{1} << 18;
constexpr int kZstdMostWindowLog = 24;  // 16 MiB
// zlib's window bits for a gzip wrapper alone.
constexpr int kGzipWindowBits = 15 + 16;

}  // namespace

struct Decompressor {
  platform::File file;
  ListingFormat format = ListingFormat::kGzip;
  z_stream z{};
  bool z_open = false;
  bool in_member = false;  // gzip: a member is begun and not yet ended
#if CORVEL_ZSTD
  ZSTD_DStream* zs = nullptr;
  std::size_t frame_left = 0;  // zstd: 0 when the frames so far are whole
#endif
  // The compressed bytes: the file's offset of the next to read, and those
  // read and not yet decompressed.
  std::uint64_t in_offset = 0;
  std::size_t in_pos = 0;
  std::size_t in_end = 0;
  bool in_ended = false;  // the file's end is read, or a read of it failed
  bool in_failed = false;
  // The decompressed bytes: `produced` so far, the last `held` of them in
  // `out` (decompressed to look ahead, and not handed out yet). A read takes
  // the held bytes and has the rest decompressed straight into its own.
  std::uint64_t produced = 0;
  std::size_t held = 0;
  bool ended = false;   // the stream ended whole
  bool failed = false;  // the stream ends at out_offset + out_size: damaged or cut short
  unsigned char in[kInBytes];
  char out[kOutBytes];
};

void DecompressorDeleter::operator()(Decompressor* d) const {
  if (d->z_open) inflateEnd(&d->z);
#if CORVEL_ZSTD
  if (d->zs != nullptr) ZSTD_freeDStream(d->zs);
#endif
  delete d;
}

namespace {

bool start_stream(Decompressor& d) {
  d.in_offset = 0;
  d.in_pos = d.in_end = 0;
  d.in_ended = d.in_failed = false;
  d.produced = 0;
  d.held = 0;
  d.ended = d.failed = false;
  d.in_member = false;
  if (d.format == ListingFormat::kGzip) {
    if (d.z_open) return inflateReset(&d.z) == Z_OK;
    d.z_open = inflateInit2(&d.z, kGzipWindowBits) == Z_OK;
    return d.z_open;
  }
#if CORVEL_ZSTD
  d.frame_left = 0;
  if (d.zs == nullptr) {
    d.zs = ZSTD_createDStream();
    if (d.zs == nullptr) return false;
    ZSTD_DCtx_setParameter(d.zs, ZSTD_d_windowLogMax, kZstdMostWindowLog);
  }
  return !ZSTD_isError(ZSTD_DCtx_reset(d.zs, ZSTD_reset_session_only));
#else
  return false;
#endif
}

// More compressed bytes at hand; false at the file's end or a failed read.
bool refill_input(Decompressor& d) {
  if (d.in_pos < d.in_end) return true;
  if (d.in_ended) return false;
  const platform::ReadResult r =
      platform::read_at(d.file, d.in_offset, reinterpret_cast<char*>(d.in), kInBytes);
  d.in_offset += r.bytes;
  d.in_pos = 0;
  d.in_end = r.bytes;
  if (r.failed) d.in_failed = true;
  if (r.bytes == 0 || r.failed) d.in_ended = r.bytes == 0 || r.failed;
  return r.bytes > 0;
}

// One call of the decompressor over the compressed bytes at hand, into
// `room` bytes at `to`: the bytes written.
std::size_t step_gzip(Decompressor& d, char* to, std::size_t room) {
  // After a member, another must begin at once: anything else is damage.
  if (!d.in_member && d.in[d.in_pos] != 0x1F) {
    d.failed = true;
    return 0;
  }
  d.z.next_in = d.in + d.in_pos;
  d.z.avail_in = static_cast<uInt>(d.in_end - d.in_pos);
  d.z.next_out = reinterpret_cast<Bytef*>(to);
  d.z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1U << 30));
  const uInt avail_out = d.z.avail_out;
  const int r = inflate(&d.z, Z_NO_FLUSH);
  d.in_pos = d.in_end - d.z.avail_in;
  d.in_member = true;
  if (r == Z_STREAM_END) {
    d.in_member = false;
    if (inflateReset(&d.z) != Z_OK) d.failed = true;
  } else if (r != Z_OK && r != Z_BUF_ERROR) {
    d.failed = true;  // a bad byte, a wrong checksum or length
  }
  return avail_out - d.z.avail_out;
}

#if CORVEL_ZSTD
std::size_t step_zstd(Decompressor& d, char* to, std::size_t room) {
  ZSTD_inBuffer in{d.in + d.in_pos, d.in_end - d.in_pos, 0};
  ZSTD_outBuffer out{to, room, 0};
  const std::size_t r = ZSTD_decompressStream(d.zs, &out, &in);
  d.in_pos += in.pos;
  if (ZSTD_isError(r)) {
    d.failed = true;
  } else {
    d.frame_left = r;
  }
  return out.pos;
}
#endif

// The compressed bytes are all used: the stream ended whole only where no
// member or frame was left begun.
void end_of_input(Decompressor& d) {
  bool whole = !d.in_failed;
  if (d.format == ListingFormat::kGzip) whole = whole && !d.in_member;
#if CORVEL_ZSTD
  if (d.format == ListingFormat::kZstd) whole = whole && d.frame_left == 0;
#endif
  (whole ? d.ended : d.failed) = true;
}

// Decompresses the stream's next bytes into `room` bytes at `to`: the
// bytes written, fewer only where the stream ends or fails.
std::size_t decompress_into(Decompressor& d, char* to, std::size_t room) {
  std::size_t written = 0;
  while (written < room && !d.ended && !d.failed) {
    if (!refill_input(d)) {
      end_of_input(d);
      break;
    }
    const std::size_t in_before = d.in_pos;
#if CORVEL_ZSTD
    const std::size_t w = d.format == ListingFormat::kZstd
                              ? step_zstd(d, to + written, room - written)
                              : step_gzip(d, to + written, room - written);
#else
    const std::size_t w = step_gzip(d, to + written, room - written);
#endif
    written += w;
    // A call that takes and gives nothing with input at hand cannot go on.
    if (!d.failed && w == 0 && d.in_pos == in_before && d.in_pos < d.in_end) d.failed = true;
  }
  d.produced += written;
  return written;
}

// Brings the stream to where the bytes from `offset` on are the held ones
// or the next to decompress: started again for an offset before them,
// decompressed on and dropped up to one after. False when it cannot start.
bool go_to(Decompressor& d, std::uint64_t offset) {
  if (offset < d.produced - d.held && !start_stream(d)) {
    d.failed = true;
    return false;
  }
  while (d.produced < offset && !d.ended && !d.failed) {
    d.held = decompress_into(
        d, d.out,
        static_cast<std::size_t>(std::min<std::uint64_t>(kOutBytes, offset - d.produced)));
  }
  return true;
}

}  // namespace

DecompressorHandle open_decompressor(platform::File file, ListingFormat format) {
  DecompressorHandle d(new Decompressor);
  d->file = file;
  d->format = format;
  if (!start_stream(*d)) return nullptr;
  return d;
}

platform::ReadResult read_decompressed(Decompressor& d, std::uint64_t offset, char* into,
                                       std::size_t n) {
  if (!go_to(d, offset)) return {0, true};
  std::size_t done = 0;
  const std::uint64_t held_from = d.produced - d.held;
  if (offset >= held_from && offset < d.produced) {
    done = static_cast<std::size_t>(std::min<std::uint64_t>(n, d.produced - offset));
    std::memcpy(into, d.out + (offset - held_from), done);
  }
  if (done < n && offset + done == d.produced) {
    d.held = 0;  // handed out: the rest goes straight into the caller's bytes
    done += decompress_into(d, into + done, n - done);
  }
  return {done, done < n && d.failed};
}

bool decompressed_byte_at(Decompressor& d, std::uint64_t offset) {
  if (!go_to(d, offset)) return false;
  if (offset < d.produced) return true;
  // Looked at ahead: decompressed into the held bytes for the next read
  // (those held before lie before `offset`, and no read wants them now).
  if (!d.ended && !d.failed) d.held = decompress_into(d, d.out, kOutBytes);
  return offset < d.produced;
}

}  // namespace corvel
