#!/usr/bin/env bash
# Runs the README's test command, stage by stage, in a fresh root of Debian testing made here
# by debootstrap from a clone of this commit, to see what the next Debian release breaks before
# it is released. Not part of CI: an archive in transition may not install at all. Prints one
# line per stage and fails if a stage that could be installed failed; an interrupt ends the run
# at once with exit code 130, the root cleaned up as after any other end.
#   scripts/test-debian-testing.sh [--keep] [--suite NAME] [--root DIR]   (as root)
#   --keep        leaves the root, still mounted, to chroot into again (in build/ unless --root)
#   --suite NAME  another release the same way, e.g. trixie or sid (testing by default)
#   --root DIR    makes the root in DIR (empty or not there yet) and implies --keep
#   --help        prints this and exits
#   QJ_DEBIAN_MIRROR=URL    where debootstrap and apt get Debian from (deb.debian.org)
set -euo pipefail
usage() { sed -n '/^#   scripts\//,/^#   QJ_DEBIAN_MIRROR/s/^#   //p' "$0" | sed '1s/^/usage: /; 1!s/^/  /'; }
# A wrong call: what is wrong, and the usage line.
refuse() {
  echo "test-debian-testing: $1" >&2
  usage | head -n1 >&2
  exit 2
}
keep= suite=testing given_root= root=
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --keep) keep=1 ;;
    --suite) case ${2:--} in -*) refuse "--suite needs a name" ;; esac; suite=$2; shift ;;
    --root) case ${2:--} in -*) refuse "--root needs a folder" ;; esac; given_root=$(realpath -m "$2"); keep=1; shift ;;
    *) refuse "unknown argument $1" ;;
  esac
  shift
done
cd "$(dirname "$0")/.."
top=$(pwd -P)
[ "$(id -u)" -eq 0 ] || { echo "test-debian-testing: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "test-debian-testing: needs debootstrap" >&2; exit 1; }
mirror=${QJ_DEBIAN_MIRROR:-http://deb.debian.org/debian}
export LANG=${LANG:-C.UTF-8}

if [ -n "$given_root" ]; then
  mkdir -p "$given_root"
  root=$(cd "$given_root" && pwd -P)
  [ -z "$(ls -A "$root")" ] || { echo "test-debian-testing: $root is not empty" >&2; exit 1; }
fi
mkdir -p build
work=$(mktemp -d "$top/build/debian-$suite.XXXXXX")
root=${root:-$work/root}
doing="the start"
child=
# The script's own output, for what it says when it ends while a command's output is in a log.
exec 3>&1 4>&2
cleanup() {
  local status=$? m p
  set +e
  trap '' INT TERM
  exec >&3 2>&4
  # The command that ran, with all it started; then whatever else runs inside the root (a
  # daemon a test started in a session of its own), which would hold its mounts.
  [ -z "$child" ] || { kill -KILL -- "-$child" 2>/dev/null; wait "$child" 2>/dev/null; }
  for p in /proc/[0-9]*; do
    case $(readlink "$p/root" 2>/dev/null) in "$root" | "$root"/*) kill -KILL "${p#/proc/}" 2>/dev/null ;; esac
  done
  if [ -n "$keep" ]; then
    echo "the root is left in $root, mounted; its logs are in $work"
    echo "  to remove: umount -R $root/proc $root/sys $root/dev; rm -rf $root"
    exit $status
  fi
  for m in $(awk -v w="$root/" 'index($2, w) == 1 { print $2 }' /proc/self/mounts | sort -r); do
    umount "$m" 2>/dev/null || umount -l "$m"
  done
  if grep -qF " $root/" /proc/self/mounts; then echo "still mounted under $root, left in place" >&2
  else rm -rf "$work" && echo "the root is unmounted and removed"; fi
  exit $status
}
trap cleanup EXIT
trap 'echo "test-debian-testing: interrupted during $doing, exit code 130" >&3; exit 130' INT
trap 'echo "test-debian-testing: terminated during $doing, exit code 143" >&3; exit 143' TERM

# Runs a command in a session of its own and waits for it, so that an interrupt reaches this
# script at once and the cleanup ends the command with all it started. apt-get 3.x takes an
# interrupt as a request to stop and exits 0, and whatever ran it would go on to the next step.
run() {
  (trap - INT QUIT && exec setsid "$@" 3>&- 4>&-) &
  child=$!
  local status=0
  wait "$child" || status=$?
  child=
  return $status
}

# --offline: a network of its own, so that its X servers and this machine's do not share the
# abstract socket names. Installing needs the network.
in_root() {
  local net=()
  [ "$1" = --offline ] && { net=(unshare --net --); shift; }
  run "${net[@]}" chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG="$LANG" QJ_DEBIAN_MIRROR="$mirror" DEBIAN_FRONTEND=noninteractive \
    bash -c "cd /src && $1"
}

# Passed, failed and skipped tests of every ctest run in a log, or that none ran.
counts() {
  awk '/% tests passed, [0-9]+ tests? failed out of [0-9]+/ { total += $NF; failed += $4; ran = 1 }
       notrun && !/^\t/ { notrun = 0 }
       notrun { skipped++ }
       /^The following tests did not run:/ { notrun = 1 }
       END { if (ran) printf "%d passed, %d failed, %d skipped", total - failed - skipped, failed, skipped
             else printf "no tests ran" }' "$1"
}

# The release after the newest stable has no debootstrap script of its own on older releases;
# testing is made as trixie is.
script=/usr/share/debootstrap/scripts/$suite
[ "$suite" != testing ] && [ -e "$script" ] || script=/usr/share/debootstrap/scripts/trixie
echo "== debootstrap --variant=minbase $suite from $mirror"
doing=debootstrap
run debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$root" "$mirror" \
  "$script" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }
doing="the root's setup"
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
doing="apt-get update"
in_root 'dpkg --add-architecture i386 && apt-get update -q' >"$work/apt.log" 2>&1 ||
  { tail -n 20 "$work/apt.log"; exit 1; }
# Wine from unstable where testing has none, its libraries from testing: with `-t unstable` it
# takes unstable's newer C++ runtime too, and then testing's compiler no longer installs.
doing="apt-get install of Wine"
in_root 'apt-cache madison wine | grep -qv " unstable/" ||
  apt-get install -y -q --no-install-recommends wine wine64 fonts-wine' \
  >>"$work/apt.log" 2>&1 || echo "Wine cannot be installed from testing or unstable: $(tail -n1 "$work/apt.log")"
doing="install-deps.sh's apt-get"
in_root 'scripts/install-deps.sh test' >"$work/install-deps.log" 2>&1 ||
  { tail -n 30 "$work/install-deps.log"; exit 1; }
grep '^install-deps:' "$work/install-deps.log" || true
# The suite asked for names the release: testing and sid both call themselves "forky/sid".
doing="the versions"
versions='$(. /etc/os-release && echo "$PRETTY_NAME"); $(g++ --version | head -n1); $(cmake --version | head -n1); Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev); MinGW g++ $(dpkg-query -W -f="\${Version}" g++-mingw-w64-x86-64-posix | cut -d- -f1), mingw-w64 $(dpkg-query -W -f="\${source:Upstream-Version}" mingw-w64-x86-64-dev); $(wine --version 2>&1)'
in_root "echo \"$suite: $versions\""

# The README's test command's stages, each to its end whatever the one before did.
results=()
failed=0
wine32=1
in_root 'dpkg-query -W -f="\${Status}" wine32:i386 2>/dev/null | grep -q "ok installed"' || wine32=
for stage in linux-ci linux-asan windows-ci windows32-ci release; do
  echo "== $stage"
  doing="the $stage stage"
  # The release's checks make Debian roots of their own, which needs the network. Its package
  # is installed into a fresh root of the suite this root is, the only one it is built for.
  net=--offline command="cmake --workflow --preset $stage" note=
  if [ "$stage" = release ]; then
    net=
    command="QJ_DEB_RELEASES=$suite $command"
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
    results+=("$stage: passed ($(counts "$work/$stage.log")$note)")
  else
    failed=1
    results+=("$stage: FAILED ($(counts "$work/$stage.log")), the end of its log above$note")
    tail -n 30 "$work/$stage.log"
  fi
done
doing="the summary"
printf '%s\n' "${results[@]}"
exit $failed
