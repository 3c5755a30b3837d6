#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a bounded time, starting from its committed seed corpus.
# New inputs go to BUILD_DIR/fuzz-work/<target>, crashes to BUILD_DIR/fuzz-crashes; any crash, sanitizer
# report or leak fails the run.
#   tools/run-fuzzers.sh BUILD_DIR SECONDS_PER_TARGET [SEED]   (SEED 0: a different seed every run)
set -euo pipefail

build_dir=$1
seconds=$2
seed=${3:-0}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
targets=(classify keycombo settings detection jpegscans)
# Frames are at most 128x128 BGRA with row padding, plus three bytes of header.
declare -A max_len=([classify]=8192 [keycombo]=4096 [settings]=8192 [detection]=70000 [jpegscans]=16384)

mkdir -p "$build_dir/fuzz-crashes"
status=0
for target in "${targets[@]}"; do
  work="$build_dir/fuzz-work/$target"
  log="$build_dir/fuzz-work/$target.log"
  mkdir -p "$work"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build_dir/fuzz/fuzz_$target" -seed="$seed" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
      -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build_dir/fuzz-crashes/$target-" \
      "$work" "$source_dir/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: $runs inputs in ${seconds}s, no fault"
  else
    echo "fuzz_$target: FAILED, see $log"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -20 || true
    status=1
  fi
done
exit $status
