#!/usr/bin/env bash
# Runs the corvel binary, as a user would, on the bundled example under the
# names users give it: a quoted absolute path with blanks (a file dragged
# into a console window), an absolute path of over 260 characters, and names
# with letters outside ASCII typed in UTF-8; on Windows also in code page
# 1252 (ANSI) and 437 (OEM), as a Western European console hands them over.
# The console must be the example's, with the name as typed (quotes taken
# off) in its "File:" line, and the files the example's.
#   name_runs.sh EXAMPLES SYSTEM -- COMMAND...   (SYSTEM: posix or windows;
#                                                 COMMAND: an emulator and
#                                                 the binary, by absolute paths)
set -euo pipefail
examples=$1
system=$2
shift 3
command=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Where the binary sees a path of the work directory: Wine shows the Linux
# file system as drive Z:.
native_path() {
  if [ "$system" = windows ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}

failed=0
n=0
# try WHAT FILE TYPED SHOWN: FILE is the listing's path under the case's
# directory, in UTF-8; TYPED the answer's bytes; SHOWN the name the console shows.
try() {
  local what=$1 file=$2 typed=$3 shown=$4
  n=$((n + 1))
  local dir="$work/case$n"
  mkdir -p "$(dirname "$dir/$file")"
  cp "$examples/bridge.lis" "$dir/$file"
  local status=0
  (cd "$dir" && printf '%s\n2\n101\n' "$typed" | "${command[@]}" > "$work/console.txt") || status=$?
  {
    head -n 9 "$examples/expected/console.txt"
    printf ' File: %s opened. \n' "$shown"
    tail -n +11 "$examples/expected/console.txt"
  } > "$work/expected.txt"
  local problems=()
  [ "$(sed -n 10p "$examples/expected/console.txt")" = " File: bridge.lis opened. " ] ||
    problems+=("the example's console changed: fix this script")
  cmp -s "$work/console.txt" "$work/expected.txt" || problems+=("console differs")
  [ "$status" = 0 ] || problems+=("status $status")
  for f in "$examples"/expected/*_stressTH.dat; do
    cmp -s "$f" "$dir/$(basename "$f")" || problems+=("$(basename "$f") differs or is missing")
  done
  if [ ${#problems[@]} -gt 0 ]; then
    failed=1
    echo "$what: ${problems[*]}"
  else
    echo "$what: opened, console and files match"
  fi
}

quoted="$work/case1/Bridge A7/run 3/bridge.lis"
try "quoted absolute path with blanks" "Bridge A7/run 3/bridge.lis" \
  "\"$(native_path "$quoted")\"" "$(native_path "$quoted")"
deep="$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..60})/$(printf 'p%.0s' {1..60})/$(printf 't%.0s' {1..60})/bridge.lis"
long="$(native_path "$work/case2/$deep")"
[ ${#long} -gt 260 ] || { echo "the long path is only ${#long} characters"; exit 1; }
try "absolute path of ${#long} characters" "$deep" "$long" "$long"
try "UTF-8 letters" $'r\xc3\xa9sultat.lis' $'r\xc3\xa9sultat.lis' $'r\xc3\xa9sultat.lis'
try "Greek in UTF-8" $'\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis' \
  $'\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis' $'\xce\x93\xce\xad\xcf\x86\xcf\x85\xcf\x81\xce\xb1.lis'
try "CJK in UTF-8" $'\xe6\xa9\x8b\xe6\xa2\x81.lis' $'\xe6\xa9\x8b\xe6\xa2\x81.lis' $'\xe6\xa9\x8b\xe6\xa2\x81.lis'
if [ "$system" = windows ]; then
  try "code page 1252" $'r\xc3\xa9sultat.lis' $'r\xe9sultat.lis' $'r\xe9sultat.lis'
  try "code page 437" $'Br\xc3\xbccke.lis' $'Br\x81cke.lis' $'Br\x81cke.lis'
fi
exit $failed
