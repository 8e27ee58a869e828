#!/usr/bin/env bash
# Runs the file-stream contract of the Windows build under Wine with small volumes of its own
# (64 KiB tmpfs, mounted as root), which the test fills to the free space each full-disk case
# asks for; the second has only eight inodes, to be left without any. Without root the
# full-disk cases are reported as skipped.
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
small_volume QJ_FEW_INODES_VOLUME_DIR "$work/few-inodes" 64k,nr_inodes=8
export QJ_SMALL_VOLUME_DIR QJ_FEW_INODES_VOLUME_DIR
"$wine_run" --prefix "$prefix" "$test_exe" "$@"
