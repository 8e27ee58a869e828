#!/usr/bin/env python3
"""Prints a Windows shortcut's (.lnk) target path and its "Start in" folder, one per line:
    target=C:\\...\\qj-converter.exe
    start-in=C:\\users\\...\\Documents
    installer-lnk.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR = 0x1, 0x2, 0x4, 0x8, 0x10
IS_UNICODE = 0x80


def main():
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C or len(data) < 0x4C:
        sys.exit(f"{sys.argv[1]}: not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    offset = 0x4C
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, offset)
        offset += 2 + size
    target = ""
    if flags & HAS_LINK_INFO:
        info_size, = struct.unpack_from("<I", data, offset)
        info_flags, = struct.unpack_from("<I", data, offset + 8)
        base_offset, = struct.unpack_from("<I", data, offset + 16)
        if info_flags & 1:  # VolumeIDAndLocalBasePath: an ANSI path ending in NUL
            end = data.index(b"\0", offset + base_offset)
            target = data[offset + base_offset:end].decode("latin-1")
        offset += info_size

    def string():
        nonlocal offset
        count, = struct.unpack_from("<H", data, offset)
        offset += 2
        if flags & IS_UNICODE:
            text = data[offset:offset + 2 * count].decode("utf-16-le")
            offset += 2 * count
        else:
            text = data[offset:offset + count].decode("latin-1")
            offset += count
        return text.rstrip("\0")  # Wine counts a closing NUL in the length

    if flags & HAS_NAME:
        string()
    relative = string() if flags & HAS_RELATIVE_PATH else ""
    working = string() if flags & HAS_WORKING_DIR else ""
    print(f"target={target or relative}")
    print(f"start-in={working}")


if __name__ == "__main__":
    main()
