#!/bin/sh
# Every C++ file of the project follows .clang-format: clang-format would
# change nothing.
#   format_check.sh SOURCE_DIR
set -eu
cd "$1"
command -v clang-format > /dev/null || { echo "clang-format is not installed"; exit 77; }
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run -Werror
else
  find src tests bench fuzz -name '*.cpp' -o -name '*.hpp' | xargs clang-format --dry-run -Werror
fi
echo "every C++ file as clang-format writes it"
