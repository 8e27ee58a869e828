#!/usr/bin/env bash
# Fails unless the executable is a GUI program that imports system DLLs only, and takes the
# wide-character variant of every user-interface function.
#   check-imports.sh OBJDUMP EXE
set -euo pipefail
objdump=$1
exe=$2
headers=$("$objdump" -p "$exe")

grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "$exe is not a Windows GUI program" >&2; exit 1; }

system='^(kernel32|user32|gdi32|comctl32|msvcrt|advapi32|shell32|ole32|comdlg32|uxtheme|version)\.dll$'
status=0
dlls=$(awk '/DLL Name:/ { print $3 }' <<<"$headers")
[ -n "$dlls" ] || { echo "no import table found in $exe" >&2; exit 1; }
for dll in $dlls; do
  if ! tr '[:upper:]' '[:lower:]' <<<"$dll" | grep -Eq "$system"; then
    echo "imports a DLL that is not part of Windows: $dll" >&2
    status=1
  fi
done

# Names ending in "A" where the system has a "W" twin; the user interface uses the W ones only.
narrow=$(awk '
  /DLL Name:/ { dll = tolower($3); next }
  dll ~ /^(user32|gdi32|comctl32)\.dll$/ && NF >= 2 && $NF ~ /^[A-Z][A-Za-z0-9]*[a-z0-9]A$/ { print dll ": " $NF }
' <<<"$headers")
if [ -n "$narrow" ]; then
  echo "imports ANSI variants of user-interface functions:" >&2
  echo "$narrow" >&2
  status=1
fi
[ $status -eq 0 ] && echo "imports: $(tr '\n' ' ' <<<"$dlls")"
exit $status
