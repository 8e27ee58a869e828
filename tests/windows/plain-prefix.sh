#!/usr/bin/env bash
# The window's layout and label texts in a Wine prefix with Wine's own fonts only, as a user's
# own prefix has them (no "MS Sans Serif" copied in): at 96, 120, 144 and 192 dpi, the window
# checks and the face checks of the automation program (the face check also finds a text cut
# short), then each label's ink against its neighbours in a screenshot of the client area.
# Screenshots are left in SCREENSHOTS.
#   wine-run.sh --prefix DIR --plain plain-prefix.sh AUTOMATION_EXE CONVERTER_EXE SCREENSHOTS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "plain-prefix: $*" >&2; exit 1; }
wine_run=$QJ_WINE_RUN prefix=$WINEPREFIX

if [ "${1:-}" != --inside ]; then
  automation=$1 converter=$2
  for dpi in 96 120 144 192; do
    "$wine_run" --prefix "$prefix" --plain --desktop --dpi "$dpi" --volumes \
      --windows-path QJ_CONVERTER_EXE="$converter" "$automation" \
      --gtest_filter='WindowTest.*:FontTest.*' || fail "the window checks failed at $dpi dpi"
  done
  exec "$wine_run" --prefix "$prefix" --plain --desktop "$0" --inside "$@"
fi
shift
converter=$2 screenshots=$3
mkdir -p "$screenshots"
app=
cleanup() { [ -n "$app" ] && kill "$app" 2>/dev/null || true; }
trap cleanup EXIT

QJ_MIN_WINDOW_WIDTH=21
. "$here/../support/desktop-windows.sh"
title=$(main_title_pattern)
for dpi in 96 120 144 192; do
  "$wine_run" --prefix "$prefix" --dpi "$dpi"
  "$wine_run" --prefix "$prefix" "$converter" &
  app=$!
  main=$(wait_window "$title") || fail "no window at $dpi dpi"
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  read -r x y width height < <(xwininfo -id "$main" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  shot=$screenshots/plain-client-$dpi-dpi.png
  # Taken until two pictures in a row agree: the window has been painted.
  import -window root -crop "${width}x$height+$x+$y" +repage "$shot.previous.png"
  painted=
  end=$((SECONDS + 60))  # only catches a window that is never painted
  while [ $SECONDS -lt $end ]; do
    sleep 0.05
    import -window root -crop "${width}x$height+$x+$y" +repage "$shot"
    cmp -s "$shot" "$shot.previous.png" && [ "$(identify -format '%k' "$shot")" -gt 8 ] &&
      { painted=1; break; }
    mv "$shot" "$shot.previous.png"
  done
  rm -f "$shot.previous.png"
  [ -n "$painted" ] || fail "the window was never painted at $dpi dpi"
  "$here/../support/label_clearance.py" "$shot" "$(awk "BEGIN { print $dpi / 96 }")" ||
    fail "a label's text comes within 2 px of another control at $dpi dpi"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
done
echo "plain-prefix: passed; screenshots in $screenshots"
