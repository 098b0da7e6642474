#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks use.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev openssl
  qt6-base-dev qt6-qpa-plugins
  xvfb xauth xdotool x11-apps netpbm fonts-dejavu-core at-spi2-core libxcb1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxml2-utils tinyproxy apache2-utils
  libpugixml-dev libtinyxml2-dev python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
