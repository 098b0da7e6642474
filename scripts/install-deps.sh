#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (the Ansible role's too), the demo and
# the benchmarks use; with --clang also clang and its runtimes for the clang, sanitizer
# and fuzz scripts; with --windows the MinGW-w64 cross compilers and Wine for the Windows
# build and its tests.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev openssl nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins qt6-wayland qt6-translations-l10n
  # Qt's CMake files look for it (else configure says "Could NOT find XKB"); the program
  # does not use it.
  libxkbcommon-dev
  xvfb xauth xdotool x11-apps netpbm fonts-dejavu-core at-spi2-core libxcb1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils tinyproxy apache2-utils
  libpugixml-dev libtinyxml2-dev librapidxml-dev valgrind python3 locales tzdata
  lintian zsh fish systemd
  ansible-core ansible-lint
)

# Only for scripts/build-clang.sh, sanitize.sh and fuzz.sh (not needed by CI): clang and
# its sanitizer and libFuzzer runtimes.
if [ "${1:-}" = "--clang" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

# Only for scripts/build-windows.sh and test-windows.sh: the 64-bit MinGW-w64 compilers
# with posix threads, their binutils (windres too), Wine to run the result (wine adds the
# wine command to wine64's loader), and the GoogleTest sources built for Windows.
# dpkg-dev (in build-essential) unpacks OpenSSL's source package.
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
             wine64 wine googletest)
  # The Windows package (scripts/package-windows.sh): makensis for the installer, zip for
  # the archive; Wine's own fonts for the window's screenshots.
  packages+=(nsis zip fonts-wine)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The runtime locales the number and date formatting uses (and its tests check): each is
# enabled in /etc/locale.gen and generated once; a second run finds them and does nothing.
needed_locales=(en_US.UTF-8 de_DE.UTF-8)
generate=0
for l in "${needed_locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}"; then
    $sudo_cmd sed -i "s/^# *\(${l//./\\.} UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l//./\\.} UTF-8" /etc/locale.gen || echo "$l UTF-8" | $sudo_cmd tee -a /etc/locale.gen >/dev/null
    generate=1
  fi
done
if [ "$generate" -eq 1 ]; then
  $sudo_cmd locale-gen
fi
