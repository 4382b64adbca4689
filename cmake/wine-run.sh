#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest: a Wine prefix of the build's
# own, made once, none of Wine's diagnostics on standard error, and a Wine
# server that stays up between the many runs. Tests start in parallel, so
# the prefix and the server are made under a lock; the server is started
# apart, with none of the run's descriptors, since CTest waits for every
# process that holds its output open.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/corvel-wine-$(id -u)}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
(
  flock 9
  [ -f "$WINEPREFIX/system.reg" ] || wineboot --init </dev/null >/dev/null 2>&1 9>&-
  wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
) 9>"$WINEPREFIX.lock"
exec wine "$@"
