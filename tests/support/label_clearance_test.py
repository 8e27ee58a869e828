#!/usr/bin/python3
"""The label check against pictures drawn here from the expected layout: a window whose label
texts keep their room passes; ink between Label5 and the progress bar, a label with no text and a
blank picture each fail, for the reason given.

    label_clearance_test.py CASE SCALE      CASE: one of CASES below
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import expected_layout  # noqa: E402

FACE, FIELD, INK = "#d4d0c8", "#ffffff", "#000000"


def expected_layout_control(controls, name):
    return next(c for c in controls if c["name"] == name)


def draw(path, scale, ink_between=False, without=None, blank=False):
    window, controls = expected_layout.load()
    s = lambda v: int(v * scale + 0.5)  # noqa: E731
    width, height = (s(v) for v in window["client"])
    picture = Image.new("RGB", (width, height), FACE)
    pen = ImageDraw.Draw(picture)
    for c in [] if blank else controls:
        left, top, w, h = c["rect"]
        if c["kind"] == "label":
            if c["name"] != without:  # the text: a dark run inside its rectangle
                pen.rectangle((s(left + 1), s(top + 2), s(left + w - 6), s(top + 10)), fill=INK)
        else:  # the other controls: a framed box
            pen.rectangle((s(left), s(top), s(left + w) - 1, s(top + h) - 1), fill=FIELD,
                          outline="#808080")
    if ink_between:  # a stroke in the gap between Label5 and the bar, 1 px short of the bar
        bar = s(expected_layout_control(controls, "ProgressBar1")["rect"][0])
        pen.rectangle((bar - 3, s(106), bar - 2, s(114)), fill=INK)
    picture.save(path)


# case: (how to draw it, exit status wanted, a line the check must print)
CASES = {
    "clear": ({}, 0, "ok: scale {scale}: Label5 "),
    "ink-near-progress-bar": ({"ink_between": True}, 1, "FAIL: scale {scale}: Label5 ink "),
    "label-without-text": ({"without": "Label3"}, 1, "text found for 4 of the 5 labels"),
    "blank": ({"blank": True}, 1, "FAIL: the picture holds no window"),
}


def main(case, scale):
    how, want_status, want_line = CASES[case]
    want_line = want_line.format(scale=f"{float(scale):g}")
    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "client.png")
        draw(shot, float(scale), **how)
        run = subprocess.run([os.path.join(here, "label_clearance.py"), shot, scale],
                             capture_output=True, text=True)
    print(run.stdout + run.stderr, end="")
    if run.returncode != want_status or want_line not in run.stdout:
        print(f"FAIL: {case}: exit status {run.returncode} (wanted {want_status}), "
              f"wanted a line with \"{want_line}\"")
        return 1
    if case == "ink-near-progress-bar" and "clear of ProgressBar1" not in run.stdout:
        print("FAIL: the ink was not measured against ProgressBar1")
        return 1
    print(f"ok: {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
