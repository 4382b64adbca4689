# What every recipe here shares, read by each with ".": the folder a
# listing's run gets, the listings of a batch, the check that corvel runs,
# and the mark that a batch is using a result folder.
#
# A listing RUNS/PATH/NAME.lis (the extension in any case of letters),
# or one compressed as NAME.lis.gz or NAME.lis.zst, gets the folder
# OUT/PATH/NAME/. The recipes keep their own files in
# OUT/.corvel-batch/; a listing whose folder would be that one, or would be
# named "", "." or "..", keeps its whole name (OUT/.corvel-batch.lis/). Two
# listings that would share a folder (bridge.lis and bridge.LIS) are named
# before anything runs, and the batch does not start.

batch_files=.corvel-batch

# The folder, under OUT, of the listing at PATH (as find prints it, "./"
# first or not).
run_folder() {
  rel=${1#./}
  name=${rel##*/}
  parent=${rel%"$name"}
  stem=$name
  case "$stem" in
    *.[gG][zZ]) stem=${stem%.??} ;;
    *.[zZ][sS][tT]) stem=${stem%.???} ;;
  esac
  stem=${stem%.[lL][iI][sS]}
  case "$stem" in "" | . | ..) stem=$name ;; esac
  [ -n "$parent" ] || [ "$stem" != "$batch_files" ] || stem=$name
  case "$parent" in "$batch_files"/*) parent=$batch_files.lis/${parent#"$batch_files"/} ;; esac
  printf '%s%s' "$parent" "$stem"
}

# Says one line on standard error, as the recipe PROG, and ends it with 2.
refuse() {
  echo "$prog: $1" >&2
  exit 2
}

# CORVEL as a path that works from any folder, checked to run: the recipe
# stops with one line when it does not.
check_corvel() {
  CORVEL=${CORVEL:-corvel}
  case "$CORVEL" in
    */*) CORVEL=$(cd "$(dirname "$CORVEL")" 2> /dev/null && pwd)/$(basename "$CORVEL") ;;
    *) CORVEL=$(command -v "$CORVEL" || echo "$CORVEL") ;;
  esac
  "$CORVEL" --version < /dev/null > /dev/null 2>&1 ||
    refuse "CORVEL=$CORVEL does not run (set CORVEL to the program's path); no run started"
  export CORVEL
}

# The listings under RUNS (sub-folders too), NUL-separated and sorted, into
# the file LIST; refuses the batch when two would share a folder, or one's
# folder would be another's console.txt. Leaves their number in $count.
find_listings() {
  (cd "$1" && find . \( -iname '*.lis' -o -iname '*.lis.gz' -o -iname '*.lis.zst' \) ! -type d \
    -print0 | LC_ALL=C sort -z) > "$2"
  count=$(tr -cd '\0' < "$2" | wc -c | tr -d ' ')
  same=$(tr '\0' '\n' < "$2" | while IFS= read -r f; do
    folder=$(run_folder "$f")
    printf '%s\n%s\n' "$folder" "$folder/console.txt"
  done | LC_ALL=C sort | uniq -d | head -1)
  [ -z "$same" ] ||
    refuse "two listings would share the folder $same under the results; rename one (no run started)"
}

# The mark that a batch uses OUT: the folder OUT/.corvel-batch/lock, made
# at once or not at all, holding who made it. A mark whose maker has ended
# (a process of this machine, or Slurm jobs no longer queued) is taken
# over; any other refuses the batch with one line. A batch that takes OUT
# begins its list of failed runs (run_one.sh) anew.
take_result_folder() {
  mkdir -p "$1/$batch_files"
  lock=$1/$batch_files/lock
  for _ in 1 2; do
    if mkdir "$lock" 2> /dev/null; then
      echo "pid $(hostname) $$" > "$lock/owner"
      : > "$1/$batch_files/failed.txt"
      return 0
    fi
    owner=$(cat "$lock/owner" 2> /dev/null || true)
    case "$owner" in
      "pid $(hostname) "*)
        kill -0 "${owner##* }" 2> /dev/null || { rm -rf "$lock"; continue; } ;;
      "slurm "*)
        [ -n "$(squeue -h -o %i -j "$(echo "${owner#slurm }" | tr ' ' ',')" 2> /dev/null)" ] ||
          { rm -rf "$lock"; continue; } ;;
      "") sleep 1; [ -n "$(cat "$lock/owner" 2> /dev/null)" ] || { rm -rf "$lock"; continue; } ;;
    esac
    refuse "$1 is in use by another batch ($owner); wait for it to end, or choose another folder"
  done
  refuse "$1 is in use by another batch; wait for it to end, or choose another folder"
}

release_result_folder() {
  rm -rf "$1/$batch_files/lock"
}

# What run_xargs.sh and run_parallel.sh do before their runs: RUNS checked
# and the listings found, CORVEL checked, OUT taken for this batch until the
# recipe ends. Sets runs, out, list and count; with no listing, says so in
# one line and ends the recipe with 0.
begin_batch() {
  [ -d "$1" ] || refuse "no folder $1"
  runs=$(cd "$1" && pwd)
  check_corvel
  mkdir -p "$2"
  out=$(cd "$2" && pwd)
  take_result_folder "$out"
  trap 'release_result_folder "$out"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  list=$out/$batch_files/listings
  find_listings "$runs" "$list"
  if [ "$count" -eq 0 ]; then
    echo "$prog: no listing (*.lis, *.lis.gz, *.lis.zst) under $runs; nothing to run"
    exit 0
  fi
}
