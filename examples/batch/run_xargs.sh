#!/bin/sh
# Runs corvel on every listing (*.lis) under RUNS, sub-folders too, JOBS at a
# time (default 2), each in a folder of its own under OUT: a listing
# RUNS/bridge/deck 2.lis gets OUT/bridge/deck 2/, which holds its histories
# and console.txt, the console of its run, even when the run fails.
#   run_xargs.sh RUNS OUT [JOBS]
# Names may hold blanks, quotes, $ and letters outside ASCII (not a double
# quote): each reaches the shell as an argument, never as part of its text,
# and corvel gets it in double quotes. Exit status: 0 when every run
# succeeded, 123 when one failed (its console says why). Set CORVEL to the
# program's path when it is not on the PATH.
set -eu
[ $# -ge 2 ] || { echo "usage: run_xargs.sh RUNS OUT [JOBS]" >&2; exit 2; }
RUNS=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
CORVEL=${CORVEL:-corvel}
export RUNS OUT CORVEL
cd "$RUNS"
find . -name '*.lis' ! -type d -print0 |
  xargs -0 -n 1 -P "${3:-2}" sh -c '
    dir="$OUT/${1%.lis}"
    mkdir -p "$dir" && cd "$dir" &&
      printf "\"%s\"\n2\n101\n" "$RUNS/${1#./}" | "$CORVEL" > console.txt' sh
