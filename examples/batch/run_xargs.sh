#!/bin/sh
# Runs corvel on every listing (*.lis) under RUNS, sub-folders too, JOBS at a
# time (default 2), each in a folder of its own under OUT: a listing
# RUNS/bridge/deck 2.lis gets OUT/bridge/deck 2/, which holds its histories
# and console.txt, the console of its run, even when the run fails
# (run_one.sh, beside this file).
#   run_xargs.sh RUNS OUT [JOBS]
# Names may hold blanks, quotes, $ and letters outside ASCII (not a double
# quote): each reaches the shell as an argument, never as part of its text.
# Exit status: 0 when every run succeeded, 123 when one failed (its console
# says why). Set CORVEL to the program's path when it is not on the PATH.
set -eu
[ $# -ge 2 ] || { echo "usage: run_xargs.sh RUNS OUT [JOBS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
runs=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "$runs"
find . -name '*.lis' ! -type d -print0 |
  xargs -0 -n 1 -P "${3:-2}" sh "$here/run_one.sh" "$runs" "$out"
