#!/usr/bin/env bash
# Runs the corvel binary, as a user would, on each case: a folder holding a
# listing, answers.txt (what standard input holds), optionally make_dirs (names
# of directories to create first, one a line) and expected/ (console.txt,
# status, and every file the run writes). The console, the exit status, the
# set of files written and each file's bytes must match.
# With --forms, each case runs once for each form of its listings: plain,
# and compressed in place by gzip or zstd under the same name, which must
# give the same console, status and files, byte for byte.
#   golden_runs.sh [--forms plain,gzip,zstd] CASE... -- COMMAND...
#                                          (COMMAND: an emulator and the binary,
#                                           by absolute paths)
set -euo pipefail
forms=plain
if [ "${1:-}" = --forms ]; then
  forms=$2
  shift 2
fi
cases=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do cases+=("$1"); shift; done
shift
command=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for form in ${forms//,/ }; do
for case in "${cases[@]}"; do
  case=$(cd "$case" && pwd)
  name=$(basename "$case")
  [ "$form" = plain ] || name="$name ($form)"
  run="$work/$name"
  mkdir -p "$run"
  find "$case" -maxdepth 1 -type f ! -name answers.txt ! -name make_dirs -exec cp {} "$run/" \;
  if [ "$form" != plain ]; then
    for listing in "$run"/*.lis; do
      [ -e "$listing" ] || continue
      "$form" -c < "$listing" > "$listing.packed" && mv "$listing.packed" "$listing"
    done
  fi
  if [ -f "$case/make_dirs" ]; then
    while read -r dir; do mkdir -p "$run/$dir"; done < "$case/make_dirs"
  fi
  status=0
  (cd "$run" && "${command[@]}" < "$case/answers.txt" > "$work/console.txt") || status=$?
  expected_status=$(cat "$case/expected/status" 2>/dev/null || echo 0)
  problems=()
  cmp -s "$work/console.txt" "$case/expected/console.txt" || problems+=("console differs")
  [ "$status" = "$expected_status" ] || problems+=("status $status, not $expected_status")
  written=$(cd "$run" && find . -maxdepth 1 -type f -name '*_stressTH.dat' | sort)
  expected=$(cd "$case/expected" && find . -maxdepth 1 -type f -name '*_stressTH.dat' | sort)
  [ "$written" = "$expected" ] || problems+=("files written: $(echo $written), not $(echo $expected)")
  for f in $expected; do
    [ -f "$run/$f" ] && ! cmp -s "$run/$f" "$case/expected/$f" && problems+=("$f differs")
  done
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    echo "$name: ${problems[*]}"
  else
    echo "$name: console, status and $(echo "$expected" | grep -c . || true) files match"
  fi
done
done
exit $failed
