#!/bin/sh
# Memory of "gatewright /t" with many threads against the stand-in relay over a long run:
# its resident size each second, and whether it stays flat once the threads are going
# (growth between the end of the first quarter and the end of the run).
#
# Usage: bench/ping_memory.sh BUILD_DIR [SECONDS (30)] [THREADS (16)] [ALLOWED_GROWTH_KB (1024)]
# BUILD_DIR holds the built gatewright and gatewright-relay. Exit status 1 when the
# growth is above the allowance. Failed exchanges are counted (the stand-in refuses
# connections beyond its 64 with 503 when the machine is too busy to close them in time).
set -eu

build=${1:?usage: ping_memory.sh BUILD_DIR [SECONDS] [THREADS] [ALLOWED_GROWTH_KB]}
seconds=${2:-30}
threads=${3:-16}
allowed_kb=${4:-1024}

script=ping_memory
core=core.example.test
. "$(dirname "$0")/bench_machine.sh"
gatewright=$(find_program gatewright)
relay_program=$(find_program gatewright-relay)
make_bench_machine
start_relay "$relay_program"

# Standard input ends (the box's OK) after the run; the program's own process id comes
# back through a file, as the pipeline hides it.
(sleep "$seconds" | sh -c 'echo $$ > "$1/gatewright.pid"; exec "$2" /t 100 200 "$3"' \
   sh "$work" "$gatewright" "$threads" >/dev/null) &
runner=$!
wait_for_file "$work/gatewright.pid"
pid=$(cat "$work/gatewright.pid")

quarter=$((seconds / 4))
echo "second  rss_kb"
second=0
rss_quarter=0
rss_last=0
while [ "$second" -lt "$seconds" ]; do
  sleep 1
  second=$((second + 1))
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] || break
  printf '%6d  %6d\n' "$second" "$rss"
  [ "$second" -eq "$quarter" ] && rss_quarter=$rss
  rss_last=$rss
done
wait "$runner"

exchanges=$(logged_exchanges)
failed=$(failed_exchanges)
growth=$((rss_last - rss_quarter))
echo "$threads threads, $seconds s: $exchanges exchanges logged, $failed failed;" \
     "resident $rss_quarter kB at $quarter s, $rss_last kB at the end (growth $growth kB)"
[ "$growth" -le "$allowed_kb" ]
