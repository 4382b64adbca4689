#!/bin/bash
# One task of the array slurm_submit.sh submits: the listing its index
# names in OUT/listings, run in its own folder under OUT.
#   slurm_task.sh RUNS OUT        (as a task of a Slurm array)
#SBATCH --job-name=corvel
#SBATCH --cpus-per-task=1
set -euo pipefail
runs=$1
out=$2
task=${SLURM_ARRAY_TASK_ID:?slurm_task: not a task of a Slurm job array}
mapfile -d '' listings < "$out/listings"
if [ "$task" -ge "${#listings[@]}" ]; then
  echo "slurm_task: task $task has no listing: $out/listings names ${#listings[@]}" >&2
  exit 1
fi
listing=${listings[$task]}
dir="$out/${listing%.lis}"
mkdir -p "$dir"
cd "$dir"
printf '"%s"\n2\n101\n' "$runs/${listing#./}" | "${CORVEL:-corvel}" > console.txt
