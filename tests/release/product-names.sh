#!/usr/bin/env bash
# The program's name and maker in every file of the release that names them, against the build's
# one statement of them: the Windows exes' version resources (in both zips), the installer's, and
# the Linux package's control fields, changelog, desktop entry and metainfo. (The uninstall entry
# and the shortcut are compared with the installer's in the installer test.)
#   product-names.sh DIST NAME MAKER
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 DIST NAME MAKER" >&2; exit 2; }
dist=$1 name=$2 maker=$3
pe_file=$(dirname "$0")/../windows/pe-file.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# Prints one row of the table and remembers a mismatch.
row() {
  local place=$1 what=$2 seen=$3 wanted=$4 verdict=ok
  [ "$seen" = "$wanted" ] || { verdict=DIFFERS; status=1; }
  printf '%-46s %-9s %-24s %s\n' "$place" "$what" "\"$seen\"" "$verdict"
}

shopt -s nullglob
zips=("$dist"/qj-converter-*-win64.zip "$dist"/qj-converter-*-win32.zip)
setups=("$dist"/qj-converter-*-setup.exe)
debs=("$dist"/qj-converter_*.deb)
[ ${#zips[@]} -eq 2 ] && [ ${#setups[@]} -eq 1 ] && [ ${#debs[@]} -eq 1 ] ||
  { echo "product-names: $dist lacks the zips, the installer or the package" >&2; exit 1; }

for zip in "${zips[@]}"; do
  unzip -p "$zip" qj-converter.exe >"$work/exe"
  "$pe_file" version "$work/exe" >"$work/version"
  text() { sed -n "s/^$1=//p" "$work/version"; }
  row "$(basename "$zip"): qj-converter.exe" ProductName "$(text ProductName)" "$name"
  row "$(basename "$zip"): qj-converter.exe" FileDesc. "$(text FileDescription)" "$name"
  row "$(basename "$zip"): qj-converter.exe" Company "$(text CompanyName)" "$maker"
done
"$pe_file" version "${setups[0]}" >"$work/version"
row "$(basename "${setups[0]}")" ProductName "$(sed -n 's/^ProductName=//p' "$work/version")" "$name"
row "$(basename "${setups[0]}")" Company "$(sed -n 's/^CompanyName=//p' "$work/version")" "$maker"

deb=${debs[0]}
row "$(basename "$deb"): control" Maintainer "$(dpkg-deb -f "$deb" Maintainer | sed 's/ <.*//')" "$maker"
dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
row "changelog.Debian.gz" Maintainer \
  "$(zcat "$share/doc/qj-converter/changelog.Debian.gz" | sed -n '0,/^ -- /s/^ -- \(.*\) <.*/\1/p')" "$maker"
desktop=$share/applications/org.qjconverter.qjconverter.desktop
row "org.qjconverter.qjconverter.desktop" Name "$(sed -n 's/^Name=//p' "$desktop")" "$name"
names=$(grep -c '^Name\[' "$desktop" || true)
row "org.qjconverter.qjconverter.desktop" "Name[..]" "$names translated" "0 translated"
metainfo=$share/metainfo/org.qjconverter.qjconverter.metainfo.xml
# One XPath of ElementTree's a line: the component's name, its developer's, its translated names.
mapfile -t meta < <(/usr/bin/python3 - "$metainfo" <<'PYTHON'
import sys
import xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
lang = "{http://www.w3.org/XML/1998/namespace}lang"
print(next((e.text for e in root.findall("name") if lang not in e.attrib), ""))
print(root.findtext("developer/name", ""))
print(sum(1 for e in root.findall("name") if lang in e.attrib))
PYTHON
)
row "org.qjconverter.qjconverter.metainfo.xml" name "${meta[0]}" "$name"
row "org.qjconverter.qjconverter.metainfo.xml" developer "${meta[1]}" "$maker"
row "org.qjconverter.qjconverter.metainfo.xml" "name[..]" "${meta[2]} translated" "0 translated"
exit $status
