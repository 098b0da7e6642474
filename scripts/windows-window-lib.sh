# Shell helpers of the scripts that drive the Windows program's window under Wine on Xvfb
# (windows-screenshots.sh, windows-window-check.sh); sourced, not run. WINEPREFIX is the
# caller's.

# Starts Xvfb on a free display, exports DISPLAY and sets xvfb_pid; $1 is a file for the
# display number.
start_xvfb() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$1" >/dev/null 2>&1 &
  xvfb_pid=$!
  until [ -s "$1" ]; do sleep 0.1; done
  export DISPLAY=":$(cat "$1")"
}

# Xvfb has no window manager: Wine draws the windows' frames and captions itself.
use_wine_frames() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
}

# The visible windows titled as the main window and the Working dialog.
windows_titled() {
  xdotool search --onlyvisible --name "^Corvane Gatehouse$" 2>/dev/null || true
}

# Waits up to $2 seconds for a window titled so other than $1 (empty: any) and prints it;
# nothing when none came.
wait_for_window() {
  local other=$1 tries=$(($2 * 5)) found=""
  while [ -z "$found" ] && [ "$tries" -gt 0 ]; do
    found=$(windows_titled | grep -vx "${other:-none}" | head -n 1 || true)
    [ -n "$found" ] || sleep 0.2
    tries=$((tries - 1))
  done
  echo "$found"
}

# Clicks window $1, a dialog of $2 x $3 dialog units, at the dialog units $4, $5 of its
# client area: Wine draws a frame of 3 pixels and a caption of 19 around it. Without a
# window manager the keyboard stays with the first window's X window and Wine drops keys
# meant for a later one: dialogs that open later are driven by the mouse.
click_dialog_units() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$1" $((3 + $4 * (WIDTH - 6) / $2)) \
    $((22 + $5 * (HEIGHT - 25) / $3)) click 1
}

# The Close buttons of the Working dialog (431 x 238) and of the main window (299 x 346),
# at their centres.
click_working_close() { click_dialog_units "$1" 431 238 399 224; }
click_main_close() { click_dialog_units "$1" 299 346 267 332; }

# Clicks button $2 of the $3 at the bottom of message box $1 (Wine lays them out in a
# row about 94 pixels apart, centred, 27 pixels above the box's lower edge).
click_box_button() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$1" $((WIDTH / 2 + (2 * $2 - $3 - 1) * 47)) $((HEIGHT - 27)) click 1
}

# Waits up to $2 seconds for process $1 to end; false when it still runs.
wait_for_exit() {
  local tries=$(($2 * 10))
  while kill -0 "$1" 2>/dev/null && [ "$tries" -gt 0 ]; do
    sleep 0.1
    tries=$((tries - 1))
  done
  ! kill -0 "$1" 2>/dev/null
}
