#!/usr/bin/env bash
# Runs gatewright on a demo machine: installs packages, builds, lays out a fake machine
# root under build/demo-root, runs the program there and shows the trace log it wrote.
# Idempotent: every run starts from a fresh demo root.
set -euo pipefail
cd "$(dirname "$0")/.."

REPO=$(pwd)
ROOT="$REPO/build/demo-root"
AGENT="$ROOT/opt/corvane/agent"
PROGRAM_DIR="$ROOT/opt/gatewright"
PROGRAM="$PROGRAM_DIR/gatewright"
LOG="$PROGRAM_DIR/gatewright.log"

step() { printf '\n== %s\n' "$*"; }

# A text as a quoted value of the registry file.
reg_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

install_and_build() {
  step "Installing packages and building"
  bash scripts/install-deps.sh
  bash scripts/build.sh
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

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"="core.example.test"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]
"UniqueID"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff
REG
  echo "registry:"
  sed 's/^/  /' "$ROOT/etc/corvane/registry.reg"
}

install_program() {
  step "Installing gatewright as $PROGRAM"
  cp build/src/shell/gatewright "$PROGRAM"
}

# Runs gatewright on the demo machine; message boxes print on the terminal and are
# answered by the end of standard input.
run_gatewright() {
  step "gatewright $*"
  local code=0
  GATEWRIGHT_SYSROOT="$ROOT" "$PROGRAM" "$@" < /dev/null || code=$?
  echo "exit code: $code"
}

show_log() {
  step "Trace log $LOG"
  if [ -f "$LOG" ]; then cat "$LOG"; else echo "(no trace log was written)"; fi
}

install_and_build
lay_out_machine
install_program
run_gatewright /h
show_log
