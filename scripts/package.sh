#!/usr/bin/env bash
# Builds the Debian package with CPack into BUILD_DIR and checks it with lintian, which it
# installs when missing.
# usage: bash scripts/package.sh [BUILD_DIR]   (default: build; configured when new)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ! command -v lintian >/dev/null; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends lintian
fi

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2
bash scripts/check_package.sh "$build" "$build"
