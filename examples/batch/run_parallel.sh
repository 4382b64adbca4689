#!/bin/sh
# The same as run_xargs.sh with GNU parallel: every listing (*.lis, in any
# case of letters) under RUNS, JOBS at a time (default: one a processor),
# each in a folder of its own under OUT (run_one.sh, beside this file).
# OUT/.corvel-batch/joblog.txt lists every run with its exit status (column
# Exitval). It checks what run_xargs.sh checks before any run.
#   run_parallel.sh RUNS OUT [JOBS]
# Exit status: 0 when every run succeeded, else the number of runs that
# failed (at most 101); 2 when it refused to start. Set CORVEL to the
# program's path when it is not on the PATH.
set -eu
prog=run_parallel.sh
[ $# -ge 2 ] || { echo "usage: run_parallel.sh RUNS OUT [JOBS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/batch_common.sh"
command -v parallel > /dev/null || refuse "GNU parallel is not installed; run_xargs.sh needs only xargs"
begin_batch "$1" "$2"
cd "$runs"
# -q hands each word to the command as it stands: the name is one argument.
parallel -0 -q -j "${3:-100%}" --joblog "$out/$batch_files/joblog.txt" \
  sh "$here/run_one.sh" "$runs" "$out" {} < "$list"
