// corvel_floor: the least a run over a listing must do, for the batch
// benchmark to measure corvel against: read the listing once, in blocks as
// corvel reads it, and write as many bytes into as many files as a run
// writes. It parses nothing.
//   corvel_floor LISTING FILES BYTES_PER_FILE

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 17;

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t wrote = ::write(fd, bytes, n);
    if (wrote <= 0) return false;
    bytes += wrote;
    n -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: corvel_floor LISTING FILES BYTES_PER_FILE\n");
    return 2;
  }
  static char block[kBlock];
  const int in = ::open(argv[1], O_RDONLY);
  if (in < 0) return 1;
  unsigned long sum = 0;  // touch what was read, as a parse would
  for (ssize_t got; (got = ::read(in, block, kBlock)) > 0;) {
    for (ssize_t i = 0; i < got; i += 64)
      sum += static_cast<unsigned char>(block[i]);
  }
  ::close(in);
  const long files = std::atol(argv[2]);
  std::size_t left_in_file = std::strtoul(argv[3], nullptr, 10);
  for (long f = 0; f < files; ++f) {
    const std::string name = "floor" + std::to_string(f) + ".dat";
    const int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 1;
    for (std::size_t left = left_in_file; left > 0;) {
      const std::size_t n = left < kBlock ? left : kBlock;
      if (!write_all(out, block, n)) return 1;
      left -= n;
    }
    ::close(out);
  }
  std::printf("%lu\n", sum);
  return 0;
}
