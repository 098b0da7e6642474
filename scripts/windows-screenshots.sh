#!/usr/bin/env bash
# Takes screenshots of the Windows program under Wine on Xvfb, in English and in German:
# the main window on both tabs, and the Working dialog after a connection test through the
# stand-in relay (running natively on loopback). English is the prefix's language; German
# comes from the user's display language (LANG=de_DE.UTF-8, which Wine reports through
# GetUserDefaultUILanguage), with DEUgwrt.dll beside the program. Xvfb has no window
# manager, so Wine draws the windows' frames itself. The pictures go to docs/windows-*.png.
# Installs and builds what it needs: the packages (install-deps.sh --windows), the Windows
# program (scripts/build-windows.sh) and the relay (scripts/build.sh).
# usage: bash scripts/windows-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-window-lib.sh
. scripts/fake-machine-lib.sh
repo=$(pwd)
out_dir=$repo/docs
work=$repo/build-windows/screenshots
relay_program=$repo/build/tools/gatewright-relay

bash scripts/install-deps.sh --windows
bash scripts/build-windows.sh --target gatewright --target DEUgwrt --target gatewright_catalogs
bash scripts/build.sh --target gatewright-relay

export WINEPREFIX=$work/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
drive=$WINEPREFIX/drive_c
pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"

# ---- The display.
start_xvfb "$work/display"
pids+=("$xvfb_pid")

# ---- The stand-in relay, writing its diagnostic files into the prefix's system temp
# folder, where the program looks for them.
wineboot -i >/dev/null 2>&1
mkdir -p "$drive/windows/temp"
"$relay_program" --listen 127.0.0.1:0 --ready-file "$work/relay.address" \
  --ca-dir "$work/ca" --temp-dir "$drive/windows/temp" >/dev/null 2>"$work/relay.log" &
pids+=($!)
wait_for_ready_file "$work/relay.address" "$work/relay.log"
relay=$(head -n 1 "$work/relay.address")

# ---- The machine: an agent in C:\agent whose gateway settings name a Gatehouse, the
# program with its German module and catalogs in C:\Gatewright.
use_wine_frames
wine reg add 'HKLM\SYSTEM\CurrentControlSet\Services\TBX8' /v ImagePath \
  /d '"C:\agent\agentsvc.exe" /service' /f >/dev/null
wine reg add 'HKLM\SOFTWARE\Marlo\Corvane\CVWM' /v CoreServer /d "$relay" /f >/dev/null
wine reg add 'HKLM\SOFTWARE\Corvane\Common Api' /v UniqueID /t REG_BINARY \
  /d 00112233445566778899aabbccddeeff /f >/dev/null
mkdir -p "$drive/agent/tbxroot/broker" "$drive/agent/tbxroot/certs" "$drive/Gatewright"
write_screenshot_settings "$drive/agent/tbxroot/broker/broker.conf.xml"
cp build-windows/bin/gatewright.exe build-windows/bin/DEUgwrt.dll build-windows/bin/*.strings.xml \
  "$drive/Gatewright/"

# The picture of one window.
shoot() {
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng > "$out_dir/windows-$2.png"
  echo "docs/windows-$2.png"
}

# Runs the program with locale $1 and takes its pictures, named with suffix $2.
pictures() {
  LANG=$1 GATEWRIGHT_RELAY=$relay wine 'C:\Gatewright\gatewright.exe' >/dev/null 2>&1 &
  local program=$!
  local window
  window=$(wait_for_window "" 60)
  [ -n "$window" ] || { echo "the program's window did not open" >&2; exit 1; }
  sleep 1
  shoot_pages_and_press_test "$window" "$2"
  local dialog
  dialog=$(wait_for_window "$window" 20)
  [ -n "$dialog" ] || { echo "Test did not open the Working dialog" >&2; exit 1; }
  # The relay's record is complete within a second; the renderer shows the verdict after it.
  sleep 3
  shoot "$dialog" "working-$2"
  # Close of the dialog, then of the main window (no unsaved settings: it closes without
  # asking); the mouse, as Wine gives keys to the main window alone.
  click_working_close "$dialog"
  sleep 0.5
  click_main_close "$window"
  wait_for_exit "$program" 20 || { echo "the program did not close" >&2; exit 1; }
  wineserver -w
}

mkdir -p "$out_dir"
pictures en_US.UTF-8 en
pictures de_DE.UTF-8 de
