#!/bin/sh
# One listing's run, as every recipe here makes it: LISTING (its path under
# RUNS, as find prints it) is run in the folder OUT/LISTING-without-.lis/,
# which then holds its histories and console.txt, the console of the run,
# even when the run fails. The name reaches corvel in double quotes.
#   run_one.sh RUNS OUT LISTING
# Exit status: corvel's. Set CORVEL to the program's path when it is not on
# the PATH.
set -eu
dir="$2/${3%.lis}"
mkdir -p "$dir"
cd "$dir"
printf '"%s"\n2\n101\n' "$1/${3#./}" | "${CORVEL:-corvel}" > console.txt
