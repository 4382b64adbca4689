#!/usr/bin/env bash
# The Windows recipe for many listings (examples/batch/run_all.bat), run by
# cmd as a user runs it, in a folder with a blank in its path, over listings
# whose names hold a blank and a letter outside ASCII, and an empty one.
# Every run's folder must hold what a run by hand gives: the same files, byte
# for byte, and the same console but for the bytes of the name it shows.
#   windows_batch.sh RECIPE EXAMPLES -- EMULATOR... CORVEL_EXE
set -euo pipefail
recipe=$1
examples=$2
shift 3
emulator=("${@:1:$#-1}")
corvel=${!#}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvel bat XXXXXX")
trap 'rm -rf "$work"' EXIT
# Wine shows the Linux file system as drive Z:.
native_path() { printf 'Z:%s' "${1//\//\\}"; }

runs="$work/runs"
mkdir -p "$runs"
names=("bridge 2" $'r\xc3\xa9sultat' "plain" "empty")
for name in "${names[@]:0:3}"; do cp "$examples/bridge.lis" "$runs/$name.lis"; done
: > "$runs/empty.lis"
cp "$recipe" "$runs/"
status=0
(cd "$runs" && "${emulator[@]}" cmd /c run_all.bat "$(native_path "$corvel")" > /dev/null) || status=$?
failed=0
[ "$status" = 0 ] || { echo "run_all.bat: status $status"; failed=1; }
for name in "${names[@]}"; do
  hand="$work/by hand/$name"
  mkdir -p "$hand"
  (cd "$hand" && printf '"%s"\r\n2\r\n101\r\n' "$(native_path "$runs/$name.lis")" |
    "${emulator[@]}" "$corvel" > console.txt)
  got="$runs/out/$name"
  problems=()
  for f in "$hand"/*_stressTH.dat; do
    [ -e "$f" ] || continue
    cmp -s "$f" "$got/$(basename "$f")" || problems+=("$(basename "$f") differs or is missing")
  done
  [ "$(cd "$hand" && ls | sort)" = "$(cd "$got" 2> /dev/null && ls | sort)" ] ||
    problems+=("not the same files")
  # The name the console shows is in whatever code page cmd handed over.
  without_name() { LC_ALL=C sed 's/^ File: .*\.lis opened\. $/ File: (the listing) opened. /' "$1"; }
  [ "$(without_name "$hand/console.txt")" = "$(without_name "$got/console.txt")" ] ||
    problems+=("console differs")
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    echo "$name: ${problems[*]}"
  else
    echo "$name: as by hand"
  fi
done
exit $failed
