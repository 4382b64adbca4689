#!/usr/bin/env bash
# The Windows recipe for many listings (examples/batch/run_all.bat), run by
# cmd as the README says: run_all.bat where it was unpacked, beside
# corvel.exe, started from a console in the listings' folder (a folder with
# a blank in its path), over listings whose names hold a blank, letters
# outside ASCII (Latin, Greek, CJK), .corvel-batch (the recipe's own
# folder's name), an empty one and one compressed by gzip. Every run's folder must hold what a run
# by hand gives: the same files, byte for byte, and the same console but for
# the bytes of the name it shows. Wine's cmd writes what echo says into a
# file in its ANSI code page even after "chcp 65001", so a name of letters
# that page lacks (Greek, CJK) does not reach corvel through run_all.bat
# under Wine; such a name is reported so, and the program itself, given the
# name in UTF-8, is what the run by hand shows. Then the recipe's refusal of
# a corvel.exe that does not run, and its word on a folder without listings.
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
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The recipe's line ends: cmd misreads a batch file with bare LF ones.
if [ "$(tr -cd '\n' < "$recipe" | wc -c)" != "$(grep -c $'\r$' "$recipe")" ]; then
  fail "$recipe has lines that do not end in CR LF"
fi

# As unpacked: the recipe beside corvel.exe.
unpacked="$work/corvel-windows"
mkdir -p "$unpacked"
cp "$recipe" "$corvel" "$unpacked/"
runs="$work/runs"
mkdir -p "$runs"
names=("bridge 2" $'r\xc3\xa9sultat' $'\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1'
       $'\xe6\xa9\x8b\xe6\xa2\x81' "plain" ".corvel-batch" "empty" "archived")
folders=("${names[@]}")
folders[5]=".corvel-batch.lis"
files=()
for name in "${names[@]}"; do files+=("$name.lis"); done
files[7]="archived.lis.gz"
for name in "${names[@]:0:6}"; do cp "$examples/bridge.lis" "$runs/$name.lis"; done
: > "$runs/empty.lis"
gzip -c "$examples/bridge.lis" > "$runs/archived.lis.gz"  # a gzip listing, read as it is
# Wine now and then fails to start a program that is there, and cmd then
# says it "Can't recognize" it: the batch is run again from a clean result
# folder, at most three times. A recipe that cannot start corvel.exe fails
# every time, and the comparisons below show it.
for attempt in 1 2 3; do
  rm -rf "$runs/out"
  status=0
  (cd "$runs" && "${emulator[@]}" cmd /c "$(native_path "$unpacked/run_all.bat")" > /dev/null \
    2> "$work/recipe errors") || status=$?
  grep -qF "Can't recognize '\"$(native_path "$unpacked/corvel.exe")\"" "$work/recipe errors" ||
    break
  echo "Wine did not start corvel.exe for one listing (run $attempt of run_all.bat): run again"
done
cat "$work/recipe errors" >&2
lost=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  hand="$work/by hand/$name"
  mkdir -p "$hand"
  (cd "$hand" && printf '"%s"\r\n2\r\n101\r\n' "$(native_path "$runs/${files[$i]}")" |
    "${emulator[@]}" "$corvel" > console.txt)
  got="$runs/out/${folders[$i]}"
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
  if [ ${#problems[@]} -gt 0 ] && grep -q "^ Failed to open file: .*?.*\.lis $" "$got/console.txt"; then
    lost=$((lost + 1))
    echo "$name: Wine's cmd handed corvel the name in its code page, as $(
      sed -n 's/^ Failed to open file: .*\\\(.*\) $/\1/p' "$got/console.txt"); corvel alone, given it in UTF-8, reads it as by hand"
  elif [ ${#problems[@]} -gt 0 ]; then
    fail "$name: ${problems[*]}"
  else
    echo "$name: as by hand"
  fi
done
# The names Wine's cmd could not hand over are runs that failed.
want=$([ "$lost" = 0 ] && echo 0 || echo 1)
[ "$status" = "$want" ] || fail "run_all.bat: status $status, not $want"

# A corvel.exe that does not run: one line, status 2, no run.
mkdir -p "$work/alone"
cp "$recipe" "$work/alone/"
status=0
out=$(cd "$runs" && "${emulator[@]}" cmd /c "$(native_path "$work/alone/run_all.bat")" 2>&1) ||
  status=$?
[ "$status" = 2 ] && echo "$out" | grep -q "does not run" ||
  fail "run_all.bat without corvel.exe: status $status, $out"
# No listing: one line, status 0.
mkdir -p "$work/no listings"
status=0
out=$(cd "$work/no listings" && "${emulator[@]}" cmd /c "$(native_path "$unpacked/run_all.bat")" 2>&1) ||
  status=$?
[ "$status" = 0 ] && echo "$out" | grep -q "no listing" ||
  fail "run_all.bat in a folder without listings: status $status, $out"
echo "run_all.bat: refuses a corvel.exe that does not run, says a folder without listings"
exit $failed
