#!/usr/bin/env bash
# The desktop entry and the metainfo through their validators, which must have nothing
# to say beyond the notes accepted below with their reasons.
#   validate-desktop-files.sh DESKTOP_FILE METAINFO_FILE
set -euo pipefail
desktop=$1
metainfo=$2
status=0

out=$(desktop-file-validate "$desktop" 2>&1) || status=1
if [ -n "$out" ]; then
  status=1
  printf '%s\n' "$out" >&2
fi
[ $status = 0 ] && echo "ok: desktop-file-validate $(basename "$desktop"): no output"

# AppStream 1.0 replaced <developer_name> with <developer id=...><name>. Two notes are known and
# accepted, each for its reason; any other note, or the same tag about something else, fails.
#   W url-homepage-missing   the program has no homepage to name (nor does the package a Homepage)
#   I unknown-tag developer  AppStream 0.16 predates the element that 1.0 requires
accepted=("W url-homepage-missing" "I unknown-tag developer")
out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || true
summary=0
notes=()
while IFS= read -r line; do
  if [[ $line =~ ^([A-Z]):\ [^:]+:[^:]*:\ (.*)$ ]]; then
    note="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
    notes+=("$note")
    if ! printf '%s\n' "${accepted[@]}" | grep -qxF -- "$note"; then
      status=1
      echo "appstreamcli: $line" >&2
    fi
  elif [[ $line =~ ^([^ ]+\ )?Validation\ (was\ successful|failed) ]]; then
    summary=1
  elif [ -n "$line" ]; then
    status=1
    echo "appstreamcli, unexpected: $line" >&2
  fi
done <<<"$out"
if [ $summary = 0 ]; then
  status=1
  printf 'appstreamcli validate --pedantic --no-net %s gave no verdict:\n%s\n' "$metainfo" "$out" >&2
fi
[ $status = 0 ] &&
  echo "ok: appstreamcli validate --pedantic --no-net $(basename "$metainfo"): only the accepted notes (${#notes[@]}: ${notes[*]:-none})"
exit $status
