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

# "dll function" per import; an import by ordinal alone has no name and shows as "#hint".
# 32-bit import tables carry plain names too (no stdcall decoration).
imports=$(awk '
  /DLL Name:/ { dll = tolower($3); next }
  /^[ \t]*$/ { dll = ""; next }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll " " (NF >= 3 ? $3 : "#" $2) }
' <<<"$headers" | sort -u)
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
