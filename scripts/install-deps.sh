#!/usr/bin/env bash
# Installs the Debian packages the build needs and that are missing: `run` for building and
# starting the program, `test` for building everything and running every test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
purpose=${1:-run}

lists=("$here/packages-run.txt")
[ "$purpose" = test ] && lists+=("$here/packages-test.txt")

wanted=$(grep -hv '^\s*#' "${lists[@]}" | awk 'NF { print $1 }' | sort -u)
missing=()
for package in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root. Run this script as root or with sudo rights, or run:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# 32-bit Windows programs run under Wine's WoW64, which needs Debian's i386 packages.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -q
native=() foreign=()
for package in "${missing[@]}"; do
  if [[ $package == *:i386 ]]; then foreign+=("$package"); else native+=("$package"); fi
done
[ ${#native[@]} -eq 0 ] ||
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${native[@]}"
# An archive in transition (Debian testing) may hold no installable 32-bit Wine: everything but
# the 32-bit Windows tests can still run, and those tests say so themselves.
if [ ${#foreign[@]} -gt 0 ]; then
  log=$(mktemp)
  if ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${foreign[@]}" >"$log" 2>&1; then
    echo "install-deps: ${foreign[*]} cannot be installed from this archive (the 32-bit Windows" \
      "tests cannot run): $(grep -m1 -E 'Depends:|^E:' "$log" | sed 's/^ *//')"
  fi
  rm -f "$log"
fi
