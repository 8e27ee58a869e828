#!/usr/bin/env bash
# Makes a release into dist/: the Debian package, the portable Windows zips (64-bit and 32-bit),
# the per-user Windows installer, and SHA256SUMS over them. Builds from the last commit
# (git archive HEAD, unpacked into a temporary folder), so uncommitted changes never reach a
# release; every file is dated from that commit's time, and two runs give the same bytes.
#   scripts/release.sh [--without-deb]   (--without-deb: leave the Debian package out)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
with_deb=1
for argument in "$@"; do
  case "$argument" in
    --without-deb) with_deb=0 ;;
    *) echo "usage: $0 [--without-deb]" >&2; exit 2 ;;
  esac
done

cd "$top"
git rev-parse --verify -q HEAD >/dev/null || { echo "release.sh: needs a git checkout with a commit" >&2; exit 1; }
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  echo "release.sh: note: uncommitted changes are left out; building the last commit $(git rev-parse --short HEAD)" >&2
export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
# The one place the version is written: project(... VERSION x.y) in CMakeLists.txt.
version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no project version in CMakeLists.txt" >&2; exit 1; }
export TZ=UTC LC_ALL=C.UTF-8
umask 022

work=$(mktemp -d "${TMPDIR:-/tmp}/qj-release.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir "$src"
git archive --format=tar HEAD | tar -x -C "$src"
dist=$top/dist
rm -rf "$dist"
mkdir -p "$dist"
jobs=${QJ_JOBS:-8}

build() {
  echo "== $1"
  cmake -S "$src" --preset "$1" >/dev/null
  cmake --build "$src/build/release/$2" -j "$jobs" >/dev/null
}

# Debian package, by CPack from the Linux release build.
if [ $with_deb -eq 1 ]; then
  build release-linux linux
  cpack --config "$src/build/release/linux/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
  cp "$work/deb/qj-converter_${version}-1_amd64.deb" "$dist/"
fi

build release-windows windows
build release-windows32 windows32
# Each exe as built for the release: its link map (no library code the program replaces) and
# its size budget.
for arch in windows windows32; do
  ctest --test-dir "$src/build/release/$arch" --output-on-failure --no-tests=error
done
exe64=$src/build/release/windows/app/qj-converter.exe
exe32=$src/build/release/windows32/app/qj-converter.exe

# Text files as Windows Notepad shows them: UTF-8 with a byte order mark, CRLF line ends.
notepad_text() { { printf '\357\273\277'; sed 's/\r$//; s/$/\r/' "$1"; } >"$2"; }
notepad_text "$src/packaging/windows/README.txt" "$work/README.txt"
notepad_text "$src/LICENSE" "$work/LICENSE.txt"

# Portable zips: the exe and its two text files, nothing to install.
for arch in win64 win32; do
  folder=$work/$arch
  mkdir "$folder"
  if [ $arch = win64 ]; then cp "$exe64" "$folder/qj-converter.exe"; else cp "$exe32" "$folder/qj-converter.exe"; fi
  cp "$work/README.txt" "$work/LICENSE.txt" "$folder/"
  python3 "$src/packaging/windows/make-zip.py" "$dist/qj-converter-$version-$arch.zip" "$folder"
done

# Installer: makensis stores its inputs' times, so they are the commit's time as well.
touch -d "@$SOURCE_DATE_EPOCH" "$exe64" "$exe32" "$work/README.txt" "$work/LICENSE.txt" "$src/packaging/windows/installer.nsi"
echo "== installer"
makensis -V2 -NOCD -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DPRODUCT_NSH=$src/build/release/windows/packaging/product.nsh" \
  "-DEXE64=$exe64" "-DEXE32=$exe32" \
  "-DICON=$src/build/release/windows/app/icon/qj-converter.ico" \
  "-DREADME=$work/README.txt" "-DLICENSE=$work/LICENSE.txt" \
  "-DCOPYRIGHT=$(grep -m1 '^Copyright' LICENSE)" \
  "-DOUTFILE=$dist/qj-converter-$version-setup.exe" \
  "$src/packaging/windows/installer.nsi"

cd "$dist"
sha256sum -- * >SHA256SUMS
touch -d "@$SOURCE_DATE_EPOCH" -- *
echo "release $version in $dist:"
ls -l "$dist"
