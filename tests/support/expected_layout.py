#!/usr/bin/python3
"""Reads tests/common/expected-layout.txt, the window's expected layout, for the Python checks,
and writes it as a C++ header for the GoogleTest ones.

    expected_layout.py LAYOUT.txt HEADER.h     writes the header
"""
import os
import sys

KINDS = {"label": "Label", "check box": "CheckBox", "edit": "Edit", "button": "Button",
         "progress bar": "ProgressBar"}
DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common",
                       "expected-layout.txt")


def load(path=DEFAULT):
    """The window's properties and its controls, top to bottom, as dictionaries."""
    window, controls = {}, []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if "|" not in line:
            key, _, value = line.partition(":")
            window[key.strip()] = value.strip()
            continue
        cells = [cell.strip() for cell in line.split("|")]
        if len(cells) != 11 or cells[1] not in KINDS:
            sys.exit(f"{path}:{number}: not a row of 11 cells with a known kind")
        name, kind, left, top, width, height, text, state, tab, named_by, read_as = cells
        states = [s.strip() for s in state.split(",") if s.strip()]
        rng = next((s.split()[1:] for s in states if s.startswith("range ")), None)
        controls.append({
            "name": name, "kind": kind, "rect": tuple(int(v) for v in (left, top, width, height)),
            "text": text, "enabled": "disabled" not in states, "checked": "ticked" in states,
            "range": tuple(int(v) for v in rng) if rng else None,
            "tab": int(tab) if tab else None, "named_by": named_by, "read_as": read_as,
        })
    width, height = (int(v) for v in window["client"].split())
    window["client"] = (width, height)
    return window, controls


def literal(text, prefix=""):
    return prefix + '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def header(window, controls):
    rows = []
    for c in controls:
        rng = c["range"] or (0, 0, 0)
        rows.append(
            f'    {{{literal(c["name"])}, Kind::{KINDS[c["kind"]]}, {{{", ".join(map(str, c["rect"]))}}}, '
            f'{literal(c["text"])}, {literal(c["text"], "L")}, {str(c["enabled"]).lower()}, '
            f'{str(c["checked"]).lower()}, {{{", ".join(map(str, rng))}}}, '
            f'{c["tab"] if c["tab"] is not None else "kNoTabOrder"}, {literal(c["named_by"])}, '
            f'{literal(c["read_as"])}, {literal(c["read_as"], "L")}}},')
    return f"""// The window's expected layout, made at build time by tests/support/expected_layout.py from
// tests/common/expected-layout.txt (edit that file, not this one).
#pragma once

#include <array>
#include <string_view>

namespace expected {{

enum class Kind {{ Label, CheckBox, Edit, Button, ProgressBar }};
inline constexpr int kNoTabOrder = -1;

struct Rect {{
    int left, top, width, height;
}};

struct Range {{
    int min, max, position;
}};

struct Control {{
    std::string_view name;
    Kind kind;
    Rect rect;  // client pixels at 96 dpi
    std::string_view text;  // UTF-8
    std::wstring_view wideText;
    bool enabled;
    bool checked;
    Range range;  // a progress bar's
    int tabOrder;
    std::string_view namedBy;  // the label that names the control for the user, if any
    std::string_view readAs;  // what a screen reader reads when it is neither that nor the text
    std::wstring_view wideReadAs;
}};

inline constexpr std::string_view kCaption = {literal(window["caption"])};
inline constexpr std::wstring_view kWideCaption = {literal(window["caption"], "L")};
inline constexpr int kClientWidth = {window["client"][0]};
inline constexpr int kClientHeight = {window["client"][1]};

// Top to bottom, as the window's description lists them.
inline constexpr std::array<Control, {len(controls)}> kControls{{{{
{chr(10).join(rows)}
}}}};

constexpr const Control& Find(std::string_view name) {{
    for (const Control& c : kControls)
        if (c.name == name) return c;
    throw "no such control";  // at compile time: not a constant expression
}}

}}  // namespace expected
"""


def main(layout, out):
    text = header(*load(layout))
    if not os.path.exists(out) or open(out, encoding="utf-8").read() != text:
        with open(out, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
