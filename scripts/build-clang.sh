#!/usr/bin/env bash
# Configures (once) and builds the project with clang++, so that it keeps compiling with
# both compilers (CI builds with g++ through build.sh). The build folder is build-clang/,
# or GATEWRIGHT_BUILD_DIR; extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${GATEWRIGHT_BUILD_DIR:-build-clang}"
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@"
fi
cmake --build "$dir" -j "$(nproc)"
