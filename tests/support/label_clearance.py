#!/usr/bin/python3
"""Measures, in a screenshot of the converter window's client area, how far each label's text
ink stays from every other control, and fails below 2 pixels.

    label_clearance.py SHOT.png SCALE

The rectangles are the expected layout's (tests/common/expected-layout.txt), scaled as Windows
scales design pixels. Only the ink of one label lies in the part of the picture searched for it:
from its corner to the next control on its right and the next one below it. Prints one line per
label; fails as well when the picture is not the client area of a drawn window, or when fewer
labels show ink than the layout has.
"""
import os
import sys

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected_layout  # noqa: E402

MIN_CLEAR = 2
INK = 160  # a grey level below this is text, whatever the theme's background


def gray_image(png):
    """Width, height and the grey levels row by row, one byte a pixel."""
    with Image.open(png) as picture:
        gray = picture.convert("L")
    return gray.width, gray.height, gray.tobytes()


def scaled(value, scale):
    return int(value * scale + 0.5)  # half away from zero, as Windows rounds


def main(png, scale):
    scale = float(scale)
    window, controls = expected_layout.load()
    width, height, pixels = gray_image(png)

    want_w, want_h = (scaled(v, scale) for v in window["client"])
    if abs(width - want_w) > 2 or abs(height - want_h) > 2:
        print(f"FAIL: the picture is {width}x{height}, not the client area ({want_w}x{want_h} "
              f"at scale {scale:g})")
        return 1
    # A drawn window has controls on its background: a picture of one grey holds none.
    background = max(set(pixels), key=pixels.count)
    drawn = sum(1 for p in pixels if abs(p - background) > 16)
    if drawn < width * height // 100:
        print(f"FAIL: the picture holds no window ({drawn} pixels differ from its background)")
        return 1

    def box(c):
        left, top, w, h = c["rect"]
        return (scaled(left, scale), scaled(top, scale),
                scaled(left + w, scale), scaled(top + h, scale))

    labels = [c for c in controls if c["kind"] == "label"]
    failed, found = False, 0
    for label in labels:
        left, top, right, bottom = box(label)
        others = [(c["name"], box(c)) for c in controls if c is not label]
        x_end = min([o[0] for _, o in others if o[0] >= right - 1 and o[1] < bottom and o[3] > top]
                    + [width])
        y_end = min([o[1] for _, o in others if o[1] >= bottom - 1 and o[0] < x_end and o[2] > left]
                    + [height])
        ink = None
        for y in range(top, min(y_end, height)):
            row = pixels[y * width:(y + 1) * width]
            xs = [x for x in range(left, min(x_end, width)) if row[x] < INK]
            if xs:
                ink = (xs[0], y, xs[-1], y) if ink is None else (
                    min(ink[0], xs[0]), ink[1], max(ink[2], xs[-1]), y)
        if ink is None:
            print(f"FAIL: scale {scale:g}: {label['name']}: no text found")
            failed = True
            continue
        found += 1
        nearest, neighbour = None, None
        for name, (l, t, r, b) in others:
            across = max(l - ink[2], ink[0] - (r - 1)) - 1
            down = max(t - ink[3], ink[1] - (b - 1)) - 1
            clear = max(across, down)
            if nearest is None or clear < nearest:
                nearest, neighbour = clear, name
        verdict = "ok" if nearest >= MIN_CLEAR else "FAIL"
        failed |= nearest < MIN_CLEAR
        print(f"{verdict}: scale {scale:g}: {label['name']} ink x {ink[0]}..{ink[2]}, "
              f"y {ink[1]}..{ink[3]}: {nearest} px clear of {neighbour}")
    if found < len(labels):
        print(f"FAIL: scale {scale:g}: text found for {found} of the {len(labels)} labels")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: label_clearance.py SHOT.png SCALE")
    sys.exit(main(*sys.argv[1:]))
