#!/usr/bin/env bash
# Builds every preset CI builds and runs every test: the Linux build natively, under the
# sanitizers and under Xvfb, the 64- and 32-bit Windows builds under Wine. Each preset has its own
# build folder, so this runs in any order with scripts/run.sh and the development presets.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh test

for preset in linux-ci linux-asan windows-ci windows32-ci; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# ---------------------------------------------------------------------------------------------
# Release steps go here, after every preset has passed: scripts/release.sh (writes dist/), the
# checks of the files in dist/ (tests/packaging/..., tests/release/...), the reproducibility test.
# ---------------------------------------------------------------------------------------------
