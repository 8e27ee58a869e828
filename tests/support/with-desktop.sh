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
wm_pid=
. "$(dirname "$0")/x-server.sh"
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  for pid in "${X_SERVERS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_desktop() {
  local attempt=$1
  start_x_server "$work/xvfb-$attempt.log" "$size" "$dpi" || return 1

  HOME=${HOME:-$work} openbox --sm-disable --config-file "$(dirname "$0")/openbox-rc.xml" \
    >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  local end=$((SECONDS + 60))  # an openbox that cannot run on the display ends by itself
  while [ $SECONDS -lt $end ]; do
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
