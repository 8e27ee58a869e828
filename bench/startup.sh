#!/usr/bin/env bash
# Runs the start-up benchmark on the current X display, Windows programs under Wine in the
# benchmark's own prefix (made as the tests make theirs, with the same fonts), with one server
# kept running for the whole run, as a user's session keeps it.
#   startup.sh PREFIX STARTUP-BENCH [--folders] RUNS LABEL PROGRAM BASELINE...
set -euo pipefail
[ $# -ge 6 ] || { echo "usage: $0 PREFIX STARTUP-BENCH [--folders] RUNS LABEL PROGRAM BASELINE..." >&2; exit 2; }
prefix=$1 bench=$2
shift 2
support=$(dirname "$(realpath "$0")")/../tests/support

wine=0
for word in "$@"; do case "$word" in *.exe) wine=1 ;; esac; done
if [ "$wine" = 1 ]; then
  "$support/wine-run.sh" --prefix "$prefix" --setup
  "$support/wine-run.sh" --prefix "$prefix"  # starts the server on this display
  trap '"$support/wine-run.sh" --prefix "$prefix" --stop' EXIT
  # What wine-run.sh gives a program; the loader of each processor is chosen by the benchmark.
  export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    LC_ALL=C.UTF-8
  unset LANGUAGE
  # Debian's `wine` is the 32-bit loader, which hands a 64-bit program on to another process;
  # each program runs in the process that was started only through the loader of its processor.
  [ -x /usr/lib/wine/wine64 ] && export QJ_BENCH_WINE64=/usr/lib/wine/wine64
  [ -x /usr/lib/wine/wine ] && export QJ_BENCH_WINE32=/usr/lib/wine/wine
  # Wine's desktop process kept for the whole run (bench/wine_desktop_keeper.cpp says why); the
  # server's stop ends it.
  if [ -n "${QJ_BENCH_KEEPER:-}" ]; then
    "${QJ_BENCH_WINE64:-wine}" "$QJ_BENCH_KEEPER" </dev/null >/dev/null 2>&1 &
  fi
fi
status=0
"$bench" "$@" || status=$?
exit $status
