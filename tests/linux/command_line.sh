#!/usr/bin/env bash
# The program's command line, run for real with no display: each option answers and exits
# before any window could open; anything else is refused with exit code 2.
#   command_line.sh PROGRAM VERSION
set -euo pipefail
program=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# args | environment ("-": no locale variables) | exit code | standard output (extended regex,
# whole text) | standard error (likewise). The help follows the locale for messages, Russian when
# it is a Russian one in UTF-8; the refusals stay in English.
hint="Try 'qj-converter --help' for more information\\."
english="Usage: qj-converter .*home folder.*--version.*"
russian="Использование: qj-converter .*домашняя папка.*--version.*"
cases=(
  "--help|-|0|$english|"
  "-h|-|0|Usage: qj-converter .*|"
  "--version|-|0|qj-converter ${version//./\\.}|"
  "-v|-|0|qj-converter ${version//./\\.}|"
  "--bogus|-|2||qj-converter: unknown option '--bogus' $hint"
  "-x|-|2||qj-converter: unknown option '-x' $hint"
  "--|-|2||qj-converter: unknown option '--' $hint"
  "gravir.qj|-|2||qj-converter: unexpected argument 'gravir\\.qj' $hint"
  "-|-|2||qj-converter: unexpected argument '-' $hint"
  "--version --bogus|-|2||qj-converter: unexpected argument '--bogus' $hint"
  "--help extra|-|2||qj-converter: unexpected argument 'extra' $hint"
  "-platform offscreen|-|2||qj-converter: unknown option '-platform' $hint"
  "--help|LANG=ru_RU.UTF-8|0|$russian|"
  "-h|LC_MESSAGES=ru_RU.utf8 LANG=en_US.UTF-8|0|$russian|"
  "--help|LC_ALL=ru_UA.UTF-8 LC_MESSAGES=C|0|$russian|"
  "--help|LANG=ru_RU|0|$russian|"
  "--help|LC_ALL=C LANG=ru_RU.UTF-8|0|$english|"
  "--help|LC_MESSAGES=en_GB.UTF-8 LANG=ru_RU.UTF-8|0|$english|"
  "--help|LANG=ru_RU.KOI8-R|0|$english|"
  "--help|LANG=rup_RO.UTF-8|0|$english|"
  "--help|LC_ALL= LANG=ru_RU.UTF-8|0|$russian|"
  "--version|LANG=ru_RU.UTF-8|0|qj-converter ${version//./\\.}|"
  "--bogus|LANG=ru_RU.UTF-8|2||qj-converter: unknown option '--bogus' $hint"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r args settings want_status want_out want_err <<<"$entry"
  read -ra argv <<<"$args"
  locale=()
  [ "$settings" = - ] || read -ra locale <<<"$settings"
  status=0
  # No display of any kind: a program that tried to open its window would fail with 1 instead.
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES \
    -u LANG "${locale[@]}" timeout 10 "$program" "${argv[@]}") >"$work/out" 2>"$work/err" || status=$?
  out=$(tr '\n' ' ' <"$work/out" | sed 's/ $//')
  err=$(tr '\n' ' ' <"$work/err" | sed 's/ $//')
  problem=
  [ "$status" = "$want_status" ] || problem+=" exit code $status, not $want_status;"
  [[ $out =~ ^${want_out}$ ]] || problem+=" standard output \"$out\";"
  [[ $err =~ ^${want_err}$ ]] || problem+=" standard error \"$err\";"
  [ "$want_status" = 2 ] && [ "$(wc -l <"$work/err")" != 2 ] && problem+=" not one line and a hint;"
  [ -z "$(find "$work" -mindepth 1 ! -name out ! -name err)" ] || problem+=" wrote files: $(ls "$work");"
  if [ -n "$problem" ]; then
    echo "FAIL: qj-converter $args ($settings):$problem" >&2
    failures=$((failures + 1))
  else
    echo "ok: qj-converter $args ($settings) -> $status"
  fi
done

[ "$failures" = 0 ]
