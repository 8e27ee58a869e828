#!/usr/bin/env bash
# Builds the Linux program in its own build folder (preset `run`, tests left out) and starts it
# in the folder this script is called from, which is where its convert command writes its two
# files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
(cd "$top" && cmake --preset run >/dev/null && cmake --build --preset run)
exec "$top/build/run/app/qj-converter"
