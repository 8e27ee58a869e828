#!/usr/bin/env bash
# Starts the real program under every way Qt can be told which platform to use, and checks that
# it either starts or ends with exit code 1 and one line on standard error saying why, never with
# Qt's abort. Each row runs with a runtime folder as a desktop login has one (XDG_RUNTIME_DIR,
# mode 0700, here with no compositor in it), unless the row unsets it.
#   platform_choice.sh PROGRAM   (with DISPLAY set to a live X server)
set -uo pipefail
program=$(realpath "$1")
good_display=$DISPLAY
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
runtime=$work/runtime
mkdir -m 0700 "$runtime"
. "$(dirname "$0")/../support/desktop-windows.sh"
caption=$(main_title_pattern)
# libwayland-client's own words when there is no runtime folder, before Qt's.
no_runtime_folder='^error: XDG_RUNTIME_DIR is invalid or not set in the environment\.$'

# name | environment (VAR=value ..., "-VAR" unsets) | expected: "starts" or a regular expression
# the one-line reason must match. Qt's Wayland plugin is among the test packages: Qt finds it, and
# it cannot start where no compositor answers.
cases=(
  "no display at all|-DISPLAY|^qj-converter: Cannot open a display: DISPLAY is not set$"
  "an X display nobody serves|DISPLAY=:4987|cannot open the X display :4987$"
  "Wayland session variable, no X|-DISPLAY WAYLAND_DISPLAY=wayland-0|Qt could not start its platform plugin \"wayland\"; DISPLAY is not set$"
  "Wayland session type, no X|-DISPLAY XDG_SESSION_TYPE=wayland|Qt could not start its platform plugin \"wayland\"; DISPLAY is not set$"
  "Wayland asked for by name|QT_QPA_PLATFORM=wayland|Qt could not start its platform plugin \"wayland\"$"
  "Wayland asked for by name, no runtime folder|-XDG_RUNTIME_DIR QT_QPA_PLATFORM=wayland|Qt could not start its platform plugin \"wayland\"$"
  "a misspelt platform|QT_QPA_PLATFORM=xbc|^qj-converter: Cannot open a display: Qt has no platform plugin \"xbc\"$"
  "X11 asked for, no X|-DISPLAY QT_QPA_PLATFORM=xcb|DISPLAY is not set$"
  "a list where nothing can start|-DISPLAY QT_QPA_PLATFORM=wayland;xcb|Qt could not start its platform plugin \"wayland\"; DISPLAY is not set$"
  "a framebuffer that is not there|QT_QPA_PLATFORM=linuxfb:fb=/dev/no-such-fb|framebuffer /dev/no-such-fb$"
  "a platform that needs a GPU console|QT_QPA_PLATFORM=eglfs|\"eglfs\" cannot show this window$"
  "a Vulkan-only platform|QT_QPA_PLATFORM=vkkhrdisplay|\"vkkhrdisplay\" cannot show this window$"
  "an empty list|QT_QPA_PLATFORM=;|names no platform$"
  "Qt's plugin messages silenced|-DISPLAY QT_QPA_PLATFORM=xcb QT_LOGGING_RULES=qt.qpa.plugin=false|^qj-converter: Cannot open a display: Qt could not start a platform of QT_QPA_PLATFORM \"xcb\"$"
  "X11|-WAYLAND_DISPLAY -QT_QPA_PLATFORM|starts"
  "X11 by name, any case|QT_QPA_PLATFORM=XCB|starts"
  "Wayland session variable beside X|WAYLAND_DISPLAY=wayland-0|starts"
  "Wayland session type beside X|XDG_SESSION_TYPE=wayland|starts"
  "a list that falls back to X11|QT_QPA_PLATFORM=wayland;xcb|starts"
  "offscreen, no X|-DISPLAY QT_QPA_PLATFORM=offscreen|starts"
  "minimal, no X|-DISPLAY QT_QPA_PLATFORM=minimal|starts"
  "a list that falls back to offscreen|-DISPLAY QT_QPA_PLATFORM=bogus;offscreen|starts"
)

# Whether the program's main thread waits in poll() or epoll, as an idle event loop does: the
# observable start of a platform that shows nothing anywhere (offscreen, minimal).
waits_in_its_loop() {
  local number
  read -r number _ <"/proc/$1/syscall" 2>/dev/null || return 1
  case $number in 7 | 232 | 271 | 281) return 0 ;; *) return 1 ;; esac
}

# Waits until the started program shows that it runs (its window on the X server, or its idle
# loop where there is no X) or ends. Sets started=yes or no; a start that neither shows nor ends
# within a minute hangs.
watch_start() {
  local x=$1 end=$((SECONDS + 60))
  started=no
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do
    if [ -z "$x" ]; then
      # Twice in a row, so that a wait inside start-up is not taken for the loop.
      if waits_in_its_loop "$pid"; then
        sleep 0.1
        waits_in_its_loop "$pid" && { started=yes; return; }
      fi
    elif [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name "$caption" 2>/dev/null)" ]; then
      started=yes
      return
    fi
    sleep 0.02
  done
}

# Waits until a start that must fail ends; a minute only catches a hang. Sets status.
wait_end() {
  local end=$((SECONDS + 60))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.02; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    status="still running after 60 s"
  else
    wait "$pid"
    status=$?
  fi
  pid=
}

for entry in "${cases[@]}"; do
  IFS='|' read -r name settings expected <<<"$entry"
  unset_=(-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE -u DISPLAY -u XDG_RUNTIME_DIR -u QT_LOGGING_RULES)
  display=DISPLAY=$good_display
  runtime_folder=XDG_RUNTIME_DIR=$runtime
  set_=()
  allowed='^$.'  # matches no line
  for setting in $settings; do
    case $setting in
      -DISPLAY) display= ;;
      -XDG_RUNTIME_DIR) runtime_folder= allowed=$no_runtime_folder ;;
      -*) ;;
      *) set_+=("$setting") ;;
    esac
  done
  # The row's own settings come last, to win over the defaults.
  [ -z "$runtime_folder" ] || set_=("$runtime_folder" "${set_[@]}")
  [ -z "$display" ] || set_=("$display" "${set_[@]}")
  (cd "$work" && exec env "${unset_[@]}" "${set_[@]}" "$program") >/dev/null 2>"$work/stderr" &
  pid=$!
  if [ "$expected" = starts ]; then
    watch_start "$display"
    if [ "$started" = yes ]; then
      kill "$pid"
      wait "$pid" 2>/dev/null
      pid=
      status=running
    else
      wait_end
    fi
    if [ "$status" = running ] && ! grep -q '^qj-converter:' "$work/stderr"; then
      echo "ok: $name: starts"
    else
      echo "FAIL: $name: did not start (exit $status): $(cat "$work/stderr")"
      failures=$((failures + 1))
    fi
    continue
  fi
  wait_end
  # The program's one line; a line of the library's own is allowed where the row says so.
  reason=$(grep -vE "$allowed" "$work/stderr" | head -n1)
  lines=$(grep -cvE "$allowed" "$work/stderr")
  if [ "$status" = 1 ] && [ "$lines" = 1 ] && grep -qE "$expected" <<<"$reason"; then
    echo "ok: $name: exit 1, \"$reason\""
  else
    echo "FAIL: $name: exit $status, want 1 and one line matching /$expected/; got: $(cat "$work/stderr")"
    failures=$((failures + 1))
  fi
done
[ "$failures" = 0 ]
