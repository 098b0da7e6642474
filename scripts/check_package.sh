#!/usr/bin/env bash
# Makes the Debian package of a built tree with CPack into OUT_DIR and checks it with
# lintian; fails when lintian reports an error (warnings and notes are shown).
# usage: bash scripts/check_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
package=$(ls "$out"/gatewright_*.deb)
dpkg-deb --contents "$package"
# Root runs lintian only with --allow-root.
allow_root=""
[ "$(id -u)" -eq 0 ] && allow_root="--allow-root"
lintian $allow_root --fail-on error "$package"
echo "lintian: no errors in $package"
