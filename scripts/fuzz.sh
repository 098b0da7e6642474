#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan and UBSan, any finding fatal) into
# build-fuzz/ and runs each for a while, starting from its seeds in fuzz/corpus/ and with
# its dictionary from fuzz/dict/. New inputs collect in build-fuzz/corpus/<target>/;
# findings are written to build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [seconds per target (60)] [target ...]
#   FUZZ_RUNS=N scripts/fuzz.sh          # N runs per target instead of a time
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
if [ -n "${FUZZ_RUNS:-}" ]; then limit="-runs=$FUZZ_RUNS"; else limit="-max_total_time=$seconds"; fi
status=0
summary=()
for name in "${targets[@]}"; do
  corpus="$dir/corpus/$name"
  findings="$dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$dir/findings/$name.log"
  # Run in the findings folder: the trace log and scratch files of a target stay there.
  if (cd "$findings" && "../../fuzz/fuzz_${name}" "$limit" -dict="../../../fuzz/dict/$name.dict" \
        -artifact_prefix="./" -print_final_stats=1 "../../corpus/$name" "../../../fuzz/corpus/$name") \
        >"$log" 2>&1; then
    result="clean"
  else
    result="FINDING (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-22s %12s runs  %s' "$name" "${runs:-?}" "$result")")
done
printf '%s\n' "${summary[@]}"
exit "$status"
