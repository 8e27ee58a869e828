#!/usr/bin/env bash
# Builds the release twice, from two clones of the last commit in folders of different names
# and depths, and fails unless both dist/ folders hold the same files with the same bytes.
#   tests/release/reproducible.sh [release.sh options...]   (e.g. --without-deb)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qj-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

first=$work/a/qj-converter
second=$work/second-build/somewhere/else/src
for clone in "$first" "$second"; do
  git clone -q --no-hardlinks "$top" "$clone"
  echo "== release in $clone"
  "$clone/scripts/release.sh" "$@"
done

status=0
files=$( (cd "$first/dist" && ls; cd "$second/dist" && ls) | sort -u)
[ -n "$files" ] || { echo "reproducible: no release files" >&2; exit 1; }
for name in $files; do
  if [ ! -f "$first/dist/$name" ] || [ ! -f "$second/dist/$name" ]; then
    echo "reproducible: $name is in one release only" >&2
    status=1
  elif ! cmp -s "$first/dist/$name" "$second/dist/$name"; then
    echo "reproducible: $name differs: $(cmp "$first/dist/$name" "$second/dist/$name" | head -n1)" >&2
    status=1
  else
    echo "reproducible: $name identical ($(stat -c %s "$first/dist/$name") bytes)"
  fi
done
[ $status -eq 0 ] && echo "reproducible: both releases are byte-identical"
exit $status
