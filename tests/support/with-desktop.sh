#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) with a window manager (openbox) and stops both
# afterwards. The command sees DISPLAY; its exit code is this script's.
#   with-desktop.sh [--size WxHxD] [--dpi N] -- command [args...]
set -euo pipefail
size=1280x1024x24
dpi=96
while [ $# -gt 0 ]; do
  case "$1" in
    --size) size=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--size WxHxD] [--dpi N] -- command..." >&2; exit 2; }

work=$(mktemp -d)
servers=()
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Whether server PID listens on the abstract socket of display N, where X clients look first.
# Abstract sockets belong to the network namespace, not to the file system: an Xvfb in another
# root on this machine (a chroot) can hold that name for the same display number while this
# one's lock file and socket file look free, and clients then reach the other server.
owns_display() {
  local pid=$1 number=$2 inodes
  inodes=$(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  [ -n "$inodes" ] || return 1
  awk -v name="@/tmp/.X11-unix/X$number" '$4 == "00010000" && $8 == name { print $7 }' \
    /proc/net/unix | grep -qxF "$inodes"
}

# A server that came up but cannot be used stays running until the end, so that the next one
# (-displayfd lets the server pick a free display and tell us which) takes another number.
start_desktop() {
  local attempt=$1 xvfb_pid number
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "$size" -dpi "$dpi" -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb-$attempt.log" &
  xvfb_pid=$!
  servers+=("$xvfb_pid")
  for _ in $(seq 250); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb-$attempt.log" >&2; return 1; }
    sleep 0.02
  done
  [ -s "$work/display" ] || { echo "with-desktop: Xvfb did not report a display" >&2; return 1; }
  number=$(head -n1 "$work/display")
  export DISPLAY=":$number"
  # Reported is not yet usable: wait until this server, and no other, answers on the display.
  for _ in $(seq 250); do
    owns_display "$xvfb_pid" "$number" && xprop -root >/dev/null 2>&1 && break
    sleep 0.02
  done
  owns_display "$xvfb_pid" "$number" && xprop -root >/dev/null 2>&1 ||
    { echo "with-desktop: $DISPLAY does not answer from its own server" >&2; return 1; }

  HOME=${HOME:-$work} openbox --sm-disable --config-file "$(dirname "$0")/openbox-rc.xml" \
    >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 250); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.02
  done
  echo "with-desktop: openbox did not start on $DISPLAY: $(cat "$work/openbox.log")" >&2
  kill "$wm_pid" 2>/dev/null || true
  wm_pid=
  return 1
}

started=
for attempt in 1 2 3 4 5; do
  if start_desktop "$attempt"; then started=1; break; fi
  echo "with-desktop: starting again on another display" >&2
done
[ -n "$started" ] || { echo "with-desktop: no desktop after 5 attempts" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
