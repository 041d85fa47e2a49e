#!/usr/bin/env python3
"""BRIGHTKP.COM's resident part reaches nothing outside itself: every reference that the code and
data of the .resident section make (the relocations the link keeps with --emit-relocs) is to an
address below __resident_end, where the memory it keeps ends. A routine the linker script left
out of the section would be freed when the program goes resident, and the hook would call into
whatever DOS puts there next."""

import os
import subprocess
import sys

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test (CMakeLists.txt)


def symbols(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    return {f[2]: int(f[0], 16) for f in (line.split() for line in out.splitlines())
            if len(f) == 3}


def resident_references(elf):
    """(offset, symbol, value) of each relocation in .rel.resident."""
    out = subprocess.run(["readelf", "-rW", elf], capture_output=True, text=True,
                         check=True).stdout
    refs, inside = [], False
    for line in out.splitlines():
        if line.startswith("Relocation section"):
            inside = "'.rel.resident'" in line
            continue
        f = line.split()
        if inside and len(f) >= 5 and f[2].startswith("R_386_"):
            refs.append((int(f[0], 16), f[4], int(f[3], 16)))
    return refs


def main(elf):
    if not os.path.exists(elf):
        print("skipped: no DOS build at %s (a host-only build)" % elf)
        return SKIPPED
    syms = symbols(elf)
    start, end = syms["keeper_int10"], syms["__resident_end"]
    refs = resident_references(elf)
    if not refs:
        print("check_resident: no relocations in .rel.resident of %s (linked without "
              "--emit-relocs?)" % elf)
        return 1
    # The stack's top is the end itself; every other reference lies inside.
    outside = [(o, s, v) for o, s, v in refs if not start <= v <= end]
    for offset, symbol, value in outside:
        print("resident code at %04Xh refers to %s at %04Xh, past the resident end %04Xh" % (
            offset, symbol, value, end))
    print("%d references from the resident part, %d outside it" % (len(refs), len(outside)))
    return 1 if outside else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
