#!/usr/bin/env bash
# Proves the release as a Windows user meets it, under Wine, in a 64-bit prefix with a Russian
# system, one with an English system and a 32-bit prefix with an English one, each fresh and with
# its own HOME (Wine links Documents to HOME/Documents):
# - the wizard, page by page in the system's language (a screenshot of each), installs the exe
#   of the prefix's architecture into %LOCALAPPDATA%\Programs\QJ converter with the program's
#   icon on the installer and the uninstaller, a Start-menu shortcut that starts in Documents
#   and the Uninstall entry under HKCU; its last page, with "run" ticked, starts the program,
#   which then writes its files into Documents;
# - the shortcut, started, opens the window; a real click on "конвертировать" and Return on the
#   box leave those files, byte-exact, in Documents;
# - while that copy runs, neither the installer nor the uninstaller changes anything: silent,
#   they exit non-zero; with their wizard, they ask to close it and stop when cancelled; the
#   uninstaller, retried once the program is closed, removes everything and keeps those files;
# - the silent installer and uninstaller (/S) do the same as the wizards;
# - installed into a folder the user chose, the next install offers that folder and replaces that
#   copy; installed into another folder, it says that it moves the one copy, and moves it; one
#   uninstall then leaves nothing of either (wizard and silent alike);
# - every page's bottom line is the program's name and version; the folder page's required space
#   is what the install takes (the uninstall entry's EstimatedSize, the files' bytes); the name and
#   maker of the uninstall entry, the shortcut's name and the installed exe's version resource
#   are the installer's own, and the shortcut's description is the Linux desktop entry's Comment
#   (from the .deb in DIST) with Documents for the home folder;
# - the portable exe from the zip, unzipped into some folder and started from another, writes
#   into the folder it is started from.
# Files are checked, not only exit codes: an installer can exit 0 having installed nothing.
#   installer-test.sh DIST AUTOMATION64_EXE AUTOMATION32_EXE
#   QJ_INSTALLER_PREFIXES=win64 leaves the 32-bit prefix out, where no 32-bit Wine can be installed
#   (DIST: scripts/release.sh's dist/; the automation programs of the windows-ci and
#   windows32-ci builds, which locate controls and check the files, each with qj-window-texts.exe
#   beside it; the screenshots go into screenshots/installer/ beside the 64-bit one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  [ $# -eq 3 ] || { echo "usage: $0 DIST AUTOMATION64_EXE AUTOMATION32_EXE" >&2; exit 2; }
  dist=$(realpath "$1")
  screenshots=$(realpath -m "$(dirname "$2")/screenshots/installer")
  rm -rf "$screenshots"
  mkdir -p "$screenshots"
  status=0
  # QJ_INSTALLER_PREFIXES=win64 leaves out the 32-bit prefix where no 32-bit Wine can be installed.
  read -ra arches <<<"${QJ_INSTALLER_PREFIXES:-win64 win32}"
  systems=()
  for arch in "${arches[@]}"; do
    case $arch in
      win64) systems+=(win64-ru win64-en) ;;
      win32) systems+=(win32-en) ;;
      *) echo "installer-test: no prefix \"$arch\"" >&2; exit 2 ;;
    esac
  done
  for system in "${systems[@]}"; do
    automation=$2
    [ ${system%-*} = win32 ] && automation=$3
    echo "== $system prefix"
    "$here/../support/with-desktop.sh" -- "$0" --inside "${system%-*}" "${system#*-}" "$dist" \
      "$(realpath "$automation")" "$screenshots" || status=1
  done
  [ $status -eq 0 ] && echo "installer-test: passed in the ${systems[*]} prefixes; screenshots in $screenshots"
  exit $status
fi

arch=$2 language=$3 dist=$4 automation=$5 screenshots=$6
texts=$(dirname "$automation")/qj-window-texts.exe
[ -f "$texts" ] || { echo "installer-test: no $texts" >&2; exit 1; }
version=$(ls "$dist" | sed -n 's/^qj-converter-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || { echo "installer-test: no qj-converter-*-setup.exe in $dist" >&2; exit 1; }
setup=$dist/qj-converter-$version-setup.exe
zip=$dist/qj-converter-$version-$arch.zip
deb=$dist/qj-converter_$version-1_amd64.deb

# Debian's Wine 10 package of testing keeps wineserver only in its library folder.
command -v wineserver >/dev/null || PATH=$PATH:/usr/lib/x86_64-linux-gnu/wine
work=$(mktemp -d "${TMPDIR:-/tmp}/qj-installer-$arch-$language.XXXXXX")
app=
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
if [ $arch = win64 ]; then export WINEARCH=win64; else export WINEARCH=win32; fi
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "installer-test ($arch, $language): $*" >&2
  import -window root "$screenshots/$arch-$language-failed.png" 2>/dev/null || true
  exit 1
}
# The machine field of the PE header: x86-64 or i386, whatever `file` calls them.
pe_machine() { "$here/pe-file.py" machine "$1"; }
# One text of a PE file's version resource.
pe_version() { "$here/pe-file.py" version "$1" | sed -n "s/^$2=//p"; }
# Wine 10 links Documents to HOME/Documents only if that exists (else it makes a folder of its
# own in the prefix); Wine 8 links it there too when it exists.
mkdir -p "$HOME/Documents"

# The system's language is the locale Wine starts in; the Russian one is made here, so that the
# machine needs no locale of its own.
if [ $language = ru ]; then
  mkdir "$work/locale"
  localedef -i ru_RU -f UTF-8 "$work/locale/ru_RU.UTF-8" || fail "cannot make the ru_RU.UTF-8 locale"
  export LOCPATH=$work/locale
  { export LC_ALL=ru_RU.UTF-8; } 2>/dev/null  # for Wine: this shell reads LOCPATH only at its start
  wizard_title='^Установка QJ converter 1\.2 ?$'
  uninstaller_title='^Удаление QJ converter 1\.2 ?$'
  welcome_page="Вас приветствует мастер установки QJ converter $version"
  welcome_line='только для вас: права администратора не нужны, системные файлы не меняются'
  folder_page='Выбор папки установки'
  done_page='Установка завершена'
  finish_page="Завершение работы мастера установки QJ converter $version"
  run_box='Запустить QJ converter'
  documents_line='записывает свои два файла, gravir и ramka, в папку «Документы»'
  aborted_page='Установка прервана'
  confirm_page="Удаление QJ converter $version"
  uninstalled_page='Удаление завершено'
  uninstall_aborted_page='Удаление прервано'
  running_on_install='её нельзя заменить'
  running_on_uninstall='её нельзя удалить'
  required_label='Требуется на диске: '
  move_text='Она переносится в выбранную здесь папку'
  comment_key='Comment[ru]' home_place=', в домашнюю папку' documents_place=', в папку «Документы»'
else
  export LC_ALL=C.UTF-8
  wizard_title='^QJ converter 1\.2 Setup ?$'
  uninstaller_title='^QJ converter 1\.2 Uninstall ?$'
  welcome_page="Welcome to QJ converter $version Setup"
  welcome_line='for you alone: it needs no administrator rights, and no system files are changed'
  folder_page='Choose Install Location'
  done_page='Installation Complete'
  finish_page="Completing QJ converter $version Setup"
  run_box='Run QJ converter'
  documents_line='writes its two files, gravir and ramka, into your Documents folder'
  aborted_page='Installation Aborted'
  confirm_page="Uninstall QJ converter $version"
  uninstalled_page='Uninstallation Complete'
  uninstall_aborted_page='Uninstallation Aborted'
  running_on_install='cannot be replaced'
  running_on_uninstall='cannot be removed'
  required_label='Space required: '
  move_text='It moves into the folder chosen here'
  comment_key=Comment home_place=', into your home folder' documents_place=', into your Documents folder'
fi

# The installer's name and maker; the Linux desktop entry's Comment in this language.
product=$(pe_version "$setup" ProductName)
maker=$(pe_version "$setup" CompanyName)
[ -n "$product" ] && [ -n "$maker" ] || fail "the installer's version resource names no product or maker"
[ -f "$deb" ] || fail "no $deb, whose desktop entry the shortcut is compared with"
comment=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/org.qjconverter.qjconverter.desktop |
  sed -n "s/^$(sed 's/[][]/\\&/g' <<<"$comment_key")=//p")
[[ $comment == *"$home_place" ]] || fail "the desktop entry's $comment_key \"$comment\" does not end in \"$home_place\""
shortcut_description=${comment%"$home_place"}$documents_place

wine wineboot -i >/dev/null 2>&1
wineserver -w
unix_path() { realpath -m "$(winepath -u "$1" 2>/dev/null | tr -d '\r')"; }
. "$here/../support/windows-path.sh"
user=$(id -un)  # Wine names the profile after the Unix user
documents=$(realpath "$WINEPREFIX/drive_c/users/$user/Documents" 2>/dev/null || true)
[ "$documents" = "$(realpath "$HOME/Documents")" ] || fail "Documents is not linked to HOME/Documents: $documents"
local_app_data=$WINEPREFIX/drive_c/users/$user/AppData/Local
default_dir="$local_app_data/Programs/$product"
install_dir=$default_dir
# The folder of the user's choice, as in "C:\users\NAME\Tools\QJ".
chosen_dir=$WINEPREFIX/drive_c/users/$user/Tools/QJ
shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$product.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\org.qjconverter.qjconverter'

# Wine's application window, which has no size, is not one of the program's windows.
QJ_MIN_WINDOW_WIDTH=21
. "$here/../support/desktop-windows.sh"
program_title=$(main_title_pattern)
box_title=$(box_title_pattern)
mapfile -t samples < <(sample_names)
[ ${#samples[@]} -gt 0 ] || fail "the expected layout names no files"
# Whether folder $1 holds none of the files the program writes.
none_written_in() {
  local name
  for name in "${samples[@]}"; do [ ! -e "$1/$name" ] || return 1; done
}
click_control() {
  local point
  point=$(wine "$automation" locate "$1" | tr -d '\r') || fail "cannot find control $1"
  xdotool mousemove $point click 1
}
# Works the open window: convert, then Return on the box.
convert() {
  wait_window "$program_title" >/dev/null || fail "the window did not appear ($1)"
  click_control Button5
  local box
  box=$(wait_window "$box_title") || fail "no completion box after clicking convert ($1)"
  xdotool windowactivate --sync "$box" 2>/dev/null || true
  xdotool key Return
  wait_no_window "$box_title" || fail "Return did not dismiss the box ($1)"
}
exit_program() {
  local window
  window=$(wait_window "$program_title") || fail "no window to close ($1)"
  xdotool windowactivate --sync "$window" 2>/dev/null || true  # it may lie under a wizard
  click_control Button2
  wait_no_window "$program_title" || fail "ВЫХОД did not close the window ($1)"
}
if [ $arch = win64 ]; then machine=x86-64; else machine=i386; fi

# What every visible window shows, one control a line: TITLE, CLASS, STATE, TEXT.
window_texts() { wine "$texts" 2>/dev/null | tr -d '\r'; }
# Waits until a visible control shows the text $1 and prints the lines that do.
wait_text() {
  local lines end=$((SECONDS + 20))
  while [ $SECONDS -lt $end ]; do
    lines=$(window_texts | grep -F -- "$1") && { echo "$lines"; return 0; }
    sleep 0.1
  done
  return 1
}
# Presses key $2 in the window titled $1; with "box", in the narrowest of them: a message box
# has its wizard's title.
press() {
  local id
  if [ "${3:-}" = box ]; then
    id=$(for id in $(windows_named "$1"); do
           echo "$(xdotool getwindowgeometry "$id" | awk '/Geometry/ { split($2, s, "x"); print s[1] }') $id"
         done | sort -n | awk 'NR == 1 { print $2 }')
  else
    id=$(windows_named "$1" | head -n1)
  fi
  [ -n "$id" ] || fail "no window titled $1 to press $2 in"
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  xdotool key "$2"
}
# A screenshot of the page, whose bottom line (the inner pages have one; the welcome and finish
# pages are a picture and text) must be the program's, not the installer builder's.
shot() {
  sleep 0.3  # the page is drawn just after its texts are set
  import -window root "$screenshots/$arch-$language-$1.png" || fail "no screenshot $1"
  local page
  page=$(window_texts)
  [[ $1 == *welcome || $1 == *finish ]] ||
    grep -qP "\tStatic\t[^\t]*\t\Q$product $version\E ?$" <<<"$page" || fail "no \"$product $version\" branding line on page $1"
  ! grep -qi 'nullsoft' <<<"$page" || fail "page $1 names the installer builder: $(grep -i nullsoft <<<"$page")"
}
# The folder the folder page offers, and the space it says the install needs (whole KB).
offered_folder() { window_texts | grep -vE "$program_title" | awk -F'\t' '$2 == "Edit" { print $4; exit }'; }
required_space() { window_texts | sed -n "s/.*\t$required_label\([0-9]*\)\.[0-9] .*/\1/p" | head -n1; }
# Types a folder into the folder page's field, over what it shows.
type_folder() {
  press "$wizard_title" ctrl+a
  xdotool type --delay 20 "$(windows_path "$1")"
  local end=$((SECONDS + 10))
  until [ "$(offered_folder)" = "$(windows_path "$1")" ]; do
    [ $SECONDS -lt $end ] || fail "the folder field shows $(offered_folder), not $(windows_path "$1")"
    sleep 0.1
  done
}
# The folder page offers $1, written as the user would write it (no backslash at its end).
expect_offered() {
  local offered
  offered=$(offered_folder)
  [ "$offered" = "$(windows_path "$1")" ] || fail "the folder page offers $offered, not $(windows_path "$1") ($2)"
}

# Everything the installer leaves, with each file's inode change time: a file replaced or
# touched shows here.
installed_state() {
  find "$install_dir" "$shortcut" -printf '%p %s %i %C@\n' 2>/dev/null | sort
  wine reg query "$key" 2>/dev/null | tr -d '\r' || true
}
# The uninstaller runs from a copy of itself in the temporary folder, started with "_?=" and
# the install folder, and its first process returns at once.
uninstaller_copy_running() {
  local pid
  for pid in $(pgrep -f '\\~nsu[^ ]*\.tmp\\.* _\?=' || true); do
    { tr '\0' '\n' <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null && return 0
  done
  return 1
}
wait_uninstaller_copy() {
  local end=$((SECONDS + 30))
  while uninstaller_copy_running; do
    [ $SECONDS -lt $end ] || fail "the uninstaller's copy did not end"
    sleep 0.1
  done
}

check_installed() {
  [ -f "$install_dir/qj-converter.exe" ] || fail "the installer left no qj-converter.exe in $install_dir ($1)"
  [ "$(pe_machine "$install_dir/qj-converter.exe")" = "$machine" ] ||
    fail "installed a $(pe_machine "$install_dir/qj-converter.exe") exe, not $machine ($1)"
  for file in README.txt LICENSE.txt uninstall.exe; do
    [ -f "$install_dir/$file" ] || fail "the installer left no $file ($1)"
  done
  cmp -s "$install_dir/README.txt" <(unzip -p "$zip" README.txt) || fail "the installed README.txt is not the zip's ($1)"
  echo "installed ($1): $(ls "$install_dir" | tr '\n' ' ')($machine exe)"

  # The program's icon on the installer and the uninstaller, the same images in every size.
  local icon
  icon=$("$here/pe-file.py" icon "$install_dir/qj-converter.exe")
  [ "$("$here/pe-file.py" icon "$setup")" = "$icon" ] || fail "the installer does not carry the program's icon"
  [ "$("$here/pe-file.py" icon "$install_dir/uninstall.exe")" = "$icon" ] ||
    fail "the uninstaller does not carry the program's icon"

  [ -f "$shortcut" ] || fail "no Start-menu shortcut at $shortcut ($1)"
  local link target start_in description
  link=$("$here/installer-lnk.py" "$shortcut")
  target=$(sed -n 's/^target=//p' <<<"$link")
  start_in=$(sed -n 's/^start-in=//p' <<<"$link")
  description=$(sed -n 's/^description=//p' <<<"$link")
  [ "$(unix_path "$target")" = "$(realpath -m "$install_dir/qj-converter.exe")" ] || fail "the shortcut points at $target"
  [ -n "$start_in" ] && [ "$(unix_path "$start_in")" = "$documents" ] ||
    fail "the shortcut starts in \"$start_in\", not in Documents"
  [ "$description" = "$shortcut_description" ] ||
    fail "the shortcut's description is \"$description\", not \"$shortcut_description\""
  echo "shortcut: $target, starts in $start_in, description \"$description\""

  entry=$(wine reg query "$key" 2>/dev/null | tr -d '\r') || fail "no Uninstall key $key ($1)"
  value() { awk -v name="$1" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print }' <<<"$entry"; }
  local quoted_uninstaller
  quoted_uninstaller="\"$(windows_path "$install_dir/uninstall.exe")\""
  [ "$(value DisplayName)" = "$product" ] || fail "DisplayName is \"$(value DisplayName)\", the installer's \"$product\""
  [ "$(value DisplayVersion)" = "$version" ] || fail "DisplayVersion is \"$(value DisplayVersion)\""
  [ "$(value Publisher)" = "$maker" ] || fail "Publisher is \"$(value Publisher)\", the installer's \"$maker\""
  [ "$(pe_version "$install_dir/qj-converter.exe" ProductName)" = "$product" ] &&
    [ "$(pe_version "$install_dir/qj-converter.exe" CompanyName)" = "$maker" ] ||
    fail "the installed exe names $(pe_version "$install_dir/qj-converter.exe" ProductName) by $(pe_version "$install_dir/qj-converter.exe" CompanyName)"
  [ "$(value UninstallString)" = "$quoted_uninstaller" ] || fail "UninstallString is $(value UninstallString)"
  [ "$(value QuietUninstallString)" = "$quoted_uninstaller /S" ] || fail "QuietUninstallString is $(value QuietUninstallString)"
  [ "$(unix_path "$(value InstallLocation)")" = "$(realpath -m "$install_dir")" ] || fail "InstallLocation is $(value InstallLocation)"
  [ "$(value NoModify)" = 0x1 ] && [ "$(value NoRepair)" = 0x1 ] || fail "NoModify/NoRepair are not 1"
  # What the install takes, as Windows sums a folder: its files' bytes, in whole KB.
  local bytes
  bytes=$(find "$install_dir" -type f -printf '%s\n' | awk '{ sum += $1 } END { print sum }')
  [ $(( $(value EstimatedSize) )) -eq $((bytes / 1024)) ] ||
    fail "EstimatedSize is $(( $(value EstimatedSize) )) KB, the files take $bytes bytes"
  [ -z "${required_kb:-}" ] || [ "$required_kb" -eq $((bytes / 1024)) ] ||
    fail "the folder page said $required_kb KB required, the files take $bytes bytes"
  echo "Uninstall key: $(value DisplayName) $(value DisplayVersion) by $(value Publisher), $(( $(value EstimatedSize) )) KB ($bytes bytes${required_kb:+; the folder page said $required_kb KB})"
}

check_removed() {
  [ ! -e "$install_dir" ] && [ ! -e "$default_dir" ] && [ ! -e "$chosen_dir" ] || fail "the uninstaller left $(ls -A "$install_dir" | tr '\n' ' ')in $install_dir ($1)"
  [ ! -e "$shortcut" ] || fail "the uninstaller left the shortcut ($1)"
  ! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left the Uninstall key ($1)"
  local name
  for name in "${samples[@]}"; do
    cmp -s "$documents/$name" "$work/$name.written" ||
      fail "the uninstaller changed or removed the user's $name ($1)"
  done
  echo "uninstalled ($1): folder, shortcut and key gone; ${samples[*]} kept"
}

# The wizard, page by page, as a user clicks through it with Return.
(exec wine "$setup") >/dev/null 2>&1 &
setup_pid=$!
wait_text "$welcome_page" >/dev/null || fail "no welcome page \"$welcome_page\""
wait_text "$welcome_line" >/dev/null || fail "the welcome page does not say \"$welcome_line\""
shot 1-welcome
press "$wizard_title" Return
wait_text "$folder_page" >/dev/null || fail "no folder page \"$folder_page\""
expect_offered "$install_dir" "first install"
required_kb=$(required_space)
[ -n "$required_kb" ] || fail "the folder page shows no \"$required_label\""
shot 2-folder
press "$wizard_title" Return
wait_text "$done_page" >/dev/null || fail "no end of the progress page \"$done_page\""
shot 3-progress
press "$wizard_title" Return
finish=$(wait_text "$finish_page") || fail "no finish page \"$finish_page\""
page=$(window_texts)
grep -qP "\tButton\tchecked\t\Q$run_box\E$" <<<"$page" || fail "the finish page has no ticked \"$run_box\""
grep -qF "$documents_line" <<<"$page" || fail "the finish page does not say \"$documents_line\""
shot 4-finish
press "$wizard_title" Return
status=0
wait "$setup_pid" || status=$?
[ $status -eq 0 ] || fail "the wizard exited $status"
check_installed "wizard"
required_kb=
# Started by the finish page: it writes into Documents.
convert "started from the finish page"
exit_program "started from the finish page"
wine "$automation" verify-files "$(windows_path "$documents")" || fail "${samples[*]} in Documents are wrong (finish page)"
none_written_in "$install_dir" || fail "files were written into the install folder"
(cd "$documents" && rm -- "${samples[@]}")
echo "finish page: started the program, which wrote ${samples[*]} into Documents"

# Start the program by its shortcut, as the Start menu does, and convert.
# From a folder of its own, which must stay empty: only the shortcut's Start-in may count.
mkdir "$work/launcher"
(cd "$work/launcher" && exec wine start "$(windows_path "$shortcut")") >/dev/null 2>&1 &
app=$!
convert "started by the shortcut"
wine "$automation" verify-files "$(windows_path "$documents")" || fail "${samples[*]} in Documents are wrong"
none_written_in "$install_dir" || fail "files were written into the install folder"
[ -z "$(ls -A "$work/launcher")" ] || fail "files were written into the launcher's folder"
for name in "${samples[@]}"; do cp "$documents/$name" "$work/$name.written"; done
echo "converted: ${samples[*]} byte-exact in Documents"

# While it runs, nothing is replaced or removed.
before=$(installed_state)
unchanged() { [ "$(installed_state)" = "$before" ] || fail "$1 changed what was installed: $(diff <(echo "$before") <(installed_state) | head -n4 | tr '\n' ' ')"; }
status=0
wine "$setup" /S >/dev/null 2>&1 || status=$?
[ $status -ne 0 ] || fail "the silent installer exited 0 with the program running"
unchanged "the silent installer"
echo "running copy, silent install: exit $status, nothing changed"

(exec wine "$setup") >/dev/null 2>&1 &
setup_pid=$!
wait_text "$welcome_page" >/dev/null || fail "no welcome page (program running)"
press "$wizard_title" Return
wait_text "$folder_page" >/dev/null || fail "no folder page (program running)"
press "$wizard_title" Return
wait_text "$running_on_install" >/dev/null || fail "the wizard did not ask to close the running program"
shot 5-running-install
press "$wizard_title" Escape box  # Cancel
wait_text "$aborted_page" >/dev/null || fail "the wizard did not stop when asked to (\"$aborted_page\")"
shot 6-install-aborted
press "$wizard_title" Escape
status=0
wait "$setup_pid" || status=$?
[ $status -ne 0 ] || fail "the cancelled wizard exited 0"
unchanged "the cancelled wizard"
echo "running copy, wizard: asked to close it, cancelled: exit $status, nothing changed"

# The uninstaller run in place, so that its own exit code is seen. It reads "_?=" only unquoted,
# so the folder goes by its short name, which has no space.
status=0
short_install_dir=$(winepath -s "$(windows_path "$install_dir")" 2>/dev/null | tr -d '\r')
[[ "$short_install_dir" != *" "* ]] || fail "no short name for $install_dir: $short_install_dir"
wine "$install_dir/uninstall.exe" /S "_?=$short_install_dir" >/dev/null 2>&1 || status=$?
[ $status -ne 0 ] || fail "the silent uninstaller exited 0 with the program running"
unchanged "the silent uninstaller"
# As the system starts it (QuietUninstallString).
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || true
wait_uninstaller_copy
unchanged "the silent uninstaller started as the system does"
echo "running copy, silent uninstall: exit $status (in place), nothing changed either way"

# The uninstaller's wizard asks; cancelled, it removes nothing.
(exec wine "$install_dir/uninstall.exe") >/dev/null 2>&1 &
wait_text "$confirm_page" >/dev/null || fail "no uninstall page \"$confirm_page\""
press "$uninstaller_title" Return
wait_text "$running_on_uninstall" >/dev/null || fail "the uninstaller did not ask to close the running program"
press "$uninstaller_title" Escape box  # Cancel
wait_text "$uninstall_aborted_page" >/dev/null || fail "the uninstaller did not stop when asked to (\"$uninstall_aborted_page\")"
press "$uninstaller_title" Escape
wait_uninstaller_copy
unchanged "the cancelled uninstaller"
echo "running copy, uninstaller's wizard: asked to close it, cancelled: nothing removed"

# Again; now the user closes the program and retries: all of it goes.
(exec wine "$install_dir/uninstall.exe") >/dev/null 2>&1 &
wait_text "$confirm_page" >/dev/null || fail "no uninstall page \"$confirm_page\""
[ "$(offered_folder)" = "$(windows_path "$install_dir")" ] ||
  fail "the uninstaller says it removes $(offered_folder), not $(windows_path "$install_dir")"
shot 7-uninstall
press "$uninstaller_title" Return
wait_text "$running_on_uninstall" >/dev/null || fail "the uninstaller did not ask to close the running program"
shot 8-running-uninstall
unchanged "the uninstaller asking to close the program"
exit_program "before retrying the uninstall"
wait "$app" 2>/dev/null || true
app=
press "$uninstaller_title" Return box  # Retry
wait_text "$uninstalled_page" >/dev/null || fail "the uninstaller did not finish after the retry"
shot 9-uninstalled
uninstaller_copy_running || fail "the uninstaller's wizard is not its copy: the wait for the copy would wait for nothing"
press "$uninstaller_title" Return  # Close
wait_uninstaller_copy
check_removed "program closed, retried"

# The silent installer and uninstaller.
wine "$setup" /S >/dev/null 2>&1 || fail "the silent installer exited $?"
wineserver -w
check_installed "silent"
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || true
wineserver -w
check_removed "silent"

# The wizard from its first page to the end of its finish page, which starts the program: the
# folder page offers $1, into which it installs unless $2 names another folder; with $3, the
# move that the other folder means is first cancelled, then agreed to.
wizard_install() {
  (exec wine "$setup") >/dev/null 2>&1 &
  local pid=$!
  wait_text "$welcome_page" >/dev/null || fail "no welcome page ($4)"
  press "$wizard_title" Return
  wait_text "$folder_page" >/dev/null || fail "no folder page ($4)"
  expect_offered "$1" "$4"
  [ -z "$2" ] || type_folder "$2"
  [ -z "${5:-}" ] || shot "$5"
  press "$wizard_title" Return
  if [ -n "$3" ]; then
    wait_text "$move_text" >/dev/null || fail "the wizard did not say that it moves the copy in $(windows_path "$1") ($4)"
    wait_text "$(windows_path "$1")" >/dev/null || fail "the move box does not name $(windows_path "$1") ($4)"
    shot "$3"
    press "$wizard_title" Escape box  # Cancel: the folder page again, with the copy's folder
    wait_text "$folder_page" >/dev/null || fail "no folder page after cancelling the move ($4)"
    local end=$((SECONDS + 10))
    until [ "$(offered_folder)" = "$(windows_path "$1")" ]; do
      [ $SECONDS -lt $end ] || fail "cancelling the move left $(offered_folder) in the field ($4)"
      sleep 0.1
    done
    [ -e "$1/qj-converter.exe" ] && [ ! -e "$2/qj-converter.exe" ] || fail "cancelling the move changed something ($4)"
    type_folder "$2"
    press "$wizard_title" Return
    wait_text "$move_text" >/dev/null || fail "the wizard did not ask about the move again ($4)"
    press "$wizard_title" Return box  # OK
  fi
  wait_text "$done_page" >/dev/null || fail "no end of the progress page ($4)"
  press "$wizard_title" Return
  wait_text "$finish_page" >/dev/null || fail "no finish page ($4)"
  press "$wizard_title" Return
  local status=0
  wait "$pid" || status=$?
  [ $status -eq 0 ] || fail "the wizard exited $status ($4)"
  exit_program "started by the finish page ($4)"
}

# A folder of the user's choice: installed there, found again by the next install, moved from
# there when the user picks another folder; then one uninstall leaves nothing of either.
wizard_install "$default_dir" "$chosen_dir" "" "wizard, chosen folder" 10-chosen-folder
install_dir=$chosen_dir
check_installed "wizard, chosen folder"
[ ! -e "$default_dir" ] || fail "installing into the chosen folder left something in $default_dir"
wizard_install "$chosen_dir" "" "" "wizard, reinstall" 11-reinstall-folder
check_installed "wizard, reinstalled into the chosen folder"
[ ! -e "$default_dir" ] || fail "the reinstall made a second copy in $default_dir"
wizard_install "$chosen_dir" "$default_dir" 12-move "wizard, another folder"
install_dir=$default_dir
check_installed "wizard, moved"
[ ! -e "$chosen_dir" ] || fail "the move left $(ls -A "$chosen_dir" | tr '\n' ' ')in $chosen_dir"
echo "wizard: installed into $(windows_path "$chosen_dir"), reinstalled there, moved to $(windows_path "$default_dir") when that was chosen"
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || true
wineserver -w
check_removed "after the wizard's move"

# The installer reads /D= only unquoted and last, spaces and all: through cmd, which passes
# the line as it is written, where Wine would quote an argument with a space.
silent_install_into() {
  wine cmd /c "$(windows_path "$setup") /S /D=$(windows_path "$1")" >/dev/null 2>&1 ||
    fail "the silent installer exited $? (/D=$(windows_path "$1"))"
}
silent_install_into "$chosen_dir"
wineserver -w
install_dir=$chosen_dir
check_installed "silent, chosen folder"
wine "$setup" /S >/dev/null 2>&1 || fail "the silent reinstall exited $?"
wineserver -w
check_installed "silent, reinstalled into the chosen folder"
[ ! -e "$default_dir" ] || fail "the silent reinstall made a second copy in $default_dir"
silent_install_into "$default_dir"
wineserver -w
install_dir=$default_dir
check_installed "silent, moved"
[ ! -e "$chosen_dir" ] || fail "the silent move left $(ls -A "$chosen_dir" | tr '\n' ' ')in $chosen_dir"
wine "$install_dir/uninstall.exe" /S >/dev/null 2>&1 || true
wineserver -w
check_removed "after the silent move"
echo "silent: the same with /D="

# Portable: unzipped into one folder, started from another, it writes where it is started.
mkdir -p "$work/unzipped here" "$work/started here"
unzip -q "$zip" -d "$work/unzipped here"
[ "$(pe_machine "$work/unzipped here/qj-converter.exe")" = "$machine" ] || fail "the $arch zip holds a $(pe_machine "$work/unzipped here/qj-converter.exe") exe"
modes=$(stat -c '%a %n' "$work/unzipped here"/* | sed "s|$work/unzipped here/||" | LC_ALL=C sort -k2 | tr '\n' ' ')
[ "$modes" = "644 LICENSE.txt 644 README.txt 755 qj-converter.exe " ] || fail "the zip unpacks as $modes"
(cd "$work/started here" && exec wine "$work/unzipped here/qj-converter.exe") >/dev/null 2>&1 &
app=$!
convert "portable"
exit_program "portable"
wait "$app" 2>/dev/null || true
app=
wine "$automation" verify-files "$(windows_path "$work/started here")" || fail "the portable exe wrote wrong files"
none_written_in "$work/unzipped here" || fail "the portable exe wrote into its own folder"
echo "portable: unpacks as $modes; writes into the folder it is started from"
