#!/usr/bin/env bash
# Works the program as a user would, with a real pointer and keyboard (xdotool) on a private
# desktop: convert, dismiss the box with Return, convert again with the keypad's Enter, check the
# files, provoke the error box, then exit with the "ВЫХОД" button and expect exit code 0; then
# measures the label texts in screenshots at 96, 120, 144 and 192 dpi. Screenshots of the window
# and of both boxes are left in SCREENSHOTS.
# Run on a private desktop by wine-run.sh, which puts the prefix back as it was afterwards:
#   wine-run.sh --prefix DIR --desktop user-session.sh AUTOMATION_EXE CONVERTER_EXE SCREENSHOTS
set -euo pipefail
wine_run=$QJ_WINE_RUN prefix=$WINEPREFIX automation=$1 converter=$2 screenshots=$3
mkdir -p "$screenshots"
work=$(mktemp -d)
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "user-session: $*" >&2; exit 1; }
run() { "$wine_run" --prefix "$prefix" "$@"; }

# Wine's application window, which has no size, is not one of the program's windows.
QJ_MIN_WINDOW_WIDTH=21
. "$(dirname "$0")/../support/desktop-windows.sh"
title=$(main_title_pattern)
box_title=$(box_title_pattern)
mapfile -t samples < <(sample_names)
[ ${#samples[@]} -gt 0 ] || fail "the expected layout names no files"
read -r client_width client_height < <(main_client_size)
wait_gone() {
  local end=$((SECONDS + 20))
  while [ $SECONDS -lt $end ]; do
    xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
    [ -z "$(windows_named "$2" | grep -x "$1")" ] && return 0
    sleep 0.05
  done
  return 1
}
click_control() {
  local point
  point=$(run "$automation" locate "$1" | tr -d '\r') || fail "cannot find control $1"
  xdotool mousemove $point click 1
}
# Cut from the whole screen with the window manager's frame: grabbing the window by itself
# gives a black picture for some of Wine's windows. Taken once the window is active and two
# pictures in a row agree, so that it has been painted.
shoot() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  local file=$screenshots/$2 x y width height extents left right top bottom
  read -r x y width height < <(xwininfo -id "$1" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | tr -d ' ' || true)
  IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
  local crop=$((width + left + right))x$((height + top + bottom))+$((x - left))+$((y - top))
  import -window root -crop "$crop" +repage "$file.previous.png"
  local end=$((SECONDS + 60))  # only catches a window that is never painted
  while [ $SECONDS -lt $end ]; do
    sleep 0.05
    import -window root -crop "$crop" +repage "$file"
    if cmp -s "$file" "$file.previous.png" &&
      [ "$(identify -format '%k' "$file" 2>/dev/null || echo 0)" -gt 8 ]; then
      rm -f "$file.previous.png"
      return 0
    fi
    mv "$file" "$file.previous.png"
  done
  fail "the window for $2 was never painted"
}

cd "$work"
run "$converter" &
app=$!
main=$(wait_window "$title") || fail "the window did not appear"
shoot "$main" window.png

# Convert: the completion box, and a second click on the main window starts nothing.
click_control Button5
box=$(wait_window "$box_title") || fail "no completion box after clicking convert"
click_control Button5
for _ in $(seq 10); do
  [ "$(windows_named "$box_title" | wc -l)" -eq 1 ] || fail "a second box opened behind the first"
  sleep 0.05
done
shoot "$box" completion-box.png
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
wait_gone "$box" "$box_title" || fail "Return did not dismiss the completion box"
run "$automation" verify-files "$(echo "Z:$work" | tr / '\\')" || fail "the files are wrong"

# The keypad's Enter (KP_Enter) on the focused конвертировать, which has the focus back.
rm -f -- "${samples[@]}"
xdotool key KP_Enter
box=$(wait_window "$box_title") || fail "keypad Enter did not press конвертировать"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
wait_gone "$box" "$box_title" || fail "Return did not dismiss the box after keypad Enter"
run "$automation" verify-files "$(echo "Z:$work" | tr / '\\')" || fail "the files are wrong after keypad Enter"

# An error: a folder where the first file should go.
rm -f -- "${samples[0]}"
mkdir -- "${samples[0]}"
click_control Button5
box=$(wait_window "$box_title") || fail "no error box"
shoot "$box" error-box.png
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
wait_gone "$box" "$box_title" || fail "Return did not dismiss the error box"

click_control Button2
set +e
wait "$app"
status=$?
set -e
app=
[ $status -eq 0 ] || fail "the program ended with exit code $status, not 0"

# Label texts against their neighbours in the picture of the client area, at each resolution.
here=$(cd "$(dirname "$0")" && pwd)
for dpi in 96 120 144 192; do
  "$wine_run" --prefix "$prefix" --dpi "$dpi"
  run "$converter" &
  app=$!
  main=$(wait_window "$title") || fail "no window at $dpi dpi"
  shoot "$main" "window-$dpi-dpi.png"
  read -r x y width height < <(xwininfo -id "$main" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  # Design pixels scaled as Windows rounds them, half away from zero.
  [ "$width $height" = "$(((client_width * dpi + 48) / 96)) $(((client_height * dpi + 48) / 96))" ] ||
    fail "the client area is ${width}x$height at $dpi dpi"
  import -window root -crop "${width}x$height+$x+$y" +repage "$screenshots/client-$dpi-dpi.png"
  "$here/../support/label_clearance.py" "$screenshots/client-$dpi-dpi.png" \
    "$(awk "BEGIN { print $dpi / 96 }")" ||
    fail "a label's text comes within 2 px of another control at $dpi dpi"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
done
"$wine_run" --prefix "$prefix" --dpi 96
echo "user-session: passed; screenshots in $screenshots"
