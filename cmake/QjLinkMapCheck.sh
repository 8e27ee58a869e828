#!/usr/bin/env bash
# Fails when the linker map of qj-converter.exe shows an archive member linked that the program
# replaces with code of its own (platform/win32/runtime.cpp, platform/win32/string_instances.h).
# Optimised at link time, the program's definition does not keep the library's member out: the
# link succeeds, the exe grows, and only the map tells.
#   QjLinkMapCheck.sh MAP
set -euo pipefail
map=$1
[ -s "$map" ] || { echo "link-map check: no linker map at $map" >&2; exit 1; }

# Archive and member patterns (awk regular expressions), each with what replaces it.
replaced='
libstdc\+\+\.a	functexcept\.o	the error raisers std::__throw_* (runtime.cpp)
libstdc\+\+\.a	vterminate\.o	the terminate handler (runtime.cpp)
libstdc\+\+\.a	cp-demangle\.o	the terminate handler, whose library version demangles (runtime.cpp)
libstdc\+\+\.a	w?string-inst\.o	the program'"'"'s own basic_string instances (string_instances.h)
lib(win)?pthread\.a	.*	the threads library'"'"'s functions (runtime.cpp)
'

# The section "Archive member included to satisfy reference by file (symbol)" names each member
# on a line of its own, then, indented, the file and symbol that brought it in.
awk -v replaced="$replaced" '
  BEGIN {
    n = split(replaced, rows, "\n")
    for (i = 1; i <= n; i++) if (split(rows[i], field, "\t") == 3) {
      rules++; archive[rules] = field[1]; member[rules] = field[2]; by[rules] = field[3]
    }
  }
  /^Archive member included to satisfy reference by file/ { insection = 1; seen = 1; next }
  insection && /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { insection = 0 }
  !insection { next }
  /^[^ ]/ {
    current = ""
    if (!match($1, /[^\/]+\.a\([^)]+\)$/)) next
    members++
    entry = substr($1, RSTART, RLENGTH)
    lib = entry; sub(/\(.*/, "", lib)
    obj = entry; sub(/^[^(]*\(/, "", obj); sub(/\)$/, "", obj)
    for (i = 1; i <= rules; i++)
      if (lib ~ ("^" archive[i] "$") && obj ~ ("^" member[i] "$")) {
        printf "link-map check: %s is linked beside its replacement, %s\n", entry, by[i]
        current = entry; found++
      }
    # The reference may follow on the same line.
    if (current != "" && NF > 1) { $1 = ""; printf "  brought in by%s\n", $0; current = "" }
    next
  }
  current != "" { sub(/^ +/, ""); printf "  brought in by %s\n", $0; current = "" }
  END {
    if (!seen || members == 0) { print "link-map check: the map lists no archive members" > "/dev/stderr"; exit 1 }
    if (found) exit 1
    printf "link-map check: none of the %d archive members linked is one the program replaces\n", members
  }' "$map"
