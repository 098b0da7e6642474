#!/usr/bin/env bash
# Builds the two Debian packages (gatewright, gatewright-window) with CPack into BUILD_DIR
# and checks them with lintian, which it installs when missing. The packages have a build
# folder of their own, without the tests, so that a source install's manifest in build/
# is never touched.
# usage: bash scripts/package.sh [BUILD_DIR]   (default: build-package; configured when new)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ! command -v lintian >/dev/null; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends lintian
fi

[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGATEWRIGHT_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
bash scripts/check_package.sh "$build" "$build"
