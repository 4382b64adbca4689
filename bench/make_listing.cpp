// corvel-make-listing: writes a realistic listing to standard output or a file.
//   corvel-make-listing [--steps N] [--bars N] [--nodes N] [--seed N] [--lines N]
//                [--page-lines N] [--initial-state] [--damping X]
//                [--remarks-every N] [-o FILE]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listing_generator.hpp"

namespace {

constexpr const char* kHelp =
    "corvel-make-listing: writes a listing in a solver's line-printer layout, to try corvel on\n"
    "usage: corvel-make-listing [OPTION]...\n"
    "  --steps N          time steps, each a time step line, an acceleration table and a bar\n"
    "                     stress table (default 10)\n"
    "  --bars N           bar elements of each bar stress table (default 5)\n"
    "  --nodes N          nodes of each acceleration table (default 4)\n"
    "  --lines N          stop before N lines, with as many steps as fit\n"
    "  --page-lines N     lines a page (default 55), tables continued under a repeated heading\n"
    "  --initial-state    an initial state's tables before the first step\n"
    "  --damping X        how fast the stresses die away, per second (default 0)\n"
    "  --remarks-every N  a solver remark every N steps\n"
    "  --seed N           the random numbers' seed (default 1)\n"
    "  -o FILE            write FILE instead of standard output\n"
    "  --help             this text\n";

}  // namespace

// Parses the flags from left to right, writes the listing, then reports its lines, bytes and steps
// on standard error. It exits 0 on success, 1 when the file cannot be opened or closed, and 2 on a
// bad command line.
int main(int argc, char** argv) {
  corvel::bench::ListingOptions o;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    // Only --initial-state and --help take no value; every other flag uses up the argument after
    // it.
    if (flag == "--initial-state") {
      o.initial_state = true;
      continue;
    }
    // A value flag given as the last argument ends the run with status 2 instead of reading past
    // argv.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvel-make-listing: %s needs a value\n", argv[i]);
      return 2;
    }
    // This moves i past the value, so argv[i - 1] below names the flag. The atoi, atol, atof and
    // strtoull calls give 0 for text that is not a number, with no error.
    const char* value = argv[++i];
    if (flag == "--steps")
      o.steps = std::atoi(value);
    else if (flag == "--bars")
      o.bars = std::atoi(value);
    else if (flag == "--nodes")
      o.nodes = std::atoi(value);
    else if (flag == "--seed")
      o.seed = std::strtoull(value, nullptr, 10);
    else if (flag == "--lines")
      o.max_lines = std::atol(value);
    else if (flag == "--page-lines")
      o.page_lines = std::atoi(value);
    else if (flag == "--damping")
      o.damping = std::atof(value);
    else if (flag == "--remarks-every")
      o.remarks_every = std::atoi(value);
    else if (flag == "-o")
      path = value;
    else {
      // For "--foo 3" this reports --foo, and the 3 has already been used up.
      std::fprintf(stderr, "corvel-make-listing: unknown option %s\n", argv[i - 1]);
      return 2;
    }
  }
  // 10 is the step count the help text gives as the default. When --lines is given and steps is
  // still 10, steps becomes 2^30, so max_lines decides the length; an explicit --steps 10 is
  // treated the same way.
  if (o.max_lines > 0 && o.steps == 10) o.steps = 1 << 30;  // --lines alone sets the length
  std::FILE* out = path ? std::fopen(path, "wb") : stdout;
  if (out == nullptr) {
    std::perror(path);
    return 1;
  }
  // The buffer is static so that it outlives fclose, and setvbuf comes before any output on the
  // stream.
  static char buffer[1 << 20];
  std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  const auto summary = corvel::bench::write_listing(out, o);
  // fclose flushes the 1 MiB buffer, so write errors surface here; the summary is printed only
  // after the close succeeds.
  if (std::fclose(out) != 0) {
    std::perror("corvel-make-listing");
    return 1;
  }
  std::fprintf(stderr, "corvel-make-listing: %ld lines, %ld bytes, %d steps\n", summary.lines,
               summary.bytes, summary.steps);
  return 0;
}
