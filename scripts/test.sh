#!/usr/bin/env bash
# Builds every preset CI builds, from scratch-safe state, and runs every test: the Linux build
# natively and under Xvfb, the Windows builds under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh test

for preset in linux-ci windows-ci; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
