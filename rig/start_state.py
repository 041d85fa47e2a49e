#!/usr/bin/env python3
"""The start state an emulator case runs from, defined once. Every program of the suite takes
its fields from FIELDS, in this order: HARNESS.COM as the numbers of its command line, the
boot-disk loader as the packed struct at the head of its case sector, e2e_model as the numbers
after its adapter; cases.Harness has a field for each one a case sets, and the suite shows the
ones a case changes. Run as a script, it writes the C++ header of the struct (start_state.h).

A new field is this table's row, its set-up on the emulator (set_start_state in dos_test.hpp)
and the simulated PC's (model_report.cpp)."""

import struct
import sys
from dataclasses import dataclass

# A case's standard output -> the number the programs get: the console, a file, or NUL.
OUTPUTS = {"con": 0, "file": 1, "nul": 2}


@dataclass(frozen=True)
class Field:
    name: str
    ctype: str  # uint8_t or uint16_t
    default: object
    text: str  # what it is, for the header and cases.Harness
    shown: str = None  # how the suite's line shows a value other than the default ("%d rows")
    case: bool = True  # a field of cases.Harness; otherwise the runner sets it
    loader: tuple = None  # the values the boot-disk loader can set up; None: any


FIELDS = [
    Field("mode", "uint8_t", 3, "BIOS video mode set through int 10h AH=00h, any number; with "
          "vesa, the number that mode set leaves in 0040:0049h", shown="mode %Xh"),
    Field("vesa", "uint16_t", 0, "0, or a VESA mode set through int 10h AX=4F02h BX=vesa "
          "instead of AH=00h", shown="VESA mode %Xh"),
    Field("cols", "uint8_t", 0, "text columns the mode has; 0: its own (40 or 80), as the "
          "simulated PC knows them for modes 0-7", shown="%d columns"),
    Field("rows", "uint8_t", 25, "text rows the mode has: 25, 43/50 with font8x8, or the "
          "mode's own", shown="%d rows"),
    Field("font8x8", "uint8_t", False, "1: the ROM 8x8 font after the mode set (43 rows on an "
          "EGA and on a VGA at 350 lines, 50 on a VGA)"),
    Field("row", "uint8_t", 0, "cursor row at the start"),
    Field("col", "uint8_t", 0, "cursor column at the start"),
    Field("bda_cursor", "uint8_t", False, "1: the cursor is written into 0040:0050h-0051h "
          "after the mode set, so that it may lie outside the window; 0: set through int 10h "
          "AH=02h", shown="cursor written to the BIOS data area"),
    Field("out", "uint8_t", "con", "standard output: con, file or nul (OUTPUTS); HARNESS.COM "
          "gets it as its own redirection", shown="stdout %s", loader=("con", "file")),
    Field("runs", "uint8_t", 1, "how many times the program runs in a row", shown="%d runs",
          loader=(1,)),
    Field("drop_blink", "uint8_t", False, "1: the int 10h hook swallows AX=1003h, so the "
          "switch never happens (a control)", loader=(False,)),
    Field("arguments", "uint8_t", False, "1: the program gets a command tail, which must change "
          "nothing", shown="with arguments"),
    Field("block", "uint16_t", 0, "paragraphs of the memory block the program runs in, PSP "
          "included, between guard memory; 0: DOS's own block (from a case's memory)",
          case=False, loader=(0,)),
    Field("hold", "uint8_t", False, "1: the screen is kept after the report, until the "
          "emulator is killed (for a picture)", case=False),
    Field("blank", "uint8_t", False, "1: a blank screen instead of the pattern (for people)",
          case=False, loader=(False,)),
]
NAMES = [f.name for f in FIELDS]

# The screen pattern every case starts from, which the simulated PC powers on with too: in cell
# i, character PREFILL_FIRST_CHAR + i % PREFILL_CHARS (printable) in attribute 1 + i %
# PREFILL_ATTRS (01h-7Fh), so that each untouched cell can be told apart. A picture for people
# starts from BLANK_CELL instead, a space in light grey on black.
PREFILL_FIRST_CHAR = ord("!")
PREFILL_CHARS = 94
PREFILL_ATTRS = 0x7F
BLANK_CELL = 0x0720


# The BIOS modes that have no text screen: the CGA's graphics 4-6 and the PCjr, EGA, VGA and MCGA
# graphics 8-13h. A case in one of them must be refused, leaving the screen as it was.
GRAPHICS_MODES = (4, 5, 6) + tuple(range(8, 0x14))


# VESA's own text modes, 108h-10Ch (80x60, 132x25, 132x43, 132x50 and 132x60); every other VESA
# mode number a case sets is a graphics mode, which a VGA's graphics controller shows as such.
VESA_TEXT_MODES = range(0x108, 0x10D)


def graphics(values):
    """Whether a start state (by field name) is a graphics mode: a standard one by its number,
    or a VESA mode other than VESA's text modes."""
    if values.get("vesa"):
        return values["vesa"] not in VESA_TEXT_MODES
    return values.get("mode", 3) in GRAPHICS_MODES


def prefill_cell(i):
    """The pattern's cell i: attribute high, character low."""
    return (1 + i % PREFILL_ATTRS) << 8 | (PREFILL_FIRST_CHAR + i % PREFILL_CHARS)


PACK = {"uint8_t": "B", "uint16_t": "H"}


def number(field, value):
    """A field's value as the programs get it."""
    return OUTPUTS[value] if field.name == "out" else int(value)


def numbers(values):
    """The fields' values, given by name (the defaults for the rest), in the schema's order."""
    unknown = set(values) - set(NAMES)
    if unknown:
        raise KeyError("no start-state field %s" % ", ".join(sorted(unknown)))
    return [number(f, values.get(f.name, f.default)) for f in FIELDS]


def pack(values):
    """The loader's struct start_state, little-endian and packed."""
    return struct.pack("<" + "".join(PACK[f.ctype] for f in FIELDS), *numbers(values))


def not_loadable(values):
    """Why the boot-disk loader cannot set up these values, or None."""
    for f in FIELDS:
        value = values.get(f.name, f.default)
        if f.loader is not None and value not in f.loader:
            return "the loader sets up %s %s only, not %s" % (
                f.name, " or ".join(map(str, f.loader)), value)
    return None


def shown(values):
    """The fields a case changes from their defaults, as the suite's line shows them."""
    return [f.shown % values[f.name] if "%" in f.shown else f.shown for f in FIELDS
            if f.shown and f.name in values and values[f.name] != f.default]


def header():
    lines = ["// Generated from rig/start_state.py: do not edit.",
             "// The start state of an emulator case, in the order of HARNESS.COM's command line,",
             "// of the loader's case sector and of e2e_model's arguments.",
             "#pragma once", "", "#include <stdint.h>", "",
             "struct __attribute__((packed)) start_state {"]
    lines += ["  %s %s;  // %s" % (f.ctype, f.name, f.text) for f in FIELDS]
    lines += ["};", "", "// X(name) for each field, in order."]
    lines += ["#define START_STATE_FIELDS(X) \\"] + ["  X(%s) \\" % n for n in NAMES] + [""]
    lines += ["const uint8_t START_STATE_COUNT = %d;" % len(FIELDS), ""]
    lines += ["const uint8_t START_OUT_%s = %d;" % (k.upper(), v) for k, v in OUTPUTS.items()]
    lines += ["", "// The screen pattern's cell i (start_state.prefill_cell), and the blank cell.",
              "constexpr uint16_t start_prefill_cell(uint16_t i) {",
              "  return (1 + i %% 0x%02X) << 8 | (0x%02X + i %% %d);" % (
                  PREFILL_ATTRS, PREFILL_FIRST_CHAR, PREFILL_CHARS),
              "}", "const uint16_t START_BLANK_CELL = 0x%04X;" % BLANK_CELL, "",
              "// Whether BIOS mode `mode` is one of start_state.GRAPHICS_MODES.",
              "constexpr bool start_graphics_mode(uint8_t mode) {",
              "  return %s;" % " || ".join("mode == 0x%02X" % m for m in GRAPHICS_MODES), "}", "",
              "// Whether VESA mode `vesa` is a graphics mode (start_state.VESA_TEXT_MODES).",
              "constexpr bool start_vesa_graphics(uint16_t vesa) {",
              "  return vesa < 0x%03X || vesa > 0x%03X;" % (
                  VESA_TEXT_MODES[0], VESA_TEXT_MODES[-1]), "}"]
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    with open(sys.argv[1], "w") as out:
        out.write(header())
