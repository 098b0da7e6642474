#!/bin/sh
# Exchanges per second of "gatewright /t" against the stand-in relay with 1, 2, 4 and 8
# threads, next to ab posting the very same request at the same concurrency with a new
# connection per request, and the ratio of the two rates.
#
# Usage: bench/ping_bench.sh BUILD_DIR [SECONDS] [ROUNDS] [SIZE_IN] [RETURN_SIZE]
# Each concurrency runs ROUNDS times, the two programs taking turns, and the best rate
# of each counts, so that a burst of other work on the machine does not decide the ratio.
# BUILD_DIR holds the built gatewright and gatewright-relay (any build type; Release
# gives the figures that matter); GATEWRIGHT_PROGRAM and RELAY_PROGRAM name other ones.
# Needs ab (apache2-utils) and python3.
set -eu

build=${1:?usage: ping_bench.sh BUILD_DIR [SECONDS] [ROUNDS] [SIZE_IN] [RETURN_SIZE]}
seconds=${2:-3}
rounds=${3:-3}
size_in=${4:-100}
return_size=${5:-200}

script=ping_bench
core=core.example.test
. "$(dirname "$0")/bench_machine.sh"
gatewright=${GATEWRIGHT_PROGRAM:-$(find_program gatewright)}
relay_program=${RELAY_PROGRAM:-$(find_program gatewright-relay)}
web_path=/corvane/fleetwise/core/RemoteControlLogging/RemoteControlLog.asmx
make_bench_machine

# 1. One request exactly as gatewright sends it, so that ab posts the same bytes.
capture_request "$gatewright" "$size_in" "$return_size"
soap_action=$(tr -d '\r' < "$work/request.head" | sed -n 's/^SOAPAction://p')
content_type=$(tr -d '\r' < "$work/request.head" | sed -n 's/^Content-Type://p')

# 2. The stand-in relay on a free port.
start_relay "$relay_program"

now() { date +%s.%N; }

# Exchanges per second of gatewright with $1 threads: the sum of the counts of its
# "Ping succeeded" lines over the time from its start to the box's OK, as ab counts its
# requests over its run. (After OK the runner pauses 500 ms at a time until its threads
# have finished their last exchange; that wait is no exchange time.)
gatewright_rate() {
  rm -f "$work/log/"*
  start=$(now)
  { sleep "$seconds"; now > "$work/stopped"; } | "$gatewright" /t "$size_in" "$return_size" "$1" >/dev/null
  # The rate is over the run up to OK, as ab's is over its own run: the runner's stop wait
  # after OK sends nothing.
  end=$(cat "$work/stopped")
  exchanges=$(logged_exchanges)
  failed=$(failed_exchanges)
  [ "$failed" -eq 0 ] || echo "ping_bench: $failed failed exchanges with $1 threads" >&2
  echo "$exchanges $start $end" | awk '{ printf "%.0f", $1 / ($3 - $2) }'
}

# Requests per second of ab with concurrency $1, the same request, no keep-alive.
ab_rate() {
  ab -q -t "$seconds" -n 100000000 -c "$1" -p "$work/request.body" -T "$content_type" \
     -H "SOAPAction:$soap_action" -X "$relay" "http://$core$web_path" > "$work/ab.out" 2>&1 || true
  if grep -q '^Non-2xx responses' "$work/ab.out" || ! grep -q '^Failed requests: *0$' "$work/ab.out"; then
    echo "ping_bench: ab saw failed answers with concurrency $1" >&2
  fi
  sed -n 's/^Requests per second: *\([0-9.]*\).*/\1/p' "$work/ab.out" | awk '{ printf "%.0f", $1 }'
}

larger() { echo "$1 $2" | awk '{ print ($1 > $2) ? $1 : $2 }'; }

echo "request: $(wc -c < "$work/request.body") bytes of envelope, $return_size characters back;" \
     "best of $rounds runs of $seconds s"
printf '%-8s %16s %16s %8s\n' threads gatewright/s ab/s ratio
for threads in 1 2 4 8; do
  ours=0
  theirs=0
  round=0
  while [ $round -lt "$rounds" ]; do
    ours=$(larger "$ours" "$(gatewright_rate "$threads")")
    theirs=$(larger "$theirs" "$(ab_rate "$threads")")
    round=$((round + 1))
  done
  ratio=$(echo "$ours $theirs" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else print "n/a" }')
  printf '%-8s %16s %16s %8s\n' "$threads" "$ours" "$theirs" "$ratio"
done
