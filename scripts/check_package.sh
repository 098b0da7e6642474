#!/usr/bin/env bash
# Makes the two Debian packages of a built tree with CPack into OUT_DIR, checks what each
# holds and depends on, and runs lintian on them: no tag may remain that is not overridden
# (with its reason) in the package's lintian overrides file.
# usage: bash scripts/check_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
mkdir -p "$out"
rm -f "$out"/gatewright*.deb
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
main=$(ls "$out"/gatewright_*.deb)
window=$(ls "$out"/gatewright-window_*.deb 2>/dev/null || true)

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# has PACKAGE PATH...: the package holds each path (a folder ends with /).
has() {
  local package=$1 path listing
  shift
  listing=$(dpkg-deb --contents "$package" | awk '{ print $6 }')
  for path in "$@"; do
    grep -qxF "./$path" <<<"$listing" || fail "$(basename "$package") lacks /$path"
  done
}
lacks() {
  local package=$1 pattern=$2
  dpkg-deb --contents "$package" | awk '{ print $6 }' | grep -E "$pattern" &&
    fail "$(basename "$package") holds files matching $pattern"
  return 0
}
field() { dpkg-deb --field "$1" "$2"; }

for package in "$main" $window; do
  echo "== $(basename "$package")"
  dpkg-deb --field "$package"
  dpkg-deb --contents "$package"
done

has "$main" usr/bin/gatewright usr/lib/gatewright/gatewright usr/lib/gatewright/DEUgwrt.so \
    usr/lib/gatewright/enu-relay.strings.xml usr/lib/gatewright/deu-relay.strings.xml \
    usr/share/man/man1/gatewright.1.gz usr/share/doc/gatewright/copyright \
    usr/share/bash-completion/completions/gatewright \
    usr/share/zsh/vendor-completions/_gatewright \
    usr/share/fish/vendor_completions.d/gatewright.fish \
    usr/lib/systemd/system/gatewright-renew.service \
    usr/lib/systemd/system/gatewright-renew.timer var/log/gatewright/
lacks "$main" 'gatewright-window|\.desktop$|/icons/'
[[ $(dpkg-deb --contents "$main" | awk '$6 == "./var/log/gatewright/" { print $1, $2 }') == \
   "drwxr-xr-x root/root" ]] || fail "the log folder is not root's with mode 0755"
field "$main" Depends | grep -qi qt && fail "gatewright depends on Qt: $(field "$main" Depends)"
[[ $(field "$main" Suggests) == gatewright-window ]] ||
  fail "gatewright does not suggest the window"
dpkg-deb --ctrl-tarfile "$main" | tar -xO ./postrm | grep -q 'rm -rf /var/log/gatewright' ||
  fail "purging gatewright leaves the log folder"

if [ -n "$window" ]; then
  has "$window" usr/lib/gatewright/gatewright-window.so usr/share/applications/gatewright.desktop \
      usr/share/icons/hicolor/scalable/apps/gatewright.svg \
      usr/share/doc/gatewright-window/copyright
  lacks "$window" 'usr/bin/|/gatewright/gatewright$|strings\.xml$'
  depends=$(field "$window" Depends)
  version=$(field "$main" Version)
  grep -qF "gatewright (= $version)" <<<"$depends" ||
    fail "gatewright-window does not depend on gatewright $version: $depends"
  grep -q libqt6widgets6 <<<"$depends" || fail "gatewright-window does not depend on Qt: $depends"
fi

# Root runs lintian only with --allow-root.
allow_root=""
[ "$(id -u)" -eq 0 ] && allow_root="--allow-root"
lintian $allow_root --pedantic --display-info --display-experimental \
  --fail-on error,warning,info,pedantic "$main" $window || fail "lintian reports tags"
echo "lintian: no tags left"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "packages checked: $main $window"
