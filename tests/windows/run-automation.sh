#!/usr/bin/env bash
# Runs the automation program against qj-converter.exe on a private desktop, with the Wine
# prefix set to the given screen resolution and, when run as root, a nearly full file system
# for the convert command to fail on. The automation program comes last, so that CTest can use
# the script as the program's emulator and run each of its cases on its own.
#   run-automation.sh WINE_RUN PREFIX WITH_DESKTOP CONVERTER_EXE DPI AUTOMATION_EXE [gtest args...]
set -euo pipefail
wine_run=$1 prefix=$2 desktop=$3 converter=$4 dpi=$5 automation=$6
shift 6

# Listing the cases needs neither the window nor the volumes.
if [ "$*" = --gtest_list_tests ]; then exec "$wine_run" --prefix "$prefix" "$automation" "$@"; fi

. "$(dirname "$0")/../support/windows-path.sh"
. "$(dirname "$0")/../support/small-volume.sh"
work=$(mktemp -d)
cleanup() {
  unmount_volumes_under "$work"
  if [ "$dpi" != 96 ]; then "$wine_run" --prefix "$prefix" --dpi 96 || true; fi
  "$wine_run" --prefix "$prefix" --stop || true
  rm -rf "$work"
}
trap cleanup EXIT

# 8 KiB: "gravir" (12,585 bytes) cannot fit, so its one write comes up short.
small_volume QJ_FULL_DISK_DIR "$work/full" 8k
# 32 KiB: room for both files, which a test fills to see a convert fail and then frees.
small_volume QJ_SMALL_DISK_DIR "$work/small" 32k
export QJ_FULL_DISK_DIR QJ_SMALL_DISK_DIR

# The resolution lives in the prefix's registry; the server restarts to take it. The prefix is
# at 96 dpi from its setup on, and every run at another puts it back. The run starts without the
# scratch folders of earlier runs.
"$wine_run" --prefix "$prefix" --clean
if [ "$dpi" != 96 ]; then "$wine_run" --prefix "$prefix" --dpi "$dpi"; fi

export QJ_CONVERTER_EXE=$(windows_path "$converter")
export QJ_EXPECTED_DPI=$dpi
"$desktop" --dpi "$dpi" -- "$wine_run" --prefix "$prefix" "$automation" "$@"
