#!/usr/bin/python3
"""Measures, in a screenshot of the converter window's client area, how far each label's text
ink stays from every other control, and fails below 2 pixels.

    label_clearance.py UNIT1_CPP SHOT.png SCALE [BUILD]

The rectangles come from the window's definition table (app/Unit1.cpp) and are scaled; only
the ink of one label lies in the part of the picture searched for it: from its corner to the
next control on its right and the next one below it. Prints one line per label.
"""
import re
import subprocess
import sys

MIN_CLEAR = 2


def controls(unit1):
    text = open(unit1, encoding="utf-8").read()
    found = re.findall(r'\.name = "(\w+)",\s*\.rect = Rect\{(\d+), (\d+), (\d+), (\d+)\}', text)
    return [(name, *map(int, rect)) for name, *rect in found]


def gray_image(png):
    data = subprocess.run(["convert", png, "-colorspace", "Gray", "-depth", "8", "pgm:-"],
                          check=True, capture_output=True).stdout
    fields = []
    pos = 0
    while len(fields) < 4:  # P5, width, height, maximum
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height]
    return width, height, pixels


def main(unit1, png, scale, build=""):
    scale = float(scale)
    rows = controls(unit1)
    width, height, pixels = gray_image(png)

    def scaled(r):
        _, left, top, w, h = r
        return (round(left * scale), round(top * scale),
                round((left + w) * scale), round((top + h) * scale))

    failed = False
    if not any(row[0].startswith("Label") for row in rows):
        print(f"FAIL: no label found in {unit1}")
        return 1
    for row in rows:
        if not row[0].startswith("Label"):
            continue
        left, top, right, bottom = scaled(row)
        others = [(r[0], scaled(r)) for r in rows if r[0] != row[0]]
        # Search from the corner to the first control to the right on these rows and the first
        # one below that overlaps the columns searched.
        x_end = min([o[0] for _, o in others if o[0] >= right - 1 and o[1] < bottom and o[3] > top]
                    + [width])
        y_end = min([o[1] for _, o in others if o[1] >= bottom - 1 and o[0] < x_end and o[2] > left]
                    + [height])
        ink = None
        for y in range(top, min(y_end, height)):
            for x in range(left, min(x_end, width)):
                if pixels[y * width + x] < 160:
                    ink = (x, y, x, y) if ink is None else (
                        min(ink[0], x), min(ink[1], y), max(ink[2], x), max(ink[3], y))
        if ink is None:
            print(f"FAIL: {row[0]}: no text found")
            failed = True
            continue
        nearest, neighbour = None, None
        for name, (l, t, r, b) in others:
            across = max(l - ink[2], ink[0] - (r - 1)) - 1
            down = max(t - ink[3], ink[1] - (b - 1)) - 1
            clear = max(across, down)
            if nearest is None or clear < nearest:
                nearest, neighbour = clear, name
        verdict = "ok" if nearest >= MIN_CLEAR else "FAIL"
        failed |= nearest < MIN_CLEAR
        print(f"{verdict}: {build} scale {scale:g}: {row[0]} ink x {ink[0]}..{ink[2]}, "
              f"y {ink[1]}..{ink[3]}: {nearest} px clear of {neighbour}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
