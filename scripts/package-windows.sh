#!/usr/bin/env bash
# Makes the Windows package from the cross build (scripts/build-windows.sh): a zip with the
# program, DEUgwrt.dll, the message catalogs and the README for Windows, and an installer
# made by makensis from packaging/windows/gatewright.nsi. Then checks both: the zip holds
# exactly those files; the installer, run silently under Wine in a private prefix where an
# agent service is registered, installs them into the agent's folder and writes the
# registry values, the installed program runs, and the uninstaller takes everything away
# again. Results in build-windows/package/. Installs the packages it needs
# (install-deps.sh --windows) and builds what it packs.
# usage: bash scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows

bash scripts/install-deps.sh --windows
bash scripts/build-windows.sh --target gatewright --target DEUgwrt --target gatewright_catalogs
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
package=$out/package
name=gatewright-$version-windows-x64
stage=$package/$name
zip_file=$package/$name.zip
installer=$package/gatewright-$version-setup.exe
rm -rf "$package"
mkdir -p "$stage"

catalogs=()
for c in "$out"/bin/*.strings.xml; do catalogs+=("$(basename "$c")"); done
files=(gatewright.exe DEUgwrt.dll "${catalogs[@]}" README.txt)
cp "$out/bin/gatewright.exe" "$out/bin/DEUgwrt.dll" "$out"/bin/*.strings.xml "$stage/"
# Windows' own line ends, so that Notepad shows the README as it is written.
sed 's/$/\r/' packaging/windows/README.txt > "$stage/README.txt"

(cd "$package" && zip -q -r -X "$zip_file" "$name")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$installer" \
  packaging/windows/gatewright.nsi

fail() {
  echo "package-windows: $*" >&2
  exit 1
}

# ---- The zip: exactly the files above, in one folder.
echo "$name.zip:"
listed=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip_file")
echo "$listed" | sed 's/^/  /'
expected=$( (echo "$name/"; for f in "${files[@]}"; do echo "$name/$f"; done) | sort)
[ "$(echo "$listed" | sort)" = "$expected" ] || fail "the zip does not hold exactly: ${files[*]}"

# ---- The installer, under Wine in a prefix of its own, where the agent service is
# registered with a quoted command and an argument: Gatewright goes into its folder.
export WINEPREFIX=$package/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wineboot -i >/dev/null 2>&1
agent_key='HKLM\SYSTEM\CurrentControlSet\Services\TBX8'
wine reg add "$agent_key" /v ImagePath /d '"C:\Program Files\Corvane\Agent\agentsvc.exe" /service' /f >/dev/null
wine "$installer" /S
wineserver -w
drive=$WINEPREFIX/drive_c
install_dir="Program Files/Corvane/Agent/Gatewright"
echo "Installed into C:\\${install_dir//\//\\}:"
for f in "${files[@]}" uninstall.exe; do
  [ -f "$drive/$install_dir/$f" ] || fail "$f was not installed into $install_dir"
  echo "  $f"
done

# A value of the registry as reg query shows it; empty when it is missing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Gatewright'
setup_key='HKLM\SOFTWARE\Corvane\Fleetwise\Setup'
check_value() {
  local actual
  actual=$(reg_value "$1" "$2")
  [ "$actual" = "$3" ] || fail "$1 $2 is '$actual', not '$3'"
  echo "  $1 $2 = $actual"
}
echo "Registry:"
check_value "$uninstall_key" DisplayName Gatewright
check_value "$uninstall_key" DisplayVersion "$version"
check_value "$uninstall_key" InstallLocation 'C:\Program Files\Corvane\Agent\Gatewright'
check_value "$uninstall_key" UninstallString '"C:\Program Files\Corvane\Agent\Gatewright\uninstall.exe"'
check_value "$setup_key" LogPath 'C:\ProgramData\Corvane\Gatewright'
[ -d "$drive/ProgramData/Corvane/Gatewright" ] || fail "the log folder was not made"

# The installed program runs, and logs where LogPath says.
reported=$(wine "$drive/$install_dir/gatewright.exe" --version | tr -d '\r')
[ "$reported" = "gatewright $version" ] || fail "the installed program says '$reported'"
echo "Installed program: $reported"
# Its trace log goes to the LogPath folder (/h: without a display the usage goes to the
# terminal and nothing waits).
wine "$drive/$install_dir/gatewright.exe" /h </dev/null >/dev/null 2>&1
log=$drive/ProgramData/Corvane/Gatewright/gatewright.log
grep -q "Gatewright Started with 1st param:  /h" "$log" 2>/dev/null ||
  fail "the installed program's trace log is not in the LogPath folder"
echo "Trace log: C:\ProgramData\Corvane\Gatewright\gatewright.log"

# ---- The uninstaller: the files, the uninstall entry and LogPath go; the log stays.
wine "$drive/$install_dir/uninstall.exe" /S
wineserver -w
for f in "${files[@]}" uninstall.exe; do
  [ ! -e "$drive/$install_dir/$f" ] || fail "$f is still there after uninstalling"
done
[ ! -d "$drive/$install_dir" ] || fail "$install_dir is still there after uninstalling"
[ -z "$(reg_value "$uninstall_key" DisplayName)" ] || fail "the uninstall entry is still there"
[ -z "$(reg_value "$setup_key" LogPath)" ] || fail "LogPath is still there"
echo "Uninstalled: files, uninstall entry and LogPath removed"
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"

echo "Package: ${zip_file#"$root"/}"
echo "Installer: ${installer#"$root"/}"
