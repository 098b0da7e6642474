#!/usr/bin/env bash
# Runs the Linux and the Windows program (under Wine, WINEPREFIX set by the caller) on the
# same fake machine against the stand-in relay: /h, /t 100 200 4 (with two seconds of
# pings) and /d /r. Their trace logs, apart from times, ports and the number of pings,
# must hold the same lines. Each program runs in a machine laid out afresh at the same
# path, so that the paths in the lines match (Wine reaches Linux paths through drive Z:).
# usage: bash scripts/windows-trace-check.sh LINUX_PROGRAM WINDOWS_PROGRAM RELAY_PROGRAM
set -euo pipefail
. "$(dirname "$0")/fake-machine-lib.sh"
linux_program=$1
windows_program=$2
relay_program=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/gatewright-trace-check.XXXXXX")
machine=$work/machine
agent=$machine/opt/corvane/agent
relay_pid=
trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

lay_out_machine() {
  rm -rf "$machine"
  mkdir -p "$machine/etc/corvane" "$machine/tmp" "$machine/var/tmp" "$machine/log" \
           "$agent/tbxroot/broker" "$agent/tbxroot/certs"
  "$relay_program" --listen 127.0.0.1:0 --ready-file "$machine/relay.address" \
    --user operator --password secret --ca-dir "$machine/ca" --agent-folder "$agent" \
    >/dev/null 2>"$machine/relay.log" &
  relay_pid=$!
  wait_for_ready_file "$machine/relay.address" "$machine/relay.log"
  relay=$(head -n 1 "$machine/relay.address")
  cat > "$machine/etc/corvane/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]
"ImagePath"=$(reg_string "\"$agent/agentsvc\" --service")

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]
"UniqueID"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]
"LogPath"=$(reg_string "$machine/log")

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"=$(reg_string "$relay")
REG
  # The stored credentials of an unattended SOAP request (operator:secret).
  local text="operator:secret" bytes="" i
  for ((i = 0; i < ${#text}; i++)); do bytes+="Gatewri${text:i:1}ght-fill"; done
  printf '%s' "$bytes" | base64 -w 0 > "$agent/tbxroot/broker/Gatewright.lng"
}

stop_relay() {
  kill "$relay_pid" 2>/dev/null || true
  wait "$relay_pid" 2>/dev/null || true
  relay_pid=
}

# Runs one program (its command words first) through the three modes; the trace log's
# lines, normalised, on standard output.
run_modes() {
  lay_out_machine
  local run=(env -u DISPLAY -u WAYLAND_DISPLAY GATEWRIGHT_SYSROOT="$machine"
             GATEWRIGHT_RELAY="$relay" "$@")
  "${run[@]}" /h </dev/null >/dev/null
  sleep 2 | "${run[@]}" /t 100 200 4 >/dev/null
  "${run[@]}" /d /r </dev/null >/dev/null 2>&1 || true
  stop_relay
  # Times, the relay's port, the key (the certificate's fingerprint and length, the
  # creation time in its subject's ST, its dates) and the number of pings in two seconds differ from run to
  # run, and the repeated lines of a
  # run count once. The computer name in the subject is Windows' NetBIOS name, which
  # Windows keeps in capitals: its case does not count.
  sed -E -e 's/^[A-Z][a-z]{2}, [0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8} //' \
         -e 's/127\.0\.0\.1:[0-9]+/127.0.0.1:PORT/g' \
         -e 's/(SHA-[0-9]+ )[0-9A-F:]+/\1FINGERPRINT/' -e 's/ST=[0-9A-F]+,/ST=TIME,/' \
         -e 's/(OU=)([^,]*)/\1\L\2/' \
         -e 's/expires [0-9: -]+ UTC/expires DATE UTC/' -e 's/read [0-9]+ bytes/read N bytes/' \
         -e 's/succeeded [0-9]+ times, average time [0-9]+/succeeded N times, average time N/' \
         "$machine/log/gatewright.log" | awk '!seen[$0]++'
}

run_modes "$linux_program" > "$work/linux.lines"
run_modes wine "$windows_program" > "$work/windows.lines"
if ! diff -u "$work/linux.lines" "$work/windows.lines"; then
  echo "windows-trace-check: the Windows program's trace lines differ from Linux's (above)" >&2
  exit 1
fi
echo "windows-trace-check: /h, /t and /d /r give the same $(wc -l < "$work/linux.lines") distinct trace lines on Linux and under Wine:"
sed 's/^/  /' "$work/linux.lines"
