#!/usr/bin/env bash
# Checks that the Windows program's window works under Wine on Xvfb (WINEPREFIX set by the
# caller): it opens with the main window's title; the arrow keys switch the pages and Tab
# goes from the tab control into the page and on to Test (the two Tab-key filters); Test
# opens the Working dialog (its connection refused: the relay's address is a closed port)
# and the dialog's Close closes it; Shift+Tab goes back to Send, which ends with a message
# (no agent is installed, so no request can be made) that OK closes; after a click on
# another route of the gateway page, Tab leaves the page from its last tab stop for the
# main window's Close, which asks about the unsaved settings; Cancel keeps the window, and
# OK on the next question ends the program with exit status 0.
# usage: bash scripts/windows-window-check.sh WINDOWS_PROGRAM
set -euo pipefail
. "$(dirname "$0")/windows-window-lib.sh"
program_exe=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/gatewright-window-check.XXXXXX")
xvfb_pid=
program=
cleanup() {
  if [ -n "$program" ]; then kill "$program" 2>/dev/null || true; fi
  # The prefix's processes go before their display does.
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "windows-window-check: $*" >&2
  sed 's/^/  program: /' "$work/program.log" >&2
  exit 1
}

# Wine's desktop outlives its programs for a while: one that earlier programs of the prefix
# started without a display would take the window's too. It goes first.
wineserver -k 2>/dev/null || true
start_xvfb "$work/display"
use_wine_frames

GATEWRIGHT_RELAY=127.0.0.1:1 wine "$program_exe" >"$work/program.log" 2>&1 &
program=$!
window=$(wait_for_window "" 60)
[ -n "$window" ] || fail "no window titled \"Corvane Gatehouse\" appeared"
echo "The main window opened: \"$(xdotool getwindowname "$window")\""

# The tab control has the focus: Right shows the gateway page, Left the certificate page
# again; Tab on the tab control goes into the page (user), Tab through it (password,
# Send) to Test.
xdotool key --window "$window" Right Left Tab Tab Tab Tab space
dialog=$(wait_for_window "$window" 20)
[ -n "$dialog" ] || fail "Test did not open the Working dialog"
echo "Test opened the Working dialog"
# Close is enabled once the request is known not to go out.
sleep 2
click_working_close "$dialog"
sleep 1
[ -z "$(windows_titled | grep -x "$dialog")" ] || fail "Close did not close the Working dialog"
echo "Close closed the Working dialog"

# Send: the request cannot be made (the agent is not installed), and its failure comes in
# a box with OK alone. The focus came back to Test with the main window: Shift+Tab goes
# back to Send inside the page.
xdotool key --window "$window" shift+Tab space
box=$(wait_for_window "$window" 60)
[ -n "$box" ] || fail "Shift+Tab and space on Test did not press Send"
click_box_button "$box" 1 1
sleep 1
[ -z "$(windows_titled | grep -x "$box")" ] || fail "OK did not close the message of Send"
echo "Shift+Tab from Test reached Send, which ended with a message; OK closed it"

# The gateway page's tab, and its radio button "Connect directly to CVFW core" (not the
# saved route: the settings are unsaved). Close then asks; Cancel keeps the window, OK
# ends the program.
click_dialog_units "$window" 299 346 111 13
sleep 0.5
click_dialog_units "$window" 299 346 27 247
sleep 0.5
# Tab goes from that radio button to Update (the dialog manager passes over the group's
# unchecked buttons; the change enabled Update), and Tab on Update, the page's last tab
# stop, leaves the page for the main window's Close.
xdotool key --window "$window" Tab Tab space
box=$(wait_for_window "$window" 20)
[ -n "$box" ] || fail "Close, reached by Tab from the page, did not ask about the unsaved settings"
click_box_button "$box" 2 2
sleep 1
kill -0 "$program" 2>/dev/null && [ -n "$(windows_titled | grep -x "$window")" ] ||
  fail "Cancel on the question did not keep the window"
echo "Tab left the gateway page for Close, which asked about the unsaved settings; Cancel kept the window"
click_main_close "$window"
box=$(wait_for_window "$window" 20)
[ -n "$box" ] || fail "Close with unsaved settings did not ask again"
click_box_button "$box" 1 2
wait_for_exit "$program" 20 || fail "OK on the question did not end the program"
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "the program ended with exit status $status"
echo "OK on the question ended the program with exit status 0"
