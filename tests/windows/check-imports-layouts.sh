#!/usr/bin/env bash
# check-imports.sh against objdump -p listings saved from both layouts binutils has printed (the
# machine's own objdump shows only one): each must yield the same verdict, an ordinal import and a
# Windows 10 import named, the listed imports passed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Stands in for objdump: "replay -p LISTING" prints the listing.
printf '#!/bin/sh\nexec cat "$2"\n' >"$work/replay"
chmod +x "$work/replay"
cat >"$work/expected" <<'END'
imports that Windows 7 SP1 may lack:
comctl32.dll #17: not in import-minimums.txt (add it with its documented minimum)
user32.dll GetDpiForWindow: needs Windows 10; look it up at run time
END
status=0
listings=("$here"/objdump-layouts/*.txt)
[ ${#listings[@]} -ge 2 ] || { echo "FAIL: no saved listings beside $0" >&2; exit 1; }
for listing in "${listings[@]}"; do
  code=0
  "$here/check-imports.sh" "$work/replay" "$listing" >"$work/out" 2>&1 || code=$?
  if [ $code = 1 ] && diff -u "$work/expected" "$work/out" >"$work/diff"; then
    echo "ok: $(basename "$listing"): the ordinal import and the Windows 10 one found, nothing else"
  else
    echo "FAIL: $(basename "$listing"): exit $code" >&2
    cat "$work/diff" >&2
    status=1
  fi
done
exit $status
