#!/usr/bin/env bash
# Takes screenshots of the running program under Xvfb, in English and in German: the main
# window on both tabs, and the Working dialog after a connection test through the stand-in
# relay (its rendered text and its verdict). The pictures go to docs/.
# Needs a build (scripts/build.sh) and the packages of scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

REPO=$(pwd)
ROOT="$REPO/build/screenshot-root"
AGENT="$ROOT/opt/corvane/agent"
PROGRAM="$REPO/build/bin/gatewright"
RELAY_PROGRAM="$REPO/build/tools/gatewright-relay"
OUT="$REPO/docs"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

. scripts/fake-machine-lib.sh

# A fresh machine whose agent uses the gateway below; $1 is the language setting.
lay_out_machine() {
  rm -rf "$ROOT"
  mkdir -p "$ROOT/etc/corvane" "$ROOT/tmp" "$ROOT/var/tmp" "$AGENT/tbxroot/broker" \
           "$AGENT/tbxroot/certs"
  cat > "$ROOT/etc/corvane/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]
"ImagePath"=$(reg_string "\"$AGENT/agentsvc\" --service")

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo]
"CurrentLanguage"="$1"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"="$RELAY"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]
"UniqueID"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff
REG
  write_screenshot_settings "$AGENT/tbxroot/broker/broker.conf.xml"
}

start_xvfb() {
  local number_file="$REPO/build/screenshot-display"
  rm -f "$number_file"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$number_file" 2>/dev/null &
  pids+=($!)
  until [ -s "$number_file" ]; do sleep 0.1; done
  export DISPLAY=":$(cat "$number_file")"
}

start_relay() {
  mkdir -p "$REPO/build"
  local ready="$REPO/build/screenshot-relay.address"
  rm -f "$ready"
  "$RELAY_PROGRAM" --listen 127.0.0.1:0 --ready-file "$ready" --ca-dir "$REPO/build/screenshot-ca" \
    --temp-dir "$ROOT/tmp" >/dev/null 2>&1 &
  pids+=($!)
  until [ -s "$ready" ]; do sleep 0.1; done
  RELAY=$(head -n 1 "$ready")
}

# The picture of one window.
shoot() {
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng > "$OUT/$2.png"
  echo "docs/$2.png"
}

# Runs the program with language setting $1 and locale $3 (the diagnostic text follows the
# system's language) and takes its pictures, named with suffix $2.
pictures() {
  lay_out_machine "$1"
  LC_ALL="$3" GATEWRIGHT_SYSROOT="$ROOT" GATEWRIGHT_RELAY="$RELAY" "$PROGRAM" 2>/dev/null &
  local program=$!
  local window
  window=$(xdotool search --sync --onlyvisible --name "^Corvane Gatehouse$" | head -n 1)
  sleep 0.5
  shoot_pages_and_press_test "$window" "$2"
  local dialog=""
  until [ -n "$dialog" ]; do
    dialog=$(xdotool search --onlyvisible --name "^Corvane Gatehouse$" | grep -v "^$window$" || true)
    sleep 0.2
  done
  # The relay's record is complete within a second; the renderer shows the verdict after it.
  sleep 3
  shoot "$dialog" "working-$2"
  xdotool key --window "$dialog" Escape 2>/dev/null || true
  sleep 0.3
  kill "$program"
  wait "$program" 2>/dev/null || true
}

mkdir -p "$OUT"
start_xvfb
RELAY=127.0.0.1:1 # replaced once the stand-in listens
start_relay
pictures ENU en en_US.UTF-8
pictures DEU de de_DE.UTF-8
