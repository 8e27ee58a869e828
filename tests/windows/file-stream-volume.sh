#!/usr/bin/env bash
# Runs the file-stream contract of the Windows build under Wine with a small volume of its own
# (a 64 KiB tmpfs, mounted as root), which the test fills to the free space each full-disk case
# asks for. Without root the full-disk cases are reported as skipped.
#   file-stream-volume.sh WINE_RUN PREFIX TEST_EXE [gtest args...]
set -euo pipefail
wine_run=$1 prefix=$2 test_exe=$3
shift 3

work=$(mktemp -d)
mounted=
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export QJ_SMALL_VOLUME_DIR=
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/volume"
  if mount -t tmpfs -o size=64k tmpfs "$work/volume"; then
    mounted=$work/volume
    QJ_SMALL_VOLUME_DIR=$(echo "Z:$mounted" | tr / '\\')
  else
    echo "file-stream-volume.sh: cannot mount a tmpfs; the full-disk cases are skipped" >&2
  fi
fi
"$wine_run" --prefix "$prefix" "$test_exe" "$@"
