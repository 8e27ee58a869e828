#!/usr/bin/env bash
# Runs the file-stream contract of the Windows build under Wine with a small volume of its own
# (a 64 KiB tmpfs, mounted as root), which the test fills to the free space each full-disk case
# asks for. Without root the full-disk cases are reported as skipped.
#   file-stream-volume.sh WINE_RUN PREFIX TEST_EXE [gtest args...]
set -euo pipefail
wine_run=$1 prefix=$2 test_exe=$3
shift 3

. "$(dirname "$0")/../support/small-volume.sh"
work=$(mktemp -d)
cleanup() {
  unmount_volumes_under "$work"
  rm -rf "$work"
}
trap cleanup EXIT

small_volume QJ_SMALL_VOLUME_DIR "$work/volume" 64k
export QJ_SMALL_VOLUME_DIR
"$wine_run" --prefix "$prefix" "$test_exe" "$@"
