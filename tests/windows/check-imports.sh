#!/usr/bin/env bash
# Fails unless the executable is a GUI program that imports system DLLs only, takes the
# wide-character variant of every user-interface function, and imports nothing that Windows 7
# SP1 lacks: every import must be listed with its documented minimum Windows version, and that
# version must be 7 or older. Works for 64-bit and 32-bit executables alike.
#   check-imports.sh OBJDUMP EXE [MINIMUMS]   (MINIMUMS: import-minimums.txt beside this script)
set -euo pipefail
objdump=$1
exe=$2
minimums=${3:-$(dirname "$0")/import-minimums.txt}
headers=$("$objdump" -p "$exe")

grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "$exe is not a Windows GUI program" >&2; exit 1; }

system='^(kernel32|user32|gdi32|comctl32|msvcrt|advapi32|shell32|ole32|oleacc|oleaut32|comdlg32|uxtheme|version)\.dll$'
status=0
dlls=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[ -n "$dlls" ] || { echo "no import table found in $exe" >&2; exit 1; }
for dll in $dlls; do
  if ! tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -Eq "$system"; then
    echo "imports a DLL that is not part of Windows: $dll" >&2
    status=1
  fi
done

# "dll function" per import; an import by ordinal alone has no name and shows as "#ordinal".
# 32-bit import tables carry plain names too (no stdcall decoration). objdump has two layouts,
# told apart by the column header under each "DLL Name:":
#   binutils 2.40  "vma:  Hint/Ord Member-Name Bound-To"
#     by name:     VMA  HINT(decimal)  NAME
#     by ordinal:  VMA(ordinal flag | ordinal)  ORDINAL  <none>   (the 64-bit ordinal column is garbled,
#                  so the ordinal is read from the low 16 bits of the VMA)
#   binutils 2.44  "vma:     Ordinal  Hint  Member-Name  Bound-To"
#     by name:     VMA  <none>  HINT(hex)  NAME
#     by ordinal:  VMA  ORDINAL  <none>  <none>
imports=$(awk '
  function hex(digits,   i, n) {
    n = 0
    for (i = 1; i <= length(digits); i++) n = n * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    return n
  }
  /DLL Name:/ { dll = tolower($3); layout = ""; next }
  /^[ \t]*$/ { dll = ""; next }
  dll != "" && /^[ \t]*vma:/ { layout = /Ordinal/ ? "ordinal-column" : "hint-ord"; next }
  dll == "" || $1 !~ /^[0-9a-f]+$/ { next }
  layout == "hint-ord" && $2 ~ /^[0-9]+$/ && NF >= 3 {
    if ($3 != "<none>") print dll " " $3
    else print dll " #" hex(tolower(substr($1, length($1) - 3)))
    next
  }
  layout == "ordinal-column" && $2 == "<none>" && $3 ~ /^[0-9a-f]+$/ && NF >= 4 { print dll " " $4; next }
  layout == "ordinal-column" && $2 ~ /^[0-9]+$/ && $3 == "<none>" { print dll " #" $2; next }
  layout != "" { print "unreadable import line under " dll ": " $0 > "/dev/stderr"; bad = 1 }
  END { exit bad }
' <<<"$headers" | sort -u) || { echo "objdump -p listed imports of $exe in a layout this check does not read" >&2; exit 1; }
[ -n "$imports" ] || { echo "no imported functions found in $exe" >&2; exit 1; }

# Names ending in "A" where the system has a "W" twin; the user interface uses the W ones only.
narrow=$(awk '$1 ~ /^(user32|gdi32|comctl32)\.dll$/ && $2 ~ /^[A-Z][A-Za-z0-9]*[a-z0-9]A$/ { print $1 ": " $2 }' <<<"$imports")
if [ -n "$narrow" ]; then
  echo "imports ANSI variants of user-interface functions:" >&2
  echo "$narrow" >&2
  status=1
fi

# Against the list of documented minimums: Windows 7 (NT 6.1) is the oldest system supported.
too_new=$(awk -v list="$minimums" '
  BEGIN {
    rank["2000"] = 50; rank["XP"] = 51; rank["Vista"] = 60; rank["7"] = 61
    rank["8"] = 62; rank["8.1"] = 63; rank["10"] = 100
    while ((getline line < list) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      split(line, field, /[ \t]+/)
      if (!(field[3] in rank)) print list ": unknown version \"" field[3] "\" for " field[2]
      else minimum[tolower(field[1]) " " field[2]] = field[3]
    }
  }
  !(($1 " " $2) in minimum) { print $1 " " $2 ": not in import-minimums.txt (add it with its documented minimum)"; next }
  rank[minimum[$1 " " $2]] > rank["7"] { print $1 " " $2 ": needs Windows " minimum[$1 " " $2] "; look it up at run time" }
' <<<"$imports")
if [ -n "$too_new" ]; then
  echo "imports that Windows 7 SP1 may lack:" >&2
  echo "$too_new" >&2
  status=1
fi

[ $status -eq 0 ] && echo "imports: $(wc -l <<<"$imports") functions from $(tr '\n' ' ' <<<"$dlls"); all on Windows 7 SP1"
exit $status
