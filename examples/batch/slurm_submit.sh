#!/bin/bash
# Submits Slurm job arrays, one task a listing (*.lis, in any case of
# letters) under RUNS, each writing into a folder of its own under OUT (its
# histories and console.txt) as run_xargs.sh does. The listings are found
# once, now, into a list of this submission's own under OUT/.corvel-batch/,
# which its tasks read: a change to RUNS after submission shifts nothing.
# A cluster takes arrays of at most MaxArraySize tasks (scontrol show
# config; 1001 by default): more listings go in as many arrays as it takes,
# and the recipe says how many arrays and tasks it submitted. Each task is
# run as run_one.sh (beside this file) makes it; Slurm's own output goes to
# OUT/.corvel-batch/slurm-JOB_TASK.out.
#   slurm_submit.sh RUNS OUT [SBATCH OPTION...]     (say, --wait)
# Before it submits it checks what run_xargs.sh checks (CORVEL runs here,
# no two listings share a folder, no other batch uses OUT: OUT stays marked
# as used until the last of its arrays has left the queue). Each task's
# state (sacct, squeue) is its run's exit status; with --wait the recipe
# returns when every array has ended, with status 1 when a task failed.
# Set CORVEL to the program's path when it is not on the PATH of the nodes.
set -euo pipefail
prog=slurm_submit.sh
[ $# -ge 2 ] || { echo "usage: slurm_submit.sh RUNS OUT [SBATCH OPTION...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/batch_common.sh"
[ -d "$1" ] || refuse "no folder $1"
runs=$(cd "$1" && pwd)
check_corvel
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2
take_result_folder "$out"
submitted=0
trap '[ "$submitted" = 1 ] || release_result_folder "$out"' EXIT
list=$out/$batch_files/listings-$(date +%Y%m%d-%H%M%S)-$$
find_listings "$runs" "$list"
if [ "$count" -eq 0 ]; then
  rm -f "$list"
  echo "$prog: no listing (*.lis, *.lis.gz, *.lis.zst) under $runs; nothing submitted"
  exit 0
fi
most=$(scontrol show config 2> /dev/null | awk '$1 == "MaxArraySize" { print $3 }')
most=${most:-1001}
wait=0
options=()
for option in "$@"; do
  case "$option" in
    --wait | -W) wait=1 ;;
    *) options+=("$option") ;;
  esac
done
jobs=()
waits=()
arrays=0
for ((first = 0; first < count; first += most)); do
  size=$((count - first < most ? count - first : most))
  submit=(sbatch --array="0-$((size - 1))" --output="$out/$batch_files/slurm-%A_%a.out"
          "${options[@]}")
  task=("$here/slurm_task.sh" "$runs" "$out" "$here" "$list" "$first")
  if [ "$wait" = 1 ]; then
    # Every array waited for at once; OUT stays marked by this process.
    "${submit[@]}" --wait "${task[@]}" &
    waits+=($!)
  else
    jobs+=("$("${submit[@]}" --parsable "${task[@]}" | cut -d';' -f1)")
  fi
  arrays=$((arrays + 1))
done
echo "$prog: submitted $count tasks in $arrays arrays of at most $most"
if [ "$wait" = 0 ]; then
  # OUT stays marked until these jobs have left the queue.
  echo "slurm ${jobs[*]}" > "$out/$batch_files/lock/owner"
  submitted=1
  echo "$prog: jobs ${jobs[*]}"
  exit 0
fi
status=0
for pid in "${waits[@]}"; do wait "$pid" || status=1; done
[ "$status" = 0 ] || echo "$prog: a task failed; its console.txt says why" >&2
exit "$status"
