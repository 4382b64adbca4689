#!/bin/sh
# One listing's run, as every recipe here makes it: LISTING (its path under
# RUNS, as find prints it) is run in its own folder under OUT (OUT/PATH/NAME/
# for RUNS/PATH/NAME.lis: batch_common.sh, beside this file, says which),
# which then holds its histories and console.txt, the console of the run,
# even when the run fails. The name reaches corvel in double quotes. A run
# that fails is added to OUT/.corvel-batch/failed.txt, a line "STATUS
# LISTING" each, also when its folder could not take its console.
#   run_one.sh RUNS OUT LISTING
# Exit status: corvel's (at most 125, what xargs takes for a failed run).
# Set CORVEL to the program's path when it is not on the PATH.
set -u
. "$(dirname "$0")/batch_common.sh"
dir="$2/$(run_folder "$3")"
status=0
if mkdir -p "$dir" && cd "$dir"; then
  printf '"%s"\n2\n101\n' "$1/${3#./}" | "${CORVEL:-corvel}" > console.txt || status=$?
else
  status=126
fi
# A run ended by what it could not catch (SIGKILL, the memory killer, a
# crash) leaves no note of its own: this says so, so that the search for
# runs that went wrong finds it by its console too.
if [ "$status" -gt 1 ] && [ -f console.txt ] && ! grep -q " Note:" console.txt; then
  printf ' Note: corvel ended with exit status %s before it could say why. \n' "$status" \
    >> console.txt 2> /dev/null
fi
[ "$status" = 0 ] || printf '%s %s\n' "$status" "${3#./}" >> "$2/$batch_files/failed.txt"
[ "$status" -le 125 ] || status=125
exit "$status"
