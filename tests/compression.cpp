#include "compression.hpp"

#include <zlib.h>

#include <algorithm>

#if CORVEL_ZSTD
// For ZSTD_d_forceIgnoreChecksum, which the library counts as experimental.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#endif

namespace corvel::test {

// `bytes` compressed by gzip, a member every `member` bytes (as pigz and
// bgzip write them).
std::string gzip(std::string_view bytes, std::size_t member) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size() || (at == 0 && bytes.empty());) {
    const std::size_t n = std::min(member, bytes.size() - at);
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string part(deflateBound(&z, static_cast<uLong>(n)) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(part.data());
    z.avail_out = static_cast<uInt>(part.size());
    deflate(&z, Z_FINISH);
    part.resize(z.total_out);
    deflateEnd(&z);
    out += part;
    at += n;
    if (n == 0) break;
  }
  return out;
}

// The bytes a gzip file holds up to where it ends or fails, decompressed
// in one go, as zlib's own tool would; `whole` when it ended whole.
std::string gunzip(const std::string& gz, bool& whole) {
  std::string out;
  std::size_t at = 0;
  whole = false;
  while (at < gz.size()) {
    if (static_cast<unsigned char>(gz[at]) != 0x1F) return out;
    z_stream z{};
    inflateInit2(&z, 15 + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data() + at));
    z.avail_in = static_cast<uInt>(gz.size() - at);
    int r = Z_OK;
    char chunk[1 << 16];
    while (r == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      r = inflate(&z, Z_NO_FLUSH);
      out.append(chunk, sizeof chunk - z.avail_out);
      if (r == Z_BUF_ERROR && z.avail_out != 0) break;  // the input ends inside the member
      if (r == Z_BUF_ERROR) r = Z_OK;
    }
    at = gz.size() - z.avail_in;
    inflateEnd(&z);
    if (r != Z_STREAM_END) return out;
  }
  whole = true;
  return out;
}

#if CORVEL_ZSTD
// `bytes` compressed by zstd, a frame every `frame` bytes, each with its
// checksum (as the zstd tool writes them).
std::string zstd_frames(std::string_view bytes, std::size_t frame) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1);
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += frame) {
    const std::size_t n = std::min(frame, bytes.size() - at);
    std::string part(ZSTD_compressBound(n), '\0');
    part.resize(ZSTD_compress2(c, part.data(), part.size(), bytes.data() + at, n));
    out += part;
  }
  ZSTD_freeCCtx(c);
  return out;
}

std::string unzstd(const std::string& zst, bool& whole, bool check) {
  ZSTD_DStream* d = ZSTD_createDStream();
  ZSTD_DCtx_setParameter(d, ZSTD_d_forceIgnoreChecksum,
                         check ? ZSTD_d_validateChecksum : ZSTD_d_ignoreChecksum);
  ZSTD_inBuffer in{zst.data(), zst.size(), 0};
  std::string out;
  char chunk[1 << 16];
  std::size_t r = 0;
  for (;;) {
    ZSTD_outBuffer o{chunk, sizeof chunk, 0};
    r = ZSTD_decompressStream(d, &o, &in);
    out.append(chunk, o.pos);
    if (ZSTD_isError(r)) break;
    if (in.pos == in.size && o.pos < o.size) break;  // all given, and all it could give
  }
  whole = !ZSTD_isError(r) && r == 0;
  ZSTD_freeDStream(d);
  return out;
}

bool only_checksums_fail(const std::string& zst) {
  bool whole = false;
  unzstd(zst, whole, true);
  if (whole) return false;
  unzstd(zst, whole, false);
  return whole;
}
#endif

}  // namespace corvel::test
