# Finding windows on the test desktop by their title, for the scripts that drive the program
# with xdotool; sourced by them. Every wait polls briefly rather than using `xdotool search
# --sync`, which looks only every half second, and gives up after 20 seconds.
#   QJ_MIN_WINDOW_WIDTH  skip narrower windows (Wine's application window, which carries the
#                        task bar button, has no size); default 0
#   QJ_WATCHED_PID       stop waiting for a window once this process has ended
# The windows' titles, the controls' places and the files the program writes come from the
# expected layout, through expected-layout.sh.
. "$(dirname "${BASH_SOURCE[0]}")/expected-layout.sh"

# The visible windows whose title matches the regular expression $1, one id a line.
windows_named() {
  local id width
  for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    if [ "${QJ_MIN_WINDOW_WIDTH:-0}" -gt 0 ]; then
      width=$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ { split($2, s, "x"); print s[1] }')
      [ "${width:-0}" -ge "$QJ_MIN_WINDOW_WIDTH" ] || continue
    fi
    echo "$id"
  done
  return 0
}

# Waits for a window whose title matches $1 and prints its id.
wait_window() {
  local id end=$((SECONDS + 20))
  while [ $SECONDS -lt $end ]; do
    id=$(windows_named "$1" | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    if [ -n "${QJ_WATCHED_PID:-}" ] && ! kill -0 "$QJ_WATCHED_PID" 2>/dev/null; then return 1; fi
    sleep 0.02
  done
  return 1
}

# Waits until no window's title matches $1.
wait_no_window() {
  local end=$((SECONDS + 20))
  while [ $SECONDS -lt $end ]; do
    [ -z "$(windows_named "$1")" ] && return 0
    sleep 0.02
  done
  return 1
}
