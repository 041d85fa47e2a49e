#!/usr/bin/env python3
"""BRIGHTKP.COM's resident part, from its link (an ELF linked with --emit-relocs, and its map),
run after each link of the keeper (cmake/dos.cmake), so that the build fails where:
  - a placement pattern of keeper/keeper.ld's resident section matches no input section: the
    code it was to keep would be left out of the resident part, or the pattern is dead;
  - the resident part reaches outside itself: every address its code and data refer to (each
    relocation of the .resident section, resolved as the link wrote it) lies in it. A routine
    left out of the section would be freed when the program goes resident, and the hook would
    call into whatever DOS puts there next;
  - an adapter's path does not run wherever it stands: the install keeps one of the two at
    keeper_switch_path, so neither may refer into itself or into the other, and the CGA's,
    which the install moves, may hold no reference at all;
  - an interrupt sharing header is unsound: the entry jump reaches the handler just after the
    header, the reset jump a far return inside the part, the signature and the zeros are there.
"""

import fnmatch
import os
import re
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test (CMakeLists.txt)

# Relocation types of the 16-bit code and its data: (bytes, relative to the next byte).
RELOCATIONS = {"R_386_16": (2, False), "R_386_32": (4, False), "R_386_PC16": (2, True),
               "R_386_PC32": (4, True), "R_386_8": (1, False), "R_386_PC8": (1, True)}


def symbols(elf):
    out = subprocess.run(["nm", elf], capture_output=True, text=True, check=True).stdout
    return {f[2]: int(f[0], 16) for f in (line.split() for line in out.splitlines())
            if len(f) == 3}


def section_bytes(elf, name):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "section")
        subprocess.run(["objcopy", "-O", "binary", "--only-section=" + name, elf, out],
                       check=True)
        with open(out, "rb") as f:
            return f.read()


def resident_references(elf, image, base):
    """(offset, symbol, target) of each relocation in .rel.resident, the target read from the
    linked bytes."""
    out = subprocess.run(["readelf", "-rW", elf], capture_output=True, text=True,
                         check=True).stdout
    refs, inside = [], False
    for line in out.splitlines():
        if line.startswith("Relocation section"):
            inside = "'.rel.resident'" in line
            continue
        f = line.split()
        if not inside or len(f) < 5 or not f[2].startswith("R_386_"):
            continue
        offset = int(f[0], 16)
        size, relative = RELOCATIONS[f[2]]
        at = offset - base
        value = int.from_bytes(image[at:at + size], "little", signed=relative)
        target = (offset + size + value) & 0xFFFF if relative else value
        refs.append((offset, f[4], target))
    return refs


def disassembly(elf, start, stop):
    """(address, mnemonic, operands) of each instruction from start to stop."""
    out = subprocess.run(["objdump", "-d", "-Mi8086", "--no-show-raw-insn",
                          "--start-address=%d" % start, "--stop-address=%d" % stop, elf],
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if m:
            yield int(m.group(1), 16), m.group(2), m.group(3)


def placement_faults(script, link_map):
    """The patterns of the .resident block of the linker script that no input section of the map
    matches."""
    with open(script) as f:
        text = f.read()
    block = re.search(r"\.resident\s+RESIDENT_BASE[^{]*\{(.*?)\n  \}", text, re.S).group(1)
    patterns = [p for group in re.findall(r"\*\(([^)]*)\)", block) for p in group.split()]
    with open(link_map) as f:
        lines = f.read().split("Linker script and memory map", 1)[1].splitlines()
    placed = set()
    for i, line in enumerate(lines):
        m = re.match(r"^ (\.\S+)(\s+0x[0-9a-f]+\s+0x([0-9a-f]+))?", line)
        if not m:
            continue
        size = m.group(3)
        if size is None and i + 1 < len(lines):
            n = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)", lines[i + 1])
            size = n and n.group(1)
        if size and int(size, 16):
            placed.add(m.group(1))
    return ["keeper.ld: the resident pattern %s matches no section of the link" % p
            for p in patterns if not any(fnmatch.fnmatchcase(name, p) for name in placed)]


def path_faults(syms, refs):
    """References made from inside an adapter's path into a path (the paths run moved)."""
    path = syms["keeper_switch_path"]
    paths = ((syms["keeper_switch_video_bios"], syms["keeper_switch_video_bios_end"], False),
             (syms["keeper_switch_cga"], syms["keeper_switch_cga_end"], True))
    fails = []
    for start, stop, moved in paths:
        for o, s, v in refs:
            if start <= o < stop and (moved or v >= path):
                fails.append("the path at %04Xh refers to %04Xh (%s) at %04Xh: it must run "
                             "wherever it stands" % (start, v, s, o))
    return fails


def header_faults(elf, syms, image, base, end, name):
    """The interrupt sharing header `name`, its layout as keeper/resident.S names it (the
    assembler's constants are in the link's symbols)."""
    jmp_short, header = syms["JMP_SHORT"], syms[name]
    field = {f: syms["ISP_" + f]
             for f in ("SIGNATURE_AT", "FLAGS", "RESET_JUMP", "RESERVED_AT", "RESERVED")}
    h = image[header - base:header - base + field["RESERVED_AT"] + field["RESERVED"]]
    fails = []
    entry = header + 2 + struct.unpack("b", h[1:2])[0]
    if h[0] != jmp_short or entry != header + len(h) or entry != syms[name + "_handler"]:
        fails.append("%s: its entry jump %02X %02X reaches %04Xh, not the handler just after "
                     "the header" % (name, h[0], h[1], entry))
    at = field["SIGNATURE_AT"]
    if struct.unpack("<H", h[at:at + 2])[0] != syms["ISP_SIGNATURE"] or h[field["FLAGS"]]:
        fails.append("%s: signature %02X%02X, flags %02X" % (
            name, h[at + 1], h[at], h[field["FLAGS"]]))
    at = field["RESET_JUMP"]
    reset = header + at + 2 + struct.unpack("b", h[at + 1:at + 2])[0]
    landed = list(disassembly(elf, reset, reset + 1)) if base <= reset < end else []
    if h[at] != jmp_short or [m for _, m, _ in landed] != ["lret"]:
        fails.append("%s: its reset jump %02X %02X reaches %04Xh, which is no far return in "
                     "the resident part" % (name, h[at], h[at + 1], reset))
    if any(h[field["RESERVED_AT"]:]):
        fails.append("%s: reserved bytes %s" % (name, h[field["RESERVED_AT"]:].hex()))
    return fails


def main(elf, link_map, quiet=False):
    if not os.path.exists(elf):
        print("skipped: no DOS build at %s (a host-only build)" % elf)
        return SKIPPED
    syms = symbols(elf)
    base, end = syms["RESIDENT_BASE"], syms["__resident_end"]
    image = section_bytes(elf, ".resident")
    refs = resident_references(elf, image, base)
    if not refs:
        print("check_resident: no relocations in .rel.resident of %s (linked without "
              "--emit-relocs?)" % elf)
        return 1
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keeper.ld")
    fails = placement_faults(script, link_map)
    outside = [(o, s, v) for o, s, v in refs if not base <= v < end]
    fails += ["resident code at %04Xh refers to %04Xh (%s), outside the resident part "
              "%04Xh-%04Xh" % (o, v, s, base, end) for o, s, v in outside]
    fails += path_faults(syms, refs)
    for name in ("keeper_int10", "keeper_int2d"):
        fails += header_faults(elf, syms, image, base, base + len(image), name)
    for fail in fails:
        print(fail)
    if fails or not quiet:
        print("%s: %d references from the resident part, %d outside it; %d faults in all" % (
            os.path.basename(elf), len(refs), len(outside), len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else sys.argv[1] + ".map",
                  "--quiet" in sys.argv[3:]))
