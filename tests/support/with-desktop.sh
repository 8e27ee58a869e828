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
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd lets the server pick a free display and tell us which one.
Xvfb -displayfd 3 -screen 0 "$size" -dpi "$dpi" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.02
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

HOME=${HOME:-$work} openbox --sm-disable --config-file "$(dirname "$0")/openbox-rc.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 250); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.02
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }

set +e
"$@"
status=$?
set -e
exit $status
