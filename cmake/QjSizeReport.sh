#!/usr/bin/env bash
# Prints the size of a linked Windows executable against its budget (by the release's own size
# check), its sections, and which libraries and object files take the room, from the linker map
# of that same link.
#   QjSizeReport.sh OBJDUMP EXE MAP SIZE_CHECK
set -euo pipefail
objdump=$1 exe=$2 map=$3 size_check=$4

"$size_check" "$exe" 2>&1 || true

# mawk has no strtonum().
hex='function hex(text,   i, value) {
  sub(/^0x/, "", text); value = 0
  for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789abcdef", substr(tolower(text), i, 1)) - 1
  return value
}
'

echo
echo "Sections in the file:"
"$objdump" -h "$exe" | awk "$hex"'$1 ~ /^[0-9]+$/ { printf "  %-10s %8d bytes\n", $2, hex($3) }'

# Input sections that reach the file: those of the memory map (not the discarded list), without
# uninitialised data and debug information (stripped).
contributions=$(awk "$hex"'
  /^Linker script and memory map/ { inmap = 1; next }
  !inmap { next }
  /^ \.[^ ]+$/ { pending = $1; next }
  {
    if (pending != "") { $0 = " " pending " " $0; pending = "" }
    if ($0 !~ /^ \.[^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ /) next
    section = $1; bytes = hex($3); file = $4
    if (bytes == 0 || section ~ /^\.(bss|debug|stab|zdebug)/) next
    print bytes "\t" section "\t" file
  }' "$map")

resources=$(awk -F'\t' '$2 ~ /^\.rsrc/ { sum += $1 } END { print sum + 0 }' <<<"$contributions")
echo
echo "Largest contributors (code and data; resources: $resources bytes):"
awk -F'\t' '
  $2 !~ /^\.rsrc/ {
    file = $3
    if ($2 == ".reloc") { byArchive["(linker)"] += $1; byMember["(base relocations)"] += $1; next }
    if (match(file, /[^\/]*\.a\(/)) {
      archive = substr(file, RSTART, RLENGTH - 1); member = substr(file, RSTART + RLENGTH)
      sub(/\)$/, "", member); name = archive ": " member
    } else {
      n = split(file, parts, "/"); name = parts[n]
      sub(/\.(cpp|cc|c)\.obj$/, "", name)
      # Optimised at link time, the code of the program comes from temporary objects.
      if (name ~ /\.ltrans[0-9]*\.ltrans\.o$/) name = "(program, optimised at link time)"
      archive = "(program objects)"
    }
    byArchive[archive] += $1; byMember[name] += $1
  }
  END {
    for (a in byArchive) printf "%d\t%s\n", byArchive[a], a > "/dev/stderr"
    for (m in byMember) printf "%d\t%s\n", byMember[m], m
  }' <<<"$contributions" 2>"$map.libraries" | sort -rn | head -n 25 |
  awk -F'\t' '{ printf "  %8d  %s\n", $1, $2 }'
echo
echo "By library:"
sort -rn "$map.libraries" | awk -F'\t' '{ printf "  %8d  %s\n", $1, $2 }'
rm -f "$map.libraries"
