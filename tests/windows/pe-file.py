#!/usr/bin/env python3
"""Reads what the installer test checks in a Windows executable, from the file's bytes alone:
    pe-file.py machine FILE   prints the PE header's machine: x86-64, i386 or 0x<hex>
    pe-file.py icon FILE      prints each image of the first icon group, one a line:
                              WIDTHxHEIGHT BITS SHA256 (of the image's bytes), by size
"""
import hashlib
import struct
import sys

RT_ICON, RT_GROUP_ICON = 3, 14
MACHINES = {0x8664: "x86-64", 0x14C: "i386"}


class Pe:
    def __init__(self, path):
        with open(path, "rb") as file:
            self.data = file.read()
        if self.data[:2] != b"MZ":
            sys.exit(f"{path}: not an executable")
        self.header = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[self.header:self.header + 4] != b"PE\0\0":
            sys.exit(f"{path}: no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from(
            "<HHIIIHH", self.data, self.header + 4)
        optional = self.header + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resources = struct.unpack_from("<I", self.data, directories + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for index in range(sections):
            size, address, raw_size, raw_offset = struct.unpack_from(
                "<IIII", self.data, table + 40 * index + 8)
            self.sections.append((address, max(size, raw_size), raw_offset))

    def offset(self, rva):
        for address, size, raw_offset in self.sections:
            if address <= rva < address + size:
                return rva - address + raw_offset
        sys.exit(f"address {rva:#x} is in no section")

    def entries(self, directory):
        """(id or name offset, is_directory, target offset) of one resource directory."""
        base = self.offset(self.resources)
        named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
        for index in range(named + numbered):
            key, target = struct.unpack_from("<II", self.data, base + directory + 16 + 8 * index)
            yield key, bool(target & 0x80000000), target & 0x7FFFFFFF

    def resource(self, kind, key=None):
        """The bytes of the first resource of `kind` (of id `key` if given), any language."""
        base = self.offset(self.resources)
        for type_id, _, names in self.entries(0):
            if type_id != kind:
                continue
            for name, _, languages in self.entries(names):
                if key is not None and name != key:
                    continue
                for _, _, leaf in self.entries(languages):
                    rva, size = struct.unpack_from("<II", self.data, base + leaf)
                    return self.data[self.offset(rva):self.offset(rva) + size]
        return None


def icon(pe):
    group = pe.resource(RT_GROUP_ICON)
    if group is None:
        sys.exit("no icon group")
    count = struct.unpack_from("<H", group, 4)[0]
    lines = []
    for index in range(count):
        width, height, _, _, _, bits, _, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        image = pe.resource(RT_ICON, image_id)
        if image is None:
            sys.exit(f"icon image {image_id} is missing")
        lines.append((width or 256, height or 256, bits, hashlib.sha256(image).hexdigest()))
    for width, height, bits, digest in sorted(lines):
        print(f"{width}x{height} {bits} {digest}")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("machine", "icon"):
        sys.exit(__doc__)
    pe = Pe(sys.argv[2])
    if sys.argv[1] == "machine":
        print(MACHINES.get(pe.machine, f"{pe.machine:#x}"))
    else:
        icon(pe)


if __name__ == "__main__":
    main()
