#!/usr/bin/env bash
# Builds every preset CI builds and runs every test: the Linux build natively, under the
# sanitizers and under Xvfb, the journal's reader fuzzed for a short while (the preset `fuzz`),
# the 64- and 32-bit Windows builds under Wine, then the release and its checks. Each preset has
# its own build folder, so this runs in any order with scripts/run.sh and the development
# presets. Each step is a workflow preset (configure, build, test).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh test

for workflow in linux-ci linux-asan fuzz windows-ci windows32-ci; do
  echo "== $workflow"
  cmake --workflow --preset "$workflow"
done

# The release files, then each checked the way its user meets it: the package linted and
# installed into a fresh Debian root, the installer run in fresh Wine prefixes, the exes against
# their size budget, and the whole release made twice elsewhere to the same bytes (tests
# labelled `release`, after the Windows builds whose automation programs the installer check uses).
echo "== release"
cmake --workflow --preset release
