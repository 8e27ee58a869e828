#!/usr/bin/env bash
# Runs a fuzz target from its seeds for a while and fails on anything it finds (a crash, a broken
# property, a leak, an input that hangs) and when it ran nothing. The inputs it finds go to
# WORK/corpus, kept from run to run unless --fresh; what breaks it goes to WORK/crashes, and
# `FUZZER WORK/crashes/<file>` runs that input again.
#   run-fuzz.sh [--fresh] FUZZER SEEDS WORK SECONDS [libFuzzer option...]
set -euo pipefail
fresh=0
[ "${1:-}" = --fresh ] && { fresh=1; shift; }
[ $# -ge 4 ] || { echo "usage: run-fuzz.sh [--fresh] FUZZER SEEDS WORK SECONDS [option...]" >&2; exit 2; }
fuzzer=$1 seeds=$2 work=$3 seconds=$4
shift 4

seeded=$(find "$seeds" -maxdepth 1 -type f | wc -l)
[ "$seeded" -gt 0 ] || { echo "run-fuzz: no seeds in $seeds" >&2; exit 1; }
[ $fresh = 1 ] && rm -rf "$work/corpus"
mkdir -p "$work/corpus" "$work/crashes"
log=$work/fuzz.log

status=0
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
  -artifact_prefix="$work/crashes/" "$@" "$work/corpus" "$seeds" >"$log" 2>&1 || status=$?

# The seed corpus line, the last progress lines and the figures; all of it when it failed.
if [ $status != 0 ]; then
  cat "$log"
else
  grep -m1 'INFO: seed corpus' "$log" || true
  grep -E '^#[0-9]+' "$log" | tail -n 5
  grep '^stat::' "$log" || true
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ $status != 0 ]; then
  echo "run-fuzz: $fuzzer failed (exit $status); its input is in $work/crashes" >&2
  exit 1
fi
if [ -z "$runs" ] || [ "$runs" -le "$seeded" ]; then
  echo "run-fuzz: $fuzzer ran ${runs:-no} inputs from $seeded seeds: nothing was fuzzed" >&2
  exit 1
fi
echo "run-fuzz: $runs inputs in $seconds s, no failure"
