#!/bin/bash
# One task of an array slurm_submit.sh submits: the listing at FIRST + its
# index in the submission's LIST, run in its own folder under OUT by
# run_one.sh in BATCH (Slurm runs a copy of this script, so it is told where
# that is).
#   slurm_task.sh RUNS OUT BATCH LIST FIRST        (as a task of a Slurm array)
#SBATCH --job-name=corvel
#SBATCH --cpus-per-task=1
set -euo pipefail
runs=$1
out=$2
batch=$3
list=$4
task=$((${5:-0} + ${SLURM_ARRAY_TASK_ID:?slurm_task: not a task of a Slurm job array}))
mapfile -d '' listings < "$list"
if [ "$task" -ge "${#listings[@]}" ]; then
  echo "slurm_task: task $task has no listing: $list names ${#listings[@]}" >&2
  exit 1
fi
exec sh "$batch/run_one.sh" "$runs" "$out" "${listings[$task]}"
