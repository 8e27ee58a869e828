#!/usr/bin/env bash
# Runs the automation program against qj-converter.exe on a private desktop, with the Wine
# prefix set to the given screen resolution and, when run as root, a nearly full file system
# for the convert command to fail on.
#   run-automation.sh WINE_RUN PREFIX WITH_DESKTOP AUTOMATION_EXE CONVERTER_EXE DPI [gtest args...]
set -euo pipefail
wine_run=$1 prefix=$2 desktop=$3 automation=$4 converter=$5 dpi=$6
shift 6

windows_path() { echo "Z:$(realpath "$1")" | tr / '\\'; }

work=$(mktemp -d)
full_disk=
small_disk=
cleanup() {
  [ -n "$full_disk" ] && umount "$full_disk" 2>/dev/null || true
  [ -n "$small_disk" ] && umount "$small_disk" 2>/dev/null || true
  if [ "$dpi" != 96 ]; then "$wine_run" --prefix "$prefix" --dpi 96 || true; fi
  "$wine_run" --prefix "$prefix" --stop || true
  rm -rf "$work"
}
trap cleanup EXIT

export QJ_FULL_DISK_DIR=
if [ "$(id -u)" -eq 0 ]; then
  # 8 KiB: "gravir" (12,585 bytes) cannot fit, so its one write comes up short.
  mkdir "$work/full"
  if mount -t tmpfs -o size=8k tmpfs "$work/full"; then
    full_disk=$work/full
    QJ_FULL_DISK_DIR=$(windows_path "$full_disk")
  else
    echo "run-automation.sh: cannot mount a tmpfs; the full-disk case is skipped" >&2
  fi
fi

# 32 KiB: room for both files, which a test fills to see a convert fail and then frees.
export QJ_SMALL_DISK_DIR=
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$work/small"
  if mount -t tmpfs -o size=32k tmpfs "$work/small"; then
    small_disk=$work/small
    QJ_SMALL_DISK_DIR=$(windows_path "$small_disk")
  fi
fi

# The resolution lives in the prefix's registry; the server restarts to take it. The run starts
# without the scratch folders of earlier runs.
"$wine_run" --prefix "$prefix" --clean
"$wine_run" --prefix "$prefix" --dpi "$dpi"

export QJ_CONVERTER_EXE=$(windows_path "$converter")
export QJ_EXPECTED_DPI=$dpi
"$desktop" --dpi "$dpi" -- "$wine_run" --prefix "$prefix" "$automation" "$@"
