#!/bin/sh
# Memory of "gatewright /t" with many threads against the stand-in relay over a long run:
# its resident size each second, and whether it stays flat once the threads are going
# (growth between the end of the first quarter and the end of the run).
#
# Usage: bench/ping_memory.sh BUILD_DIR [SECONDS (30)] [THREADS (16)] [ALLOWED_GROWTH_KB (1024)]
# BUILD_DIR holds the built gatewright and gatewright-relay. Exit status 1 when the
# growth is above the allowance or exchanges failed.
set -eu

build=${1:?usage: ping_memory.sh BUILD_DIR [SECONDS] [THREADS] [ALLOWED_GROWTH_KB]}
seconds=${2:-30}
threads=${3:-16}
allowed_kb=${4:-1024}

find_program() {
  found=$(find "$build" -type f -name "$1" -perm -u+x | head -n 1)
  [ -n "$found" ] || { echo "ping_memory: $1 not found below $build" >&2; exit 1; }
  echo "$found"
}
gatewright=$(find_program gatewright)
relay_program=$(find_program gatewright-relay)

work=$(mktemp -d)
relay_pid=
cleanup() {
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/etc/corvane" "$work/log" "$work/tmp" "$work/var/tmp"
printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_LOCAL_MACHINE\SOFTWARE\Marlo\Corvane\CVWM]' '"CoreServer"="core.example.test"' '' \
  '[HKEY_LOCAL_MACHINE\SOFTWARE\Corvane\Fleetwise\Setup]' "\"LogPath\"=\"$work/log\"" \
  > "$work/etc/corvane/registry.reg"
export GATEWRIGHT_SYSROOT="$work"

"$relay_program" --listen 127.0.0.1:0 --ready-file "$work/relay.address" >/dev/null 2>&1 &
relay_pid=$!
tries=0
while [ ! -s "$work/relay.address" ]; do
  tries=$((tries + 1))
  [ $tries -le 200 ] || { echo "ping_memory: the relay never started" >&2; exit 1; }
  sleep 0.05
done
GATEWRIGHT_RELAY=$(head -n 1 "$work/relay.address")
export GATEWRIGHT_RELAY

# Standard input ends (the box's OK) after the run; the program's own process id comes
# back through a file, as the pipeline hides it.
(sleep "$seconds" | sh -c 'echo $$ > "$1/gatewright.pid"; exec "$2" /t 100 200 "$3"' \
   sh "$work" "$gatewright" "$threads" >/dev/null) &
runner=$!
tries=0
while [ ! -s "$work/gatewright.pid" ]; do
  tries=$((tries + 1))
  [ $tries -le 200 ] || { echo "ping_memory: gatewright did not start" >&2; exit 1; }
  sleep 0.05
done
pid=$(cat "$work/gatewright.pid")

quarter=$((seconds / 4))
echo "second  rss_kb"
second=0
rss_quarter=0
rss_last=0
while [ "$second" -lt "$seconds" ]; do
  sleep 1
  second=$((second + 1))
  rss=$(sed -n 's/^VmRSS: *\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] || break
  printf '%6d  %6d\n' "$second" "$rss"
  [ "$second" -eq "$quarter" ] && rss_quarter=$rss
  rss_last=$rss
done
wait "$runner"

exchanges=$(cat "$work/log/"*.log "$work/log/"*.old 2>/dev/null |
            sed -n 's/.*Ping succeeded \([0-9]*\) times.*/\1/p' | awk '{ sum += $1 } END { print sum + 0 }')
failed=$(cat "$work/log/"*.log "$work/log/"*.old 2>/dev/null |
         grep -c 'Ping failed\|Response problem\|Soap response' || true)
growth=$((rss_last - rss_quarter))
echo "$threads threads, $seconds s: $exchanges exchanges logged, $failed failed;" \
     "resident $rss_quarter kB at $quarter s, $rss_last kB at the end (growth $growth kB)"
[ "$failed" -eq 0 ] && [ "$growth" -le "$allowed_kb" ]
