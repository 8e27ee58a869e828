#!/usr/bin/env bash
# The .deb as a user of a fresh Debian meets it: a new minimal root (debootstrap), `apt-get
# install ./DEB` pulling the dependencies from Debian, the program started by its desktop entry's
# Exec line in a user's home folder on a private X server, real clicks, the files byte-exact
# in that home folder, then `apt-get purge` leaving no file of the package behind. One fresh root
# per release the package is for: the one it was built on (this machine's) and every newer one
# that is supported, since a package built against older libraries installs on newer ones.
#   install-deb.sh DEB [WRITE_EXPECTED_SAMPLES]     (as root: debootstrap and chroot need it)
# QJ_DEB_RELEASES="bookworm trixie" names the releases instead.
# WRITE_EXPECTED_SAMPLES (tests/linux/write_expected_samples of a test build) writes the bytes
# the files must hold; without it each file is checked by its size only, and the frame file by
# its digest as well. The root lives under build/ and goes when the script ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$here/../support/desktop-windows.sh"
mirror=${QJ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# Oldest first: Debian 12, Debian 13.
supported=(bookworm trixie)
app_title=$(expected_property title)
samples=()
sizes=()
while read -r name size; do
  samples+=("$name")
  sizes+=("$size")
done < <(expected_property sample)
[ ${#samples[@]} -gt 1 ] || { echo "install-deb.sh: the expected layout names fewer than two files" >&2; exit 1; }

# The private X server and window manager are started first, so the program can be run inside.
if [ -z "${QJ_INSTALL_DEB_ON_DESKTOP:-}" ]; then
  exec env QJ_INSTALL_DEB_ON_DESKTOP=1 "$top/tests/support/with-desktop.sh" -- "$0" "$@"
fi

deb=$(realpath "$1")
write_expected=${2:+$(realpath "$2")}
[ "$(id -u)" -eq 0 ] || { echo "install-deb.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
if [ -n "${QJ_DEB_RELEASES:-}" ]; then
  read -ra releases <<<"$QJ_DEB_RELEASES"
else
  here_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  releases=()
  for release in "${supported[@]}"; do
    [ "$release" = "$here_release" ] || [ ${#releases[@]} -gt 0 ] && releases+=("$release")
  done
  [ ${#releases[@]} -gt 0 ] ||
    { echo "install-deb.sh: this machine's release \"$here_release\" is none of ${supported[*]}" >&2; exit 1; }
fi
id=org.qjconverter.qjconverter
user=tester
started=$(date +%s)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }
step() { echo "== $* ($(($(date +%s) - started)) s)"; }

mkdir -p "$top/build"
work=$(mktemp -d "$top/build/install-deb.XXXXXX")
root=
pid=
mounts=()
cleanup() {
  local status=$? m
  set +e  # every step of the cleanup runs, whatever fails
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  # Innermost first; the tree is deleted only when nothing of the host is mounted in it any more.
  for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do
    umount "${mounts[m]}" 2>/dev/null || umount -l "${mounts[m]}" || true
  done
  if grep -qF " $work/" /proc/self/mounts; then
    echo "install-deb.sh: still mounted under $work, left in place" >&2
    status=1
  else
    rm -rf "$work"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

# Unmounts what the current root has mounted and deletes it, before the next release's.
drop_root() {
  local m
  for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do umount "${mounts[m]}" || umount -l "${mounts[m]}"; done
  mounts=()
  grep -qF " $root/" /proc/self/mounts && fail "still mounted under $root"
  rm -rf "$root"
}

test_in() {
  release=$1
  root=$work/$release
  rm -f "$work"/*.log "$work/package-files"
  rm -rf "$work/expected"

  # --- A fresh Debian -------------------------------------------------------------------------
  step "debootstrap --variant=minbase $release from $mirror"
  debootstrap --variant=minbase "$release" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap $release"; }
  mount -t proc proc "$root/proc"
  mounts+=("$root/proc")
  # A snapshot of the archive may be served past its Release file's Valid-Until; where this
  # machine's apt is told to accept that, the root's apt is told the same. grep reads all of
  # the dump: with -q it would stop at the match, and apt-config, killed writing the rest,
  # would fail the pipe.
  if apt-config dump 2>/dev/null | grep -x 'Acquire::Check-Valid-Until "false";' >/dev/null; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99qj-no-valid-until"
  fi
  # The X server's socket, read-only; the program connects to it from inside.
  mkdir -p "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
  mounts+=("$root/tmp/.X11-unix")
  mount -o remount,bind,ro "$root/tmp/.X11-unix"
  in_root useradd --create-home --shell /bin/sh "$user"
  home=/home/$user
  in_root dpkg-query -W qj-converter >/dev/null 2>&1 && fail "the fresh root already has the package"

  # --- apt-get install ./DEB --------------------------------------------------------------------
  step "apt-get install ./$(basename "$deb")"
  cp "$deb" "$root/tmp/"
  # Without recommended packages: what Depends names must be enough.
  in_root sh -c "apt-get update -q && cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" \
    >"$work/apt-install.log" 2>&1 || { tail -n 30 "$work/apt-install.log" >&2; fail "apt-get install"; }
  pulled=$(grep -c '^Setting up ' "$work/apt-install.log")
  [ "$(in_root dpkg-query -W -f='${Status}' qj-converter)" = "install ok installed" ] || fail "not installed"
  for package in fonts-liberation2 libqt6widgets6; do
    [ "$(in_root dpkg-query -W -f='${Status}' "$package")" = "install ok installed" ] || fail "$package was not pulled in"
  done
  pass "$release: installed with $((pulled - 1)) packages it pulled in (fonts-liberation2 and libqt6widgets6 among them)"
  in_root dpkg-query -L qj-converter | sort >"$work/package-files"

  # --- Started as the menu starts it ------------------------------------------------------------
  desktop=$root/usr/share/applications/$id.desktop
  [ -f "$desktop" ] || fail "no installed desktop entry $id.desktop"
  grep -q '^Path=' "$desktop" && fail "the desktop entry sets Path="
  exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n1)
  # A launcher drops the field codes; with no Path= it starts the program in the user's home folder.
  command=$(sed -E 's/ ?%[fFuUdDnNickvm]//g' <<<"$exec_line")
  [ -n "$command" ] || fail "no Exec line"
  step "starting Exec=$exec_line as $user in $home"
  chroot --userspec="$user:$user" "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$home" USER="$user" \
    DISPLAY="$DISPLAY" sh -c "cd \"\$HOME\" && exec $command" >"$work/program.log" 2>&1 &
  pid=$!
  QJ_WATCHED_PID=$pid
  main=$(wait_window "$(main_title_pattern)") ||
    fail "no window; the program said: $(cat "$work/program.log")"
  [ "$(xprop -id "$main" WM_CLASS)" = "WM_CLASS(STRING) = \"qj-converter\", \"$app_title\"" ] ||
    fail "WM_CLASS is $(xprop -id "$main" WM_CLASS)"
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
  xprop -id "$main" WM_CLASS | grep -qF "\"$wm_class\"" || fail "StartupWMClass=$wm_class is not in the window's WM_CLASS"
  pass "the window opened; WM_CLASS \"qj-converter\", \"$app_title\" holds StartupWMClass=$wm_class"

  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
  # shellcheck disable=SC2046  # "X Y"
  xdotool mousemove --window "$main" $(control_centre Button5) click 1
  wait_window "$(box_title_pattern)" >/dev/null || fail "no completion box after clicking конвертировать"
  uid=$(in_root id -u "$user")
  for i in "${!samples[@]}"; do
    file=$root$home/${samples[i]}
    [ -f "$file" ] || fail "${samples[i]} is not in $home: $(ls -A "$root$home")"
    [ "$(stat -c %u "$file")" = "$uid" ] || fail "${samples[i]} is not $user's"
    [ "$(stat -c %s "$file")" = "${sizes[i]}" ] || fail "${samples[i]} holds $(stat -c %s "$file") bytes, not ${sizes[i]}"
  done
  # The digest of the whole frame file, the second one written, as the sample tests know it.
  [ "$(sha256sum <"$root$home/${samples[1]}" | cut -d' ' -f1)" = 9c9b116ca6c5d3229d1d1e2ae62d634a8d8080d7eae32da4557e5734dd517508 ] ||
    fail "${samples[1]} is not the frame file"
  if [ -n "$write_expected" ]; then
    mkdir "$work/expected"
    "$write_expected" "$work/expected"
    for name in "${samples[@]}"; do
      cmp "$work/expected/$name" "$root$home/$name" || fail "$name differs from its image"
    done
    pass "${samples[*]} in $home, byte for byte the images"
  else
    pass "${samples[*]} in $home (${sizes[*]} bytes), the frame file's digest"
  fi
  xdotool key Return
  wait_no_window "$(box_title_pattern)" || fail "Return did not dismiss the completion box"
  # shellcheck disable=SC2046
  xdotool mousemove --window "$main" $(control_centre Button2) click 1  # ВЫХОД
  end=$((SECONDS + 60))  # only catches a hang
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.02; done
  kill -0 "$pid" 2>/dev/null && fail "ВЫХОД did not end the program"
  status=0
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "exit code $status after ВЫХОД"
  pass "ВЫХОД ended it with exit code 0"

  # --- apt-get purge -----------------------------------------------------------------------------
  step "apt-get purge qj-converter"
  in_root apt-get purge -y -q qj-converter >"$work/apt-purge.log" 2>&1 ||
    { tail -n 20 "$work/apt-purge.log" >&2; fail "apt-get purge"; }
  state=$(in_root dpkg-query -W -f='${Status}' qj-converter 2>/dev/null) || true
  [ -z "$state" ] || [[ $state == *" not-installed" ]] || fail "dpkg still has the package: $state"
  left=()
  while read -r path; do
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    # A folder the system itself has (/usr/share, ...) stays; anything else of the package must go.
    if [ -d "$root$path" ] && [ ! -L "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then
      continue
    fi
    left+=("$path")
  done <"$work/package-files"
  [ ${#left[@]} = 0 ] || fail "left behind after purge: ${left[*]}"
  for name in "${samples[@]}"; do
    [ -f "$root$home/$name" ] || fail "purge removed the user's $name"
  done
  pass "$release: purged: none of its $(wc -l <"$work/package-files") paths is left but the system's own folders; the user's files stay"
  drop_root
  step "done in $release"
}

for release in "${releases[@]}"; do test_in "$release"; done
pass "$(basename "$deb") installed, ran and purged cleanly in fresh roots of: ${releases[*]}"
