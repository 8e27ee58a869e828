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

# The release files, then each checked the way its user meets it: the package linted and
# installed into a fresh Debian root, the installer run in fresh Wine prefixes, the exes against
# their size budget, and the whole release made twice elsewhere to the same bytes.
echo "== release"
scripts/release.sh
tests/release/windows-exe-size.sh dist
tests/packaging/check-deb.sh dist/qj-converter_1.2-1_amd64.deb
tests/packaging/install-deb.sh dist/qj-converter_1.2-1_amd64.deb \
  build/linux-ci/tests/linux/write_expected_samples
tests/windows/installer-test.sh dist build/windows-ci/tests/windows/qj-automation.exe \
  build/windows32-ci/tests/windows/qj-automation.exe
tests/release/reproducible.sh
