#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan and UBSan) into build-fuzz/ and runs
# each for its time, starting from its seeds in fuzz/corpus/ and with its dictionary from
# fuzz/dict/. The fuzzing runs in libFuzzer's fork mode, which goes on past a finding (a
# crash, leak, time-out or running out of memory) until the time is up: every target gets
# its whole time, and the table at the end gives each one's runs, runs per second and
# findings. New inputs collect in build-fuzz/corpus/<target>/; findings are written to
# build-fuzz/findings/<target>/, the run's output to build-fuzz/findings/<target>.log.
# The exit status is 1 when any target had a finding.
#
#   scripts/fuzz.sh [seconds per target (60)] [target ...]
#   FUZZ_RUNS=N scripts/fuzz.sh          # N runs per target instead of a time (no fork)
#   FUZZ_JOBS=N scripts/fuzz.sh          # N fuzzing processes per target (1)
#
# Needs clang and its runtime libraries (libclang-rt-14-dev on Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
dir=build-fuzz
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DGATEWRIGHT_TESTS=OFF -DGATEWRIGHT_FUZZ=ON -DGATEWRIGHT_HARDENING=OFF
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# A run limit counts the runs of one process, so it runs without fork.
if [ -n "${FUZZ_RUNS:-}" ]; then
  mode=("-runs=$FUZZ_RUNS")
else
  mode=("-max_total_time=$seconds" "-fork=${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_timeouts=1
        -ignore_ooms=1)
fi
status=0
summary=("$(printf '%-22s %12s %10s  %s' target runs runs/s findings)")
for name in "${targets[@]}"; do
  corpus="$dir/corpus/$name"
  findings="$dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$dir/findings/$name.log"
  before=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
             -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  started=$(date +%s)
  # Run in the findings folder: the trace log and scratch files of a target stay there.
  (cd "$findings" && "../../fuzz/fuzz_${name}" "${mode[@]}" -dict="../../../fuzz/dict/$name.dict" \
     -artifact_prefix="./" -print_final_stats=1 "../../corpus/$name" "../../../fuzz/corpus/$name") \
    >"$log" 2>&1 || true
  elapsed=$(( $(date +%s) - started ))
  found=$(( $(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' \
             -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l) - before ))
  # Fork mode reports "#<runs>: ..." lines; a single process its final statistics.
  runs=$(sed -n 's/^#\([0-9]*\): .*/\1/p' "$log" | tail -1)
  [ -n "$runs" ] || runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate="?"
  if [ -n "$runs" ] && [ "$elapsed" -gt 0 ]; then rate=$(( runs / elapsed )); fi
  result="$found"
  if [ "$found" -gt 0 ]; then
    result="$found (see $findings/)"
    status=1
  fi
  summary+=("$(printf '%-22s %12s %10s  %s' "$name" "${runs:-?}" "$rate" "$result")")
done
printf '%s\n' "${summary[@]}"
exit "$status"
