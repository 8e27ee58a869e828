#!/usr/bin/env bash
# Runs a program of the Windows build under Wine in the build's own prefix, creating that prefix
# first when it does not exist yet, with what a test asks for around it. CTest uses this as the
# cross-compiling emulator, and every Windows test runs through it.
#   wine-run.sh --prefix DIR [OPTION...] PROGRAM [args...]
#       PROGRAM.exe runs under Wine (exit code is the program's); any other PROGRAM is a test
#       script, run with QJ_WINE_RUN naming this script and WINEPREFIX the prefix. Options:
#       --desktop          on a private desktop (with-desktop.sh); the prefix's server is stopped
#                          before and after, since a server keeps drawing on the display it met
#       --dpi N            at N dpi, the prefix's and the desktop's (QJ_EXPECTED_DPI=N), put back
#                          to 96 afterwards
#       --volumes          with small volumes mounted (as root; otherwise their variables stay
#                          empty and the tests skip those cases): QJ_FULL_DISK_DIR 8 KiB,
#                          QJ_SMALL_DISK_DIR 32 KiB, QJ_SMALL_VOLUME_DIR 64 KiB and
#                          QJ_FEW_INODES_VOLUME_DIR 64 KiB with eight inodes
#       --windows-path VAR=PATH   VAR set to PATH as programs under Wine name it
#       --plain            the prefix has Wine's own fonts only (made so when it is made, and
#                          refused when it has the copied ones), as a user's own prefix has
#       A program's --gtest_list_tests runs it bare: listing cases needs none of the above.
#   wine-run.sh --prefix DIR --reset                 stop the prefix's server, delete the prefix
#   wine-run.sh --prefix DIR --stop                  stop the prefix's server, keep the prefix
#   wine-run.sh --prefix DIR --dpi N                 set the prefix's screen resolution (restarts)
#   wine-run.sh --prefix DIR --clean                 stop the server, empty the temporary folders
#   wine-run.sh --prefix DIR --setup                 make the prefix if needed, --clean, set 96 DPI:
#                                                    the start of a test run
set -euo pipefail

[ "${1:-}" = --prefix ] && [ $# -ge 2 ] || { echo "usage: $0 --prefix DIR ..." >&2; exit 2; }
prefix=$2
shift 2
self=$(realpath "$0")
support=$(dirname "$self")

desktop=0 dpi= volumes=0 plain=0 paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --desktop) desktop=1; shift ;;
    --dpi) [ $# -ge 3 ] || break; dpi=$2; shift 2 ;;  # alone: the prefix's setting, below
    --volumes) volumes=1; shift ;;
    --windows-path) paths+=("$2"); shift 2 ;;
    --plain) plain=1; shift ;;
    *) break ;;
  esac
done
[ "$plain" = 0 ] || export QJ_WINE_FONTS=plain
if [ "${*: -1}" = --gtest_list_tests ]; then desktop=0 dpi= volumes=0; fi

if [ "$desktop$volumes$plain" != 000 ] || [ -n "$dpi" ] || [ ${#paths[@]} -gt 0 ]; then
  . "$support/small-volume.sh"
  work=$(mktemp -d)
  set_dpi=0
  finish() {
    [ "$set_dpi" = 0 ] || "$self" --prefix "$prefix" --dpi 96 || true
    [ "$desktop" = 0 ] || "$self" --prefix "$prefix" --stop || true
    unmount_volumes_under "$work"
    rm -rf "$work"
  }
  trap finish EXIT
  # A server restarts for a desktop of its own anyway: the run then starts without the scratch
  # folders of earlier runs. A prefix that is to be plain is made here when missing.
  [ "$desktop$plain" = 00 ] || "$self" --prefix "$prefix" --clean
  if [ "$plain" = 1 ] && ls "$prefix/drive_c/windows/Fonts" | grep -qi '^sserife'; then
    echo "wine-run.sh: $prefix has the copied MS Sans Serif: not a plain prefix" >&2
    exit 1
  fi
  for path in "${paths[@]}"; do
    export "${path%%=*}=$(WINEPREFIX=$prefix windows_path "${path#*=}")"
  done
  if [ "$volumes" = 1 ]; then
    # 8 KiB: "gravir" (12,585 bytes) cannot fit, so its one write comes up short. 32 KiB: room
    # for both files, which a test fills to see a convert fail and then frees. 64 KiB: the file
    # stream's cases fill it to the free space each asks for; the second has no inodes to spare.
    small_volume QJ_FULL_DISK_DIR "$work/full" 8k
    small_volume QJ_SMALL_DISK_DIR "$work/small" 32k
    small_volume QJ_SMALL_VOLUME_DIR "$work/volume" 64k
    small_volume QJ_FEW_INODES_VOLUME_DIR "$work/few-inodes" 64k,nr_inodes=8
    export QJ_FULL_DISK_DIR QJ_SMALL_DISK_DIR QJ_SMALL_VOLUME_DIR QJ_FEW_INODES_VOLUME_DIR
  fi
  # The resolution lives in the prefix's registry; the server restarts to take it. A test
  # script may set another itself, so the prefix is put back after one too.
  [ "${1:-}" = "${1%.exe}" ] && set_dpi=1
  if [ -n "$dpi" ]; then
    export QJ_EXPECTED_DPI=$dpi
    if [ "$dpi" != 96 ]; then set_dpi=1; "$self" --prefix "$prefix" --dpi "$dpi"; fi
  fi
  inner=("$self" --prefix "$prefix" "$@")
  [ "$desktop" = 0 ] || inner=("$support/with-desktop.sh" --dpi "${dpi:-96}" -- "${inner[@]}")
  status=0
  "${inner[@]}" || status=$?
  exit $status
fi

# The `wine` loader (Debian package wine) starts 64-bit programs and, when wine32:i386 is
# installed, 32-bit ones under WoW64; `wine64` alone would refuse the 32-bit ones.
wine=$(command -v wine || true)
[ -n "$wine" ] || { echo "wine-run.sh: Wine is not installed (Debian package wine)" >&2; exit 1; }
# Debian's Wine 10 package keeps wineserver only in its library folder, not on the PATH.
wineserver=$(command -v wineserver || true)
for candidate in "$(dirname "$wine")/wineserver" /usr/lib/x86_64-linux-gnu/wine/wineserver \
  /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver; do
  [ -n "$wineserver" ] || [ ! -x "$candidate" ] || wineserver=$candidate
done
[ -n "$wineserver" ] || { echo "wine-run.sh: no wineserver beside Wine" >&2; exit 1; }

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and their installers would ask on first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A Western code page (1252), whatever the caller's locale: the fonts then behave as on a
# Western-language Windows, where "MS Sans Serif" has no Cyrillic.
export LC_ALL=C.UTF-8
unset LANGUAGE

stop_server() {
  [ -d "$prefix" ] && "$wineserver" -k 2>/dev/null || true
  [ -d "$prefix" ] && "$wineserver" -w 2>/dev/null || true
}

case "${1:-}" in
  --reset)
    stop_server
    rm -rf "$prefix" "$prefix.lock"
    exit 0 ;;
  --stop)
    stop_server
    exit 0 ;;
esac

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [ ! -f "$prefix/.qj-ready" ]; then
  stop_server
  rm -rf "$prefix"
  "$wine" wineboot -i >/dev/null 2>&1
  "$wineserver" -w
  # Debian's Wine does not look in /usr/share/wine/fonts; without these every face falls back
  # to a system font that has Cyrillic, and a real Windows problem would stay hidden. A prefix
  # made with QJ_WINE_FONTS=plain keeps that fallback, as a Debian user's own prefix has it.
  if [ "${QJ_WINE_FONTS:-}" = plain ]; then
    :
  elif [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  else
    echo "wine-run.sh: /usr/share/wine/fonts is missing (Debian package fonts-wine)" >&2
  fi
  touch "$prefix/.qj-ready"
fi

if [ "${1:-}" = --clean ] || [ "${1:-}" = --setup ]; then
  # Programs leave scratch folders here, named by Wine's process ids, which repeat after every
  # server restart: a run starts without those of the runs before.
  stop_server
  find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -name Temp -type d \
    -exec find {} -mindepth 1 -delete \;
  [ ! -d "$prefix/drive_c/windows/temp" ] || find "$prefix/drive_c/windows/temp" -mindepth 1 -delete
  [ "$1" = --clean ] && exit 0
  set -- --dpi 96
fi

if [ "${1:-}" = --dpi ]; then
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  "$wine" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  stop_server
  exit 0
fi

# One server for the whole run, kept for a minute after its last program: later programs
# start in a fraction of a second. It and Wine's own service processes are started here with
# no terminal, since whatever holds the caller's output open would make CTest wait for them.
# When they run already, both calls return at once (about 0.2 s together).
start_server() {
  "$wineserver" -p60 </dev/null >/dev/null 2>&1 || true
  "$wine" wineboot </dev/null >/dev/null 2>&1 || true
}
start_server
flock -u 9
[ $# -gt 0 ] || exit 0
case "$1" in
  --*) exec "$wine" "$@" ;;  # an option of wine's own
  *.exe) ;;
  *) export QJ_WINE_RUN=$self; exec "$@" ;;  # a test script, which runs its programs through here
esac

# Wine's loader hands a program it cannot start itself to start.exe, and once in many runs that
# failed for the automation program with "ShellExecuteEx failed: Internal error" right after a
# server restart: Wine's doing, before the program ran a single instruction. That start, and only
# it, is made once more on a fresh server; a program that started is never run again.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
errors=$scratch/errors
mkfifo "$scratch/pipe"
for attempt in 1 2; do
  status=0
  tee "$errors" <"$scratch/pipe" >&2 &
  tee_pid=$!
  "$wine" "$@" 2>"$scratch/pipe" || status=$?
  wait "$tee_pid" || true  # every error line passed on
  [ "$status" -ne 0 ] && [ "$attempt" = 1 ] &&
    grep -q '^ShellExecuteEx failed: Internal error' "$errors" || break
  echo "wine-run.sh: Wine did not start $1; starting it once more on a fresh server" >&2
  flock 9
  stop_server
  start_server
  flock -u 9
done
exit "$status"
