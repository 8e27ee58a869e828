#!/usr/bin/env bash
# Runs the README's test command, stage by stage, in a fresh root of Debian testing made here
# by debootstrap from a clone of this commit, to see what the next Debian release breaks before
# it is released. Not part of CI: an archive in transition may not install at all. Prints one
# line per stage and fails if a stage that could be installed failed.
#   scripts/test-debian-testing.sh [--keep] [--suite NAME] [--root DIR]   (as root)
#   --keep        leaves the root, still mounted, to chroot into again (in build/ unless --root)
#   --suite NAME  another release the same way, e.g. trixie (testing by default)
#   --root DIR    makes the root in DIR (empty or not there yet) and implies --keep
#   QJ_DEBIAN_MIRROR=URL    where debootstrap and apt get Debian from (deb.debian.org)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
keep= suite=testing given_root=
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --suite) suite=${2:?--suite needs a name}; shift ;;
    --root) given_root=${2:?--root needs a folder}; keep=1; shift ;;
    *) echo "test-debian-testing: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || { echo "test-debian-testing: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "test-debian-testing: needs debootstrap" >&2; exit 1; }
mirror=${QJ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
export LANG=${LANG:-C.UTF-8}

mkdir -p build
work=$(mktemp -d "$top/build/debian-$suite.XXXXXX")
root=${given_root:-$work/root}
if [ -n "$given_root" ]; then
  mkdir -p "$root"
  root=$(cd "$root" && pwd)
  [ -z "$(ls -A "$root")" ] || { echo "test-debian-testing: $root is not empty" >&2; exit 1; }
fi
cleanup() {
  local status=$? m
  set +e
  if [ -n "$keep" ]; then
    echo "the root is left in $root, mounted; its logs are in $work"
    echo "  to remove: umount -R $root/proc $root/sys $root/dev; rm -rf $root"
    exit $status
  fi
  for m in $(awk -v w="$root/" 'index($2, w) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  if grep -qF " $root/" /proc/self/mounts; then echo "still mounted under $root, left in place" >&2
  else rm -rf "$work"; fi
  exit $status
}
trap cleanup EXIT

# --offline: a network of its own, so that its X servers and this machine's do not share the
# abstract socket names. Installing needs the network.
in_root() {
  local net=()
  [ "$1" = --offline ] && { net=(unshare --net --); shift; }
  "${net[@]}" chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG="$LANG" QJ_DEBIAN_MIRROR="$mirror" DEBIAN_FRONTEND=noninteractive \
    bash -c "cd /src && $1"
}

# The release after the newest stable has no debootstrap script of its own on older releases;
# testing is made as trixie is.
script=/usr/share/debootstrap/scripts/$suite
[ "$suite" != testing ] && [ -e "$script" ] || script=/usr/share/debootstrap/scripts/trixie
echo "== debootstrap --variant=minbase $suite from $mirror"
debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$root" "$mirror" \
  "$script" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }
for m in proc sys dev dev/pts; do mount --bind "/$m" "$root/$m"; done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A snapshot of testing may be served past its Release file's Valid-Until.
echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99qj-no-valid-until"
# Wine may be in unstable only: unstable is there for what testing lacks, never preferred.
echo "deb $mirror unstable main" >"$root/etc/apt/sources.list.d/unstable.list"
printf 'Package: *\nPin: release a=unstable\nPin-Priority: 100\n' \
  >"$root/etc/apt/preferences.d/qj-unstable"
git clone -q --no-hardlinks "$top" "$root/src"

echo "== packages"
in_root 'dpkg --add-architecture i386 && apt-get update -q' >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; exit 1; }
# Wine from unstable where testing has none, its libraries from testing: with `-t unstable` it
# takes unstable's newer C++ runtime too, and then testing's compiler no longer installs.
in_root 'apt-cache madison wine | grep -qv " unstable/" ||
  apt-get install -y -q --no-install-recommends wine wine64 fonts-wine' \
  >>"$work/apt.log" 2>&1 || echo "Wine cannot be installed from testing or unstable: $(tail -n1 "$work/apt.log")"
in_root 'scripts/install-deps.sh test' >"$work/install-deps.log" 2>&1 ||
  { tail -n 30 "$work/install-deps.log"; exit 1; }
grep '^install-deps:' "$work/install-deps.log" || true
in_root 'echo "$(. /etc/os-release && echo "$PRETTY_NAME"); $(g++ --version | head -n1); $(cmake --version | head -n1); Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev); $(x86_64-w64-mingw32-g++-posix --version | head -n1); $(wine --version 2>&1)"'

# The README's test command's stages, each to its end whatever the one before did.
results=()
failed=0
wine32=1
in_root 'dpkg-query -W -f="\${Status}" wine32:i386 2>/dev/null | grep -q "ok installed"' || wine32=
for stage in linux-ci linux-asan windows-ci windows32-ci release; do
  echo "== $stage"
  # The release's checks make Debian roots of their own, which needs the network. Its package
  # is installed into a fresh root of this root's own release, the only one it is built for.
  net=--offline command="cmake --workflow --preset $stage" note=
  if [ "$stage" = release ]; then
    net=
    command="QJ_DEB_RELEASES=\$(. /etc/os-release && echo \"\$VERSION_CODENAME\") $command"
    [ -n "$wine32" ] || { command="QJ_INSTALLER_PREFIXES=win64 $command"; note="; installer in the 64-bit prefix only"; }
  fi
  # Without a 32-bit Wine the 32-bit build is still made, by the development preset (the CI one
  # refuses to leave its tests out); it must compile without a warning, and its tests that need
  # no Wine (the import list) still run.
  if [ "$stage" = windows32-ci ] && [ -z "$wine32" ]; then
    command="cmake --preset windows32 && cmake --build --preset windows32 2>&1 |
      tee /dev/stderr | { ! grep -q 'warning:'; } && test \${PIPESTATUS[0]} -eq 0 &&
      ctest --preset windows32"
    note="; the windows32 preset, without the tests that need wine32:i386, which this archive cannot install"
  fi
  if in_root $net "$command" >"$work/$stage.log" 2>&1; then
    results+=("$stage: passed ($(grep -m1 -o '[0-9]*% tests passed.*' "$work/$stage.log" || echo built)$note)")
  else
    failed=1
    results+=("$stage: FAILED, the end of its log above$note")
    tail -n 30 "$work/$stage.log"
  fi
done
printf '%s\n' "${results[@]}"
exit $failed
