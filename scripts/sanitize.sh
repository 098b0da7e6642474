#!/usr/bin/env bash
# Builds the project with clang under the sanitizers and runs the tests there:
#   asan: build-asan/, AddressSanitizer and UndefinedBehaviorSanitizer (any finding is
#         fatal), the whole suite;
#   tsan: build-tsan/, ThreadSanitizer, the threaded tests (ping runner, trace log and its
#         lock, the Working dialog's workers). gcc 12's TSan does not know
#         pthread_mutex_clocklock and reports false races, hence clang.
# The programs the tests start (gatewright, the stand-in relay) are built in the same tree,
# so they run under the same sanitizer.
#
#   scripts/sanitize.sh [asan|tsan ...]      (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)

threaded='PingRunner|PingEndToEnd|TraceLog|LockFile|Working'
status=0
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan) flags="-fsanitize=address,undefined -fno-sanitize-recover=all"; only="" ;;
    tsan) flags="-fsanitize=thread"; only="$threaded" ;;
    *) echo "unknown sanitizer: $kind (asan or tsan)" >&2; exit 2 ;;
  esac
  flags="$flags -fno-omit-frame-pointer"
  GATEWRIGHT_BUILD_DIR="build-$kind" bash scripts/build-clang.sh \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DGATEWRIGHT_HARDENING=OFF
  # Leaks of system libraries (fontconfig, dbus under Qt) and races inside Qt, which is not
  # built with TSan, are suppressed; the test fixture that starts programs hands these
  # settings on.
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
  if ! (cd "build-$kind" && QT_QPA_PLATFORM=offscreen \
          ctest --output-on-failure -j "$(nproc)" --timeout 600 ${only:+-R "$only"}); then
    status=1
  fi
done
exit "$status"
