#!/usr/bin/env bash
# Configures (once) and builds the project into build/: everything, or only the targets
# named with --target (the first arguments). Further arguments go to cmake's configure.
# usage: bash scripts/build.sh [--target NAME]... [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
while [ "${1:-}" = "--target" ]; do
  targets+=(--target "$2")
  shift 2
done
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build build -j "$(nproc)" "${targets[@]}"
