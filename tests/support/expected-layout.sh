# The tests' one statement of the program, tests/common/expected-layout.txt, for the shell tests;
# sourced by them (and by desktop-windows.sh).

# The program as the expected layout states it: a property by its name ("caption", "title",
# "done", ...), as it stands there; the main window's and the boxes' titles as patterns for
# `xdotool search --name`; the main window's client width and height at 96 dpi; the files the
# convert command writes, in its order, a name a line.
qj_expected_layout=$(cd "$(dirname "${BASH_SOURCE[0]}")/../common" && pwd)/expected-layout.txt
expected_property() { sed -n "s/^$1: //p" "$qj_expected_layout"; }
title_pattern() { expected_property "$1" | sed 's/[][\\.*^$()+?{}|]/\\&/g; s/^/^/; s/$/$/'; }
main_title_pattern() { title_pattern caption; }
box_title_pattern() { title_pattern title; }
main_client_size() { expected_property client; }
sample_names() { expected_property sample | cut -d' ' -f1; }
# The centre of control $1 in the client area at 96 dpi, "X Y", for a click on it.
control_centre() {
  awk -F'|' -v name="$1" '{ gsub(/ /, "", $1) } $1 == name { print int($3 + $5 / 2), int($4 + $6 / 2); found = 1 }
    END { exit !found }' "$qj_expected_layout"
}
