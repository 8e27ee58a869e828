#!/usr/bin/env python3
"""Writes a zip archive whose bytes depend on the files' contents only.

Every entry is dated from SOURCE_DATE_EPOCH, carries no owner or access times, and the
entries are sorted by name, so that two builds of the same sources give the same archive. An exe
unpacks as mode 0755, every other file as 0644, whatever the modes in FOLDER.
    make-zip.py ARCHIVE.zip FOLDER   (the archive holds the files of FOLDER, without subfolders)
"""
import os
import stat
import sys
import time
import zipfile


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make-zip.py ARCHIVE.zip FOLDER")
    archive, folder = sys.argv[1:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    # Zip times have no time zone and start in 1980; UTC is the one every build agrees on.
    stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
    names = sorted(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name)))
    if not names:
        sys.exit(f"make-zip.py: {folder} holds no files")
    with zipfile.ZipFile(archive, "w") as output:
        for name in names:
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            # Made on Unix with the modes an unzip on Linux or macOS applies (without them it
            # gives 0600); Windows reads only the MS-DOS attributes, none of which are set.
            entry.create_system = 3
            mode = 0o755 if name.lower().endswith(".exe") else 0o644
            entry.external_attr = (stat.S_IFREG | mode) << 16
            with open(os.path.join(folder, name), "rb") as file:
                output.writestr(entry, file.read(), compresslevel=9)


if __name__ == "__main__":
    main()
