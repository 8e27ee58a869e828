#!/usr/bin/env bash
# Builds both presets from scratch-safe state and runs every test: the Linux build natively and
# under Xvfb, the Windows build under Wine.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh test

cmake --preset linux -DQJ_WERROR=ON -DQJ_BUILD_TESTS=ON
cmake --build --preset linux
ctest --preset linux

cmake --preset windows -DQJ_WERROR=ON -DQJ_BUILD_TESTS=ON
cmake --build --preset windows
ctest --preset windows
