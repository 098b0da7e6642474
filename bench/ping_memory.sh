#!/bin/sh
# Memory of "gatewright /t 100 200 THREADS" against the stand-in relay over a long run: its
# resident size each second, and whether it stays flat once the threads are going: the
# growth from the end of the settling time (the first minute, or the first quarter of a
# shorter run) to the end, and the slope of a straight line fitted to the resident sizes
# after the settling time (kB/s).
#
# Usage: bench/ping_memory.sh BUILD_DIR [SECONDS (600)] [THREADS (16)] [ALLOWED_GROWTH_KB (100)]
# BUILD_DIR holds the built gatewright and gatewright-relay. Exit status 1 when the
# growth is above the allowance. Failed exchanges are counted (the stand-in refuses
# connections beyond its 64 with 503 when the machine is too busy to close them in time).
# GATEWRIGHT_WRAPPER: a command put in front of the program (a heap profiler such as
# "heaptrack -o FILE"); the resident sizes are then those of the process started.
set -eu

build=${1:?usage: ping_memory.sh BUILD_DIR [SECONDS] [THREADS] [ALLOWED_GROWTH_KB]}
seconds=${2:-600}
threads=${3:-16}
allowed_kb=${4:-100}
wrapper=${GATEWRIGHT_WRAPPER:-}

script=ping_memory
core=core.example.test
. "$(dirname "$0")/bench_machine.sh"
gatewright=$(find_program gatewright)
relay_program=$(find_program gatewright-relay)
make_bench_machine
start_relay "$relay_program"

# Standard input ends (the box's OK) after the run; the program's own process id comes
# back through a file, as the pipeline hides it.
(sleep "$seconds" | sh -c 'echo $$ > "$1/gatewright.pid"; exec $4 "$2" /t 100 200 "$3"' \
   sh "$work" "$gatewright" "$threads" "$wrapper" >/dev/null) &
runner=$!
wait_for_file "$work/gatewright.pid"
pid=$(cat "$work/gatewright.pid")

settle=60
[ "$settle" -le $((seconds / 4)) ] || settle=$((seconds / 4))
echo "second  rss_kb"
second=0
rss_settled=0
rss_last=0
: > "$work/samples"
while [ "$second" -lt "$seconds" ]; do
  sleep 1
  second=$((second + 1))
  rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || true)
  [ -n "$rss" ] || break
  printf '%6d  %6d\n' "$second" "$rss"
  [ "$second" -lt "$settle" ] || echo "$second $rss" >> "$work/samples"
  [ "$second" -eq "$settle" ] && rss_settled=$rss
  rss_last=$rss
done
wait "$runner"

# Least squares over the samples after the settling time.
slope=$(awk '{ n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
             END { d = n * sxx - sx * sx; if (n < 2 || d == 0) print "?";
                   else printf "%.2f", (n * sxy - sx * sy) / d }' "$work/samples")
exchanges=$(logged_exchanges)
failed=$(failed_exchanges)
growth=$((rss_last - rss_settled))
echo "$threads threads, $seconds s: $exchanges exchanges logged, $failed failed;" \
     "resident $rss_settled kB at $settle s, $rss_last kB at the end (growth $growth kB," \
     "slope after $settle s: $slope kB/s)"
[ "$growth" -le "$allowed_kb" ]
