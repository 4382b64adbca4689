#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest: a Wine prefix of the build's
# own, none of Wine's diagnostics on standard error, and a Wine session (its
# server and system processes) that stays up between the many runs.
#
# CTest waits for every process that holds a test's output open, and flock
# holds while any process keeps the lock's descriptor: the prefix and the
# session are therefore made under a lock (tests start in parallel) by
# processes that inherit none of the test's descriptors, not by the test's
# own wine, whose children would keep its output open for the session's life.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/corvel-wine-$(id -u)}
export WINEDEBUG=-all
# File names are UTF-8 on the Linux side whatever the locale of the caller.
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
(
  flock 9
  if ! wineserver -k0 2>/dev/null; then
    wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true
    wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
