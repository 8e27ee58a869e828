#!/usr/bin/python3
"""Reads tests/common/expected-layout.txt, the window and the boxes as the tests expect them, for
the Python checks, and writes it as a C++ header for the GoogleTest ones.

    expected_layout.py LAYOUT.txt HEADER.h     writes the header
"""
import os
import sys

KINDS = {"label": "Label", "check box": "CheckBox", "edit": "Edit", "button": "Button",
         "progress bar": "ProgressBar"}
FORMS = ("cannot create", "cannot write", "error box")  # each with one "%s"
DEFAULT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common",
                       "expected-layout.txt")


def load(path=DEFAULT):
    """The window's properties and its controls, top to bottom, as dictionaries. Among the
    properties, "samples" lists the files the convert command writes as (name, size)."""
    window, controls = {"samples": []}, []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if "|" not in line:
            key, _, value = (part.strip() for part in line.partition(":"))
            if len(value) >= 2 and value[0] == value[-1] == '"':
                value = value[1:-1]
            if key == "sample":
                name, size = value.split()
                window["samples"].append((name, int(size)))
            else:
                window[key] = value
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
    if not window["samples"]:
        sys.exit(f"{path}: no sample files")
    return window, controls


def error_box_text(window, form, name):
    """What the error box shows when the file `name` fails as `form` ("cannot create" or
    "cannot write") says."""
    return window["error box"].replace("%s", window[form].replace("%s", name))


def literal(text, prefix=""):
    return prefix + '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def texts(window, *names):
    """The window's properties `names` as a narrow and a wide constant each."""
    lines = []
    for constant, key in names:
        lines.append(f"inline constexpr std::string_view k{constant} = {literal(window[key])};")
        lines.append(f"inline constexpr std::wstring_view kWide{constant} = "
                     f"{literal(window[key], 'L')};")
    return chr(10).join(lines)


def header(window, controls):
    samples = [f"    {{{literal(name)}, {literal(name, 'L')}, {size}}},"
               for name, size in window["samples"]]
    rows = []
    for c in controls:
        rng = c["range"] or (0, 0, 0)
        rows.append(
            f'    {{{literal(c["name"])}, Kind::{KINDS[c["kind"]]}, {{{", ".join(map(str, c["rect"]))}}}, '
            f'{literal(c["text"])}, {literal(c["text"], "L")}, {str(c["enabled"]).lower()}, '
            f'{str(c["checked"]).lower()}, {{{", ".join(map(str, rng))}}}, '
            f'{c["tab"] if c["tab"] is not None else "kNoTabOrder"}, {literal(c["named_by"])}, '
            f'{literal(c["read_as"])}, {literal(c["read_as"], "L")}}},')
    for key in FORMS:
        if window[key].count("%s") != 1 or window[key].count("%") != 1:
            sys.exit(f"{key}: not a form with one %s")
    return f"""// The window and its boxes as the tests expect them, made at build time by tests/support/expected_layout.py from
// tests/common/expected-layout.txt (edit that file, not this one).
#pragma once

#include <array>
#include <cstddef>
#include <string>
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

struct Sample {{
    std::string_view name;
    std::wstring_view wideName;
    std::size_t size;  // bytes
}};

inline constexpr std::string_view kCaption = {literal(window["caption"])};
inline constexpr std::wstring_view kWideCaption = {literal(window["caption"], "L")};
inline constexpr int kClientWidth = {window["client"][0]};
inline constexpr int kClientHeight = {window["client"][1]};

// The application's title, the caption of every box.
{texts(window, ("Title", "title"))}

// What the fill-in and convert commands put into Edit1 and Edit2.
{texts(window, ("SourceFiles", "source files"), ("TargetFiles", "target files"))}

// The files the convert command writes, in the order it writes them.
inline constexpr std::array<Sample, {len(samples)}> kSamples{{{{
{chr(10).join(samples)}
}}}};

// What the box says once they are written.
{texts(window, ("DoneMessage", "done"))}

// The errors when a file cannot be created or written ("%s": its name), and the error box's
// text for such a message ("%s": the message).
{texts(window, ("CannotCreate", "cannot create"), ("CannotWrite", "cannot write"),
       ("ErrorBox", "error box"))}

namespace detail {{

template <typename Char>
std::basic_string<Char> Fill(std::basic_string_view<Char> form, std::basic_string_view<Char> value) {{
    std::basic_string<Char> text(form);
    return text.replace(text.find(Char('%')), 2, value);  // each form holds one "%s"
}}

}}  // namespace detail

// `form` (one of the forms above) with its "%s" replaced by `value`.
inline std::string Fill(std::string_view form, std::string_view value) {{
    return detail::Fill(form, value);
}}
inline std::wstring Fill(std::wstring_view form, std::wstring_view value) {{
    return detail::Fill(form, value);
}}

// What the error box shows when the file `name` fails as `form` (kCannotCreate, kCannotWrite)
// says.
inline std::string ErrorBoxText(std::string_view form, std::string_view name) {{
    return Fill(kErrorBox, Fill(form, name));
}}
inline std::wstring ErrorBoxText(std::wstring_view form, std::wstring_view name) {{
    return Fill(kWideErrorBox, Fill(form, name));
}}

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
