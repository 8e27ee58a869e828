#!/usr/bin/env bash
# Runs a command as a client of a Wayland compositor of its own (weston's headless backend) in a
# runtime folder of its own, as a Wayland desktop login has one; there is no X display. The
# command sees XDG_RUNTIME_DIR and WAYLAND_DISPLAY; its exit code is this script's.
#   wayland_session.sh -- command [args...]
set -euo pipefail
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 -- command..." >&2; exit 2; }
runtime=$(mktemp -d)
chmod 0700 "$runtime"
weston_pid=
cleanup() {
  [ -z "$weston_pid" ] || { kill "$weston_pid" 2>/dev/null; wait "$weston_pid" 2>/dev/null; } || true
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
socket=qj-wayland
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --width=1280 --height=1024 >"$runtime/weston.log" 2>&1 &
weston_pid=$!
# Its socket appears once it listens; a weston that ends instead says why. A minute only
# catches a hang.
end=$((SECONDS + 60))
until [ -S "$runtime/$socket" ]; do
  kill -0 "$weston_pid" 2>/dev/null && [ $SECONDS -lt $end ] ||
    { echo "wayland_session: weston did not start: $(cat "$runtime/weston.log")" >&2; exit 1; }
  sleep 0.02
done
set +e
env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland "$@"
status=$?
set -e
exit $status
