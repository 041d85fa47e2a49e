#!/usr/bin/env python3
"""BRIGHTKP.COM's resident part, from its link (brightkp.elf, linked with --emit-relocs):
  - it reaches nothing outside itself: every address its code and data refer to (each
    relocation of the .resident section, resolved as the link wrote it) lies below
    __resident_end, where the memory it keeps ends. A routine the linker script left out of the
    section would be freed when the program goes resident, and the hook would call into whatever
    DOS puts there next;
  - the code after the hooks (the compiled switch and the platform routines it calls, up to
    __resident_code_end) changes no register that the int 10h hook does not keep, and needs no
    string instruction: the hook saves EAX, EDX and DS only, and leaves the direction flag as
    the caller had it;
  - both interrupt sharing headers are sound: the entry jump reaches the handler just after the
    header, the reset jump a far return inside the part, the signature and the zeros are there.
"""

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

# What the hook does not keep: ECX, ES, FS and GS, which code after it may not name (a PUSH only
# reads), the instructions that write a segment register from memory or count in ECX, and the
# string instructions, which read DF and ES.
UNKEPT_REGISTER = re.compile(r"%(e?cx|c[lh]|[efg]s)\b")
UNKEPT_INSTRUCTION = re.compile(
    r"^(rep\w*|loop\w*|j[e]?cxz|std|les|lfs|lgs|lss|"
    r"(movs|stos|lods|scas|cmps|ins|outs)[bwld]?)$")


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


def unkept_uses(elf, start, stop):
    fails = []
    for address, mnemonic, operands in disassembly(elf, start, stop):
        if UNKEPT_INSTRUCTION.match(mnemonic) or (
                mnemonic not in ("push", "pushw", "pushl") and UNKEPT_REGISTER.search(operands)):
            fails.append("resident code at %04Xh: %s %s, which the int 10h hook does not keep "
                         "for it" % (address, mnemonic, operands))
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


def main(elf):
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
    # The stack's top is the end itself; every other reference lies inside.
    outside = [(o, s, v) for o, s, v in refs if not base <= v <= end]
    fails = ["resident code at %04Xh refers to %04Xh (%s), outside the resident part "
             "%04Xh-%04Xh" % (o, v, s, base, end) for o, s, v in outside]
    fails += unkept_uses(elf, syms["__resident_hooks_end"], syms["__resident_code_end"])
    for name in ("keeper_int10", "keeper_int2d"):
        fails += header_faults(elf, syms, image, base, base + len(image), name)
    for fail in fails:
        print(fail)
    print("%d references from the resident part, %d outside it; %d faults in all" % (
        len(refs), len(outside), len(fails)))
    return 1 if fails else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
