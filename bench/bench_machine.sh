# What the load scripts in bench/ share (sourced, not run): finding the built programs, a
# fake machine in a temporary folder that names the core server and keeps the trace log
# in a folder of its own, the stand-in relay on a free port, and one request of the ping
# runner captured byte for byte.
# The sourcing script sets `build` (the build folder) and `script` (its name for messages).

# The first executable file called $1 below $build.
find_program() {
  found=$(find "$build" -type f -name "$1" -perm -u+x | head -n 1)
  [ -n "$found" ] || { echo "$script: $1 not found below $build" >&2; exit 1; }
  echo "$found"
}

# Waits (bounded) until a file has content.
wait_for_file() {
  tries=0
  while [ ! -s "$1" ]; do
    tries=$((tries + 1))
    [ $tries -le 200 ] || { echo "$script: $1 never appeared" >&2; exit 1; }
    sleep 0.05
  done
}

# Makes $work, removed with the processes in $relay_pid and $capture_pid on exit, with the
# registry naming core $core and the log folder $work/log; exports GATEWRIGHT_SYSROOT.
make_bench_machine() {
  work=$(mktemp -d)
  relay_pid=
  capture_pid=
  trap bench_cleanup EXIT INT TERM
  mkdir -p "$work/etc/corvane" "$work/log" "$work/tmp" "$work/var/tmp"
  printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Marlo\Corvane\CVWM]' "\"CoreServer\"=\"$core\"" '' \
    '[HKEY_LOCAL_MACHINE\SOFTWARE\Corvane\Fleetwise\Setup]' "\"LogPath\"=\"$work/log\"" \
    > "$work/etc/corvane/registry.reg"
  export GATEWRIGHT_SYSROOT="$work"
}

bench_cleanup() {
  [ -n "$capture_pid" ] && kill "$capture_pid" 2>/dev/null || true
  [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null && wait "$relay_pid" 2>/dev/null || true
  rm -rf "$work"
}

# Starts $1 (gatewright-relay) on a free port; sets $relay and exports GATEWRIGHT_RELAY.
start_relay() {
  "$1" --listen 127.0.0.1:0 --ready-file "$work/relay.address" >/dev/null 2>&1 &
  relay_pid=$!
  wait_for_file "$work/relay.address"
  relay=$(head -n 1 "$work/relay.address")
  export GATEWRIGHT_RELAY="$relay"
}

# The exchanges the trace logs in $work/log count, and the failed ones.
logged_exchanges() {
  cat "$work/log/"* | sed -n 's/.*Ping succeeded \([0-9]*\) times.*/\1/p' |
    awk '{ sum += $1 } END { print sum + 0 }'
}
failed_exchanges() {
  cat "$work/log/"* | grep -c 'Ping failed\|Response problem\|Soap response' || true
}

# Captures one request exactly as "$1 /t $2 $3 1" sends it: $work/request.head (without
# the blank line that ends it), $work/request.body, and $work/request (the whole request).
capture_request() {
  cat > "$work/capture.py" <<'EOF'
import os, socket, sys
work = sys.argv[1]
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
with open(work + "/capture.port.tmp", "w") as f:
    f.write("127.0.0.1:%d" % server.getsockname()[1])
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
open(work + "/request", "wb").write(head + b"\r\n\r\n" + body[:length])
connection.close()
EOF
  python3 "$work/capture.py" "$work" &
  capture_pid=$!
  wait_for_file "$work/capture.port"
  # Standard input ends (the box's OK) as soon as the capture is done.
  tail --pid="$capture_pid" -s 0.05 -f /dev/null |
    GATEWRIGHT_RELAY=$(cat "$work/capture.port") "$1" /t "$2" "$3" 1 >/dev/null
  capture_pid=
}
