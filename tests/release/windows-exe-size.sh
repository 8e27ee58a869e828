#!/usr/bin/env bash
# The size budget of qj-converter.exe, 150 KB, written here only: fails when a released exe (the
# one in each portable zip of DIST) or a given linked exe is larger. The release builds run it
# on their exe as a test; cmake --build --preset release-windows --target bench-size shows what
# takes the room.
#   tests/release/windows-exe-size.sh DIST
#   tests/release/windows-exe-size.sh EXE...
set -euo pipefail
budget=$((150 * 1024))
status=0

check() {  # NAME SIZE
  if [ "$2" -gt "$budget" ]; then
    echo "windows-exe-size: $1 is $2 bytes, over the budget of $budget" >&2
    status=1
  else
    echo "windows-exe-size: $1 is $2 bytes, within $budget"
  fi
}

[ $# -gt 0 ] || { echo "usage: $0 DIST | EXE..." >&2; exit 2; }
if [ $# -eq 1 ] && [ -d "$1" ]; then
  dist=$1
  zips=$(ls "$dist"/qj-converter-*-win64.zip "$dist"/qj-converter-*-win32.zip 2>/dev/null || true)
  [ "$(wc -w <<<"$zips")" -eq 2 ] || { echo "windows-exe-size: expected a win64 and a win32 zip in $dist" >&2; exit 1; }
  for zip in $zips; do
    size=$(unzip -Zl "$zip" qj-converter.exe | awk '$NF == "qj-converter.exe" { print $4 }')
    [ -n "$size" ] || { echo "windows-exe-size: no qj-converter.exe in $zip" >&2; status=1; continue; }
    check "$(basename "$zip"): qj-converter.exe" "$size"
  done
else
  for exe in "$@"; do
    [ -f "$exe" ] || { echo "windows-exe-size: no file $exe" >&2; status=1; continue; }
    check "$exe" "$(stat -c %s "$exe")"
  done
fi
exit $status
