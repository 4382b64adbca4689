#!/bin/sh
# Runs corvel on every listing (*.lis, in any case of letters, or compressed:
# *.lis.gz, *.lis.zst) under RUNS, sub-folders too, JOBS at a time (default
# 2), each in a folder of its own under OUT: a listing RUNS/bridge/deck 2.lis
# gets OUT/bridge/deck 2/, which holds its histories and console.txt, the console of its run, even when the
# run fails (run_one.sh; batch_common.sh says how folders are named).
#   run_xargs.sh RUNS OUT [JOBS]
# Names may hold blanks, quotes, $ and letters outside ASCII (not a double
# quote): each reaches the shell as an argument, never as part of its text.
# Before any run it checks that CORVEL runs, that no two listings would
# share a folder, and that no other batch is writing into OUT; each refusal
# is one line, exit status 2. No listing at all: one line, exit status 0.
# Exit status: 0 when every run succeeded, 123 when one failed (its console
# says why). Set CORVEL to the program's path when it is not on the PATH.
set -eu
prog=run_xargs.sh
[ $# -ge 2 ] || { echo "usage: run_xargs.sh RUNS OUT [JOBS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/batch_common.sh"
begin_batch "$1" "$2"
cd "$runs"
xargs -0 -n 1 -P "${3:-2}" sh "$here/run_one.sh" "$runs" "$out" < "$list"
