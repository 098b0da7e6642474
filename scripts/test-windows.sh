#!/usr/bin/env bash
# Builds the program and its tests for Windows (scripts/build-windows.sh) and runs them
# under Wine in a private prefix made for this run: the test suite through CTest, then the
# program's /h, /t and /d /r against the stand-in relay (a Linux program, run natively on
# loopback, which the Windows program reaches), whose trace lines must be those of the
# Linux program doing the same; then its window on Xvfb (windows-window-check.sh).
# usage: bash scripts/test-windows.sh [CTEST_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh --windows
bash scripts/build-windows.sh
# The stand-in relay and the Linux program, for the comparison below.
bash scripts/build.sh --target gatewright --target gatewright-relay

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/gatewright-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1

status=0
(cd build-windows && ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@") || status=1
bash scripts/windows-trace-check.sh "$root/build/bin/gatewright" \
  "$root/build-windows/bin/gatewright.exe" "$root/build/tools/gatewright-relay" || status=1
bash scripts/windows-window-check.sh "$root/build-windows/bin/gatewright.exe" || status=1
exit $status
