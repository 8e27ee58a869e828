#!/usr/bin/env bash
# Checks the Linux package as Debian's tools see it: its control fields, its exact file list, the
# program's hardening and stripping, the desktop entry and metainfo validators, and lintian.
#   check-deb.sh DEB      (as root or not; lintian runs as an unprivileged user)
set -euo pipefail
deb=$(realpath "$1")
id=org.qjconverter.qjconverter

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# --- Name and control fields ------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
package=$(field Package)
version=$(field Version)
arch=$(field Architecture)
upstream=${version%-*}
[ "$package" = qj-converter ] || fail "package name $package"
[ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] || fail "file name $(basename "$deb") for $package $version $arch"
[[ $version =~ ^[0-9]+(\.[0-9]+)+-[0-9]+$ ]] || fail "version $version is not upstream-revision"
[ -n "$(field Section)" ] && [ -n "$(field Priority)" ] || fail "section or priority missing"
depends=$(field Depends)
for dep in fonts-liberation2 libc6 libqt6widgets6 libqt6gui6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ -z "$(field Homepage)" ] || fail "a homepage: $(field Homepage)"
pass "$package $version $arch, section $(field Section), priority $(field Priority)"
pass "Depends: $depends"

# --- Files ------------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort >"$work/files"
{
  echo /usr/bin/qj-converter
  echo "/usr/share/applications/$id.desktop"
  echo /usr/share/doc/qj-converter/changelog.Debian.gz
  echo /usr/share/doc/qj-converter/changelog.gz
  echo /usr/share/doc/qj-converter/copyright
  for size in 16 32 48 64 128 256; do echo "/usr/share/icons/hicolor/${size}x$size/apps/$id.png"; done
  echo "/usr/share/icons/hicolor/scalable/apps/$id.svg"
  echo /usr/share/lintian/overrides/qj-converter
  echo /usr/share/man/man1/qj-converter.1.gz
  echo "/usr/share/metainfo/$id.metainfo.xml"
} | sort >"$work/expected-files"
diff -u "$work/expected-files" "$work/files" || fail "the package's files differ from the list above"
pass "$(wc -l <"$work/files") files, each where it belongs"

mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
root=$work/root
for size in 16 32 48 64 128 256; do
  [ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png")" = "${size}x$size" ] ||
    fail "the ${size}px icon has another size"
done
pass "icons drawn at their folders' sizes"

# --- The program -----------------------------------------------------------------------------
program=$root/usr/bin/qj-converter
sections=$(readelf -SW "$program")
grep -q ' \.symtab ' <<<"$sections" && fail "not stripped: a symbol table"
grep -qE ' \.debug_' <<<"$sections" && fail "not stripped: debug sections"
grep -qE ' \.(comment|note) ' <<<"$sections" && fail ".comment or .note left in"
readelf -d "$program" | grep -q 'BIND_NOW' || fail "not linked with -z now"
readelf -lW "$program" | grep -q GNU_RELRO || fail "not linked with -z relro"
readelf -h "$program" | grep -q 'DYN (' || fail "not position-independent"
pass "stripped (no .symtab, .debug_*, .comment, .note), PIE, RELRO, BIND_NOW"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "qj-converter $upstream" ] ||
  fail "--version says $("$program" --version), the package is $upstream"
pass "--version: qj-converter $upstream"

# --- Desktop entry, metainfo, manual page ------------------------------------------------------
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
"$(dirname "$0")/validate-desktop-files.sh" "$desktop" "$metainfo" || fail "the desktop entry or the metainfo"
grep -q '^Path=' "$desktop" && fail "the desktop entry sets Path= (the files would not land in the home folder)"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not the packaged program"
grep -q "^Icon=$id$" "$desktop" || fail "Icon is not $id"
grep -q '^Keywords=' "$desktop" || fail "no Keywords="
pass "desktop entry: no Path=, Exec=$exec_line, Icon=$id"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "metainfo has no release $upstream"
grep -q 'home folder' "$metainfo" || fail "the metainfo does not say the files land in the home folder"
pass "metainfo: release $upstream, says where the files land"
man=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/qj-converter.1.gz" 2>"$work/man.err")
[ ! -s "$work/man.err" ] || fail "man: $(cat "$work/man.err")"
grep -q "qj-converter $upstream" <<<"$man" || fail "the manual page does not name version $upstream"
grep -q 'home folder' <<<"$man" || fail "the manual page does not say the files land in the home folder"
zcat "$root/usr/share/doc/qj-converter/changelog.Debian.gz" | head -n1 | grep -qF "qj-converter ($version)" ||
  fail "changelog.Debian.gz does not start with $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/qj-converter/copyright" || fail "copyright is not DEP-5"
pass "manual page of $upstream, changelog of $version, DEP-5 copyright"

# --- lintian, which refuses to run as root ------------------------------------------------------
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
# shellcheck disable=SC2054  # "error,warning" is one argument of lintian
lint=(lintian --pedantic -I --fail-on error,warning "$work/$(basename "$deb")")
if [ "$(id -u)" -eq 0 ]; then
  lint=(runuser -u nobody -- env HOME="$work" "${lint[@]}")
fi
# Run from the folder that user can read: the caller's may be closed to it, and lintian goes back
# to where it was started.
(cd "$work" && "${lint[@]}") >"$work/lintian.out" 2>&1 || { cat "$work/lintian.out" >&2; fail "lintian"; }
[ ! -s "$work/lintian.out" ] || { cat "$work/lintian.out" >&2; fail "lintian has something to say"; }
overrides=$(grep -v '^#' "$root/usr/share/lintian/overrides/qj-converter" | paste -sd' ')
pass "lintian --pedantic -I --fail-on error,warning: no output (overridden, with its reason: $overrides)"
