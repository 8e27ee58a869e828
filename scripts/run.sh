#!/usr/bin/env bash
# Builds the Linux program and starts it in the folder this script is called from, which is
# where its convert command writes its two files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" run
cmake -S "$top" --preset linux -DQJ_BUILD_TESTS=OFF >/dev/null
cmake --build "$top/build/linux" --target qj-converter -j 4
exec "$top/build/linux/app/qj-converter"
