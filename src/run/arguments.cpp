/*
 * Reads the command line into an Arguments record and writes the two answers given without a run:
 * the version line and the help text. read_arguments only sorts the arguments; the caller acts on
 * `asked` and reports `unused`.
 */
#include "run/arguments.hpp"

#include <string_view>

#include "blocks/listing_format.hpp"
#include "bytes/kernel.hpp"
#include "console/console.hpp"
#include "platform/compiler.hpp"
#include "version.hpp"

namespace corvel {

namespace {

constexpr std::string_view kHelp =
    "corvel reads the results listing of a transient finite-element analysis and\n"
    "writes one time history file (time, stress) per bar element, <id>_stressTH.dat,\n"
    "into the current folder.\n"
    "\n"
    "It takes no options. It asks three questions on standard input: the listing's\n"
    "name, the excitation axis (1, 2 or 3) and the reference node; give them typed,\n"
    "or from a file:  corvel < answers.txt\n"
    "\n"
    "  corvel --version   the version and the processor kernels of this build\n"
    "  corvel --help      this text\n"
    "\n"
    "The guide is README.md, beside the program or under share/doc/corvel/, and the\n"
    "manual page corvel(1).\n";

// The kernels a user's processor may be given, by name.
std::string_view kernel_words(std::string_view name) {
  // Maps a kernel name to the words the version line shows; any name not listed here reads as
  // "portable".
  if (name == "avx512") return "AVX-512";
  if (name == "avx2") return "AVX2";
  if (name == "sse2") return "SSE2";
  if (name == "neon") return "NEON";
  return "portable";
}

constexpr std::string_view kProcessor = CORVEL_X86_64 ? "x86-64" : CORVEL_ARM64_NEON ? "arm64" : "";

}  // namespace

Arguments read_arguments(int argc, const char* const* argv) {
  Arguments a;
  // The last of --version and --help wins, so "--help --version" gives kVersion; every other
  // argument is kept in `unused`, joined by single blanks.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version") {
      a.asked = Asked::kVersion;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      a.asked = Asked::kHelp;
    } else {
      if (!a.unused.empty()) a.unused += ' ';
      a.unused += arg;
    }
  }
  return a;
}

void say_version(std::FILE* out) {
  const std::string_view kernel = kernel_words(best_kernel().name);
  std::string line = "corvel " + std::string(kVersion) + " (";
  // A build for neither processor has an empty kProcessor, and the line then names the kernel
  // without a processor before it.
  if (!kProcessor.empty()) line += std::string(kProcessor) + ", ";
  line += std::string(kernel) + "; listings " + std::string(formats_read()) + ")\n";
  say(out, line);
}

void say_help(std::FILE* out) {
  say(out, kHelp);
}

}  // namespace corvel
