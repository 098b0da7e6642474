# Shell helpers of the scripts that lay out a fake machine and start the stand-in relay
# (demo.sh, screenshots.sh, windows-trace-check.sh, windows-screenshots.sh); sourced, not
# run.

# TEXT as a quoted string value of a registry file, its backslashes and quotes escaped.
reg_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

# Waits up to 10 s for the stand-in's ready file (FILE); when it does not come, shows the
# stand-in's LOG and ends the script.
wait_for_ready_file() {
  local file=$1 log=$2 tries=0
  until [ -s "$file" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "the stand-in did not start:" >&2; cat "$log" >&2; exit 1; }
    sleep 0.1
  done
}

# Writes the gateway settings of the screenshots' agent into FILE: a Gatehouse with its
# name and address, and a proxy.
write_screenshot_settings() {
  cat > "$1" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<broker>
  <order>1</order>
  <proxy>proxy.example.test:3128</proxy>
  <ipaddress>192.0.2.10</ipaddress>
  <host>gatehouse.example.test</host>
</broker>
XML
}

# Takes the pictures of both pages of the main window $1 with the caller's shoot (named
# with suffix $2), then presses Test. The tab control has the focus at start: the arrow
# keys switch the pages, Tab goes into the page and on to Test (user, password, Send,
# Test).
shoot_pages_and_press_test() {
  shoot "$1" "certificate-request-$2"
  xdotool key --window "$1" Right
  sleep 0.5
  shoot "$1" "gateway-information-$2"
  xdotool key --window "$1" Left
  xdotool key --window "$1" Tab Tab Tab Tab space
}
