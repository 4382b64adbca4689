#pragma once
// The program's arguments. corvel asks for its listing in the dialog and
// takes no options: `--version` and `--help` answer at once, without
// reading standard input; anything else is not used, and the run says so
// (a listing dropped onto the program arrives as an argument).

#include <cstdio>
#include <string>

namespace corvel {

enum class Asked : unsigned char { kRun, kVersion, kHelp };

struct Arguments {
  Asked asked = Asked::kRun;
  std::string unused;  // the arguments not used, one blank between them
};

Arguments read_arguments(int argc, const char* const* argv);

// One line: the name, the version, the build's processor kernels and the
// listings it reads, as "corvel 1.1.0 (x86-64, AVX-512; listings plain,
// gzip- or zstd-compressed)".
void say_version(std::FILE* out);

// What the program asks, what it writes, and where its guide is.
void say_help(std::FILE* out);

}  // namespace corvel
