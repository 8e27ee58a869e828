#!/usr/bin/env bash
# Fails when a released qj-converter.exe (the one in each portable zip of DIST) is larger than
# its budget of 150 KB. cmake --build --preset release-windows --target bench-size shows what
# takes the room.
#   tests/release/windows-exe-size.sh DIST
set -euo pipefail
dist=$1
budget=$((150 * 1024))
status=0
zips=$(ls "$dist"/qj-converter-*-win64.zip "$dist"/qj-converter-*-win32.zip 2>/dev/null || true)
[ "$(wc -w <<<"$zips")" -eq 2 ] || { echo "windows-exe-size: expected a win64 and a win32 zip in $dist" >&2; exit 1; }
for zip in $zips; do
  size=$(unzip -Zl "$zip" qj-converter.exe | awk '$NF == "qj-converter.exe" { print $4 }')
  [ -n "$size" ] || { echo "windows-exe-size: no qj-converter.exe in $zip" >&2; status=1; continue; }
  if [ "$size" -gt "$budget" ]; then
    echo "windows-exe-size: $(basename "$zip"): qj-converter.exe is $size bytes, over the budget of $budget" >&2
    status=1
  else
    echo "windows-exe-size: $(basename "$zip"): qj-converter.exe is $size bytes, within $budget"
  fi
done
exit $status
