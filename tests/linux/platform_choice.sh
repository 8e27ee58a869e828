#!/usr/bin/env bash
# Starts the real program under every way Qt can be told which platform to use, and checks that
# it either starts or ends with exit code 1 and one line on standard error saying why, never with
# Qt's abort.
#   platform_choice.sh PROGRAM   (with DISPLAY set to a live X server)
set -uo pipefail
program=$(realpath "$1")
good_display=$DISPLAY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# name | environment (VAR=value ..., "-VAR" unsets) | expected: "starts" or a regular expression
# the one-line reason must match
cases=(
  "no display at all|-DISPLAY|^qj-converter: Cannot open a display: DISPLAY is not set$"
  "an X display nobody serves|DISPLAY=:4987|cannot open the X display :4987$"
  "Wayland session variable, no X|-DISPLAY WAYLAND_DISPLAY=wayland-0|(platform plugin \"wayland\"|no Wayland compositor[^;]*); DISPLAY is not set$"
  "Wayland session type, no X|-DISPLAY XDG_SESSION_TYPE=wayland|(platform plugin \"wayland\"|no Wayland compositor[^;]*); DISPLAY is not set$"
  "Wayland asked for by name|QT_QPA_PLATFORM=wayland|(platform plugin \"wayland\"|no Wayland compositor.*)$"
  "a misspelt platform|QT_QPA_PLATFORM=xbc|platform plugin \"xbc\"$"
  "X11 asked for, no X|-DISPLAY QT_QPA_PLATFORM=xcb|DISPLAY is not set$"
  "a list where nothing can start|-DISPLAY QT_QPA_PLATFORM=wayland;xcb|\"wayland\"; DISPLAY is not set$"
  "a framebuffer that is not there|QT_QPA_PLATFORM=linuxfb:fb=/dev/no-such-fb|framebuffer /dev/no-such-fb$"
  "a platform that needs a GPU console|QT_QPA_PLATFORM=eglfs|\"eglfs\" cannot show this window$"
  "a Vulkan-only platform|QT_QPA_PLATFORM=vkkhrdisplay|\"vkkhrdisplay\" cannot show this window$"
  "an empty list|QT_QPA_PLATFORM=;|names no platform$"
  "X11|-WAYLAND_DISPLAY -QT_QPA_PLATFORM|starts"
  "X11 by name, any case|QT_QPA_PLATFORM=XCB|starts"
  "Wayland session variable beside X|WAYLAND_DISPLAY=wayland-0|starts"
  "Wayland session type beside X|XDG_SESSION_TYPE=wayland|starts"
  "a list that falls back to X11|QT_QPA_PLATFORM=wayland;xcb|starts"
  "offscreen, no X|-DISPLAY QT_QPA_PLATFORM=offscreen|starts"
  "minimal, no X|-DISPLAY QT_QPA_PLATFORM=minimal|starts"
  "a list that falls back to offscreen|-DISPLAY QT_QPA_PLATFORM=bogus;offscreen|starts"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name settings expected <<<"$entry"
  unset_=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u DISPLAY)
  set_=("DISPLAY=$good_display")
  for setting in $settings; do
    if [[ $setting == -DISPLAY ]]; then set_=()
    elif [[ $setting == -* ]]; then :
    else set_+=("$setting"); fi
  done
  (cd "$work" && exec env "${unset_[@]}" "${set_[@]}" "$program") >/dev/null 2>"$work/stderr" &
  pid=$!
  # A program that starts runs until it is told to stop; one that fails ends at once.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    status=running
  else
    wait "$pid"
    status=$?
  fi
  reason=$(head -n1 "$work/stderr")
  lines=$(wc -l <"$work/stderr")
  if [ "$expected" = starts ]; then
    if [ "$status" = running ] && ! grep -q '^qj-converter:' "$work/stderr"; then
      echo "ok: $name: starts"
    else
      echo "FAIL: $name: did not start (exit $status): $(cat "$work/stderr")"
      failures=$((failures + 1))
    fi
  elif [ "$status" = 1 ] && [ "$lines" = 1 ] && grep -qE "$expected" <<<"$reason"; then
    echo "ok: $name: exit 1, \"$reason\""
  else
    echo "FAIL: $name: exit $status, want 1 and one line matching /$expected/; got: $(cat "$work/stderr")"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
