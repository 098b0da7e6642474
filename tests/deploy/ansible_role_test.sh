#!/usr/bin/env bash
# The gatewright Ansible role run by ansible-playbook on this machine (-c local) against the
# stand-in relay and core, on a fake machine root: a failed enrolment fails with the
# program's reason, check mode changes nothing, the first run enrols, the second changes
# nothing, and a certificate close to its end is renewed; the credentials the role is given
# reach the stand-in and are neither shown nor left behind.
#
#   ansible_role_test.sh PROGRAM RELAY ROLES_FOLDER PLAYBOOK
#
# Exits 77 (skipped) when ansible-playbook is not installed.
set -euo pipefail

program=$1 relay_program=$2 roles=$3 playbook=$4

if ! command -v ansible-playbook >/dev/null; then
  echo "skipped: ansible-playbook not found (scripts/install-deps.sh installs ansible-core)"
  exit 77
fi

work=$(mktemp -d)
relay_pid=
stop_relay() {
  if [ -n "$relay_pid" ]; then
    kill "$relay_pid" 2>/dev/null || true
    wait "$relay_pid" 2>/dev/null || true
    relay_pid=
  fi
}
trap 'stop_relay; rm -rf "$work"' EXIT

root=$work/root
agent=$root/opt/corvane/agent
broker=$agent/tbxroot/broker
log_folder=$root/var/log/gatewright
mkdir -p "$root/etc/corvane" "$root/tmp" "$root/var/tmp" "$log_folder" \
         "$broker" "$agent/tbxroot/certs" "$work/ansible"

# What the stand-in's certificate service accepts, and the role is given.
user=fleet
password='Vault-kept:pw 7'

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The core server's name is a closed loopback port, so that the upload is refused at once
# and the request goes by SOAP through the relay, which answers with the certificate.
cat > "$root/etc/corvane/registry.reg" <<REG
Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBX8]
"ImagePath"="\\"$agent/agentsvc\\" --service"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Fleetwise\\Setup]
"LogPath"="$log_folder"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Marlo\\Corvane\\CVWM]
"CoreServer"="127.0.0.1:1"

[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Common Api]
"UniqueID"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff
REG

# Starts the stand-in with the given options and waits for the address it prints once it
# listens.
relay_address=
start_relay() {
  exec {relay_out}< <(exec "$relay_program" --listen 127.0.0.1:0 --ca-dir "$work/ca" \
                        --user "$user" --password "$password" "$@" 2>>"$work/relay.log")
  relay_pid=$!
  if ! read -r -t 20 -u "$relay_out" relay_address; then
    echo "the stand-in did not start:"
    cat "$work/relay.log"
    exit 1
  fi
  exec {relay_out}<&-
}

# Runs the playbook as NAME with the role's variables (the relay's address, the days and
# any extra ansible-playbook arguments); its JSON report goes to $work/NAME.json, and
# ran_rc, ran_changed and ran_failed hold the outcome.
play() {
  local name=$1 relay=$2 days=$3
  shift 3
  cat > "$work/$name.vars.json" <<VARS
{"gatewright_install": false,
 "gatewright_program": "$program",
 "gatewright_renew_within_days": $days,
 "gatewright_user": "$user", "gatewright_password": "$password",
 "gatewright_environment": {"GATEWRIGHT_SYSROOT": "$root", "GATEWRIGHT_RELAY": "$relay",
                            "LANG": "C"}}
VARS
  ran_rc=0
  (cd "$work/ansible" &&
     ANSIBLE_ROLES_PATH=$roles ANSIBLE_STDOUT_CALLBACK=json ANSIBLE_NOCOLOR=1 \
     ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/tmp \
     ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 \
     ANSIBLE_PIPELINING=1 \
     ansible-playbook -i localhost, -c local -e "@$work/$name.vars.json" "$@" "$playbook" \
       > "$work/$name.json" 2> "$work/$name.err") || ran_rc=$?
  read -r ran_changed ran_failed < <(python3 - "$work/$name.json" <<'PY'
import json, sys
stats = json.load(open(sys.argv[1]))["stats"]["localhost"]
print(stats["changed"], stats["failures"])
PY
  ) || { ran_changed=? ran_failed=?; }
  echo "$name: exit $ran_rc, changed $ran_changed, failed $ran_failed"
}

# The messages of the tasks whose name contains TEXT, one a line.
messages() {
  python3 - "$work/$1.json" "$2" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for play in report["plays"]:
    for task in play["tasks"]:
        if sys.argv[2] in task["task"]["name"]:
            for result in task["hosts"].values():
                if "msg" in result:
                    print(result["msg"])
PY
}

expect_outcome() {
  local name=$1 rc=$2 changed=$3 failed=$4
  if [ "$ran_rc:$ran_changed:$ran_failed" != "$rc:$changed:$failed" ]; then
    fail "$name: expected exit $rc, changed $changed, failed $failed"
    cat "$work/$name.json" "$work/$name.err"
  fi
}

# What is on the machine, apart from the trace log that every run of the program adds to.
machine_state() {
  (cd "$root" && find . -path ./var/log -prune -o -type f -print0 | sort -z |
     xargs -0 -r sha256sum)
}

status_field() {
  GATEWRIGHT_SYSROOT=$root LANG=C "$program" --status --json |
    python3 -c 'import json, sys; s = json.load(sys.stdin); print(eval(sys.argv[1], {}, s))' "$1"
}

echo "== syntax"
(cd "$work/ansible" && ANSIBLE_ROLES_PATH=$roles ANSIBLE_LOCAL_TEMP=$work/ansible/tmp \
   ansible-playbook -i localhost, --syntax-check "$playbook") || fail "syntax check"

echo "== a failed enrolment fails with the program's reason"
play unreachable 127.0.0.1:1 30
expect_outcome unreachable 2 0 1
reason=$(messages unreachable "Fail with the program's reason")
case $reason in
  "gatewright /r failed with result "*"(trace log $log_folder/"*) ;;
  *) fail "unreachable: the failure says: $reason" ;;
esac
[ ! -e "$broker/Gatewright.lng" ] || fail "a failed request left the stored-credentials file"

echo "== check mode on a machine without a certificate"
start_relay --valid-days 10
before=$(machine_state)
play check_fresh "$relay_address" 5 --check
expect_outcome check_fresh 0 1 0
[ "$(machine_state)" = "$before" ] || fail "check mode changed the machine"
messages check_fresh "Say what would be done" | grep -q "^would request a client certificate: " ||
  fail "check mode did not say what it would do"

echo "== first run enrols"
play first "$relay_address" 5
expect_outcome first 0 1 0
[ "$(status_field usable)" = True ] || fail "no usable certificate after the first run"
first_sha=$(status_field 'certificate["sha256"]')
messages first "Name the new certificate" | grep -q "^new client certificate for .*, valid until " ||
  fail "the first run did not name the new certificate"

echo "== second run changes nothing"
before=$(machine_state)
play second "$relay_address" 5
expect_outcome second 0 0 0
[ "$(machine_state)" = "$before" ] || fail "the second run changed the machine"

echo "== check mode on an enrolled machine"
play check_enrolled "$relay_address" 5 --check
expect_outcome check_enrolled 0 0 0
[ "$(machine_state)" = "$before" ] || fail "check mode changed the machine"

# The certificate from the first run has 10 days left, within the default 30.
echo "== a certificate close to its end is renewed"
stop_relay
start_relay
play check_renewal "$relay_address" 30 --check
expect_outcome check_renewal 0 1 0
[ "$(machine_state)" = "$before" ] || fail "check mode changed the machine"
messages check_renewal "Say what would be done" |
  grep -q "^would request a client certificate: the certificate runs out in [0-9]* days, on " ||
  fail "check mode did not say that the certificate runs out"
play renewal "$relay_address" 30
expect_outcome renewal 0 1 0
[ "$(status_field 'certificate["sha256"]')" != "$first_sha" ] || fail "the certificate is the old one"
[ "$(status_field 'certificate["days_left"] > 300')" = True ] || fail "the renewed certificate is short"

echo "== no password shown or left behind"
shown=0
grep -rlF --include='*.json' --include='*.err' --exclude='*.vars.json' -e "$password" "$work" ||
  shown=$?
[ "$shown" -eq 1 ] || fail "the password was shown (or the outputs could not be searched)"
[ ! -e "$broker/Gatewright.lng" ] || fail "a request left the stored-credentials file"

stop_relay
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; stand-in log:"
  cat "$work/relay.log"
  exit 1
fi
echo "all passed"
