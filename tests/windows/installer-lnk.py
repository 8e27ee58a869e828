#!/usr/bin/python3
"""Prints what a Windows shortcut (.lnk) holds for the installer test, one field a line, through
liblnk (Debian's python3-liblnk, hence Debian's own Python):
    target=C:\\...\\qj-converter.exe
    start-in=C:\\users\\...\\Documents
    description=the tooltip Explorer shows
    installer-lnk.py FILE.lnk
"""
import sys

import pylnk


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    link = pylnk.file()
    try:
        link.open(sys.argv[1])
    except (IOError, OSError) as error:
        sys.exit(f"{sys.argv[1]}: not a shell link: {error}")
    try:
        # Wine stores the target both as a local path and relative to the shortcut.
        target = link.local_path or link.relative_path or ""
        print(f"target={target}")
        print(f"start-in={link.working_directory or ''}")
        print(f"description={link.description or ''}")
    finally:
        link.close()


if __name__ == "__main__":
    main()
