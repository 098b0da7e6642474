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

find_program() {
  found=$(find "$build" -type f -name "$1" -perm -u+x | head -n 1)
  [ -n "$found" ] || { echo "ping_bench: $1 not found below $build" >&2; exit 1; }
  echo "$found"
}
gatewright=${GATEWRIGHT_PROGRAM:-$(find_program gatewright)}
relay_program=${RELAY_PROGRAM:-$(find_program gatewright-relay)}

work=$(mktemp -d)
relay_pid=
capture_pid=
cleanup() {
  [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

core=core.example.test
web_path=/corvane/fleetwise/core/RemoteControlLogging/RemoteControlLog.asmx

# A fake machine: the core server's name, and the trace log in a folder of its own.
mkdir -p "$work/etc/corvane" "$work/log" "$work/tmp" "$work/var/tmp"
cat > "$work/etc/corvane/registry.reg" <<EOF
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"="$core"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]
"LogPath"="$work/log"
EOF
export GATEWRIGHT_SYSROOT="$work"

# Waits (bounded) until a file has content.
wait_for_file() {
  tries=0
  while [ ! -s "$1" ]; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || { echo "ping_bench: $1 never appeared" >&2; exit 1; }
    sleep 0.05
  done
}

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
"$relay_program" --listen 127.0.0.1:0 --ready-file "$work/relay.address" >/dev/null 2>&1 &
relay_pid=$!
wait_for_file "$work/relay.address"
relay=$(head -n 1 "$work/relay.address")
export GATEWRIGHT_RELAY="$relay"

now() { date +%s.%N; }

# Exchanges per second of gatewright with $1 threads: the sum of the counts of its
# "Ping succeeded" lines over the time from its start to the box's OK, as ab counts its
# requests over its run. (After OK the runner pauses 500 ms at a time until its threads
# have finished their last exchange; that wait is no exchange time.)
gatewright_rate() {
  rm -f "$work/log/"*
  start=$(now)
  { sleep "$seconds"; now > "$work/stopped"; } | "$gatewright" /t "$size_in" "$return_size" "$1" >/dev/null
  end=$(cat "$work/stopped")
  exchanges=$(cat "$work/log/"* | sed -n 's/.*Ping succeeded \([0-9]*\) times.*/\1/p' |
              awk '{ sum += $1 } END { print sum + 0 }')
  failed=$(cat "$work/log/"* | grep -c 'Ping failed\|Response problem\|Soap response' || true)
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
