#!/usr/bin/env bash
# Runs the soak test of the Windows build on a private desktop. The prefix's server is stopped
# first: one left by an earlier test would still draw on that test's display, which is gone.
#   run-soak.sh WINE_RUN PREFIX WITH_DESKTOP SOAK_EXE [gtest args...]
set -euo pipefail
wine_run=$1 prefix=$2 desktop=$3 soak=$4
shift 4
trap '"$wine_run" --prefix "$prefix" --stop || true' EXIT
"$wine_run" --prefix "$prefix" --stop
"$desktop" -- "$wine_run" --prefix "$prefix" "$soak" "$@"
