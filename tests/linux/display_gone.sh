#!/usr/bin/env bash
# The X server goes away under the running program, as when a desktop session ends: the program
# must end with exit code 1 within two seconds, by no signal, and every name it wrote must hold
# the whole image or be as it was. Each case runs on an X server of its own, started here.
#   display_gone.sh PROGRAM WRITE_EXPECTED_SAMPLES
set -uo pipefail
program=$(realpath "$1")
write_expected=$2
work=$(mktemp -d)
xvfb_pid=
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for server in "${X_SERVERS[@]}"; do kill "$server" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/expected"
"$write_expected" "$work/expected" || exit 1
failures=0
. "$(dirname "$0")/../support/desktop-windows.sh"
caption=$(main_title_pattern)
box=$(box_title_pattern)
mapfile -t samples < <(sample_names)
[ ${#samples[@]} -gt 1 ] || { echo "FAIL: the expected layout names fewer than two files" >&2; exit 1; }
first=${samples[0]}

. "$(dirname "$0")/../support/x-server.sh"
# A server of the case's own, on another display when one comes up unusable.
start_server() {
  local attempt
  for attempt in 1 2 3; do
    if start_x_server "$work/xvfb.log" 1024x768x24 96; then
      xvfb_pid=$X_SERVER_PID
      return 0
    fi
  done
  return 1
}

# What each name holds afterwards: "image" (the whole sample), "absent", "folder" (as the
# case left it before the program started) or "other bytes".
holds() {
  local name=$1 path="$work/run/$1"
  if [ -d "$path" ]; then echo folder
  elif [ ! -e "$path" ]; then echo absent
  elif cmp -s "$path" "$work/expected/$name"; then echo image
  else echo "other bytes ($(stat -c %s "$path"))"; fi
}

# name | set-up before start | what the user does before the server goes | the first file the
# convert command writes | each file after it ("a/b": either). "click" goes without waiting for
# the convert, which may or may not have run.
cases=(
  "the window open|-|-|absent|absent"
  "the completion box open after a convert|-|convert|image|image"
  "the error box open ($first is a folder)|mkdir $first|convert|folder|absent"
  "the server gone as convert is clicked|-|click|image/absent|image/absent"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name setup action want_first want_after <<<"$entry"
  problem=
  rm -rf "$work/run" && mkdir "$work/run"
  [ "$setup" = - ] || (cd "$work/run" && $setup)
  if ! start_server; then
    echo "FAIL: $name: Xvfb did not start" >&2
    failures=$((failures + 1))
    continue
  fi
  (cd "$work/run" && exec "$program") 2>"$work/stderr" &
  pid=$!
  QJ_WATCHED_PID=$pid
  if ! main=$(wait_window "$caption"); then
    problem+=" no window;"
  elif [ "$action" != - ]; then
    # shellcheck disable=SC2046  # "X Y" of the convert button
    xdotool mousemove --window "$main" $(control_centre Button5) click 1
    if [ "$action" = convert ]; then
      wait_window "$box" >/dev/null || problem+=" no box after the convert;"
    fi
  fi
  kill "$xvfb_pid"
  started=$(date +%s%N)
  # Waited for until it ends, and the time it took judged after: a minute only catches a hang.
  while kill -0 "$pid" 2>/dev/null && (($(date +%s%N) - started < 60000000000)); do sleep 0.01; done
  elapsed_ms=$((($(date +%s%N) - started) / 1000000))
  if kill -0 "$pid" 2>/dev/null; then
    problem+=" still running ${elapsed_ms} ms after the server went;"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  pid=
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
  ((elapsed_ms <= 2000)) || problem+=" took ${elapsed_ms} ms;"
  if [ "$status" -gt 128 ]; then problem+=" ended by signal $((status - 128));"
  elif [ "$status" != 1 ]; then problem+=" exit code $status, not 1;"; fi
  held=
  not_samples=()
  want=$want_first
  for sample in "${samples[@]}"; do
    holding=$(holds "$sample")
    [[ /$want/ == */$holding/* ]] || problem+=" $sample: $holding, not $want;"
    held+="${held:+, }$sample $holding"
    not_samples+=(! -name "$sample")
    want=$want_after
  done
  others=$(cd "$work/run" && find . -mindepth 1 -maxdepth 1 "${not_samples[@]}")
  [ -z "$others" ] || problem+=" left behind: $others;"
  if [ -n "$problem" ]; then
    echo "FAIL: $name:$problem $(head -c 400 "$work/stderr")" >&2
    failures=$((failures + 1))
  else
    echo "ok: $name: exit $status after ${elapsed_ms} ms; $held"
  fi
done
[ "$failures" = 0 ]
