#!/usr/bin/env bash
# The renewal units as the package installs them, checked by systemd-analyze verify in a
# temporary root that holds the package's tree and the few system targets they lean on;
# the command they run must be there.
# usage: systemd_units_test.sh PACKAGE_DIR
set -euo pipefail
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$1"/gatewright_*.deb "$root"
for target in sysinit basic shutdown timers network-online; do
  cp "/usr/lib/systemd/system/$target.target" "$root/usr/lib/systemd/system/"
done
units=("$root"/usr/lib/systemd/system/gatewright-renew.{service,timer})
# verify reports problems on standard error and still exits 0 for some: both must be quiet.
errors=$(systemd-analyze verify --man=no --root="$root" "${units[@]}" 2>&1) ||
  { echo "$errors"; exit 1; }
[[ -z $errors ]] || { echo "$errors"; exit 1; }
grep -qx 'ExecStart=gatewright --renew-within 30 /r' "${units[0]}"
echo "units verified"
