#!/bin/sh
# The same as run_xargs.sh with GNU parallel: every listing (*.lis) under
# RUNS, JOBS at a time (default: one a processor), each in a folder of its
# own under OUT, holding its histories and console.txt. OUT/joblog.txt
# lists every run with its exit status (column Exitval).
#   run_parallel.sh RUNS OUT [JOBS]
# Exit status: 0 when every run succeeded, else the number of runs that
# failed (at most 101). Set CORVEL to the program's path when it is not on
# the PATH.
set -eu
[ $# -ge 2 ] || { echo "usage: run_parallel.sh RUNS OUT [JOBS]" >&2; exit 2; }
RUNS=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
CORVEL=${CORVEL:-corvel}
export RUNS OUT CORVEL
cd "$RUNS"
# -q hands each word to the command as it stands: the script stays one
# argument, and the name is another.
find . -name '*.lis' ! -type d -print0 |
  parallel -0 -q -j "${3:-100%}" --joblog "$OUT/joblog.txt" sh -c '
    dir="$OUT/${1%.lis}"
    mkdir -p "$dir" && cd "$dir" &&
      printf "\"%s\"\n2\n101\n" "$RUNS/${1#./}" | "$CORVEL" > console.txt' sh {}
