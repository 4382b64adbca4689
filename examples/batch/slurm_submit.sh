#!/bin/bash
# Submits a Slurm job array, one task a listing (*.lis) under RUNS, each
# writing into a folder of its own under OUT (its histories and
# console.txt) as run_xargs.sh does. The listings are found once, now, and
# written to OUT/listings (NUL-separated), which every task reads: a change
# to RUNS after submission shifts nothing. The array has as many tasks as
# listings, each run as run_one.sh (beside this file) makes it; Slurm's own
# output goes to OUT/slurm-JOB_TASK.out.
#   slurm_submit.sh RUNS OUT [SBATCH OPTION...]     (say, --wait)
# Each task's state (sacct, squeue) is its run's exit status. Set CORVEL to
# the program's path when it is not on the PATH of the nodes.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: slurm_submit.sh RUNS OUT [SBATCH OPTION...]" >&2; exit 2; }
runs=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2
(cd "$runs" && find . -name '*.lis' ! -type d -print0 | sort -z) > "$out/listings"
count=$(tr -cd '\0' < "$out/listings" | wc -c)
if [ "$count" -eq 0 ]; then
  echo "slurm_submit: no *.lis under $runs" >&2
  exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
sbatch --array="0-$((count - 1))" --output="$out/slurm-%A_%a.out" "$@" \
  "$here/slurm_task.sh" "$runs" "$out" "$here"
