#!/bin/sh
# The same as run_xargs.sh with GNU parallel: every listing (*.lis) under
# RUNS, JOBS at a time (default: one a processor), each in a folder of its
# own under OUT (run_one.sh, beside this file). OUT/joblog.txt lists every
# run with its exit status (column Exitval).
#   run_parallel.sh RUNS OUT [JOBS]
# Exit status: 0 when every run succeeded, else the number of runs that
# failed (at most 101). Set CORVEL to the program's path when it is not on
# the PATH.
set -eu
[ $# -ge 2 ] || { echo "usage: run_parallel.sh RUNS OUT [JOBS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
runs=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "$runs"
# -q hands each word to the command as it stands: the name is one argument.
find . -name '*.lis' ! -type d -print0 |
  parallel -0 -q -j "${3:-100%}" --joblog "$out/joblog.txt" sh "$here/run_one.sh" "$runs" "$out" {}
