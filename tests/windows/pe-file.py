#!/usr/bin/python3
"""Reads what the release checks look at in a Windows executable, without running it (through
pefile, Debian's python3-pefile, hence Debian's own Python):
    pe-file.py machine FILE   prints the PE header's machine: x86-64, i386 or 0x<hex>
    pe-file.py icon FILE      prints each image of the first icon group, one a line:
                              WIDTHxHEIGHT BITS SHA256 (of the image's bytes), by size
    pe-file.py version FILE   prints the version resource's texts, KEY=VALUE a line, by key
"""
import hashlib
import struct
import sys

import pefile

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
MACHINES = {0x8664: "x86-64", 0x14C: "i386"}


def load(path):
    try:
        return pefile.PE(path, fast_load=True)
    except (pefile.PEFormatError, OSError) as error:
        sys.exit(f"{path}: not a Windows executable: {error}")


def resources(pe, kind, key=None):
    """The bytes of every resource of `kind` (of id `key` if given), in the file's order."""
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    found = []
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in directory.entries if directory is not None else []:
        if type_entry.id != kind:
            continue
        for name_entry in type_entry.directory.entries:
            if key is not None and name_entry.id != key:
                continue
            for language in name_entry.directory.entries:
                data = language.data.struct
                found.append(pe.get_data(data.OffsetToData, data.Size))
    return found


def icon(pe):
    groups = resources(pe, RT_GROUP_ICON)
    if not groups:
        sys.exit("no icon group")
    group = groups[0]
    count = struct.unpack_from("<H", group, 4)[0]
    lines = []
    for index in range(count):
        width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        images = resources(pe, RT_ICON, image_id)
        if not images:
            sys.exit(f"icon image {image_id} is missing")
        lines.append((width or 256, height or 256, bits, hashlib.sha256(images[0]).hexdigest()))
    for width, height, bits, digest in sorted(lines):
        print(f"{width}x{height} {bits} {digest}")


def version(pe):
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    texts = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                for key, value in table.entries.items():
                    texts[key.decode("utf-8")] = value.decode("utf-8")
    if not texts:
        sys.exit("no version texts")
    for key in sorted(texts):
        print(f"{key}={texts[key]}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("machine", "icon", "version"):
        sys.exit(__doc__)
    pe = load(sys.argv[2])
    if sys.argv[1] == "machine":
        print(MACHINES.get(pe.FILE_HEADER.Machine, f"{pe.FILE_HEADER.Machine:#x}"))
    elif sys.argv[1] == "icon":
        icon(pe)
    else:
        version(pe)


if __name__ == "__main__":
    main()
