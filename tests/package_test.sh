#!/usr/bin/env bash
# Unpacks a corvel package and checks it as a user would use it: it holds
# the program, README, licence, example and plot script (and on Linux the
# manual page, and a program linked statically), and the packaged program,
# run on the packaged example (under an emulator where given), writes the
# example's console and files.
#   package_test.sh PACKAGE [EMULATOR...]
set -euo pipefail
package=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$package" ] || { echo "no package $package: run cpack (the workflow's package step) first"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
case "$package" in
  *.zip) (cd "$work" && cmake -E tar xf "$package") ;;
  *) tar -xzf "$package" -C "$work" ;;
esac
root=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
missing=()
if [ -f "$root/corvel.exe" ]; then
  binary=$root/corvel.exe
  docs=$root
  needs=(README.md LICENSE plot_histories.py run_all.bat corvel-make-listing.exe example/bridge.lis
         example/expected/console.txt)
else
  binary=$root/bin/corvel
  docs=$root/share/doc/corvel
  needs=(bin/corvel-make-listing share/doc/corvel/README.md share/doc/corvel/LICENSE
         share/man/man1/corvel.1
         share/corvel/plot_histories.py share/doc/corvel/example/bridge.lis)
fi
for f in "${needs[@]}"; do [ -e "$root/$f" ] || missing+=("$f"); done
[ ${#missing[@]} -eq 0 ] || { echo "$(basename "$package") lacks: ${missing[*]}"; exit 1; }
# cmd misreads a batch file with bare LF line ends.
if [ -f "$root/run_all.bat" ] &&
  [ "$(tr -cd '\n' < "$root/run_all.bat" | wc -c)" != "$(grep -c $'\r$' "$root/run_all.bat")" ]; then
  echo "$(basename "$package"): run_all.bat has lines that do not end in CR LF"
  exit 1
fi
echo "$(basename "$package"): $(cd "$root" && find . -type f | wc -l) files"
# A Linux binary runs on any Linux only when it needs no C library of the
# system's: no dynamic section, so no GLIBC_2.x version asked for.
if [ ! -f "$root/corvel.exe" ]; then
  if ! LC_ALL=C readelf -d "$binary" | grep -q "There is no dynamic section"; then
    echo "$binary is linked dynamically: it needs $(LC_ALL=C readelf -V "$binary" |
      grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1) or newer"
    exit 1
  fi
  echo "$(basename "$binary"): statically linked, no dynamic section"
fi
bash "$here/golden_runs.sh" "$docs/example" -- "$@" "$binary"
