#!/usr/bin/env bash
# The desktop entry and the metainfo through their validators, which must have nothing at all
# to say: no error, warning, hint or pedantic note.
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

out=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || status=1
if ! [[ $out =~ ^([^ ]+ )?Validation\ was\ successful\.$ ]]; then
  status=1
  printf 'appstreamcli validate --pedantic --no-net %s:\n%s\n' "$metainfo" "$out" >&2
else
  echo "ok: appstreamcli validate --pedantic --no-net $(basename "$metainfo"): $out"
fi
exit $status
