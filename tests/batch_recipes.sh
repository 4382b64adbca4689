#!/usr/bin/env bash
# The recipes for many listings (examples/batch/), run as a user runs them,
# from a folder with a blank in its path, over a dozen listings whose names
# hold blanks, quotes, a $ and sub-folders, among them an empty one, one past
# a limit and one that names no file. Every run's folder must equal a run
# made by hand in a fresh folder (files byte for byte, console), each
# recipe's exit status must say that a run failed, and the advice of the
# README must find exactly the runs that went wrong. The Slurm recipe runs on
# a one-node Slurm started here (munged, slurmctld, slurmd, all on
# localhost, their state in a temporary folder), stopped when the test ends.
#   batch_recipes.sh RECIPES_DIR CORVEL MAKE_LISTING
# Exit status 77 (skipped) only when GNU parallel or Slurm is not installed.
set -euo pipefail
recipes=$(cd "$1" && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
CORVEL=$(absolute "$2")
export CORVEL
make_listing=$(absolute "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/corvel batch XXXXXX")
slurm_state=$(mktemp -d "${TMPDIR:-/tmp}/corvel-slurm-XXXXXX")
daemons=()
stop() {
  for pid_file in "${daemons[@]}"; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2> /dev/null || true
  done
  sleep 1
  rm -rf "$work" "$slurm_state"
}
trap stop EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# --- The listings.
runs="$work/runs"
mkdir -p "$runs/sub dir/deep"
listing() { "$make_listing" "${@:2}" -o "$runs/$1" 2> /dev/null; }
listing "bridge 2.lis" --steps 4 --bars 3 --seed 2
listing "cost\$1.lis" --steps 6 --bars 2 --seed 3
listing "pier \`1\` o'neil.lis" --steps 3 --bars 2 --seed 4
listing "sub dir/deck.lis" --steps 20 --bars 5 --seed 5 --initial-state
listing "sub dir/deep/abutment.lis" --steps 2 --bars 1 --seed 6
listing "long.lis" --lines 300000 --bars 20 --seed 7
listing "paged.lis" --steps 30 --bars 8 --page-lines 25 --seed 8
listing "Brücke.lis" --steps 5 --bars 2 --seed 9
listing "tiny.lis" --steps 1 --bars 1 --seed 10
listing "wide.lis" --steps 3 --bars 101 --seed 11
: > "$runs/empty.lis"
ln -s "$runs/moved away.lis" "$runs/moved.lis"  # names no file
wrong=("empty" "wide" "moved")
count=$(cd "$runs" && find . -name '*.lis' ! -type d | wc -l)
echo "$count listings under $runs"

# --- Each run by hand, in a fresh folder: what every recipe must give.
by_hand="$work/by hand"
while IFS= read -r -d '' f; do
  dir="$by_hand/${f%.lis}"
  mkdir -p "$dir"
  status=0
  (cd "$dir" && printf '"%s"\n2\n101\n' "$runs/${f#./}" | "$CORVEL" > console.txt) || status=$?
  echo "$status" > "$work/status of $(echo "${f%.lis}" | tr / _)"
done < <(cd "$runs" && find . -name '*.lis' ! -type d -print0)

# Every listing's folder under OUT as by hand; then the advice.
compare() {
  local recipe=$1 out=$2
  while IFS= read -r -d '' f; do
    local rel=${f%.lis}
    if ! diff -r "$by_hand/$rel" "$out/$rel" > /dev/null 2>&1; then
      fail "$recipe: $rel differs from the run by hand"
    fi
  done < <(cd "$runs" && find . -name '*.lis' ! -type d -print0)
  local found
  found=$(cd "$out" && grep -rl --include=console.txt " Note:" . | sed 's#^\./##; s#/console.txt$##' | sort)
  local want
  want=$(printf '%s\n' "${wrong[@]}" | sort)
  [ "$found" = "$want" ] || fail "$recipe: the advice finds [$(echo $found)], not [$(echo $want)]"
  echo "$recipe: $count folders as by hand; the advice finds $(echo $found)"
}

# --- xargs, from a folder with a blank in its path.
cd "$work"
status=0
sh "$recipes/run_xargs.sh" runs "out xargs" 3 || status=$?
[ "$status" = 123 ] || fail "xargs recipe: status $status, not 123 (a run failed)"
compare xargs "$work/out xargs"

# --- GNU parallel.
skipped=()
if command -v parallel > /dev/null; then
  status=0
  sh "$recipes/run_parallel.sh" runs "out parallel" 2 2> "$work/parallel.err" || status=$?
  [ "$status" = 1 ] || fail "parallel recipe: status $status, not 1 (one run failed)"
  compare parallel "$work/out parallel"
  failed_in_log=$(awk -F'\t' 'NR > 1 && $7 != 0' "$work/out parallel/joblog.txt" | wc -l)
  [ "$failed_in_log" = 1 ] || fail "parallel recipe: the job log holds $failed_in_log failed runs"
else
  skipped+=("GNU parallel")
fi

# --- Slurm: one node on localhost.
if command -v slurmctld > /dev/null && command -v slurmd > /dev/null && command -v munged > /dev/null; then
  s=$slurm_state
  mkdir -p "$s/munge" "$s/state" "$s/spool" "$s/log"
  chmod 755 "$s/munge"
  head -c 1024 /dev/urandom > "$s/munge/munge.key"
  chmod 400 "$s/munge/munge.key"
  munged --force --key-file="$s/munge/munge.key" --socket="$s/munge/socket" \
    --pid-file="$s/munge/munged.pid" --seed-file="$s/munge/seed" --log-file="$s/log/munged.log"
  daemons+=("$s/munge/munged.pid")
  host=$(hostname -s)
  port=$((20000 + ($$ % 5000) * 2))
  cat > "$s/slurm.conf" <<CONF
ClusterName=corvelbatch
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=$(id -un)
SlurmdUser=$(id -un)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$s/munge/socket
StateSaveLocation=$s/state
SlurmdSpoolDir=$s/spool
SlurmctldPidFile=$s/slurmctld.pid
SlurmdPidFile=$s/slurmd.pid
SlurmctldLogFile=$s/log/slurmctld.log
SlurmdLogFile=$s/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=batch Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$s/slurm.conf
  slurmctld -D -f "$SLURM_CONF" > "$s/log/slurmctld.out" 2>&1 &
  echo $! > "$s/slurmctld.launched"
  daemons+=("$s/slurmctld.launched")
  slurmd -D -f "$SLURM_CONF" > "$s/log/slurmd.out" 2>&1 &
  echo $! > "$s/slurmd.launched"
  daemons+=("$s/slurmd.launched")
  for _ in $(seq 60); do
    sinfo -h -o %t 2> /dev/null | grep -qx idle && break
    sleep 1
  done
  sinfo -h -o %t 2> /dev/null | grep -qx idle || {
    tail -5 "$s/log/slurmctld.log" "$s/log/slurmd.log" || true
    fail "Slurm: the node never came up"
  }
  status=0
  bash "$recipes/slurm_submit.sh" runs "out slurm" --wait > "$work/sbatch.out" 2>&1 || status=$?
  [ "$status" != 0 ] || fail "Slurm recipe: the array reports success, though a run failed"
  grep -q "Submitted batch job" "$work/sbatch.out" || fail "Slurm recipe: $(cat "$work/sbatch.out")"
  compare slurm "$work/out slurm"
  # A task past the list fails with a clear message.
  SLURM_ARRAY_TASK_ID=$count bash "$recipes/slurm_task.sh" "$runs" "$work/out slurm" "$recipes" \
    2> "$work/task.err" && fail "Slurm task past the list succeeded"
  grep -q "has no listing" "$work/task.err" || fail "Slurm task past the list: $(cat "$work/task.err")"
else
  skipped+=("Slurm")
fi

[ "$failed" = 0 ] || exit 1
if [ ${#skipped[@]} -gt 0 ]; then
  echo "not installed, not tested: ${skipped[*]}"
  exit 77
fi
echo "every recipe gives every run as by hand"
