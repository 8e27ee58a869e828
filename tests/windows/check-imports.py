#!/usr/bin/python3
"""Fails unless the executable is a GUI program that imports system DLLs only, takes the
wide-character variant of every user-interface function, and imports nothing that Windows 7 SP1
lacks: every import, by name or by ordinal, must be listed with its documented minimum Windows
version, and that version must be 7 or older. Reads 64-bit and 32-bit executables alike.

    check-imports.py EXE [MINIMUMS]     MINIMUMS: import-minimums.txt beside this script
"""
import os
import re
import sys

import pefile

SYSTEM = {"kernel32", "user32", "gdi32", "comctl32", "msvcrt", "advapi32", "shell32", "ole32",
          "oleacc", "oleaut32", "comdlg32", "uxtheme", "version"}
RANK = {"2000": 50, "XP": 51, "Vista": 60, "7": 61, "8": 62, "8.1": 63, "10": 100}
OLDEST = "7"
# A name ending in "A" where the system has a "W" twin.
NARROW = re.compile(r"^[A-Z][A-Za-z0-9]*[a-z0-9]A$")


def imports_of(path):
    """(dll, function) per import, lower-case DLL names; an import by ordinal is "#ordinal"."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
    gui = pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]
    found = set()
    for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
        dll = entry.dll.decode("ascii").lower()
        for symbol in entry.imports:
            found.add((dll, symbol.name.decode("ascii") if symbol.name is not None
                       else f"#{symbol.ordinal}"))
    return gui, sorted(found)


def minimums_in(path):
    """{(dll, function): version} from the list, and the list's own faults."""
    minimum, faults = {}, []
    for line in open(path, encoding="utf-8"):
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        if len(fields) < 3 or fields[2] not in RANK:
            faults.append(f"{path}: unknown version \"{' '.join(fields[2:3])}\" for "
                          f"{' '.join(fields[1:2])}")
            continue
        minimum[(fields[0].lower(), fields[1])] = fields[2]
    return minimum, faults


def main(exe, minimums=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    "import-minimums.txt")):
    gui, imports = imports_of(exe)
    if not gui:
        print(f"{exe} is not a Windows GUI program", file=sys.stderr)
        return 1
    if not imports:
        print(f"no imported functions found in {exe}", file=sys.stderr)
        return 1
    status = 0
    dlls = sorted({dll for dll, _ in imports})
    for dll in dlls:
        if not dll.endswith(".dll") or dll[:-4] not in SYSTEM:
            print(f"imports a DLL that is not part of Windows: {dll}", file=sys.stderr)
            status = 1

    narrow = [f"{dll}: {name}" for dll, name in imports
              if dll in ("user32.dll", "gdi32.dll", "comctl32.dll") and NARROW.match(name)]
    if narrow:
        print("imports ANSI variants of user-interface functions:", file=sys.stderr)
        print("\n".join(narrow), file=sys.stderr)
        status = 1

    minimum, too_new = minimums_in(minimums)
    for dll, name in imports:
        version = minimum.get((dll, name))
        if version is None:
            too_new.append(f"{dll} {name}: not in import-minimums.txt "
                           "(add it with its documented minimum)")
        elif RANK[version] > RANK[OLDEST]:
            too_new.append(f"{dll} {name}: needs Windows {version}; look it up at run time")
    if too_new:
        print("imports that Windows 7 SP1 may lack:", file=sys.stderr)
        print("\n".join(too_new), file=sys.stderr)
        status = 1
    if status == 0:
        print(f"imports: {len(imports)} functions from {' '.join(dlls)}; all on Windows 7 SP1")
    return status


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: check-imports.py EXE [MINIMUMS]")
    sys.exit(main(*sys.argv[1:]))
