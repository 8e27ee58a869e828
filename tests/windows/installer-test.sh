#!/usr/bin/env bash
# Proves the release as a Windows user meets it, under Wine, once in a 64-bit and once in a
# 32-bit prefix, each fresh and with its own HOME (Wine's Documents folder is HOME):
# - the installer, silent (/S), puts the exe of the prefix's architecture into
#   %LOCALAPPDATA%\Programs\QJ converter, a Start-menu shortcut that starts in Documents, and
#   the Uninstall entry under HKCU;
# - the shortcut, started, opens the window; a real click on "конвертировать" and Return on the
#   box leave gravir and ramka, byte-exact, in Documents;
# - the silent uninstaller removes all that and keeps those two files;
# - the portable exe from the zip, unzipped into some folder and started from another, writes
#   into the folder it is started from.
# Files are checked, not exit codes: an installer can exit 0 having installed nothing.
#   installer-test.sh DIST AUTOMATION64_EXE AUTOMATION32_EXE
#   (DIST: scripts/release.sh's dist/; the automation programs of the windows-ci and
#   windows32-ci builds, which locate controls and check the files)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  [ $# -eq 3 ] || { echo "usage: $0 DIST AUTOMATION64_EXE AUTOMATION32_EXE" >&2; exit 2; }
  dist=$(realpath "$1")
  status=0
  for arch in win64 win32; do
    automation=$2
    [ $arch = win32 ] && automation=$3
    echo "== $arch prefix"
    "$here/../support/with-desktop.sh" -- "$0" --inside "$arch" "$dist" "$(realpath "$automation")" || status=1
  done
  [ $status -eq 0 ] && echo "installer-test: passed in the 64-bit and the 32-bit prefix"
  exit $status
fi

arch=$2 dist=$3 automation=$4
version=$(ls "$dist" | sed -n 's/^qj-converter-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || { echo "installer-test: no qj-converter-*-setup.exe in $dist" >&2; exit 1; }
setup=$dist/qj-converter-$version-setup.exe
zip=$dist/qj-converter-$version-$arch.zip

work=$(mktemp -d "${TMPDIR:-/tmp}/qj-installer-$arch.XXXXXX")
app=
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d" LC_ALL=C.UTF-8
if [ $arch = win64 ]; then export WINEARCH=win64; else export WINEARCH=win32; fi
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "installer-test ($arch): $*" >&2; exit 1; }
mkdir -p "$HOME"

wine wineboot -i >/dev/null 2>&1
wineserver -w
unix_path() { realpath -m "$(winepath -u "$1" 2>/dev/null | tr -d '\r')"; }
windows_path() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }
user=$(id -un)  # Wine names the profile after the Unix user
documents=$(realpath "$WINEPREFIX/drive_c/users/$user/Documents" 2>/dev/null || true)
[ "$documents" = "$(realpath "$HOME")" ] || fail "Documents is not linked to HOME: $documents"
local_app_data=$WINEPREFIX/drive_c/users/$user/AppData/Local
install_dir="$local_app_data/Programs/QJ converter"
shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/QJ converter.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.qjconverter.qjconverter'

# Wine's application window, which has no size, is not one of the program's windows.
QJ_MIN_WINDOW_WIDTH=21
. "$here/../support/desktop-windows.sh"
click_control() {
  local point
  point=$(wine "$automation" locate "$1" | tr -d '\r') || fail "cannot find control $1"
  xdotool mousemove $point click 1
}
# Works the open window: convert, Return on the box, then "ВЫХОД".
convert_and_exit() {
  wait_window '^QJ converter Mervax v1\.2 \(Demo\)$' >/dev/null || fail "the window did not appear ($1)"
  click_control Button5
  local box
  box=$(wait_window '^Demo$') || fail "no completion box after clicking convert ($1)"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  wait_no_window '^Demo$' || fail "Return did not dismiss the box ($1)"
  click_control Button2
  wait_no_window '^QJ converter Mervax v1\.2 \(Demo\)$' || fail "ВЫХОД did not close the window ($1)"
}
pe_machine() { file -b "$1" | grep -o 'x86-64\|Intel 80386' || echo "unknown"; }
if [ $arch = win64 ]; then machine=x86-64; else machine="Intel 80386"; fi

# Install.
wine "$setup" /S >/dev/null 2>&1 || true
wineserver -w
[ -f "$install_dir/qj-converter.exe" ] || fail "the installer left no qj-converter.exe in $install_dir"
[ "$(pe_machine "$install_dir/qj-converter.exe")" = "$machine" ] ||
  fail "installed a $(pe_machine "$install_dir/qj-converter.exe") exe, not $machine"
for file in README.txt LICENSE.txt uninstall.exe; do
  [ -f "$install_dir/$file" ] || fail "the installer left no $file"
done
echo "installed: $(ls "$install_dir" | tr '\n' ' ')($machine exe)"

[ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut"
link=$(python3 "$here/installer-lnk.py" "$shortcut")
target=$(sed -n 's/^target=//p' <<<"$link")
start_in=$(sed -n 's/^start-in=//p' <<<"$link")
[ "$(unix_path "$target")" = "$(realpath -m "$install_dir/qj-converter.exe")" ] || fail "the shortcut points at $target"
[ -n "$start_in" ] && [ "$(unix_path "$start_in")" = "$documents" ] ||
  fail "the shortcut starts in \"$start_in\", not in Documents"
echo "shortcut: $target, starts in $start_in"

entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no Uninstall key $key"
value() { awk -v name="$1" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print }' <<<"$entry"; }
quoted_uninstaller="\"$(windows_path "$install_dir/uninstall.exe")\""
[ "$(value DisplayName)" = "QJ converter" ] || fail "DisplayName is \"$(value DisplayName)\""
[ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is \"$(value DisplayVersion)\""
[ -n "$(value Publisher)" ] || fail "no Publisher"
[ "$(value UninstallString)" = "$quoted_uninstaller" ] || fail "UninstallString is $(value UninstallString)"
[ "$(value QuietUninstallString)" = "$quoted_uninstaller /S" ] || fail "QuietUninstallString is $(value QuietUninstallString)"
[ "$(unix_path "$(value InstallLocation)")" = "$(realpath -m "$install_dir")" ] || fail "InstallLocation is $(value InstallLocation)"
[ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "NoModify/NoRepair are not 1"
[ $(( $(value EstimatedSize) )) -gt 100 ] || fail "EstimatedSize is $(value EstimatedSize) KB"
echo "Uninstall key: $(value DisplayName) $(value DisplayVersion), $(( $(value EstimatedSize) )) KB"

# Start the program by its shortcut, as the Start menu does, and convert.
# From a folder of its own, which must stay empty: only the shortcut's Start-in may count.
mkdir "$work/launcher"
(cd "$work/launcher" && exec wine start "$(windows_path "$shortcut")") >/dev/null 2>&1 &
app=$!
convert_and_exit "started by the shortcut"
wait "$app" 2>/dev/null || true
app=
wine "$automation" verify-files "$(windows_path "$documents")" || fail "gravir and ramka in Documents are wrong"
[ ! -e "$install_dir/gravir" ] && [ ! -e "$install_dir/ramka" ] || fail "files were written into the install folder"
[ -z "$(ls -A "$work/launcher")" ] || fail "files were written into the launcher's folder"
cp "$documents/gravir" "$work/gravir.written"
cp "$documents/ramka" "$work/ramka.written"
echo "converted: gravir and ramka byte-exact in Documents"

# Uninstall: everything installed goes, the user's files stay.
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || true
wineserver -w
[ ! -e "$install_dir" ] || fail "the uninstaller left $(ls -A "$install_dir" | tr '\n' ' ')in $install_dir"
[ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the Uninstall key"
cmp -s "$documents/gravir" "$work/gravir.written" && cmp -s "$documents/ramka" "$work/ramka.written" ||
  fail "the uninstaller changed or removed the user's files"
echo "uninstalled: folder, shortcut and key gone; gravir and ramka kept"

# Portable: unzipped into one folder, started from another, it writes where it is started.
mkdir -p "$work/unzipped here" "$work/started here"
unzip -q "$zip" -d "$work/unzipped here"
[ "$(pe_machine "$work/unzipped here/qj-converter.exe")" = "$machine" ] || fail "the $arch zip holds a $(pe_machine "$work/unzipped here/qj-converter.exe") exe"
(cd "$work/started here" && exec wine "$work/unzipped here/qj-converter.exe") >/dev/null 2>&1 &
app=$!
convert_and_exit "portable"
wait "$app" 2>/dev/null || true
app=
wine "$automation" verify-files "$(windows_path "$work/started here")" || fail "the portable exe wrote wrong files"
[ ! -e "$work/unzipped here/gravir" ] || fail "the portable exe wrote into its own folder"
echo "portable: writes into the folder it is started from"
