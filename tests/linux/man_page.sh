#!/usr/bin/env bash
# The manual page as readers meet it at 80 columns: whatis and apropos show its NAME line whole,
# man sets that line unbroken, and FILES names the files the program writes as a list.
#   man_page.sh MAN_PAGE   (the configured qj-converter.1)
set -euo pipefail
page=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The description as the page gives it, and as whatis prints it from an index built of the page.
description=$(lexgrog "$page" | sed -n 's/^[^"]*"qj-converter - \(.*\)"$/\1/p')
[ -n "$description" ] || fail "lexgrog finds no NAME line: $(lexgrog "$page" 2>&1)"
mkdir -p "$work/man/man1"
cp "$page" "$work/man/man1/qj-converter.1"
mandb -q -u "$work/man" 2>/dev/null || true
shown=$(COLUMNS=80 whatis -M "$work/man" qj-converter 2>&1 | sed -n 's/^qj-converter (1) *- //p')
if [ -z "$description" ] || [ "$shown" != "$description" ]; then
  fail "whatis shows \"$shown\" for \"$description\""
else
  echo "ok: whatis shows the whole NAME line: $shown"
fi

text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
name_lines=$(awk '/^NAME$/ {on = 1; next} /^[A-Z]/ {on = 0} on && NF' <<<"$text")
if [ "$(wc -l <<<"$name_lines")" != 1 ] || grep -q '[-‐]$' <<<"$name_lines"; then
  fail "man sets NAME as: $name_lines"
else
  echo "ok: man sets NAME on one line"
fi
files_line=$(awk '/^FILES$/ {getline; print; exit}' <<<"$text" | sed 's/^ *//')
. "$(dirname "$0")/../support/expected-layout.sh"
files=$(sample_names | sed 's|^|./|' | paste -sd, - | sed 's/,/, /g')
if [ -z "$files" ] || [ "$files_line" != "$files" ]; then
  fail "FILES reads \"$files_line\", not \"$files\""
else
  echo "ok: FILES reads \"$files_line\""
fi
[ "$failures" = 0 ]
