#!/usr/bin/env bash
# Every ratio of the speed goals in one run, each against its strongest peer: the ping
# runner against a minimal C client doing the same exchange (bench/ping_peer.c), the XML
# parse against RapidXML's non-destructive parse (in CPU time and, with valgrind, in
# instructions), the XML tree's memory against pugixml's, and the window's first paint
# against a minimal Qt dialog with the same controls and texts (only when Xvfb is
# installed). Builds Release into its own folder first.
#
# Usage: bench/compare.sh [BUILD_DIR] [SECONDS]
# BUILD_DIR defaults to build-bench beside the sources; each ping run lasts SECONDS
# (default 2). Every figure is the best of 3 runs (of 40 starts for the window), the two
# sides taking turns, so that a burst of other work on the machine does not decide a
# ratio; on a busy machine the ratios still move by some per cent.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-bench}
seconds=${2:-2}
rounds=3
window_rounds=40
size_in=100
return_size=200

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGATEWRIGHT_BENCH=ON \
  > /dev/null
cmake --build "$build" --target gatewright gatewright-window gatewright-relay ping_peer \
  xml_bench xml_instructions minimal_dialog window_start_bench > /dev/null

script=compare
core=core.example.test
. "$source_dir/bench/bench_machine.sh"
gatewright=$(find_program gatewright)
relay_program=$(find_program gatewright-relay)
peer=$(find_program ping_peer)
make_bench_machine
capture_request "$gatewright" "$size_in" "$return_size"
start_relay "$relay_program"

now() { date +%s.%N; }
TIMEFORMAT='%U %S'

# "rate cpu" from "exchanges start end user system": exchanges per second and CPU
# microseconds per exchange.
rate_and_cpu() {
  awk '{ printf "%.0f %.1f", $1 / ($3 - $2), ($4 + $5) * 1e6 / $1 }'
}

# "rate cpu" of one run of gatewright /t with $1 threads: exchanges per second up to the
# box's OK (as ping_bench.sh counts them) and CPU microseconds (user and system) per
# exchange over the whole process.
gatewright_run() {
  rm -f "$work/log/"*
  local start cpu end exchanges
  start=$(now)
  cpu=$( { time { sleep "$seconds"; now > "$work/stopped"; } |
           "$gatewright" /t "$size_in" "$return_size" "$1" > /dev/null 2>&1; } 2>&1 )
  end=$(cat "$work/stopped")
  exchanges=$(logged_exchanges)
  [ "$(failed_exchanges)" -eq 0 ] || echo "compare: failed exchanges with $1 threads" >&2
  echo "$exchanges $start $end $cpu" | rate_and_cpu
}

# The same for the C client.
peer_run() {
  local start cpu end exchanges failures
  start=$(now)
  cpu=$( { time "$peer" "$relay" "$work/request" "$1" "$seconds" > "$work/peer.out"; } 2>&1 )
  end=$(now)
  read -r exchanges failures < "$work/peer.out"
  [ "$failures" -eq 0 ] || echo "compare: the C client failed $failures times with $1 threads" >&2
  echo "$exchanges $start $end $cpu" | rate_and_cpu
}

# Best of the rounds: the highest rate and the least CPU per exchange.
best() { # $1 = "rate cpu" so far, $2 = "rate cpu" of a new run
  echo "$1 $2" | awk '{ printf "%.0f %.1f", ($3 > $1 ? $3 : $1), ($2 == 0 || $4 < $2 ? $4 : $2) }'
}

echo "Each figure the best of $rounds runs; ratios within one run. Measured on this machine as"
echo "it is now: on a loaded machine the wall-clock figures (rates, window) are noisy."
echo
echo "Ping runner against the C client (same request, new connection, linger-0 close),"
echo "$seconds s per run; rate ratio goal >= 0.95, CPU ratio = ours / theirs:"
printf '%-8s %12s %12s %8s %14s %14s %8s\n' \
  threads ours/s peer/s ratio "ours us/exch" "peer us/exch" ratio
for threads in 1 2 4 8 16; do
  ours="0 0"
  theirs="0 0"
  for _ in $(seq "$rounds"); do
    ours=$(best "$ours" "$(gatewright_run "$threads")")
    theirs=$(best "$theirs" "$(peer_run "$threads")")
  done
  echo "$threads $ours $theirs" | awk '{
    printf "%-8s %12s %12s %8.2f %14s %14s %8.2f\n", $1, $2, $4, ($4 > 0 ? $2 / $4 : 0), $3, $5,
           ($5 > 0 ? $3 / $5 : 0) }'
done

# User-space instructions of one exchange under callgrind (no other work on the machine
# changes them): the counts of ConnectionTest::RunTest and of the C client's Exchange, one
# thread for 3 s each, over the exchanges made.
if command -v valgrind > /dev/null; then
  rm -f "$work/log/"*
  { sleep 3; } | valgrind --tool=callgrind \
    --toggle-collect='gw::conntest::ConnectionTest::RunTest()' \
    --callgrind-out-file="$work/ours.callgrind" "$gatewright" /t "$size_in" "$return_size" 1 \
    > /dev/null 2>&1
  ours=$(logged_exchanges)
  valgrind --tool=callgrind --toggle-collect='Exchange*' \
    --callgrind-out-file="$work/peer.callgrind" "$peer" "$relay" "$work/request" 1 3 \
    > "$work/peer.out" 2> /dev/null
  read -r theirs _ < "$work/peer.out"
  echo "$(sed -n 's/^summary: *//p' "$work/ours.callgrind") $ours" \
       "$(sed -n 's/^summary: *//p' "$work/peer.callgrind") $theirs" |
    awk '{ printf "user-space instructions per exchange (callgrind): ours %.0f, peer %.0f, " \
                  "ratio %.2f\n", $1 / $2, $3 / $4, ($1 / $2) / ($3 / $4) }'
fi

echo
echo "XML parse against RapidXML (CPU time, theirs / ours: goal >= 1.00) and tree memory"
echo "against pugixml (ours / theirs: goal <= 1.00):"
"$build/bench/xml_bench" --benchmark_filter='^Parse(Gatewright|Rapidxml)/[0-5]/0$' \
  --benchmark_repetitions="$rounds" --benchmark_min_time=0.2 > "$work/xml.out" 2>&1
sed -n '/^Speed of Gatewright/,$p' "$work/xml.out" | grep -v '^Parse time'

# Instructions per parse under callgrind (no other work on the machine changes them).
if command -v valgrind > /dev/null; then
  instructions() { # $1 = gatewright or rapidxml, $2 = document number, $3 = parses
    valgrind --tool=callgrind --toggle-collect=ParseRepeatedly \
      --callgrind-out-file="$work/callgrind.out" "$build/bench/xml_instructions" "$1" "$2" "$3" \
      > /dev/null 2>&1
    sed -n 's/^summary: *//p' "$work/callgrind.out" | awk -v n="$3" '{ printf "%.0f", $1 / n }'
  }
  echo
  echo "XML parse in instructions per parse (callgrind; theirs / ours: goal >= 1.00):"
  printf '%-42s %10s %10s %10s\n' "" gatewright rapidxml ratio
  for document in 0 4; do  # the settings file 1000 times, the 0.1 MB catalog 10 times
    parses=10
    name="catalog 0.1 MB"
    if [ "$document" -eq 0 ]; then
      parses=1000
      name=settings
    fi
    ours=$(instructions gatewright "$document" "$parses")
    theirs=$(instructions rapidxml "$document" "$parses")
    printf '%-42s %10s %10s %10s\n' "Parse $name" "$ours" "$theirs" \
      "$(echo "$ours $theirs" | awk '{ printf "%.2f", $2 / $1 }')"
  done
fi

echo
if [ -x /usr/bin/Xvfb ]; then
  # A start takes tens of milliseconds and a busy machine moves it by as much, so the
  # window is timed in more rounds than the rest (the two programs taking turns).
  echo "Window start against a minimal Qt dialog with the same controls and texts (goal <= 1.2),"
  echo "least of $window_rounds starts each:"
  "$build/bench/window_start_bench" "$gatewright" "$build/bench/minimal_dialog" \
    "$window_rounds" | grep 'first paint'
else
  echo "Window start: left out, Xvfb is not installed."
fi
