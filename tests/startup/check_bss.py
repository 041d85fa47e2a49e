#!/usr/bin/env python3
"""Checks in the linked DOS program that the bss symbols the startup zeroes from describe the
.bss section exactly: its start, its end, and its size as a byte count, not an address."""
import os
import subprocess
import sys

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test (CMakeLists.txt)


def symbols(elf):
    """Symbol name -> value, from readelf's symbol table."""
    out = subprocess.run(["readelf", "-sW", elf], capture_output=True, text=True, check=True)
    table = {}
    for line in out.stdout.splitlines():
        f = line.split()
        if len(f) >= 8 and f[0][:-1].isdigit():
            table[f[7]] = int(f[1], 16)
    return table


def section(elf, name):
    """(address, size) of a section, from readelf's section headers."""
    out = subprocess.run(["readelf", "-SW", elf], capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        f = line.replace("[ ", "[").split()
        if len(f) > 5 and f[1] == name:
            return int(f[3], 16), int(f[5], 16)
    return None


def main():
    elf = sys.argv[1]
    if not os.path.exists(elf):
        print("skipped: no DOS build at %s (make builds it; a host-only build has none)" % elf)
        return SKIPPED
    bss = section(elf, ".bss")
    if bss is None:
        print("%s: no .bss section" % elf)
        return 1
    start, size = bss
    want = {"__bss_start": start, "__bss_end": start + size, "__bss_size": size}
    have = symbols(elf)
    fails = ["%s is %s, the .bss section says %04Xh" % (
        name, "missing" if name not in have else "%04Xh" % have[name], value)
        for name, value in want.items() if have.get(name) != value]
    for line in fails:
        print(line)
    if not fails:
        print(".bss %04Xh, %d bytes: the startup's symbols match" % (start, size))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main())
