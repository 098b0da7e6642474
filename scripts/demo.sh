#!/usr/bin/env bash
# Runs gatewright on a demo machine: installs packages, builds what the demo runs (the
# program with its modules and catalogs, and the stand-in), lays out a fake machine
# root under build/demo-root, starts the stand-in relay and core server on loopback, and
# runs the program's command-line modes there: the usage box, the connection test with
# several threads (plain and with credentials), a certificate request by SOAP and one by
# upload. Then it shows the certificate and the trace log the program wrote.
# Idempotent: every run starts from a fresh demo root.
set -euo pipefail
cd "$(dirname "$0")/.."

REPO=$(pwd)
ROOT="$REPO/build/demo-root"
AGENT="$ROOT/opt/corvane/agent"
PROGRAM_DIR="$ROOT/opt/gatewright"
PROGRAM="$PROGRAM_DIR/gatewright"
LOG="$PROGRAM_DIR/gatewright.log"
BROKER="$AGENT/tbxroot/broker"
RELAY_PROGRAM="$REPO/build/tools/gatewright-relay"
# The credentials the stand-in's secure path accepts; the agent's stored-credentials
# file carries them for the unattended certificate request.
DEMO_USER=demo
DEMO_PASSWORD=demo-secret
relay_pid=
trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

step() { printf '\n== %s\n' "$*"; }

# reg_string (a quoted value of the registry file), wait_for_ready_file.
. scripts/fake-machine-lib.sh

install_and_build() {
  step "Installing packages and building"
  bash scripts/install-deps.sh
  # Building the program builds its modules and catalogs with it; not the test suite.
  bash scripts/build.sh --target gatewright --target gatewright-relay
}

lay_out_machine() {
  step "Laying out the demo machine in $ROOT"
  rm -rf "$ROOT"
  mkdir -p "$ROOT/etc/corvane" "$ROOT/tmp" "$ROOT/var/tmp" \
           "$AGENT/tbxroot/broker" "$AGENT/tbxroot/certs" "$PROGRAM_DIR"
  # LogPath stays unset, so the trace log lies beside the program.
  cat > "$ROOT/etc/corvane/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]
"ImagePath"=$(reg_string "\"$AGENT/agentsvc\" --service")

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]
"UniqueID"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff
REG
  echo "registry:"
  sed 's/^/  /' "$ROOT/etc/corvane/registry.reg"
}

# The program with what it loads from beside itself, as an unpacked copy lies: the window
# and German resource modules and the message catalogs.
install_program() {
  step "Installing gatewright as $PROGRAM"
  cp build/bin/gatewright build/bin/*.so build/bin/*.strings.xml "$PROGRAM_DIR"
  ls "$PROGRAM_DIR" | sed 's/^/  /'
}

# Runs gatewright on the demo machine, away from any desktop display: message boxes print
# on the terminal and are answered (OK) by the end of standard input, which comes after
# $HOLD seconds.
HOLD=0
run_gatewright() {
  step "gatewright $*"
  local code=0
  sleep "$HOLD" | env -u DISPLAY -u WAYLAND_DISPLAY GATEWRIGHT_SYSROOT="$ROOT" \
    GATEWRIGHT_RELAY="${RELAY:-}" "$PROGRAM" "$@" ||
    code=$?
  echo "exit code: $code"
}

# The stand-in for the gateway relay and the core server, on a free loopback port. It
# signs certificate requests with a test CA of its own, and delivers the certificate of
# an uploaded request into the agent folder two seconds later.
start_relay() {
  step "Starting the stand-in relay and core server"
  rm -f "$ROOT/relay.address"
  "$RELAY_PROGRAM" --listen 127.0.0.1:0 --ready-file "$ROOT/relay.address" \
    --user "$DEMO_USER" --password "$DEMO_PASSWORD" --ca-dir "$ROOT/ca" \
    --agent-folder "$AGENT" --delivery-delay-ms 2000 >/dev/null 2>"$ROOT/relay.log" &
  relay_pid=$!
  wait_for_ready_file "$ROOT/relay.address" "$ROOT/relay.log"
  RELAY=$(head -n 1 "$ROOT/relay.address")
  echo "listening on $RELAY"
  # The core server is reached through the relay by name for SOAP, and directly for the
  # upload: the stand-in plays both, so the core server's name is its address.
  cat >> "$ROOT/etc/corvane/registry.reg" <<REG

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"="$RELAY"
REG
}

# The stored-credentials file an installation leaves for unattended requests: Base64 of
# bytes whose 8th and every 16th after it spell "user:password"; the rest is filler.
write_stored_credentials() {
  local text="$DEMO_USER:$DEMO_PASSWORD" bytes="" i
  for ((i = 0; i < ${#text}; i++)); do
    bytes+="Gatewri${text:i:1}ght-fill"
  done
  printf '%s' "$bytes" | base64 -w 0 > "$BROKER/Gatewright.lng"
}

show_certificate() {
  step "Client certificate $BROKER/broker.crt"
  if [ -f "$BROKER/broker.crt" ]; then
    openssl x509 -in "$BROKER/broker.crt" -noout -subject -issuer
    tr -d '\r' < "$BROKER/broker.crt" | sed -n '/^\[CVFW\]/,$p'
    openssl verify -CAfile "$ROOT/ca/ca.crt" "$BROKER/broker.crt"
  else
    echo "(no certificate)"
  fi
}

# The trace log, with each run of the connection test's report lines cut to its first
# three and a count of the rest.
show_log() {
  step "Trace log $LOG"
  if [ ! -f "$LOG" ]; then echo "(no trace log was written)"; return; fi
  awk '/ Ping succeeded / { if (++run <= 3) print; next }
       { if (run > 3) printf "  ... %d more \"Ping succeeded\" lines\n", run - 3; run = 0; print }
       END { if (run > 3) printf "  ... %d more \"Ping succeeded\" lines\n", run - 3 }' "$LOG"
}

install_and_build
lay_out_machine
install_program
run_gatewright /h
run_gatewright --status
start_relay
HOLD=2 run_gatewright /t 100 200 4
HOLD=1 run_gatewright /t 50 50 2 "$DEMO_USER" "$DEMO_PASSWORD"
write_stored_credentials
run_gatewright /d /r
show_certificate
rm -f "$BROKER/broker.crt"
echo "(the upload's certificate is delivered after 2 s and found at the first check, 10 s on)"
run_gatewright /r
show_certificate
run_gatewright --renew-within 30 /r
run_gatewright --status
show_log
