#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest: a Wine prefix of the build's
# own, made once (tests may start in parallel), none of Wine's diagnostics on
# standard error, and a Wine server that stays up between the many runs.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/corvel-wine-$(id -u)}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi
wineserver -p60 2>/dev/null || true
exec wine "$@"
