#!/usr/bin/env bash
# Cross-builds the program and its tests for 64-bit Windows into build-windows/ (MinGW-w64,
# the toolchain of cmake/mingw-w64.cmake). What Debian does not package for MinGW is built
# into the same folder once per clean build: OpenSSL's libcrypto from Debian's own source
# package, GoogleTest from Debian's googletest sources. nlohmann-json is headers only and
# is taken from the machine's package. The window is not built here (Qt is not packaged
# for MinGW). Further arguments go to cmake's configure; --target NAME (first) builds
# only that target.
# usage: bash scripts/build-windows.sh [--target NAME]... [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
triple=x86_64-w64-mingw32
jobs=$(nproc)
targets=()
while [ "${1:-}" = "--target" ]; do
  targets+=(--target "$2")
  shift 2
done
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
mkdir -p "$out"

# ---- OpenSSL: libcrypto from Debian's source package -----------------------------------
openssl_prefix=$out/openssl
if [ ! -f "$openssl_prefix/lib/libcrypto.a" ]; then
  # apt-get source needs a deb-src entry for the archive the machine already uses: the
  # deb entries of the deb822 sources, again as deb-src.
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      sed -n 's/^Types: deb$/Types: deb-src/;p' "$f"
      echo
    done | $sudo_cmd tee /etc/apt/sources.list.d/gatewright-deb-src.sources >/dev/null
    if [ -f /etc/apt/sources.list ]; then
      sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list |
        $sudo_cmd tee -a /etc/apt/sources.list.d/gatewright-deb-src.list >/dev/null
    fi
    $sudo_cmd apt-get update -qq
  fi
  src=$out/openssl-source
  rm -rf "$src"
  mkdir -p "$src"
  # The newest source first; a mirror that lacks it (a security update it has not
  # taken yet) may still hold an earlier one of the same release.
  fetched=0
  for version in "" $(apt-cache showsrc openssl | sed -n 's/^Version: //p'); do
    if (cd "$src" && apt-get source -qq "openssl${version:+=$version}" >/dev/null 2>&1); then
      fetched=1
      break
    fi
    rm -rf "${src:?}"/*
  done
  [ "$fetched" -eq 1 ] || { echo "apt-get source openssl failed" >&2; exit 1; }
  openssl_dir=$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'openssl-*' | head -n 1)
  (
    cd "$openssl_dir"
    # no-docs is not an option of 3.0; build_libs makes only the libraries.
    {
      ./Configure mingw64 no-shared no-tests --libdir=lib \
        --prefix="$openssl_prefix" --openssldir="$openssl_prefix/ssl" \
        --cross-compile-prefix=$triple- &&
        make -j "$jobs" build_libs && make install_dev
    } >"$out/openssl-build.log" 2>&1 || { tail -n 30 "$out/openssl-build.log" >&2; exit 1; }
  )
  rm -rf "$src"
fi

# ---- GoogleTest from Debian's sources -------------------------------------------------
gtest_prefix=$out/googletest
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$out/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$out/googletest-build" >/dev/null
  rm -rf "$out/googletest-build"
fi

# ---- nlohmann-json: the machine's headers and CMake files under a prefix of their own, so
# that the machine's /usr/include never joins the cross build's include path.
json_prefix=$out/nlohmann-json
if [ ! -f "$json_prefix/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
  mkdir -p "$json_prefix/include" "$json_prefix/share/cmake"
  cp -r /usr/include/nlohmann "$json_prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$json_prefix/share/cmake/"
fi

# ---- The project ----------------------------------------------------------------------
if [ ! -f "$out/CMakeCache.txt" ]; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  prefixes="$openssl_prefix;$gtest_prefix;$json_prefix"
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" "${launcher[@]}" \
    -DCMAKE_FIND_ROOT_PATH="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DOPENSSL_ROOT_DIR="$openssl_prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
    -DGATEWRIGHT_WINDOW=OFF -DGATEWRIGHT_HARDENING=OFF "$@"
fi
cmake --build "$out" -j "$jobs" "${targets[@]}"
