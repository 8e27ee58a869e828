#!/usr/bin/env bash
# The real program on an X server with a window manager, worked as a user works it: real mouse
# and keyboard input through the server, checks by what X clients can see.
#   end_to_end.sh PROGRAM WRITE_EXPECTED_SAMPLES SCREENSHOT_FOLDER   (with DISPLAY set)
set -euo pipefail
program=$1
write_expected=$2
shots=$3
mkdir -p "$shots"

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/expected" "$work/run"
"$write_expected" "$work/expected"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }

. "$(dirname "$0")/../support/desktop-windows.sh"
caption=$(main_title_pattern)
title=$(expected_property caption)
box=$(box_title_pattern)
app_title=$(expected_property title)
client=$(main_client_size)
mapfile -t samples < <(sample_names)
[ ${#samples[@]} -gt 0 ] || fail "the expected layout names no files"
# Whether each file the convert command writes holds what it must.
files_as_expected() {
  local name
  for name in "${samples[@]}"; do
    cmp "$work/expected/$name" "$work/run/$name" || return 1
  done
}
remove_files() { (cd "$work/run" && rm -f -- "${samples[@]}"); }
wait_for_exit() {  # sets status; not in a subshell, which could not wait for the program
  local end=$((SECONDS + 60))  # only catches a hang
  status=0
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.02; done
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid" || status=$?
  pid=
}
start_program() {
  (cd "$work/run" && exec "$program") 2>"$work/stderr" &
  pid=$!
  QJ_WATCHED_PID=$pid
  main=$(wait_window "$caption") || fail "no window captioned by the program's caption"
}
geometry() {  # window -> "x y width height" of its client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                           /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
property() { xprop -id "$1" "$2" | sed 's/^[^=]*= //'; }
screen_size() { xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}'; }
frame() {  # window -> "left top right bottom" of it with its frame, on the screen
  local x y w h left right top bottom
  read -r x y w h < <(geometry "$1")
  IFS=', ' read -r left right top bottom < <(property "$1" _NET_FRAME_EXTENTS)
  echo $((x - left)) $((y - top)) $((x + w + right)) $((y + h + bottom))
}
# Saves what a user sees of the given windows, frames included, from a shot of the whole screen.
screenshot() {
  local file=$1 l=100000 t=100000 r=0 b=0 wl wt wr wb
  shift
  for id in "$@"; do
    read -r wl wt wr wb < <(frame "$id")
    ((wl < l)) && l=$wl
    ((wt < t)) && t=$wt
    ((wr > r)) && r=$wr
    ((wb > b)) && b=$wb
  done
  import -window root -crop "$((r - l))x$((b - t))+$l+$t" +repage "$file"
}
# Clicks at a point of a window's client area, as the pointer would.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
read -ra convert_button < <(control_centre Button5)
read -ra exit_button < <(control_centre Button2)

read -r screen_w screen_h < <(screen_size)

# --- The window as it opens -------------------------------------------------------------------
start_program
read -r x y w h < <(geometry "$main")
[ "$w $h" = "$client" ] || fail "client area is ${w}x$h, not ${client/ /x}"
[ $((2 * x + w - screen_w)) -le 2 ] && [ $((screen_w - 2 * x - w)) -le 2 ] || fail "not centred across: x=$x"
[ $((2 * y + h - screen_h)) -le 30 ] && [ $((screen_h - 2 * y - h)) -le 30 ] || fail "not centred down: y=$y"
pass "window found by its caption, client area ${client/ /x}, centred"

[ "$(property "$main" WM_ICON_NAME)" = "\"$app_title\"" ] || fail "WM_ICON_NAME is $(property "$main" WM_ICON_NAME)"
[ "$(property "$main" _NET_WM_ICON_NAME)" = "\"$app_title\"" ] || fail "_NET_WM_ICON_NAME is not $app_title"
[ "$(property "$main" _NET_WM_NAME)" = "\"$title\"" ] || fail "title changed"
xprop -id "$main" _NET_WM_ICON >"$work/icon"
grep -q 'Icon (' "$work/icon" || fail "no icon: $(head -c 200 "$work/icon")"
pass "icon name $app_title, title the caption, icon set"

actions=$(property "$main" _NET_WM_ALLOWED_ACTIONS)
grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" || fail "cannot be minimized: $actions"
grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$actions" && fail "can be maximized or resized: $actions"
xdotool windowsize "$main" 500 400
sleep 0.2  # a refused resize shows as nothing happening
read -r _ _ w h < <(geometry "$main")
[ "$w $h" = "$client" ] || fail "a resize request made it ${w}x$h"
pass "minimizable, neither maximizable nor resizable"
xdotool windowactivate --sync "$main"  # drawn as the window in use
screenshot "$shots/window.png" "$main"

# --- Convert by mouse, dismiss with Return ---------------------------------------------------
click "$main" "${convert_button[@]}"
dialog=$(wait_window "$box") || fail "no completion box after clicking конвертировать"
read -r dx dy dw dh < <(geometry "$dialog")
[ $((2 * dx + dw - screen_w)) -le 2 ] && [ $((screen_w - 2 * dx - dw)) -le 2 ] &&
  [ $((2 * dy + dh - screen_h)) -le 2 ] && [ $((screen_h - 2 * dy - dh)) -le 2 ] ||
  fail "completion box not centred: $dx $dy ${dw}x$dh"
screenshot "$shots/completion-dialog.png" "$main" "$dialog"
files_as_expected || fail "a file differs from its image"
pass "completion box captioned $app_title, centred; ${samples[*]} hold the right bytes"

xdotool key Return
wait_no_window "$box" || fail "Return did not dismiss the completion box"
[ "$(xdotool getactivewindow)" = "$main" ] || fail "the main window did not get the focus back"
pass "Return dismissed it and the main window is active again"

# --- Modality: the main window takes no click while a box is open ----------------------------
click "$main" "${convert_button[@]}"
dialog=$(wait_window "$box") || fail "no completion box on the second convert"
xdotool windowmove "$dialog" 0 0  # out of the way of the exit button
sleep 0.2
click "$main" "${exit_button[@]}"
sleep 0.3  # an exit that should not happen: nothing to wait for
kill -0 "$pid" 2>/dev/null || fail "the exit button worked past the modal box"
[ "$(xdotool search --onlyvisible --name "$box" | wc -l)" = 1 ] || fail "not exactly one box"
xdotool windowactivate --sync "$dialog"
xdotool key Escape
wait_no_window "$box" || fail "Escape did not dismiss the completion box"
pass "modal: a click on ВЫХОД past the box did nothing; Escape dismissed it"

# --- ВЫХОД ends the program with 0 ----------------------------------------------------------
click "$main" "${exit_button[@]}"
wait_for_exit || fail "ВЫХОД did not end the program"
[ "$status" = 0 ] || fail "exit code $status after ВЫХОД"
pass "ВЫХОД: exit code 0"

# --- The keyboard, then the title bar's close button -----------------------------------------
remove_files
start_program
xdotool windowactivate --sync "$main"
# The focus starts on ВЫХОД (tab order 2); Tab goes to "..." (3), then to конвертировать (8).
xdotool key Tab Tab Return
wait_window "$box" >/dev/null || fail "Tab Tab Return did not run the convert command"
files_as_expected || fail "a file differs after the keyboard convert"
xdotool key Escape
wait_no_window "$box" || fail "Escape did not dismiss the box"
# The keypad's Enter (KP_Enter, not Return) presses the focused конвертировать as well.
remove_files
xdotool key KP_Enter
wait_window "$box" >/dev/null || fail "keypad Enter did not press конвертировать"
files_as_expected || fail "a file differs after keypad Enter"
xdotool key Escape
wait_no_window "$box" || fail "Escape did not dismiss the box after keypad Enter"
# The focus is back on конвертировать; Shift+Tab goes to "...", whose fill-in command shows
# nothing. Space on конвертировать would show a box, on ВЫХОД end the program.
xdotool key shift+Tab space
sleep 0.3  # nothing should happen: nothing to wait for
kill -0 "$pid" 2>/dev/null || fail "Shift+Tab Space ended the program"
xdotool search --onlyvisible --name "$box" >/dev/null && fail "Shift+Tab Space ran the convert command"
pass "Tab, Shift+Tab, Return, keypad Enter, Space and Escape"

read -r x y w h < <(geometry "$main")
IFS=', ' read -r _ right top _ < <(property "$main" _NET_FRAME_EXTENTS)
# The close button is the last one on the title bar.
xdotool mousemove $((x + w + right - 8)) $((y - top / 2)) click 1
wait_for_exit || fail "the title bar's close button did not end the program"
[ "$status" = 0 ] || fail "exit code $status after closing by the title bar"
pass "closed by the title bar: exit code 0"

# --- Label texts clear of their neighbours at 96, 120, 144 and 192 dpi ------------------------
support=$(cd "$(dirname "$0")/../support" && pwd)
for scale in 1 1.25 1.5 2; do
  (cd "$work/run" && QT_SCALE_FACTOR=$scale exec "$program") 2>"$work/stderr" &
  pid=$!
  QJ_WATCHED_PID=$pid
  main=$(wait_window "$caption") || fail "no window at scale $scale"
  sleep 0.2  # drawn
  import -window "$main" "$shots/client-$scale.png"
  "$support/label_clearance.py" "$shots/client-$scale.png" "$scale" ||
    fail "a label's text comes within 2 px of another control at scale $scale"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
done
pass "label texts at least 2 px clear of every other control at scales 1, 1.25, 1.5 and 2"
echo "screenshots in $shots"
