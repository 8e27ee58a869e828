#!/usr/bin/env python3
"""Writes a Windows .ico whose images are the given PNG files, stored as PNG.

Windows Vista and later read PNG-compressed icon images of any size; kept as PNG, eight sizes
take about 15 KB of the executable instead of about 50 KB as bitmaps.
    png-icon.py OUTPUT.ico IMAGE.png...
"""
import struct
import sys


def png_size(data, name):
    # The IHDR chunk comes first: 8 bytes of signature, length and type, then width and height.
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"png-icon.py: {name} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: png-icon.py OUTPUT.ico IMAGE.png...")
    images = []
    for name in sys.argv[2:]:
        with open(name, "rb") as file:
            data = file.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            sys.exit(f"png-icon.py: {name} is larger than 256 pixels")
        images.append((width, height, data))

    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for width, height, data in images:
        # A width or height of 256 is written as 0; 32 bits per pixel, no palette.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(sys.argv[1], "wb") as file:
        file.write(header + entries + b"".join(data for _, _, data in images))


if __name__ == "__main__":
    main()
