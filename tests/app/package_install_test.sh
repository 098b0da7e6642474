#!/usr/bin/env bash
# The packages installed: the trees of gatewright, then of gatewright-window, unpacked into
# a temporary machine root, and the program run there (the machine's root is
# GATEWRIGHT_SYSROOT, so its log folder is the root's var/log/gatewright). Without the
# window's package the program names that package; with it, it finds the window module
# and stops only for want of a display.
# usage: package_install_test.sh PACKAGE_DIR
set -uo pipefail
packages=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# run ARGS...: the installed program, away from any display, with standard input empty;
# sets status, out and err.
run() {
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM GATEWRIGHT_SYSROOT="$root" LANG=C \
        "$root/usr/bin/gatewright" "$@" </dev/null 2>"$root/stderr")
  status=$?
  err=$(cat "$root/stderr")
}

dpkg-deb -x "$packages"/gatewright_*.deb "$root" || exit 1

run --version
version=$(dpkg-deb --field "$packages"/gatewright_*.deb Version)
[[ $status -eq 0 && $out == "gatewright $version" ]] ||
  fail "--version says '$out' (exit $status), the package is $version"

run /h
[[ $status -eq 0 ]] || fail "/h exits with $status"
[[ $out == *"Gatewright.exe /t maxSizeIn maxReturnSize numThreads"* ]] ||
  fail "/h shows no usage: $out"
grep -q "Started with 1st param:  /h" "$root/var/log/gatewright/gatewright.log" 2>/dev/null ||
  fail "/h left no line in $root/var/log/gatewright/gatewright.log"
[[ -e $root/usr/lib/gatewright/gatewright.log ]] && fail "the log was written beside the program"

run
[[ $status -eq 0 ]] || fail "without the window module the program exits with $status"
[[ $err == *"package gatewright-window"* ]] ||
  fail "without the window module the program does not name its package: $err"

dpkg-deb -x "$packages"/gatewright-window_*.deb "$root" || exit 1
run
[[ $status -eq 0 ]] || fail "with the window module but no display the program exits with $status"
[[ $err == *"no display can be opened"* ]] ||
  fail "with the window module the program does not ask for a display: $err"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
