#!/usr/bin/env bash
# The recipes for many listings (examples/batch/), run as a user runs them,
# from a folder with a blank in its path, over listings whose names hold
# blanks, quotes, a $, sub-folders, an upper-case .LIS and names that would
# meet the recipes' own files (listings.lis, joblog.txt.lis, .corvel-batch,
# ..lis), among them runs planted to go wrong: an empty listing, one past a
# limit, one that names no file, and (as root) one whose result folder is a
# full file system and one whose is read-only. Every run's folder must equal
# a run made by hand in a fresh folder (files byte for byte, console), each
# recipe's exit status must say that a run failed, and the advice of the
# README must find exactly the runs that went wrong. Then what each recipe
# must refuse in one line before any run: a CORVEL that does not run, two
# listings that would share a folder, a second batch into a folder a batch
# uses; and an empty set of listings, said in one line with status 0. The
# Slurm recipe runs on a one-node Slurm started here (munged, slurmctld,
# slurmd, all on localhost, their state in a temporary folder, arrays of at
# most 5 tasks), stopped when the test ends.
#   batch_recipes.sh RECIPES_DIR CORVEL MAKE_LISTING
# Exit status 77 (skipped) only when GNU parallel or Slurm is not installed.
set -euo pipefail
recipes=$(cd "$1" && pwd)
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
CORVEL=$(absolute "$2")
export CORVEL
make_listing=$(absolute "$3")
. "$recipes/batch_common.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvel batch XXXXXX")
slurm_state=$(mktemp -d "${TMPDIR:-/tmp}/corvel-slurm-XXXXXX")
daemons=()
mounts=()
stop() {
  for m in "${mounts[@]}"; do umount "$m" 2> /dev/null || true; done
  for pid_file in "${daemons[@]}"; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2> /dev/null || true
  done
  sleep 1
  rm -rf "$work" "$slurm_state"
}
trap stop EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# --- The folder each listing gets.
while IFS='|' read -r given want; do
  [ "$(run_folder "$given")" = "$want" ] ||
    fail "the folder of $given is $(run_folder "$given"), not $want"
done << 'CASES'
./bridge 2.lis|bridge 2
sub dir/deck.LIS|sub dir/deck
./x.lis.lis|x.lis
./.lis|.lis
./..lis|..lis
./...lis|...lis
sub/..lis|sub/..lis
./.corvel-batch.lis|.corvel-batch.lis
./.corvel-batch/inner.lis|.corvel-batch.lis/inner
sub/.corvel-batch.lis|sub/.corvel-batch
CASES

# --- The listings.
runs="$work/runs"
mkdir -p "$runs/sub dir/deep" "$runs/.corvel-batch"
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
listing "BRIDGE.LIS" --steps 2 --bars 2 --seed 12
listing "listings.lis" --steps 2 --bars 1 --seed 13
listing "joblog.txt.lis" --steps 2 --bars 1 --seed 14
listing ".corvel-batch.lis" --steps 2 --bars 1 --seed 15
listing ".corvel-batch/inner.lis" --steps 2 --bars 1 --seed 16
listing "..lis" --steps 2 --bars 1 --seed 17
listing "full.lis" --steps 400 --bars 4 --seed 18
listing "read-only.lis" --steps 2 --bars 2 --seed 19
listing "sub dir/archived.lis" --steps 9 --bars 3 --seed 20
gzip "$runs/sub dir/archived.lis"
listing "zstd.LIS" --steps 7 --bars 2 --seed 21
zstd -q --rm "$runs/zstd.LIS"
: > "$runs/empty.lis"
ln -s "$runs/moved away.lis" "$runs/moved.lis"  # names no file
wrong=("empty" "wide" "moved")
failures=1  # of them, the runs with a status other than 0: moved
every_listing() { find . \( -iname '*.lis' -o -iname '*.lis.gz' -o -iname '*.lis.zst' \) ! -type d "$@"; }
count=$(cd "$runs" && every_listing | wc -l)
echo "$count listings under $runs"

# Result folders planted to fail, as root (a file system of 16 KiB that the
# run fills, a read-only one), where the recipe would make them.
as_root=0
[ "$(id -u)" = 0 ] && as_root=1
plant() {
  [ "$as_root" = 1 ] || return 0
  mkdir -p "$1/full" "$1/read-only"
  mount -t tmpfs -o size=16k tmpfs "$1/full" && mounts+=("$1/full")
  mount -t tmpfs -o ro tmpfs "$1/read-only" && mounts+=("$1/read-only")
}
if [ "$as_root" = 1 ]; then
  wrong+=("full" "read-only")
  failures=3
else
  echo "not root: the full and read-only result folders are not planted"
fi

# --- Each run by hand, in a fresh folder: what every recipe must give.
by_hand="$work/by hand"
plant "$by_hand"
while IFS= read -r -d '' f; do
  dir="$by_hand/$(run_folder "$f")"
  mkdir -p "$dir"
  status=0
  (cd "$dir" && printf '"%s"\n2\n101\n' "$runs/${f#./}" | "$CORVEL" > console.txt) || status=$?
done < <(cd "$runs" && every_listing -print0)

# Every listing's folder under OUT as by hand; then the advice, which must
# find exactly the runs that went wrong.
compare() {
  local recipe=$1 out=$2
  while IFS= read -r -d '' f; do
    local rel
    rel=$(run_folder "$f")
    if ! diff -r "$by_hand/$rel" "$out/$rel" > /dev/null 2>&1; then
      fail "$recipe: $rel differs from the run by hand"
    fi
  done < <(cd "$runs" && every_listing -print0)
  local own
  own=$(find "$out/.corvel-batch" -name console.txt -o -name '*_stressTH.dat' | head -1)
  [ -z "$own" ] || fail "$recipe: a run wrote into the recipe's own folder: $own"
  local found
  found=$({
    (cd "$out" && grep -rl --include=console.txt " Note:" . | sed 's#^\./##; s#/console.txt$##')
    cut -d' ' -f2- "$out/.corvel-batch/failed.txt" | while IFS= read -r f; do
      run_folder "$f"
      echo
    done
  } | sort -u)
  local want
  want=$(printf '%s\n' "${wrong[@]}" | sort)
  [ "$found" = "$want" ] || fail "$recipe: the advice finds [$(echo $found)], not [$(echo $want)]"
  echo "$recipe: $count folders as by hand; the advice finds $(echo $found)"
}

# What each recipe must refuse before any run, in one line, status 2, and
# the empty set it must say, status 0: refusals NAME RECIPE... runs the
# recipe with RUNS and OUT after it, and then $after (the Slurm recipe's
# --wait).
after=()
refusals() {
  local recipe=$1
  shift
  local err="$work/refusal.err" status
  # A CORVEL that does not run.
  status=0
  CORVEL="$work/no such corvel" "$@" "$runs" "$work/refused" > /dev/null 2> "$err" || status=$?
  [ "$status" = 2 ] && [ "$(wc -l < "$err")" = 1 ] && grep -q "does not run" "$err" ||
    fail "$recipe with a CORVEL that does not run: status $status, $(cat "$err")"
  [ -z "$(find "$work/refused" -name console.txt 2> /dev/null)" ] ||
    fail "$recipe with a CORVEL that does not run: runs were made"
  # CORVEL by a path relative to where the recipe starts works.
  status=0
  (cd "$work" && CORVEL="./$(basename "$work/relative corvel")" "$@" "$work/one" \
    "$work/relative out" "${after[@]}" > /dev/null) || status=$?
  [ "$status" = 0 ] && [ -f "$work/relative out/one/console.txt" ] ||
    fail "$recipe with a relative CORVEL: status $status"
  rm -rf "$work/relative out"
  # Two listings that would share a folder.
  status=0
  "$@" "$work/twins" "$work/refused" > /dev/null 2> "$err" || status=$?
  [ "$status" = 2 ] && [ "$(wc -l < "$err")" = 1 ] && grep -q "share the folder" "$err" ||
    fail "$recipe with twins: status $status, $(cat "$err")"
  # No listing: one line, status 0.
  status=0
  "$@" "$work/no listings" "$work/refused" > "$work/empty.out" 2>&1 || status=$?
  [ "$status" = 0 ] && [ "$(wc -l < "$work/empty.out")" = 1 ] ||
    fail "$recipe with no listing: status $status, $(cat "$work/empty.out")"
  rm -rf "$work/refused"
  echo "$recipe: refuses a CORVEL that does not run and twins, says an empty set, takes a relative CORVEL"
}
mkdir -p "$work/twins" "$work/no listings" "$work/one"
cp "$runs/tiny.lis" "$work/twins/bridge.lis"
cp "$runs/tiny.lis" "$work/twins/bridge.LIS"
cp "$runs/tiny.lis" "$work/one/one.lis"
ln -s "$CORVEL" "$work/relative corvel"

# A second batch into a folder a batch uses: a CORVEL that takes its time
# keeps the first one going.
slow="$work/slow corvel"
printf '#!/bin/sh\nsleep 3\nexec "%s" "$@"\n' "$CORVEL" > "$slow"
chmod +x "$slow"
second_batch() {
  local recipe=$1
  shift
  local status=0 err="$work/second.err"
  CORVEL=$slow "$@" "$work/one" "$work/shared" > /dev/null 2>&1 &
  local first=$!
  for _ in $(seq 100); do [ -d "$work/shared/.corvel-batch/lock" ] && break; sleep 0.1; done
  "$@" "$work/one" "$work/shared" > /dev/null 2> "$err" || status=$?
  [ "$status" = 2 ] && [ "$(wc -l < "$err")" = 1 ] && grep -q "in use by another batch" "$err" ||
    fail "$recipe: a second batch into a used folder: status $status, $(cat "$err")"
  wait "$first" || fail "$recipe: the first batch failed"
  [ -f "$work/shared/one/console.txt" ] || fail "$recipe: the first batch's run is missing"
  status=0
  "$@" "$work/one" "$work/shared" > /dev/null 2>&1 || status=$?
  [ "$status" = 0 ] || fail "$recipe: a batch after the first one ended: status $status"
  rm -rf "$work/shared"
  echo "$recipe: a second batch into a folder in use is refused, and runs once it is free"
}

# --- xargs, from a folder with a blank in its path.
cd "$work"
plant "$work/out xargs"
status=0
sh "$recipes/run_xargs.sh" runs "out xargs" 3 || status=$?
[ "$status" = 123 ] || fail "xargs recipe: status $status, not 123 (a run failed)"
compare xargs "$work/out xargs"
refusals xargs sh "$recipes/run_xargs.sh"
second_batch xargs sh "$recipes/run_xargs.sh"

# --- GNU parallel.
skipped=()
if command -v parallel > /dev/null; then
  plant "$work/out parallel"
  status=0
  sh "$recipes/run_parallel.sh" runs "out parallel" 2 2> "$work/parallel.err" || status=$?
  [ "$status" = "$failures" ] ||
    fail "parallel recipe: status $status, not $failures (the runs that failed)"
  compare parallel "$work/out parallel"
  failed_in_log=$(awk -F'\t' 'NR > 1 && $7 != 0' "$work/out parallel/.corvel-batch/joblog.txt" | wc -l)
  [ "$failed_in_log" = "$failures" ] ||
    fail "parallel recipe: the job log holds $failed_in_log failed runs"
  refusals parallel sh "$recipes/run_parallel.sh"
  second_batch parallel sh "$recipes/run_parallel.sh"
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
MaxArraySize=5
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
  plant "$work/out slurm"
  status=0
  bash "$recipes/slurm_submit.sh" runs "out slurm" --wait > "$work/sbatch.out" 2>&1 || status=$?
  [ "$status" != 0 ] || fail "Slurm recipe: the arrays report success, though a run failed"
  arrays=$(( (count + 4) / 5 ))
  grep -q "submitted $count tasks in $arrays arrays of at most 5" "$work/sbatch.out" ||
    fail "Slurm recipe: $(cat "$work/sbatch.out")"
  compare slurm "$work/out slurm"
  after=(--wait)
  refusals slurm bash "$recipes/slurm_submit.sh"
  # Without --wait the folder stays used while the jobs are queued.
  status=0
  CORVEL=$slow bash "$recipes/slurm_submit.sh" "$work/one" "$work/shared" > /dev/null 2>&1 ||
    fail "Slurm recipe: a submission without --wait failed"
  bash "$recipes/slurm_submit.sh" "$work/one" "$work/shared" > /dev/null 2> "$work/second.err" ||
    status=$?
  [ "$status" = 2 ] && grep -q "in use by another batch" "$work/second.err" ||
    fail "Slurm recipe: a second batch into a used folder: status $status, $(cat "$work/second.err")"
  for _ in $(seq 120); do [ -z "$(squeue -h 2> /dev/null)" ] && break; sleep 0.5; done
  bash "$recipes/slurm_submit.sh" "$work/one" "$work/shared" --wait > /dev/null 2>&1 ||
    fail "Slurm recipe: a batch after the first one ended failed"
  echo "slurm: a second batch into a folder in use is refused, and runs once it is free"
  # A task past the list fails with a clear message.
  list=$(ls "$work/out slurm/.corvel-batch/"listings-* | head -1)
  SLURM_ARRAY_TASK_ID=$count bash "$recipes/slurm_task.sh" "$runs" "$work/out slurm" "$recipes" \
    "$list" 0 2> "$work/task.err" && fail "Slurm task past the list succeeded"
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
