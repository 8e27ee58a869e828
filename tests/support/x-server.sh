# A private X server (Xvfb) that is really the caller's own; sourced by the scripts that start one.
#   start_x_server LOG SIZE DPI   starts Xvfb on a display it picks itself, waits until that server
#                                 and no other answers on it, exports DISPLAY and sets X_SERVER_PID;
#                                 returns 1 when it does not. Every server started is appended to
#                                 X_SERVERS, for the caller to stop: one that came up unusable is
#                                 left running, so that the next start takes another number.

X_SERVERS=()
X_SERVER_PID=

# Whether server PID listens on the abstract socket of display N, where X clients look first.
# Abstract sockets belong to the network namespace, not to the file system: an Xvfb in another
# root on this machine (a chroot), or one still going away, can hold that name for the same
# display number while the lock file and socket file look free, and clients then reach it.
x_server_owns_display() {
  local pid=$1 number=$2 inodes
  inodes=$(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
  [ -n "$inodes" ] || return 1
  awk -v name="@/tmp/.X11-unix/X$number" '$4 == "00010000" && $8 == name { print $7 }' \
    /proc/net/unix | grep -qxF "$inodes"
}

start_x_server() {
  local log=$1 size=$2 dpi=$3 pid number displayfile
  displayfile=$(mktemp)
  # -noreset: by default the server resets when its last client leaves, and a client that comes
  # during the reset is turned away (seen under load: the check below, then the program).
  Xvfb -displayfd 3 -screen 0 "$size" -dpi "$dpi" -nolisten tcp -noreset 3>"$displayfile" \
    2>"$log" &
  pid=$!
  X_SERVERS+=("$pid")
  local end=$((SECONDS + 60))  # a server that cannot start ends by itself
  while [ $SECONDS -lt $end ]; do
    [ -s "$displayfile" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; rm -f "$displayfile"; return 1; }
    sleep 0.02
  done
  number=$(head -n1 "$displayfile")
  rm -f "$displayfile"
  [ -n "$number" ] || { echo "Xvfb did not report a display" >&2; return 1; }
  export DISPLAY=":$number"
  # Reported is not yet usable: wait until this server, and no other, answers on the display.
  # One that another server's socket shadows never does; the caller then takes another number.
  end=$((SECONDS + 20))
  while [ $SECONDS -lt $end ]; do
    x_server_owns_display "$pid" "$number" && xprop -root >/dev/null 2>&1 && break
    sleep 0.02
  done
  x_server_owns_display "$pid" "$number" && xprop -root >/dev/null 2>&1 ||
    { echo "$DISPLAY does not answer from its own server" >&2; return 1; }
  X_SERVER_PID=$pid
}
