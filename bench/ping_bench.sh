#!/bin/sh
# Exchanges per second of "gatewright /t" against the stand-in relay with 1, 2 and 4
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

# 1. Capture one request exactly as gatewright sends it, so that ab posts the same bytes.
cat > "$work/capture.py" <<'EOF'
import socket, sys
work = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
with open(work + "/capture.port.tmp", "w") as f:
    f.write("127.0.0.1:%d" % server.getsockname()[1])
import os
os.rename(work + "/capture.port.tmp", work + "/capture.port")
connection, _ = server.accept()
server.close()
data = b""
while b"\r\n\r\n" not in data:
    data += connection.recv(65536)
head, body = data.split(b"\r\n\r\n", 1)
length = 0
for line in head.split(b"\r\n")[1:]:
    name, _, value = line.partition(b":")
    if name.strip().lower() == b"content-length":
        length = int(value.strip())
while len(body) < length:
    body += connection.recv(65536)
open(work + "/request.head", "wb").write(head)
open(work + "/request.body", "wb").write(body[:length])
connection.close()
EOF
python3 "$work/capture.py" "$work" &
capture_pid=$!
wait_for_file "$work/capture.port"
# Standard input ends (the box's OK) as soon as the capture is done.
tail --pid="$capture_pid" -s 0.05 -f /dev/null |
  GATEWRIGHT_RELAY=$(cat "$work/capture.port") "$gatewright" /t "$size_in" "$return_size" 1 >/dev/null
capture_pid=
soap_action=$(tr -d '\r' < "$work/request.head" | sed -n 's/^SOAPAction://p')
content_type=$(tr -d '\r' < "$work/request.head" | sed -n 's/^Content-Type://p')

# 2. The stand-in relay on a free port.
start_relay "$relay_program"

now() { date +%s.%N; }

# Exchanges per second of gatewright with $1 threads: the sum of the counts of its
# "Ping succeeded" lines over the run.
gatewright_rate() {
  rm -f "$work/log/"*
  start=$(now)
  sleep "$seconds" | "$gatewright" /t "$size_in" "$return_size" "$1" >/dev/null
  end=$(now)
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
for threads in 1 2 4; do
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
